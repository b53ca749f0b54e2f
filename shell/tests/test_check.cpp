// The preflight check as a user runs it: `kelmo -check [-json] FILE...` on small
// fixtures with known defects, written at test time.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "shell/tests/cli_fixture.h"

namespace {

// Every fixture is written to, and every check runs in, this one directory, so the file names in
// the cases work as relative paths.
std::string Dir() { return TestOutDir("check"); }

// Writes an ASCII STL of the facets in order and returns its full path. Each stored normal is the
// cross product (b − a) × (c − a), not normalised, so it always agrees with the winding. For
// example, (0,0,0), (1,0,0), (0,1,0) gives u = (1,0,0), w = (0,1,0) and normal (0,0,1).
std::string WriteStl(const std::string& name, const std::vector<Tri>& tris) {
    std::string path = Dir() + "/" + name;
    std::ofstream f(path);
    f << "solid " << name << "\n";
    for (const Tri& t : tris) {
        P u{t.b[0] - t.a[0], t.b[1] - t.a[1], t.b[2] - t.a[2]};
        P w{t.c[0] - t.a[0], t.c[1] - t.a[1], t.c[2] - t.a[2]};
        P n{u[1] * w[2] - u[2] * w[1], u[2] * w[0] - u[0] * w[2], u[0] * w[1] - u[1] * w[0]};
        f << " facet normal " << n[0] << " " << n[1] << " " << n[2] << "\n  outer loop\n";
        for (const P& p : {t.a, t.b, t.c}) f << "   vertex " << p[0] << " " << p[1] << " " << p[2] << "\n";
        f << "  endloop\n endfacet\n";
    }
    f << "endsolid " << name << "\n";
    return path;
}

// Binary STL; the normals of the facets listed in against are stored reversed.
std::string WriteBinaryStl(const std::string& name, const std::vector<Tri>& tris, std::vector<size_t> against) {
    std::string path = Dir() + "/" + name;
    // The binary format starts with an 80-byte header whose content is ignored, then a 32-bit
    // facet count.
    std::string b(80, ' ');
    // Bytes are appended low byte first, so the file is little-endian whatever the host's byte
    // order.
    auto put32 = [&b](uint32_t v) {
        for (int k = 0; k < 4; k++) b.push_back(char((v >> (8 * k)) & 0xff));
    };
    // memcpy takes the float's IEEE bit pattern without the aliasing a pointer cast would need.
    auto putf = [&](float f) {
        uint32_t v;
        memcpy(&v, &f, 4);
        put32(v);
    };
    put32(uint32_t(tris.size()));
    for (size_t i = 0; i < tris.size(); i++) {
        const Tri& t = tris[i];
        P u{t.b[0] - t.a[0], t.b[1] - t.a[1], t.b[2] - t.a[2]};
        P w{t.c[0] - t.a[0], t.c[1] - t.a[1], t.c[2] - t.a[2]};
        P n{u[1] * w[2] - u[2] * w[1], u[2] * w[0] - u[0] * w[2], u[0] * w[1] - u[1] * w[0]};
        // std::count is nonzero when i appears anywhere in against, so a repeated index still
        // reverses the normal only once.
        const float sign = std::count(against.begin(), against.end(), i) ? -1.0f : 1.0f;
        // Only the normal is negated; the vertices keep their order, so the winding and the stored
        // normal disagree.
        for (float c : n) putf(sign * c);
        for (const P& p : {t.a, t.b, t.c})
            for (float c : p) putf(c);
        // Each record ends with a two-byte attribute count left at zero, making 50 bytes per
        // facet: 12 floats of 4 bytes plus 2.
        b += std::string(2, '\0');
    }
    std::ofstream(path, std::ios::binary) << b;
    return path;
}

// Lines of out that start with prefix.
int CountLines(const std::string& out, const std::string& prefix) {
    // Searching for "\n" + prefix counts only matches at the start of a line. The first line has
    // no newline before it, so it is tested separately with compare. For example, "Shells:
    // 1\nX\nShells: 2" gives 1 from the loop plus 1 = 2.
    int n = 0;
    // at++ moves past the match just found, so the next find cannot return the same place.
    for (size_t at = 0; (at = out.find("\n" + prefix, at)) != std::string::npos; at++) n++;
    return n + (out.compare(0, prefix.size(), prefix) == 0);
}

// args is pasted unquoted into the shell line, so several switches and file names separate into
// words. Standard error is discarded, so out holds standard output only.
RunResult Check(const std::string& args) {
    return RunShell("cd '" + Dir() + "' && ZELLIBDIR='" KELMO_SOURCE_DIR "/lib' '" KELMO_BIN "' -check " + args +
                " 2>/dev/null");
}

// The vector is taken by value, so the caller's copy is untouched; i must be below its size.
std::vector<Tri> Without(std::vector<Tri> t, size_t i) {
    t.erase(t.begin() + long(i));
    return t;
}
std::vector<Tri> Plus(std::vector<Tri> a, const std::vector<Tri>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}
std::vector<Tri> Loose(int n) {  // n separate unit facets along x
    std::vector<Tri> t;
    // The facets are 2 apart, so none shares a vertex. Facet i spans x from 2i to 2i + 1 with area
    // 0.5; facet 99 spans 198 to 199, as in the expected "Shell 100" line.
    for (int i = 0; i < n; i++) t.push_back({{2.0f * i, 0, 0}, {2.0f * i + 1, 0, 0}, {2.0f * i, 1, 0}});
    return t;
}
std::vector<Tri> InsideOut(std::vector<Tri> t) {
    // Swapping b and c reverses the winding of every facet. The shell stays closed but encloses
    // negative volume, hence the expected −1000.
    for (Tri& f : t) std::swap(f.b, f.c);
    return t;
}
std::vector<Tri> Flipped(std::vector<Tri> t, size_t i) {
    // Only facet i is reversed. Its three edges now run the same way as those of its neighbours,
    // hence "flipped edges: 3" with no open edges.
    std::swap(t[i].b, t[i].c);
    return t;
}

}  // namespace

TEST(PreflightCheck, DefectCountsFitAndExitStatusOfTheFixtures) {
    std::vector<Tri> cube = Cube(10);
    std::vector<Tri> zeroArea = cube;
    // The three points are collinear, so WriteStl stores a zero normal for this facet.
    zeroArea.push_back({{0, 0, 0}, {5, 0, 0}, {10, 0, 0}});  // on an edge: zero area, no new edges closed
    // Status 0 means no findings and 2 means findings. The inches case follows from 1.5 × 25.4 =
    // 38.1 mm per side.
    struct Case {
        const char* file;
        std::vector<Tri> tris;
        int status;
        std::vector<std::string> lines;  // expected among the output lines
    } cases[] = {
        {"cube.stl", cube, 0, {"Defects: 0", "Shells: 1", "Fits: KB (smallest machine: KA)"}},
        {"missing.stl", Without(cube, 3), 2, {"  open edges: 3", "Shells: 1"}},
        {"flipped.stl", Flipped(cube, 5), 2, {"  flipped edges: 3", "  open edges: 0"}},
        {"two_shells.stl", Plus(cube, Cube(10, {20, 0, 0})), 0,
         {"Defects: 0", "Shells: 2",
          "  Shell 1: 12 facets, volume 1000.0000, area 600.0000, extents X 0.0000 10.0000 Y 0.0000 10.0000 Z 0.0000 10.0000, closed",
          "  Shell 2: 12 facets, volume 1000.0000, area 600.0000, extents X 20.0000 30.0000 Y 0.0000 10.0000 Z 0.0000 10.0000, closed"}},
        {"inside_out.stl", InsideOut(cube), 2,
         {"Defects: 1", "  inside-out shells: 1",
          "  Shell 1: 12 facets, volume -1000.0000, area 600.0000, extents X 0.0000 10.0000 Y 0.0000 10.0000 Z 0.0000 10.0000, closed, inside out"}},
        {"nested.stl", Plus(Cube(30), Cube(10, {10, 10, 10})), 2,
         {"  overlapping shells: 1", "  intersecting facets: 0", "Shells: 2"}},
        {"corner.stl", Plus(cube, Cube(10, {10, 10, 10})), 2, {"Defects: 1", "  non-manifold vertices: 1"}},
        {"loose.stl", Loose(101), 2, {"Shells: 101", "  Shell 100: 1 facets, volume 0.0000, area 0.5000, "
                                      "extents X 198.0000 199.0000 Y 0.0000 1.0000 Z 0.0000 0.0000, open",
                                      "  (100 of 101 shells listed)"}},
        {"shared_edge.stl", Plus(cube, Cube(10, {10, 10, 0})), 2, {"  non-manifold edges: 1", "  open edges: 0"}},
        {"duplicate.stl", Plus(cube, {cube[7]}), 2, {"  duplicate facets: 1"}},
        {"zero_area.stl", zeroArea, 2, {"  degenerate facets: 1"}},
        {"too_big.stl", Cube(300), 2, {"Defects: 0", "Does not fit KB: too big by X 39.6500 mm Y 39.6500 mm Z 39.6500 mm; fits KC"}},
        {"inches.stl", Cube(1.5f), 0, {"Units: looks like inches; converted size X 38.1000 Y 38.1000 Z 38.1000 mm, fits KA"}},
        {"few_mm.stl", Cube(3), 0, {"Defects: 0", "Fits: KB (smallest machine: KA)"}},
    };
    // Each case writes its file and then checks it. An expected line must have a newline on both
    // sides, so it must match a whole line that is neither the first nor the last of the output.
    for (const Case& c : cases) {
        WriteStl(c.file, c.tris);
        RunResult r = Check(c.file);
        EXPECT_EQ(r.status, c.status) << c.file << "\n" << r.out;
        for (const std::string& l : c.lines)
            EXPECT_NE(r.out.find("\n" + l + "\n"), std::string::npos) << c.file << ": " << l << "\n" << r.out;
    }
    EXPECT_EQ(Check("missing.stl no_such_file.stl").status, 1);  // a failed load outranks findings
}

TEST(PreflightCheck, JsonIsOneDocumentWithTheSameFigures) {
    WriteStl("j_cube.stl", Cube(10));
    WriteStl("j_missing.stl", Without(Cube(10), 0));
    // Both files go into one run, and the findings of j_missing make the whole run's status 2.
    RunResult r = Check("-json j_cube.stl j_missing.stl");
    ASSERT_EQ(r.status, 2) << r.out;
    nlohmann::json doc = nlohmann::json::parse(r.out);  // throws on anything but one document
    // The objects come in command-line order, which the indexes 0 and 1 below rely on.
    ASSERT_EQ(doc["objects"].size(), 2u);
    EXPECT_EQ(doc["status"], 2);
    EXPECT_EQ(doc["machine"], "KB");
    EXPECT_EQ(doc["units"], "mm");
    const auto& cube = doc["objects"][0];
    EXPECT_EQ(cube["name"], "j_cube.stl");
    EXPECT_EQ(cube["triangles"], 12);
    // The object volume is allowed 1e-3 and the shell figures 1e-9; both are compared against
    // exact cube values.
    EXPECT_NEAR(cube["volume"].get<double>(), 1000.0, 1e-3);
    EXPECT_EQ(cube["closed"], true);
    EXPECT_EQ(cube["fit"]["fits"], true);
    EXPECT_EQ(cube["fit"]["smallestMachine"], "KA");
    // A part already in millimetres gives a null hint rather than an absent key or a string.
    EXPECT_TRUE(cube["fit"]["unitsHint"].is_null());
    const auto& missing = doc["objects"][1];
    // Removing one facet of the cube leaves its three edges with no partner.
    EXPECT_EQ(missing["defects"]["open edges"], 3);
    EXPECT_EQ(missing["closed"], false);
    EXPECT_EQ(cube["shellCount"], 1);
    ASSERT_EQ(cube["shells"].size(), 1u);
    EXPECT_EQ(cube["shells"][0]["facets"], 12);
    EXPECT_NEAR(cube["shells"][0]["volume"].get<double>(), 1000.0, 1e-9);
    EXPECT_NEAR(cube["shells"][0]["area"].get<double>(), 600.0, 1e-9);
    // Extents of each axis are a [min, max] pair; this cube spans z from 0 to 10.
    EXPECT_EQ(cube["shells"][0]["extents"]["z"], nlohmann::json({0.0, 10.0}));
    EXPECT_EQ(cube["shells"][0]["closed"], true);
    EXPECT_EQ(cube["shells"][0]["insideOut"], false);
    EXPECT_EQ(missing["shells"][0]["closed"], false);
    // Places: edges by their ends, facets by a point; every kind is listed.
    const auto& open = missing["places"]["open edges"];
    ASSERT_EQ(open.size(), 3u);
    EXPECT_EQ(open[0]["a"].size(), 3u);
    EXPECT_EQ(open[0]["b"].size(), 3u);
    // An open edge has no second facet, and the test expects "other" to be null rather than
    // missing.
    EXPECT_TRUE(open[0]["other"].is_null());
    EXPECT_EQ(missing["places"]["intersecting facets"].size(), 0u);
    // One "places" key per defect kind, kept even when the count is zero.
    EXPECT_EQ(cube["places"].size(), cube["defects"].size());

    // The second cube reaches halfway into the first. Unlike the nested case, their faces cross,
    // so intersecting facets are expected as well as the overlap.
    WriteStl("j_overlap.stl", Plus(Cube(10), Cube(10, {5, 5, 5})));
    r = Check("-json j_overlap.stl");
    ASSERT_EQ(r.status, 2) << r.out;
    doc = nlohmann::json::parse(r.out);
    const auto& both = doc["objects"][0];
    EXPECT_EQ(both["defects"]["overlapping shells"], 1);
    EXPECT_GT(both["defects"]["intersecting facets"].get<int>(), 0);
    const auto& over = both["places"]["overlapping shells"];
    ASSERT_EQ(over.size(), 1u);
    // Plus puts the first cube's 12 facets first, so facet 0 belongs to the first shell and facet
    // 12 is the first facet of the second.
    EXPECT_EQ(over[0]["facet"], 0);
    EXPECT_EQ(over[0]["other"], 12);
    // The place is the first corner of facet 0, which is (0,0,0) in Cube.
    EXPECT_EQ(over[0]["at"], nlohmann::json({0.0, 0.0, 0.0}));
    EXPECT_EQ(both["places"]["intersecting facets"][0]["at"].size(), 3u);
    EXPECT_EQ(doc["all"]["kind"], "all");
}

// admesh counts, per facet, edges with no exactly matching neighbour; on fixtures
// without non-manifold edges that sum is our open-edge count.
TEST(PreflightCheck, OpenEdgesAgreeWithAdmesh) {
    // The output is exactly "yes\n" only when command -v finds admesh on PATH.
    if (RunShell("command -v admesh >/dev/null 2>&1 && echo yes").out != "yes\n") GTEST_SKIP() << "admesh not installed";
    struct Case {
        const char* file;
        std::vector<Tri> tris;
    } cases[] = {
        {"a_missing.stl", Without(Cube(10), 3)},
        {"a_two_missing.stl", Without(Without(Cube(10), 3), 6)},
        {"a_cube.stl", Cube(10)},
    };
    for (const Case& c : cases) {
        std::string path = WriteStl(c.file, c.tris);
        RunResult a = RunShell("admesh '" + path + "' 2>&1");
        long sum = 0;
        // Each of the three admesh lines counts facets having k unmatched edges, so k times that
        // count adds up the edges. With one facet removed, three neighbours each have 1 unmatched
        // edge, giving 3.
        for (int k = 1; k <= 3; k++) {
            std::string key = "Facets with " + std::to_string(k) + " disconnected edge";
            size_t at = a.out.find(key);
            ASSERT_NE(at, std::string::npos) << a.out;
            // The number is read from just after the first colon following the key.
            sum += k * std::stol(a.out.substr(a.out.find(':', at) + 1));
        }
        RunResult r = Check(std::string("-json ") + c.file);
        nlohmann::json doc = nlohmann::json::parse(r.out);
        EXPECT_EQ(doc["objects"][0]["defects"]["open edges"].get<long>(), sum) << c.file;
    }
}

// Stored normals are judged as the file has them; a binary file keeps them too.
TEST(PreflightCheck, StoredNormalsAgainstTheWindingAreCounted) {
    // Facets 0, 4 and 7 get reversed normals, so exactly three stored normals disagree with the
    // winding.
    WriteBinaryStl("bad_normals.stl", Cube(10), {0, 4, 7});
    WriteBinaryStl("good_normals.stl", Cube(10), {});
    RunResult r = Check("bad_normals.stl");
    EXPECT_EQ(r.status, 2) << r.out;
    EXPECT_NE(r.out.find("\n  stored normals against the winding: 3\n"), std::string::npos) << r.out;
    // The vertex order is untouched, so the edges between facets still agree.
    EXPECT_NE(r.out.find("\n  flipped edges: 0\n"), std::string::npos) << r.out;
    r = Check("good_normals.stl");
    EXPECT_EQ(r.status, 0) << r.out;
}

// A part drawn with its corners a little apart closes with a join tolerance.
TEST(PreflightCheck, ToleranceJoinsNearCorners) {
    std::vector<Tri> cube = Cube(10);
    cube[0].a[0] += 0.001f;  // (0,0,0) of one facet moved by 1 micrometre
    WriteStl("near.stl", cube);
    // Without a tolerance the moved corner no longer meets its neighbours, so edges are open and
    // the status is 2.
    EXPECT_EQ(Check("near.stl").status, 2);
    // A tolerance of 0.01 exceeds the 0.001 offset, so the corners are treated as one and the cube
    // closes.
    RunResult r = Check("-tolerance 0.01 near.stl");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("\n  open edges: 0\n"), std::string::npos) << r.out;
    EXPECT_EQ(Check("-tolerance -1 near.stl").status, 2);  // a usage error
}

// When nothing loaded "All" says so and names what failed.
TEST(PreflightCheck, AllNamesTheFailedFiles) {
    RunResult r = Check("no_such_file.stl");
    EXPECT_EQ(r.status, 1);
    // With no part loaded, the fit line still appears but says it was not checked.
    EXPECT_NE(r.out.find("\nFits: not checked (no part loaded)\n"), std::string::npos) << r.out;
    // No slice-units text is printed when nothing loaded.
    EXPECT_EQ(r.out.find("slice units"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\nFailed: no_such_file.stl: Unable to open stl file for read"), std::string::npos) << r.out;
}

// Many files over several jobs: the same result as one job, in the files' order.
class BatchCheck : public ::testing::Test {
protected:
    std::string files;  // the command line's file names
    // The number of names on the command line, including the one that is never written.
    int count = 0;
    void SetUp() override {
        // Cube i has side 5 + i and starts at x = 20i, so no two cubes touch. Files 1, 5 and 9
        // lose a facet, and 2, 6 and 10 have one flipped.
        for (int i = 0; i < 12; i++) {
            std::string name = "batch_" + std::to_string(i) + ".stl";
            std::vector<Tri> t = Cube(float(5 + i), {float(20 * i), 0, 0});
            if (i % 4 == 1) t = Without(t, 2);
            if (i % 4 == 2) t = Flipped(t, 3);
            WriteStl(name, t);
            files += " " + name;
            // batch_missing.stl is listed after batch_5 but never written, so it fails to load in
            // the middle of the list.
            if (i == 5) files += " batch_missing.stl";
        }
        // 12 written files plus the missing one.
        count = 13;
    }
};

TEST_F(BatchCheck, TwoJobsGiveTheTextAndJsonOfOne) {
    RunResult one = Check("-jobs 1" + files);
    RunResult two = Check("-jobs 2" + files);
    // The load failure outranks the findings, so both runs end with status 1.
    EXPECT_EQ(one.status, 1);
    EXPECT_EQ(two.status, 1);
    EXPECT_EQ(two.out, one.out);
    // One "Shells: " line per loaded file; the failed file adds none.
    EXPECT_EQ(CountLines(one.out, "Shells: "), 12);
    EXPECT_NE(one.out.find("\nFailed: batch_missing.stl: "), std::string::npos) << one.out;
    // "All" sums the files: 12 cubes of 12 triangles, x from 0 to 20 * 11 + 16.
    EXPECT_NE(one.out.find("\nAll\nExtents:\nX: 236.0000  min: 0.0000  max: 236.0000\n"), std::string::npos)
        << one.out;
    RunResult j1 = Check("-json -jobs 1" + files), j2 = Check("-json -jobs 2" + files);
    EXPECT_EQ(j2.out, j1.out);
    nlohmann::json doc = nlohmann::json::parse(j1.out);
    EXPECT_EQ(doc["objects"].size(), 12u);
    // The failed file does not take an index in "objects", so index 6 is still batch_6.
    EXPECT_EQ(doc["objects"][6]["name"], "batch_6.stl");
    // Files 1, 5 and 9 each lack one of their 12 triangles, giving 144 − 3.
    EXPECT_EQ(doc["all"]["triangles"], 12 * 12 - 3);
    ASSERT_EQ(doc["failed"].size(), 1u);
    EXPECT_EQ(doc["failed"][0]["name"], "batch_missing.stl");
    EXPECT_NE(doc["failed"][0]["reason"].get<std::string>().find("Unable to open stl file for read"),
              std::string::npos);
    EXPECT_EQ(doc["loadFailures"], 1);
}

TEST_F(BatchCheck, JsonLinesGiveOneObjectPerFile) {
    RunResult r = Check("-jsonl -jobs 2" + files);
    EXPECT_EQ(r.status, 1);
    std::istringstream lines(r.out);
    std::map<std::string, nlohmann::json> byName;
    for (std::string line; std::getline(lines, line);) {
        // Each line is parsed alone, so the order of the lines does not matter here; only the
        // names do.
        nlohmann::json j = nlohmann::json::parse(line);  // throws unless one object per line
        byName[j["name"].get<std::string>()] = j;
    }
    // All 13 names appear, the failed file included, each on its own line.
    ASSERT_EQ(byName.size(), size_t(count));
    EXPECT_EQ(byName["batch_0.stl"]["status"], "ok");
    EXPECT_EQ(byName["batch_1.stl"]["status"], "findings");
    EXPECT_EQ(byName["batch_1.stl"]["objects"][0]["defects"]["open edges"], 3);
    EXPECT_EQ(byName["batch_2.stl"]["status"], "findings");
    EXPECT_FALSE(byName["batch_0.stl"].contains("reason"));
    const nlohmann::json& missing = byName["batch_missing.stl"];
    EXPECT_EQ(missing["status"], "failed");
    // The reason for a failed file includes that file's name.
    EXPECT_NE(missing["reason"].get<std::string>().find("batch_missing.stl"), std::string::npos);
    EXPECT_TRUE(missing["objects"].empty());
}

namespace {

// A closed tube about z of n segments, wall from radius r to R, height h, wound outwards.
std::vector<Tri> Tube(int n, float R, float r, float h) {
    // i % n maps index n back to 0. The last segment therefore reuses the exact coordinates of the
    // first, and the ring closes without a seam.
    auto p = [&](float rad, int i, float z) {
        const double a = 2 * M_PI * (i % n) / n;
        return P{float(rad * std::cos(a)), float(rad * std::sin(a)), z};
    };
    std::vector<Tri> t;
    for (int i = 0; i < n; i++) {
        // Each segment adds 8 facets: two for the outer wall, two for the inner wall with reversed
        // winding, then two for the top and two for the bottom. 64 segments make 512 facets.
        t.push_back({p(R, i, 0), p(R, i + 1, 0), p(R, i + 1, h)}), t.push_back({p(R, i, 0), p(R, i + 1, h), p(R, i, h)});
        t.push_back({p(r, i, 0), p(r, i + 1, h), p(r, i + 1, 0)}), t.push_back({p(r, i, 0), p(r, i, h), p(r, i + 1, h)});
        t.push_back({p(R, i, h), p(R, i + 1, h), p(r, i + 1, h)}), t.push_back({p(R, i, h), p(r, i + 1, h), p(r, i, h)});
        t.push_back({p(R, i, 0), p(r, i + 1, 0), p(R, i + 1, 0)}), t.push_back({p(R, i, 0), p(r, i, 0), p(r, i + 1, 0)});
    }
    return t;
}

}  // namespace

// A tube of 1 mm wall (outer radius 10, inner 9) against minimum walls around it: from
// the switch, and from the machine's configuration key.
TEST(PreflightCheck, ThinWallsBelowTheMinimumAreFindings) {
    WriteStl("tube.stl", Tube(64, 10, 9, 20));
    const RunResult byDefault = Check("tube.stl");  // the default minimum: 0.5 mm
    EXPECT_EQ(byDefault.status, 0) << byDefault.out;
    EXPECT_EQ(byDefault.out.find("Thin walls"), std::string::npos) << byDefault.out;
    // 0.9 mm is below the 1 mm wall, so no finding.
    EXPECT_EQ(Check("-min-wall 0.9 tube.stl").status, 0);
    const RunResult thin = Check("-min-wall 1.2 tube.stl");
    EXPECT_EQ(thin.status, 2) << thin.out;
    // The expected 256 equals the four side facets (outer and inner) of each of the 64 segments.
    EXPECT_NE(thin.out.find("\nThin walls: 256 facets below 1.2 mm (thinnest 0.99"), std::string::npos) << thin.out;
    EXPECT_EQ(Check("-min-wall 0 -min-wall 1.2 tube.stl").status, 2);  // the last one counts
    EXPECT_EQ(Check("-min-wall 1.2 -min-wall 0 tube.stl").status, 0);  // 0: not checked
    EXPECT_EQ(Check("-min-wall x tube.stl").status, 2);               // usage
    // A negative minimum gives no standard output at all.
    EXPECT_EQ(Check("-min-wall -1 tube.stl").out, "");

    const RunResult json = Check("-json -min-wall 1.2 tube.stl");
    const nlohmann::json walls = nlohmann::json::parse(json.out)["objects"][0]["thinWalls"];
    EXPECT_FLOAT_EQ(walls["minimum"].get<float>(), 1.2f);
    EXPECT_EQ(walls["facets"], 256);
    EXPECT_NEAR(walls["thinnest"].get<double>(), 1.0, 0.01);
    const nlohmann::json at = walls["at"];
    ASSERT_EQ(at.size(), 3u);
    // The point is in the xy plane, so its distance from the z axis must lie between the inner and
    // outer radii.
    const double radius = std::hypot(at[0].get<double>(), at[1].get<double>());
    EXPECT_TRUE(radius > 8.9 && radius < 10.0) << at;  // on the wall
    // A minimum of 0 turns the check off, and thinWalls becomes null.
    EXPECT_EQ(nlohmann::json::parse(Check("-json -min-wall 0 tube.stl").out)["objects"][0]["thinWalls"], nullptr);

    // The configured machine's key, in a configuration file of the current directory.
    const std::string dir = Dir() + "/walls";
    mkdir(dir.c_str(), 0755);
    // minWallKB applies here and minWallKA = 0 disables the check for KA. The file is read from
    // the working directory of the run.
    std::ofstream(dir + "/lotwarden.cnf") << "MachineType = 2\nunits = \"mm\"\nminWallKB = 1.2\nminWallKA = 0\n";
    WriteStl("walls/tube.stl", Tube(64, 10, 9, 20));
    // Unlike Check, this run sets no ZELLIBDIR and runs inside the walls directory.
    const std::string run = "cd '" + dir + "' && '" KELMO_BIN "' -check ";
    EXPECT_EQ(RunShell(run + "tube.stl 2>/dev/null").status, 2);
    // The switch overrides the configured minimum.
    EXPECT_EQ(RunShell(run + "-min-wall 0.9 tube.stl 2>/dev/null").status, 0);
    std::ofstream(dir + "/lotwarden.cnf") << "MachineType = 1\nunits = \"mm\"\nminWallKB = 1.2\nminWallKA = 0\n";
    // MachineType = 1 selects KA, whose minimum is 0.
    EXPECT_EQ(RunShell(run + "tube.stl 2>/dev/null").status, 0);  // KA: not checked
}
