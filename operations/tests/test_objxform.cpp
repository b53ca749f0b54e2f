// Object transformation, Apply and save, object copy names and clones, Save As names:
// the algorithms without windows.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "base/safewrite.h"
#include "base/tests/report_capture.h"
#include "formats/slc.h"
#include "formats/sliced.h"
#include "formats/stl.h"
#include "formats/stlobj.h"
#include "operations/copyobj.h"
#include "operations/filemenu.h"
#include "operations/objxform.h"
#include "operations/tests/dlgfixture.h"
#include "partfiles/drains.h"

namespace {

// Creates the test's folder under the output directory; the error when it already exists is
// ignored.
std::string OutDir(const std::string& sub) {
    std::string d = std::string(KELMO_TEST_OUT_DIR) + "/" + sub;
    mkdir(d.c_str(), 0755);
    return d;
}

// Reads in binary so STL bytes come back unchanged.
std::string ReadAll(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

void WriteText(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// p * m for a row vector.
void Xform(const float m[4][4], const float p[3], float out[3]) {
    // Treats the 3x3 part as rotation and scale applied to a row vector, with row 3 as the
    // translation; the fourth column is not used.
    for (int j = 0; j < 3; j++) out[j] = p[0] * m[0][j] + p[1] * m[1][j] + p[2] * m[2][j] + m[3][j];
}

// Turns the point in the plane of the next two axes in cyclic order. For axis 2 (z), 90 degrees
// takes (1, 0, 0) to (0, 1, 0). Doubles keep the error well under 1e-4.
void RotateAbout(int axis, float degrees, float p[3]) {
    const double r = degrees * M_PI / 180.0;
    const double c = std::cos(r), s = std::sin(r);
    const int i = (axis + 1) % 3, k = (axis + 2) % 3;
    const double a = p[i], b = p[k];
    p[i] = float(a * c - b * s);
    p[k] = float(a * s + b * c);
}

// The point order of a record, written out step by step.
void Reference(const TRANSFORM& t, bool atCentre, const float in[3], float out[3]) {
    float pivot[3], p[3];
    // A typed centre names the pivot after the move, so the translation is taken off. Centre (15,
    // 5, 0) with a move of 10 gives pivot (5, 5, 0); then (1, 0, 0) goes to (-4, -5, 0), turns 90
    // degrees about z to (5, -4, 0), and ends at (10, 1, 0) + (10, 0, 0) = (20, 1, 0).
    for (int i = 0; i < 3; i++) pivot[i] = atCentre ? t.centre[i] : t.centre[i] - t.translation[i];
    for (int i = 0; i < 3; i++) p[i] = in[i] - pivot[i];
    // Rotations go x, then y, then z, and all of them come before the per-axis scale.
    for (int axis = 0; axis < 3; axis++) RotateAbout(axis, t.rotation[axis], p);
    for (int i = 0; i < 3; i++) out[i] = p[i] * t.scale[i] + pivot[i] + t.translation[i];
}

TRANSFORM Record(float tx, float ty, float tz, float rx, float ry, float rz, float sx, float sy, float sz,
                 float cx = 0, float cy = 0, float cz = 0) {
    TRANSFORM t;
    // Cleared first so any fields not set below keep their cleared values.
    ClearTransform(&t, 0);
    t.translation[0] = tx, t.translation[1] = ty, t.translation[2] = tz;
    t.rotation[0] = rx, t.rotation[1] = ry, t.rotation[2] = rz;
    t.scale[0] = sx, t.scale[1] = sy, t.scale[2] = sz;
    t.centre[0] = cx, t.centre[1] = cy, t.centre[2] = cz;
    return t;
}

class ViewRecord : public ::testing::Test {
protected:
    void SetUp() override { vd = AllocViewData(); }
    void TearDown() override { ReleaseViewData(vd); }
    STL_OBJ* AddCube(float size, const std::string& path = "") {
        STL_OBJ* c = NewCube(size);
        if (!path.empty()) {
            c->path = path;
            // With no '/', rfind gives npos, and npos + 1 wraps to 0, so the whole path becomes
            // the name.
            SetObjectName(&c->head, path.substr(path.rfind('/') + 1).c_str());
        }
        PutInView(vd, &c->head);
        return c;
    }
    float Volume(STL_OBJ* o) {
        float a, v;
        // Works from the current vertices rather than the stored figures, so it shows what a bake
        // actually changed.
        STLAreaVolume(o, o->vertices.data(), &a, &v);
        return v;
    }
    VIEW_DATA* vd = nullptr;
};

// An SLC object: two square layers at z 0 and 1 (10 x 10 from the origin), the end
// entry at z 1, one sample-table entry.
SLC_OBJ* NewSquareSLC(const std::string& path) {
    SLC_OBJ* o = NewSLCObj();
    for (int layer = 0; layer < 2; layer++) {
        // Each layer is one closed boundary of five x,y pairs, with the first point repeated at
        // the end.
        SLC_ENTRY e{};
        e.type = 1;
        e.z = float(layer);
        e.boundaryCount = 1;
        e.boundaryNumber = 1;
        e.vertexCount = 5;
        e.vertices = {0, 0, 10, 0, 10, 10, 0, 10, 0, 0};
        o->entries.push_back(e);
    }
    // A trailing entry at the top z with a boundary count of -1 closes the layer list.
    SLC_ENTRY end{};
    end.type = 1;
    end.z = 1.0f;
    end.boundaryCount = -1;
    o->entries.push_back(end);
    o->layerCount = 2;
    o->zLow = 0, o->zHigh = 1;
    o->header = "-SLCVER 2.0 -UNIT MM\r\n\x1a";
    o->sampleTableSize = 1;
    o->sampleTable.push_back(SLC_SAMPLE{0.0f, 1.0f, 0.0f, 0.0f});
    o->keySection.assign(SLC_KEY_SECTION, 0);
    o->head.extents = o->head.initialExtents = EXTENTS{0, 10, 0, 10, 0, 1};
    o->path = path;
    SetObjectName(&o->head, path.substr(path.rfind('/') + 1).c_str());
    ResetSlicedMarks(&o->head);
    return o;
}

}  // namespace

// [SECTION] Composition
TEST(TransformComposition, PointsGoThroughPivotRotationsScaleAndTranslationInOrder) {
    const struct {
        const char* name;
        TRANSFORM t;
        bool atCentre;
    } cases[] = {
        {"identity", Record(0, 0, 0, 0, 0, 0, 1, 1, 1), false},
        {"translation only", Record(10, -2, 3, 0, 0, 0, 1, 1, 1), false},
        {"x then y rotation (order matters)", Record(0, 0, 0, 90, 90, 0, 1, 1, 1), false},
        {"all three rotations", Record(0, 0, 0, 30, 45, 60, 1, 1, 1), false},
        {"scale after rotation", Record(0, 0, 0, 0, 0, 90, 2, 3, 4), false},
        {"typed origin names the pivot after the move", Record(10, 0, 0, 0, 0, 90, 1, 1, 1, 15, 5, 0), false},
        {"centre of extents pivot", Record(10, 0, 0, 0, 0, 90, 1, 1, 1, 5, 5, 5), true},
        {"mirror and everything", Record(1, 2, 3, 10, -20, 30, -1, 0.5f, 2, 4, 5, 6), false},
    };
    const float points[][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {3, -4, 5}};
    for (const auto& c : cases) {
        float m[4][4];
        MatIdentity(m);
        // MulTransform multiplies into m, so it starts from the identity to hold this record's
        // matrix alone.
        MulTransform(m, &c.t, c.atCentre);
        for (const auto& p : points) {
            float got[3], want[3];
            Xform(m, p, got);
            Reference(c.t, c.atCentre, p, want);
            for (int i = 0; i < 3; i++) EXPECT_NEAR(got[i], want[i], 1e-4) << c.name;
        }
    }
}

TEST_F(ViewRecord, ObjectRecordActsBeforeTheSceneRecord) {
    STL_OBJ* c = AddCube(1);
    c->head.transform = Record(0, 0, 0, 0, 0, 90, 1, 1, 1);  // (1,0,0) -> (0,1,0)
    // The scene's centre is zero, so its pivot is minus its translation.
    vd->sceneTransform = Record(5, 0, 0, 0, 0, 0, 2, 2, 2);  // then doubled and moved
    float m[4][4], out[3];
    const float p[3] = {1, 0, 0};
    ObjectMatrix(vd, &c->head, m);
    Xform(m, p, out);
    // About the scene's pivot centre - translation = (-5, 0, 0): (0, 1, 0) -> (5, 1, 0)
    // -> doubled (10, 2, 0) -> back (5, 2, 0) -> moved (10, 2, 0).
    EXPECT_NEAR(out[0], 10.0f, 1e-4);
    EXPECT_NEAR(out[1], 2.0f, 1e-4);
    EXPECT_NEAR(out[2], 0.0f, 1e-4);
}

// [SECTION] Apply
TEST_F(ViewRecord, ApplyBakesTheMoveAndLeavesIdentityTransforms) {
    STL_OBJ* c = AddCube(1);
    // Flags start clear, so any modified flag seen later comes from the bake.
    c->head.flags = 0;
    c->head.transform.translation[0] = 10;
    c->head.transform.centre[1] = 7;  // the origin is kept
    vd->current = &c->head;
    // XF_EXTENTS moves the extents and the view's bounds by the transform without touching the
    // vertices.
    ApplyMatrixToExtents(vd, XF_EXTENTS);
    EXPECT_FLOAT_EQ(c->head.extents.xmin, 10);
    EXPECT_FLOAT_EQ(vd->bounds.xmax, 11);
    // 0 bakes without saving; the list argument is only used when saving.
    EXPECT_EQ(BakeViewObjects(vd, 0, nullptr), BAKE_DONE);
    for (const VERTEX& v : c->vertices) EXPECT_GE(v.x, 10.0f);
    EXPECT_TRUE(c->head.flags & OBJF_MODIFIED);
    // After the bake the transform no longer moves anything, the typed centre is kept, and the
    // initial extents follow the baked position.
    EXPECT_FALSE(TransformMoves(&c->head.transform));
    EXPECT_FLOAT_EQ(c->head.transform.centre[1], 7);
    EXPECT_FLOAT_EQ(c->head.initialExtents.xmin, 10);
    EXPECT_NEAR(Volume(c), 1.0, 1e-5);
}

TEST_F(ViewRecord, ApplyWithNothingPendingChangesNothing) {
    STL_OBJ* c = AddCube(1);
    c->head.flags = 0;
    const std::vector<VERTEX> before = c->vertices;
    std::vector<OBJ_HEADER*> notSaved;
    // Saving with nothing pending writes nothing, flags nothing and reports nothing as not saved;
    // the vertices stay byte-for-byte the same.
    EXPECT_EQ(BakeViewObjects(vd, 1, &notSaved), BAKE_DONE);
    EXPECT_EQ(c->head.flags & OBJF_MODIFIED, 0u);
    EXPECT_TRUE(notSaved.empty());
    ASSERT_EQ(before.size(), c->vertices.size());
    EXPECT_EQ(0, memcmp(before.data(), c->vertices.data(), before.size() * sizeof(VERTEX)));
}

TEST_F(ViewRecord, MirrorReversesWindingAtOnceAndKeepsVolumePositiveThroughApply) {
    STL_OBJ* c = AddCube(1);
    vd->current = &c->head;
    const VERTEX first = c->vertices[0], second = c->vertices[1];
    c->head.transform.scale[0] = -1;
    // A negative scale makes CheckForSTLs swap each triangle's first two vertices at once, so the
    // winding matches the mirror before Apply.
    CheckForSTLs(vd);
    EXPECT_EQ(c->vertices[0].x, second.x);
    EXPECT_EQ(c->vertices[1].x, first.x);
    ApplyMatrixToExtents(vd, XF_FIGURES);  // the scale ids recompute the figures
    EXPECT_NEAR(c->volume, 1.0f, 1e-5);
    EXPECT_NEAR(c->area, 6.0f, 1e-5);
    // The cube is mirrored about x = 0, so it now spans -1..0 in x.
    EXPECT_FLOAT_EQ(c->head.extents.xmin, -1);
    ASSERT_EQ(BakeViewObjects(vd, 0, nullptr), BAKE_DONE);
    EXPECT_NEAR(Volume(c), 1.0, 1e-5);
    // The facet normals follow the baked faces: all point out of the mirrored cube.
    for (size_t t = 0; t < c->normals.size(); t++) {
        const VERTEX* tri = &c->vertices[3 * t];
        // Adding (0.5, -0.5, -0.5) measures from the mirrored cube's centre (-0.5, 0.5, 0.5); a
        // positive dot with the normal means it points outward.
        const float cx = (tri[0].x + tri[1].x + tri[2].x) / 3 + 0.5f, cy = (tri[0].y + tri[1].y + tri[2].y) / 3 - 0.5f,
                    cz = (tri[0].z + tri[1].z + tri[2].z) / 3 - 0.5f;
        EXPECT_GT(cx * c->normals[t].x + cy * c->normals[t].y + cz * c->normals[t].z, 0.0f) << t;
    }
    // Toggling twice restores the order.
    CheckForSTLs(vd);
    CheckForSTLs(vd);
    EXPECT_NEAR(Volume(c), 1.0, 1e-5);
}

TEST_F(ViewRecord, InchToMmScalesExtentsAndVolumeBeforeApply) {
    STL_OBJ* c = AddCube(1);
    vd->current = &c->head;
    // Scaling every axis by MM_PER_INCH turns the 1-unit cube into 25.4 on a side: extents and
    // figures change, but the vertices wait for Apply.
    for (float& s : c->head.transform.scale) s = MM_PER_INCH;
    ApplyMatrixToExtents(vd, XF_FIGURES);
    EXPECT_NEAR(c->head.extents.xmax - c->head.extents.xmin, 25.4f, 1e-4);
    EXPECT_NEAR(c->volume, 25.4f * 25.4f * 25.4f, 0.05);
    EXPECT_NEAR(c->vertices[0].x + c->vertices[1].x + c->vertices[2].x, 2.0f, 1e-6);  // geometry untouched
}

// The limit on x and y rotation for SLC lies between 0.5 and 1 degree; z rotation and translation
// are baked into the layers.
TEST_F(ViewRecord, SLCApplyRefusesRotationAboutXOrYButNotHalfADegree) {
    const std::string dir = OutDir("slcrot");
    const struct {
        float rx, ry;
        int result;
    } cases[] = {{1.0f, 0, BAKE_SLC_ROTATED}, {0, -1.0f, BAKE_SLC_ROTATED}, {0.5f, 0, BAKE_DONE}, {0, 0, BAKE_DONE}};
    for (const auto& k : cases) {
        // A fresh view for each case, so objects baked in one case do not carry into the next.
        ReleaseViewData(vd);
        vd = AllocViewData();
        STL_OBJ* before = AddCube(1);
        before->head.transform.translation[0] = 3;
        SLC_OBJ* s = NewSquareSLC(dir + "/sq.slc");
        PutInView(vd, &s->head);
        s->head.transform.rotation[0] = k.rx;
        s->head.transform.rotation[1] = k.ry;
        s->head.transform.translation[2] = 5;
        EXPECT_EQ(BakeViewObjects(vd, 0, nullptr), k.result) << k.rx << " " << k.ry;
        if (k.result == BAKE_SLC_ROTATED) {
            // Nothing is baked, not even the objects before it.
            EXPECT_LT(before->vertices[0].x, 3.0f);
            EXPECT_FLOAT_EQ(before->head.transform.translation[0], 3.0f);
            EXPECT_FLOAT_EQ(s->entries[0].z, 0.0f);
            EXPECT_FLOAT_EQ(s->head.transform.translation[2], 5.0f);
        } else {
            // The layer rule adds m02 + m12: sin(0.5 degrees) here.
            EXPECT_NEAR(s->entries[0].z, 5.0f, 0.01);
            EXPECT_NEAR(s->sampleTable[0].zmin, 5.0f, 0.01);
            EXPECT_TRUE(s->head.flags & OBJF_MODIFIED);
            EXPECT_GE(before->vertices[0].x, 3.0f);
        }
    }
}

// [SECTION] Save
TEST_F(ViewRecord, SaveWritesTheMovedPartThatReloadsWithTheSameFigures) {
    const std::string path = OutDir("save") + "/moved.stl";
    STL_OBJ* c = AddCube(2, path);
    c->head.transform.translation[0] = 10;
    vd->current = &c->head;
    ApplyMatrixToExtents(vd, XF_FIGURES);
    std::vector<OBJ_HEADER*> notSaved;
    ::testing::internal::CaptureStdout();
    // Standard output is captured only to keep the save's messages out of the test log.
    ASSERT_EQ(BakeViewObjects(vd, 1, &notSaved), BAKE_DONE);
    ::testing::internal::GetCapturedStdout();
    EXPECT_TRUE(notSaved.empty());
    // A successful save clears the modified flag, and the reloaded file gives the same count,
    // figures and moved extents.
    EXPECT_EQ(c->head.flags & OBJF_MODIFIED, 0u);
    STL_OBJ* back = LoadSTLobject(nullptr, path.c_str(), "", nullptr);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->triangleCount(), c->triangleCount());
    EXPECT_NEAR(back->volume, c->volume, 1e-4);
    EXPECT_NEAR(back->area, c->area, 1e-4);
    EXPECT_FLOAT_EQ(back->head.extents.xmin, 10.0f);
    FreeSTLObj(back);
}

TEST_F(ViewRecord, AdmeshReadsTheSavedFileWithTheSameTriangleCount) {
    if (access("/usr/bin/admesh", X_OK) != 0) GTEST_SKIP() << "admesh is not installed";
    const std::string path = OutDir("admesh") + "/mirrored.stl";
    STL_OBJ* c = AddCube(3, path);
    vd->current = &c->head;
    c->head.transform.scale[1] = -1;
    CheckForSTLs(vd);
    ::testing::internal::CaptureStdout();
    ASSERT_EQ(BakeViewObjects(vd, 1, nullptr), BAKE_DONE);
    ::testing::internal::GetCapturedStdout();
    const std::string report = OutDir("admesh") + "/admesh.txt";
    // The child sends admesh's report to a file and exits with 127 if the program cannot be run.
    pid_t pid = fork();
    if (pid == 0) {
        FILE* out = freopen(report.c_str(), "w", stdout);
        (void)out;
        execl("/usr/bin/admesh", "admesh", path.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    const std::string text = ReadAll(report);
    std::smatch m;
    // The facet count appears twice in the report; both must be 12, with no facets reversed and a
    // volume of 3^3 = 27.
    ASSERT_TRUE(std::regex_search(text, m, std::regex(R"(Number of facets\s*:\s*(\d+)\s+(\d+))"))) << text;
    EXPECT_EQ(m[1], "12");
    EXPECT_EQ(m[2], "12");
    ASSERT_TRUE(std::regex_search(text, m, std::regex(R"(Facets reversed\s*:\s*(\d+))"))) << text;
    EXPECT_EQ(m[1], "0");
    ASSERT_TRUE(std::regex_search(text, m, std::regex(R"(Volume\s*:\s*([-0-9.]+))"))) << text;
    EXPECT_NEAR(std::stod(m[1]), 27.0, 1e-3);
    // A mirrored and applied part is not inside out.
    EXPECT_NEAR(Volume(c), 27.0, 1e-3);
}

TEST_F(ViewRecord, FailedSavesLeaveTheOldFileAndTheObjectModified) {
    const std::string dir = OutDir("savefail");
    struct Case {
        const char* name;
        std::string path;
        bool readOnlyDir;
        bool sizeLimit;
    };
    const std::string roDir = dir + "/readonly";
    mkdir(roDir.c_str(), 0755);
    const std::string asDir = dir + "/folder.stl";
    mkdir(asDir.c_str(), 0755);
    std::vector<Case> cases = {
        {"a folder as the name", asDir, false, false},
        {"a read-only folder", roDir + "/part.stl", true, false},
        {"the writer fails (file size limit, as a full disk)", dir + "/full.stl", false, true},
    };
    for (const Case& k : cases) {
        struct stat st;
        // Seeds the old contents unless the path is a folder, so a failed save can be shown to
        // leave the file as it was.
        if (stat(k.path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) WriteText(k.path, "old contents");
        if (k.readOnlyDir) chmod(roDir.c_str(), 0555);
        ReleaseViewData(vd);
        vd = AllocViewData();
        STL_OBJ* c = AddCube(1, k.path);
        // A move gives the object something to apply, so the save is actually attempted.
        c->head.transform.translation[2] = 1;
        // The save, and whether it came out as a failure should: not saved, still
        // modified, and reported.
        auto save = [&]() {
            ReportCapture capture;
            std::vector<OBJ_HEADER*> notSaved;
            struct rlimit old {};
            if (k.sizeLimit) {
                getrlimit(RLIMIT_FSIZE, &old);
                struct rlimit small = old;
                small.rlim_cur = 200;  // the header fits, the facets do not
                // Exceeding RLIMIT_FSIZE raises SIGXFSZ, which ends the process by default;
                // ignoring it turns the overflow into a failed write.
                signal(SIGXFSZ, SIG_IGN);
                setrlimit(RLIMIT_FSIZE, &small);
            }
            ::testing::internal::CaptureStdout();
            BakeViewObjects(vd, 1, &notSaved);
            ::testing::internal::GetCapturedStdout();
            // Restored at once so the rest of the test run can write files of any size.
            if (k.sizeLimit) setrlimit(RLIMIT_FSIZE, &old);
            // A failure must list the object as not saved, leave it modified and file at least one
            // report.
            return notSaved.size() == 1 && (c->head.flags & OBJF_MODIFIED) && !capture.reports.empty();
        };
        if (k.readOnlyDir && geteuid() == 0) {
            // Root writes into a read-only folder anyway: the save runs as an ordinary
            // user (nobody) in a child process.
            pid_t pid = fork();
            // Same child scheme as the drain test: 0 pass, 1 wrong outcome, 2 could not drop to
            // the ordinary user.
            if (pid == 0) _exit(setgid(65534) == 0 && setuid(65534) == 0 ? (save() ? 0 : 1) : 2);
            int status = -1;
            ASSERT_EQ(waitpid(pid, &status, 0), pid);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << k.name << ": status " << status;
        } else {
            EXPECT_TRUE(save()) << k.name;
        }
        if (k.readOnlyDir) chmod(roDir.c_str(), 0755);
        // Only checked while a regular file is still there; the folder case has no contents to
        // compare.
        if (stat(k.path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
            EXPECT_EQ(ReadAll(k.path), "old contents") << k.name;
        }
    }
}

TEST_F(ViewRecord, ReplacedFileKeepsItsPermissionBits) {
    const std::string path = OutDir("mode") + "/kept.stl";
    WriteText(path, "old");
    chmod(path.c_str(), 0640);
    STL_OBJ* c = AddCube(1, path);
    // Flagged by hand, so the unmoved cube is still saved and replaces the file.
    c->head.flags |= OBJF_MODIFIED;
    ::testing::internal::CaptureStdout();
    ASSERT_EQ(BakeViewObjects(vd, 1, nullptr), BAKE_DONE);
    ::testing::internal::GetCapturedStdout();
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    // A binary STL is an 80-byte header, a 4-byte facet count and 50 bytes per facet: 84 + 12 x 50
    // = 684.
    EXPECT_EQ(st.st_size, 84 + 12 * 50);
}

TEST_F(ViewRecord, SaveAsWritesAMovedCopyAndLeavesTheObject) {
    const std::string path = OutDir("saveas") + "/other.stl";
    STL_OBJ* c = AddCube(1);
    c->head.transform.translation[1] = 4;
    const std::vector<VERTEX> before = c->vertices;
    ::testing::internal::CaptureStdout();
    ASSERT_EQ(SaveSTL_as(vd, c, path.c_str()), 0);
    ::testing::internal::GetCapturedStdout();
    // Save As writes the moved copy but leaves the object's vertices and transform alone.
    EXPECT_EQ(0, memcmp(before.data(), c->vertices.data(), before.size() * sizeof(VERTEX)));
    EXPECT_FLOAT_EQ(c->head.transform.translation[1], 4);
    STL_OBJ* back = LoadSTLobject(nullptr, path.c_str(), "", nullptr);
    ASSERT_NE(back, nullptr);
    EXPECT_FLOAT_EQ(back->head.extents.ymin, 4.0f);
    FreeSTLObj(back);

    SLC_OBJ* s = NewSquareSLC(OutDir("saveas") + "/sq.slc");
    PutInView(vd, &s->head);
    s->head.transform.rotation[1] = 2;
    // A 2-degree y rotation cannot be written as SLC, so the call fails and creates no file.
    EXPECT_NE(SaveSLC_as(vd, s, (OutDir("saveas") + "/sq2.slc").c_str()), 0);
    EXPECT_NE(access((OutDir("saveas") + "/sq2.slc").c_str(), F_OK), 0);
}

// [SECTION] Names
TEST(SaveAsNames, CleaningRules) {
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"  my part.stl ", "my_part.stl"}, {"", "newobj.stl"}, {"   ", "newobj.stl"},
        {"-x.stl", "_x.stl"},              {"a  b.stl", "a__b.stl"}, {"plain.stl", "plain.stl"},
    };
    // Cleaning trims the ends, turns each inner space and a leading '-' into '_', and uses
    // newobj.stl when nothing is left.
    for (const auto& c : cases) EXPECT_EQ(CleanSaveAsName(c.in), c.out) << '"' << c.in << '"';
}

TEST_F(ViewRecord, NextCopyNameIsFreeOnDiskAndInTheView) {
    const std::string dir = OutDir("names");
    WriteText(dir + "/part_7.stl", "x");
    WriteText(dir + "/bracket_2.stl", "x");
    const struct {
        const char* source;
        int result;
        const char* name;
    } cases[] = {
        {"Bracket.STL", 1, "bracket_1.stl"},
        {"part_7.stl", 1, "part_8.stl"},  // part_7 exists
        {"part_150.stl", 1, "part_150.stl"},  // past 99 still searched; free here (not in the view)
        {"part_99.stl", 1, "part_99.stl"},
    };
    for (const auto& k : cases) {
        STL_OBJ* o = NewSTLObj();
        o->path = k.source;
        o->directory = dir;
        SetObjectName(&o->head, k.source);
        // nextname lower-cases the name and takes the first _N not used on disk or in the view:
        // bracket_1 is free although bracket_2 exists, and part_7 on disk pushes the name to
        // part_8.
        EXPECT_EQ(nextname(vd, &o->head, ".stl"), k.result) << k.source;
        EXPECT_EQ(o->path, k.name) << k.source;
        FreeSTLObj(o);
    }
    // Folders keep their case; only the file name is lower-cased.
    std::string base;
    int first = 0;
    // Splits off a trailing _N and lower-cases only the file part, giving the base and 12 as the
    // first number.
    ASSERT_TRUE(CopyNameBase("/Parts/Bracket_12.STL", ".stl", &base, &first));
    EXPECT_EQ(base, "/Parts/bracket");
    EXPECT_EQ(first, 12);
}

TEST_F(ViewRecord, TwoCopiesInARowGetOneAndTwoAndCarryTheirDrains) {
    const std::string dir = OutDir("copies");
    STL_OBJ* src = AddCube(1);
    src->path = "part.stl";
    src->directory = dir;
    SetObjectName(&src->head, "part.stl");
    append_drain(&src->drains, new_drain(0.5f, 0.5f, 1, 0, 0, 1, 0.1f));
    src->head.flags = OBJF_HILITE;
    vd->current = &src->head;
    TRANSFORM offset;
    ClearTransform(&offset, 0);
    offset.translation[0] = 50;
    // The offset is baked into the copy: its transform no longer moves it, its vertices and drains
    // are shifted by 50, and the source stays where it was.
    ASSERT_EQ(CloneCurrentObject(vd, &offset), 0);
    ASSERT_EQ(vd->objectCount, 2);
    STL_OBJ* first = AsSTL(vd->objects[1]);
    EXPECT_EQ(vd->current, &first->head);
    EXPECT_STREQ(first->head.name, "part_1.stl");
    EXPECT_TRUE(first->head.flags & OBJF_MODIFIED);
    // The copy becomes current and modified, while the source loses its highlight.
    EXPECT_FALSE(src->head.flags & OBJF_HILITE);
    EXPECT_FALSE(TransformMoves(&first->head.transform));
    EXPECT_FLOAT_EQ(first->head.extents.xmin, 50.0f);
    EXPECT_FLOAT_EQ(first->vertices[0].x - src->vertices[0].x, 50.0f);
    ASSERT_NE(first->drains, nullptr);
    EXPECT_FLOAT_EQ(first->drains->x, 50.5f);
    EXPECT_FLOAT_EQ(src->drains->x, 0.5f);
    // Separate vertex storage, so later edits to one do not reach the other.
    EXPECT_NE(first->vertices.data(), src->vertices.data());

    vd->current = &src->head;
    ClearTransform(&offset, 0);
    ASSERT_EQ(CloneCurrentObject(vd, &offset), 0);
    // Zero offset this time; the name still moves on to _2 because _1 is in the view.
    EXPECT_STREQ(vd->objects[2]->name, "part_2.stl");  // part_1 is taken in the view
}

TEST_F(ViewRecord, SLCCopyIsDeepAndBaked) {
    SLC_OBJ* s = NewSquareSLC(OutDir("slccopy") + "/sq.slc");
    PutInView(vd, &s->head);
    vd->current = &s->head;
    TRANSFORM offset;
    ClearTransform(&offset, 0);
    offset.translation[1] = 20;
    ASSERT_EQ(CloneCurrentObject(vd, &offset), 0);
    ASSERT_EQ(vd->objectCount, 2);
    SLC_OBJ* c = AsSLC(vd->objects[1]);
    EXPECT_EQ(c->path.substr(c->path.rfind('/')), "/sq_1.slc");
    // Vertices are stored as x,y pairs, so index 1 is the first point's y; the copy is shifted by
    // 20 and the source is not.
    EXPECT_FLOAT_EQ(c->entries[0].vertices[1], 20.0f);
    EXPECT_FLOAT_EQ(s->entries[0].vertices[1], 0.0f);
    EXPECT_FLOAT_EQ(c->head.extents.ymin, 20.0f);
    EXPECT_TRUE(c->head.flags & OBJF_MODIFIED);
}
