// repair.cpp - an STL object repaired in place, with its figures before and after.
#include "document/repair.h"

#include <memory>
#include <utility>
#include <vector>

#include "document/xform.h"
#include "mesh/mesh.h"

int DocRepairFigures(const STL_OBJ* obj, DOC_REPAIR_FIGURES* out) {
    if (!obj || !out) return 1;
    const MESH_OPTIONS exact{0.0f, 0, 1};
    std::unique_ptr<MESH_REPORT, void (*)(MESH_REPORT*)> r(NewMeshReportOfObject(obj, &exact), FreeMeshReport);
    if (!r) return 1;
    *out = DOC_REPAIR_FIGURES{};
    out->facets = r->facets;
    out->shells = r->shells;
    out->volume = obj->volume;
    out->area = obj->area;
    for (int k = 0; k < MESH_DEFECT_KINDS; k++) out->defects[k] = r->defects[k].count;
    out->defectTotal = r->defectTotal();
    return 0;
}

// One side of the figures: the counts the repair gave, the volume and area the object now has.
static void SetFigures(DOC_REPAIR_FIGURES* out, int32_t facets, int32_t shells, const STL_OBJ* obj,
                       const int64_t (&defects)[MESH_DEFECT_KINDS]) {
    out->facets = facets;
    out->shells = shells;
    out->volume = obj->volume;
    out->area = obj->area;
    out->defectTotal = 0;
    for (int k = 0; k < MESH_DEFECT_KINDS; k++) {
        out->defects[k] = defects[k];
        out->defectTotal += defects[k];
    }
}

int DocRepairObject(DOCUMENT* doc, STL_OBJ* obj, const MESH_REPAIR_OPTIONS* opt, DOC_REPAIR_RESULT* result) {
    if (!doc || !obj || DocIndexOf(doc, &obj->head) < 0 || !result) return 1;
    *result = DOC_REPAIR_RESULT{};
    // The repair reports on both sides itself, from the work it shares with them.
    std::vector<VERTEX> vertices;
    std::vector<NORMAL> normals;
    const MESH_REPAIR_RESULT& a = result->actions;
    if (MeshRepairObject(obj, opt, &vertices, &normals, &result->actions) != 0) return 1;
    SetFigures(&result->before, a.facetsIn, a.shellsIn, obj, a.found);
    ForgetDerivedData(&obj->head);  // the outline edges and layer points are of the old triangles
    obj->vertices = std::move(vertices);
    obj->normals = std::move(normals);
    obj->marks.assign(obj->normals.size(), 0);
    obj->vertexNormals.clear();
    obj->selectedCount = 0;
    obj->lastPicked = -1;
    obj->head.flags |= OBJF_MODIFIED;
    ObjectCurrentExtents(doc, &obj->head, XF_FIGURES);
    Extent_Vdata(doc);
    SetFigures(&result->after, a.facetsOut, a.shellsOut, obj, a.remaining);
    DocChanged(doc, DOC_CHANGED_GEOMETRY | DOC_CHANGED_MARKS);
    return 0;
}

std::string DocRepairDefectText(const DOC_REPAIR_FIGURES& f) {
    std::string s;
    for (int k = 0; k < MESH_DEFECT_KINDS; k++) {
        if (f.defects[k] == 0) continue;
        if (!s.empty()) s += ", ";
        s += std::to_string(f.defects[k]) + " " + MeshDefectName(k);
    }
    return s;
}
