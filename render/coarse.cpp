// coarse.cpp - coarse levels of STL objects, built on a worker, and the moving frame's
// level.
#include "render/coarse.h"

#include <malloc.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <system_error>
#include <thread>
#include <unordered_map>

#include "mesh/coarse.h"
#include "platform/gfx.h"
#include "render/objkey.h"
#include "render/stldraw.h"
#include "render/viewcolor.h"

int drawWhileMovingDefault = 1;
double MovingFrameBudgetMs = 30.0;

namespace {
const int kResolutions[COARSE_LEVELS] = {128, 64, 32, 16};
const int kBuildDelayMs = 1000;

struct CoarseKey {
    size_t count = 0;
    const void* data = nullptr;
    uint64_t sample = 0;
    uint64_t marks = 0;
    bool operator==(const CoarseKey& o) const {
        return count == o.count && data == o.data && sample == o.sample && marks == o.marks;
    }
};

struct CoarseJob {
    CoarseKey key;
    std::vector<uint8_t> marks;  // snapshot of the hidden bits, empty for none
    COARSE_MESH levels[COARSE_LEVELS];
    int levelCount = 0;
    std::atomic<int> done{0};
    std::atomic<int> cancel{0};  // set by ForgetSTLCoarse: the wait before the build ends
    std::thread thread;
};

struct ObjCoarse {
    CoarseKey built;
    COARSE_MESH levels[COARSE_LEVELS];
    int lineBuffers[COARSE_LEVELS] = {};  // the levels' edges on the graphics side, 0: none
    int levelCount = -1;  // -1: none built
    std::unique_ptr<CoarseJob> job;
};

// Never destroyed: a build still running at exit must not meet its thread's destructor.
std::unordered_map<const STL_OBJ*, ObjCoarse>& coarseTable = *new std::unordered_map<const STL_OBJ*, ObjCoarse>;
OBJ_FREE_HOOK chainedFreeHook = nullptr;
bool hookInstalled = false;

struct {
    int level = 0;
    double levelMs[COARSE_LEVELS + 1];  // last frame time at each level, -1: none yet
    int64_t drawn = 0;                  // facets drawn in the current frame
} moving;

}  // namespace

static CoarseKey KeyOf(const STL_OBJ* obj) {
    CoarseKey k;
    k.count = obj->vertices.size();
    k.data = obj->vertices.data();
    k.sample = ObjVertexSampleHash(obj, 256);
    k.marks = ObjMarksHash(obj, k.count / 3, STL_HIDDEN_MARKS);
    return k;
}

static void RunJob(CoarseJob* job, const VERTEX* v, int32_t n) {
    // The build is started by the object's first draw: the picture that draw asks for
    // is finished by the rasteriser's threads, which this would slow down. Later it
    // runs at the program's own priority: at the lowest one, on a machine kept busy by
    // other programs, it would be starved for many seconds and the first drags would
    // show boxes.
    for (int waited = 0; waited < kBuildDelayMs && !job->cancel.load(std::memory_order_relaxed); waited += 20)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (job->cancel.load(std::memory_order_relaxed)) {
        job->done.store(1, std::memory_order_release);
        return;
    }
    const uint8_t* marks = job->marks.empty() ? nullptr : job->marks.data();
    int32_t before = n;
    for (int l = 0; l < COARSE_LEVELS; l++) {
        COARSE_MESH& m = job->levels[job->levelCount];
        // Each level from the one before: the finer level stands for the object well
        // within a cell of the coarser grid, and is far quicker to go through.
        if (job->levelCount == 0)
            ClusterMesh(v, marks, STL_HIDDEN_MARKS, n, kResolutions[l], &m);
        else
            ClusterMesh(job->levels[job->levelCount - 1].vertices.data(), nullptr, 0,
                        job->levels[job->levelCount - 1].triangleCount(), kResolutions[l], &m);
        if (m.triangleCount() < 1 || m.triangleCount() * 2 > before) {
            m = COARSE_MESH{};
            continue;
        }
        before = m.triangleCount();
        m.vertices.shrink_to_fit();
        m.normals.shrink_to_fit();
        job->levelCount++;
    }
    job->done.store(1, std::memory_order_release);
}

// cancel: the build is not wanted any more (it ends at once if still waiting).
static void WaitJob(ObjCoarse& c, bool cancel) {
    if (!c.job) return;
    if (cancel) c.job->cancel.store(1, std::memory_order_relaxed);
    if (c.job->thread.joinable()) c.job->thread.join();
}

static void FreeHook(OBJ_HEADER* obj) {
    if (obj->kind == OBJ_STL) ForgetSTLCoarse(AsSTL(obj));
    if (chainedFreeHook) chainedFreeHook(obj);
}

static void FreeLineBuffers(ObjCoarse& c) {
    for (int& h : c.lineBuffers) {
        gfx_freelinebuffer(h);
        h = 0;
    }
}

void ForgetSTLCoarse(STL_OBJ* obj) {
    auto it = coarseTable.find(obj);
    if (it == coarseTable.end()) return;
    WaitJob(it->second, true);
    FreeLineBuffers(it->second);
    coarseTable.erase(it);
}

// Takes a finished build in and starts one when the levels do not match the object.
static ObjCoarse* Update(STL_OBJ* obj) {
    if (!obj || obj->triangleCount() < COARSE_MIN_TRIANGLES) return nullptr;
    if (!hookInstalled) {
        chainedFreeHook = SetObjectFreeHook(FreeHook);
        hookInstalled = true;
    }
    ObjCoarse& c = coarseTable[obj];
    const CoarseKey want = KeyOf(obj);
    if (c.job && c.job->done.load(std::memory_order_acquire)) {
        if (c.job->thread.joinable()) c.job->thread.join();
        if (c.job->key == want) {
            FreeLineBuffers(c);
            for (int l = 0; l < COARSE_LEVELS; l++) {
                c.levels[l] = std::move(c.job->levels[l]);
                COARSE_MESH& m = c.levels[l];
                if (l < c.job->levelCount && !m.edges.empty()) {
                    // 0 (reported) when the graphics side cannot hold them: the level's
                    // outlines are drawn per facet then.
                    c.lineBuffers[l] = gfx_newlinebuffer(reinterpret_cast<const float(*)[3]>(m.points.data()),
                                                         m.points.size(), m.edges.data(), m.edges.size());
                }
                if (c.lineBuffers[l]) {
                    m.points = std::vector<VERTEX>();
                    m.edges = std::vector<uint32_t>();
                }
            }
            c.levelCount = c.job->levelCount;
            c.built = c.job->key;
        }
        c.job.reset();
        // The build's own tables (tens of megabytes for millions of facets) were freed in
        // the worker's heap arena, which keeps them resident unless asked.
        malloc_trim(0);
    }
    if (c.levelCount >= 0 && !(c.built == want)) {
        FreeLineBuffers(c);
        for (COARSE_MESH& m : c.levels) m = COARSE_MESH{};
        c.levelCount = -1;
    }
    if (c.levelCount < 0 && !c.job) {
        auto job = std::make_unique<CoarseJob>();
        job->key = want;
        if (want.marks) job->marks.assign(obj->marks.begin(), obj->marks.begin() + obj->triangleCount());
        try {
            job->thread = std::thread(RunJob, job.get(), obj->vertices.data(), obj->triangleCount());
            c.job = std::move(job);
        } catch (const std::system_error&) {
            c.levelCount = 0;  // no thread to be had: the box stands in while moving
            c.built = want;
        }
    }
    return &c;
}

void PrepareSTLCoarse(STL_OBJ* obj) { Update(obj); }

int WaitSTLCoarse(STL_OBJ* obj, int level, int32_t* triangles) {
    if (triangles) *triangles = obj ? obj->triangleCount() : 0;
    ObjCoarse* c = Update(obj);
    if (!c) return 0;
    if (c->job) {
        WaitJob(*c, false);
        c = Update(obj);
    }
    const int n = c->levelCount < 0 ? 0 : c->levelCount;
    if (triangles && level >= 1 && level <= n) *triangles = c->levels[level - 1].triangleCount();
    return n;
}

// [SECTION] Level of the frame
// Facets obj draws at level l; -1 when it cannot draw at that level (no levels yet).
static int64_t FacetsAt(STL_OBJ* obj, int l) {
    if (l == 0 || obj->triangleCount() < COARSE_MIN_TRIANGLES) return obj->triangleCount();
    auto it = coarseTable.find(obj);
    if (it == coarseTable.end() || it->second.levelCount < 0) return -1;
    const ObjCoarse& c = it->second;
    if (c.levelCount == 0) return -1;
    return c.levels[std::min(l, c.levelCount) - 1].triangleCount();
}

void BeginMovingDrag() {
    for (double& t : moving.levelMs) t = -1;
    moving.level = -1;
}

void BeginMovingFrame(VIEW_DATA* vd) {
    int64_t facets[COARSE_LEVELS + 1] = {};
    for (int i = 0; i < vd->objectCount; i++) {
        OBJ_HEADER* obj = vd->objects[i];
        if (!obj || obj->kind != OBJ_STL) continue;
        Update(AsSTL(obj));
        for (int l = 0; l <= COARSE_LEVELS; l++) facets[l] += std::max<int64_t>(0, FacetsAt(AsSTL(obj), l));
    }
    if (moving.level < 0) {
        // The drag's first frame: a guess from the facets alone.
        moving.level = COARSE_LEVELS;
        for (int l = 0; l <= COARSE_LEVELS; l++)
            if (facets[l] <= COARSE_FIRST_GUESS) {
                moving.level = l;
                break;
            }
    } else {
        // From the frames measured: one level coarser while over the budget; one finer
        // when well under it and that level, when it was drawn in this drag, fitted.
        const int l = moving.level;
        const double ms = moving.levelMs[l];
        if (ms > MovingFrameBudgetMs && l < COARSE_LEVELS && facets[l + 1] < facets[l]) {
            moving.level = l + 1;
        } else if (ms >= 0 && ms < 0.6 * MovingFrameBudgetMs && l > 0 &&
                   (moving.levelMs[l - 1] < 0 || moving.levelMs[l - 1] <= MovingFrameBudgetMs)) {
            moving.level = l - 1;
        }
    }
    moving.drawn = 0;
}

void NoteMovingFrame(double ms) {
    if (moving.level < 0 || moving.level > COARSE_LEVELS) return;
    double& t = moving.levelMs[moving.level];
    t = t < 0 ? ms : 0.5 * t + 0.5 * ms;
}

int MovingLevel() { return moving.level; }

// [SECTION] Drawing
bool DrawSTLObjMoving(WINDOW* win, VIEW_DATA* vd, STL_OBJ* obj) {
    const uint32_t f = vd->displayFlags;
    if (f & DF_HOLES_ONLY) return false;
    if (!(f & (DF_VECTORS | DF_LIGHTING))) return false;
    const int64_t facets = FacetsAt(obj, moving.level);
    if (facets < 0) return false;
    moving.drawn += facets;
    if (moving.level == 0 || obj->triangleCount() < COARSE_MIN_TRIANGLES) {
        if (f & DF_VECTORS)
            DrawSTLObjVectors(win, vd, obj);
        else
            DrawSTLObjFlat(win, vd, obj);
        return true;
    }
    const ObjCoarse& c = coarseTable[obj];
    const COARSE_MESH& m = c.levels[std::min(moving.level, c.levelCount) - 1];
    const float(*v)[3] = reinterpret_cast<const float(*)[3]>(m.vertices.data());
    SetViewColor(obj->color < 0 ? 0 : obj->color, (obj->head.flags & OBJF_HILITE) ? 1 : 0);
    if (f & DF_VECTORS) {
        gfx_lmbind(GFX_LMODEL, 0);
        const int l = std::min(moving.level, c.levelCount) - 1;
        if (!c.lineBuffers[l] || gfx_drawlinebuffer(c.lineBuffers[l]) != 0)
            gfx_triangleoutlines(m.triangleCount(), v, nullptr, 0, 1);
    } else {
        gfx_zbuffer(1);
        gfx_shademodel(GFX_FLAT);
        gfx_mmode(GFX_MVIEWING);
        gfx_trianglearray(m.triangleCount(), v, reinterpret_cast<const float(*)[3]>(m.normals.data()), nullptr, 0,
                          0);
    }
    return true;
}
