// The object transformation dialog under a display: the renderer composes exactly the
// matrix Apply bakes, mirrors and Reset, and closing the dialog drops what was not
// applied.
#include <gtest/gtest.h>

#include "operations/objxform.h"
#include "operations/tests/dlgfixture.h"
#include "platform/gfx.h"
#include "render/drawview.h"
#include "toolkit/button.h"
#include "toolkit/textdisplay.h"
#include "toolkit/window.h"

namespace {

// Fixture: each test starts with one cube of volume 1 as the view's current object, and the
// orientation dialog is built and shown in the view's object-transform slot.
class OrientDialog : public ViewDialogDisplay {
protected:
    void SetUp() override {
        ViewDialogDisplay::SetUp();
        // A fatal failure in the base SetUp ends this SetUp here, so nothing below runs on a base
        // that did not finish setting up.
        if (HasFatalFailure()) return;
        cube = NewCube(1);
        PutInView(vd, &cube->head);
        // The cube is made current before the dialog is built, because the dialog edits the
        // current object's transform; with no current object it edits the scene transform instead
        // (see the all-mode test).
        vd->current = &cube->head;
        dlg = MakeOrientDlg(view, 500, 300);
        ASSERT_NE(dlg, nullptr);
        Show(view, VDLG_OBJECT_TRANSFORM, dlg);
    }
    // Volume is recomputed from the vertex array rather than read from cube->volume, so it
    // reflects the vertices themselves; the area result is discarded.
    float Volume() {
        float a, v;
        STLAreaVolume(cube, cube->vertices.data(), &a, &v);
        return v;
    }
    STL_OBJ* cube = nullptr;
    WINDOW* dlg = nullptr;
};

}  // namespace

// Every part of both transforms is non-identity here, including a negative X scale and a scene
// translation and rotation, so any difference in composition order or pivot shows up in some
// matrix element.
TEST_F(OrientDialog, RendererComposesTheMatrixApplyBakes) {
    TRANSFORM& t = cube->head.transform;
    t.translation[0] = 3, t.translation[2] = -2;
    t.rotation[0] = 30, t.rotation[1] = -45, t.rotation[2] = 70;
    t.scale[0] = -1, t.scale[1] = 2, t.scale[2] = 0.5f;
    t.centre[0] = 1, t.centre[1] = 2, t.centre[2] = 3;
    vd->sceneTransform.translation[1] = 5;
    vd->sceneTransform.rotation[2] = 15;
    // The first pass uses the explicit centre (1, 2, 3). The second pass switches to OXF_CENTRE
    // first, so both pivot rules are compared.
    for (int centre = 0; centre < 2; centre++) {
        if (centre) CB_OrientObj(OXF_CENTRE, dlg, nullptr);  // the pivot rule the renderer asks for
        float drawn[4][4], baked[4][4];
        // The push and pop keep the display's own matrix intact. Starting from identity and
        // applying the scene transform, then the object's, is the order the renderer composes them
        // in.
        gfx_pushmatrix();
        float id[4][4];
        MatIdentity(id);
        gfx_loadmatrix(id);
        TransformMatrix(&vd->sceneTransform, &vd->bounds, vd);
        TransformMatrix(&cube->head.transform, &cube->head.extents, vd);
        gfx_getmatrix(drawn);
        gfx_popmatrix();
        ObjectMatrix(vd, &cube->head, baked);
        for (int i = 0; i < 4; i++)
            for (int j = 0; j < 4; j++) EXPECT_NEAR(drawn[i][j], baked[i][j], 1e-5) << centre << " " << i << j;
    }
}

// Mirroring across the YZ plane negates scale X and swaps the first two vertices straight away.
// The cube reaches from 0 to 1 in X, so after the mirror xmin becomes -1.
TEST_F(OrientDialog, MirrorThenResetKeepsTheMirrorAndAPositiveVolume) {
    const VERTEX first = cube->vertices[0], second = cube->vertices[1];
    CB_OrientObj(OXF_MIRROR_YZ, dlg, nullptr);
    EXPECT_EQ(cube->head.transform.scale[0], -1.0f);
    EXPECT_EQ(cube->vertices[0].x, second.x);  // the winding turns at once
    EXPECT_EQ(cube->vertices[1].x, first.x);
    EXPECT_FLOAT_EQ(cube->head.extents.xmin, -1.0f);
    // Reset leaves the mirror's -1 in place, and the stored volume stays positive at 1.
    CB_OrientObj(OXF_RESET, dlg, nullptr);
    EXPECT_EQ(cube->head.transform.scale[0], -1.0f);
    EXPECT_NEAR(cube->volume, 1.0f, 1e-5);
    // A second mirror brings the scale back to 1 and the vertices back to their original order.
    CB_OrientObj(OXF_MIRROR_YZ, dlg, nullptr);
    EXPECT_EQ(cube->head.transform.scale[0], 1.0f);
    EXPECT_EQ(cube->vertices[0].x, first.x);
}

// With all axes on, the Y field's "2" sets every scale to 2, so the volume grows from 1 to 2³ = 8.
TEST_F(OrientDialog, ScaleFieldsAllAxesAndUnitButtons) {
    CB_OrientObj(OXF_ALL_AXES, dlg, nullptr);
    CB_OrientObj(OXF_SCALE_Y, dlg, "2");
    for (float s : cube->head.transform.scale) EXPECT_EQ(s, 2.0f);
    EXPECT_NEAR(cube->volume, 8.0f, 1e-5);
    // Inch-to-mm sets the scale rather than multiplying it. After the scale of 2, the Z span is
    // therefore 25.4, not 50.8, and the volume is 25.4³ ≈ 16387.06.
    CB_OrientObj(OXF_INCH_TO_MM, dlg, nullptr);
    EXPECT_NEAR(cube->head.extents.zmax - cube->head.extents.zmin, 25.4f, 1e-4);
    EXPECT_NEAR(cube->volume, 25.4f * 25.4f * 25.4f, 0.05);
    CB_OrientObj(OXF_MM_TO_INCH, dlg, nullptr);
    // Mm-to-inch likewise sets the scale, to the float nearest 1/25.4.
    EXPECT_EQ(cube->head.transform.scale[0], 0.03937008f);
}

// An unapplied translation moves the extents live, so xmin reads 10 while the dialog is open.
TEST_F(OrientDialog, ClosingDropsWhatWasNotAppliedAndApplyKeepsIt) {
    cube->head.transform.translation[0] = 10;
    CB_OrientObj(OXF_TRANSLATE_X, dlg, nullptr);
    EXPECT_FLOAT_EQ(cube->head.extents.xmin, 10.0f);
    // Closing the dialog empties its slot and resets the transform to no motion. The extents
    // return to 0, and the first three vertices still sum to 2 in X rather than 32, so nothing was
    // baked.
    DeleteWindow(dlg, 1);
    EXPECT_EQ(vd->dialogs[VDLG_OBJECT_TRANSFORM], nullptr);
    EXPECT_FALSE(TransformMoves(&cube->head.transform));
    EXPECT_FLOAT_EQ(cube->head.extents.xmin, 0.0f);
    EXPECT_FLOAT_EQ(cube->vertices[0].x + cube->vertices[1].x + cube->vertices[2].x, 2.0f);

    // The closed dialog is gone, so a new one is made and shown in the same slot.
    dlg = MakeOrientDlg(view, 500, 300);
    Show(view, VDLG_OBJECT_TRANSFORM, dlg);
    cube->head.transform.translation[1] = 4;
    CB_OrientObj(OXF_TRANSLATE_Y, dlg, nullptr);
    // Apply bakes the Y move of 4 into the vertices. The transform goes back to no motion, the
    // object is marked modified, and both the extents and the initial extents start at 4, with the
    // volume unchanged.
    CB_OrientObj(OXF_APPLY, dlg, nullptr);
    EXPECT_FALSE(TransformMoves(&cube->head.transform));
    EXPECT_TRUE(cube->head.flags & OBJF_MODIFIED);
    EXPECT_FLOAT_EQ(cube->head.extents.ymin, 4.0f);
    EXPECT_FLOAT_EQ(cube->head.initialExtents.ymin, 4.0f);
    EXPECT_NEAR(Volume(), 1.0f, 1e-5);
}

// With no current object, the dialog's edited transform is the scene transform. Its centre is then
// the centre of the view's bounds, which is 0.5 for the cube spanning 0 to 1.
TEST_F(OrientDialog, AllModeEditsTheSceneTransformAndFollowsTheCentre) {
    vd->current = nullptr;
    UpdateOrientDlgParameters(dlg);
    EXPECT_EQ(OrientEditedTransform(dlg), &vd->sceneTransform);
    CB_OrientObj(OXF_CENTRE, dlg, nullptr);
    EXPECT_FLOAT_EQ(vd->sceneTransform.centre[0], 0.5f);  // the centre of the view's bounds
    vd->sceneTransform.rotation[2] = 90;
    CB_OrientObj(OXF_ROTATE_Z, dlg, nullptr);
    // Turned about its own centre the cube stays where it was.
    EXPECT_NEAR(cube->head.extents.xmin, 0.0f, 1e-5);
    EXPECT_NEAR(cube->head.extents.ymax, 1.0f, 1e-5);
}

// A view whose only object is a sliced OBJ_SLI object gets no dialog: MakeOrientDlg returns null.
TEST_F(OrientDialog, ViewWhoseFirstObjectIsLayeredHasNoDialog) {
    WINDOW* other = NewTestView();
    VIEW_DATA* ovd = static_cast<VIEW_DATA*>(other->userData);
    PutInView(ovd, NewSliced(OBJ_SLI, 3, EXTENTS{0, 1, 0, 1, 0, 1}));
    EXPECT_EQ(MakeOrientDlg(other, 500, 300), nullptr);
}

// The two check boxes right of the fields show their label beside their box: no wide
// gap between the toggle and the text, and no overlap.
TEST_F(OrientDialog, CheckBoxLabelsSitBesideTheirBoxes) {
    // The check box for each label is found among the dialog's children as the one that has a
    // toggle and carries that text.
    for (const char* label : {"Center of Ext.", "All axes"}) {
        SCOPED_TRACE(label);
        WINDOW* box = nullptr;
        for (WINDOW* w = dlg->child; w && !box; w = w->next)
            if (CheckboxToggle(w) && TextOf(w) == label) box = w;
        ASSERT_NE(box, nullptr);
        WINDOW* toggle = CheckboxToggle(box);
        // Subtracting inner.x puts the toggle's right edge in the box's interior coordinates, the
        // same frame as textX, so the gap must come out between 2 and 16 pixels.
        const int toggleRight = toggle->frame.x + toggle->frame.w - box->inner.x;  // interior pixels
        const int textLeft = TD_Of(box)->textX;
        EXPECT_GE(textLeft, toggleRight + 2);
        EXPECT_LE(textLeft, toggleRight + 16);
    }
}
