// The defects dialog under a display, driven by input posted into the graphics layer's
// queue: rows and counts, choosing a kind, the marks drawn over the part, the walk.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mesh/mesh.h"
#include "operations/defectsdlg.h"
#include "operations/tests/dlgfixture.h"
#include "platform/gfx.h"
#include "render/drawview.h"
#include "render/viewaim.h"
#include "toolkit/button.h"
#include "toolkit/textlist.h"
#include "toolkit/window.h"

namespace {

// A 10 mm cube without the second facet of its top: three open edges around the gap.
STL_OBJ* NewOpenCube() {
    // The cube keeps three vertices per facet, so erasing vertices 9 to 11 drops facet 3 and
    // leaves 11 facets; the per-facet normals and marks are cut to 11 to match.
    STL_OBJ* o = NewCube(10.0f);
    o->vertices.erase(o->vertices.begin() + 9, o->vertices.begin() + 12);
    o->normals.resize(11);
    // Marks may hold fewer entries than facets, or none, so they are only trimmed when longer than
    // 11.
    if (o->marks.size() > 11) o->marks.resize(11);
    return o;
}

class DefectsDialog : public ViewDialogDisplay {
protected:
    void SetUp() override {
        ViewDialogDisplay::SetUp();
        // When the base fixture failed fatally, the view record may be missing, so no object is
        // built or placed.
        if (HasFatalFailure()) return;
        cube = NewOpenCube();
        PutInView(vd, &cube->head);
    }
    void Open() {
        dlg = MakeDefectsDlg(view, 600, 300);
        Show(view, VDLG_DEFECTS, dlg);
        // The dialog's record is read only after Show, which places the window in the view's slot
        // the way the menus do.
        dd = static_cast<DEFECTS_DLG*>(dlg->userData);
    }
    std::vector<std::string> Rows() {
        std::vector<std::string> r;
        // Rows reads every list line in order, so a test can compare the whole list at once.
        for (int i = 0; i < TL_ItemCount(dd->list); i++) r.push_back(TL_ItemText(dd->list, i));
        return r;
    }
    // Rows follow the defect kinds in order when a single STL object is current, so passing a kind
    // such as MESH_OPEN_EDGES clicks that kind's row at the list's horizontal centre.
    void ChooseRow(int i) { Click(CX(dd->list), ListItemY(dd->list, i)); }
    void Press(WINDOW* button) { Click(CX(button), CY(button)); }
    // Pixels of colour c in the view's interior after a display draw of the scene.
    int DrawnPixels(const VIEW_COLOR& c) {
        // The scene is drawn into the frame buffer first; the pixels are then read back from the
        // view's interior.
        DrawView(view, vd, nullptr, VIEW_DRAW_DISPLAY);
        const RECT& in = view->inner;
        // gfx_lrectread takes inclusive corners, so the buffer holds (w + 1) by (h + 1) pixels.
        std::vector<uint32_t> px(size_t(in.w + 1) * size_t(in.h + 1));
        gfx_lrectread(in.x, in.y, in.x + in.w, in.y + in.h, px.data());
        // Red sits in the low byte, then green, then blue; the top byte is masked off in the
        // comparison below. For example, r 255, g 0, b 0 packs to 0x0000ff.
        const uint32_t want = uint32_t(c.r) | uint32_t(c.g) << 8 | uint32_t(c.b) << 16;
        int n = 0;
        for (uint32_t p : px) n += (p & 0xffffff) == want;
        return n;
    }
    STL_OBJ* cube = nullptr;
    WINDOW* dlg = nullptr;
    DEFECTS_DLG* dd = nullptr;
};

// Builds a list row: the indent, the kind left-aligned in 34 columns, a space, then the count
// right-aligned in 6. Row("open edges", 3) gives "open edges", 24 spaces, one space and "     3".
std::string Row(const char* kind, int count, const char* indent = "") {
    char buf[80];
    snprintf(buf, sizeof buf, "%s%-34s %6d", indent, kind, count);
    return buf;
}

TEST_F(DefectsDialog, RowsGiveTheCountsByKindForTheCurrentObjectOrEachUnderAll) {
    // A second, sliced object gives the All case a second entry, which has no mesh figures.
    OBJ_HEADER* slc = NewSliced(OBJ_SLC, 3, EXTENTS{0, 1, 0, 1, 0, 1});
    PutInView(vd, slc);
    // These are the cube's eleven rows in kind order. Only the removed facet leaves defects: its
    // three open edges.
    const std::vector<std::string> kinds = {
        Row("open edges", 3),       Row("non-manifold edges", 0), Row("flipped edges", 0),
        Row("degenerate facets", 0), Row("duplicate facets", 0),  Row(MeshDefectName(MESH_BAD_NORMALS), 0),
        Row(MeshDefectName(MESH_NONFINITE_FACETS), 0), Row("inside-out shells", 0), Row("non-manifold vertices", 0),
        Row("intersecting facets", 0), Row("overlapping shells", 0)};
    struct Case {
        const char* what;
        OBJ_HEADER* current;
        std::string name, summary;
        std::vector<std::string> rows;
    };
    // Under All, each object shows its file name, then its own rows indented by two spaces. The
    // summary counts only the STL objects, so it reads "1 STL object".
    std::vector<std::string> all = {"cube.stl"};
    for (const std::string& k : kinds) all.push_back("  " + k);
    all.push_back("part.slc");
    all.push_back("  no mesh checks");
    const Case cases[] = {
        {"the STL object", &cube->head, "cube.stl", "11 facets, 1 shell", kinds},
        {"a sliced object", slc, "part.slc", "", {"no mesh checks"}},
        {"All", nullptr, "All", "1 STL object", all},
    };
    Open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The dialog follows vd->current only when it is refreshed, so every case sets the object
        // and then calls UpdateDefectsDlg.
        vd->current = c.current;
        UpdateDefectsDlg(dlg);
        EXPECT_EQ(TextOf(dd->name), c.name);
        EXPECT_EQ(TextOf(dd->summary), c.summary);
        EXPECT_EQ(Rows(), c.rows);
        EXPECT_EQ(DefectsRowCount(dlg), int(c.rows.size()));
    }
}

TEST_F(DefectsDialog, ChoosingOpenEdgesDrawsThemOverThePartAndAimsTheView) {
    vd->current = &cube->head;
    Open();
    // With no row chosen, no pixel in the item colour may appear.
    EXPECT_EQ(DrawnPixels(DefectItemColor), 0) << "nothing chosen, nothing marked";

    // The row index is the kind, because the cube is the only object listed.
    ChooseRow(MESH_OPEN_EDGES);
    int kind = -1, index = -1;
    EXPECT_EQ(DefectsChoice(dlg, &kind, &index), &cube->head);
    EXPECT_EQ(kind, MESH_OPEN_EDGES);
    // The walk starts at the first of the three open edges, shown as "1 of 3".
    EXPECT_EQ(index, 0);
    EXPECT_EQ(TextOf(dd->position), "1 of 3");
    EXPECT_GT(viewDraws, 0) << "the view was redrawn";

    // The edge shown sits in the middle of the view, drawn in its own colour; the
    // other two in theirs.
    MESH_REPORT* report = NewMeshReportOfObject(cube, nullptr);
    // ASSERT stops the test here so the report is never indexed when it is null.
    ASSERT_NE(report, nullptr);
    const MESH_ITEM& first = report->defects[MESH_OPEN_EDGES].items[0];
    // This is the midpoint of the first open edge, the point the view is expected to aim at.
    const float mid[3] = {(first.a.x + first.b.x) / 2, (first.a.y + first.b.y) / 2, (first.a.z + first.b.z) / 2};
    float eye[3];
    // In eye coordinates, x and y near 0 mean the point lies on the view axis, which is the centre
    // of the window.
    ViewEyePoint(vd, mid, eye);
    EXPECT_NEAR(eye[0], 0.0f, 1e-3f);
    EXPECT_NEAR(eye[1], 0.0f, 1e-3f);
    // The chosen edge is drawn in the item colour (more than 50 pixels); the other two open edges
    // are drawn in the kind colour (more than 20).
    EXPECT_GT(DrawnPixels(DefectItemColor), 50);
    EXPECT_GT(DrawnPixels(DefectKindColor), 20);

    // Next and Previous walk the three and wrap around.
    const char* expected[] = {"2 of 3", "3 of 3", "1 of 3"};
    // From "1 of 3", three presses of Next give 2, 3 and then wrap to 1; Previous from 1 wraps to
    // 3.
    for (const char* e : expected) {
        Press(dd->next);
        EXPECT_EQ(TextOf(dd->position), e);
    }
    Press(dd->previous);
    EXPECT_EQ(TextOf(dd->position), "3 of 3");
    // Item 2 is the edge shown at "3 of 3", and it too must sit on the view axis.
    const MESH_ITEM& last = report->defects[MESH_OPEN_EDGES].items[2];
    const float lastMid[3] = {(last.a.x + last.b.x) / 2, (last.a.y + last.b.y) / 2, (last.a.z + last.b.z) / 2};
    ViewEyePoint(vd, lastMid, eye);
    EXPECT_NEAR(eye[0], 0.0f, 1e-3f);
    EXPECT_NEAR(eye[1], 0.0f, 1e-3f);
    FreeMeshReport(report);

    // A kind without places chooses nothing.
    ChooseRow(MESH_FLIPPED_EDGES);
    EXPECT_EQ(DefectsChoice(dlg, nullptr, nullptr), nullptr);
    EXPECT_EQ(TextOf(dd->position), "");
    EXPECT_EQ(DrawnPixels(DefectItemColor), 0);

    // Its close box frees it, and the marks go with it.
    ChooseRow(MESH_OPEN_EDGES);
    // The open edges are chosen again so that there are marks for the close box to remove.
    EXPECT_GT(DrawnPixels(DefectItemColor), 50);
    // The right button on the close box frees this dialog: its slot in the view becomes null.
    Click(dlg->frame.x + dlg->closeBoxX + dlg->closeBox->width / 2,
          dlg->frame.y + dlg->closeBoxY + dlg->closeBox->height / 2, GFX_RIGHTMOUSE);
    EXPECT_EQ(vd->dialogs[VDLG_DEFECTS], nullptr);
    EXPECT_EQ(DrawnPixels(DefectItemColor), 0);
}

TEST_F(DefectsDialog, CrossingFacetsAreNamedAndDrawnInPairs) {
    // Two 10 mm cubes overlapping by half their side.
    STL_OBJ* two = NewCube(10.0f);
    const size_t n = two->vertices.size();
    // n is taken before the loop because push_back grows the vector. Each vertex is copied by
    // value first, since push_back may reallocate and move the storage it came from.
    for (size_t i = 0; i < n; i++) {
        VERTEX v = two->vertices[i];
        two->vertices.push_back(VERTEX{v.x + 5, v.y + 5, v.z + 5});
    }
    // Normals double to 24; marks are doubled only when present. The copied shell's facets start
    // at index 12.
    two->normals.resize(two->normals.size() * 2);
    if (!two->marks.empty()) two->marks.resize(two->marks.size() * 2);
    PutInView(vd, &two->head);
    vd->current = &two->head;
    Open();
    // The two cubes share a region, so exactly one pair of overlapping shells is counted.
    EXPECT_EQ(TL_ItemText(dd->list, MESH_OVERLAPPING_SHELLS), Row("overlapping shells", 1));
    ChooseRow(MESH_INTERSECTING_FACETS);
    int kind = -1;
    EXPECT_EQ(DefectsChoice(dlg, &kind, nullptr), &two->head);
    EXPECT_EQ(kind, MESH_INTERSECTING_FACETS);
    // A separate report reveals which facet pair comes first, so the expected detail text can be
    // built from it.
    MESH_REPORT* report = NewMeshReportOfObject(two, nullptr);
    ASSERT_NE(report, nullptr);
    const MESH_ITEM& first = report->defects[MESH_INTERSECTING_FACETS].items[0];
    EXPECT_EQ(TextOf(dd->detail), "facets " + std::to_string(first.facet) + " and " + std::to_string(first.other) + " cross");
    FreeMeshReport(report);
    EXPECT_GT(DrawnPixels(DefectItemColor), 50);
    ChooseRow(MESH_OVERLAPPING_SHELLS);
    // Each shell is named by its first facet: 0 for the first cube and 12 for the copy.
    EXPECT_EQ(TextOf(dd->detail), "shells of facets 0 and 12");
    EXPECT_GT(DrawnPixels(DefectItemColor), 50);
}

TEST_F(DefectsDialog, TheReportFollowsChangedGeometryAndGoesWithTheDialog) {
    vd->current = &cube->head;
    Open();
    ChooseRow(MESH_OPEN_EDGES);
    ASSERT_EQ(TextOf(dd->position), "1 of 3");

    // The gap closed (as a modify would): the open edges are gone and so is the choice.
    const VERTEX top[3] = {{0, 0, 10}, {10, 10, 10}, {0, 10, 10}};
    // The three vertices of the missing facet are appended at the end, closing the gap and giving
    // 12 facets; the normals grow to match.
    cube->vertices.insert(cube->vertices.end(), top, top + 3);
    cube->normals.resize(12);
    // The refresh rebuilds the report from the changed geometry, so the open-edges count falls to
    // 0 and the choice of a kind with no places is dropped.
    UpdateDefectsDlg(dlg);
    EXPECT_EQ(TL_ItemText(dd->list, MESH_OPEN_EDGES), Row("open edges", 0));
    EXPECT_EQ(DefectsChoice(dlg, nullptr, nullptr), nullptr);
    EXPECT_EQ(TextOf(dd->summary), "12 facets, 1 shell");

    // The object leaves the view: no row refers to it any more.
    vd->current = nullptr;
    // The current object is cleared before the cube leaves the view. With no objects left, no rows
    // remain.
    DocRemoveObjectAt(vd, 0);
    UpdateDefectsDlg(dlg);
    EXPECT_EQ(DefectsRowCount(dlg), 0);
    // The test frees the removed cube itself and nulls its pointer, so the fixture no longer
    // refers to it.
    FreeObject(&cube->head);
    cube = nullptr;

    // Disposing the dialog clears its slot and the view's defect marks.
    DeleteWindow(dlg, 1);
    EXPECT_EQ(vd->dialogs[VDLG_DEFECTS], nullptr);
    EXPECT_EQ(vd->defectMarks.obj, nullptr) << "the marks go with the dialog";
    // A final draw must complete with neither the dialog nor its marks present; nothing else is
    // checked.
    DrawView(view, vd, nullptr, VIEW_DRAW_DISPLAY);
}

}  // namespace
