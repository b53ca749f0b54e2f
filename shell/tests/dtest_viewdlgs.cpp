// The viewing transformation and configuration dialogs under a display, driven by
// input posted into the graphics layer's queue.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "base/machine.h"
#include "render/viewrec.h"
#include "toolkit/button.h"
#include "operations/tests/dlgfixture.h"
#include "platform/gfx.h"
#include "toolkit/focus.h"
#include "toolkit/textedit.h"
#include "base/tkerrors.h"
#include "render/trackball.h"
#include "base/units.h"
#include "shell/viewdlgs.h"
#include "shell/viewevents.h"
#include "toolkit/window.h"

namespace {

// [SECTION] Viewing transformation

class ViewDialog : public ViewDialogDisplay {
protected:
    // After a fatal failure in the base set-up the dialog is not made and dlg stays null;
    // otherwise the viewing transformation dialog is made and registered as VDLG_VIEW_TRANSFORM.
    void SetUp() override {
        ViewDialogDisplay::SetUp();
        if (HasFatalFailure()) return;
        dlg = MakeChangeDlg(view, 700, 100);
        Show(view, VDLG_VIEW_TRANSFORM, dlg);
        cd = static_cast<CHANGE_DLG*>(dlg->userData);
    }
    // Clicks the centre of the checkbox's toggle through posted input, so the dialog's own
    // handlers run; a failed ASSERT returns from this helper only, not from the test.
    void Toggle(WINDOW* box) {
        WINDOW* t = CheckboxToggle(box);
        ASSERT_NE(t, nullptr);
        Click(CX(t), CY(t));
    }
    // Searches only the dialog's direct children for round-bordered buttons with this label; when
    // none matches, the failure is recorded and dlg is returned, so the caller clicks the dialog
    // itself instead of dereferencing null.
    WINDOW* Button(const char* label) {
        for (WINDOW* c = dlg->child; c; c = c->next)
            if (c->eventFunc == DoButEventRndBdr && std::string(ButtonOf(c)->text) == label) return c;
        ADD_FAILURE() << "no button " << label;
        return dlg;
    }
    void Press(const char* label) {
        WINDOW* b = Button(label);
        Click(CX(b), CY(b));
    }
    WINDOW* dlg = nullptr;
    CHANGE_DLG* cd = nullptr;
};

// Flat shading replaces the vector display with lighting and back-face culling exactly; turning it
// off restores vectors alone. Each toggle must redraw the view, counted by viewDraws.
TEST_F(ViewDialog, FlatShadeTwiceReturnsToVectorsWithoutCulling) {
    ASSERT_EQ(vd->displayFlags, uint32_t(DF_VECTORS));
    EXPECT_FALSE(IsCheckboxSet(cd->flat));
    int draws = viewDraws;
    Toggle(cd->flat);
    EXPECT_EQ(vd->displayFlags, uint32_t(DF_LIGHTING | DF_BACKFACE));
    EXPECT_GT(viewDraws, draws);
    draws = viewDraws;
    Toggle(cd->flat);
    EXPECT_EQ(vd->displayFlags, uint32_t(DF_VECTORS));
    EXPECT_GT(viewDraws, draws);
}

// A pointer to a CHANGE_DLG member picks each case's checkbox; every box adds its flag next to
// DF_VECTORS and removes it again, so each case starts from vectors alone.
TEST_F(ViewDialog, CheckBoxesSwitchTheirDisplayModes) {
    struct Case {
        const char* what;
        WINDOW* CHANGE_DLG::*box;
        uint32_t flag;
    };
    const Case cases[] = {
        {"Resolution", &CHANGE_DLG::resolution, DF_STEP}, {"Normals", &CHANGE_DLG::normals, DF_NORMALS},
        {"Hatch", &CHANGE_DLG::hatch, DF_HATCH},          {"Fill", &CHANGE_DLG::fill, DF_FILL},
        {"Extents", &CHANGE_DLG::extents, DF_EXTENTS},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Toggle(cd->*c.box);
        EXPECT_EQ(vd->displayFlags, DF_VECTORS | c.flag);
        Toggle(cd->*c.box);
        EXPECT_EQ(vd->displayFlags, uint32_t(DF_VECTORS));
    }
    // The view starts in projection 1, and the Perspective box switches it to 0 and back.
    ASSERT_EQ(vd->projection, 1);
    Toggle(cd->perspective);
    EXPECT_EQ(vd->projection, 0);
    Toggle(cd->perspective);
    EXPECT_EQ(vd->projection, 1);
}

// The double-buffer, extents and moving-parts boxes only change settings the view's drags read,
// which is why no redraw is expected from the first and third.
TEST_F(ViewDialog, TheViewsDragsReadTheExtentsAndDoubleBufferBoxes) {
    EXPECT_EQ(vd->dragDoubleBuffer, 1) << "on at first";
    EXPECT_EQ(vd->dragExtents, 0);
    const int draws = viewDraws;
    Toggle(cd->doubleBuffer);
    EXPECT_EQ(vd->dragDoubleBuffer, 0);
    EXPECT_EQ(viewDraws, draws) << "the box alone changes nothing on the screen";
    Toggle(cd->extents);
    EXPECT_EQ(vd->dragExtents, 1) << "remembered by the view";
    // "Draw parts while moving" starts from the view's setting and writes it back.
    EXPECT_EQ(IsCheckboxSet(cd->movingParts), vd->dragParts != 0);
    const int8_t parts = vd->dragParts;
    const int before = viewDraws;
    Toggle(cd->movingParts);
    EXPECT_EQ(vd->dragParts, parts ? 0 : 1);
    EXPECT_EQ(viewDraws, before);
    Toggle(cd->movingParts);
    EXPECT_EQ(vd->dragParts, parts);
}

// The pan, zoom and rotation are set directly on the view; after Reset the transform must match
// one cleared by ClearTransform(…, 0), byte for byte, while the quaternion is untouched.
TEST_F(ViewDialog, ResetRestoresTheSavedTransformationAndZoomButNotTheRotation) {
    vd->viewTransform.translation[0] = 4;  // a pan
    vd->viewTransform.scale[0] = vd->viewTransform.scale[1] = vd->viewTransform.scale[2] = 3;  // a zoom
    vd->zoom[0] = 2;
    vd->pan[1] = 5;
    vd->zoomLevel = 2;
    const float q[4] = {0.1f, 0.2f, 0.3f, 0.927362f};
    memcpy(vd->rotationQuat, q, sizeof q);
    TRANSFORM cleared;
    ClearTransform(&cleared, 0);

    Press("Reset");
    EXPECT_EQ(memcmp(&vd->viewTransform, &cleared, sizeof cleared), 0);
    EXPECT_EQ(vd->zoom[0], 1.0f);
    EXPECT_EQ(vd->pan[1], 0.0f);
    EXPECT_EQ(vd->zoomLevel, 0);
    EXPECT_EQ(memcmp(vd->rotationQuat, q, sizeof q), 0);
    EXPECT_EQ(vd->savedTransform.scale[0], 1.0f);
}

// Comparisons are by memcmp, so the angles and quaternion must equal these float literals exactly;
// the matrix is rebuilt from the expected quaternion with build_rotmatrix and must match the
// view's byte for byte. Top runs last and leaves the identity quaternion.
TEST_F(ViewDialog, PresetsSetTheTrackballRotationAndItsMatrix) {
    struct Case {
        const char* button;
        float angles[3];
        float quat[4];
    };
    const Case cases[] = {
        {"Bottom", {180, 0, 0}, {1, 0, 0, 0}},
        {"Front", {-90, 0, 0}, {0.707f, 0, 0, 0.707f}},
        {"Rear", {-90, 0, 180}, {0, -0.707f, -0.707f, 0}},
        {"Right", {-90, 0, -90}, {0.5f, 0.5f, 0.5f, 0.5f}},
        {"Left", {-90, 0, 90}, {0.5f, -0.5f, -0.5f, 0.5f}},
        {"Iso", {-54.8f, 0, -45.1f}, {0.423781f, 0.174462f, 0.339681f, 0.822386f}},
        {"Tri", {-60, 0, -30}, {0.4817f, 0.13486f, 0.233579f, 0.833926f}},
        {"Top", {0, 0, 0}, {0, 0, 0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        const int draws = viewDraws;
        Press(c.button);
        EXPECT_EQ(memcmp(vd->rotationQuat, c.quat, sizeof c.quat), 0);
        EXPECT_EQ(memcmp(vd->viewTransform.rotation, c.angles, sizeof c.angles), 0);
        float m[4][4];
        build_rotmatrix(m, c.quat);
        EXPECT_EQ(memcmp(m, vd->rotationMatrix, sizeof m), 0);
        EXPECT_GT(viewDraws, draws);
    }
}

// 0 is below the field's range: the field is corrected to 1 with exactly one ERR_TK_FIELD_RANGE
// error, but the step stays 5 until Enter confirms the corrected text.
TEST_F(ViewDialog, TriangleStepFieldKeepsItsRange) {
    Click(CX(cd->step), CY(cd->step));
    Type("5\r");
    EXPECT_EQ(vd->triangleStep, 5);
    Click(CX(cd->step), CY(cd->step));
    Type("0\r");
    EXPECT_EQ(TextOf(cd->step), "1");
    EXPECT_EQ(capture->Codes(), std::vector<int>{ERR_TK_FIELD_RANGE});
    EXPECT_EQ(vd->triangleStep, 5) << "a corrected value counts once it is confirmed";
    Click(CX(cd->step), CY(cd->step));
    Type("\r");
    EXPECT_EQ(vd->triangleStep, 1);
}

// A right click at the centre of the close box must only hide the dialog, leaving it in the view's
// slot; DeleteWindow(dlg, 1) clears the slot, and the drags return to double-buffering.
TEST_F(ViewDialog, CloseBoxOnlyHidesItAndDisposeLetsTheViewForgetIt) {
    Toggle(cd->doubleBuffer);
    ASSERT_EQ(vd->dragDoubleBuffer, 0);
    Click(dlg->frame.x + dlg->closeBoxX + dlg->closeBox->width / 2,
          dlg->frame.y + dlg->closeBoxY + dlg->closeBox->height / 2, GFX_RIGHTMOUSE);
    EXPECT_TRUE(WinClosed(dlg));
    EXPECT_EQ(vd->dialogs[VDLG_VIEW_TRANSFORM], dlg);
    DeleteWindow(dlg, 1);
    EXPECT_EQ(vd->dialogs[VDLG_VIEW_TRANSFORM], nullptr);
    EXPECT_EQ(vd->dragDoubleBuffer, 1) << "without the dialog the drags double-buffer";
}

// [SECTION] Configuration

class ConfigDialog : public ViewDialogDisplay {
protected:
    // Makes the configuration dialog at 700, 100 and registers it as the view's VDLG_CONFIG
    // dialog.
    void Open() {
        dlg = MakeConfigDlg(view, 700, 100);
        Show(view, VDLG_CONFIG, dlg);
        cd = static_cast<CONFIG_DLG*>(dlg->userData);
    }
    // Formats a vat line as the dialog does: the size is right-aligned in 11 columns with 4
    // decimals, so 'X', 260.35, "mm" gives "X:    260.3500 mm".
    static std::string VatText(char axis, double size, const char* units) {
        char text[80];
        snprintf(text, sizeof text, "%c: %11.4f %s", axis, size, units);
        return text;
    }
    WINDOW* dlg = nullptr;
    CONFIG_DLG* cd = nullptr;
};

// KB's X side is 10.25 in, shown as 10.25 × 25.4 = 260.35 mm; choosing KE keeps millimetres and
// must update the vat texts and redraw the view at once.
TEST_F(ConfigDialog, ChoosingAMachineInMillimetresUpdatesTheVatTextsAtOnce) {
    SetViewConfig(MACHINE_KB, UNITS_MM);
    Open();
    EXPECT_EQ(TextOf(cd->machine), "KB");
    EXPECT_EQ(TextOf(cd->units), "mm");
    EXPECT_EQ(TextOf(cd->vat[0]), VatText('X', 260.35, "mm"));
    const int draws = viewDraws;
    ChooseMenuItem(cd->machine, "KE");
    EXPECT_EQ(viewConfig.machineType, MACHINE_KE);
    EXPECT_EQ(viewConfig.units, UNITS_MM);
    EXPECT_EQ(TextOf(cd->vat[0]), VatText('X', 20.0 * 25.4, "mm"));
    EXPECT_EQ(TextOf(cd->vat[2]), VatText('Z', 23.2 * 25.4, "mm"));
    EXPECT_GT(viewDraws, draws);
    // The menu entry "KC/KF" selects MACHINE_KC.
    ChooseMenuItem(cd->machine, "KC/KF");
    EXPECT_EQ(viewConfig.machineType, MACHINE_KC);
}

// With the millimetre unit table in force the menu's order differs, so the units must follow the
// chosen item's name, not its position.
TEST_F(ConfigDialog, UnitsFollowTheChosenNameWhicheverUnitTableIsInForce) {
    SetViewConfig(MACHINE_KA, UNITS_IN);
    SetUnitTbl("mm");  // a millimetre object was selected: "mm" is the menu's first item
    Open();
    EXPECT_EQ(TextOf(cd->units), "in");
    ChooseMenuItem(cd->units, "mm");
    EXPECT_EQ(viewConfig.units, UNITS_MM);
    // KA's Y side is 7.87 in, shown as 7.87 × 25.4 mm.
    EXPECT_EQ(TextOf(cd->vat[1]), VatText('Y', 7.87 * 25.4, "mm"));
    ChooseMenuItem(cd->units, "in");
    EXPECT_EQ(viewConfig.units, UNITS_IN);
    EXPECT_EQ(TextOf(cd->vat[1]), VatText('Y', 7.87, "in"));
}

// Opening the dialog resets the snap origin to 0. Enter passes the typing focus from X to Y to Z
// and back to X; an out-of-range -20000 is corrected to -10000 with one range error and is stored
// only once confirmed.
TEST_F(ConfigDialog, SnapOriginFieldsAreRangedAndPassTheTypingFocusOn) {
    viewConfig.snapOrigin[0] = 7;
    Open();
    EXPECT_EQ(viewConfig.snapOrigin[0], 0.0f) << "making the dialog clears the snap origin";
    Click(CX(cd->snap[0]), CY(cd->snap[0]));
    Type("5\r");
    EXPECT_EQ(viewConfig.snapOrigin[0], 5.0f);
    EXPECT_TRUE(IsKBFocus(cd->snap[1]));
    Type("-20000\r");
    EXPECT_EQ(TextOf(cd->snap[1]), "-10000");
    EXPECT_EQ(capture->Codes(), std::vector<int>{ERR_TK_FIELD_RANGE});
    EXPECT_EQ(viewConfig.snapOrigin[1], 0.0f) << "a corrected value counts once it is confirmed";
    Click(CX(cd->snap[1]), CY(cd->snap[1]));
    Type("\r");
    EXPECT_EQ(viewConfig.snapOrigin[1], -10000.0f);
    EXPECT_TRUE(IsKBFocus(cd->snap[2]));
    Type("2.5\r");
    EXPECT_EQ(viewConfig.snapOrigin[2], 2.5f);
    EXPECT_TRUE(IsKBFocus(cd->snap[0])) << "Z passes on to X";
}

// The vat display box must set vatDisplay and redraw the view; the snap-to-origin box sets its
// flag and clears it on the second click.
TEST_F(ConfigDialog, VatDisplayAndSnapToOriginBoxes) {
    Open();
    const int draws = viewDraws;
    Click(CX(CheckboxToggle(cd->vatDisplay)), CY(CheckboxToggle(cd->vatDisplay)));
    EXPECT_NE(viewConfig.vatDisplay, 0);
    EXPECT_GT(viewDraws, draws);
    Click(CX(CheckboxToggle(cd->snapToOrigin)), CY(CheckboxToggle(cd->snapToOrigin)));
    EXPECT_NE(viewConfig.snapToOrigin, 0);
    Click(CX(CheckboxToggle(cd->snapToOrigin)), CY(CheckboxToggle(cd->snapToOrigin)));
    EXPECT_EQ(viewConfig.snapToOrigin, 0);
}

}  // namespace
