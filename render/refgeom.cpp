// refgeom.cpp - axes, vat outline, bounding volumes and surfaces.
#include "render/refgeom.h"

#include "toolkit/colors.h"
#include "platform/gfx.h"

// Each side is taken as max minus min, so the result is at least the x side, and an extents with
// all three sides equal returns that side.
float GetExtentsRange(const EXTENTS* e) {
    float dx = e->xmax - e->xmin, dy = e->ymax - e->ymin, dz = e->zmax - e->zmin;
    float r = dx;
    if (dy > r) r = dy;
    if (dz > r) r = dz;
    return r;
}

// The low three bytes of the packed entry, lowest byte first, become SETcolor's three colour
// components.
static void SysColor(int i) {
    uint32_t c = SYSCLR[i];
    SETcolor(short(c & 0xFF), short((c >> 8) & 0xFF), short((c >> 16) & 0xFF), 2);
}

// Each segment gets its own line bracket, so consecutive calls never join into one polyline.
static void Line(float x1, float y1, float z1, float x2, float y2, float z2) {
    const float a[3] = {x1, y1, z1}, b[3] = {x2, y2, z2};
    gfx_bgnline();
    gfx_v3f(a);
    gfx_v3f(b);
    gfx_endline();
}

// [SECTION] Axes and letters
// A letter of size s drawn with lines in the plane of constant z through (x, y, z);
// (x, y) is the letter's centre.
static void DrawXLabel(float x, float y, float z, float s) {
    // The two diagonals span s in both x and y: s = 1 puts the ends at ±0.5 from the centre.
    float h = s * 0.5f;
    Line(x - h, y - h, z, x + h, y + h, z);
    Line(x - h, y + h, z, x + h, y - h, z);
}

static void DrawYLabel(float x, float y, float z, float s) {
    float h = s * 0.5f;
    // Two arms from the top corners meet at the centre, then a stem runs down to y - h.
    Line(x - h, y + h, z, x, y, z);
    Line(x + h, y + h, z, x, y, z);
    Line(x, y, z, x, y - h, z);
}

static void DrawZLabel(float x, float y, float z, float s) {
    float h = s * 0.5f;
    // The polyline goes top-left, top-right, bottom-left, bottom-right, which traces the Z.
    const float p[4][3] = {{x - h, y + h, z}, {x + h, y + h, z}, {x - h, y - h, z}, {x + h, y - h, z}};
    gfx_bgnline();
    for (const auto& v : p) gfx_v3f(v);
    gfx_endline();
}

void DrawAxis(const EXTENTS* e, float ox, float oy, float oz) {
    float r = GetExtentsRange(e);
    // Each axis length follows its own side, while the letter size follows the largest one:
    // extents of 10 x 20 x 5 give r = 20, lx = 12, ly = 24, lz = 6 and s = 1.
    float lx = float(double(e->xmax - e->xmin) * 1.2);
    float ly = float(double(e->ymax - e->ymin) * 1.2);
    float lz = float(double(e->zmax - e->zmin) * 1.2);
    float s = 0.05f * r;

    SysColor(6);
    // The letters are drawn at width 3, and width 1 is restored before each axis line.
    gfx_linewidth(3);
    DrawXLabel(ox + lx + 0.02f * r, oy, oz, s);
    gfx_linewidth(1);
    const float xEnd[3] = {ox + lx, oy, oz}, origin[3] = {ox, oy, oz}, yEnd[3] = {ox, oy + ly, oz};
    // One polyline from the x end through the origin to the y end draws both axes in a single
    // bracket.
    gfx_bgnline();
    gfx_v3f(xEnd);
    gfx_v3f(origin);
    SysColor(3);  // the y axis shows in its own colour
    gfx_v3f(yEnd);
    gfx_endline();
    gfx_linewidth(3);
    // The Y letter sits 0.06 x r beyond its axis end, while X and Z sit 0.02 x r beyond theirs.
    DrawYLabel(ox, oy + ly + 0.06f * r, oz, s);
    gfx_linewidth(1);

    SysColor(5);
    Line(ox, oy, oz, ox, oy, oz + lz);
    gfx_linewidth(3);
    DrawZLabel(ox, oy, oz + lz + 0.02f * r, s);
    gfx_linewidth(1);
}

// [SECTION] Vat
void GetVatBox(const VIEW_CONFIG* cfg, EXTENTS* box) {
    const float* vat = MachineVat(const_cast<VIEW_CONFIG*>(cfg), cfg->machineType);
    // Without vat data for the machine type, the box falls back to a 0..10 cube.
    if (!vat) {
        *box = EXTENTS{0, 10, 0, 10, 0, 10};
        return;
    }
    // The vat values are scaled, so a 10-inch side becomes 254 in millimetres.
    float f = cfg->units == UNITS_MM ? 25.4f : 1.0f;
    float* out = &box->xmin;
    // The six vat values are written in field order from xmin: xmin, xmax, ymin, ymax, zmin, zmax.
    for (int i = 0; i < 6; i++) out[i] = vat[i] * f;
}

void DrawVat() {
    EXTENTS b;
    GetVatBox(&viewConfig, &b);
    SysColor(7);
    // Bottom rectangle, up the first corner, top rectangle in one polyline.
    const float p[10][3] = {
        {b.xmin, b.ymin, b.zmin}, {b.xmax, b.ymin, b.zmin}, {b.xmax, b.ymax, b.zmin},
        {b.xmin, b.ymax, b.zmin}, {b.xmin, b.ymin, b.zmin}, {b.xmin, b.ymin, b.zmax},
        {b.xmax, b.ymin, b.zmax}, {b.xmax, b.ymax, b.zmax}, {b.xmin, b.ymax, b.zmax},
        {b.xmin, b.ymin, b.zmax}};
    gfx_bgnline();
    for (const auto& v : p) gfx_v3f(v);
    gfx_endline();
    // The polyline already covers the vertical edge at (xmin, ymin); these are the other three.
    Line(b.xmax, b.ymin, b.zmin, b.xmax, b.ymin, b.zmax);
    Line(b.xmax, b.ymax, b.zmin, b.xmax, b.ymax, b.zmax);
    Line(b.xmin, b.ymax, b.zmin, b.xmin, b.ymax, b.zmax);
    gfx_gflush();
}

// [SECTION] Bounding boxes
static void Quad(const float (&q)[4][3], bool filled) {
    if (filled) {
        gfx_polf(4, q);
    } else {
        gfx_bgnclosedline();
        for (const auto& v : q) gfx_v3f(v);
        gfx_endclosedline();
    }
}

// Faces in the order z = zmin, z = zmax, x = xmin, x = xmax, y = ymin, y = ymax.
static void BoxFaces(const EXTENTS* e, int count, bool filled) {
    const float x0 = e->xmin, x1 = e->xmax, y0 = e->ymin, y1 = e->ymax, z0 = e->zmin, z1 = e->zmax;
    const float faces[6][4][3] = {
        {{x0, y0, z0}, {x1, y0, z0}, {x1, y1, z0}, {x0, y1, z0}},
        {{x0, y0, z1}, {x1, y0, z1}, {x1, y1, z1}, {x0, y1, z1}},
        {{x0, y0, z0}, {x0, y1, z0}, {x0, y1, z1}, {x0, y0, z1}},
        {{x1, y0, z0}, {x1, y1, z0}, {x1, y1, z1}, {x1, y0, z1}},
        {{x0, y0, z0}, {x1, y0, z0}, {x1, y0, z1}, {x0, y0, z1}},
        {{x0, y1, z0}, {x1, y1, z0}, {x1, y1, z1}, {x0, y1, z1}},
    };
    // BoxFaces takes the first count faces; for the volume, the four z and x faces already cover
    // all twelve edges.
    for (int i = 0; i < count; i++) Quad(faces[i], filled);
}

void DrawBoundingVolume(WINDOW*, const EXTENTS* e) { BoxFaces(e, 4, false); }

void DrawBoundingSurface(WINDOW*, const EXTENTS* e) { BoxFaces(e, 6, true); }
