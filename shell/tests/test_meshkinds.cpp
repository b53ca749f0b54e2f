// The command-line front ends on 3MF, OBJ and PLY files as a user runs them: one part
// written at test time as STL, 3MF, OBJ and PLY gives the same figures under -query;
// -check and -repair take an OBJ.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "formats/meshio.h"
#include "shell/tests/cli_fixture.h"

namespace {

// A cube of side 10 at (5, 0, 2), facets wound outwards; its corners each once.
const P kCorners[8] = {{5, 0, 2}, {15, 0, 2}, {15, 10, 2}, {5, 10, 2},
                       {5, 0, 12}, {15, 0, 12}, {15, 10, 12}, {5, 10, 12}};
// Each row is three indexes into kCorners, two triangles per face. Removing row 3, {4, 6, 7},
// leaves its three edges 4-6, 6-7 and 7-4 open.
const int kFacets[12][3] = {{0, 2, 1}, {0, 3, 2}, {4, 5, 6}, {4, 6, 7}, {0, 1, 5}, {0, 5, 4},
                            {1, 2, 6}, {1, 6, 5}, {2, 3, 7}, {2, 7, 6}, {3, 0, 4}, {3, 4, 7}};

// Every Kelmo run changes into this folder, so the bare file names used below resolve here.
std::string Dir() { return TestOutDir("meshkinds"); }

void Put(const std::string& name, const std::string& bytes) {
    // The temporary stream is flushed and closed at the end of this statement. Binary mode writes
    // the bytes unchanged.
    std::ofstream(Dir() + "/" + name, std::ios::binary) << bytes;
}
template <class T>
void Append(std::string* s, const T& v) {
    // Copies the object's raw bytes in host byte order. The binary STL record and the PLY body are
    // both built this way.
    s->append(reinterpret_cast<const char*>(&v), sizeof v);
}

// The cube as each kind, the facet skip left out (-1: none).
void WriteCube(const std::string& base, int skip) {
    // A binary STL starts with an 80-byte header and then a uint32 facet count: 12 for the whole
    // cube, 11 when one facet is skipped.
    std::string stl(80, ' '), obj, plyBody;
    Append(&stl, uint32_t(skip < 0 ? 12 : 11));
    for (const P& c : kCorners) {
        // std::to_string gives six decimals, for example "5.000000". OBJ indexes count from 1,
        // hence the +1 on the face line.
        obj += "v " + std::to_string(c[0]) + " " + std::to_string(c[1]) + " " + std::to_string(c[2]) + "\n";
        for (float f : c) Append(&plyBody, f);
    }
    // Three VERTEX entries per kept facet, so tris.size() / 3 is the facet count written into the
    // PLY header, and the array is what Write3MF receives.
    std::vector<VERTEX> tris;
    for (int t = 0; t < 12; t++) {
        if (t == skip) continue;
        const int* f = kFacets[t];
        // Each STL record is a zero normal, three corners and a uint16 attribute: 12 + 36 + 2 = 50
        // bytes.
        for (float n : {0.0f, 0.0f, 0.0f}) Append(&stl, n);
        for (int k = 0; k < 3; k++) {
            for (float x : kCorners[f[k]]) Append(&stl, x);
            tris.push_back(VERTEX{kCorners[f[k]][0], kCorners[f[k]][1], kCorners[f[k]][2]});
        }
        Append(&stl, uint16_t(0));
        obj += "f " + std::to_string(f[0] + 1) + " " + std::to_string(f[1] + 1) + " " + std::to_string(f[2] + 1) + "\n";
        // A uchar 3 followed by three int32 indexes, matching "property list uchar int
        // vertex_indices".
        Append(&plyBody, uint8_t(3));
        for (int k = 0; k < 3; k++) Append(&plyBody, int32_t(f[k]));
    }
    const std::string plyHead = "ply\nformat binary_little_endian 1.0\nelement vertex 8\nproperty float x\n"
                                "property float y\nproperty float z\nelement face " + std::to_string(tris.size() / 3) +
                                "\nproperty list uchar int vertex_indices\nend_header\n";
    Put(base + ".stl", stl);
    Put(base + ".obj", obj);
    Put(base + ".ply", plyHead + plyBody);
    // ASSERT_EQ in a void helper returns only from WriteCube, so the calling test goes on.
    ASSERT_EQ(Write3MF((Dir() + "/" + base + ".3mf").c_str(), {MESH_PART{tris.data(), tris.size(), "cube"}}), 0);
}

RunResult Kelmo(const std::string& args) {
    // Standard error is discarded. ZELLIBDIR points at the source tree's lib folder.
    return RunShell("cd '" + Dir() + "' && ZELLIBDIR='" KELMO_SOURCE_DIR "/lib' '" KELMO_BIN "' " + args + " 2>/dev/null");
}

// The output without the lines that name the file.
std::string Figures(const std::string& out, const std::string& base) {
    std::istringstream in(out);
    std::string kept;
    for (std::string l; std::getline(in, l);)
        if (l.find(base) == std::string::npos) kept += l + "\n";
    return kept;
}

}  // namespace

TEST(MeshKinds, QueryGivesTheSameFiguresForStl3mfObjAndPly) {
    WriteCube("cube", -1);
    const RunResult stl = Kelmo("-query cube.stl");
    ASSERT_EQ(stl.status, 0);
    const std::string want = Figures(stl.out, "cube");
    // Guards against two empty outputs comparing equal.
    ASSERT_NE(want.find("Triangles: 12"), std::string::npos) << stl.out;  // the figures are there at all
    for (const char* kind : {".3mf", ".obj", ".ply"}) {
        SCOPED_TRACE(kind);
        const RunResult r = Kelmo(std::string("-query cube") + kind);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(Figures(r.out, "cube"), want) << r.out;
    }
}

TEST(MeshKinds, CheckAndRepairTakeAnObj) {
    WriteCube("whole", -1);
    WriteCube("open", 3);
    EXPECT_EQ(Kelmo("-check whole.obj").status, 0);
    const RunResult open = Kelmo("-check open.obj");
    // Exit status 2 reports a mesh with defects, while 0 means whole.
    EXPECT_EQ(open.status, 2);
    EXPECT_NE(open.out.find("  open edges: 3"), std::string::npos) << open.out;

    // Removes an earlier run's output so that it cannot satisfy the checks below.
    remove((Dir() + "/mended.stl").c_str());
    const RunResult repaired = Kelmo("-repair open.obj -o mended.stl");
    EXPECT_EQ(repaired.status, 0) << repaired.out;
    const RunResult check = Kelmo("-check mended.stl");
    EXPECT_EQ(check.status, 0) << check.out;
    EXPECT_NE(check.out.find("Defects: 0"), std::string::npos) << check.out;
}
