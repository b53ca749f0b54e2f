// mesh.h - mesh analysis of STL objects: joining equal corners into shared points,
// the unique edge list with the facets that use each edge, the line list of the
// outline display (an edge two facets share drawn once), and the defect report of
// the preflight check (open, non-manifold and flipped edges, degenerate and duplicate
// facets, shells and their figures, stored normals against the winding, non-finite
// coordinates, inside-out shells, non-manifold points, crossing facets, overlapping
// shells).
//
// Joining. Corners join when their coordinates are exactly equal as floats (-0.0 and
// 0.0 are the same); a corner with a NaN coordinate never joins anything (it becomes
// a point of its own), infinite coordinates join like any other value. With a
// tolerance, the exactly joined points are then snapped greedily in order: a point
// takes the nearest earlier representative within the tolerance (Euclidean; ties go to
// the earlier one), otherwise it becomes a representative itself. Snapping does not
// chain: two points further apart than the tolerance never share a representative,
// even when a third lies between them. Points are numbered in the order of their
// first corner, so the result is the same whatever the number of threads.
//
// Edges. Side s of facet t runs from corner s to corner (s + 1) % 3; its "use" number
// is 3 * t + s. A side whose two corners joined into one point is no edge. Edges are
// numbered in the order of their first use, which the record keeps implicitly (the
// owner bits, one byte per facet) instead of as a field per edge: together with the
// second use per edge this keeps what stays resident for drawing at about 25 bytes per
// facet of a closed mesh (points 6, edge ends 12, second uses 6, owner bits 1).
// Uses after the second (non-manifold edges) are kept in a short list of their own.
// The per-corner point indices (12 bytes per facet) are needed by the analysis only;
// ReleaseMeshCorners drops them. At its peak, while it numbers the edges, the join
// holds about 64 bytes per facet of a closed mesh, what it keeps included (1.3 times
// the loaded object's own arrays); the hash tables and the per-point buckets (each use
// with its upper point, 8 bytes) are gone when it returns. The report, join included,
// peaks at about 91 bytes per facet, in the crossing test (the grid's entries, 16 bytes
// per cell a facet enters, about 2.3 cells per facet of a fine closed part; facet boxes
// are not stored).
//
// The report. Facets marked removed (MARK_REMOVED) are left out; every other facet
// takes part, blanked ones too. Facets with repeated corners after the join are listed
// as degenerate and take no part in the edge and shell figures (such a facet adds
// only a back-and-forth pair on one edge, or nothing). Every other facet is counted
// on its three edges:
//   open edge        used by one facet;
//   non-manifold     used by more than two facets (not checked for orientation);
//   flipped edge     used by two facets that run it in the same direction;
//   degenerate facet repeated corners after the join, or a zero cross product;
//   duplicate facet  the same three points as an earlier facet in any order (listed
//                    once per repetition, with the earlier facet as `other`);
//   bad normal       stored normal (non-zero) with a negative dot product against the
//                    winding's cross product (degenerate and non-finite facets skipped);
//   non-finite       a corner coordinate NaN or infinite (such a facet is not checked
//                    for zero area either);
//   inside-out shell a closed (no open, no non-manifold edges), consistently oriented
//                    (no flipped edges) shell whose signed volume is negative; the
//                    place is its first facet;
//   non-manifold     a joined point whose solid facets (finite, of non-zero area, no
//   point            repeated corners) do not make one fan: linked through the sides
//                    they share at the point, they fall into several pieces (two cubes
//                    touching at a corner); the place is the point and its first facet,
//                    `uses` the number of fans;
//   intersecting     a pair of solid facets that share no point and meet: non-coplanar
//   facets           facets when their closed triangles have a point in common
//                    (touching counts), coplanar ones only when their interiors overlap.
//                    Facets sharing a point are not tested (a fold at a shared corner is
//                    not found). Exact orientation tests (see intersect.cpp) over a grid;
//                    listed by (facet, other) with facet < other;
//   overlapping      a pair of closed shells whose facets cross, or one of which lies
//   shells           inside the other (its first corner has a winding number of at
//                    least one half about the other; tested where its extents lie within
//                    the other's); the places are the two shells' first facets, by shell.
// Shells are the connected pieces of those facets through shared edges (a
// non-manifold edge connects all its facets). Each shell's figures are its facets, its
// signed volume (from the winding, about its first corner) and area over its finite
// facets, the extents of their corners, closed, consistent and inside out; sums run in
// facet order on one thread. Lists keep the first listCap entries in a fixed order
// (edges by first use, facets by index, shells by first facet, points by index); counts
// are always complete. A facet kind's place carries the facet's first corner in `a`.
//
// Threads: the work splits over std::thread into parts of corners, points, facets,
// edges or grid cells (meshes under 20000 facets stay on one thread); all results are identical for
// any thread count. The tolerance snapping runs on one thread. Errors: out of memory and meshes
// over MESH_MAX_TRIANGLES are reported through EMF_REPORT (ERR_VIEW_NOMEM) and the
// function returns null or non-zero; bad arguments return null or non-zero silently.
// Depends on: formats/scene.h (VERTEX, NORMAL, STL_OBJ, marks), base/tkerrors.h.
// No X11 or GL.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

#include "formats/scene.h"

constexpr uint32_t MESH_NONE = 0xffffffffu;          // no point / no use
constexpr int MESH_MAX_THREADS = 8;
constexpr int32_t MESH_MAX_TRIANGLES = 0x7fffffff / 3;  // uses (3 per facet) keep a spare bit
constexpr int32_t MESH_LIST_CAP = 100000;            // default entries kept per defect list
// Facets the outline display leaves out (the renderer's hidden marks).
constexpr uint8_t MESH_HIDDEN_MARKS = MARK_REMOVED | MARK_BLANKED;

struct MESH_OPTIONS {
    float tolerance;  // model units; 0 joins exactly equal corners only
    int threads;      // 0: the machine's cores (at most MESH_MAX_THREADS)
    int32_t listCap;  // report entries kept per defect kind; 0: MESH_LIST_CAP
};

// [SECTION] Join
// The allocator of the join's big arrays: resize leaves new elements of plain types
// uninitialised, since the join writes every element itself, part by part on its
// threads (a zero fill first would touch every page once more on one thread).
template <class T>
struct MESH_ALLOC : std::allocator<T> {
    template <class U>
    struct rebind {
        using other = MESH_ALLOC<U>;
    };
    MESH_ALLOC() = default;
    template <class U>
    MESH_ALLOC(const MESH_ALLOC<U>&) noexcept {}
    template <class U>
    void construct(U* p) noexcept(std::is_nothrow_default_constructible<U>::value) {
        ::new (static_cast<void*>(p)) U;
    }
    template <class U, class... A>
    void construct(U* p, A&&... a) {
        ::new (static_cast<void*>(p)) U(std::forward<A>(a)...);
    }
};
template <class T>
using MESH_ARRAY = std::vector<T, MESH_ALLOC<T>>;

// A further use (third, fourth, ...) of a non-manifold edge.
struct MESH_EXTRA {
    uint32_t edge;  // edge index
    uint32_t use;   // 3 * facet + side
};

struct MESH_JOIN {
    int32_t triangles;                 // facets joined
    float tolerance;                   // model units; 0: exact
    MESH_ARRAY<VERTEX> points;         // unique positions, by first corner (kept)
    MESH_ARRAY<uint32_t> edgeEnds;     // 2 per edge: point indices, lower first (kept);
                                       // as it stands the GL_LINES index list of all edges
    MESH_ARRAY<uint32_t> edgeSecond;   // per edge: its second use, MESH_NONE if used once (kept)
    std::vector<uint8_t> owner;        // per facet: bit s when side s is its edge's first use (kept)
    std::vector<MESH_EXTRA> extras;    // uses after the second, by edge, then by use (kept)
    MESH_ARRAY<uint32_t> corners;      // 3 per facet: point index (ReleaseMeshCorners frees it)

    uint32_t edgeCount() const { return uint32_t(edgeSecond.size()); }
};

// Joins the corners of `triangles` facets (v[3 * t + k]). opt may be null (exact,
// all cores). Null on failure (reported when out of memory or too large).
MESH_JOIN* NewMeshJoin(const VERTEX* v, int32_t triangles, const MESH_OPTIONS* opt);
MESH_JOIN* NewMeshJoinOfObject(const STL_OBJ* obj, const MESH_OPTIONS* opt);
void FreeMeshJoin(MESH_JOIN* join);  // null allowed
// Frees the per-corner indices once only drawing is left (the report needs them).
void ReleaseMeshCorners(MESH_JOIN* join);

// The first use of every edge (3 * facet + side), rebuilt from the owner bits: 4 bytes
// per edge for callers that want random access. 0 on success.
int MeshEdgeFirstUses(const MESH_JOIN* join, std::vector<uint32_t>* firstUse);
// Number of uses of edge e (1, 2, or more for a non-manifold edge).
uint32_t MeshEdgeUseCount(const MESH_JOIN* join, uint32_t e);

// The edges to draw as pairs of point indices (GL_LINES), in edge order: an edge is
// drawn while any facet using it is shown. Facet t is shown when t % step == 0
// (step < 1 counts as 1) and (marks[t] & skipMask) == 0; marks may be null, and
// facets at or past markCount count as unmarked. The outline display hides
// MESH_HIDDEN_MARKS; it draws selected facets again in the highlight colour, so adding
// MARK_SELECTED leaves their edges to that pass (an edge shared with an unselected
// shown facet stays in the list). lines is replaced. 0 on success.
int MeshDrawEdges(const MESH_JOIN* join, const uint8_t* marks, size_t markCount, uint8_t skipMask,
                  int step, int threads, std::vector<uint32_t>* lines);

// [SECTION] Defect report
enum {  // defect kinds, the index into MESH_REPORT::defects
    MESH_OPEN_EDGES, MESH_NONMANIFOLD_EDGES, MESH_FLIPPED_EDGES, MESH_DEGENERATE_FACETS,
    MESH_DUPLICATE_FACETS, MESH_BAD_NORMALS, MESH_NONFINITE_FACETS, MESH_INSIDE_OUT_SHELLS,
    MESH_NONMANIFOLD_VERTICES, MESH_INTERSECTING_FACETS, MESH_OVERLAPPING_SHELLS, MESH_DEFECT_KINDS,
};

// One place of a defect.
struct MESH_ITEM {
    int32_t facet;  // facet index (edge kinds: the first facet using the edge; shell
                    // kinds: the shell's first facet; vertices: its first facet)
    int32_t other;  // edge kinds: a second facet using it; duplicates: the earlier equal
                    // facet; intersecting: the higher facet of the pair; overlapping
                    // shells: the other shell's first facet; -1 for none
    int32_t uses;   // edge kinds: facets using the edge; non-manifold vertices: its fans;
                    // other kinds: 0
    VERTEX a, b;    // edge kinds: end points (a at the lower point index); non-manifold
                    // vertices: a is the point; other kinds: a is the facet's first
                    // corner, b is 0
};

struct MESH_LIST {
    int64_t count;                 // every defect of the kind
    std::vector<MESH_ITEM> items;  // the first listCap of them
};

struct MESH_SHELL {
    int32_t firstFacet;  // lowest facet index of the shell
    int32_t facets;      // facets in it
    double volume;       // signed, from the winding (negative: inside out)
    double area;
    float lo[3], hi[3];  // extents of its corners
    bool closed;         // no open and no non-manifold edges
    bool consistent;     // no flipped edges
    bool insideOut;      // closed, consistent and of negative volume
};

struct MESH_REPORT {
    int32_t facets;                        // facets analysed (not removed)
    int32_t points;                        // joined points their corners use
    int64_t edges;                         // edges used by facets in the edge figures
    int32_t shells;                        // connected pieces
    std::vector<MESH_SHELL> shellList;     // the first listCap shells, by first facet, with
                                           // their figures
    MESH_LIST defects[MESH_DEFECT_KINDS];  // by kind, MESH_OPEN_EDGES ...
    float tolerance;                       // the join's tolerance

    int64_t defectTotal() const {
        int64_t n = 0;
        for (const MESH_LIST& l : defects) n += l.count;
        return n;
    }
};

// What the report reads: vertices as NewMeshJoin takes them; normals (one per facet,
// the first normalCount facets checked) and marks (the first markCount facets) may be null.
struct MESH_INPUT {
    const VERTEX* vertices;
    int32_t triangles;
    const NORMAL* normals;
    size_t normalCount;
    const uint8_t* marks;
    size_t markCount;
};
MESH_INPUT MeshInputOfObject(const STL_OBJ* obj);

// Analyses the input. join may be a join of the same vertices that still holds its
// corners (opt->tolerance is then not used), or null to join here. Null on failure.
MESH_REPORT* NewMeshReport(const MESH_INPUT* in, const MESH_JOIN* join, const MESH_OPTIONS* opt);
MESH_REPORT* NewMeshReportOfObject(const STL_OBJ* obj, const MESH_OPTIONS* opt);
void FreeMeshReport(MESH_REPORT* report);  // null allowed
// "open edges", "non-manifold edges", ... for a kind; null for others.
const char* MeshDefectName(int kind);
