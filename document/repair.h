// repair.h - mesh repair of one STL object in place (Object > Repair, kelmo -repair):
// the object's triangles are replaced by mesh/repair.h's result and the object is
// marked modified, so it is saved like any other change and undone by not saving.
//
// What is replaced: vertices, facet normals (from the winding), marks (all cleared:
// facets marked removed are left out by the repair, blanked and selected ones come
// back plain), per-vertex normals (dropped). The object's extents, area and volume are
// taken again through its pending transform, as after Apply; the pending transform
// itself stays. The change ends in DocChanged(DOC_CHANGED_GEOMETRY | DOC_CHANGED_MARKS).
// The defect figures before and after are the exact report (corners joined only when
// equal), as kelmo -check gives them.
// Depends on: document (xform: extents), mesh (repair, report). No window.
#pragma once

#include <string>

#include <cstdint>

#include "document/document.h"
#include "mesh/repair.h"

// An object's figures on one side of the repair.
struct DOC_REPAIR_FIGURES {
    int32_t facets;
    int32_t shells;
    float volume, area;                   // of what is drawn (through the pending transform)
    int64_t defects[MESH_DEFECT_KINDS];   // by kind
    int64_t defectTotal;
};

struct DOC_REPAIR_RESULT {
    MESH_REPAIR_RESULT actions;  // what was done
    DOC_REPAIR_FIGURES before, after;
};

// The figures of obj as it stands now (before a repair, or for a dialog to show). 0 on
// success, non-zero when the report cannot be made (reported).
int DocRepairFigures(const STL_OBJ* obj, DOC_REPAIR_FIGURES* out);
// The defects of f by kind, "3 open edges, 1 flipped edges"; "" when there are none.
std::string DocRepairDefectText(const DOC_REPAIR_FIGURES& f);

// Repairs obj (one of doc's STL objects) with opt (may be null: exact, every shell
// kept). 0 on success; non-zero when obj is not doc's or the repair fails (out of
// memory, reported): the object is then unchanged.
int DocRepairObject(DOCUMENT* doc, STL_OBJ* obj, const MESH_REPAIR_OPTIONS* opt, DOC_REPAIR_RESULT* result);
