// Object > Repair under a display: a broken cube repaired through the dialog with
// real clicks and typing, and the dialog with no STL object to repair.
#include <gtest/gtest.h>

#include <string>

#include "mesh/mesh.h"
#include "operations/repairdlg.h"
#include "operations/tests/dlgfixture.h"
#include "toolkit/button.h"
#include "toolkit/notice.h"
#include "toolkit/textedit.h"
#include "toolkit/window.h"

namespace {

class RepairDialog : public ViewDialogDisplay {
protected:
    void SetUp() override {
        ViewDialogDisplay::SetUp();
        if (HasFatalFailure()) return;
        cube = NewCube(10.0f);
        cube->vertices.resize(3 * 11);  // the last facet gone: three open edges
        cube->normals.resize(11);
        cube->marks.resize(11);
        PutInView(vd, &cube->head);
        dlg = MakeRepairDlg(view, 500, 300);
        ASSERT_NE(dlg, nullptr);
        Show(view, VDLG_REPAIR, dlg);
        rd = RepairDlgOf(dlg);
        ASSERT_NE(rd, nullptr);
    }
    bool RunDisabled() const { return (ButtonOf(rd->run)->btnState & BTN_DISABLED) != 0; }
    void ClickRepair() {
        Click(CX(rd->run), CY(rd->run));
        Pump();
    }
    STL_OBJ* cube = nullptr;
    WINDOW* dlg = nullptr;
    REPAIR_DLG* rd = nullptr;
};

TEST_F(RepairDialog, NoCurrentObjectNothingToRepair) {
    EXPECT_EQ(TextOf(rd->name), "No object selected (Object > Select)");
    EXPECT_TRUE(RunDisabled());
    ClickRepair();
    EXPECT_EQ(cube->triangleCount(), 11) << "a disabled button repairs nothing";
    EXPECT_FALSE(cube->head.flags & OBJF_MODIFIED);
}

TEST_F(RepairDialog, RepairsTheCurrentCube) {
    vd->current = &cube->head;
    UpdateRepairDlg(dlg);
    EXPECT_EQ(TextOf(rd->name), "cube.stl");
    EXPECT_EQ(TextOf(rd->defects), "Now: 3 open edges");
    EXPECT_FALSE(RunDisabled());
    Click(CX(rd->tolerance), CY(rd->tolerance));
    Type("0.001\r");
    Pump();
    ClickRepair();

    EXPECT_EQ(cube->triangleCount(), 12);
    EXPECT_TRUE(cube->head.flags & OBJF_MODIFIED);
    EXPECT_NEAR(cube->volume, 1000.0f, 0.01f);
    MESH_REPORT* r = NewMeshReportOfObject(cube, nullptr);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->defectTotal(), 0);
    FreeMeshReport(r);
    EXPECT_EQ(TextOf(rd->defects), "Now: no defects");
    EXPECT_EQ(TextOf(rd->before).rfind("Before: 11 facets, 1 shells", 0), 0u) << TextOf(rd->before);
    EXPECT_NE(TextOf(rd->before).find(", 3 defects"), std::string::npos) << TextOf(rd->before);
    EXPECT_EQ(TextOf(rd->after).rfind("After:  12 facets, 1 shells, volume 1000", 0), 0u) << TextOf(rd->after);
    EXPECT_EQ(TextOf(rd->done), "Done: 1 hole filled (1 facet added)");
    EXPECT_STREQ(TK_LastNotice(), "cube.stl repaired: 1 hole filled (1 facet added)");

    // The counts follow a change of the triangles (here a facet taken away again).
    cube->vertices.resize(3 * 11);
    cube->normals.resize(11);
    cube->marks.resize(11);
    UpdateRepairDlg(dlg);
    EXPECT_EQ(TextOf(rd->defects), "Now: 3 open edges");

    // Another object made current: the figures were of the cube and go.
    vd->current = nullptr;
    UpdateRepairDlg(dlg);
    EXPECT_EQ(TextOf(rd->done), "");
    EXPECT_TRUE(RunDisabled());
}

}  // namespace
