// slice.h - an STL mesh cut by horizontal planes into closed loops, and the cross-check
// of an SLC object's layers against the mesh cut at each layer's z.
//
// Slicing. A corner counts as above a plane when its z >= the plane's z, so no corner
// lies on a plane. Each facet with corners on both sides gives one segment, from the
// edge where its winding goes down through the plane to the edge where it goes up, so
// that a facet wound counter-clockwise seen from outside leaves the solid on the
// segment's left (outer loops counter-clockwise, holes clockwise). Segments chain
// through the mesh edges they cross (corners joined exactly, mesh.h), so the loops
// close wherever the mesh is closed; a chain that cannot close is kept as it is and
// counted as open.
//
// Cross-check. Each layer's region of the file and of the cut are filled even-odd and
// compared with libpolyclipping on integer coordinates: model units x
// SLICE_CLIP_SCALE (10000, so 0.0001 of a unit). The difference is the area of their
// symmetric difference (|A| + |B| - 2 |A and B|, after dropping corners within
// SLICE_CLEAN_DISTANCE clip units, 0.00014 model units, of the line through their
// neighbours), and in percent of the file layer's area (of the cut's when the
// file layer has none). Layers over the tolerance name their file contours that do
// not meet the part (extra) and the cut's loops that do not meet the file (missing).
// Depends on: mesh.h (join), formats (STL and SLC records, layerreport.h),
// libpolyclipping. No X11 or GL.
#pragma once

#include <string>
#include <vector>

#include "formats/sliced.h"

constexpr double SLICE_CLIP_SCALE = 10000.0;
constexpr double SLICE_CLEAN_DISTANCE = 1.415;  // clip units
constexpr double SLICE_DEFAULT_TOLERANCE_PCT = 1.0;

struct MESH_CUT {
    std::vector<std::vector<float>> loops;  // x, y pairs, the first corner not repeated
    int openChains;                         // loops that did not close
};

// Cuts the triangles (v[3 t + k]) at every z of zs: cuts[i] for zs[i]. threads 0: the
// machine's cores. 0 on success; non-zero when the join failed (reported).
int CutMesh(const VERTEX* v, int32_t triangles, const std::vector<float>& zs, int threads,
            std::vector<MESH_CUT>* cuts);

struct LAYER_MATCH {
    float z;
    double fileArea, partArea;       // of the regions compared
    double difference;               // area of the symmetric difference
    double differencePct;            // of the file layer's area
    bool overTolerance;
    std::vector<std::string> notes;  // layers over the tolerance: "extra contour 3", ...
};

struct MATCH_REPORT {
    std::vector<LAYER_MATCH> layers;  // one per layer of the file, in file order
    double maxDifferencePct;
    long overTolerance;               // layers over the tolerance
    int openChains;                   // open chains of the cut, all layers together
};

// Compares every layer of slc with part cut at its z. 0 on success.
int MatchLayers(const SLC_OBJ* slc, const STL_OBJ* part, double tolerancePct, int threads, MATCH_REPORT* out);
