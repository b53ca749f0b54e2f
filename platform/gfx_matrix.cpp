// gfx_matrix.cpp - matrices, depth, faces, shading and lighting.

#include "platform/gfx_internal.h"

#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

#include <cmath>
#include <cstring>

#include "base/tkerrors.h"

using namespace gfxi;

// [SECTION] Matrix arithmetic
void gfxMatIdentity(GfxMat* a) {
    memset(a->m, 0, sizeof a->m);
    a->m[0] = a->m[5] = a->m[10] = a->m[15] = 1.0f;
}

// The product is built in t and copied at the end, which lets r alias a or b. Entry (i, j) is row
// i of a times column j of b.
void gfxMatMul(GfxMat* r, const GfxMat& a, const GfxMat& b) {
    GfxMat t;
    for (int i = 0; i < 4; i++)
        for (int j = 0; j < 4; j++)
            t.m[4 * i + j] = a.m[4 * i + 0] * b.m[0 + j] + a.m[4 * i + 1] * b.m[4 + j] +
                             a.m[4 * i + 2] * b.m[8 + j] + a.m[4 * i + 3] * b.m[12 + j];
    *r = t;
}

// Each stack goes back to a single identity entry. Both dirty flags are set so that GL and the
// composite are rebuilt.
void gfxi::ResetMatrices() {
    GfxMat id;
    gfxMatIdentity(&id);
    D.mv.assign(1, id);
    D.proj.assign(1, id);
    D.mmode = GFX_MSINGLE;
    D.matDirty = D.compDirty = 1;
}

// [SECTION] Matrices
static GfxMat& Current() { return D.mmode == GFX_MPROJECTION ? D.proj.back() : D.mv.back(); }

// Marks the GL matrices and the cached composite stale, and tells picking that its transform no
// longer holds.
static void MatChanged() {
    D.matDirty = D.compDirty = 1;
    gfxPickInvalidate();
}

// In single mode the modelling top is the whole transform. Otherwise it is modelling times
// projection, with modelling applied first to row vectors. The result is cached until MatChanged.
const GfxMat& gfxCurrentComposite() {
    if (D.compDirty) {
        if (D.mmode == GFX_MSINGLE) D.comp = D.mv.back();
        else gfxMatMul(&D.comp, D.mv.back(), D.proj.back());
        D.compDirty = 0;
    }
    return D.comp;
}

void gfx_mmode(int mode) {
    if (mode != GFX_MSINGLE && mode != GFX_MPROJECTION && mode != GFX_MVIEWING) {
        EMF_REPORT(ERR_GFX_ARG, "unknown mode");
        return;
    }
    // Collected primitives go to GL before any matrix change, so they are drawn under the state
    // they were issued in.
    gfxFlushBatch();
    D.mmode = mode;
    MatChanged();
}

int gfx_getmmode() { return D.mmode; }

void gfx_loadmatrix(const float m[4][4]) {
    gfxFlushBatch();
    memcpy(Current().m, m, sizeof(float) * 16);
    MatChanged();
}

// Reads the top of the stack the current mode selects, without flushing.
void gfx_getmatrix(float m[4][4]) { memcpy(m, Current().m, sizeof(float) * 16); }

void gfx_multmatrix(const float m[4][4]) {
    gfxFlushBatch();
    GfxMat a;
    memcpy(a.m, m, sizeof a.m);
    // The product is m * C, so m acts on points before the existing matrix does.
    gfxMatMul(&Current(), a, Current());
    MatChanged();
}

// The top is only duplicated, so nothing needs flushing or marking. GFX_STACKDEPTH counts the base
// entry.
void gfx_pushmatrix() {
    std::vector<GfxMat>& s = D.mmode == GFX_MPROJECTION ? D.proj : D.mv;
    if (s.size() >= GFX_STACKDEPTH) {
        EMF_REPORT(ERR_GFX_STACK, "stack full");
        return;
    }
    s.push_back(s.back());
}

void gfx_popmatrix() {
    std::vector<GfxMat>& s = D.mmode == GFX_MPROJECTION ? D.proj : D.mv;
    // The base entry is never popped.
    if (s.size() <= 1) {
        EMF_REPORT(ERR_GFX_STACK, "stack empty");
        return;
    }
    gfxFlushBatch();
    s.pop_back();
    MatChanged();
}

void gfx_translate(float x, float y, float z) {
    gfxFlushBatch();
    float* c = Current().m;
    // This equals T * C, where T's last row is (x, y, z, 1): only row 3 changes, gaining x * row0
    // + y * row1 + z * row2. With C the identity, translate(2, 0, 0) gives m[12] = 2.
    for (int j = 0; j < 4; j++) c[12 + j] += x * c[j] + y * c[4 + j] + z * c[8 + j];
    MatChanged();
}

void gfx_scale(float x, float y, float z) {
    gfxFlushBatch();
    float* c = Current().m;
    // This is S * C: rows 0, 1 and 2 are scaled by x, y and z.
    for (int j = 0; j < 4; j++) {
        c[j] *= x;
        c[4 + j] *= y;
        c[8 + j] *= z;
    }
    MatChanged();
}

void gfx_rot(float degrees, char axis) {
    int a = axis == 'x' || axis == 'X' ? 0 : axis == 'y' || axis == 'Y' ? 1
                                           : axis == 'z' || axis == 'Z' ? 2 : -1;
    if (a < 0) {
        EMF_REPORT(ERR_GFX_ARG, "axis must be x, y or z");
        return;
    }
    double r = degrees * 3.14159265358979323846 / 180.0;
    float c = (float)std::cos(r), s = (float)std::sin(r);
    GfxMat m;
    gfxMatIdentity(&m);
    // Right-handed rotation of row vectors: p' = p * m.
    int i = (a + 1) % 3, k = (a + 2) % 3;
    m.m[4 * i + i] = c;
    m.m[4 * i + k] = s;
    m.m[4 * k + i] = -s;
    m.m[4 * k + k] = c;
    gfxFlushBatch();
    // Pre-multiplied, as in gfx_multmatrix.
    gfxMatMul(&Current(), m, Current());
    MatChanged();
}

// Replaces the current matrix (single mode) or the projection matrix.
static void LoadProjection(const GfxMat& m) {
    gfxFlushBatch();
    // Single mode has no separate projection stack, so the modelling top is replaced.
    if (D.mmode == GFX_MSINGLE) D.mv.back() = m;
    else D.proj.back() = m;
    MatChanged();
}

void gfx_perspective(int fovyTenths, float aspect, float nearPlane, float farPlane) {
    // The field of view is in tenths of a degree and must lie strictly between 0 and 180 degrees.
    if (fovyTenths <= 0 || fovyTenths >= 1800 || aspect == 0 || nearPlane == farPlane) {
        EMF_REPORT(ERR_GFX_ARG, "bad field of view, aspect or planes");
        return;
    }
    // f is the cotangent of half the field of view. 900 tenths is 90 degrees, and tan(45 degrees)
    // = 1 gives f = 1.
    double f = 1.0 / std::tan(fovyTenths / 10.0 * 3.14159265358979323846 / 360.0);
    GfxMat m;
    memset(m.m, 0, sizeof m.m);
    m.m[0] = (float)(f / aspect);
    m.m[5] = (float)f;
    // The row-vector layout puts the depth terms in m[10] and m[14], and m[11] = -1 copies -z into
    // w.
    m.m[10] = (farPlane + nearPlane) / (nearPlane - farPlane);
    m.m[11] = -1.0f;
    m.m[14] = 2.0f * farPlane * nearPlane / (nearPlane - farPlane);
    LoadProjection(m);
}

// Maps l..r, b..t and n..f onto -1..1. With l = 0 and r = 100, m[0] = 0.02 and m[12] = -1, so 0
// goes to -1 and 100 to 1. A failure is reported under the caller's name, and m is then not
// written.
static int MakeOrtho(GfxMat* m, float l, float r, float b, float t, float n, float f,
                     const char* func) {
    if (l == r || b == t || n == f) {
        GFX_REPORT_AS(func, ERR_GFX_ARG, "empty view volume");
        return 0;
    }
    gfxMatIdentity(m);
    m->m[0] = 2.0f / (r - l);
    m->m[5] = 2.0f / (t - b);
    m->m[10] = -2.0f / (f - n);
    m->m[12] = -(r + l) / (r - l);
    m->m[13] = -(t + b) / (t - b);
    m->m[14] = -(f + n) / (f - n);
    return 1;
}

void gfx_ortho(float left, float right, float bottom, float top, float nearPlane,
               float farPlane) {
    GfxMat m;
    if (MakeOrtho(&m, left, right, bottom, top, nearPlane, farPlane, __func__)) LoadProjection(m);
}

void gfx_ortho2(float left, float right, float bottom, float top) {
    GfxMat m;
    if (!MakeOrtho(&m, left, right, bottom, top, -1.0f, 1.0f, __func__)) return;
    // Shift by half a pixel in the direction of increasing coordinates, so that integer
    // coordinates fall on pixel centres rather than on the edges between pixels, where
    // GL's rasterisation rules would make the drawn pixel depend on rounding.
    if (D.vw > 0) m.m[12] += (right > left ? 1.0f : -1.0f) / (float)D.vw;
    // Clip space spans 2 over vw pixels, so 1 / vw is half a pixel: 0.005 for a viewport 200 wide.
    // The shift uses the viewport current at this call.
    if (D.vh > 0) m.m[13] += (top > bottom ? 1.0f : -1.0f) / (float)D.vh;
    LoadProjection(m);
}

// [SECTION] Depth, faces, shading
void gfxi::ApplyDepth() {
    if (D.zbuf) glEnable(GL_DEPTH_TEST);
    else glDisable(GL_DEPTH_TEST);
    // Depth values 0 .. 0x7FFFFF are scaled onto GL's 0 .. 1 range.
    glDepthRange((double)D.zNear / 0x7FFFFF, (double)D.zFar / 0x7FFFFF);
}

void gfx_zbuffer(int on) {
    gfxFlushBatch();
    D.zbuf = on != 0;
    // The setting is kept even without a context, for the context to pick up later.
    if (D.glReady) ApplyDepth();
}

int gfx_getzbuffer() { return D.zbuf; }

void gfx_zclear() {
    gfxFlushBatch();
    if (!D.glReady) return;
    // SyncGL runs first so that the frame buffer and viewport are current. The depth mask is set
    // because glClear honours it.
    SyncGL();
    glDepthMask(GL_TRUE);
    glClearDepth(1.0);
    glClear(GL_DEPTH_BUFFER_BIT);
}

void gfx_lsetdepth(long nearZ, long farZ) {
    // Values outside 0 .. 0x7FFFFF are pinned: -5 becomes 0.
    auto clampZ = [](long z) { return z < 0 ? 0L : z > 0x7FFFFF ? 0x7FFFFFL : z; };
    gfxFlushBatch();
    D.zNear = clampZ(nearZ);
    D.zFar = clampZ(farZ);
    if (D.glReady) ApplyDepth();
}

void gfx_backface(int on) {
    gfxFlushBatch();
    D.backface = on != 0;
    if (D.glReady) {
        if (D.backface) glEnable(GL_CULL_FACE);
        else glDisable(GL_CULL_FACE);
    }
}

int gfxBackfaceOn() { return D.backface; }

void gfx_shademodel(int model) {
    if (model != GFX_FLAT && model != GFX_GOURAUD) {
        EMF_REPORT(ERR_GFX_ARG, "FLAT or GOURAUD");
        return;
    }
    gfxFlushBatch();
    D.shade = model;
    if (D.glReady) glShadeModel(model == GFX_FLAT ? GL_FLAT : GL_SMOOTH);
}

// [SECTION] Lighting
void gfxi::ApplyMaterial() {
    // Index 0 holds the default definition. Both faces get the same material.
    const MaterialDef& m = D.mats[D.boundMat];
    const float none[4] = {0, 0, 0, 1};
    glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, m.emission);
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, m.ambient);
    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, m.diffuse);
    // A shininess of 0 means no specular reflection at all (not a flat highlight).
    glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, m.shininess > 0 ? m.specular : none);
    glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, m.shininess);
}

void gfxi::ApplyLModel() {
    const LModelDef& l = D.lmodels[D.boundLModel];
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, l.ambient);
    glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, l.localViewer != 0);
    glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, l.twoSide != 0);
}

// Light n's position goes through the modelling matrix current now.
void gfxi::ApplyLight(int n) {
    GLenum gl = GL_LIGHT0 + n;
    if (!D.boundLight[n]) {
        glDisable(gl);
        return;
    }
    const LightDef& l = D.lights[D.boundLight[n]];
    const LModelDef& lm = D.lmodels[D.boundLModel];
    SyncGL();
    glLightfv(gl, GL_AMBIENT, l.ambient);
    glLightfv(gl, GL_DIFFUSE, l.color);
    glLightfv(gl, GL_SPECULAR, l.color);
    glLightfv(gl, GL_POSITION, l.position);
    glLightf(gl, GL_CONSTANT_ATTENUATION, lm.atten[0]);
    glLightf(gl, GL_LINEAR_ATTENUATION, lm.atten[1]);
    glEnable(gl);
}

void gfxi::ApplyLightingEnable() {
    // Lighting is on only while both a material and a light model are bound to nonzero indices.
    if (D.boundMat && D.boundLModel) glEnable(GL_LIGHTING);
    else glDisable(GL_LIGHTING);
}

// Reads k values after a token; 0 when the list ends too early.
static int TakeValues(const float* props, int np, int* at, int k, float* out) {
    // With np 0 no length is known, so values are read without checking against an end.
    if (np > 0 && *at + k > np) return 0;
    for (int i = 0; i < k; i++) out[i] = props[(*at)++];
    return 1;
}

void gfx_lmdef(int target, int index, int np, const float* props) {
    if ((target != GFX_DEFMATERIAL && target != GFX_DEFLIGHT && target != GFX_DEFLMODEL) ||
        index < 1 || index >= kMaxDefs || np < 0 || (np > 0 && !props)) {
        EMF_REPORT(ERR_GFX_ARG, "unknown target or index out of 1..63");
        return;
    }
    gfxFlushBatch();
    // Each call starts from defaults, so a redefinition replaces every property, not only those
    // listed.
    MaterialDef mat;
    LightDef light;
    LModelDef model;
    const int kLimit = 1024;  // without a count the list must end within this many floats
    int at = 0;
    // The list ends at GFX_LMNULL, at np floats, or at kLimit when np is 0.
    while (props && (np > 0 ? at < np : at < kLimit)) {
        // Tokens travel as floats and are truncated to int.
        int token = (int)props[at++];
        if (token == GFX_LMNULL) break;
        float tmp[4];
        int ok = 1;
        if (target == GFX_DEFMATERIAL) {
            switch (token) {
            case GFX_EMISSION: ok = TakeValues(props, np, &at, 3, mat.emission); break;
            case GFX_AMBIENT: ok = TakeValues(props, np, &at, 3, mat.ambient); break;
            case GFX_DIFFUSE: ok = TakeValues(props, np, &at, 3, mat.diffuse); break;
            case GFX_SPECULAR: ok = TakeValues(props, np, &at, 3, mat.specular); break;
            case GFX_SHININESS:
                ok = TakeValues(props, np, &at, 1, tmp);
                // Shininess is clamped to 0 .. 128.
                mat.shininess = tmp[0] < 0 ? 0 : tmp[0] > 128 ? 128 : tmp[0];
                break;
            case GFX_ALPHA:
                ok = TakeValues(props, np, &at, 1, tmp);
                mat.diffuse[3] = tmp[0];
                break;
            default: ok = 0;
            }
        } else if (target == GFX_DEFLIGHT) {
            switch (token) {
            case GFX_LCOLOR: ok = TakeValues(props, np, &at, 3, light.color); break;
            case GFX_AMBIENT: ok = TakeValues(props, np, &at, 3, light.ambient); break;
            case GFX_POSITION: ok = TakeValues(props, np, &at, 4, light.position); break;
            default: ok = 0;
            }
        } else {
            switch (token) {
            case GFX_AMBIENT: ok = TakeValues(props, np, &at, 3, model.ambient); break;
            case GFX_LOCALVIEWER: ok = TakeValues(props, np, &at, 1, &model.localViewer); break;
            case GFX_ATTENUATION: ok = TakeValues(props, np, &at, 2, model.atten); break;
            case GFX_TWOSIDE: ok = TakeValues(props, np, &at, 1, &model.twoSide); break;
            default: ok = 0;
            }
        }
        // On any error nothing is stored, including the properties read before it.
        if (!ok) {
            EMF_REPORT(ERR_GFX_ARG, "unknown property or list cut short");
            return;
        }
    }
    if (target == GFX_DEFMATERIAL) {
        mat.defined = 1;
        D.mats[index] = mat;
        if (D.glReady && D.boundMat == index) ApplyMaterial();
    } else if (target == GFX_DEFLIGHT) {
        light.defined = 1;
        D.lights[index] = light;
        // Each of the 8 slots bound to this light is re-sent.
        for (int n = 0; n < 8; n++)
            if (D.glReady && D.boundLight[n] == index) ApplyLight(n);
    } else {
        model.defined = 1;
        D.lmodels[index] = model;
        // Attenuation lives in the model, so the bound lights are re-sent with it.
        if (D.glReady && D.boundLModel == index) {
            ApplyLModel();
            for (int n = 0; n < 8; n++)
                if (D.boundLight[n]) ApplyLight(n);
        }
    }
}

void gfx_lmbind(int target, int index) {
    int light = target - GFX_LIGHT0;
    int ok = index >= 0 && index < kMaxDefs &&
             (target == GFX_MATERIAL || target == GFX_LMODEL || (light >= 0 && light < 8));
    // Index 0 is always accepted and unbinds. Other indices must have been defined.
    if (ok && index) {
        ok = target == GFX_MATERIAL ? D.mats[index].defined
             : target == GFX_LMODEL ? D.lmodels[index].defined
                                    : D.lights[index].defined;
    }
    if (!ok) {
        EMF_REPORT(ERR_GFX_ARG, "unknown target or undefined index");
        return;
    }
    gfxFlushBatch();
    if (target == GFX_MATERIAL) {
        D.boundMat = index;
        // Binding 0 sends no material, and ApplyLightingEnable below turns lighting off.
        if (D.glReady && index) ApplyMaterial();
    } else if (target == GFX_LMODEL) {
        D.boundLModel = index;
        if (D.glReady && index) {
            ApplyLModel();
            for (int n = 0; n < 8; n++)
                if (D.boundLight[n]) ApplyLight(n);
        }
    } else {
        D.boundLight[light] = index;
        // ApplyLight handles index 0 by disabling the GL light.
        if (D.glReady) ApplyLight(light);
    }
    if (D.glReady) ApplyLightingEnable();
}
