// bench_viewload - loading a part in the viewer beside the batch load of the same file.
//
// The viewer loads through the readers' progress hook with the view window as the
// dialog's parent (the toolkit's status-bar dialog, its event-loop steps and partial
// presents); `kelmo -query` loads the same way without a window. Benchmarks:
//   BM_LoadBatch    LoadInto with no window (what -query does);
//   BM_LoadViewer   LoadInto with the view window (what the viewer and the Load menu
//                   do), the program window open and idle.
// Each iteration frees the object again. The part is the binary STL named by
// KELMO_BENCH_STL (scripts/bench.sh passes its 1M-triangle torus), else a sphere of
// 1,000,000 triangles written to the temporary folder. Needs $DISPLAY.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/bench_part.h"
#include "formats/stl.h"
#include "render/viewrec.h"
#include "shell/loadmnu.h"
#include "shell/viewdata.h"
#include "shell/viewwin.h"
#include "toolkit/itemdefs.h"
#include "toolkit/libdir.h"
#include "toolkit/statusbar.h"
#include "toolkit/toolkit.h"

namespace {
std::string partPath, partFolder = ".";
WINDOW* view = nullptr;

std::string Folder(const std::string& p) {
    size_t s = p.rfind('/');
    return s == std::string::npos ? "." : p.substr(0, s);
}

void LoadAndFree(benchmark::State& state, WINDOW* parent) {
    VIEW_DATA* vd = NewViewData();
    for (auto _ : state) {
        if (LoadInto(vd, OBJ_STL, parent, partPath.c_str(), partFolder.c_str()) != 0) {
            state.SkipWithError("the part did not load");
            break;
        }
        state.PauseTiming();
        while (vd->objectCount > 0) {
            OBJ_HEADER* o = vd->objects[vd->objectCount - 1];
            DocRemoveObjectAt(vd, vd->objectCount - 1);
            FreeObject(o);
        }
        state.ResumeTiming();
    }
    FreeViewData(vd);
}

void BM_LoadBatch(benchmark::State& state) { LoadAndFree(state, nullptr); }
void BM_LoadViewer(benchmark::State& state) { LoadAndFree(state, view); }
}  // namespace

BENCHMARK(BM_LoadBatch)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_LoadViewer)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

int main(int argc, char** argv) {
    const char* given = getenv("KELMO_BENCH_STL");
    bool written = false;
    if (given && *given) {
        partPath = given;
    } else {
        const char* tmp = getenv("TMPDIR");
        partPath = std::string(tmp && *tmp ? tmp : "/tmp") + "/bench_viewload_" + std::to_string(getpid()) + ".stl";
        STL_OBJ* s = BenchSpherePart(500, 1000);
        written = WriteBinarySTL(partPath.c_str(), "bench sphere", s->vertices.data(), int(s->vertices.size()),
                                 nullptr) == 0;
        FreeSTLObj(s);
        if (!written) {
            fprintf(stderr, "cannot write %s\n", partPath.c_str());
            return 1;
        }
    }
    partFolder = Folder(partPath);
    const char* lib = getenv("ZELLIBDIR");
    TK_SetLibDir(lib && *lib ? lib : KELMO_SOURCE_DIR "/lib");
    InitPosition(0, 0, -1, -1);
    if (InitWinMan(0x30, "bench_viewload") != 0) {
        fprintf(stderr, "bench_viewload: no display\n");
        return 1;
    }
    InitGL();
    InitItemDefs("Settings.dat", "Defines.dat", nullptr);
    TKSTB_InstallProgressHook();
    view = MakeViewWindow(0, 0, 800, 700);
    AddWindow(view);
    MapRootWindow();
    GetEvents(2);

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (written) remove(partPath.c_str());
    return 0;
}
