// coarse.h - coarse levels of a triangle mesh for drawing while the view moves:
// vertex clustering on a grid laid over the mesh's bounds.
//
// Every corner falls in one cell of a grid of `resolution` cells along the longest side
// of the bounds (cubic cells). A cell's corners become one point, their mean; a facet
// whose three corners lie in three different cells becomes a facet over their points
// (the winding kept), every other facet vanishes, and facets over the same three cells
// in the same turn are kept once. The result holds the silhouette to about a cell:
// thin walls and small holes under a cell close or vanish, which is what a picture
// drawn for a moment may lose. Facets with any of `skipMask` in their mark, and
// facets with a corner that is not finite, are left out (of the grid's bounds too).
// A facet grid finer than the mesh keeps about every facet: the facets left are about
// twice the occupied cells (a sphere over a grid of r cells: about 2 pi r^2).
// Normals are the facets' own (cross product, unit length; 0 for a sliver). The edge
// list gives the outline with each side that facets share drawn once, lower point
// first (gfx_lowerpoint), as the outline display's edge buffers do.
// No threads of its own: callers run it where they like (the view runs it on a worker
// while the part is shown). Time and memory: one pass over the corners with a hash of
// the occupied cells (16 bytes each) and one sort of the surviving facets.
// Depends on: formats/scene.h (VERTEX, NORMAL).
#pragma once

#include <cstdint>
#include <vector>

#include "formats/scene.h"

struct COARSE_MESH {
    std::vector<VERTEX> vertices;  // 3 per facet
    std::vector<NORMAL> normals;   // 1 per facet
    std::vector<VERTEX> points;    // the clusters the facets use, each once
    std::vector<uint32_t> edges;   // pairs of points: each side of the facets once
    int32_t triangleCount() const { return int32_t(vertices.size() / 3); }
};

constexpr int COARSE_MAX_RESOLUTION = 1000;

// Clusters n facets (vertex k of facet i at v[3 * i + k]; marks null for none) on a
// grid of resolution cells (clamped to 1 .. COARSE_MAX_RESOLUTION) into out.
void ClusterMesh(const VERTEX* v, const uint8_t* marks, uint8_t skipMask, int32_t n, int resolution,
                 COARSE_MESH* out);
