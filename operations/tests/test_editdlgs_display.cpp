// The cross-section, modify and vents dialogs under a display, driven by input posted
// into the graphics layer's queue.
#include <gtest/gtest.h>

#include "base/machine.h"
#include "base/tests/report_capture.h"
#include "operations/tests/dlgfixture.h"
#include "operations/csect.h"
#include "operations/triangles.h"
#include "operations/vents.h"
#include "partfiles/drains.h"
#include "toolkit/button.h"
#include "toolkit/slider.h"
#include "toolkit/textedit.h"
#include "toolkit/window.h"

namespace {

// This sets up a 10 mm cube whose stored extents are replaced with x 0..10, y -5..5 and z 2..12.
// The dialogs read these extents, so the expected levels follow them rather than the cube's
// vertices.
class EditDialogs : public ViewDialogDisplay {
protected:
    void SetUp() override {
        ViewDialogDisplay::SetUp();
        if (HasFatalFailure()) return;
        cube = NewCube(10.0f);
        cube->head.extents = EXTENTS{0, 10, -5, 5, 2, 12};
        PutInView(vd, &cube->head);
    }
    // Click into a field and type text with its terminator.
    void Enter(WINDOW* field, const std::string& text) {
        Click(CX(field), CY(field));
        Type(text + "\r");
        Pump();
    }
    STL_OBJ* cube = nullptr;
};

// Scans only the dialog's direct children for a button with exactly this label, and returns null
// when none matches.
WINDOW* ButtonLabelled(WINDOW* dlg, const char* label) {
    for (WINDOW* c = dlg->child; c; c = c->next)
        if (TK_BUTTON* b = ButtonOf(c))
            if (std::string(b->text) == label) return c;
    return nullptr;
}

}  // namespace

TEST_F(EditDialogs, CrossSectionAxisLevelAndLines) {
    WINDOW* dlg = MakeQueryCSectDlg(view, 500, 300);
    Show(view, VDLG_CROSS_SECTION, dlg);
    CSECT_DLG_DATA* cd = static_cast<CSECT_DLG_DATA*>(dlg->userData);
    // The default axis is z. The level starts at the smallest z of the bounds, 2.
    EXPECT_EQ(GetCSectAxis(dlg), 'z');
    EXPECT_FLOAT_EQ(GetCSectLevel(dlg), -5.0f + 7.0f) << "the smallest z of the view's bounds";
    EXPECT_TRUE(IsCheckboxSet(cd->onOff)) << "on while the view holds objects";

    // Changing the axis moves the level to that axis's minimum: 0 for x, -5 for y.
    ChooseMenuItem(cd->axisMenu, "X");
    Pump();
    EXPECT_EQ(GetCSectAxis(dlg), 'x');
    EXPECT_FLOAT_EQ(GetCSectLevel(dlg), 0.0f);
    ChooseMenuItem(cd->axisMenu, "Y");
    Pump();
    EXPECT_FLOAT_EQ(GetCSectLevel(dlg), -5.0f);

    Enter(cd->lines, "25");
    EXPECT_EQ(GetCSectLines(dlg), 25);
    // The capture collects the refusal report, so exactly one report is expected for the
    // out-of-range entry.
    ReportCapture rc;
    Enter(cd->lines, "5");
    EXPECT_EQ(GetCSectLines(dlg), 25) << "a value below the range is refused";
    EXPECT_EQ(rc.reports.size(), 1u);

    // The current object's extents replace the bounds; the level goes to its minimum.
    vd->current = &cube->head;
    UpdateCSectDlg(dlg);
    EXPECT_FLOAT_EQ(GetCSectLevel(dlg), -5.0f);
    EXPECT_EQ(TextOf(cd->name), "cube.stl");
}

TEST_F(EditDialogs, ModifyByRegionWithTheExclusiveBox) {
    WINDOW* dlg = MakeModifyDlg(view, 500, 300);
    Show(view, VDLG_MODIFY, dlg);
    MOD_DLG_DATA* md = ModifyData();
    // Region x 0..10, y 0..10, z -1..1: the bottom face lies on the box's faces.
    const char* values[6] = {"0", "10", "0", "10", "-1", "1"};
    WINDOW* order[6] = {md->minField[0], md->maxField[0], md->minField[1], md->maxField[1], md->minField[2],
                        md->maxField[2]};
    for (int i = 0; i < 6; i++) Enter(order[i], values[i]);
    EXPECT_FLOAT_EQ(md->max[0], 10.0f);
    EXPECT_FLOAT_EQ(md->min[2], -1.0f);

    // Checking exclusive clears inclusive, and the dialog's flags change to match.
    WINDOW* exclusive = CheckboxToggle(md->exclusiveBox);
    Click(CX(exclusive), CY(exclusive));
    Pump();
    EXPECT_TRUE(IsCheckboxSet(md->exclusiveBox));
    EXPECT_FALSE(IsCheckboxSet(md->inclusiveBox)) << "the two boxes act as a pair";
    EXPECT_EQ(md->exclusive, 1);
    EXPECT_EQ(md->inclusive, 0);
    // Region mode is enabled; Remove then marks triangles against the box.
    WINDOW* region = CheckboxToggle(md->regionBox);
    Click(CX(region), CY(region));
    Pump();
    WINDOW* remove = ButtonLabelled(dlg, "Remove");
    ASSERT_NE(remove, nullptr);
    Click(CX(remove), CY(remove));
    Pump();
    // Exclusive: triangles without a vertex strictly inside the open box. The cube's
    // corners lie on the box's faces or above it, so every triangle takes part.
    int removed = 0;
    // Removal only marks triangles at this point; the count of MARK_REMOVED over the cube's 12
    // facets must be all of them.
    for (size_t t = 0; t < 12; t++) removed += (cube->marks[t] & MARK_REMOVED) ? 1 : 0;
    EXPECT_EQ(removed, 12);
    // Apply deletes the marked triangles, leaving none and an area of 0.
    WINDOW* apply = ButtonLabelled(dlg, "Apply");
    Click(CX(apply), CY(apply));
    Pump();
    EXPECT_EQ(cube->triangleCount(), 0);
    EXPECT_FLOAT_EQ(cube->area, 0.0f);
    // Inclusive again: the pair switches back (the settings are program-wide).
    WINDOW* inclusive = CheckboxToggle(md->inclusiveBox);
    Click(CX(inclusive), CY(inclusive));
    Pump();
    EXPECT_EQ(md->inclusive, 1);
    EXPECT_EQ(md->exclusive, 0);
}

TEST_F(EditDialogs, VentRadiusFieldResizesThePickedVents) {
    unsetenv("VENT");
    unsetenv("DRAIN");
    const int16_t units = viewConfig.units;
    viewConfig.units = UNITS_MM;
    // Two openings sit at z 10 with 1 where the third has -1, each with radius 0.8. The third sits
    // at z 0 with radius 1.6 and is treated as a drain, which is why the dialog shows a vent
    // radius of 0.8 and a drain radius of 1.6.
    append_drain(&cube->drains, new_drain(3, 3, 10, 0, 0, 1, 0.8f));
    append_drain(&cube->drains, new_drain(6, 6, 10, 0, 0, 1, 0.8f));
    append_drain(&cube->drains, new_drain(6, 6, 0, 0, 0, -1, 1.6f));
    WINDOW* dlg = MakeVentDrainDlg(view, 500, 300);
    Show(view, VDLG_VENTS, dlg);
    VENT_DLG_DATA* vdd = static_cast<VENT_DLG_DATA*>(dlg->userData);
    EXPECT_FLOAT_EQ(vdd->ventRadius, 0.8f);
    EXPECT_FLOAT_EQ(vdd->drainRadius, 1.6f);
    // Openings 1 and 2 are picked. The X field then shows the last picked opening's x, which is 6.
    set_picked_drain(cube, 1, vd);
    set_picked_drain(cube, 2, vd);
    Pump();
    char text[32];
    GetEditText(vdd->xField, text, sizeof text);
    EXPECT_STREQ(text, "6.0000") << "the last picked opening's position";
    // The vent radius applies only to picked vents: the unpicked first opening keeps 0.8, and the
    // picked drain keeps 1.6.
    Enter(vdd->ventRadiusField, "2.5");
    EXPECT_FLOAT_EQ(cube->drains->radius, 0.8f) << "unpicked";
    EXPECT_FLOAT_EQ(cube->drains->next->radius, 2.5f);
    EXPECT_FLOAT_EQ(cube->drains->next->next->radius, 1.6f) << "a drain keeps its radius";
    // One picked: X moves it.
    set_picked_drain(cube, 2, vd);
    Enter(vdd->xField, "4");
    EXPECT_FLOAT_EQ(cube->drains->next->x, 4.0f);
    // The program-wide units, saved before the test, are put back.
    viewConfig.units = units;
}
