// stledges.cpp - edge buffers of the outline display, built by a background join.
#include "render/stledges.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <unordered_map>
#include <vector>

#include "mesh/mesh.h"
#include "platform/gfx.h"
#include "render/coarse.h"
#include "render/objkey.h"
#include "render/stldraw.h"

namespace {
constexpr uint8_t kOutlineSkip = STL_HIDDEN_MARKS | MARK_SELECTED;

// What a set of edge buffers is built for.
struct EdgeKey {
    uint64_t shape = 0;  // ShapeHash of the vertices
    uint64_t marks = 0;  // MarksHash
    int step = 1;
    bool operator==(const EdgeKey& o) const { return shape == o.shape && marks == o.marks && step == o.step; }
};

// One background join with its input snapshot and its output.
struct EdgeJob {
    EdgeKey key;
    std::vector<uint8_t> marks;   // snapshot taken on the main thread
    MESH_ARRAY<VERTEX> points;    // out: joined points
    std::vector<uint32_t> lines;  // out: GL_LINES index pairs
    int ok = 0;                   // out
    std::atomic<int> done{0};
    std::thread thread;
};

struct ObjEdges {
    int handle = 0;   // gfx line buffer, 0: none
    EdgeKey built;    // what handle shows
    std::unique_ptr<EdgeJob> job;
    bool failed = false;  // the join failed for failedShape: not tried again
    uint64_t failedShape = 0;
};

// Never destroyed: a join still running when the program exits must not meet a
// destructor of its std::thread (that would abort); the process ends under it.
std::unordered_map<const STL_OBJ*, ObjEdges>& edgeTable = *new std::unordered_map<const STL_OBJ*, ObjEdges>;
OBJ_FREE_HOOK chainedFreeHook = nullptr;
bool hookInstalled = false;

// Joins done ahead of an object's first draw (PrepareSTLOutlineEdges, on any thread),
// until the main thread's Update takes them into the table. Never destroyed, as above.
struct Prepared {
    std::mutex lock;
    std::atomic<int> count{0};  // entries in jobs: the draws look only when there are some
    std::unordered_map<const STL_OBJ*, std::unique_ptr<EdgeJob>> jobs;
};
Prepared& prepared = *new Prepared;
}  // namespace

// The vertices' fingerprint, with their array's size and address.
static uint64_t ShapeHash(const STL_OBJ* obj) {
    uint64_t h = ObjKeyMix(ObjVertexSampleHash(obj, 1024), obj->vertices.size());
    return ObjKeyMix(h, uint64_t(reinterpret_cast<uintptr_t>(obj->vertices.data())));
}

// Only the mark bits the outline display reads count.
static uint64_t MarksHash(const STL_OBJ* obj, size_t triangles) { return ObjMarksHash(obj, triangles, kOutlineSkip); }

// The join of a mesh this big that has no buffers yet is done at once, on every core,
// before its first outline draw: joining and drawing each edge once beats drawing each
// triangle's three sides from about this size up (a million triangles: 70 ms of join
// and edge list against 130 ms saved in the draw; five million: 350 ms against 750).
// Not where the graphics layer draws short segments as pixels (gfx_getfinelines): a
// mesh seen whole is mostly those, and the picture per triangle is then the quicker.
constexpr int32_t kJoinAtOnceTriangles = 200000;

// threads 0: all cores, on the calling thread; 1: one thread (lowered to the lowest
// priority when lower is set: a background join while the main thread draws).
static void RunJob(EdgeJob* job, const VERTEX* v, int32_t triangles, int threads, bool lower) {
    // Background work in earnest: the software rasteriser's threads, drawing the first
    // frame per triangle meanwhile, must not share their cores with the join. (Linux
    // gives each thread its own nice value.)
    if (lower) setpriority(PRIO_PROCESS, pid_t(syscall(SYS_gettid)), 19);
    MESH_OPTIONS opt = {0.0f, threads, 0};
    MESH_JOIN* join = NewMeshJoin(v, triangles, &opt);
    if (join) {
        ReleaseMeshCorners(join);
        const uint8_t* marks = job->marks.empty() ? nullptr : job->marks.data();
        if (MeshDrawEdges(join, marks, job->marks.size(), kOutlineSkip, job->key.step, threads,
                          &job->lines) == 0) {
            // From the lower end, as gfx_triangleoutlines draws each segment.
            const float(*p)[3] = reinterpret_cast<const float(*)[3]>(join->points.data());
            uint32_t* l = job->lines.data();
            for (size_t i = 0, n = job->lines.size(); i < n; i += 2)
                if (gfx_lowerpoint(p[l[i + 1]], p[l[i]])) std::swap(l[i], l[i + 1]);
            job->points.swap(join->points);
            job->ok = 1;
        }
        FreeMeshJoin(join);
        std::vector<uint8_t>().swap(job->marks);
    }
    job->done.store(1, std::memory_order_release);
}

static void FreeHook(OBJ_HEADER* obj) {
    if (obj->kind == OBJ_STL) ForgetSTLOutlineEdges(AsSTL(obj));
    if (chainedFreeHook) chainedFreeHook(obj);
}

static void WaitJob(ObjEdges& e) {
    if (!e.job) return;
    if (e.job->thread.joinable()) e.job->thread.join();
    e.job.reset();
}

// obj's join done ahead, taken out of the prepared ones; null when there is none.
static std::unique_ptr<EdgeJob> TakePrepared(const STL_OBJ* obj) {
    if (prepared.count.load(std::memory_order_acquire) == 0) return nullptr;
    std::lock_guard<std::mutex> hold(prepared.lock);
    auto it = prepared.jobs.find(obj);
    if (it == prepared.jobs.end()) return nullptr;
    std::unique_ptr<EdgeJob> job = std::move(it->second);
    prepared.jobs.erase(it);
    prepared.count.store(int(prepared.jobs.size()), std::memory_order_release);
    return job;
}

void ForgetSTLOutlineEdges(STL_OBJ* obj) {
    ForgetSTLCoarse(obj);  // built from the same vertices, under the same rule
    TakePrepared(obj);
    auto it = edgeTable.find(obj);
    if (it == edgeTable.end()) return;
    WaitJob(it->second);
    gfx_freelinebuffer(it->second.handle);
    edgeTable.erase(it);
}

// A job for the key, with the snapshot of the marks it is built for.
static std::unique_ptr<EdgeJob> NewJob(const STL_OBJ* obj, const EdgeKey& key, int32_t n) {
    auto job = std::make_unique<EdgeJob>();
    job->key = key;
    if (key.marks) job->marks.assign(obj->marks.begin(), obj->marks.begin() + n);
    return job;
}

// Brings e up to date with the object as far as can be done without waiting; the key
// the buffers must have comes back in want.
static ObjEdges& Update(STL_OBJ* obj, int step, int upload, bool start, EdgeKey* want) {
    if (!hookInstalled) {
        chainedFreeHook = SetObjectFreeHook(FreeHook);
        hookInstalled = true;
    }
    ObjEdges& e = edgeTable[obj];
    const int32_t n = obj->triangleCount();
    want->shape = ShapeHash(obj);
    want->marks = MarksHash(obj, size_t(n));
    want->step = step < 1 ? 1 : step;
    // A join done ahead is taken like a background one that has ended (dropped below
    // when the object changed since).
    if (std::unique_ptr<EdgeJob> ahead = TakePrepared(obj))
        if (!e.job && !e.handle) e.job = std::move(ahead);
    // A big mesh without buffers: join it now (the per-triangle picture is the slower).
    if (upload && !e.job && !e.handle && n >= kJoinAtOnceTriangles && !gfx_getfinelines() && n <= MESH_MAX_TRIANGLES &&
        !(e.failed && e.failedShape == want->shape)) {
        e.job = NewJob(obj, *want, n);
        RunJob(e.job.get(), obj->vertices.data(), n, 0, false);
    }
    if (e.job && upload && e.job->done.load(std::memory_order_acquire)) {
        if (e.job->thread.joinable()) e.job->thread.join();
        EdgeJob* job = e.job.get();
        if (!job->ok) {
            e.failed = true;
            e.failedShape = job->key.shape;
        } else if (job->key.shape == want->shape) {
            gfx_freelinebuffer(e.handle);
            e.handle = gfx_newlinebuffer(reinterpret_cast<const float(*)[3]>(job->points.data()),
                                         job->points.size(), job->lines.data(), job->lines.size());
            e.built = job->key;
            if (!e.handle) {
                e.failed = true;
                e.failedShape = job->key.shape;
            }
        }
        e.job.reset();
    }
    if (e.handle && !(e.built == *want) && e.built.shape != want->shape) {
        gfx_freelinebuffer(e.handle);  // the vertices changed: the points are wrong
        e.handle = 0;
    }
    const bool current = e.handle && e.built == *want;
    if (start && !current && !e.job && !(e.failed && e.failedShape == want->shape) && n > 0 &&
        n <= MESH_MAX_TRIANGLES) {
        auto job = NewJob(obj, *want, n);
        try {
            job->thread = std::thread(RunJob, job.get(), obj->vertices.data(), n, 1, true);
            e.job = std::move(job);
        } catch (const std::system_error&) {
            e.failed = true;  // no thread to be had: per triangle it stays
            e.failedShape = want->shape;
        }
    }
    return e;
}

void PrepareSTLOutlineEdges(const STL_OBJ* obj) {
    if (!obj) return;
    const int32_t n = obj->triangleCount();
    if (n < 1 || n > MESH_MAX_TRIANGLES) return;
    EdgeKey key;
    key.shape = ShapeHash(obj);
    key.marks = MarksHash(obj, size_t(n));
    auto job = NewJob(obj, key, n);
    RunJob(job.get(), obj->vertices.data(), n, 0, false);
    std::lock_guard<std::mutex> hold(prepared.lock);
    prepared.jobs[obj] = std::move(job);
    prepared.count.store(int(prepared.jobs.size()), std::memory_order_release);
}

int DrawSTLOutlineEdges(STL_OBJ* obj, int step) {
    if (!obj || obj->triangleCount() < 1) return -1;
    EdgeKey want;
    // A background join starts after the caller's per-triangle picture, which it would
    // slow down (StartSTLOutlineEdges).
    ObjEdges& e = Update(obj, step, 1, false, &want);
    if (!e.handle || !(e.built == want)) return -1;
    return gfx_drawlinebuffer(e.handle);
}

void StartSTLOutlineEdges(STL_OBJ* obj, int step) {
    if (!obj || obj->triangleCount() < 1) return;
    EdgeKey want;
    Update(obj, step, 0, true, &want);
}

int STLOutlineEdgesState(STL_OBJ* obj, int step, int upload) {
    if (!obj || obj->triangleCount() < 1) return STL_EDGES_NONE;
    EdgeKey want;
    ObjEdges& e = Update(obj, step, upload, true, &want);
    if (e.handle && e.built == want) return STL_EDGES_READY;
    return e.job ? STL_EDGES_BUILDING : STL_EDGES_NONE;
}
