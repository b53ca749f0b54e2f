// trackball.cpp - virtual trackball, quaternions and three-float vectors.
#include "render/trackball.h"

#include <cmath>

// [SECTION] Vectors
void vzero(float* v) { v[0] = v[1] = v[2] = 0.0f; }

void vset(float* v, float x, float y, float z) {
    v[0] = x;
    v[1] = y;
    v[2] = z;
}

void vcopy(const float* src, float* dst) {
    for (int i = 0; i < 3; i++) dst[i] = src[i];
}

void vadd(const float* a, const float* b, float* dst) {
    for (int i = 0; i < 3; i++) dst[i] = a[i] + b[i];
}

void vsub(const float* a, const float* b, float* dst) {
    for (int i = 0; i < 3; i++) dst[i] = a[i] - b[i];
}

void vmult(const float* a, const float* b, float* dst) {
    for (int i = 0; i < 3; i++) dst[i] = a[i] * b[i];
}

void vscale(float* v, float s) {
    for (int i = 0; i < 3; i++) v[i] *= s;
}

float vdot(const float* a, const float* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

void vcross(const float* a, const float* b, float* dst) {
    // Into a temporary first: dst may be a or b.
    float t[3] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
    vcopy(t, dst);
}

float vlength(const float* v) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }

void vnormal(float* v) {
    float len = vlength(v);
    if (len > 0.0f) vscale(v, 1.0f / len);
}

// [SECTION] Trackball
// Height of (x, y) on the ball of radius r, or on the hyperbolic sheet that takes
// over outside r / sqrt(2) so that points off the ball still rotate smoothly.
static float ProjectToSphere(float r, float x, float y) {
    float d = std::sqrt(x * x + y * y);
    if (double(d) < double(r) * 0.70710678118654752440) return std::sqrt(r * r - d * d);
    float t = float(double(r) / 1.41421356237309504880);
    return t * t / d;
}

static void IdentityQuat(float q[4]) {
    q[0] = q[1] = q[2] = 0.0f;
    q[3] = 1.0f;
}

void trackball(float q[4], float p1x, float p1y, float p2x, float p2y) {
    if (p1x == p2x && p1y == p2y) {
        IdentityQuat(q);
        return;
    }
    float p1[3] = {p1x, p1y, ProjectToSphere(TRACKBALL_SIZE, p1x, p1y)};
    float p2[3] = {p2x, p2y, ProjectToSphere(TRACKBALL_SIZE, p2x, p2y)};
    float a[3];
    vcross(p2, p1, a);
    float d[3];
    vsub(p1, p2, d);
    double t = double(vlength(d)) / (2.0 * double(TRACKBALL_SIZE));
    if (t > 1.0) t = 1.0;
    if (t < -1.0) t = -1.0;
    float phi = float(2.0 * std::asin(t));
    axis_to_quat(a, phi, q);
}

void axis_to_quat(float a[3], float phi, float q[4]) {
    // Parallel ball points (both on one ray from the centre) give no axis; the
    // rotation is then taken as none rather than a division by zero.
    if (!(vlength(a) > 0.0f) || !std::isfinite(vlength(a))) {
        IdentityQuat(q);
        return;
    }
    vnormal(a);
    vcopy(a, q);
    vscale(q, std::sin(phi / 2.0f));
    q[3] = std::cos(phi / 2.0f);
}

// Shared by every view of the process: the accumulated rotation drifts from unit
// length through rounding, so every 98th sum is pulled back.
static int renormCount = 0;

void add_quats(const float q1[4], const float q2[4], float dest[4]) {
    float t1[4], t2[4], t3[4], tf[4];
    vcopy(q1, t1);
    vscale(t1, q2[3]);
    vcopy(q2, t2);
    vscale(t2, q1[3]);
    vcross(q2, q1, t3);
    vadd(t1, t2, tf);
    vadd(t3, tf, tf);
    tf[3] = q1[3] * q2[3] - vdot(q1, q2);
    for (int i = 0; i < 4; i++) dest[i] = tf[i];

    if (++renormCount > TRACKBALL_RENORM) {
        renormCount = 0;
        float mag = dest[0] * dest[0] + dest[1] * dest[1] + dest[2] * dest[2] + dest[3] * dest[3];
        if (mag > 0.0f)
            for (int i = 0; i < 4; i++) dest[i] /= mag;
    }
}

void build_rotmatrix(float m[4][4], const float q[4]) {
    const float x = q[0], y = q[1], z = q[2], w = q[3];
    m[0][0] = 1.0f - 2.0f * (y * y + z * z);
    m[0][1] = 2.0f * (x * y - z * w);
    m[0][2] = 2.0f * (z * x + y * w);
    m[0][3] = 0.0f;
    m[1][0] = 2.0f * (x * y + z * w);
    m[1][1] = 1.0f - 2.0f * (z * z + x * x);
    m[1][2] = 2.0f * (y * z - x * w);
    m[1][3] = 0.0f;
    m[2][0] = 2.0f * (z * x - y * w);
    m[2][1] = 2.0f * (y * z + x * w);
    m[2][2] = 1.0f - 2.0f * (y * y + x * x);
    m[2][3] = 0.0f;
    m[3][0] = m[3][1] = m[3][2] = 0.0f;
    m[3][3] = 1.0f;
}
