// bench_objxform - Apply and Save on a part of a million triangles.
//
// A finely divided sphere (1,000,000 triangles) is the one STL object of a view, moved
// by a pending translation. Benchmarks:
//   BM_BaselineTransformAndWrite  the bar: the vertex array transformed once by a 4x4
//                                 matrix, then the binary STL records (stored normals)
//                                 written with one plain stdio write;
//   BM_Apply                      Apply: the object's matrix baked into its vertices
//                                 (normals recomputed), transforms reset;
//   BM_Save                       File > Save: the same, then the file written through
//                                 the safe replacement (temporary file, fsync, rename).
// Goal: Apply and Save each at most 1.5 x the baseline.
// The files go to $KELMO_BENCH_DIR (default /tmp). No display needed.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/bench_part.h"
#include "formats/byteorder.h"
#include "operations/objxform.h"
#include "render/viewrec.h"

namespace {

// Latitude-longitude sphere of radius 10, bands x sectors quads of two triangles.

std::string OutPath(const char* name) {
    const char* dir = getenv("KELMO_BENCH_DIR");
    return std::string(dir && *dir ? dir : "/tmp") + "/" + name;
}

struct Scene {
    VIEW_DATA* vd = nullptr;
    STL_OBJ* part = nullptr;
};

Scene& TheScene() {
    static Scene s;
    if (!s.vd) {
        s.vd = AllocViewData();
        s.part = BenchSpherePart(500, 1000);
        DocAppendObject(s.vd, &s.part->head);
        DocUpdateBounds(s.vd);
        s.part->path = OutPath("bench_objxform_save.stl");
    }
    return s;
}

// Alternating moves keep the part near the origin over many iterations.
void Move(Scene& s, int i) { s.part->head.transform.translation[0] = (i & 1) ? -1.0f : 1.0f; }

void BM_BaselineTransformAndWrite(benchmark::State& st) {
    Scene& s = TheScene();
    const std::string path = OutPath("bench_objxform_plain.stl");
    std::vector<unsigned char> records;
    int i = 0;
    for (auto _ : st) {
        Move(s, i++);
        float m[4][4];
        ObjectMatrix(s.vd, &s.part->head, m);
        std::vector<VERTEX>& v = s.part->vertices;
        for (VERTEX& p : v) {
            const float x = p.x, y = p.y, z = p.z;
            p.x = m[0][0] * x + m[1][0] * y + m[2][0] * z + m[3][0];
            p.y = m[0][1] * x + m[1][1] * y + m[2][1] * z + m[3][1];
            p.z = m[0][2] * x + m[1][2] * y + m[2][2] * z + m[3][2];
        }
        const size_t tris = v.size() / 3;
        records.assign(84 + 50 * tris, 0);
        PutLE32(&records[80], uint32_t(tris));
        for (size_t t = 0; t < tris; t++) {
            unsigned char* r = &records[84 + 50 * t];
            const NORMAL& n = s.part->normals[t];
            PutLEFloat(r, n.x), PutLEFloat(r + 4, n.y), PutLEFloat(r + 8, n.z);
            for (int k = 0; k < 3; k++) {
                PutLEFloat(r + 12 + 12 * k, v[3 * t + k].x);
                PutLEFloat(r + 16 + 12 * k, v[3 * t + k].y);
                PutLEFloat(r + 20 + 12 * k, v[3 * t + k].z);
            }
        }
        FILE* f = fopen(path.c_str(), "wb");
        if (!f || fwrite(records.data(), 1, records.size(), f) != records.size()) st.SkipWithError("write failed");
        if (f) fclose(f);
        s.part->head.transform.translation[0] = 0;
    }
    remove(path.c_str());
}

void BM_Apply(benchmark::State& st) {
    Scene& s = TheScene();
    int i = 0;
    for (auto _ : st) {
        Move(s, i++);
        BakeViewObjects(s.vd, 0, nullptr);
    }
    s.part->head.flags &= ~OBJF_MODIFIED;
}

void BM_Save(benchmark::State& st) {
    Scene& s = TheScene();
    // The writer prints a line per file; it goes nowhere while this runs.
    fflush(stdout);
    const int saved = dup(1), devnull = open("/dev/null", O_WRONLY);
    if (devnull >= 0) dup2(devnull, 1);
    int i = 0;
    for (auto _ : st) {
        Move(s, i++);
        std::vector<OBJ_HEADER*> notSaved;
        BakeViewObjects(s.vd, 1, &notSaved);
        if (!notSaved.empty()) st.SkipWithError("save failed");
    }
    fflush(stdout);
    if (saved >= 0) dup2(saved, 1);
    if (saved >= 0) close(saved);
    if (devnull >= 0) close(devnull);
    remove(s.part->path.c_str());
}

}  // namespace

BENCHMARK(BM_BaselineTransformAndWrite)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Apply)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Save)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_MAIN();
