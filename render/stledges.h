// stledges.h - the outline display of big meshes from their shared edges: each edge
// two triangles share drawn once, from line buffers kept on the graphics side.
//
// The first outline draw of a big object (200,000 triangles and more) joins its
// corners (mesh/mesh.h) at once on every core and draws from the edges: that is
// quicker than drawing each triangle's sides. For smaller objects, and whenever the
// buffers must be built again (marks, step or vertices changed), the draw answers "not
// drawn": the caller draws each triangle's outline itself and then starts the join on
// a thread of its own (StartSTLOutlineEdges). A later draw that finds the join done uploads the points and the
// edge list (gfx_newlinebuffer; the join's own arrays are then freed, so only the
// graphics side holds the edges) and draws from them from then on. The picture is the
// one of the per-triangle outlines: the same segments, an edge drawn while any shown
// triangle uses it (triangle step, removed, blanked and selected triangles honoured as
// gfx_triangleoutlines does with STL_HIDDEN_MARKS | MARK_SELECTED).
//
// What the buffers were built for is checked on every draw: a changed mark of those
// kinds or triangle step starts a new join with them in the background (drawing per
// triangle until it is done), and so does a change of the vertices (found by their
// count, their address and a hash of 1024 evenly spread vertices: an edit of one
// triangle can slip through, so code that moves single vertices calls
// ForgetSTLOutlineEdges). The join only reads the vertex array: code that resizes it or
// writes into it calls ForgetSTLOutlineEdges first (freeing the object does it), which
// waits for a running join. Everything else runs on the main (GL) thread, except
// PrepareSTLOutlineEdges.
// Depends on: mesh/mesh.h, platform/gfx.h, formats/scene.h.
#pragma once

#include "formats/scene.h"

enum {  // STLOutlineEdgesState
    STL_EDGES_NONE,      // nothing started (or given up: the join failed)
    STL_EDGES_BUILDING,  // a join runs; outlines are drawn per triangle
    STL_EDGES_READY,     // the buffers match the object: outlines come from them
};

// Draws obj's outlines (the triangles t % step == 0 without STL_HIDDEN_MARKS and
// MARK_SELECTED) from its edge buffers in the current colour: 0. -1 when they are not
// (yet) there or the layer cannot draw them (picking, line style): the caller draws
// per triangle, then calls StartSTLOutlineEdges, which starts the background join
// when one is wanted (not before: it would slow that picture down).
int DrawSTLOutlineEdges(STL_OBJ* obj, int step);
void StartSTLOutlineEdges(STL_OBJ* obj, int step);
// Joins obj's corners and lists its outline edges (triangle step 1, its marks as they
// are now) on the calling thread and every core, with no graphics call: for an object
// just read on a thread of its own and not yet in a view, so that the join overlaps the
// opening of the window and the first outline draw only uploads them (when the object
// has not changed since; else they are dropped and that draw proceeds as without).
// Nothing else may touch obj meanwhile.
void PrepareSTLOutlineEdges(const STL_OBJ* obj);
// Waits for a running join and frees the object's buffers (null allowed), and the
// object's coarse levels (render/coarse.h), built from the same vertices.
void ForgetSTLOutlineEdges(STL_OBJ* obj);
// Where obj stands, for tests and benchmarks; picks up a finished join as a draw
// would (uploading its buffers) when upload is non-zero.
int STLOutlineEdgesState(STL_OBJ* obj, int step, int upload);
