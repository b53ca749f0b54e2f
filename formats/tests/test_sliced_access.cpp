// Tests of the generic access to sliced objects: selection, levels, codes, colours.
#include <gtest/gtest.h>

#include "formats/bff.h"
#include "formats/slc.h"
#include "formats/sli.h"
#include "formats/tests/test_sliced_reports.h"
#include "formats/vec.h"

// Checks the generic accessors shared by the four sliced object kinds: new objects of each kind, a
// loaded SLI and SLC sample of the same tube, and freeing by reference count. Each test makes
// objects with their New call, reads and changes them only through the kind-independent calls on
// the embedded head, then releases them with the matching Free call.
TEST(SlicedAccess, NewObjectsShowAllBlocksAndCountTheirLayers) {
    // Each entry is the head embedded in a new object; kinds gives, in the same order, the kind
    // that head must report.
    OBJ_HEADER* objs[4] = {&NewSLCObj()->head, &NewSLIObj()->head, &NewVECObj()->head, &NewBFFObj()->head};
    const int kinds[4] = {OBJ_SLC, OBJ_SLI, OBJ_VEC, OBJ_BFF};
    for (int i = 0; i < 4; i++) {
        EXPECT_EQ(objs[i]->kind, kinds[i]);
        EXPECT_EQ(objs[i]->refCount, 1);
        EXPECT_EQ(objs[i]->transform.scale[2], 1.0f);
        ASSERT_NE(SlicedSelection(objs[i]), nullptr);
        // A shownBlock of -1 is the state of a new object, which the test name reads as all blocks
        // shown.
        EXPECT_EQ(SlicedSelection(objs[i])->shownBlock, -1);
        EXPECT_EQ(ObjectLayerCount(objs[i]), 0);
        EXPECT_EQ(SlicedEntryCount(objs[i]), 0);
        FreeObject(objs[i]);
    }
    // An STL object has no sliced selection: the accessors give null and zero, and setting colours
    // changes nothing.
    STL_OBJ* stl = NewSTLObj();
    EXPECT_EQ(SlicedSelection(&stl->head), nullptr);
    EXPECT_EQ(SlicedEntryCount(&stl->head), 0);
    SetSlicedColors(&stl->head, 3);  // ignored
    FreeSTLObj(stl);
    EXPECT_EQ(SlicedSelection(nullptr), nullptr);
}

TEST(SlicedAccess, LevelsCodesColoursAndMarksByKind) {
    SLI_OBJ* sli = NewSLIObj();
    ASSERT_EQ(LoadSLIObj(SamplePath("tube.sli").c_str(), sli, nullptr), 0);
    SLC_OBJ* slc = NewSLCObj();
    ASSERT_EQ(LoadSLCObj(SamplePath("tube.slc").c_str(), slc, nullptr, nullptr), 0);
    EXPECT_EQ(ObjectLayerCount(&sli->head), 20);
    EXPECT_EQ(ObjectLayerCount(&slc->head), 20);
    EXPECT_EQ(SlicedEntryLevel(&sli->head, 0), 50.0f);
    EXPECT_EQ(SlicedEntryCode(&sli->head, 1), SLI_LH);
    EXPECT_FLOAT_EQ(SlicedEntryLevel(&slc->head, 2), 0.1f);
    EXPECT_EQ(SlicedEntryCode(&slc->head, 2), 1);
    // Out-of-range indices, too high or negative, give a code of -1 and a level of 0 instead of
    // failing.
    EXPECT_EQ(SlicedEntryCode(&slc->head, 999), -1);
    EXPECT_EQ(SlicedEntryLevel(&slc->head, -1), 0.0f);

    SetSlicedColors(&sli->head, 7);
    for (int c : sli->sel.blockColors) EXPECT_EQ(c, 7);
    EXPECT_EQ(sli->sel.color, 7);
    // BlockColorSlot drops the continuation and flag bits, so a continued or flagged block shares
    // the colour slot of its plain code.
    EXPECT_EQ(BlockColorSlot(SLI_LB + SLI_CONTINUED), SLI_LB);
    EXPECT_EQ(BlockColorSlot(4 | BFF_FLAGGED), 4);

    sli->sel.marks[3] = ENTRY_MARK_PICKED;
    sli->sel.markedCount = 1;
    // Reset sizes the marks to one per entry, clears the picked one and zeroes the count.
    ResetSlicedMarks(&sli->head);
    EXPECT_EQ(sli->sel.marks.size(), size_t(sli->entryCount()));
    EXPECT_EQ(sli->sel.marks[3], 0);
    EXPECT_EQ(sli->sel.markedCount, 0);
    // The object's own visible range starts as its whole z range.
    EXPECT_EQ(sli->sel.layerZMin, 50.0f);
    EXPECT_EQ(sli->sel.layerZMax, 1000.0f);
    EXPECT_FLOAT_EQ(slc->sel.layerZMax, 1.0f);
    FreeSLIObj(sli);
    FreeSLCObj(slc);
}

TEST(SlicedAccess, SharedRecordsAreFreedWithTheirLastReference) {
    SLC_OBJ* o = NewSLCObj();
    // With two references, the first free only drops the count to 1 and the second releases the
    // object; a null pointer is accepted.
    o->head.refCount = 2;
    FreeSLCObj(o);
    EXPECT_EQ(o->head.refCount, 1);  // still alive
    FreeSLCObj(o);
    FreeSLCObj(nullptr);
}
