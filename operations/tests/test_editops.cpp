// Cross-section plane, triangle modify and vents/drains logic, without windows.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <string>

#include "base/tests/report_capture.h"
#include "operations/tests/dlgfixture.h"
#include "formats/stlobj.h"
#include "operations/csect.h"
#include "operations/triangles.h"
#include "operations/vents.h"
#include "partfiles/drains.h"
#include "toolkit/notice.h"

namespace {

struct ViewWith {
    // Members initialise in declaration order, so the view data exists before the constructor body
    // puts the 10-unit cube into it.
    VIEW_DATA* vd = AllocViewData();
    STL_OBJ* cube = NewCube(10.0f);
    ViewWith() { PutInView(vd, &cube->head); }
    ~ViewWith() { ReleaseViewData(vd); }
    // Keeps the three pick fields in step the way a real pick would: modtri expects selectedCount
    // to match the marked triangles, and the triangle list takes its shown entry from lastPicked.
    void Pick(int t) {
        cube->marks[size_t(t)] |= MARK_SELECTED;
        cube->selectedCount++;
        cube->lastPicked = t;
    }
};

// Each test gets its own folder under the build's test output directory; mkdir's failure when the
// folder already exists is ignored, so reruns reuse it.
std::string OutDir(const char* name) {
    std::string d = std::string(KELMO_TEST_OUT_DIR) + "/" + name;
    mkdir(d.c_str(), 0755);
    return d;
}

// The temporary stream is closed at the end of the statement, so the file is complete before the
// next line reads it.
void WriteText(const std::string& path, const std::string& text) { std::ofstream(path) << text; }

}  // namespace

// [SECTION] Cross section
TEST(CSectPlane, GridAndSolidOverTheExtents) {
    // Extents are ordered xmin, xmax, ymin, ymax, zmin, zmax, as the flat box below shows (x
    // 0..20, y 0..4).
    const EXTENTS cube{0, 10, 0, 10, 0, 10};
    struct Case {
        char axis;
        // For a z plane, a is 2 and the grid runs along x (u = 0) and y (v = 1); the other rows
        // rotate the same pattern.
        int a, u, v;  // the plane's axis and its two in-plane axes
    } cases[] = {{'z', 2, 0, 1}, {'y', 1, 0, 2}, {'x', 0, 1, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.axis);
        CSECT_PLANE p;
        CSectPlane(c.axis, &cube, 5.0f, 10, false, &p);
        // corner[0] is the low-u low-v corner, corner[1] high u and low v, and corner[2] high in
        // both.
        EXPECT_FLOAT_EQ(p.corner[0][c.a], 5.0f);
        EXPECT_FLOAT_EQ(p.corner[0][c.u], -0.5f);
        EXPECT_FLOAT_EQ(p.corner[0][c.v], -0.5f);
        EXPECT_FLOAT_EQ(p.corner[2][c.u], 10.5f);
        EXPECT_FLOAT_EQ(p.corner[2][c.v], 10.5f);
        EXPECT_FLOAT_EQ(p.corner[1][c.u], 10.5f);
        EXPECT_FLOAT_EQ(p.corner[1][c.v], -0.5f);
        // The first 11 lines hold u fixed and run along v; the next 11 hold v fixed. Each line
        // stores its start in [0..2] and its end in [3..5].
        ASSERT_EQ(p.lines.size(), 22u) << "11 lines each way";
        for (int i = 0; i < 11; i++) {
            // The lines sit at -0.5, 0.5 ... 9.5, so the last one falls a whole step inside the
            // far edge at 10.5; the tolerance absorbs float stepping.
            EXPECT_NEAR(p.lines[size_t(i)][c.u], -0.5f + float(i), 1e-5) << "first on the edge, 1.0 apart";
            EXPECT_FLOAT_EQ(p.lines[size_t(i)][c.v], -0.5f);
            EXPECT_FLOAT_EQ(p.lines[size_t(i)][3 + c.v], 10.5f);
            EXPECT_NEAR(p.lines[size_t(11 + i)][c.v], -0.5f + float(i), 1e-5);
            EXPECT_FLOAT_EQ(p.lines[size_t(i)][c.a], 5.0f);
        }
        // Reusing p checks that a solid plane also clears the grid lines left by the previous
        // call.
        CSectPlane(c.axis, &cube, 5.0f, 10, true, &p);
        EXPECT_TRUE(p.lines.empty()) << "a solid plane is one filled square";
    }
    // A flat box: the plane is square, sized by the largest side and centred.
    const EXTENTS flat{0, 20, 0, 4, 0, 1};
    CSECT_PLANE p;
    // The largest side is 20 and grows to 22, centred on y = 2, which gives 2 - 11 and 2 + 11.
    // 1000 divisions give 1001 lines each way, 2002 in all.
    CSectPlane('z', &flat, 0.5f, 1000, false, &p);
    EXPECT_FLOAT_EQ(p.corner[0][1], 2.0f - 11.0f);
    EXPECT_FLOAT_EQ(p.corner[2][1], 2.0f + 11.0f);
    EXPECT_EQ(p.lines.size(), 2002u);
}

// [SECTION] Modify
TEST(Modify, InvertTurnsPickedTrianglesAndResetRestoresThem) {
    ViewWith w;
    // Copies taken before any edit, so Invert and Reset can be checked against the geometry as
    // loaded.
    const std::vector<VERTEX> loaded = w.cube->vertices;
    const std::vector<NORMAL> normals = w.cube->normals;
    w.Pick(2);
    w.Pick(7);
    // By pick, Invert uses the picked triangles, clears their pick and leaves MARK_INVERTED as
    // their only mark.
    modtri(w.vd, ModifyData(), MOD_INVERT, MOD_BY_PICK);
    EXPECT_EQ(w.cube->selectedCount, 0);
    for (int t : {2, 7}) {
        EXPECT_EQ(w.cube->marks[size_t(t)], MARK_INVERTED);
        // Inverting swaps a triangle's second and third vertices (indices 3t+1 and 3t+2), which
        // reverses its winding, and negates its normal.
        EXPECT_EQ(w.cube->vertices[size_t(3 * t + 1)].x, loaded[size_t(3 * t + 2)].x);
        EXPECT_EQ(w.cube->vertices[size_t(3 * t + 2)].y, loaded[size_t(3 * t + 1)].y);
        EXPECT_EQ(w.cube->normals[size_t(t)].z, -normals[size_t(t)].z);
    }
    // marksPending tells the view that marks are waiting for Apply or Reset.
    EXPECT_TRUE(w.vd->marksPending);
    // Invert a second time by region, then Reset: the geometry is as loaded.
    MOD_DLG_DATA region = *ModifyData();
    // A box from -1 to 11 encloses the whole 10-unit cube, so the inclusive region takes all 12
    // triangles.
    for (int a = 0; a < 3; a++) {
        region.min[a] = -1;
        region.max[a] = 11;
    }
    modtri(w.vd, &region, MOD_INVERT, MOD_INCLUSIVE);
    // Reset must undo both rounds of inversion: every vertex and normal back as loaded, every mark
    // zero and nothing pending.
    modtri(w.vd, &region, MOD_RESET, MOD_BY_PICK);
    for (size_t i = 0; i < loaded.size(); i++) {
        EXPECT_EQ(w.cube->vertices[i].x, loaded[i].x);
        EXPECT_EQ(w.cube->vertices[i].y, loaded[i].y);
        EXPECT_EQ(w.cube->vertices[i].z, loaded[i].z);
    }
    for (size_t t = 0; t < 12; t++) {
        EXPECT_EQ(w.cube->normals[t].z, normals[t].z);
        EXPECT_EQ(w.cube->marks[t], 0);
    }
    EXPECT_FALSE(w.vd->marksPending);
}

TEST(Modify, BlankedTrianglesAreNotRemovedUntilUnblanked) {
    ViewWith w;
    w.Pick(4);
    // Blanking uses the pick, so triangle 4 must be picked again before each later by-pick
    // operation.
    modtri(w.vd, ModifyData(), MOD_BLANK, MOD_BY_PICK);
    EXPECT_EQ(w.cube->marks[4], MARK_BLANKED);
    w.Pick(4);
    modtri(w.vd, ModifyData(), MOD_REMOVE, MOD_BY_PICK);
    // Remove still uses up the pick, which is why the count drops to zero even though the triangle
    // is left alone.
    EXPECT_EQ(w.cube->marks[4], MARK_BLANKED) << "Remove leaves a blanked triangle alone";
    EXPECT_EQ(w.cube->selectedCount, 0);
    // No triangle is picked here, yet Unblank clears triangle 4's blank mark, so Unblank does not
    // wait for a pick.
    modtri(w.vd, ModifyData(), MOD_UNBLANK, MOD_BY_PICK);
    EXPECT_EQ(w.cube->marks[4], 0);
    w.Pick(4);
    modtri(w.vd, ModifyData(), MOD_REMOVE, MOD_BY_PICK);
    EXPECT_EQ(w.cube->marks[4], MARK_REMOVED);
}

TEST(Modify, RegionTestInclusiveAndExclusive) {
    // Zero-initialised min with max 10 gives a 0..10 box. Going by the cases, inclusive takes a
    // triangle whose three vertices all lie in the closed box, and exclusive takes one whose
    // vertices all lie outside it or on its faces.
    MOD_DLG_DATA md{};
    for (int a = 0; a < 3; a++) md.max[a] = 10;
    struct Case {
        VERTEX tri[3];
        int mode;
        int takes;
    } cases[] = {
        {{{10, 5, 5}, {1, 1, 1}, {2, 2, 2}}, MOD_INCLUSIVE, 1},   // a vertex on the face counts as inside
        {{{10.1f, 5, 5}, {1, 1, 1}, {2, 2, 2}}, MOD_INCLUSIVE, 0},
        {{{10, 5, 5}, {20, 0, 0}, {30, 0, 0}}, MOD_EXCLUSIVE, 1}, // on the face counts as outside
        {{{5, 5, 5}, {20, 0, 0}, {30, 0, 0}}, MOD_EXCLUSIVE, 0},
    };
    for (const Case& c : cases) {
        // Starts picked so that each case can show a region test does not clear the pick.
        uint8_t mark = MARK_SELECTED;
        EXPECT_EQ(mod_select(&mark, c.tri, &md, c.mode), c.takes);
        EXPECT_EQ(mark, MARK_SELECTED) << "a region test leaves the pick alone";
    }
    // By pick, a picked triangle is taken and loses only MARK_SELECTED; other bits such as the
    // blank stay.
    uint8_t mark = MARK_SELECTED | MARK_BLANKED;
    EXPECT_EQ(mod_select(&mark, cases[0].tri, &md, MOD_BY_PICK), 1);
    EXPECT_EQ(mark, MARK_BLANKED);
    // With false, the mode is by pick whatever the region flags say; with true, the inclusive or
    // exclusive flag picks the region mode.
    EXPECT_EQ(ModifyMode(&md, false), MOD_BY_PICK);
    md.inclusive = 1;
    EXPECT_EQ(ModifyMode(&md, true), MOD_INCLUSIVE);
    md.inclusive = 0;
    md.exclusive = 1;
    EXPECT_EQ(ModifyMode(&md, true), MOD_EXCLUSIVE);
}

TEST(Modify, ApplyDropsRemovedTrianglesAndRecomputesFigures) {
    ViewWith w;
    // Only blank marks pending: Apply changes nothing.
    w.Pick(0);
    modtri(w.vd, ModifyData(), MOD_BLANK, MOD_BY_PICK);
    // Apply with only a blank pending leaves the count, the blank mark and the modified flag
    // alone.
    modtri(w.vd, ModifyData(), MOD_APPLY, MOD_BY_PICK);
    EXPECT_EQ(w.cube->triangleCount(), 12);
    EXPECT_EQ(w.cube->marks[0], MARK_BLANKED);
    EXPECT_FALSE(w.cube->head.flags & OBJF_MODIFIED);

    // After triangles 1 and 2 are dropped, old triangle 3 becomes new triangle 1, so its first
    // vertex should turn up at vertices[3].
    const VERTEX keptFirst = w.cube->vertices[3 * 3];
    w.Pick(1);
    w.Pick(2);
    modtri(w.vd, ModifyData(), MOD_REMOVE, MOD_BY_PICK);
    w.Pick(5);  // picked but not removed: loses its pick at Apply
    modtri(w.vd, ModifyData(), MOD_APPLY, MOD_BY_PICK);
    // 12 - 2 = 10 triangles, 3 vertices each, with marks and normals shrunk to match.
    EXPECT_EQ(w.cube->triangleCount(), 10);
    EXPECT_EQ(w.cube->vertexCount(), 30);
    EXPECT_EQ(w.cube->marks.size(), 10u);
    EXPECT_EQ(w.cube->normals.size(), 10u);
    EXPECT_EQ(w.cube->vertices[3 * 1].x, keptFirst.x) << "order of the others kept";
    EXPECT_EQ(w.cube->vertices[3 * 1].z, keptFirst.z);
    // Apply also clears the blank on triangle 0 and the pick on triangle 5.
    for (uint8_t m : w.cube->marks) EXPECT_EQ(m & (MARK_SELECTED | MARK_BLANKED), 0);
    EXPECT_EQ(w.cube->selectedCount, 0);
    EXPECT_TRUE(w.cube->head.flags & OBJF_MODIFIED);
    // Each face of the 10-unit cube splits into two right triangles of 10 x 10 / 2 = 50.
    EXPECT_NEAR(w.cube->area, 500.0f, 1e-3) << "ten triangles of 50";
    const float applied = w.cube->volume;
    // Recomputing from scratch must give the volume Apply already stored.
    RecomputeSTLFigures(w.cube);
    EXPECT_FLOAT_EQ(w.cube->volume, applied);
    EXPECT_NE(applied, 1000.0f) << "the opened cube no longer encloses its volume";
    EXPECT_FALSE(w.vd->marksPending);

    // A second object without removals or inversions is not marked modified by Apply.
    STL_OBJ* other = NewCube(1.0f);
    PutInView(w.vd, &other->head);
    // Pick always marks w.cube, so only the first object has a removal; Apply takes it from 10 to
    // 9 and leaves the other cube untouched and unflagged.
    w.Pick(0);
    modtri(w.vd, ModifyData(), MOD_REMOVE, MOD_BY_PICK);
    modtri(w.vd, ModifyData(), MOD_APPLY, MOD_BY_PICK);
    EXPECT_EQ(w.cube->triangleCount(), 9);
    EXPECT_EQ(other->triangleCount(), 12);
    EXPECT_FALSE(other->head.flags & OBJF_MODIFIED);
}

TEST(TriangleList, FiveLinesPerPickAndTheLastPickedShown) {
    ViewWith w;
    w.Pick(0);
    w.Pick(11);
    w.Pick(6);
    std::vector<TRI_OBJ_INFO> info;
    std::vector<int> current;
    // Three picks give 15 lines. Each entry has vertices A, B and C, a normal line, and a 35-space
    // spacer.
    const std::vector<std::string> lines = TriListLines(w.vd, &info, &current);
    ASSERT_EQ(lines.size(), 15u);
    EXPECT_EQ(GetNumTriSel(w.vd), 3);
    ASSERT_EQ(info.size(), 3u);
    // Entries come in triangle order, not pick order: 0, 6, 11, so triangle 6 is the second.
    EXPECT_EQ(info[1].triangle, 6);
    EXPECT_EQ(lines[5], "cube.stl[6] : (A) [10.000000, 0.000000, 0.000000]");
    EXPECT_EQ(lines[8], "    Normal         [1.000000, 0.000000, 0.000000]");
    EXPECT_EQ(lines[4], std::string(35, ' '));
    EXPECT_EQ(current, (std::vector<int>{5, 6, 7, 8}));
}

// [SECTION] Vents and drains
TEST(Vents, CreateOnFlatSelectedTriangles) {
    ViewWith w;
    w.Pick(2);  // top
    w.Pick(3);  // top
    w.Pick(6);  // side
    w.Pick(0);  // bottom
    // The second argument is the radius for up-facing triangles and the third for down-facing
    // ones. The side triangle 6 faces neither way, so it gets no opening.
    CreateHoles(w.vd, 0.8f, 1.6f);
    ASSERT_EQ(CountDrains(w.cube->drains), 3);
    // The list follows triangle order, so the bottom triangle 0's drain comes first, ahead of the
    // two top vents.
    const drain* d = w.cube->drains;
    EXPECT_FLOAT_EQ(d->nz, -1.0f);
    EXPECT_FLOAT_EQ(d->radius, 1.6f);
    d = d->next;
    EXPECT_FLOAT_EQ(d->radius, 0.8f);
    EXPECT_FLOAT_EQ(d->z, 10.0f);
    EXPECT_NEAR(d->x, 20.0f / 3.0f, 1e-5);  // centroid of (0,0,10), (10,0,10), (10,10,10)
    // Creating openings also clears every pick.
    EXPECT_EQ(w.cube->selectedCount, 0);
    for (uint8_t m : w.cube->marks) EXPECT_EQ(m, 0);

    // The up and down limits on a normal's z lie between 0.99999 and 0.9999995.
    EXPECT_TRUE(FacesUp(0.9999995f));
    EXPECT_FALSE(FacesUp(0.99999f));
    EXPECT_TRUE(FacesDown(-0.9999995f));
}

TEST(Vents, PickEditAndDelete) {
    drain* list = nullptr;
    // append_drain keeps insertion order; the x values 1, 2 and 3 tell the three openings apart in
    // the checks below.
    append_drain(&list, new_drain(1, 1, 10, 0, 0, 1, 0.8f));
    append_drain(&list, new_drain(2, 2, 0, 0, 0, -1, 1.6f));
    append_drain(&list, new_drain(3, 3, 10, 0, 0, 1, 0.8f));
    STL_OBJ* obj = NewSTLObj();
    obj->drains = list;
    // Index 1 picks the second opening; picking 2 twice toggles it back off, so only the second
    // stays picked.
    set_picked_drain(obj, 1, nullptr);
    set_picked_drain(obj, 2, nullptr);
    set_picked_drain(obj, 2, nullptr);
    EXPECT_EQ(num_picked(list), 1) << "picking twice unpicks";
    set_picked_pos(list, 7.0f, 1);
    changeradius(list, 2.5f, 0);
    changeradius(list, 9.0f, 1);
    // Only the picked second opening took the new x and the 2.5 radius; the first kept its 0.8.
    EXPECT_FLOAT_EQ(list->next->x, 7.0f);
    EXPECT_FLOAT_EQ(list->next->radius, 2.5f);
    EXPECT_FLOAT_EQ(list->radius, 0.8f);
    // The picked one goes, so the old third (x 3) becomes the second.
    deletepickedholes(&obj->drains);
    ASSERT_EQ(CountDrains(obj->drains), 2);
    EXPECT_FLOAT_EQ(obj->drains->next->x, 3.0f);
    clearallholes(&obj->drains);
    // Clearing frees every opening and sets the head to null.
    EXPECT_EQ(obj->drains, nullptr);
    FreeSTLObj(obj);
}

TEST(Vents, CirclesLieInTheFacetPlane) {
    const VERTEX c{1, 2, 3};
    // Includes a tilted unit normal (0.6, 0, 0.8) as well as axis-aligned ones, in both directions
    // along z.
    const VERTEX normals[] = {{0, 0, 1}, {0, 0, -1}, {1, 0, 0}, {0, 1, 0}, {0.6f, 0, 0.8f}};
    VERTEX pts[VENT_CIRCLE_POINTS];
    for (const VERTEX& n : normals) {
        get_circle_segment_list(&c, &n, 2.0f, VENT_CIRCLE_POINTS, pts);
        for (const VERTEX& p : pts) {
            const float dx = p.x - c.x, dy = p.y - c.y, dz = p.z - c.z;
            // Each point must lie at the radius from the centre and be perpendicular to the
            // normal, that is, in the facet's plane.
            EXPECT_NEAR(std::sqrt(dx * dx + dy * dy + dz * dz), 2.0f, 1e-4);
            EXPECT_NEAR(dx * n.x + dy * n.y + dz * n.z, 0.0f, 1e-4);
        }
    }
}

TEST(Vents, DefaultRadiiFromUnitsOrEnvironment) {
    // Cleared first so variables from the calling shell cannot change the defaults under test.
    unsetenv("VENT");
    unsetenv("DRAIN");
    float v = 0, d = 0;
    DefaultRadii(false, &v, &d);
    EXPECT_FLOAT_EQ(v, 0.8f);
    EXPECT_FLOAT_EQ(d, 1.6f);
    // true selects inch defaults (0.031 and 0.062) instead of the millimetre ones (0.8 and 1.6).
    DefaultRadii(true, &v, &d);
    EXPECT_FLOAT_EQ(v, 0.031f);
    EXPECT_FLOAT_EQ(d, 0.062f);
    setenv("VENT", "0.5", 1);
    // A value that does not parse falls back to the default, while a valid VENT overrides its
    // radius.
    setenv("DRAIN", "junk", 1);
    DefaultRadii(false, &v, &d);
    EXPECT_FLOAT_EQ(v, 0.5f);
    EXPECT_FLOAT_EQ(d, 1.6f);
    // Cleared again so later tests see the defaults.
    unsetenv("VENT");
    unsetenv("DRAIN");
}

TEST(DrainFile, SaveOpenRoundTripAndEmptyListRemovesTheFile) {
    const std::string stl = OutDir("drains") + "/part.stl";
    drain* list = nullptr;
    append_drain(&list, new_drain(1, 2, 3, 0, 0, 1, 0.8f));
    append_drain(&list, new_drain(4.25f, 5, 0, 0, 0, -1, 1.6f));
    // Zero means success for both save and load; why holds the reason when a load fails.
    ASSERT_EQ(SaveDrainFile(stl.c_str(), list), 0);
    drain* back = nullptr;
    std::string why;
    ASSERT_EQ(LoadDrainFile(stl.c_str(), &back, &why), 0) << why;
    ASSERT_EQ(CountDrains(back), 2);
    // Comparing the text forms checks every field of every opening in one go.
    EXPECT_EQ(DrainsToText(back), DrainsToText(list));
    EXPECT_EQ(back->picked, 0);
    RemoveDrains(back);
    // Saving an empty list deletes the drain file instead of writing an empty one.
    ASSERT_EQ(SaveDrainFile(stl.c_str(), nullptr), 0);
    struct stat st;
    EXPECT_NE(stat(DrainFileName(stl.c_str()).c_str(), &st), 0) << "an empty list deletes the drain file";
    RemoveDrains(list);
}

// A part named as it was loaded (its bare name, from its folder) keeps its drain file
// beside it when the working directory has moved on (the file dialog changes it).
TEST(DrainFile, SavedAndOpenedBesideThePartWhereverTheWorkingDirectoryIs) {
    const std::string dir = OutDir("beside");
    const std::string elsewhere = OutDir("elsewhere");
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    ASSERT_EQ(chdir(elsewhere.c_str()), 0);
    // Removes what an earlier run may have left there, so the "not in the working directory" check
    // cannot pass or fail on stale files.
    remove((elsewhere + "/part.V_D").c_str());
    STL_OBJ* obj = NewSTLObj();
    obj->path = "part.stl";
    obj->directory = dir;
    append_drain(&obj->drains, new_drain(1, 2, 3, 0, 0, 1, 0.8f));
    // With no view (null), the file is named from obj->path and placed in obj->directory, not in
    // the working directory.
    EXPECT_EQ(create_arg_file(nullptr, obj), 0);
    struct stat st;
    EXPECT_EQ(stat((dir + "/part.V_D").c_str(), &st), 0) << "beside the part";
    EXPECT_NE(stat((elsewhere + "/part.V_D").c_str(), &st), 0) << "not in the working directory";
    RemoveDrains(obj->drains);
    obj->drains = nullptr;
    // Opening looks in the same place, beside the part, and reads back the one opening.
    EXPECT_EQ(open_arg_file(nullptr, obj), 0);
    EXPECT_EQ(CountDrains(obj->drains), 1);
    FreeSTLObj(obj);
    // Restores the working directory so later tests resolve relative paths as before.
    ASSERT_EQ(chdir(cwd), 0);
}

// A save says what was written where; a failed one says which file and why, on
// standard error (and in the same words in the dialog with a view).
TEST(DrainFile, SaveTellsWhereAndAFailureSaysWhy) {
    const std::string dir = OutDir("notice");
    STL_OBJ* obj = NewSTLObj();
    obj->path = "part.stl";
    obj->directory = dir;
    append_drain(&obj->drains, new_drain(1, 2, 3, 0, 0, 1, 0.8f));
    ASSERT_EQ(create_arg_file(nullptr, obj), 0);
    // TK_LastNotice gives the last notice text; a successful save names the full path written.
    EXPECT_EQ(std::string(TK_LastNotice()), "Wrote " + dir + "/part.V_D");

    const std::string roDir = OutDir("readonly");
    remove((roDir + "/part.V_D").c_str());
    // Taking write permission off the folder makes the next save fail.
    ASSERT_EQ(chmod(roDir.c_str(), 0555), 0);
    obj->directory = roDir;
    // Passes only if the save returns 1, prints the file name with the system's reason on standard
    // error, and files no report when there is no view.
    auto failsWithReason = [&]() {
        ReportCapture capture;
        ::testing::internal::CaptureStderr();
        const int r = create_arg_file(nullptr, obj);
        const std::string err = ::testing::internal::GetCapturedStderr();
        return r == 1 && err == "Unable to write part.V_D: Permission denied\n" && capture.reports.empty();
    };
    if (geteuid() == 0) {
        // Root writes into a read-only folder anyway: the save runs as an ordinary
        // user (nobody) in a child process.
        pid_t pid = fork();
        // Child exit codes: 0 the failure came out as expected, 1 it did not, 2 the identity could
        // not be dropped. _exit skips the test framework's exit handlers in the child.
        if (pid == 0) _exit(setgid(65534) == 0 && setuid(65534) == 0 ? (failsWithReason() ? 0 : 1) : 2);
        int status = -1;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    } else {
        EXPECT_TRUE(failsWithReason());
    }
    // Writable again, so later runs can write and remove files here.
    chmod(roDir.c_str(), 0755);
    FreeSTLObj(obj);
}

TEST(DrainFile, DamagedFileIsReportedAndTheOpeningsKept) {
    const std::string dir = OutDir("damaged");
    const std::string stl = dir + "/part.stl";
    struct Case {
        const char* text;
        const char* says;
    } cases[] = {
        {"1 2 3 0 0 1 0.8\n4 5 x 0 0 1 0.8\n", "line 2"},
        {"1 2 3 0 0 1 0.8\n4 5 6 0 0\n", "5 of its 7"},
        {"1 2 3 0 0 1 -0.8\n", "radius"},
        {"1 2 nan 0 0 1 0.8\n", "not a number"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Rewritten for each case; the preset opening at x 9 must survive each damaged file.
        WriteText(dir + "/part.V_D", c.text);
        STL_OBJ* obj = NewSTLObj();
        obj->path = stl;
        append_drain(&obj->drains, new_drain(9, 9, 9, 0, 0, 1, 0.8f));
        ReportCapture rc;
        EXPECT_NE(open_arg_file(nullptr, obj), 0);
        // Exactly one report per damaged file, with the damaged-file code.
        ASSERT_EQ(rc.reports.size(), 1u);
        EXPECT_EQ(rc.reports[0].code, ERR_VENT_DAMAGED);
        EXPECT_NE(rc.reports[0].detail.find(c.says), std::string::npos) << rc.reports[0].detail;
        ASSERT_EQ(CountDrains(obj->drains), 1) << "the openings the object had stay";
        EXPECT_FLOAT_EQ(obj->drains->x, 9.0f);
        FreeSTLObj(obj);
    }
    // A readable file replaces the list.
    WriteText(dir + "/part.V_D", "1 2 3 0 0 1 0.8\n4 5 6\n0 0 -1 1.6");
    STL_OBJ* obj = NewSTLObj();
    obj->path = stl;
    append_drain(&obj->drains, new_drain(9, 9, 9, 0, 0, 1, 0.8f));
    EXPECT_EQ(open_arg_file(nullptr, obj), 0);
    EXPECT_EQ(CountDrains(obj->drains), 2);
    FreeSTLObj(obj);
}
