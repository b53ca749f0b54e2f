// overlays.h - what the document shows over its objects besides the objects
// themselves: the section plane, the vent and drain openings with the triangles they
// can go on, and the places of one mesh defect kind. Records only: whoever edits one
// (a dialog, a batch mode) sets it and calls DocChanged(doc, DOC_CHANGED_LOOK); the
// renderer draws from them alone (render/overlays.h). All zero shows nothing.
// Depends on: formats (object header).
#pragma once

#include <cstdint>

struct OBJ_HEADER;
struct MESH_LIST;

// A plane perpendicular to axis at level, 1.1 x the largest side of the extents in
// use (the current object's, or the bounds with none current), centred on them.
struct DOC_SECTION {
    int8_t shown;       // 1: drawn
    int8_t solid;       // 1: one filled square, 0: outline and grid
    char axis;          // 'x', 'y' or 'z'
    int16_t lines;      // grid lines each way
    float level;        // position along axis, model units
};

// The openings of the STL objects (each object's drains list, the picked ones marked
// there) and the outlines of their horizontal triangles, where openings can go.
struct DOC_DRAIN_VIEW {
    int8_t shown;       // 1: the openings are drawn
    int8_t upFacing;    // 1: outline the upward-facing triangles (vents)
    int8_t downFacing;  // 1: outline the downward-facing ones (drains)
};

// The places of one defect kind of one STL object, one of them shown (drawn thicker).
// places belongs to whoever set the marks, who clears obj before freeing it.
struct DOC_DEFECT_MARKS {
    OBJ_HEADER* obj;          // marked object, or null: no marks
    int kind;                 // MESH_OPEN_EDGES ... (mesh/mesh.h)
    const MESH_LIST* places;  // the kind's places
    int shownIndex;           // index in places->items of the one shown
};
