// Files named on the command line the way CAD programs and users name them: the kind
// from the last extension in any letter case, the file opened as named, and every
// argument that is not loaded said so.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "base/tests/report_capture.h"
#include "formats/scene.h"
#include "formats/stlobj.h"
#include "document/filekinds.h"
#include "formats/sliced.h"
#include "shell/loadmnu.h"
#include "shell/viewdata.h"

namespace {

struct RUN_RESULT {
    int status;
    std::string out, err;
};

std::string Slurp(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

// kelmo -query args in dir, without a shell; standard output and error into files
// named after the running test.
RUN_RESULT Query(const std::string& dir, const std::vector<std::string>& args) {
    std::string base = std::string(KELMO_TEST_OUT_DIR) + "/" +
                       ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::string outPath = base + ".stdout.txt", errPath = base + ".stderr.txt";
    pid_t pid = fork();
    if (pid == 0) {
        int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (out < 0 || err < 0 || chdir(dir.c_str()) != 0) _exit(126);
        dup2(out, 1);
        dup2(err, 2);
        setenv("ZELLIBDIR", KELMO_SOURCE_DIR "/lib", 1);
        std::vector<char*> argv{const_cast<char*>("kelmo"), const_cast<char*>("-query")};
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(KELMO_BIN, argv.data());
        _exit(127);
    }
    int st = -1;
    waitpid(pid, &st, 0);
    return RUN_RESULT{WIFEXITED(st) ? WEXITSTATUS(st) : -1, Slurp(outPath), Slurp(errPath)};
}

void Copy(const std::string& from, const std::string& to) {
    std::ifstream in(from, std::ios::binary);
    std::ofstream(to, std::ios::binary) << in.rdbuf();
}

// A folder of names as they come from the wild, copied from the shipped samples.
std::string WildNamesFolder() {
    std::string dir = std::string(KELMO_TEST_OUT_DIR) + "/wild";
    mkdir(dir.c_str(), 0755);
    mkdir((dir + "/Sub.Dir").c_str(), 0755);
    const std::string s = KELMO_SOURCE_DIR "/samples/";
    Copy(s + "part.stl", dir + "/X.STL");
    Copy(s + "part.stl", dir + "/a.b.stl");
    Copy(s + "part.stl", dir + "/Sub.Dir/inner");  // no extension, so ".stl" is added
    Copy(s + "part.stl", dir + "/Sub.Dir/inner.stl");
    Copy(s + "tube.v", dir + "/tube.v");
    Copy(s + "tube.v", dir + "/TUBE.VEC");
    Copy(s + "tube.slc", dir + "/Tube.Slc");
    Copy(s + "tube.sli", dir + "/tube.v2.SLI");
    Copy(s + "tube.bff", dir + "/tube.BFF");
    std::ofstream(dir + "/notes.txt") << "not geometry\n";
    return dir;
}

}  // namespace

TEST(FileArguments, KindComesFromTheLastExtensionInAnyCase) {
    const struct {
        const char* name;
        int kind;
    } cases[] = {
        {"part.stl", OBJ_STL},  {"X.STL", OBJ_STL},           {"counter.unitsmm.STL", OBJ_STL},
        {"a.b.stl", OBJ_STL},   {"tube.v", OBJ_VEC},          {"tube.V", OBJ_VEC},
        {"tube.vec", OBJ_VEC},  {"t.Slc", OBJ_SLC},           {"t.sli", OBJ_SLI},
        {"t.BFF", OBJ_BFF},     {"dir.stl/part.v2", -1},       {"part.stl.bak", -1},
        {"notes.txt", -1},      {"stl", -1},                   {".stl", -1},
        {"part.", -1},          {"part.prt", -1},
    };
    for (const auto& c : cases) EXPECT_EQ(FileKindOfName(c.name), c.kind) << c.name;
}

TEST(FileArguments, SkippedMessageNamesAFewAndCountsTheRest) {
    EXPECT_EQ(SkippedFilesMessage({}), "");
    EXPECT_EQ(SkippedFilesMessage({"notes.txt"}), "Not a kind of file Kelmo loads, skipped: notes.txt");
    EXPECT_EQ(SkippedFilesMessage({"a", "b", "c", "d", "e", "f"}),
              "Not a kind of file Kelmo loads, skipped: a, b, c, d and 2 more");
}

TEST(FileArguments, NamesFromTheWildLoadAsNamedAndTheRestIsReported) {
    std::string dir = WildNamesFolder();
    RUN_RESULT r = Query(dir, {"X.STL", "a.b.stl", "tube.v", "TUBE.VEC", "Tube.Slc", "tube.v2.SLI", "tube.BFF"});
    EXPECT_EQ(r.status, 0) << r.err;
    for (const char* name : {"X.STL\n", "a.b.stl\n", "tube.v\n", "TUBE.VEC\n", "Tube.Slc\n", "tube.v2.SLI\n",
                             "tube.BFF\n"})
        EXPECT_NE(("\n" + r.out).find(std::string("\n") + name + "Extents:"), std::string::npos) << name << r.out;
    EXPECT_NE(r.out.find("Triangles: 1024\n"), std::string::npos) << r.out;  // "All": both parts

    // Not loaded: named on standard error, and the status says so; the files around
    // it still load. A directory with a dot and a name without one get ".stl".
    r = Query(dir, {"notes.txt", "X.STL", "part.v2", "Sub.Dir/inner"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("notes.txt: skipped, not a kind of file Kelmo loads"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("part.v2: skipped, not a kind of file Kelmo loads"), std::string::npos) << r.err;
    EXPECT_NE(r.out.find("\ninner.stl\nExtents:"), std::string::npos) << r.out;

    // A directory that does not exist never lets a same-named file here stand in.
    Copy(dir + "/X.STL", dir + "/stand_in.stl");
    r = Query(dir, {"no_such_dir/stand_in.stl"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("no_such_dir/stand_in.stl"), std::string::npos) << r.err;
    EXPECT_EQ(r.out.find("stand_in.stl\nExtents:"), std::string::npos) << r.out;
}

// A part file on the command line loads its components as the Load menu's part
// commands do, by the kind of the component files beside it; a missing component is a
// failure named on standard error.
TEST(FileArguments, PartFilesLoadTheirComponents) {
    const std::string samples = KELMO_SOURCE_DIR "/samples";
    RUN_RESULT r = Query(samples, {"part.prt"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out.rfind("part.stl\nExtents:", 0), 0u) << r.out;
    EXPECT_NE(r.out.find("Triangles: 512\n"), std::string::npos) << r.out;

    r = Query(samples, {"tube.prt", "part.PRT"});  // the second one is not there in that case
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out.rfind("tube.sli\nExtents:", 0), 0u) << r.out;
    EXPECT_NE(r.out.find("\ntube_bin.sli\nExtents:"), std::string::npos) << r.out;
    EXPECT_EQ(r.err.find("skipped"), std::string::npos) << r.err;

    const std::string dir = WildNamesFolder();
    Copy(samples + "/tube.prt", dir + "/tube.prt");  // tube.sli and tube_bin.sli are not beside it
    r = Query(dir, {"tube.prt"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("tube.sli"), std::string::npos) << r.err;
}

// A failing load says what failed and on which file before any code.
TEST(FileArguments, AFailedLoadLeadsWithTheMessage) {
    RUN_RESULT r = Query(KELMO_SOURCE_DIR "/samples", {"no_such_tube.slc"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err.rfind("Unable to open", 0), 0u) << r.err;
    EXPECT_NE(r.err.find("no_such_tube.slc"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("(error "), std::string::npos) << r.err;
}

// What the read-ahead handed to its prepare function, and on which thread.
struct PREPARED_SEEN {
    std::vector<const OBJ_HEADER*> objects;
    std::vector<std::thread::id> threads;
} prepared;

void RecordPrepare(const OBJ_HEADER* obj) {
    prepared.objects.push_back(obj);
    prepared.threads.push_back(std::this_thread::get_id());
}

// The first argument read ahead on its own thread gives the object the loader gives
// when it opens the file itself: name, folder, figures, after its prepare function ran
// for it on that thread; a file it refuses is reported once, naming the file, through
// the reporter of the thread that loads the arguments, and is not prepared.
TEST(FileArguments, ReadAheadGivesWhatTheLoaderGivesAndItsReports) {
    const std::string dir = WildNamesFolder();
    std::ofstream(dir + "/broken.stl", std::ios::binary) << std::string(84, '\x01');  // count past the end
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    ASSERT_EQ(chdir(dir.c_str()), 0);
    for (const char* arg : {"Sub.Dir/inner", "X.STL"}) {
        SCOPED_TRACE(arg);
        VIEW_DATA* plain = NewViewData();
        VIEW_DATA* ahead = NewViewData();
        ASSERT_EQ(chdir(dir.c_str()), 0);
        EXPECT_EQ(LoadFileArguments(plain, nullptr, {arg}).failed, 0);
        ASSERT_EQ(chdir(dir.c_str()), 0);
        prepared = PREPARED_SEEN{};
        ASSERT_TRUE(StartFileArgumentReadAhead({arg}, RecordPrepare));
        EXPECT_EQ(LoadFileArguments(ahead, nullptr, {arg}).failed, 0);
        ASSERT_EQ(plain->objectCount, 1);
        ASSERT_EQ(ahead->objectCount, 1);
        ASSERT_EQ(prepared.objects.size(), 1u);
        EXPECT_EQ(prepared.objects[0], ahead->objects[0]);
        EXPECT_NE(prepared.threads[0], std::this_thread::get_id());
        const STL_OBJ* p = AsSTL(plain->objects[0]);
        const STL_OBJ* a = AsSTL(ahead->objects[0]);
        EXPECT_STREQ(a->head.name, p->head.name);
        EXPECT_EQ(a->path, p->path);
        EXPECT_EQ(a->directory, p->directory);
        EXPECT_EQ(a->triangleCount(), p->triangleCount());
        EXPECT_EQ(a->volume, p->volume);
        EXPECT_EQ(a->area, p->area);
        FreeViewData(plain);
        FreeViewData(ahead);
    }
    ASSERT_EQ(chdir(dir.c_str()), 0);
    VIEW_DATA* vd = NewViewData();
    {
        ReportCapture rc;
        prepared = PREPARED_SEEN{};
        ASSERT_TRUE(StartFileArgumentReadAhead({"broken.stl"}, RecordPrepare));
        EXPECT_EQ(LoadFileArguments(vd, nullptr, {"broken.stl"}).failed, 1);
        ASSERT_EQ(rc.reports.size(), 1u) << "the reader's report, once";
        EXPECT_NE(rc.reports[0].detail.find("broken.stl"), std::string::npos) << rc.reports[0].detail;
        EXPECT_TRUE(prepared.objects.empty());
    }
    EXPECT_EQ(vd->objectCount, 0);
    FreeViewData(vd);
    ASSERT_EQ(chdir(cwd), 0);
}

// Every name on the command line is relative to where Kelmo was started, whatever
// folder the names before it were in.
TEST(FileArguments, NamesInOtherFoldersLoadInAnyOrderAndMix) {
    const struct {
        std::vector<std::string> args;
        std::vector<std::string> names;
    } cases[] = {
        {{"samples/tube.bff", "samples/part.stl"}, {"tube.bff", "part.stl"}},
        {{"samples/part.stl", "samples/tube.bff"}, {"part.stl", "tube.bff"}},
        {{"samples/tube.slc", "samples/part.stl", "samples/tube.v"}, {"tube.slc", "part.stl", "tube.v"}},
        {{"samples/part.stl", "README.md", "samples/part"}, {"part.stl", "part.stl"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args[0] + " " + c.args[1]);
        RUN_RESULT r = Query(KELMO_SOURCE_DIR, c.args);
        const bool skipped = c.names.size() < c.args.size();
        EXPECT_EQ(r.status, skipped ? 1 : 0) << r.err;
        size_t at = 0;
        for (const std::string& n : c.names) {
            at = r.out.find(n + "\nExtents:", at);
            ASSERT_NE(at, std::string::npos) << n << "\n" << r.out;
            at += n.size();
        }
        EXPECT_NE(r.out.find("\nAll\nExtents:", at), std::string::npos) << r.out;
    }
}

// Loading leaves the working directory alone; each object keeps its own folder, and
// the first argument read ahead (any kind) gives what the plain load gives.
TEST(FileArguments, LoadingKeepsTheWorkingDirectoryAndTheObjectsFolder) {
    const std::string dir = WildNamesFolder();
    char cwd[4096], real[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    ASSERT_NE(realpath(dir.c_str(), real), nullptr);
    const std::string wild = real;
    for (const std::string& arg : {dir + "/Sub.Dir/inner", dir + "/Tube.Slc", dir + "/tube.BFF"}) {
        SCOPED_TRACE(arg);
        VIEW_DATA* plain = NewViewData();
        VIEW_DATA* ahead = NewViewData();
        EXPECT_EQ(LoadFileArguments(plain, nullptr, {arg, "X.STL"}).failed, 1) << "X.STL is not here";
        char now[4096];
        ASSERT_NE(getcwd(now, sizeof now), nullptr);
        EXPECT_STREQ(now, cwd);
        ASSERT_TRUE(StartFileArgumentReadAhead({arg}));
        EXPECT_EQ(LoadFileArguments(ahead, nullptr, {arg}).failed, 0);
        ASSERT_EQ(plain->objectCount, 1);
        ASSERT_EQ(ahead->objectCount, 1);
        const OBJ_HEADER* p = plain->objects[0];
        const OBJ_HEADER* a = ahead->objects[0];
        EXPECT_STREQ(a->name, p->name);
        EXPECT_EQ(p->kind, FileKindOfName(arg.c_str()) < 0 ? OBJ_STL : FileKindOfName(arg.c_str()));
        EXPECT_EQ(ObjectLayerCount(a), ObjectLayerCount(p));
        if (p->kind == OBJ_STL) {
            const STL_OBJ* ps = AsSTL(p);
            EXPECT_EQ(ps->directory, wild + "/Sub.Dir");
            EXPECT_EQ(ps->path, "inner.stl");
            EXPECT_EQ(AsSTL(a)->directory, ps->directory);
        } else if (p->kind == OBJ_SLC) {
            EXPECT_EQ(AsSLC(p)->directory, wild);
            EXPECT_EQ(AsSLC(p)->path, "Tube.Slc");
        }
        FreeViewData(plain);
        FreeViewData(ahead);
    }
}

// The table of kinds: each loadable row is found by its extensions and its pattern,
// and the rows' menu ids are distinct.
TEST(FileArguments, EveryKindRowIsFoundByItsExtensionsAndPattern) {
    for (size_t i = 0; i < kFileKindCount; i++) {
        const FILE_KIND& k = kFileKinds[i];
        SCOPED_TRACE(k.menuLabel);
        for (size_t j = i + 1; j < kFileKindCount; j++) EXPECT_NE(k.menuId, kFileKinds[j].menuId);
        ASSERT_NE(k.pattern, nullptr);
        if (k.partFile) {
            EXPECT_EQ(k.read, nullptr);
            EXPECT_EQ(k.modes, 0u);
            continue;
        }
        EXPECT_NE(k.read, nullptr);
        // The mesh files of other programs load as STL objects; their kind's row is STL's.
        EXPECT_EQ(FileKindRow(k.kind), k.kind == OBJ_STL ? FileKindRowOfName("x.stl") : &k);
        EXPECT_EQ(FileKindOfMenu(k.menuId), &k);
        ASSERT_NE(k.extensions[0], nullptr);
        for (const char* const* e = k.extensions; *e; e++)
            EXPECT_EQ(FileKindRowOfName((std::string("dir/part.") + *e).c_str()), &k) << *e;
        EXPECT_EQ(FileKindOfName((std::string("x") + (k.pattern + 1)).c_str()), k.kind) << k.pattern;
    }
}
