// gfx_pick.cpp - name-based picking on the CPU.
//
// Instead of GL's selection mode (slow on a software renderer: every primitive is run
// through the whole pipeline), each primitive issued inside a pick bracket is tested
// against the pick region directly: the region's four side planes and the near and far
// planes are taken back through the current matrices into object coordinates once per
// matrix or viewport change, so a vertex costs one dot product per plane, and most
// triangles are rejected after one or two planes. Anything not rejected outright is
// clipped against the six planes (Sutherland-Hodgman, in object coordinates, which is
// exact since clip coordinates are linear in them); a primitive hits when something is
// left, which is what GL's selection reports. A primitive that only touches the region's
// edge does not hit, so a 1 x 1 region picks exactly what covers that pixel.

#include "platform/gfx_internal.h"

#include <cstring>

#include "base/tkerrors.h"

namespace {

struct PState {
    int active = 0;
    short* buf = nullptr;
    long size = 0;           // entries of buf
    long used = 0;
    long hits = 0;
    int overflow = 0;
    std::vector<short> names;
    int hit = 0;             // something was hit under the current names
    int pw = 10, ph = 10;    // picksize
    float rx0 = 0, rx1 = 0, ry0 = 0, ry1 = 0;  // region, GL window coordinates
    int planesDirty = 1;
    int empty = 0;           // no region (empty viewport)
    float pl[6][4];          // the six planes in object coordinates
};

PState P;

}  // namespace

void gfxPickInvalidate() { P.planesDirty = 1; }
int gfxPicking() { return P.active; }
int gfx_ispicking() { return P.active; }

void gfxPickReset() {
    P.active = 0;
    P.buf = nullptr;
    P.size = P.used = P.hits = 0;
    P.overflow = 0;
    P.names.clear();
    P.hit = 0;
    P.pw = P.ph = 10;
    P.planesDirty = 1;
}

static void ComputePlanes() {
    P.planesDirty = 0;
    float vx, vy, vw, vh;
    gfxCurrentViewportGL(&vx, &vy, &vw, &vh);
    P.empty = vw <= 0 || vh <= 0;
    if (P.empty) return;
    // The region in normalised device coordinates of the current viewport.
    float nx0 = 2.0f * (P.rx0 - vx) / vw - 1.0f, nx1 = 2.0f * (P.rx1 - vx) / vw - 1.0f;
    float ny0 = 2.0f * (P.ry0 - vy) / vh - 1.0f, ny1 = 2.0f * (P.ry1 - vy) / vh - 1.0f;
    // Each plane as a vector n on clip coordinates (X, Y, Z, W): inside when X.n > 0.
    const float n[6][4] = {
        {1, 0, 0, -nx0}, {-1, 0, 0, nx1}, {0, 1, 0, -ny0},
        {0, -1, 0, ny1}, {0, 0, 1, 1},    {0, 0, -1, 1},
    };
    const float* c = gfxCurrentComposite().m;
    for (int k = 0; k < 6; k++)
        for (int i = 0; i < 4; i++)
            P.pl[k][i] = c[4 * i + 0] * n[k][0] + c[4 * i + 1] * n[k][1] +
                         c[4 * i + 2] * n[k][2] + c[4 * i + 3] * n[k][3];
}

static inline float Side(int k, const float* p) {
    return p[0] * P.pl[k][0] + p[1] * P.pl[k][1] + p[2] * P.pl[k][2] + P.pl[k][3];
}

static inline int Ready() {
    if (!P.active) return 0;
    if (P.planesDirty) ComputePlanes();
    return !P.empty;
}

static inline void Hit() {
    if (!P.names.empty()) P.hit = 1;
}

// Polygons seen from behind are culled as GL culls them: by the orientation of their
// projection (counter-clockwise = front). Unknown when a vertex lies behind the eye.
static int BackFacing(int n, const float (*v)[3]) {
    if (!gfxBackfaceOn() || n < 3) return 0;
    const float* c = gfxCurrentComposite().m;
    auto clip = [c](const float* p, float* x, float* y, float* w) {
        *x = p[0] * c[0] + p[1] * c[4] + p[2] * c[8] + c[12];
        *y = p[0] * c[1] + p[1] * c[5] + p[2] * c[9] + c[13];
        *w = p[0] * c[3] + p[1] * c[7] + p[2] * c[11] + c[15];
    };
    float x0, y0, w0;
    clip(v[0], &x0, &y0, &w0);
    if (w0 <= 0) return 0;
    double area = 0;
    float xp, yp, wp;
    clip(v[1], &xp, &yp, &wp);
    if (wp <= 0) return 0;
    for (int i = 2; i < n; i++) {
        float x, y, w;
        clip(v[i], &x, &y, &w);
        if (w <= 0) return 0;
        area += (double)x0 * (yp * w - y * wp) - (double)y0 * (xp * w - x * wp) +
                (double)w0 * (xp * y - x * yp);
        xp = x;
        yp = y;
        wp = w;
    }
    return area < 0;
}

// Clips the polygon against all planes; 1 when anything is left.
static int ClipPolygon(int n, const float (*v)[3]) {
    std::vector<float> a(v[0], v[0] + 3 * n), b;
    for (int k = 0; k < 6; k++) {
        int m = (int)a.size() / 3;
        b.clear();
        for (int i = 0; i < m; i++) {
            const float* p = &a[3 * i];
            const float* q = &a[3 * ((i + 1) % m)];
            float dp = Side(k, p), dq = Side(k, q);
            if (dp > 0) b.insert(b.end(), p, p + 3);
            if ((dp > 0) != (dq > 0)) {
                float t = dp / (dp - dq);
                for (int j = 0; j < 3; j++) b.push_back(p[j] + t * (q[j] - p[j]));
            }
        }
        if (b.empty()) return 0;
        a.swap(b);
    }
    return 1;
}

// A polygon: rejected when all its vertices lie outside one plane, accepted when all lie
// inside every plane, clipped otherwise.
static int TestPolygon(int n, const float (*v)[3]) {
    int allIn = 1;
    for (int k = 0; k < 6; k++) {
        int out = 0;
        for (int i = 0; i < n; i++) out += Side(k, v[i]) <= 0;
        if (out == n) return 0;
        if (out) allIn = 0;
    }
    if (BackFacing(n, v)) return 0;
    return allIn || ClipPolygon(n, v);
}

// The triangle case of TestPolygon, unrolled: this is the inner loop of mesh picking.
static inline int TestTriangle(const float* a, const float* b, const float* c) {
    int allIn = 1;
    for (int k = 0; k < 6; k++) {
        const float* l = P.pl[k];
        float da = a[0] * l[0] + a[1] * l[1] + a[2] * l[2] + l[3];
        float db = b[0] * l[0] + b[1] * l[1] + b[2] * l[2] + l[3];
        float dc = c[0] * l[0] + c[1] * l[1] + c[2] * l[2] + l[3];
        if (da <= 0 && db <= 0 && dc <= 0) return 0;
        if (da <= 0 || db <= 0 || dc <= 0) allIn = 0;
    }
    float t[3][3];
    memcpy(t[0], a, sizeof t[0]);
    memcpy(t[1], b, sizeof t[1]);
    memcpy(t[2], c, sizeof t[2]);
    if (BackFacing(3, t)) return 0;
    return allIn || ClipPolygon(3, t);
}

void gfxPickPoint(const float p[3]) {
    if (!Ready()) return;
    for (int k = 0; k < 6; k++)
        if (Side(k, p) <= 0) return;
    Hit();
}

void gfxPickSegment(const float a[3], const float b[3]) {
    if (!Ready()) return;
    float t0 = 0, t1 = 1;
    for (int k = 0; k < 6; k++) {
        float da = Side(k, a), db = Side(k, b);
        if (da <= 0 && db <= 0) return;
        if (da > 0 && db > 0) continue;
        float t = da / (da - db);
        if (da <= 0) {
            if (t > t0) t0 = t;
        } else if (t < t1) {
            t1 = t;
        }
        if (t0 > t1) return;
    }
    Hit();
}

void gfxPickPolygon(int n, const float (*v)[3]) {
    if (n < 1 || !Ready()) return;
    if (n == 1) {
        gfxPickPoint(v[0]);
        return;
    }
    if (n == 2) {
        gfxPickSegment(v[0], v[1]);
        return;
    }
    if (n == 3 ? TestTriangle(v[0], v[1], v[2]) : TestPolygon(n, v)) Hit();
}

// [SECTION] Names and hit records
static void WriteRecord() {
    if (!P.hit) return;
    P.hit = 0;
    long need = 1 + (long)P.names.size();
    if (P.used + need > P.size) {
        P.overflow = 1;
        return;
    }
    P.buf[P.used++] = (short)P.names.size();
    for (short n : P.names) P.buf[P.used++] = n;
    P.hits++;
}

void gfxPickTriangleArray(int n, const float (*v)[3], const uint8_t* marks, uint8_t skipMask,
                          int firstName) {
    if (!Ready()) return;
    for (int i = 0; i < n; i++) {
        if (marks && (marks[i] & skipMask)) continue;
        WriteRecord();
        short name = (short)(uint16_t)(firstName + i);
        if (P.names.empty()) P.names.push_back(name);
        else P.names.back() = name;
        if (TestTriangle(v[3 * i], v[3 * i + 1], v[3 * i + 2])) P.hit = 1;
    }
}

void gfx_picksize(int w, int h) {
    if (w < 1 || h < 1) {
        EMF_REPORT(ERR_GFX_ARG, "at least 1 x 1");
        return;
    }
    P.pw = w;
    P.ph = h;
}

void gfx_pick(short* buffer, long size) {
    if (P.active) {
        EMF_REPORT(ERR_GFX_ARG, "already picking");
        return;
    }
    if (!buffer || size < 0) {
        EMF_REPORT(ERR_GFX_ARG, "no buffer");
        return;
    }
    gfxFlushBatch();
    P.active = 1;
    P.buf = buffer;
    P.size = size;
    P.used = P.hits = 0;
    P.overflow = 0;
    P.names.clear();
    P.hit = 0;
    // The pixel under the mouse valuators, in bottom-up window coordinates: its centre is
    // half a pixel right of MOUSEX and half a pixel below MOUSEY (its top edge).
    int ox, oy;
    gfx_getorigin(&ox, &oy);
    float cx = (float)(gfx_getvaluator(GFX_MOUSEX) - ox) + 0.5f;
    float cy = (float)(gfx_getvaluator(GFX_MOUSEY) - oy) - 0.5f;
    // Drawn a thousandth of a pixel smaller, so that rounding cannot turn a shape that only
    // touches the region (a neighbouring pixel's square) into a hit.
    const float kTouch = 1e-3f;
    P.rx0 = cx - P.pw * 0.5f + kTouch;
    P.rx1 = cx + P.pw * 0.5f - kTouch;
    P.ry0 = cy - P.ph * 0.5f + kTouch;
    P.ry1 = cy + P.ph * 0.5f - kTouch;
    P.planesDirty = 1;
}

long gfx_endpick(short* buffer) {
    (void)buffer;  // the records are already in the buffer given to gfx_pick
    if (!P.active) return 0;
    WriteRecord();
    P.active = 0;
    P.buf = nullptr;
    return P.overflow ? -P.hits : P.hits;
}

void gfx_initnames() {
    if (P.active) WriteRecord();
    P.names.clear();
}

void gfx_loadname(short name) {
    if (P.active) WriteRecord();
    if (P.names.empty()) P.names.push_back(name);
    else P.names.back() = name;
}

void gfx_pushname(short name) {
    if (P.names.size() >= GFX_NAMEDEPTH) {
        EMF_REPORT(ERR_GFX_STACK, "name stack full");
        return;
    }
    if (P.active) WriteRecord();
    P.names.push_back(name);
}

void gfx_popname() {
    if (P.names.empty()) {
        EMF_REPORT(ERR_GFX_STACK, "name stack empty");
        return;
    }
    if (P.active) WriteRecord();
    P.names.pop_back();
}
