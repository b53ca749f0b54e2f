// repairdlg.h - Object > Repair: what the mesh repair will do for the view's current
// STL object (its defect counts now, the tolerance and the drop-shells-under count),
// and a Repair button that repairs it in place (document/repair.h). After a repair the
// dialog shows the figures before and after and what was done, and a notice names the
// object and the actions. With no current STL object the dialog says so and the
// button is disabled.
//
// The repaired object is modified: File > Save writes it, and not saving undoes it.
// The defect counts are the exact report's, as Query > Defects and kelmo -check give
// them; a refresh takes them again only when the object's corners or marks changed
// (a digest of them is kept), so that transform edits stay quick on big meshes.
// Depends on: document (repair), mesh (repair actions, defect names), dlgview,
// toolkit (fields, buttons, text displays, notice).
#pragma once

#include <cstdint>

#include "render/viewrec.h"

struct WINDOW;

enum { REPAIR_TOLERANCE = 1, REPAIR_DROP_UNDER = 2, REPAIR_RUN = 3 };

struct REPAIR_DLG {
    WINDOW* dialog;
    WINDOW* view;
    WINDOW* name;        // the current object's name, or why nothing can be repaired
    WINDOW* defects;     // its defect counts now
    WINDOW* tolerance;   // model units; 0 stitches equal corners only
    WINDOW* dropUnder;   // shells of fewer facets are dropped; 0 keeps all
    WINDOW* run;         // "Repair"
    WINDOW* before;      // the figures before the last repair of the shown object
    WINDOW* after;       // ... after it
    WINDOW* done;        // what it did
    const OBJ_HEADER* repaired;  // the object the figures are of, or null
    const OBJ_HEADER* counted;   // the object the defect counts are of, or null
    uint64_t countedSum;         // a digest of its corners and marks then
};

// " Object Repair", or null when the view is gone.
WINDOW* MakeRepairDlg(WINDOW* view, int x, int y);
// Takes the current object again: name, defect counts, the button's state; the last
// repair's figures stay while the same object is current.
void UpdateRepairDlg(WINDOW* dialog);
// The dialog's record (tests), or null for another window.
REPAIR_DLG* RepairDlgOf(WINDOW* dialog);
// One widget's action (tests drive the dialog through it too).
int CB_RepairObj(int id, WINDOW* dialog, const char* text);
