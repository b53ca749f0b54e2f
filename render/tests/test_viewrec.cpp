/*
 * Checks the view data's object list: 49 STL objects are accepted and a 50th is refused with 1.
 * Scene bounds follow the objects, layer bounds ignore them, and removing one object leaves 48.
 */
#include <gtest/gtest.h>

#include "render/viewrec.h"

TEST(ViewData, ObjectLimitColoursAndBounds) {
    VIEW_DATA* vd = AllocViewData();
    ASSERT_NE(vd, nullptr);
    EXPECT_EQ(vd->bounds.xmax, 1.0f);
    for (int i = 0; i < 49; i++) {
        STL_OBJ* o = NewSTLObj();
        // xmin runs from 0 down to -48, so after the loop the scene bounds' xmin is -48, while
        // zmax is 3 for every object.
        o->head.extents = EXTENTS{float(-i), 1, 0, 2, 0, 3};
        SetSTLColors(vd, o);
        if (i == 13) {
            EXPECT_EQ(o->color, 0);
        }
        ASSERT_EQ(DocAppendObject(vd, &o->head), 0);
    }
    STL_OBJ* extra = NewSTLObj();
    EXPECT_EQ(DocAppendObject(vd, &extra->head), 1);
    FreeSTLObj(extra);
    DocUpdateBounds(vd);
    EXPECT_EQ(vd->bounds.xmin, -48.0f);
    EXPECT_EQ(vd->bounds.zmax, 3.0f);
    DocUpdateLayerBounds(vd);  // STL objects do not count
    EXPECT_EQ(vd->layerZMin, 1.0e20f);
    DocRemoveObjectAt(vd, 0);
    EXPECT_EQ(vd->objectCount, 48);
    ReleaseViewData(vd);
}
