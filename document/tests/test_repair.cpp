// An STL object repaired in place: its triangles, marks, figures and modified flag,
// the change signal, and the figures before and after.
#include <gtest/gtest.h>

#include "document/document.h"
#include "document/marks.h"
#include "document/repair.h"
#include "document/xform.h"
#include "formats/stlobj.h"
#include "formats/tests/cube.h"

namespace {

void Listen(DOCUMENT*, uint32_t what, void* user) { *static_cast<uint32_t*>(user) |= what; }

TEST(DocRepair, ReplacesTheObjectsTrianglesAsAModification) {
    DOCUMENT* doc = DocNew();
    ASSERT_NE(doc, nullptr);
    STL_OBJ* cube = NewClosedCube(2);
    // Open: the last facet gone; a stray facet marked removed; a pending move.
    cube->vertices.resize(3 * 11);
    cube->vertices.insert(cube->vertices.end(), {VERTEX{9, 9, 9}, VERTEX{10, 9, 9}, VERTEX{9, 10, 9}});
    cube->normals.resize(12);
    cube->marks.assign(12, 0);
    cube->marks[11] = MARK_REMOVED;
    cube->marks[3] = MARK_SELECTED;
    cube->selectedCount = 1;
    RecomputeSTLFigures(cube);
    ASSERT_EQ(DocAddObject(doc, &cube->head), 0);
    cube->head.transform.translation[0] = 5;
    ObjectCurrentExtents(doc, &cube->head, XF_FIGURES);
    uint32_t bits = 0;
    DocSetListener(doc, Listen, &bits);

    DOC_REPAIR_RESULT r;
    ASSERT_EQ(DocRepairObject(doc, cube, nullptr, &r), 0);
    EXPECT_EQ(r.before.facets, 11);  // the removed facet is not counted
    EXPECT_EQ(r.before.defects[MESH_OPEN_EDGES], 3);
    EXPECT_GT(r.before.defectTotal, 0);
    EXPECT_EQ(r.actions.holesFilled, 1);
    EXPECT_EQ(r.after.facets, 12);
    EXPECT_EQ(r.after.defectTotal, 0);
    EXPECT_NEAR(r.after.volume, 8.0f, 1e-4f);
    EXPECT_EQ(cube->triangleCount(), 12);
    EXPECT_EQ(cube->normals.size(), 12u);
    EXPECT_EQ(cube->marks, std::vector<uint8_t>(12, 0));
    EXPECT_EQ(cube->selectedCount, 0);
    EXPECT_TRUE(cube->head.flags & OBJF_MODIFIED);
    EXPECT_NEAR(cube->volume, 8.0f, 1e-4f);
    EXPECT_NEAR(cube->area, 24.0f, 1e-4f);
    // Extents through the pending move, which stays pending.
    EXPECT_FLOAT_EQ(cube->head.extents.xmin, 5.0f);
    EXPECT_FLOAT_EQ(cube->head.extents.xmax, 7.0f);
    EXPECT_FLOAT_EQ(doc->bounds.xmax, 7.0f);
    EXPECT_FLOAT_EQ(cube->head.transform.translation[0], 5.0f);
    EXPECT_TRUE(bits & DOC_CHANGED_GEOMETRY);

    // An object that is not the document's is refused and left alone.
    STL_OBJ* other = NewClosedCube(1);
    other->vertices.resize(3 * 11);
    bits = 0;
    EXPECT_NE(DocRepairObject(doc, other, nullptr, &r), 0);
    EXPECT_EQ(other->triangleCount(), 11);
    EXPECT_EQ(bits, 0u);
    FreeSTLObj(other);
    DocFree(doc);
}

}  // namespace
