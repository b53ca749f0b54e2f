// `kelmo -repair IN... -o OUT` as a user runs it: broken cubes written at test time,
// repaired to files that `kelmo -check` (and admesh, when installed) finds clean; the
// switches; the exit statuses and the files named in failures.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "shell/tests/cli_fixture.h"

namespace {

std::string Dir() { return TestOutDir("repair"); }

// Writes ASCII STL. Nine significant digits round-trip any float, so a corner like 10.002f stays
// apart from 10.
void WriteStl(const std::string& name, const std::vector<Tri>& tris) {
    std::ofstream f(Dir() + "/" + name);
    f.precision(9);
    f << "solid " << name << "\n";
    for (const Tri& t : tris) {
        f << " facet normal 0 0 0\n  outer loop\n";
        for (const P& p : {t.a, t.b, t.c}) f << "   vertex " << p[0] << " " << p[1] << " " << p[2] << "\n";
        f << "  endloop\n endfacet\n";
    }
    f << "endsolid " << name << "\n";
}

// Standard output and error, in the fixtures' folder.
RunResult Exec(const std::string& cmd) { return RunShell("cd '" + Dir() + "' && " + cmd + " 2>&1"); }

RunResult Kelmo(const std::string& args) {
    return Exec("ZELLIBDIR='" KELMO_SOURCE_DIR "/lib' '" KELMO_BIN "' " + args);
}

// command -v exits 0 only when admesh is found on the PATH.
bool HaveAdmesh() { return Exec("command -v admesh >/dev/null").status == 0; }

// admesh's figures of a file that needs no mending: one part, and nothing fixed,
// removed, added or reversed. Empty when so, else what it found.
std::string AdmeshFindings(const std::string& file) {
    const RunResult r = Exec("admesh '" + file + "'");
    if (r.status != 0) return "admesh failed:\n" + r.out;
    // Each label is paired with the value a mended file must show, plus a flag for whether the
    // line appeared.
    struct {
        const char* label;
        long want;
        bool seen;
    } lines[] = {{"Number of parts", 1, false},   {"Degenerate facets", 0, false}, {"Edges fixed", 0, false},
                 {"Facets removed", 0, false},    {"Facets added", 0, false},      {"Facets reversed", 0, false},
                 {"Backwards edges", 0, false}};
    std::string findings;
    std::istringstream in(r.out);
    for (std::string l; std::getline(in, l);) {
        for (auto& x : lines) {
            // compare(0, length, label) is 0 only when the line starts with the label.
            if (l.compare(0, strlen(x.label), x.label) != 0) continue;
            const size_t colon = l.find(':');
            x.seen = true;
            // strtol reads the number after the colon: "Number of parts : 1" gives 1, which
            // passes. A line with no colon is reported as a finding.
            if (colon == std::string::npos || strtol(l.c_str() + colon + 1, nullptr, 10) != x.want)
                findings += l + "\n";
        }
    }
    // A label admesh never printed is also reported, so a change in its output is not taken as a
    // pass.
    for (const auto& x : lines)
        if (!x.seen) findings += std::string("no line ") + x.label + "\n";
    return findings;
}

}  // namespace

TEST(RepairCommand, BrokenCubesBecomeCleanFiles) {
    const std::vector<Tri> cube = Cube(10);
    std::vector<Tri> missing = cube, reversed = cube, duplicated = cube, insideOut = cube;
    // Removing one facet leaves a three-edge hole to be filled.
    missing.erase(missing.begin() + 3);
    // Swapping two corners reverses this facet's winding against its neighbours.
    std::swap(reversed[5].b, reversed[5].c);
    duplicated.push_back(cube[7]);
    // Facet 2 again, with a and b swapped: the same corners in reversed winding, counted as the
    // second duplicate.
    duplicated.push_back({cube[2].b, cube[2].a, cube[2].c});
    // Every facet is reversed, so the whole shell faces inward.
    for (Tri& t : insideOut) std::swap(t.b, t.c);
    const bool admesh = HaveAdmesh();
    if (!admesh) fprintf(stderr, "admesh not on the PATH: its check is skipped\n");
    struct Case {
        const char* file;
        std::vector<Tri> tris;
        const char* action;  // expected among the output lines
    } cases[] = {
        {"missing_facet.stl", missing, "  1 hole filled (1 facet added)"},
        {"reversed_facet.stl", reversed, "  1 facet flipped to agree with its shell"},
        {"duplicated_facets.stl", duplicated, "  2 duplicate facets dropped"},
        {"inside_out.stl", insideOut, "  1 shell turned outward"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        WriteStl(c.file, c.tris);
        const std::string out = std::string("fixed_") + c.file;
        const RunResult r = Kelmo(std::string("-repair ") + c.file + " -o " + out);
        EXPECT_EQ(r.status, 0) << r.out;
        // The report line names the input and the output file.
        EXPECT_NE(r.out.find(std::string(c.file) + ": repaired into " + out + "\n"), std::string::npos) << r.out;
        // The action must be found as a whole line, with a newline on each side.
        EXPECT_NE(r.out.find("\n" + std::string(c.action) + "\n"), std::string::npos) << r.out;
        EXPECT_NE(r.out.find("  defects "), std::string::npos) << r.out;
        const RunResult check = Kelmo("-check " + out);
        EXPECT_EQ(check.status, 0) << check.out;
        EXPECT_NE(check.out.find("\nDefects: 0\n"), std::string::npos) << check.out;
        EXPECT_NE(check.out.find("\nVolume: 1000.0000\n"), std::string::npos) << check.out;
        // Skipped when admesh is not on the PATH. The braces keep the EXPECT inside the if.
        if (admesh) { EXPECT_EQ(AdmeshFindings(out), "") << out; }
    }
}

TEST(RepairCommand, SwitchesAndSeveralFiles) {
    // Corners off by less than the tolerance: stitched only with -tolerance.
    std::vector<Tri> off = Cube(10);
    // From facet 6 on, the corner at (10, 10, 10) is moved 0.002 along x, so that point exists in
    // two places about 0.002 apart.
    for (size_t i = 6; i < off.size(); i++)
        for (P* p : {&off[i].a, &off[i].b, &off[i].c})
            if ((*p)[0] == 10 && (*p)[1] == 10 && (*p)[2] == 10) (*p)[0] = 10.002f;
    WriteStl("off.stl", off);
    // A tolerance of 0.01 covers the 0.002 gap; the run is expected to report 4 corners stitched.
    RunResult r = Kelmo("-repair off.stl -o off_fixed.stl -tolerance 0.01");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("\n  4 corners stitched\n"), std::string::npos) << r.out;
    r = Kelmo("-repair off.stl -o off_exact.stl");
    // Without -tolerance the moved corners stay apart and nothing is stitched.
    EXPECT_EQ(r.out.find("corners stitched"), std::string::npos) << r.out;

    // A stray facet: left open (exit 2, named) unless small shells are dropped.
    std::vector<Tri> stray = Cube(10);
    // A single triangle far from the cube forms a shell of its own with three open edges.
    stray.push_back({{50, 50, 50}, {51, 50, 50}, {50, 51, 50}});
    WriteStl("stray.stl", stray);
    r = Kelmo("-repair stray.stl -o stray_kept.stl");
    EXPECT_EQ(r.status, 2) << r.out;
    EXPECT_NE(r.out.find("  defects remain: 3 open edges\n"), std::string::npos) << r.out;
    // With -drop-shells-under 2, the one-facet shell is dropped and the cube alone is left,
    // closed.
    r = Kelmo("-repair stray.stl -o stray_fixed.stl -drop-shells-under 2");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("\n  1 small shell dropped (1 facet)\n"), std::string::npos) << r.out;

    // Several files into a folder, each under its own name; the input replaced in place.
    mkdir((Dir() + "/many").c_str(), 0755);
    WriteStl("one.stl", Cube(10));
    // With -o naming a folder, each input is written under its own name inside it.
    r = Kelmo("-repair off.stl stray.stl -o many -tolerance 0.01");
    EXPECT_EQ(r.status, 2) << r.out;  // the stray facet stays
    EXPECT_EQ(Kelmo("-check many/off.stl").status, 0);
    EXPECT_EQ(Kelmo("-check many/stray.stl").status, 2);
    // Over two jobs: the same output, in the files' order.
    RunResult one = Kelmo("-repair off.stl stray.stl one.stl -o many -tolerance 0.01 -jobs 1");
    RunResult two = Kelmo("-repair off.stl stray.stl one.stl -o many -tolerance 0.01 -jobs 2");
    EXPECT_EQ(two.status, one.status);
    EXPECT_EQ(two.out, one.out);
    // Input and output are the same file, which the report marks as replaced whole.
    r = Kelmo("-repair one.stl -o one.stl");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("one.stl: repaired into one.stl (the input, replaced whole)\n"), std::string::npos) << r.out;
}

TEST(RepairCommand, FailuresNameTheFile) {
    WriteStl("ok.stl", Cube(10));
    struct Case {
        const char* args;
        int status;
        const char* says;
    } cases[] = {
        {"-repair no_such_file.stl -o x.stl", 1, "no_such_file.stl: cannot be read"},
        {"-repair ok.stl -o no_such_folder/x.stl", 1, "no_such_folder/x.stl: cannot be written"},
        {"-repair ok.stl -o many/x.stl -drop-shells-under 2 ../repair/no_such.stl", 2, "-o names an existing folder"},
        {"-repair ok.slc -o x.slc", 1, "ok.slc: not an STL file"},
        {"-repair ok.stl", 2, "-repair needs -o OUT"},
        {"-repair ok.stl -o x.stl -tolerance wide", 2, "-tolerance needs a distance"},
        {"-repair ok.stl -o x.stl -drop-shells-under -3", 2, "-drop-shells-under needs a count"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        const RunResult r = Kelmo(c.args);
        // Status 1 is for files that cannot be read or written, and 2 is for command-line errors.
        EXPECT_EQ(r.status, c.status) << r.out;
        EXPECT_NE(r.out.find(c.says), std::string::npos) << r.out;
    }
}
