// trackball.h - the virtual trackball of the 3D view and the small vector,
// quaternion and matrix arithmetic it rests on.
//
// Mouse motion between two points of the view (both in -1 .. 1 window coordinates,
// y up) becomes a rotation quaternion; quaternions are accumulated with add_quats
// and turned into the 4 x 4 row-major rotation matrix the scene multiplies onto its
// modelling matrix (row-vector convention: a point is p * M).
// Vectors are three floats, quaternions four (x, y, z, w: the scalar part last).
// Single precision throughout unless a step says otherwise.
// Depends on: nothing.
#pragma once

constexpr float TRACKBALL_SIZE = 0.8f;  // radius of the virtual ball, window units
constexpr int TRACKBALL_RENORM = 97;    // add_quats renormalises every 98th call

// [SECTION] Vectors (the destination may be one of the sources)
void vzero(float* v);
void vset(float* v, float x, float y, float z);
void vcopy(const float* src, float* dst);
void vadd(const float* a, const float* b, float* dst);
void vsub(const float* a, const float* b, float* dst);
void vmult(const float* a, const float* b, float* dst);  // component-wise
void vscale(float* v, float s);
float vdot(const float* a, const float* b);
void vcross(const float* a, const float* b, float* dst);
float vlength(const float* v);
// v / |v|. A zero vector is left as it is (there is no direction to keep).
void vnormal(float* v);

// [SECTION] Trackball and quaternions
// The rotation that takes the pointer from p1 to p2 (window coordinates -1 .. 1).
// Identical points, or two points on one ray from the centre (no rotation axis),
// give the identity (0, 0, 0, 1).
void trackball(float q[4], float p1x, float p1y, float p2x, float p2y);
// Rotation by phi radians about axis a (normalised in place). A zero axis gives the
// identity.
void axis_to_quat(float a[3], float phi, float q[4]);
// dest = rotation q1 followed by q2 (quaternion product q2 q1). In the row-vector
// matrices of build_rotmatrix that is p * M(q2) * M(q1): the view's
// add_quats(drag, rotation, rotation) turns the already rotated scene by the drag.
// dest may alias q1 or q2. A counter shared by all
// calls renormalises dest on every 98th call (dividing by the sum of squares, which
// pulls a near-unit quaternion back towards length 1).
void add_quats(const float q1[4], const float q2[4], float dest[4]);
// Rotation matrix of q (row-major, row-vector convention).
void build_rotmatrix(float m[4][4], const float q[4]);
