// drains.h - vents and drains: selected horizontal triangles of STL objects become
// circular openings (an upward-facing triangle a vent, a downward-facing one a drain)
// centred on the triangle's centroid; openings are picked, moved in X and Y, resized,
// deleted, saved to the object's drain file and opened from it. The mesh is not
// changed.
//
// The drain file is written whole through the safe writer. Opening reads the whole
// file first and checks every record: a damaged file (a value that is not a number, a
// record cut short, a non-finite value or a radius not above 0) is refused with its
// line and the object keeps the openings it had. The document calls end in
// DOC_CHANGED_DRAINS. Drawing the openings is the renderer's.
// Depends on: document (xform: file paths), partfiles (drain records, drain file
// names), base (safe writer). No window.
#pragma once

#include <string>

#include "document/document.h"
#include "partfiles/drains.h"

constexpr int VENT_CIRCLE_POINTS = 256;

// [SECTION] Openings
// Radii of new openings: "VENT" / "DRAIN" from the environment when they hold a
// number, else 0.8 / 1.6 for mm and 0.031 / 0.062 for inches.
void DefaultRadii(bool inches, float* vent, float* drain);
// |nz - 1| < 2e-6 faces up, |nz + 1| < 2e-6 faces down.
bool FacesUp(float nz);
bool FacesDown(float nz);
// Openings for the selected horizontal triangles of obj, appended to *list.
void makeholes(STL_OBJ* obj, drain** list, float ventRadius, float drainRadius);
// makeholes on every STL object of the document, then the selection of each is
// cleared (selections are per object, so the current object does not narrow it).
void CreateHoles(DOCUMENT* doc, float ventRadius, float drainRadius);
int num_picked(const drain* list);
void set_picked_pos(drain* list, float value, int isX);
void changeradius(drain* list, float radius, int isVent);
void deletepickedholes(drain** list);
void clearallholes(drain** list);

// [SECTION] Circles
void rotate_coord_along_third_axis(float* p, float* q, float angle);
// count points of the circle of radius about centre in the plane normal to normal.
void get_circle_segment_list(const VERTEX* centre, const VERTEX* normal, float radius, int count, VERTEX* out);

// [SECTION] Drain files
// Reads the drain file of stlPath into *out (0), or says why it cannot: errno for a
// file that cannot be opened (-1 and *why empty), a damaged record (1, *why says where
// and what).
int LoadDrainFile(const char* stlPath, drain** out, std::string* why);
// Writes list as the drain file of stlPath through a temporary file; an empty list
// removes the file. 0 on success. With why, a failure is not reported: *why gets the
// system's reason ("Permission denied") for the caller to show with its own text.
int SaveDrainFile(const char* stlPath, const drain* list, std::string* why = nullptr);

// [SECTION] Document calls
// The commands act on the current object, or on all when none is current.
// Picked openings in scope.
int DocPickedDrains(const DOCUMENT* doc);
// Moves the one picked opening in scope to value in X (isX) or Y; 1 (nothing moved)
// unless exactly one is picked.
int DocMovePickedDrain(DOCUMENT* doc, float value, int isX);
// The radius of every picked vent (isVent) or drain.
void DocSetDrainRadius(DOCUMENT* doc, float radius, int isVent);
// Deletes the picked openings in scope, or all of them with all set.
void DocClearDrains(DOCUMENT* doc, int all);
// Toggles the pick of obj's opening index; the opening when it is picked now, else
// null. Called from the renderer's pick pass, so the change is recorded (DocTakeChanges)
// without calling the listener; the caller redraws.
drain* DocToggleDrainPick(DOCUMENT* doc, STL_OBJ* obj, int index);
// Replaces obj's openings with its drain file's: LoadDrainFile's result (the openings
// stay on failure).
int DocOpenDrainFile(DOCUMENT* doc, STL_OBJ* obj, std::string* why);
// Writes obj's openings to its drain file (removes it without openings); 0 on success.
int DocSaveDrainFile(const STL_OBJ* obj);
