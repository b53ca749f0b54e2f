// defectsdlg.h - Query > Defects: the mesh defects of the current STL object (or, under
// "All", of each STL object) by kind with their counts, and a walk through the places
// of one kind. The chosen kind's places are drawn over the scene in colours of their
// own (the one shown in DefectItemColor, thicker, the others in DefectKindColor) and
// the view turns, pans and zooms to show the one shown (AimView).
//
// The reports come from the mesh module (NewMeshReportOfObject) and belong to the
// dialog: one per STL object shown, made again by UpdateDefectsDlg when the object's
// triangle count, vertices or removed marks changed or when it left the view, and
// freed with the dialog. Sliced objects get the row "no mesh checks". Objects are
// only reached after they are found in the view's list.
// The dialog puts the chosen kind's places into the document's defect marks
// (document/overlays.h) and clears them when it goes; the renderer draws them from
// there (render/overlays.h, which has the two colours).
// Depends on: mesh (defect report), render (overlays, aim, colours), dlgview, toolkit
// (windows, text lists, displays, buttons).
#pragma once

#include "render/overlays.h"  // DefectItemColor, DefectKindColor
#include "render/viewcolor.h"
#include "render/viewrec.h"

struct WINDOW;
struct DEFECTS_STATE;

enum { DEFECTS_LIST = 1, DEFECTS_PREVIOUS = 2, DEFECTS_NEXT = 3 };

struct DEFECTS_DLG {
    WINDOW* dialog;
    WINDOW* view;
    WINDOW* name;      // "All" or the object's name
    WINDOW* summary;   // facets and shells of one object, STL objects under "All"
    WINDOW* list;      // the rows, single selection
    WINDOW* position;  // "n of N" of the chosen kind, empty when none is chosen
    WINDOW* detail;    // the facets of the place shown
    WINDOW* previous;  // "Previous"
    WINDOW* next;      // "Next"
    DEFECTS_STATE* state;  // reports, rows and the choice (new/delete, freed on dispose)
};

// " Defects" at (x, y) in the design space, or null: inserted nowhere, unmapped; the
// caller keeps it in the view's dialogs[VDLG_DEFECTS]. The close box frees it.
WINDOW* MakeDefectsDlg(WINDOW* view, int x, int y);
// Follows the view's selection and objects (reports made again where needed); the
// choice stays while its object and kind still have places. Redraws the dialog.
void UpdateDefectsDlg(WINDOW* dialog);

// For tests and the window description: the rows as shown, and the choice.
int DefectsRowCount(WINDOW* dialog);
// The chosen place: its object (null when none), kind and index in the kind's list.
OBJ_HEADER* DefectsChoice(WINDOW* dialog, int* kind, int* index);
