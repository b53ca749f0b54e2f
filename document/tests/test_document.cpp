// The document without a window: the pivot rule Apply bakes with, copies and their
// names, and the change bits every operation reports to the front end's listener.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>

#include "document/copy.h"
#include "document/document.h"
#include "document/drains.h"
#include "document/layers.h"
#include "document/marks.h"
#include "document/save.h"
#include "document/xform.h"
#include "formats/stl.h"
#include "formats/stlobj.h"
#include "formats/tests/cube.h"

namespace {

STL_OBJ* NewCube(float s, const char* name = "cube.stl") { return NewClosedCube(s, name); }

struct Recorder {
    uint32_t bits = 0;
    int calls = 0;
    static void Listen(DOCUMENT*, uint32_t what, void* user) {
        Recorder* r = static_cast<Recorder*>(user);
        r->bits |= what;
        r->calls++;
    }
};

class Doc : public ::testing::Test {
protected:
    void SetUp() override {
        doc = DocNew();
        ASSERT_NE(doc, nullptr);
        cube = NewCube(1);
        ASSERT_EQ(DocAddObject(doc, &cube->head), 0);
        DocSelect(doc, &cube->head);
        DocSetListener(doc, Recorder::Listen, &rec);
    }
    void TearDown() override { DocFree(doc); }
    std::string OutDir() {
        std::string d = std::string(KELMO_TEST_OUT_DIR) + "/" +
                        ::testing::UnitTest::GetInstance()->current_test_info()->name();
        mkdir(d.c_str(), 0755);
        return d;
    }
    DOCUMENT* doc = nullptr;
    STL_OBJ* cube = nullptr;
    Recorder rec;
};

}  // namespace

// The pivot rule is the document's: Apply bakes about the record's centre with it set
// and about centre - translation without it, whatever window is or is not open.
TEST_F(Doc, ApplyBakesAboutThePivotTheDocumentHolds) {
    struct Case {
        int atCentre;
        float x, y;  // where the corner at the origin ends up
    };
    // Rotation 90 about Z, centre (1, 1), translation (10, 0): about (1, 1) the corner
    // goes to (2, 0), then +10 in x; about (1, 1) - (10, 0) = (-9, 1) it goes to (-8, 10),
    // then +10.
    for (const Case& k : {Case{1, 12, 0}, Case{0, 2, 10}}) {
        SCOPED_TRACE(k.atCentre);
        TearDown();
        SetUp();
        doc->pivotAtCentre = k.atCentre;
        TRANSFORM& t = cube->head.transform;
        t.rotation[2] = 90;
        t.translation[0] = 10;
        t.centre[0] = t.centre[1] = 1;
        ASSERT_EQ(BakeViewObjects(doc, 0, nullptr), BAKE_DONE);
        EXPECT_NEAR(cube->vertices[0].x, k.x, 1e-4);  // the first corner is the origin's
        EXPECT_NEAR(cube->vertices[0].y, k.y, 1e-4);
        EXPECT_FALSE(TransformMoves(&t));
        EXPECT_TRUE(cube->head.flags & OBJF_MODIFIED);
        EXPECT_EQ(rec.bits, uint32_t(DOC_CHANGED_GEOMETRY | DOC_CHANGED_TRANSFORM));
    }
}

// The pivot that follows the extents is set from the object's untransformed geometry.
TEST_F(Doc, PivotAtCentreFollowsTheExtents) {
    DocSetPivotAtCentre(doc, 1);
    for (float c : cube->head.transform.centre) EXPECT_FLOAT_EQ(c, 0.5f);
    DocSetPivot(doc, 0, 3);  // a typed origin turns the rule off
    EXPECT_EQ(doc->pivotAtCentre, 0);
    EXPECT_FLOAT_EQ(cube->head.transform.centre[0], 3);
}

// Copies are named after the source, one number up, and baked where the offset puts them.
TEST_F(Doc, CopiesAreNamedInTurnAndBakedAtTheirOffset) {
    TRANSFORM offset;
    ClearTransform(&offset, 0);
    offset.translation[0] = 5;
    ASSERT_EQ(CloneCurrentObject(doc, &offset), COPY_DONE);
    ASSERT_EQ(doc->objectCount, 2);
    OBJ_HEADER* first = doc->objects[1];
    EXPECT_EQ(doc->current, first);
    EXPECT_STREQ(first->name, "cube_1.stl");
    EXPECT_FLOAT_EQ(first->extents.xmin, 5);
    EXPECT_FLOAT_EQ(AsSTL(first)->vertices[0].x, 5);
    EXPECT_FALSE(TransformMoves(&first->transform));
    EXPECT_EQ(rec.bits & (DOC_CHANGED_OBJECTS | DOC_CHANGED_SELECTION | DOC_CHANGED_GEOMETRY),
              uint32_t(DOC_CHANGED_OBJECTS | DOC_CHANGED_SELECTION | DOC_CHANGED_GEOMETRY));
    ASSERT_EQ(CloneCurrentObject(doc, &offset), COPY_DONE);  // a copy of the copy
    EXPECT_STREQ(doc->objects[2]->name, "cube_2.stl");
    EXPECT_FLOAT_EQ(doc->bounds.xmax, 11);

    std::string base;
    int first_number = 0;
    ASSERT_TRUE(CopyNameBase("dir/Part_07.STL", ".stl", &base, &first_number));
    EXPECT_EQ(base, "dir/part");
    EXPECT_EQ(first_number, 7);
}

// Every operation tells the listener what it changed, in one call.
TEST_F(Doc, EveryOperationReportsWhatItChanged) {
    const std::string dir = OutDir();
    STL_OBJ* c = cube;
    const MARK_REGION region{{-1, -1, -1}, {2, 2, 2}};
    auto pick = [&](int t) {
        c->marks[size_t(t)] |= MARK_SELECTED;
        c->selectedCount++;
    };
    struct Row {
        const char* what;
        std::function<void()> op;
        uint32_t bits;
    };
    const Row rows[] = {
        {"translate", [&] { DocSetTransformValue(doc, XF_TRANSLATE, 0, 2); }, DOC_CHANGED_TRANSFORM},
        {"rotate", [&] { DocSetTransformValue(doc, XF_ROTATE, 2, 30); }, DOC_CHANGED_TRANSFORM},
        {"scale", [&] { DocSetTransformValue(doc, XF_SCALE, 1, 2); }, DOC_CHANGED_TRANSFORM},
        {"all scales", [&] { DocSetScaleAll(doc, MM_PER_INCH); }, DOC_CHANGED_TRANSFORM},
        {"mirror", [&] { DocMirror(doc, 0); }, DOC_CHANGED_TRANSFORM},
        {"pivot rule", [&] { DocSetPivotAtCentre(doc, 1); }, DOC_CHANGED_TRANSFORM},
        {"reset", [&] { DocResetTransform(doc); }, DOC_CHANGED_TRANSFORM},
        {"move again", [&] { DocSetTransformValue(doc, XF_TRANSLATE, 2, 1); }, DOC_CHANGED_TRANSFORM},
        {"apply", [&] { BakeViewObjects(doc, 0, nullptr); }, DOC_CHANGED_GEOMETRY | DOC_CHANGED_TRANSFORM},
        {"save as", [&] { SaveSTL_as(doc, c, (dir + "/as.stl").c_str()); }, DOC_CHANGED_SAVED},
        {"drop", [&] { DocDropTransform(doc); }, DOC_CHANGED_TRANSFORM},
        {"remove mark", [&] { pick(0), DocModifyTriangles(doc, &region, MOD_REMOVE, MOD_BY_PICK); }, DOC_CHANGED_MARKS},
        {"invert", [&] { pick(1), DocModifyTriangles(doc, &region, MOD_INVERT, MOD_BY_PICK); },
         DOC_CHANGED_MARKS | DOC_CHANGED_GEOMETRY},
        {"apply marks", [&] { DocModifyTriangles(doc, &region, MOD_APPLY, MOD_BY_PICK); },
         DOC_CHANGED_MARKS | DOC_CHANGED_GEOMETRY},
        {"openings", [&] { pick(0), CreateHoles(doc, 0.1f, 0.2f); }, DOC_CHANGED_DRAINS | DOC_CHANGED_MARKS},
        {"radius", [&] { DocSetDrainRadius(doc, 0.3f, 1); }, DOC_CHANGED_DRAINS},
        {"clear openings", [&] { DocClearDrains(doc, 1); }, DOC_CHANGED_DRAINS},
        {"layer scale", [&] { DocSetLayerScale(doc, 2); }, DOC_CHANGED_LAYERS},
        {"layer range", [&] { DocSetLayerRange(doc, nullptr, 0, 0.5f); }, DOC_CHANGED_LAYERS},
        {"highlight", [&] { DocSetHighlight(doc, &c->head, 0); }, DOC_CHANGED_LOOK},
        {"select all", [&] { DocSelect(doc, nullptr); }, DOC_CHANGED_SELECTION},
        {"select", [&] { DocSelect(doc, &c->head); }, DOC_CHANGED_SELECTION},
        {"delete", [&] { DocDeleteCurrent(doc); }, DOC_CHANGED_OBJECTS | DOC_CHANGED_SELECTION},
        {"add", [&] { DocAddObject(doc, &NewCube(2)->head); }, DOC_CHANGED_OBJECTS},
        {"clear", [&] { DocClear(doc); }, DOC_CHANGED_OBJECTS | DOC_CHANGED_SELECTION},
    };
    for (const Row& r : rows) {
        rec = Recorder{};
        DocTakeChanges(doc);
        r.op();
        EXPECT_EQ(rec.bits, r.bits) << r.what;
        EXPECT_EQ(rec.calls, 1) << r.what;
        EXPECT_EQ(DocTakeChanges(doc), r.bits) << r.what;
    }
    EXPECT_EQ(doc->objectCount, 0);
}

// File > Save writes the baked object to its own file and clears its modified mark.
TEST_F(Doc, SaveWritesTheBakedObjectAndClearsItsMark) {
    const std::string dir = OutDir();
    cube->path = dir + "/cube.stl";
    DocSetTransformValue(doc, XF_TRANSLATE, 0, 4);
    rec = Recorder{};
    std::vector<OBJ_HEADER*> notSaved;
    ASSERT_EQ(DocSave(doc, &notSaved), BAKE_DONE);
    EXPECT_TRUE(notSaved.empty());
    EXPECT_FALSE(cube->head.flags & OBJF_MODIFIED);
    EXPECT_TRUE(rec.bits & DOC_CHANGED_SAVED);
    struct stat st;
    ASSERT_EQ(stat(cube->path.c_str(), &st), 0);
    EXPECT_EQ(st.st_size, 84 + 12 * 50);  // binary STL of 12 triangles
}

// Under "All" with the pivot at the centre, the scene's record pivots about the centre
// of the geometry it acts on, not about the bounds its own pending move has shifted:
// a move then a turn equals turning about the unmoved centre, then moving.
TEST_F(Doc, SceneTurnAfterAMovePivotsAboutTheUnmovedCentre) {
    DocSelect(doc, nullptr);
    DocSetPivotAtCentre(doc, 1);
    DocSetTransformValue(doc, XF_TRANSLATE, 0, 10);
    DocSetTransformValue(doc, XF_ROTATE, 2, 90);
    // About (0.5, 0.5) the corner at the origin goes to (1, 0), then +10 in x.
    EXPECT_NEAR(cube->head.extents.xmin, 10, 1e-4);  // drawn
    EXPECT_NEAR(cube->head.extents.ymin, 0, 1e-4);
    ASSERT_EQ(BakeViewObjects(doc, 0, nullptr), BAKE_DONE);  // baked
    EXPECT_NEAR(cube->vertices[0].x, 11, 1e-4);
    EXPECT_NEAR(cube->vertices[0].y, 0, 1e-4);
}

// The triangles are turned the way the pending matrix needs at every moment: whatever
// adds, changes or drops a mirror, the part baked afterwards encloses a positive volume.
TEST_F(Doc, WindingFollowsEveryChangeOfAMirror) {
    struct Case {
        const char* what;
        bool all;  // edit the scene's record ("All")
        std::function<void()> after;
        float volume;
    };
    const Case cases[] = {
        {"mirror kept", false, [] {}, 1},
        {"dialog closed", false, [&] { DocDropTransform(doc); }, 1},
        {"inch->mm", false, [&] { DocSetScaleAll(doc, MM_PER_INCH); }, MM_PER_INCH * MM_PER_INCH * MM_PER_INCH},
        {"mm->inch under All", true, [&] { DocSetScaleAll(doc, 0.5f); }, 0.125f},
        {"scale typed", false, [&] { DocSetTransformValue(doc, XF_SCALE, 0, 2); }, 2},
        {"mirrored back", false, [&] { DocMirror(doc, 0); }, 1},
        {"reset keeps it", false, [&] { DocResetTransform(doc); }, 1},
        {"closed under All", true, [&] { DocDropTransform(doc); }, 1},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        TearDown();
        SetUp();
        if (k.all) DocSelect(doc, nullptr);
        DocMirror(doc, 0);
        k.after();
        // As drawn: the figures through the pending matrix.
        ObjectCurrentExtents(doc, &cube->head, XF_FIGURES);
        EXPECT_NEAR(cube->volume, k.volume, 1e-3 * k.volume);
        ASSERT_EQ(BakeViewObjects(doc, 0, nullptr), BAKE_DONE);
        float area, volume;
        STLAreaVolume(cube, cube->vertices.data(), &area, &volume);
        EXPECT_NEAR(volume, k.volume, 1e-3 * k.volume);
    }
}

// A copy never takes a name an object in the view or a file on disk holds (Save would
// write it over that file); with none free no copy is made.
TEST_F(Doc, CopiesNeverTakeANameInUse) {
    const std::string dir = OutDir();
    auto name = [&](const char* n) {
        cube->directory = dir;
        cube->path = n;
        SetObjectName(&cube->head, n);
    };
    auto touch = [&](const std::string& n) { fclose(fopen((dir + "/" + n).c_str(), "w")); };
    TRANSFORM offset;
    ClearTransform(&offset, 0);

    name("part_150.stl");  // a number past 99
    touch("part_151.stl");
    ASSERT_EQ(CloneCurrentObject(doc, &offset), COPY_DONE);
    ASSERT_EQ(doc->objectCount, 2);
    EXPECT_STREQ(doc->objects[1]->name, "part_152.stl");

    DocSelect(doc, &cube->head);
    name("full.stl");
    for (int k = 1; k <= 99; k++) touch("full_" + std::to_string(k) + ".stl");
    EXPECT_EQ(CloneCurrentObject(doc, &offset), COPY_NO_NAME);
    EXPECT_EQ(doc->objectCount, 2);
    EXPECT_EQ(doc->current, &cube->head);
}

// The source of a copy keeps its pending move, and its figures describe it so.
TEST_F(Doc, CopySourceKeepsTheFiguresOfItsPendingMove) {
    DocSetTransformValue(doc, XF_TRANSLATE, 0, 3);
    DocSetTransformValue(doc, XF_SCALE, 1, 2);
    TRANSFORM offset;
    ClearTransform(&offset, 0);
    offset.translation[2] = 5;
    ASSERT_EQ(CloneCurrentObject(doc, &offset), COPY_DONE);
    EXPECT_TRUE(TransformMoves(&cube->head.transform));
    EXPECT_FLOAT_EQ(cube->head.extents.xmin, 3);
    EXPECT_FLOAT_EQ(cube->head.extents.xmax, 4);
    EXPECT_NEAR(cube->head.extents.ymax - cube->head.extents.ymin, 2, 1e-5);
    EXPECT_NEAR(cube->volume, 2, 1e-5);
    EXPECT_FLOAT_EQ(doc->objects[1]->extents.zmin, 5);
}

// A pending move of the whole scene is not baked into a copy: the scene goes on moving
// the copy as it moves the source, once.
TEST_F(Doc, CopyUnderAPendingSceneMoveIsMovedOnce) {
    DocSelect(doc, nullptr);
    DocSetTransformValue(doc, XF_TRANSLATE, 0, 10);
    DocSelect(doc, &cube->head);
    TRANSFORM offset;
    ClearTransform(&offset, 0);
    offset.translation[2] = 5;
    ASSERT_EQ(CloneCurrentObject(doc, &offset), COPY_DONE);
    OBJ_HEADER* copy = doc->objects[1];
    EXPECT_FLOAT_EQ(copy->extents.xmin, cube->head.extents.xmin) << "drawn beside the source";
    EXPECT_FLOAT_EQ(copy->extents.zmin, cube->head.extents.zmin + 5);
    EXPECT_FLOAT_EQ(copy->initialExtents.xmin, 0) << "the scene's move is not in the copy's geometry";
    ASSERT_EQ(BakeViewObjects(doc, 0, nullptr), BAKE_DONE);
    EXPECT_FLOAT_EQ(AsSTL(copy)->vertices[0].x, cube->vertices[0].x);
    float xmin = 1e9f;
    for (const VERTEX& v : AsSTL(copy)->vertices) xmin = std::min(xmin, v.x);
    EXPECT_FLOAT_EQ(xmin, 10);
}

// Quitting loses a modified object or a pending transform; Save As writes a relative
// name in the object's own folder and leaves the object as it was.
TEST_F(Doc, UnsavedMeansModifiedOrPendingAndSaveAsChangesNothing) {
    const std::string dir = OutDir();
    cube->directory = dir;
    EXPECT_FALSE(DocHasUnsaved(doc));
    ASSERT_EQ(SaveSTL_as(doc, cube, "as.stl"), SAVE_DONE);
    struct stat st;
    EXPECT_EQ(stat((dir + "/as.stl").c_str(), &st), 0) << "written in the object's folder";
    EXPECT_FALSE(cube->head.flags & OBJF_MODIFIED);
    EXPECT_FALSE(DocHasUnsaved(doc));

    DocSetTransformValue(doc, XF_TRANSLATE, 0, 2);  // pending, not modified
    EXPECT_TRUE(DocHasUnsaved(doc));
    DocDropTransform(doc);
    EXPECT_FALSE(DocHasUnsaved(doc));
    DocSelect(doc, nullptr);
    DocSetTransformValue(doc, XF_ROTATE, 2, 10);  // the scene's
    EXPECT_TRUE(DocHasUnsaved(doc));
}
