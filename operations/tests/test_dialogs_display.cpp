// The view's light, colour and query dialogs under a display, driven by input
// posted into the graphics layer's queue.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "render/viewrec.h"
#include "toolkit/button.h"
#include "toolkit/fontman.h"
#include "toolkit/textdisplay.h"
#include "operations/colordlg.h"
#include "operations/tests/dlgfixture.h"
#include "platform/gfx.h"
#include "operations/queryobj.h"
#include "formats/sliced.h"
#include "toolkit/slider.h"
#include "toolkit/textedit.h"
#include "toolkit/textlist.h"
#include "base/units.h"
#include "toolkit/window.h"

namespace {

// Centre of a window's close box, root coordinates (the right button closes).
int CloseX(const WINDOW* w) { return w->frame.x + w->closeBoxX + w->closeBox->width / 2; }
// This is the vertical counterpart of CloseX: the frame's y plus the close box's offset and half
// its height.
int CloseY(const WINDOW* w) { return w->frame.y + w->closeBoxY + w->closeBox->height / 2; }

// [SECTION] Light dialog

class LightDialog : public ViewDialogDisplay {
protected:
    void SetUp() override {
        ViewDialogDisplay::SetUp();
        if (HasFatalFailure()) return;
        // The light is moved to 10 on every axis before the dialog is made, so the next test can
        // show that making the dialog resets the light to the default.
        vd->lightPosition[0] = vd->lightPosition[1] = vd->lightPosition[2] = 10;
        dlg = MakeLightDlg(view, 500, 300);
        Show(view, VDLG_LIGHT, dlg);
        ld = static_cast<LIGHT_DLG*>(dlg->userData);
    }
    // Finds a direct child that uses the rounded-border button handler and shows the given label.
    // On a miss it records a failure and returns the dialog itself, so callers still get a window
    // to click.
    WINDOW* Button(const char* label) {
        for (WINDOW* c = dlg->child; c; c = c->next)
            if (c->eventFunc == DoButEventRndBdr && std::string(ButtonOf(c)->text) == label) return c;
        ADD_FAILURE() << "no button " << label;
        return dlg;
    }
    void ExpectSliders(float x, float y, float z) {
        // Exact float equality holds because presets and typed values set these numbers directly.
        EXPECT_EQ(GetSliderValue(ld->position[0]), x);
        EXPECT_EQ(GetSliderValue(ld->position[1]), y);
        EXPECT_EQ(GetSliderValue(ld->position[2]), z);
    }
    WINDOW* dlg = nullptr;
    LIGHT_DLG* ld = nullptr;
};

TEST_F(LightDialog, MakingItPutsTheLightAtTheDefaultPosition) {
    for (int i = 0; i < 3; i++) {
        // The default position is (0.5, 0.5, 0.5). Its normal is that vector divided by its length
        // sqrt(0.75), giving 1/sqrt(3) ≈ 0.577 on each axis.
        EXPECT_EQ(vd->lightPosition[i], 0.5f);
        EXPECT_NEAR(vd->lightNormal[i], 1 / std::sqrt(3.0f), 1e-6f);
    }
    ExpectSliders(0.5f, 0.5f, 0.5f);
    EXPECT_EQ(GetSliderValue(ld->ambient), 0.5f);
    // The intensity slider starts at 0.
    EXPECT_EQ(GetSliderValue(ld->intensity), 0.0f);
}

TEST_F(LightDialog, PresetsMoveSlidersAndLightAndRedrawOnlyLitViews) {
    struct Case {
        const char* button;
        float x, y, z;
    };
    // Reset returns the light to the default (0.5, 0.5, 0.5) rather than to an axis.
    const Case cases[] = {{"Front", 0, 0, 1}, {"Back", 0, 0, -1}, {"Above", 0, 1, 0}, {"Below", 0, -1, 0},
                          {"Right", 1, 0, 0}, {"Left", -1, 0, 0}, {"Reset", 0.5f, 0.5f, 0.5f}};
    // Every preset runs once with outline drawing and once with lighting; the view must redraw
    // only when DF_LIGHTING is set.
    for (uint32_t flags : {uint32_t(DF_VECTORS), uint32_t(DF_LIGHTING | DF_BACKFACE)}) {
        vd->displayFlags = flags;
        for (const Case& c : cases) {
            SCOPED_TRACE(c.button);
            const int drawsBefore = viewDraws;
            WINDOW* b = Button(c.button);
            Click(CX(b), CY(b));
            ExpectSliders(c.x, c.y, c.z);
            EXPECT_EQ(vd->lightPosition[0], c.x);
            EXPECT_EQ(vd->lightPosition[2], c.z);
            // The expected normal is the position divided by its length. Above gives len 1 and y
            // 1; Reset gives len ≈ 0.866 and y ≈ 0.577.
            const float len = std::sqrt(c.x * c.x + c.y * c.y + c.z * c.z);
            EXPECT_NEAR(vd->lightNormal[1], c.y / len, 1e-6f);
            EXPECT_EQ(viewDraws > drawsBefore, bool(flags & DF_LIGHTING));
        }
    }
}

TEST_F(LightDialog, TypedValuesReachTheViewsLight) {
    // Each position slider has an edit field; this one is x.
    WINDOW* field = SliderOf(ld->position[0])->field;
    Click(CX(field), CY(field));
    Type("-1\r");
    EXPECT_EQ(vd->lightPosition[0], -1.0f);
    // y and z stay at 0.5, so the length is sqrt(1 + 0.25 + 0.25) = sqrt(1.5) ≈ 1.225 and the
    // normal's x is ≈ -0.816.
    EXPECT_NEAR(vd->lightNormal[0], -1 / std::sqrt(1.5f), 1e-6f);

    const int drawsBefore = viewDraws;
    field = SliderOf(ld->ambient)->field;
    Click(CX(field), CY(field));
    Type("0.25\r");
    EXPECT_EQ(vd->lightAmbient, 0.25f);
    field = SliderOf(ld->intensity)->field;
    Click(CX(field), CY(field));
    // Intensity accepts only 0 to 1, so a typed 2 is stored as 1.
    Type("2\r");  // clamped into 0 .. 1
    EXPECT_EQ(vd->lightIntensity, 1.0f);
    // The ambient and intensity entries must also redraw the view.
    EXPECT_GT(viewDraws, drawsBefore);
}

TEST_F(LightDialog, CloseBoxHidesItAndDisposeLetsTheViewForgetIt) {
    // The right button on the light dialog's close box only hides it; the slot keeps the window
    // for reuse. Only deleting the window, through its dispose, clears the slot.
    Click(CloseX(dlg), CloseY(dlg), GFX_RIGHTMOUSE);
    EXPECT_EQ(vd->dialogs[VDLG_LIGHT], dlg) << "kept for the next Light Position";
    EXPECT_TRUE(WinClosed(dlg));
    DeleteWindow(dlg, 1);
    EXPECT_EQ(vd->dialogs[VDLG_LIGHT], nullptr);
}

TEST_F(LightDialog, ButtonsDoNothingOnceTheViewIsGone) {
    // The test's pointers are nulled because the scene record is gone with the view.
    DeleteWindow(view, 1);  // frees the scene record
    view = nullptr;
    vd = nullptr;
    WINDOW* front = Button("Front");
    Click(CX(front), CY(front));
    // Front would set z to 1; with no view record the slider stays at 0.5.
    EXPECT_EQ(GetSliderValue(ld->position[2]), 0.5f);
    DeleteWindow(dlg, 1);  // its dispose must not reach for the view's record
}

// [SECTION] Object colour dialog

// The view's listener as the shell has it: a change of the selection refreshes the
// dialogs.
int refreshes = 0;
// Only selection changes count. The document handed to the listener is the view's record, so the
// colour dialog is found through its slot and refreshed, as the shell's listener does.
void CountRefresh(DOCUMENT* doc, uint32_t what, void*) {
    if (!(what & DOC_CHANGED_SELECTION)) return;
    refreshes++;
    UpdateCrampsDlg(static_cast<VIEW_DATA*>(doc)->dialogs[VDLG_COLORS]);
}

class ColorDialog : public ViewDialogDisplay {
protected:
    void SetUp() override {
        ViewDialogDisplay::SetUp();
        // The counter is reset for each test. The listener is set only when the base fixture made
        // a view record.
        refreshes = 0;
        if (vd) DocSetListener(vd, CountRefresh, nullptr);
    }
    void Open() {
        dlg = MakeColorDlg(view, 600, 300);
        Show(view, VDLG_COLORS, dlg);
        cd = static_cast<COLOR_DLG*>(dlg->userData);
    }
    void ClickColor(int i) { Click(CX(cd->list), ListItemY(cd->list, i)); }
    // Making an object current and hiliting it together stand in for a user's selection.
    void MakeCurrent(OBJ_HEADER* obj) {
        vd->current = obj;
        HiliteObject(obj);
    }
    WINDOW* dlg = nullptr;
    COLOR_DLG* cd = nullptr;
};

TEST_F(ColorDialog, AChosenColourLandsOnTheCurrentObjectByKindAndDisplay) {
    struct Case {
        const char* what;
        int kind;
        uint32_t flags;
        int expected;  // colour afterwards (all start at 0)
    };
    // STL objects drawn as holes only show no colour, so choosing one leaves 0. A BFF object takes
    // the colour in every display mode.
    const Case cases[] = {
        {"STL outlines", OBJ_STL, DF_VECTORS, 1},
        {"STL lit faces", OBJ_STL, DF_LIGHTING | DF_BACKFACE, 1},
        {"STL holes only: no colour shown, none set", OBJ_STL, DF_HOLES_ONLY, 0},
        {"SLC", OBJ_SLC, DF_VECTORS, 1},
        {"BFF", OBJ_BFF, DF_HOLES_ONLY, 1},
    };
    Open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case adds a fresh object of its kind to the view, either a 1 mm cube or a sliced
        // object with 3 layers.
        OBJ_HEADER* obj =
            c.kind == OBJ_STL ? &NewCube(1.0f)->head : NewSliced(c.kind, 3, EXTENTS{0, 1, 0, 1, 0, 1});
        PutInView(vd, obj);
        vd->displayFlags = c.flags;
        MakeCurrent(obj);
        UpdateCrampsDlg(dlg);
        EXPECT_EQ(TextOf(cd->name), obj->name);
        // The list holds the 13 colours only while an object is current; it is emptied once the
        // choice deselects the object.
        ASSERT_EQ(TL_ItemCount(cd->list), 13);
        const int drawsBefore = viewDraws, refreshesBefore = refreshes;
        // The item index is the colour number stored, so Green is stored as 1.
        ClickColor(1);  // "Green"
        if (c.kind == OBJ_STL) {
            EXPECT_EQ(AsSTL(obj)->color, c.expected);
        } else {
            // A sliced object keeps its colour in its selection, and every block colour slot
            // receives the same value.
            const SLICED_SEL* sel = SlicedSelection(obj);
            EXPECT_EQ(sel->color, c.expected);
            for (int slot = 0; slot < BLOCK_COLOR_SLOTS; slot++) EXPECT_EQ(sel->blockColors[slot], c.expected);
        }
        // Choosing a colour deselects and unhilites the object, fires one selection refresh,
        // redraws the view, and leaves the dialog on "Not Selected" with an empty list.
        EXPECT_EQ(vd->current, nullptr) << "left unselected so the colour shows";
        EXPECT_FALSE(obj->flags & OBJF_HILITE);
        EXPECT_EQ(refreshes, refreshesBefore + 1);
        EXPECT_GT(viewDraws, drawsBefore);
        EXPECT_EQ(TextOf(cd->name), "Not Selected");
        EXPECT_EQ(TL_ItemCount(cd->list), 0);
    }
}

TEST_F(ColorDialog, ShowsTheCurrentColourAndChangesNothingWithoutACurrentObject) {
    OBJ_HEADER* slc = NewSliced(OBJ_SLC, 3, EXTENTS{0, 1, 0, 1, 0, 1});
    // Colour 4 is set before the dialog opens, so the list must open with item 4 selected.
    SetSlicedColors(slc, 4);
    PutInView(vd, slc);
    MakeCurrent(slc);
    Open();
    EXPECT_EQ(FindSelectedItem(cd->list, 0), 4);
    EXPECT_EQ(TextOf(cd->name), "part.slc");
    // Deleting the colour dialog frees it and clears its slot.
    DeleteWindow(dlg, 1);
    EXPECT_EQ(vd->dialogs[VDLG_COLORS], nullptr);

    // With nothing current, a click where item 1 would be must change no colour and fire no
    // refresh.
    UnhiliteObject(slc);
    vd->current = nullptr;
    Open();
    EXPECT_EQ(TextOf(cd->name), "Not Selected");
    ClickColor(1);
    EXPECT_EQ(SlicedSelection(slc)->color, 4);
    EXPECT_EQ(refreshes, 0);
    EXPECT_EQ(TextOf(cd->name), "Not Selected");

    // Unlike the light dialog, the colour dialog is freed by its close box.
    Click(CloseX(dlg), CloseY(dlg), GFX_RIGHTMOUSE);
    EXPECT_EQ(vd->dialogs[VDLG_COLORS], nullptr) << "closing frees it";
}

// [SECTION] Query Objects

class QueryDialog : public ViewDialogDisplay {
protected:
    // Returns the record of the query dialog held in the view's slot, or null when none is open.
    QUERY_DLG_DATA* Query() {
        WINDOW* d = vd->dialogs[VDLG_QUERY];
        return d ? static_cast<QUERY_DLG_DATA*>(d->userData) : nullptr;
    }
};

TEST_F(QueryDialog, AllShowsTheSumsAndFollowsTheSelection) {
    STL_OBJ* cube = NewCube(1.0f, true);
    PutInView(vd, &cube->head);
    PutInView(vd, NewSliced(OBJ_SLC, 40, EXTENTS{0, 2, 0, 2, 0, 2}));
    // This is the menu handler the Query Objects item calls; it opens the dialog into the view's
    // slot.
    MH_Query(QUERY_OBJECTS_ID, view, nullptr);
    QUERY_DLG_DATA* q = Query();
    ASSERT_NE(q, nullptr);
    EXPECT_TRUE(TK_IsShown(q->dialog));
    // With nothing current, the dialog sums every object. Size comes from the combined extents (2
    // on each axis); volume, area and triangles come from the one STL cube (1, 6, 12); layers come
    // from the sliced object (40). The verified line is 15 blanks, and there is no units menu.
    EXPECT_EQ(TextOf(q->name), "All");
    EXPECT_EQ(TextOf(q->verified), std::string(15, ' '));
    EXPECT_EQ(TextOf(q->size[0]), "X: 2.0000");
    EXPECT_EQ(TextOf(q->max[2]), "max: 2.0000");
    EXPECT_EQ(TextOf(q->volume), "Volume: 1.0000");
    EXPECT_EQ(TextOf(q->area), "Surface Area: 6.0000");
    EXPECT_EQ(TextOf(q->triangles), "Triangles: 12");
    EXPECT_EQ(TextOf(q->layers), "Layers: 40");
    EXPECT_EQ(q->unitsMenu, nullptr);

    // With the cube current, only its figures show and the layers display is empty.
    vd->current = &cube->head;
    UpdateObjDlg(q->dialog);
    EXPECT_EQ(TextOf(q->name), "cube.stl");
    EXPECT_EQ(TextOf(q->verified), "stl verified");
    EXPECT_EQ(TextOf(q->size[0]), "X: 1.0000");
    EXPECT_EQ(TextOf(q->layers), "");
}

TEST_F(QueryDialog, AnEmptyViewShowsZeroExtentsAndNoFigures) {
    // The view's bounds are set but no object is present, and the extents still read 0. The shown
    // extents therefore come from the objects, not from vd->bounds.
    vd->bounds = EXTENTS{0, 1, 0, 1, 0, 1};
    MH_Query(QUERY_OBJECTS_ID, view, nullptr);
    QUERY_DLG_DATA* q = Query();
    ASSERT_NE(q, nullptr);
    for (int i = 0; i < 3; i++) {
        EXPECT_EQ(TextOf(q->min[i]), "min: 0.0000");
        EXPECT_EQ(TextOf(q->max[i]), "max: 0.0000");
    }
    for (WINDOW* w : {q->volume, q->area, q->triangles, q->layers}) EXPECT_EQ(TextOf(w), "");
}

// Large figures take fewer decimals or an exponent to stay inside their displays; the
// text is measured where the display draws it.
TEST_F(QueryDialog, EveryFigureFitsItsDisplayInPixels) {
    STL_OBJ* cube = NewCube(1.0f);
    // The figures are far larger than a 1 mm cube's, so the displays must drop decimals or switch
    // to an exponent to fit.
    cube->volume = 3329153792.0;
    cube->area = 26188492.0;
    // Min x is -0.0 and min z is -0.00001; both must show as "0.0000" with no sign. Max y of 1e30
    // must be shown with an exponent.
    cube->head.extents = EXTENTS{-0.0f, 123456789.0f, -98765432.0f, 1e30f, -0.00001f, 0.0f};
    PutInView(vd, &cube->head);
    vd->current = &cube->head;
    MH_Query(QUERY_OBJECTS_ID, view, nullptr);
    QUERY_DLG_DATA* q = Query();
    ASSERT_NE(q, nullptr);
    for (WINDOW* w : {q->size[0], q->size[1], q->size[2], q->min[0], q->min[1], q->min[2], q->max[0], q->max[1],
                      q->max[2], q->volume, q->area}) {
        // The width of each display's text is measured in its own font and added to its x offset;
        // the sum must not pass the display's inner width.
        const TK_TEXT_DISPLAY* td = TD_Of(w);
        ASSERT_NE(td, nullptr);
        int tw = 0;
        FM_GetTextSize(td->text, td->font, &tw, nullptr);
        EXPECT_LE(td->textX + tw, w->inner.w) << td->text;
        EXPECT_EQ(std::string(td->text).find("-0.0"), std::string::npos) << td->text;
    }
    EXPECT_EQ(TextOf(q->min[0]), "min: 0.0000");
    EXPECT_EQ(TextOf(q->min[2]), "min: 0.0000");
    // rfind with position 0 returns 0 only when the text starts with the prefix, so this checks
    // the leading digit of the shortened figure.
    EXPECT_EQ(TextOf(q->volume).rfind("Volume: 3", 0), 0u) << TextOf(q->volume);
    EXPECT_EQ(TextOf(q->area).rfind("Surface Area: 2", 0), 0u) << TextOf(q->area);
    EXPECT_NE(TextOf(q->max[1]).find("e30"), std::string::npos) << TextOf(q->max[1]);
}

TEST_F(QueryDialog, ShownOnceMovedBackWhenChosenAgainRemadeAtItsPlaceAfterClosing) {
    MH_Query(QUERY_OBJECTS_ID, view, nullptr);
    WINDOW* dlg = vd->dialogs[VDLG_QUERY];
    ASSERT_NE(dlg, nullptr);
    const int x = dlg->frame.x, y = dlg->frame.y;
    // The dialog is moved by (-200, -300) as a user drag would, and the view is raised over it.
    UpdateExposedArea(dlg, -200, -300, 0, 0, 1);  // moved away by the user
    MakeTopSibling(view);
    // Choosing Query again reuses the same window, puts it back at its first place and raises it
    // to the top of the root's children.
    MH_Query(QUERY_OBJECTS_ID, view, nullptr);
    EXPECT_EQ(vd->dialogs[VDLG_QUERY], dlg);
    EXPECT_EQ(dlg->frame.x, x);
    EXPECT_EQ(dlg->frame.y, y);
    EXPECT_EQ(rootWindow->child, dlg) << "raised";

    // The close box frees the query dialog; the next Query makes a new one at the remembered
    // position.
    Click(CloseX(dlg), CloseY(dlg), GFX_RIGHTMOUSE);
    EXPECT_EQ(vd->dialogs[VDLG_QUERY], nullptr);
    MH_Query(QUERY_OBJECTS_ID, view, nullptr);
    ASSERT_NE(vd->dialogs[VDLG_QUERY], nullptr);
    EXPECT_EQ(vd->dialogs[VDLG_QUERY]->frame.x, x);
    EXPECT_EQ(vd->dialogs[VDLG_QUERY]->frame.y, y);
}

TEST_F(QueryDialog, BffLengthsFollowTheUnitsMenuAndTheChoiceStaysWithTheObject) {
    // This sets up a BFF object with z from 0.05 to 1, an SLI object, and an STL cube, with the
    // BFF current.
    OBJ_HEADER* bff = NewSliced(OBJ_BFF, 20, EXTENTS{0, 2, 0, 2, 0.05f, 1});
    OBJ_HEADER* sli = NewSliced(OBJ_SLI, 5, EXTENTS{0, 1, 0, 1, 0, 1});
    STL_OBJ* cube = NewCube(1.0f);
    for (OBJ_HEADER* o : {bff, sli, &cube->head}) PutInView(vd, o);
    vd->current = bff;
    MH_Query(QUERY_OBJECTS_ID, view, nullptr);
    QUERY_DLG_DATA* q = Query();
    ASSERT_NE(q, nullptr);
    ASSERT_NE(q->unitsMenu, nullptr);
    // An empty unit is replaced in the object by the table's first unit, "in", so lengths show
    // with " in".
    EXPECT_STREQ(bff->units, "in") << "an empty unit becomes the table's first, in the object too";
    EXPECT_EQ(TextOf(q->size[0]), "X: 2.0000 in");

    // Choosing mm converts with 25.4: the size 2 in becomes 50.800 mm, and the min z of 0.05 in
    // becomes 1.270 mm, both with three decimals. The unit is stored in the object and in the
    // dialog.
    ChooseMenuItem(q->unitsMenu, "mm");
    EXPECT_EQ(TextOf(q->size[0]), "X: 50.800 mm");
    EXPECT_EQ(TextOf(q->min[2]), "min: 1.270 mm");
    EXPECT_STREQ(bff->units, "mm");
    EXPECT_STREQ(q->unitName, "mm");

    // The SLI object's 1 in width is shown in the dialog's chosen unit, giving 25.400 mm. The STL
    // cube shows a bare number with no unit.
    vd->current = sli;  // shown in the dialog's unit as well
    UpdateObjDlg(q->dialog);
    EXPECT_EQ(TextOf(q->size[0]), "X: 25.400 mm");
    vd->current = &cube->head;
    UpdateObjDlg(q->dialog);
    EXPECT_EQ(TextOf(q->size[0]), "X: 1.0000");
}

}  // namespace
