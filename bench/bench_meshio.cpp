// bench_meshio - loading a part from PLY and 3MF beside loading the same part from
// binary STL, so that the ratios can be read off (the bars: binary PLY at most 1.5 x,
// 3MF at most 3 x the STL load).
//
// The closed torus of bench/mkmesh.cpp (1,000,000 triangles) is written as binary STL
// into the temporary folder, loaded once, and written again from those triangles as
// binary little-endian PLY (corners shared, as the programs that write PLY do), as ASCII
// OBJ (shared corners too) and as 3MF (Write3MF). Benchmarks:
//   BM_LoadSTL   LoadSTLobject of the binary STL file;
//   BM_LoadPLY   ReadMeshFile of the binary PLY;
//   BM_Load3MF   ReadMeshFile of the 3MF;
//   BM_LoadOBJ   ReadMeshFile of the OBJ (no bar: a text format, for reference).
// Each reports the triangles it read (a check that all formats hold the same part).
// No display needed.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/tkerrors.h"
#include "bench/torus.h"
#include "formats/meshio.h"
#include "formats/stlobj.h"

namespace {

const long kTriangles = 1000000;

struct FILES {
    std::string folder, stl, ply, obj, threeMf;
};
FILES& Files() {
    static FILES f;
    return f;
}

struct KEY_HASH {
    size_t operator()(const VERTEX& v) const {
        size_t h = 0;
        for (float f : {v.x, v.y, v.z}) {
            uint32_t u;
            memcpy(&u, &f, 4);
            h = h * 1000003u ^ u;
        }
        return h;
    }
};
struct KEY_EQ {
    bool operator()(const VERTEX& a, const VERTEX& b) const { return a.x == b.x && a.y == b.y && a.z == b.z; }
};

// The corners of o, each once, and three indices per triangle.
void Indexed(const STL_OBJ* o, std::vector<VERTEX>* points, std::vector<int32_t>* corners) {
    std::unordered_map<VERTEX, int32_t, KEY_HASH, KEY_EQ> at;
    for (const VERTEX& v : o->vertices) {
        auto it = at.emplace(v, int32_t(points->size()));
        if (it.second) points->push_back(v);
        corners->push_back(it.first->second);
    }
}

bool WritePly(const std::string& path, const std::vector<VERTEX>& points, const std::vector<int32_t>& corners) {
    FILE* f = fopen(path.c_str(), "wb");
    if (!f) return false;
    fprintf(f,
            "ply\nformat binary_little_endian 1.0\nelement vertex %zu\nproperty float x\nproperty float y\n"
            "property float z\nelement face %zu\nproperty list uchar int vertex_indices\nend_header\n",
            points.size(), corners.size() / 3);
    fwrite(points.data(), sizeof(VERTEX), points.size(), f);
    for (size_t t = 0; t + 2 < corners.size(); t += 3) {
        const unsigned char three = 3;
        fwrite(&three, 1, 1, f);
        fwrite(&corners[t], 4, 3, f);
    }
    return fclose(f) == 0;
}

bool WriteObj(const std::string& path, const std::vector<VERTEX>& points, const std::vector<int32_t>& corners) {
    FILE* f = fopen(path.c_str(), "w");
    if (!f) return false;
    for (const VERTEX& v : points) fprintf(f, "v %.9g %.9g %.9g\n", double(v.x), double(v.y), double(v.z));
    for (size_t t = 0; t + 2 < corners.size(); t += 3)
        fprintf(f, "f %d %d %d\n", corners[t] + 1, corners[t + 1] + 1, corners[t + 2] + 1);
    return fclose(f) == 0;
}

bool Prepare() {
    FILES& f = Files();
    const char* tmp = getenv("TMPDIR");
    f.folder = tmp && *tmp ? tmp : "/tmp";
    const std::string base = f.folder + "/bench_meshio_" + std::to_string(getpid());
    f.stl = base + ".stl", f.ply = base + ".ply", f.obj = base + ".obj", f.threeMf = base + ".3mf";
    if (WriteTorusSTL(f.stl.c_str(), kTriangles, false) < 0) return false;
    STL_OBJ* o = LoadSTLobject(nullptr, f.stl.c_str(), f.folder.c_str(), nullptr);
    if (!o) return false;
    std::vector<VERTEX> points;
    std::vector<int32_t> corners;
    Indexed(o, &points, &corners);
    const bool ok = WritePly(f.ply, points, corners) && WriteObj(f.obj, points, corners) &&
                    Write3MF(f.threeMf.c_str(), {MESH_PART{o->vertices.data(), o->vertices.size(), "torus"}}) == 0;
    FreeSTLObj(o);
    return ok;
}

void Cleanup() {
    for (const std::string* p : {&Files().stl, &Files().ply, &Files().obj, &Files().threeMf}) remove(p->c_str());
}

template <class LOAD>
void Run(benchmark::State& state, LOAD load) {
    long triangles = 0;
    for (auto _ : state) {
        std::vector<STL_OBJ*> objs = load();
        if (objs.empty()) {
            state.SkipWithError("load failed");
            return;
        }
        state.PauseTiming();
        triangles = 0;
        for (STL_OBJ* o : objs) triangles += o->triangleCount(), FreeSTLObj(o);
        state.ResumeTiming();
    }
    state.counters["triangles"] = double(triangles);
}

std::vector<STL_OBJ*> LoadStl() {
    STL_OBJ* o = LoadSTLobject(nullptr, Files().stl.c_str(), Files().folder.c_str(), nullptr);
    return o ? std::vector<STL_OBJ*>{o} : std::vector<STL_OBJ*>{};
}
std::vector<STL_OBJ*> LoadMesh(const std::string& path) {
    std::vector<STL_OBJ*> objs;
    ReadMeshFile(path.c_str(), Files().folder.c_str(), nullptr, &objs);
    return objs;
}

void BM_LoadSTL(benchmark::State& state) { Run(state, LoadStl); }
void BM_LoadPLY(benchmark::State& state) { Run(state, [] { return LoadMesh(Files().ply); }); }
void BM_Load3MF(benchmark::State& state) { Run(state, [] { return LoadMesh(Files().threeMf); }); }
void BM_LoadOBJ(benchmark::State& state) { Run(state, [] { return LoadMesh(Files().obj); }); }

}  // namespace

BENCHMARK(BM_LoadSTL)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LoadPLY)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Load3MF)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LoadOBJ)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (!Prepare()) {
        fprintf(stderr, "bench_meshio: cannot write the part into the temporary folder\n");
        Cleanup();
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    Cleanup();
    return 0;
}
