// The readers print nothing: loading a shipped sample, or a copy of it cut short,
// writes no byte to standard output or standard error. What a reader has to say
// about a file is a report (recorded here); only the front ends print.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "formats/bff.h"
#include "formats/scene.h"
#include "formats/slc.h"
#include "formats/sli.h"
#include "formats/stlobj.h"
#include "formats/tests/test_sliced_reports.h"
#include "formats/vec.h"
#include "partfiles/drains.h"
#include "partfiles/rprtfile.h"

namespace {

// Points descriptors 1 and 2 at one file while it lives; Finish gives back what
// arrived and puts the descriptors back.
class Silence {
public:
    // Flushes the stdio buffers first so text already buffered goes to the real streams, not the
    // file. O_TRUNC empties the file for each Silence, and the temporary descriptor can be closed
    // because descriptors 1 and 2 now hold the file.
    explicit Silence(const std::string& path) : path_(path) {
        fflush(stdout);
        fflush(stderr);
        out_ = dup(1);
        err_ = dup(2);
        int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(fd, 1);
        dup2(fd, 2);
        close(fd);
    }
    // Puts the descriptors back if Finish was never called; after Finish, out_ is -1, so this call
    // does nothing.
    ~Silence() { Finish(); }
    // Flushes again before restoring so that stdio output still buffered from the loads lands in
    // the file. Then it reads the whole file, which holds stdout and stderr mixed.
    std::string Finish() {
        if (out_ < 0) return "";
        fflush(stdout);
        fflush(stderr);
        dup2(out_, 1);
        dup2(err_, 2);
        close(out_);
        close(err_);
        out_ = err_ = -1;
        std::vector<uint8_t> bytes = ReadBytes(path_);
        return std::string(bytes.begin(), bytes.end());
    }

private:
    std::string path_;
    // -1 means nothing is saved, either because the descriptors were already put back or because
    // none were taken.
    int out_ = -1, err_ = -1;
};

// Each loader wrapper ignores the reader's result. Only what gets printed matters here, and each
// object is freed whether or not the load succeeded.
void LoadStl(const std::string& p) { FreeSTLObj(LoadSTLobject(nullptr, p.c_str(), "", nullptr)); }
void LoadSlc(const std::string& p) {
    SLC_OBJ* o = NewSLCObj();
    LoadSLCObj(p.c_str(), o, nullptr, nullptr);
    FreeSLCObj(o);
}
void LoadSli(const std::string& p) {
    SLI_OBJ* o = NewSLIObj();
    LoadSLIObj(p.c_str(), o, nullptr);
    FreeSLIObj(o);
}
void LoadVec(const std::string& p) {
    VEC_OBJ* o = NewVECObj();
    LoadVECObj(p.c_str(), o, nullptr);
    FreeVECObj(o);
}
void LoadBff(const std::string& p) {
    BFF_OBJ* o = NewBFFObj();
    LoadBFFObj(p.c_str(), o, nullptr);
    FreeBFFObj(o);
}
void LoadPrt(const std::string& p) { FreePart(ReadPartFile(p.c_str())); }
void LoadDrains(const std::string& p) {
    if (FILE* f = fopen(p.c_str(), "r")) RemoveDrains(ReadDrainFile(f));  // closes f
}

// A small ASCII STL (no sample is one): a tetrahedron.
const char kAsciiStl[] =
    "solid tetra\n"
    "facet normal 0 0 -1\n outer loop\n  vertex 0 0 0\n  vertex 0 1 0\n  vertex 1 0 0\n endloop\nendfacet\n"
    "facet normal 0 -1 0\n outer loop\n  vertex 0 0 0\n  vertex 1 0 0\n  vertex 0 0 1\n endloop\nendfacet\n"
    "facet normal -1 0 0\n outer loop\n  vertex 0 0 0\n  vertex 0 0 1\n  vertex 0 1 0\n endloop\nendfacet\n"
    "facet normal 1 1 1\n outer loop\n  vertex 1 0 0\n  vertex 0 1 0\n  vertex 0 0 1\n endloop\nendfacet\n"
    "endsolid tetra\n";

}  // namespace

TEST(QuietReaders, SamplesWholeAndCutShortPrintNothing) {
    // sizeof counts the terminating NUL, so subtracting 1 keeps it out of the file.
    WriteBytes(OutPath("tetra.stl"), kAsciiStl, sizeof kAsciiStl - 1);
    struct Case {
        std::string path;
        std::function<void(const std::string&)> load;
    } cases[] = {
        {SamplePath("part.stl"), LoadStl},   {OutPath("tetra.stl"), LoadStl},
        {SamplePath("tube.slc"), LoadSlc},   {SamplePath("tube.sli"), LoadSli},
        {SamplePath("tube_bin.sli"), LoadSli}, {SamplePath("tube.v"), LoadVec},
        {SamplePath("tube.bff"), LoadBff},   {SamplePath("part.prt"), LoadPrt},
        {SamplePath("tube.prt"), LoadPrt},   {SamplePath("part.V_D"), LoadDrains},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes = ReadBytes(c.path);
        ASSERT_FALSE(bytes.empty()) << c.path;
        // If there is no '/', rfind gives npos and npos + 1 wraps to 0, so the whole path is used.
        const std::string name = c.path.substr(c.path.rfind('/') + 1);
        const std::string cut = OutPath(("cut_" + name).c_str());
        // The cut copy keeps the first half, rounded down: a 1001-byte sample gives 500 bytes.
        WriteBytes(cut, bytes.data(), bytes.size() / 2);

        ReportCapture reports;
        Silence quiet(OutPath("quiet_fds.txt"));
        c.load(c.path);
        // Counted between the two loads, so reports from the cut copy are allowed while the whole
        // file must produce none.
        const size_t wholeReports = reports.reports.size();
        c.load(cut);
        // Restores the streams before the EXPECTs, so gtest's own failure text goes to the
        // terminal and not into the captured output.
        const std::string printed = quiet.Finish();
        EXPECT_EQ(printed, "") << name;
        EXPECT_EQ(wholeReports, 0u) << name << ": a good file gets nothing said";
    }
}
