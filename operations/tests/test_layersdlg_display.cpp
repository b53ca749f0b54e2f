// The Layer Selection dialog under a display, driven by input posted into the graphics
// layer's queue: block lists by kind, block colours and the shown block, the range
// sliders with their pulling rule, the picked range, Reset, and objects that are not
// sliced.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formats/bff.h"
#include "formats/sliced.h"
#include "document/layers.h"
#include "operations/layersdlg.h"
#include "operations/tests/dlgfixture.h"
#include "toolkit/button.h"
#include "toolkit/focus.h"
#include "toolkit/slider.h"
#include "toolkit/textlist.h"
#include "toolkit/window.h"

namespace {

// An SLI object whose entries have these block codes and layers (one segment each).
SLI_OBJ* NewSLI(const std::vector<std::pair<int, int>>& codeAndLayer, float zmin, float zmax) {
    // One entry per (code, layer) pair, each a single segment of four coordinates from (0, 0) to
    // (100, 100).
    SLI_OBJ* o = NewSLIObj();
    for (auto [code, layer] : codeAndLayer) {
        SLI_ENTRY e{};
        e.type = uint16_t(code);
        e.layer = uint16_t(layer);
        e.data = {0, 0, 100, 100};
        e.count = 4;
        o->entries.push_back(e);
    }
    SetObjectName(&o->head, "part.sli");
    // x and y span 0..100 and z spans the given layers, which is where the view's layer range
    // comes from.
    o->head.extents = o->head.initialExtents = EXTENTS{0, 100, 0, 100, zmin, zmax};
    // Every block colour starts at 4; Reset returns them there in the tests below.
    SetSlicedColors(&o->head, 4);
    // -1 means Show Only is off.
    o->sel.shownBlock = -1;
    // Sizes the selection marks to the entries, so tests can set marks by index.
    ResetSlicedMarks(&o->head);
    return o;
}

class LayersDialog : public ViewDialogDisplay {
protected:
    // ASSERT inside a void helper only leaves the helper; the calling test carries on with bd
    // null.
    void Open() {
        dlg = MakeBlockDlg(view, 600, 200);
        Show(view, VDLG_LAYERS, dlg);
        bd = BlockDlgOf(dlg);
        ASSERT_NE(bd, nullptr);
    }
    // obj into the view as its current object, layer bounds from the view, dialog shown.
    void Current(OBJ_HEADER* obj) {
        PutInView(vd, obj);
        DocUpdateLayerBounds(vd);
        vd->current = obj;
        HiliteObject(obj);
        if (dlg) UpdateBlockDlg(dlg);
        else Open();
    }
    std::vector<std::string> Items(WINDOW* list) {
        std::vector<std::string> out;
        for (int i = 0; i < TL_ItemCount(list); i++) out.push_back(TL_ItemText(list, i));
        return out;
    }
    // The click gives the slider's text field keyboard focus; a trailing "\r" in the text commits
    // the value.
    void TypeInto(WINDOW* slider, const char* text) {
        WINDOW* field = SliderOf(slider)->field;
        Click(CX(field), CY(field));
        Type(text);
    }
    void ClickBox(WINDOW* box) {
        // Clicks the toggle inside the checkbox, the same place a user would click.
        WINDOW* t = CheckboxToggle(box);
        Click(CX(t), CY(t));
    }
    void ClickItem(WINDOW* list, int i) { Click(CX(list), ListItemY(list, i)); }

    WINDOW* dlg = nullptr;
    BLOCK_DLG_DATA* bd = nullptr;
};

TEST_F(LayersDialog, ListsTheBlockTypesOfTheCurrentObjectByKind) {
    Open();
    EXPECT_EQ(TextOf(bd->name), "No Selection");
    EXPECT_EQ(TL_ItemCount(bd->blockList), 0);

    // Codes 3 and 3 + 32 both list as NFUB, so four entries show three names, each once.
    SLI_OBJ* sli = NewSLI({{3, 1}, {5, 1}, {3 + 32, 2}, {7, 2}}, 1, 2);
    Current(&sli->head);
    EXPECT_EQ(TextOf(bd->name), "part.sli");
    EXPECT_EQ(Items(bd->blockList), (std::vector<std::string>{"NFUB", "NFUF", "NFDH"}));
    // The colour list holds 13 choices whenever a sliced object is current.
    EXPECT_EQ(TL_ItemCount(bd->colorList), 13);

    BFF_OBJ* bff = AsBFF(NewSliced(OBJ_BFF, 0, EXTENTS{0, 1, 0, 1, 0, 1}));
    // A code with BFF_FLAGGED lists under its plain code, so three entries give two names.
    for (int code : {2, 2 | BFF_FLAGGED, 12}) {
        BFF_ENTRY e{};
        e.code = uint16_t(code);
        bff->entries.push_back(e);
    }
    ResetSlicedMarks(&bff->head);
    Current(&bff->head);
    char n2[16], n12[16];
    GetBFFBlockName(2, n2);
    GetBFFBlockName(12, n12);
    EXPECT_EQ(Items(bd->blockList), (std::vector<std::string>{n2, n12}));

    // An SLC object always lists a single "CB" type.
    Current(NewSliced(OBJ_SLC, 3, EXTENTS{0, 1, 0, 1, 0, 1}));
    EXPECT_EQ(Items(bd->blockList), (std::vector<std::string>{"CB"}));

    STL_OBJ* cube = NewCube(1.0f);
    Current(&cube->head);
    // An STL object is not sliced: the name says so and both lists are empty.
    EXPECT_EQ(TextOf(bd->name), "Invalid Selection");
    EXPECT_EQ(TL_ItemCount(bd->blockList), 0);
    EXPECT_EQ(TL_ItemCount(bd->colorList), 0);
    // The buttons leave an STL object alone.
    Click(CX(bd->reset), CY(bd->reset));
    EXPECT_EQ(vd->current, &cube->head);
}

TEST_F(LayersDialog, BlockColourAndShowOnlyFollowTheChosenType) {
    // Codes 1, 2 and 5 show as LB, LH and NFUF, in code order.
    SLI_OBJ* sli = NewSLI({{1, 1}, {2, 1}, {5, 2}}, 1, 2);  // "LB", "LH", "NFUF"
    Current(&sli->head);
    ASSERT_EQ(Items(bd->blockList).size(), 3u);
    const int before = viewDraws;
    ClickItem(bd->blockList, 1);  // LH: its colour is selected
    // Choosing a type selects its current colour in the colour list; all start at 4.
    EXPECT_EQ(FindSelectedItem(bd->colorList, 0), 4);
    EXPECT_EQ(sli->sel.shownBlock, -1) << "Show Only is off";
    ClickItem(bd->colorList, 1);  // "Green" for LH
    // A colour's list position becomes the value stored under the chosen type's code (2 for LH);
    // code 1 keeps its 4.
    EXPECT_EQ(sli->sel.blockColors[2], 1);
    EXPECT_EQ(sli->sel.blockColors[1], 4);
    EXPECT_GT(viewDraws, before);

    ClickBox(bd->showOnly);
    // Show Only takes the code of the chosen type and follows later choices while on; turning it
    // off puts back -1.
    EXPECT_EQ(sli->sel.shownBlock, 2);
    ClickItem(bd->blockList, 2);  // NFUF while Show Only is on
    EXPECT_EQ(sli->sel.shownBlock, 5);
    ClickBox(bd->showOnly);
    EXPECT_EQ(sli->sel.shownBlock, -1);

    // The unhighlight box toggles the object's OBJF_HILITE flag each time it is clicked.
    ClickBox(bd->unhilite);
    EXPECT_FALSE(sli->head.flags & OBJF_HILITE);
    ClickBox(bd->unhilite);
    EXPECT_TRUE(sli->head.flags & OBJF_HILITE);
}

TEST_F(LayersDialog, MinAndMaxPullEachOtherAndSetTheViewsRange) {
    // Layers at 0, 50 and 100 set the sliders' range from 0 to 100.
    Current(&NewSLI({{1, 0}, {1, 50}, {1, 100}}, 0, 100)->head);
    EXPECT_EQ(GetSliderValue(bd->low), 0.0f);
    EXPECT_EQ(GetSliderValue(bd->high), 100.0f);
    const int before = viewDraws;
    // Lowering Max leaves Min where it was.
    TypeInto(bd->high, "40\r");
    EXPECT_EQ(vd->layerZMax, 40.0f);
    EXPECT_EQ(vd->layerZMin, 0.0f);
    TypeInto(bd->low, "60\r");  // above Max: Max comes up with it
    EXPECT_EQ(vd->layerZMin, 60.0f);
    EXPECT_EQ(vd->layerZMax, 60.0f);
    EXPECT_EQ(GetSliderValue(bd->high), 60.0f);
    // Enter in one field moves the typing focus on: Min to Max, then Max to Scale.
    EXPECT_TRUE(IsKBFocus(SliderOf(bd->high)->field)) << "Min passes the typing focus to Max";
    // 20 is below Min (60), so Min is pulled down to 20.
    TypeInto(bd->high, "20\r");  // below Min: Min comes down
    EXPECT_EQ(vd->layerZMin, 20.0f);
    EXPECT_EQ(GetSliderValue(bd->low), 20.0f);
    EXPECT_TRUE(IsKBFocus(SliderOf(bd->scale)->field)) << "and Max to Scale";
    TypeInto(bd->scale, "2.5\r");
    EXPECT_EQ(vd->layerScale, 2.5f);
    EXPECT_GT(viewDraws, before);
}

TEST_F(LayersDialog, RangeButtonsTakeThePickedLayersAndResetUndoesEverything) {
    SLI_OBJ* sli = NewSLI({{1, 60}, {1, 80}, {2, 100}, {1, 120}, {1, 140}}, 60, 140);
    Current(&sli->head);
    // Nothing picked: the range stays.
    Click(CX(bd->rangeMin), CY(bd->rangeMin));
    EXPECT_EQ(vd->layerZMin, 60.0f);
    // Entries 3 and 1 are picked in reverse layer order; markedCount is set by hand because the
    // marks bypass picking.
    sli->sel.marks[3] = ENTRY_MARK_PICKED;  // layer 120
    sli->sel.marks[1] = ENTRY_MARK_PICKED;  // layer 80
    sli->sel.markedCount = 2;
    // The range buttons take the lowest (80) and highest (120) picked layers, whatever order the
    // marks were set in.
    Click(CX(bd->rangeMin), CY(bd->rangeMin));
    Click(CX(bd->rangeMax), CY(bd->rangeMax));
    EXPECT_EQ(GetSliderValue(bd->low), 80.0f);
    EXPECT_EQ(GetSliderValue(bd->high), 120.0f);
    EXPECT_EQ(vd->layerZMin, 80.0f);
    EXPECT_EQ(vd->layerZMax, 120.0f);

    // Scale, a block colour, the shown block and the Show Only box are all changed, so Reset has
    // something to undo in each.
    vd->layerScale = 3.0f;
    sli->sel.blockColors[2] = 7;
    sli->sel.shownBlock = 2;
    ClickBox(bd->showOnly);
    Click(CX(bd->reset), CY(bd->reset));
    // Reset restores scale 1, the object's full range (60..140), no marks, every colour 4 and the
    // box off.
    EXPECT_EQ(vd->layerScale, 1.0f);
    EXPECT_EQ(vd->layerZMin, 60.0f);
    EXPECT_EQ(vd->layerZMax, 140.0f);
    EXPECT_EQ(sli->sel.shownBlock, -1);
    EXPECT_EQ(sli->sel.markedCount, 0);
    for (uint8_t m : sli->sel.marks) EXPECT_EQ(m, 0);
    for (int c : sli->sel.blockColors) EXPECT_EQ(c, 4);
    EXPECT_FALSE(IsCheckboxSet(bd->showOnly));
}

// An SLC object's "CB" colour is a block colour like any other: Reset gives back the
// object's own colour.
TEST_F(LayersDialog, ResetReturnsAnSlcObjectToItsOwnColour) {
    OBJ_HEADER* slc = NewSliced(OBJ_SLC, 3, EXTENTS{0, 1, 0, 1, 0, 1});
    SetSlicedColors(slc, 4);
    SLICED_SEL* sel = SlicedSelection(slc);
    Current(slc);
    ClickItem(bd->blockList, 0);  // "CB"
    EXPECT_EQ(FindSelectedItem(bd->colorList, 0), 4);
    ClickItem(bd->colorList, 1);  // "Green"
    // Picking Green for CB changes block colour 1 only; sel->color is kept apart, and Reset copies
    // it back into every block colour.
    EXPECT_EQ(FindLayerBlockColor(slc, 1), 1);
    EXPECT_EQ(sel->blockColors[1], 1);
    EXPECT_EQ(sel->color, 4) << "the object's own colour stays";

    Click(CX(bd->reset), CY(bd->reset));
    EXPECT_EQ(sel->color, 4);
    for (int c : sel->blockColors) EXPECT_EQ(c, 4);
    EXPECT_EQ(FindLayerBlockColor(slc, 1), 4);
}

TEST_F(LayersDialog, PickedRangeOfEachKindUsesItsLevel) {
    struct Case {
        int kind;
        float low, high;  // of entries 0 and 2 picked
    } cases[] = {{OBJ_SLI, 0, 2}, {OBJ_VEC, 0, 2}, {OBJ_BFF, 0.0f, 0.2f}, {OBJ_SLC, 0.0f, 0.2f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        OBJ_HEADER* o = NewSliced(c.kind, 3, EXTENTS{0, 1, 0, 1, 0, 1});
        for (int i = 0; i < 3; i++) {
            switch (c.kind) {
            case OBJ_SLI: AsSLI(o)->entries.push_back(SLI_ENTRY{1, uint16_t(i), 0, {}}); break;
            case OBJ_VEC: AsVEC(o)->entries.push_back(VEC_ENTRY{1, 0, uint16_t(i), 0, {}}); break;
            case OBJ_BFF: AsBFF(o)->entries.push_back(BFF_ENTRY{1, 0.1f * i, 0, 0, {}}); break;
            default: {
                SLC_ENTRY e{};
                e.z = 0.1f * i;
                AsSLC(o)->entries.push_back(e);
            }
            }
        }
        ResetSlicedMarks(o);
        float lo = -5, hi = -5;
        // With nothing picked, the count is 0 and lo and hi are not written.
        EXPECT_EQ(GetLayerSel(o, &lo, &hi), 0);
        EXPECT_EQ(lo, -5.0f) << "left as they were";
        SLICED_SEL* sel = SlicedSelection(o);
        ASSERT_GE(sel->marks.size(), 3u);
        sel->marks[0] = sel->marks[2] = ENTRY_MARK_PICKED;
        // Two picked entries: the count is 2, and the range runs from the lower level to the
        // higher one.
        EXPECT_EQ(GetLayerSel(o, &lo, &hi), 2);
        EXPECT_FLOAT_EQ(lo, SlicedEntryLevel(o, 0));
        EXPECT_FLOAT_EQ(hi, SlicedEntryLevel(o, 2));
        FreeObject(o);
    }
}

}  // namespace
