// repair.h - mesh repair of an STL object's triangles: stitching corners by a
// tolerance, dropping degenerate, duplicate and non-finite facets, making each shell's
// orientation consistent and outward, filling holes, dropping small stray shells, and
// normals from the winding. The input is left alone; a new triangle list comes back.
//
// The steps, in this order:
//   1. Facets marked removed (MARK_REMOVED) are left out; the others are joined with
//      NewMeshJoin at the tolerance. Every corner takes its point's position (the join's
//      representative, which lies within the tolerance of it), so no vertex moves
//      farther than the tolerance. "Corners stitched" counts the corners whose
//      coordinates changed by this (exactly equal corners were joined already).
//   2. A facet with a NaN or infinite coordinate is dropped (non-finite).
//   3. A facet whose corners joined into fewer than three points, or whose cross
//      product is zero, is dropped (degenerate).
//   4. A facet with the same three points as an earlier one, in any order, is dropped
//      (duplicate; the first is kept, whatever its winding).
//   5. Consistency: each shell (facets connected through shared edges) is walked
//      breadth-first from its lowest facet over manifold edges (edges used by exactly
//      two facets); a facet that runs the shared edge the same direction as the facet
//      it was reached from is flipped (its second and third corners swapped). Of the
//      two consistent orientations the walk finds, the one that flips fewer facets is
//      taken (so one reversed facet counts as one flip, whatever the start). A shell
//      that cannot be oriented (a Moebius-like strip) keeps what the walk gave it: the
//      edge where the walk met itself stays flipped and is reported as remaining.
//   6. With dropShellsUnder > 0, shells of fewer facets than that are dropped.
//   7. Holes: every open edge (used by one facet) runs a->b in its facet; the hole's
//      boundary runs it b->a. These boundary edges are chained into loops (at a point
//      with several boundary edges leaving it, the first unused one in edge order is
//      taken); a chain that does not come back to its start is left open. A chain that
//      passes a point twice (holes touching at a corner) is cut there into simple
//      loops, each filled on its own. Each loop is
//      filled by ear clipping in the plane through the loop's Newell normal: the loop
//      is projected onto that plane (for a planar loop, its own plane), and an ear is
//      a convex corner whose triangle holds no other loop point. When no ear is found
//      (a self-overlapping projection of a strongly non-planar loop), what is left of
//      the loop is filled as a fan from its first remaining point. The new facets run
//      the loop's direction, the opposite of the boundary edges' direction in the facets
//      beside them, so the filled shell is consistently oriented. A loop is left open
//      when its fill would repeat an existing facet's points (the edges of a lone
//      facet) or would leave one of its edges used by other than two facets (a new
//      diagonal along an existing edge: a slit between corners the tolerance did not
//      join, or a loop through a pinch point): filling never adds a non-manifold edge.
//   8. Outward: a closed shell (no open edge left) whose signed volume is negative is
//      flipped whole. Open shells keep their orientation (their volume means nothing).
//   9. Normals: from each output facet's winding (unit length).
// The figures before and after are the exact defect report (NewMeshReport, corners
// joined only when equal) of the facets taken and of the result. The report before
// counts what a report of the whole input with its marks counts (removed facets take
// no part in either); MeshRepair has no stored normals, so its report before finds no
// bad normals, MeshRepairObject checks the object's. An exact repair (tolerance 0)
// shares its join with the report before and searches for crossing facets once, over
// the facets taken and those it adds.
// Known limits: non-manifold edges (used by three or more facets) are left as they
// are: they do not carry the orientation walk and are reported as remaining. Holes are
// not checked for facets of the fill crossing existing facets. Each ear is tested
// against every point of its loop: a hole of k points costs k^2 tests or more, which
// is felt from some thousands of boundary edges on.
// Depends on: mesh/mesh.h (join, report), formats/scene.h. No X11 or GL.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "mesh/mesh.h"

struct MESH_REPAIR_OPTIONS {
    float tolerance;      // model units; 0 stitches exactly equal corners only
    int dropShellsUnder;  // shells of fewer facets are dropped; 0 keeps every shell
    int threads;          // for the join and the report; 0: the machine's cores
};

// What the repair did, counted per action, and what is left.
struct MESH_REPAIR_RESULT {
    int32_t facetsIn;           // facets taken (not removed)
    int32_t facetsOut;          // facets of the result
    int64_t cornersStitched;    // corners moved onto their point's representative
    int32_t nonFiniteDropped;   // facets with a NaN or infinite coordinate
    int32_t degenerateDropped;  // facets of fewer than three points or no area
    int32_t duplicateDropped;   // repetitions of an earlier facet's three points
    int32_t facetsFlipped;      // facets turned to agree with their shell
    int32_t shellsTurned;       // closed shells turned outward whole
    int32_t shellsDropped;      // shells under dropShellsUnder facets
    int32_t shellFacetsDropped; // their facets
    int32_t holesFilled;        // boundary loops closed
    int32_t holesFanned;        // of those, filled (partly) as a fan when clipping failed
    int32_t facetsAdded;        // facets made to fill them
    int32_t shellsIn;           // shells of the report before
    int32_t shellsOut;          // shells of the result's report
    int64_t found[MESH_DEFECT_KINDS];      // the report of the facets taken, by kind
    int64_t remaining[MESH_DEFECT_KINDS];  // the result's defect report, by kind

    int64_t foundTotal() const {
        int64_t n = 0;
        for (int64_t f : found) n += f;
        return n;
    }

    int64_t remainingTotal() const {
        int64_t n = 0;
        for (int64_t r : remaining) n += r;
        return n;
    }
};

// Repairs the triangles (v[3 * t + k], t < triangles); marks (the first markCount
// facets, may be null) leave out removed facets. The result's corners go to vertices
// and its facet normals to normals (both replaced); result gets the counts. opt may be
// null (exact, every shell kept, all cores). 0 on success; non-zero on bad arguments
// (silent) or out of memory (reported through EMF_REPORT, ERR_VIEW_NOMEM).
int MeshRepair(const VERTEX* v, int32_t triangles, const uint8_t* marks, size_t markCount,
               const MESH_REPAIR_OPTIONS* opt, std::vector<VERTEX>* vertices, std::vector<NORMAL>* normals,
               MESH_REPAIR_RESULT* result);
// The same over an object's own arrays (the object is not changed).
int MeshRepairObject(const STL_OBJ* obj, const MESH_REPAIR_OPTIONS* opt, std::vector<VERTEX>* vertices,
                     std::vector<NORMAL>* normals, MESH_REPAIR_RESULT* result);

// One line per action that did something ("3 corners stitched", "1 hole filled (2
// facets added)", ...), in the order of the steps; empty when nothing was done.
std::vector<std::string> MeshRepairActionLines(const MESH_REPAIR_RESULT& r);
