// gfx_draw.cpp - drawing through OpenGL (compatibility profile): buffers, viewport and
// screen mask, matrices, depth, lighting, colours, line styles and patterns, primitives,
// raster text and pixel reads.
//
// The picture is drawn into two colour buffers of our own (a framebuffer object), the
// "front" and the "back"; the front is copied to the window and shown (blit + GLX swap)
// whenever the program looks at its input, flushes, or swaps. Drawing straight into the
// window's front buffer does not mix with swaps on Mesa's software renderer (the swapped
// picture is overwritten by a stale copy of the front), and our own pair gives exactly
// the exchange the toolkit's per-buffer redraws expect, plus a repaint on exposure
// without a program redraw. Without framebuffer objects it falls back to the window's
// own buffers.
// The state lives here on the CPU and is applied to GL when the window's context exists,
// so that start-up code may set it before gfx_winopen. Primitives issued a vertex at a
// time are collected into one array per kind (triangles, line segments, points) and
// drawn with glDrawArrays when the kind, the colour or any state changes; that keeps a
// mesh drawn triangle by triangle about as fast as one drawn from an array.
// Inside a pick bracket nothing reaches GL: primitives go to gfx_pick.cpp instead.

#include "platform/gfx_internal.h"

#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/glx.h>

#include <cmath>
#include <cstring>

#include "base/tkerrors.h"

// [SECTION] Matrix arithmetic
void gfxMatIdentity(GfxMat* a) {
    memset(a->m, 0, sizeof a->m);
    a->m[0] = a->m[5] = a->m[10] = a->m[15] = 1.0f;
}

void gfxMatMul(GfxMat* r, const GfxMat& a, const GfxMat& b) {
    GfxMat t;
    for (int i = 0; i < 4; i++)
        for (int j = 0; j < 4; j++)
            t.m[4 * i + j] = a.m[4 * i + 0] * b.m[0 + j] + a.m[4 * i + 1] * b.m[4 + j] +
                             a.m[4 * i + 2] * b.m[8 + j] + a.m[4 * i + 3] * b.m[12 + j];
    *r = t;
}

// [SECTION] State
namespace {

struct BatchVert {
    float p[3];
    float n[3];
};

enum BatchKind { B_NONE, B_TRIS, B_LINES, B_POINTS };
enum PrimKind { P_NONE, P_POINT, P_LINE, P_CLOSEDLINE, P_POLYGON };

const int kMaxDefs = 64;          // lighting definitions 1 .. 63
const size_t kBatchMax = 3 * 16384;  // vertices per glDrawArrays
const size_t kPrimMax = 65536;    // vertices kept per collected primitive

struct MaterialDef {
    int defined = 0;
    float emission[4] = {0, 0, 0, 1};
    float ambient[4] = {0.2f, 0.2f, 0.2f, 1};
    float diffuse[4] = {0.8f, 0.8f, 0.8f, 1};
    float specular[4] = {0, 0, 0, 1};
    float shininess = 0;
};

struct LightDef {
    int defined = 0;
    float color[4] = {1, 1, 1, 1};
    float ambient[4] = {0, 0, 0, 1};
    float position[4] = {0, 0, 1, 0};
};

struct LModelDef {
    int defined = 0;
    float ambient[4] = {0.2f, 0.2f, 0.2f, 1};
    float localViewer = 0;
    float atten[2] = {1, 0};
    float twoSide = 0;
};

struct RasterFont {
    int defined = 0;
    int height = 0, descent = 0;
    std::vector<GfxFontchar> chars;
    std::vector<uint8_t> bytes;  // the raster as big-endian bytes, for glBitmap
    GLuint lists = 0;            // display lists base while the context exists
};

struct Pattern {
    int defined = 0;
    uint8_t stipple[128];        // 32 x 32 GL polygon stipple
};

struct DState {
    int glReady = 0;
    int front = 1, back = 0;
    int drawMode = GFX_NORMALDRAW;
    // viewport and mask, top-down window coordinates
    int vx = 0, vy = 0, vw = 0, vh = 0;
    int sx = 0, sy = 0, sw = 0, sh = 0;
    int viewSet = 0;         // a viewport was given (else the whole window at open)
    int viewDirty = 1;
    int appliedWinH = -1;
    // matrices
    int mmode = GFX_MSINGLE;
    std::vector<GfxMat> mv, proj;  // stacks, top at the back
    int matDirty = 1;
    int compDirty = 1;
    GfxMat comp;
    // depth and faces
    int zbuf = 0;
    long zNear = 0, zFar = 0x7FFFFF;
    int backface = 0;
    int shade = GFX_GOURAUD;
    // lighting
    MaterialDef mats[kMaxDefs];
    LightDef lights[kMaxDefs];
    LModelDef lmodels[kMaxDefs];
    int boundMat = 0, boundLModel = 0;
    int boundLight[8] = {0, 0, 0, 0, 0, 0, 0, 0};
    // colour
    uint32_t colour = 0xFFFFFF;
    uint32_t cmap[GFX_MAPSIZE];
    float normal[3] = {0, 0, 1};
    // lines and patterns
    int lwidth = 1;
    uint16_t lstyle[GFX_MAXLINESTYLE];
    uint8_t lstyleDefined[GFX_MAXLINESTYLE];
    int curStyle = 0;
    Pattern patterns[GFX_MAXPATTERN];
    int curPattern = 0;
    // the primitive being issued
    PrimKind prim = P_NONE;
    long primCount = 0;
    BatchVert first, prev;
    std::vector<BatchVert> primVerts;  // kept when picking or drawing a styled line
    int collect = 0;
    // collected primitives
    BatchKind batchKind = B_NONE;
    uint32_t batchColour = 0;
    std::vector<BatchVert> batch;
    std::vector<BatchVert> endpoints;  // last pixels of open lines
    // move2i / draw2i
    float cpx = 0, cpy = 0;
    // character position (GL window coordinates) and fonts
    float chx = 0, chy = 0, chz = 0;
    int chValid = 0;
    RasterFont fonts[GFX_MAXFONT];
    int curFont = 0;
};

DState D;

// The two colour buffers and the depth buffer.
struct FrameBuffers {
    int use = 0;             // 0: draw into the window's own buffers
    GLuint fbo = 0;
    GLuint colour[2] = {0, 0};
    GLuint depth = 0;
    int w = 0, h = 0;
    int shown = 0;           // which colour buffer is the front
    int dirty = 0;           // the front changed since it was last shown
};
FrameBuffers FB;

PFNGLWINDOWPOS3FPROC pWindowPos3f = nullptr;
PFNGLGENFRAMEBUFFERSPROC pGenFramebuffers = nullptr;
PFNGLDELETEFRAMEBUFFERSPROC pDeleteFramebuffers = nullptr;
PFNGLBINDFRAMEBUFFERPROC pBindFramebuffer = nullptr;
PFNGLFRAMEBUFFERRENDERBUFFERPROC pFramebufferRenderbuffer = nullptr;
PFNGLCHECKFRAMEBUFFERSTATUSPROC pCheckFramebufferStatus = nullptr;
PFNGLGENRENDERBUFFERSPROC pGenRenderbuffers = nullptr;
PFNGLDELETERENDERBUFFERSPROC pDeleteRenderbuffers = nullptr;
PFNGLBINDRENDERBUFFERPROC pBindRenderbuffer = nullptr;
PFNGLRENDERBUFFERSTORAGEPROC pRenderbufferStorage = nullptr;
PFNGLBLITFRAMEBUFFERPROC pBlitFramebuffer = nullptr;
PFNGLDRAWBUFFERSPROC pDrawBuffers = nullptr;

}  // namespace

static void ResetColourMap() {
    static const uint32_t first[8] = {0x000000, 0x0000FF, 0x00FF00, 0x00FFFF,
                                      0xFF0000, 0xFF00FF, 0xFFFF00, 0xFFFFFF};
    for (int i = 0; i < GFX_MAPSIZE; i++) D.cmap[i] = i < 8 ? first[i] : 0;
}

static void ResetMatrices() {
    GfxMat id;
    gfxMatIdentity(&id);
    D.mv.assign(1, id);
    D.proj.assign(1, id);
    D.mmode = GFX_MSINGLE;
    D.matDirty = D.compDirty = 1;
}

// Start state of everything but the definitions (fonts, patterns, line styles, colour
// map, lighting definitions), which survive a closed window.
static void ResetDrawState() {
    D.front = 1;
    D.back = 0;
    D.drawMode = GFX_NORMALDRAW;
    D.vx = D.vy = D.vw = D.vh = 0;
    D.sx = D.sy = D.sw = D.sh = 0;
    D.viewSet = 0;
    D.viewDirty = 1;
    D.appliedWinH = -1;
    ResetMatrices();
    D.zbuf = 0;
    D.zNear = 0;
    D.zFar = 0x7FFFFF;
    D.backface = 0;
    D.shade = GFX_GOURAUD;
    D.boundMat = D.boundLModel = 0;
    for (int& b : D.boundLight) b = 0;
    D.colour = 0xFFFFFF;
    D.normal[0] = D.normal[1] = 0;
    D.normal[2] = 1;
    D.lwidth = 1;
    D.curStyle = 0;
    D.curPattern = 0;
    D.prim = P_NONE;
    D.primCount = 0;
    D.primVerts.clear();
    D.batch.clear();
    D.endpoints.clear();
    D.batchKind = B_NONE;
    D.chValid = 0;
    D.curFont = 0;
}

static int StaticInit() {
    ResetColourMap();
    memset(D.lstyle, 0xFF, sizeof D.lstyle);
    memset(D.lstyleDefined, 0, sizeof D.lstyleDefined);
    ResetMatrices();
    return 1;
}
static int staticInitDone = StaticInit();

// [SECTION] Applying state to GL
static void SetGLColour(uint32_t c) {
    glColor4ub((GLubyte)(c & 0xFF), (GLubyte)((c >> 8) & 0xFF), (GLubyte)((c >> 16) & 0xFF),
               255);
}

// The one place where top-down window rectangles become GL's bottom-up ones.
static void ToGLRect(int x, int y, int w, int h, GLint out[4]) {
    int winH = gfxGeom().h;
    out[0] = x;
    out[1] = winH - y - h;  // GL counts rows from the bottom of the window
    out[2] = w < 0 ? 0 : w;
    out[3] = h < 0 ? 0 : h;
}

static void ApplyView() {
    GLint r[4];
    ToGLRect(D.vx, D.vy, D.vw, D.vh, r);
    glViewport(r[0], r[1], r[2], r[3]);
    ToGLRect(D.sx, D.sy, D.sw, D.sh, r);
    glScissor(r[0], r[1], r[2], r[3]);
    D.viewDirty = 0;
    D.appliedWinH = gfxGeom().h;
}

static void ApplyMatrices() {
    GfxMat id;
    gfxMatIdentity(&id);
    glMatrixMode(GL_PROJECTION);
    glLoadMatrixf(D.mmode == GFX_MSINGLE ? id.m : D.proj.back().m);
    glMatrixMode(GL_MODELVIEW);
    glLoadMatrixf(D.mv.back().m);
    D.matDirty = 0;
}

static void ResizeFB(int w, int h);

// Viewport and matrices as GL must see them before anything is drawn.
static void FollowWindowSize() {
    const GfxWindowGeom& g = gfxGeom();
    if (FB.use && (FB.w != g.w || FB.h != g.h)) ResizeFB(g.w, g.h);
}

static void SyncGL() {
    FollowWindowSize();
    if (D.viewDirty || D.appliedWinH != gfxGeom().h) ApplyView();
    if (D.matDirty) ApplyMatrices();
}

static void ApplyDrawBuffer() {
    if (FB.use) {
        GLenum bufs[2];
        int n = 0;
        if (D.front) bufs[n++] = GL_COLOR_ATTACHMENT0 + FB.shown;
        if (D.back) bufs[n++] = GL_COLOR_ATTACHMENT0 + (1 - FB.shown);
        if (n) pDrawBuffers(n, bufs);
        else glDrawBuffer(GL_NONE);
        glReadBuffer(GL_COLOR_ATTACHMENT0 + (D.front || !D.back ? FB.shown : 1 - FB.shown));
        return;
    }
    GLenum b = D.front && D.back ? GL_FRONT_AND_BACK : D.front ? GL_FRONT : D.back ? GL_BACK
                                                                                 : GL_NONE;
    glDrawBuffer(b);
    glReadBuffer(D.front || !D.back ? GL_FRONT : GL_BACK);
}

// [SECTION] Frame buffers
template <typename T>
static void LoadProc(T* p, const char* name) {
    *p = (T)glXGetProcAddressARB((const GLubyte*)name);
}

static int LoadFramebufferProcs() {
    LoadProc(&pGenFramebuffers, "glGenFramebuffers");
    LoadProc(&pDeleteFramebuffers, "glDeleteFramebuffers");
    LoadProc(&pBindFramebuffer, "glBindFramebuffer");
    LoadProc(&pFramebufferRenderbuffer, "glFramebufferRenderbuffer");
    LoadProc(&pCheckFramebufferStatus, "glCheckFramebufferStatus");
    LoadProc(&pGenRenderbuffers, "glGenRenderbuffers");
    LoadProc(&pDeleteRenderbuffers, "glDeleteRenderbuffers");
    LoadProc(&pBindRenderbuffer, "glBindRenderbuffer");
    LoadProc(&pRenderbufferStorage, "glRenderbufferStorage");
    LoadProc(&pBlitFramebuffer, "glBlitFramebuffer");
    LoadProc(&pDrawBuffers, "glDrawBuffers");
    return pGenFramebuffers && pDeleteFramebuffers && pBindFramebuffer &&
           pFramebufferRenderbuffer && pCheckFramebufferStatus && pGenRenderbuffers &&
           pDeleteRenderbuffers && pBindRenderbuffer && pRenderbufferStorage &&
           pBlitFramebuffer && pDrawBuffers;
}

static void DeleteFB(FrameBuffers* f) {
    if (f->fbo) pDeleteFramebuffers(1, &f->fbo);
    if (f->colour[0]) pDeleteRenderbuffers(2, f->colour);
    if (f->depth) pDeleteRenderbuffers(1, &f->depth);
    f->fbo = f->colour[0] = f->colour[1] = f->depth = 0;
}

// Framebuffer of w x h with both colour buffers black and depth cleared; 0 on failure.
static int CreateFB(FrameBuffers* f, int w, int h) {
    pGenFramebuffers(1, &f->fbo);
    pGenRenderbuffers(2, f->colour);
    pGenRenderbuffers(1, &f->depth);
    pBindFramebuffer(GL_FRAMEBUFFER, f->fbo);
    for (int i = 0; i < 2; i++) {
        pBindRenderbuffer(GL_RENDERBUFFER, f->colour[i]);
        pRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, w, h);
        pFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0 + i, GL_RENDERBUFFER,
                                 f->colour[i]);
    }
    pBindRenderbuffer(GL_RENDERBUFFER, f->depth);
    pRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, w, h);
    pFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, f->depth);
    if (pCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        pBindFramebuffer(GL_FRAMEBUFFER, 0);
        DeleteFB(f);
        return 0;
    }
    f->w = w;
    f->h = h;
    glDisable(GL_SCISSOR_TEST);
    const GLenum both[2] = {GL_COLOR_ATTACHMENT0, GL_COLOR_ATTACHMENT1};
    pDrawBuffers(2, both);
    glClearColor(0, 0, 0, 1);
    glClearDepth(1.0);
    glDepthMask(GL_TRUE);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_SCISSOR_TEST);
    return 1;
}

// Follows the window's size, keeping what was drawn at the window's top left.
static void ResizeFB(int w, int h) {
    if (!FB.use || (w == FB.w && h == FB.h) || w <= 0 || h <= 0) return;
    FrameBuffers n;
    n.use = 1;
    n.shown = FB.shown;
    if (!CreateFB(&n, w, h)) return;  // keep drawing into the old size
    int cw = w < FB.w ? w : FB.w, ch = h < FB.h ? h : FB.h;
    glDisable(GL_SCISSOR_TEST);
    pBindFramebuffer(GL_READ_FRAMEBUFFER, FB.fbo);
    pBindFramebuffer(GL_DRAW_FRAMEBUFFER, n.fbo);
    for (int i = 0; i < 2; i++) {
        glReadBuffer(GL_COLOR_ATTACHMENT0 + i);
        glDrawBuffer(GL_COLOR_ATTACHMENT0 + i);
        pBlitFramebuffer(0, FB.h - ch, cw, FB.h, 0, h - ch, cw, h, GL_COLOR_BUFFER_BIT,
                         GL_NEAREST);
    }
    glEnable(GL_SCISSOR_TEST);
    DeleteFB(&FB);
    FB = n;
    FB.dirty = 1;
    pBindFramebuffer(GL_FRAMEBUFFER, FB.fbo);
    ApplyDrawBuffer();
}

// Copies the front colour buffer to the window and shows it.
static void Present(int force) {
    if (!D.glReady || !FB.use) return;
    FollowWindowSize();
    if (!FB.dirty && !force) return;
    glDisable(GL_SCISSOR_TEST);  // the scissor would cut the blit
    pBindFramebuffer(GL_READ_FRAMEBUFFER, FB.fbo);
    glReadBuffer(GL_COLOR_ATTACHMENT0 + FB.shown);
    pBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glDrawBuffer(GL_BACK);
    pBlitFramebuffer(0, 0, FB.w, FB.h, 0, 0, FB.w, FB.h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    gfxSwapBuffersX();
    pBindFramebuffer(GL_FRAMEBUFFER, FB.fbo);
    glEnable(GL_SCISSOR_TEST);
    ApplyDrawBuffer();
    FB.dirty = 0;
}

static inline void MarkDrawn() {
    if (D.front) FB.dirty = 1;
}

void gfxPresent(int force) {
    gfxFlushBatch();
    Present(force);
}

// [SECTION] Depth, styles and lighting applied to GL
static void ApplyDepth() {
    if (D.zbuf) glEnable(GL_DEPTH_TEST);
    else glDisable(GL_DEPTH_TEST);
    glDepthRange((double)D.zNear / 0x7FFFFF, (double)D.zFar / 0x7FFFFF);
}

static void ApplyLineStyle() {
    if (D.curStyle == 0) {
        glDisable(GL_LINE_STIPPLE);
    } else {
        glEnable(GL_LINE_STIPPLE);
        glLineStipple(1, D.lstyle[D.curStyle]);
    }
}

static void ApplyPattern() {
    if (D.curPattern == 0) {
        glDisable(GL_POLYGON_STIPPLE);
    } else {
        glEnable(GL_POLYGON_STIPPLE);
        glPolygonStipple(D.patterns[D.curPattern].stipple);
    }
}

static void ApplyMaterial() {
    const MaterialDef& m = D.mats[D.boundMat];
    const float none[4] = {0, 0, 0, 1};
    glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, m.emission);
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, m.ambient);
    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, m.diffuse);
    // A shininess of 0 means no specular reflection at all (not a flat highlight).
    glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, m.shininess > 0 ? m.specular : none);
    glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, m.shininess);
}

static void ApplyLModel() {
    const LModelDef& l = D.lmodels[D.boundLModel];
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, l.ambient);
    glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, l.localViewer != 0);
    glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, l.twoSide != 0);
}

// Light n's position goes through the modelling matrix current now.
static void ApplyLight(int n) {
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

static void ApplyLightingEnable() {
    if (D.boundMat && D.boundLModel) glEnable(GL_LIGHTING);
    else glDisable(GL_LIGHTING);
}

static void FreeFontLists() {
    for (RasterFont& f : D.fonts) {
        if (f.lists && D.glReady) glDeleteLists(f.lists, (GLsizei)f.chars.size());
        f.lists = 0;
    }
}

static void DefineDefaultFont();

void gfxDrawInit() {
    D.glReady = 1;
    LoadProc(&pWindowPos3f, "glWindowPos3f");
    const GfxWindowGeom& g = gfxGeom();
    FB = FrameBuffers();
    FB.use = LoadFramebufferProcs() && CreateFB(&FB, g.w, g.h);
    if (!D.viewSet) {
        D.vx = D.vy = D.sx = D.sy = 0;
        D.vw = D.sw = g.w;
        D.vh = D.sh = g.h;
        D.viewDirty = 1;
        gfx_ortho2(0, (float)g.w, 0, (float)g.h);
    }
    glEnable(GL_SCISSOR_TEST);
    glEnable(GL_NORMALIZE);
    glDepthFunc(GL_LEQUAL);
    glCullFace(GL_BACK);
    glFrontFace(GL_CCW);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_NORMAL_ARRAY);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    ApplyDrawBuffer();
    ApplyDepth();
    if (D.backface) glEnable(GL_CULL_FACE);
    else glDisable(GL_CULL_FACE);
    glShadeModel(D.shade == GFX_FLAT ? GL_FLAT : GL_SMOOTH);
    glLineWidth((float)D.lwidth);
    ApplyLineStyle();
    ApplyPattern();
    SyncGL();
    if (D.boundMat) ApplyMaterial();
    if (D.boundLModel) ApplyLModel();
    for (int n = 0; n < 8; n++) ApplyLight(n);
    ApplyLightingEnable();
    if (!D.fonts[0].defined) DefineDefaultFont();
}

void gfxDrawShutdown() {
    gfxPresent(0);
    FreeFontLists();
    if (FB.use) {
        pBindFramebuffer(GL_FRAMEBUFFER, 0);
        DeleteFB(&FB);
    }
    FB = FrameBuffers();
    D.glReady = 0;
}

void gfxDrawReset() {
    D.glReady = 0;
    for (RasterFont& f : D.fonts) f.lists = 0;
    ResetDrawState();
    gfxPickInvalidate();
}

// [SECTION] Collected primitives
void gfxFlushBatch() {
    if (D.batch.empty() && D.endpoints.empty()) return;
    if (!D.glReady) {
        D.batch.clear();
        D.endpoints.clear();
        return;
    }
    SyncGL();
    MarkDrawn();
    SetGLColour(D.batchColour);
    if (!D.batch.empty()) {
        GLenum mode = D.batchKind == B_TRIS ? GL_TRIANGLES : D.batchKind == B_LINES ? GL_LINES
                                                                                     : GL_POINTS;
        glVertexPointer(3, GL_FLOAT, sizeof(BatchVert), D.batch[0].p);
        glNormalPointer(GL_FLOAT, sizeof(BatchVert), D.batch[0].n);
        glDrawArrays(mode, 0, (GLsizei)D.batch.size());
        D.batch.clear();
    }
    if (!D.endpoints.empty()) {
        glPointSize((float)D.lwidth);
        glVertexPointer(3, GL_FLOAT, sizeof(BatchVert), D.endpoints[0].p);
        glNormalPointer(GL_FLOAT, sizeof(BatchVert), D.endpoints[0].n);
        glDrawArrays(GL_POINTS, 0, (GLsizei)D.endpoints.size());
        glPointSize(1.0f);
        D.endpoints.clear();
    }
}

// Makes room in the batch for primitives of `kind` in the current colour.
static inline void StartBatch(BatchKind kind, size_t need) {
    if (D.batchKind != kind || D.batchColour != D.colour || D.batch.size() + need > kBatchMax) {
        gfxFlushBatch();
        D.batchKind = kind;
        D.batchColour = D.colour;
    }
}

static inline BatchVert MakeVert(float x, float y, float z) {
    BatchVert v;
    v.p[0] = x;
    v.p[1] = y;
    v.p[2] = z;
    v.n[0] = D.normal[0];
    v.n[1] = D.normal[1];
    v.n[2] = D.normal[2];
    return v;
}

static inline void PushTri(const BatchVert& a, const BatchVert& b, const BatchVert& c) {
    StartBatch(B_TRIS, 3);
    D.batch.push_back(a);
    D.batch.push_back(b);
    D.batch.push_back(c);
}

static inline void PushSeg(const BatchVert& a, const BatchVert& b) {
    StartBatch(B_LINES, 2);
    D.batch.push_back(a);
    D.batch.push_back(b);
}

// The pixel of a line's vertex. GL's rules leave out one end of each segment, and which
// end depends on the renderer and the direction (llvmpipe drops the first pixel of a
// segment going down the screen), so every vertex pixel of a line is drawn as a point:
// lines then cover both end points and every corner, whatever the direction.
static inline void PushEndpoint(const BatchVert& a) {
    StartBatch(B_LINES, 0);
    D.endpoints.push_back(a);
}

// A whole polyline drawn at once, for line styles, whose pattern must run on along it.
static void DrawStyledLine(const std::vector<BatchVert>& v, int closed) {
    if (v.size() < 2 || !D.glReady) return;
    gfxFlushBatch();
    SyncGL();
    MarkDrawn();
    SetGLColour(D.colour);
    glVertexPointer(3, GL_FLOAT, sizeof(BatchVert), v[0].p);
    glNormalPointer(GL_FLOAT, sizeof(BatchVert), v[0].n);
    glDrawArrays(closed ? GL_LINE_LOOP : GL_LINE_STRIP, 0, (GLsizei)v.size());
    glPointSize((float)D.lwidth);  // the vertex pixels, as for plain lines
    glDrawArrays(GL_POINTS, 0, (GLsizei)v.size());
    glPointSize(1.0f);
}

// [SECTION] Primitive brackets and vertices
static void Begin(PrimKind k) {
    if (D.prim != P_NONE) {
        EMF_REPORT(ERR_GFX_ARG, "a primitive was begun inside another");
    }
    D.prim = k;
    D.primCount = 0;
    D.primVerts.clear();
    D.collect = gfxPicking() || ((k == P_LINE || k == P_CLOSEDLINE) && D.curStyle != 0);
}

static void End(PrimKind k) {
    if (D.prim != k) {
        if (D.prim != P_NONE || k != P_NONE)
            EMF_REPORT(ERR_GFX_ARG, "primitive ended that was not begun");
        D.prim = P_NONE;
        return;
    }
    D.prim = P_NONE;
    if (D.collect) {
        const std::vector<BatchVert>& v = D.primVerts;
        size_t n = v.size();
        if (gfxPicking()) {
            if (k == P_POINT) {
                for (size_t i = 0; i < n; i++) gfxPickPoint(v[i].p);
            } else if (k == P_POLYGON) {
                static std::vector<float> pts;  // reused: picking runs polygon after polygon
                pts.resize(3 * n);
                for (size_t i = 0; i < n; i++) memcpy(&pts[3 * i], v[i].p, sizeof v[i].p);
                if (n) gfxPickPolygon((int)n, reinterpret_cast<const float(*)[3]>(pts.data()));
            } else {
                for (size_t i = 1; i < n; i++) gfxPickSegment(v[i - 1].p, v[i].p);
                if (k == P_CLOSEDLINE && n > 2) gfxPickSegment(v[n - 1].p, v[0].p);
                if (n == 1) gfxPickPoint(v[0].p);
            }
        } else {
            DrawStyledLine(v, k == P_CLOSEDLINE);
        }
        D.primVerts.clear();
        return;
    }
    if (k == P_CLOSEDLINE && D.primCount >= 3) PushSeg(D.prev, D.first);
}

static inline void Vertex(float x, float y, float z) {
    if (D.prim == P_NONE) return;
    if (D.collect) {
        if (D.primVerts.size() < kPrimMax) D.primVerts.push_back(MakeVert(x, y, z));
        return;
    }
    BatchVert v = MakeVert(x, y, z);
    switch (D.prim) {
    case P_POINT:
        StartBatch(B_POINTS, 1);
        D.batch.push_back(v);
        break;
    case P_LINE:
    case P_CLOSEDLINE:
        if (D.primCount == 0) D.first = v;
        else PushSeg(D.prev, v);
        PushEndpoint(v);
        break;
    case P_POLYGON:
        // Convex polygons as a fan; each triangle takes the colour current at its last
        // vertex, the one flat shading uses.
        if (D.primCount == 0) D.first = v;
        else if (D.primCount >= 2) PushTri(D.first, D.prev, v);
        break;
    default:
        break;
    }
    D.prev = v;
    D.primCount++;
}

void gfx_bgnpoint() { Begin(P_POINT); }
void gfx_endpoint() { End(P_POINT); }
void gfx_bgnline() { Begin(P_LINE); }
void gfx_endline() { End(P_LINE); }
void gfx_bgnclosedline() { Begin(P_CLOSEDLINE); }
void gfx_endclosedline() { End(P_CLOSEDLINE); }
void gfx_bgnpolygon() { Begin(P_POLYGON); }
void gfx_endpolygon() { End(P_POLYGON); }

void gfx_v2i(const int v[2]) { Vertex((float)v[0], (float)v[1], 0.0f); }
void gfx_v3f(const float v[3]) { Vertex(v[0], v[1], v[2]); }

void gfx_normal(const float n[3]) {
    D.normal[0] = n[0];
    D.normal[1] = n[1];
    D.normal[2] = n[2];
}

static int InsidePrimitive(const char* what) {
    if (D.prim == P_NONE) return 0;
    char detail[80];
    snprintf(detail, sizeof detail, "%s inside a primitive bracket", what);
    EMF_REPORT(ERR_GFX_ARG, detail);
    return 1;
}

void gfx_polf(int n, const float v[][3]) {
    if (n < 1 || !v || InsidePrimitive("polf")) return;
    if (gfxPicking()) {
        gfxPickPolygon(n, v);
        return;
    }
    Begin(P_POLYGON);
    for (int i = 0; i < n; i++) Vertex(v[i][0], v[i][1], v[i][2]);
    End(P_POLYGON);
}

void gfx_poly(int n, const float v[][3]) {
    if (n < 1 || !v || InsidePrimitive("poly")) return;
    Begin(P_CLOSEDLINE);
    for (int i = 0; i < n; i++) Vertex(v[i][0], v[i][1], v[i][2]);
    End(P_CLOSEDLINE);
}

// Rectangles address pixels: integer corners are pixel centres (one unit per pixel), so
// the filled area reaches half a unit beyond them.
static void RectF(float x1, float y1, float x2, float y2) {
    float xa = std::fmin(x1, x2) - 0.5f, xb = std::fmax(x1, x2) + 0.5f;
    float ya = std::fmin(y1, y2) - 0.5f, yb = std::fmax(y1, y2) + 0.5f;
    Begin(P_POLYGON);
    Vertex(xa, ya, 0);
    Vertex(xb, ya, 0);
    Vertex(xb, yb, 0);
    Vertex(xa, yb, 0);
    End(P_POLYGON);
}

void gfx_rectfi(int x1, int y1, int x2, int y2) {
    if (InsidePrimitive("rectfi")) return;
    RectF((float)x1, (float)y1, (float)x2, (float)y2);
}

void gfx_recti(int x1, int y1, int x2, int y2) {
    if (InsidePrimitive("recti")) return;
    if (x1 == x2 || y1 == y2) {  // a one-pixel-wide rectangle is a line
        Begin(P_LINE);
        Vertex((float)x1, (float)y1, 0);
        Vertex((float)x2, (float)y2, 0);
        End(P_LINE);
        return;
    }
    Begin(P_CLOSEDLINE);
    Vertex((float)x1, (float)y1, 0);
    Vertex((float)x2, (float)y1, 0);
    Vertex((float)x2, (float)y2, 0);
    Vertex((float)x1, (float)y2, 0);
    End(P_CLOSEDLINE);
}

void gfx_move2i(int x, int y) {
    D.cpx = (float)x;
    D.cpy = (float)y;
}

void gfx_draw2i(int x, int y) {
    if (InsidePrimitive("draw2i")) return;
    Begin(P_LINE);
    Vertex(D.cpx, D.cpy, 0);
    Vertex((float)x, (float)y, 0);
    End(P_LINE);
    D.cpx = (float)x;
    D.cpy = (float)y;
}

// Segments for a circle of radius r (in drawing units, taken as pixels): about two
// pixels of arc per segment.
static int CircleSegments(float r) {
    int n = (int)(3.14159265f * std::fabs(r)) + 8;
    return n < 12 ? 12 : n > 512 ? 512 : n;
}

static void Circle(float x, float y, float r, PrimKind k) {
    if (r < 0 || InsidePrimitive("circ")) return;
    int n = CircleSegments(r);
    Begin(k);
    for (int i = 0; i < n; i++) {
        double a = 2.0 * 3.14159265358979323846 * i / n;
        Vertex(x + r * (float)std::cos(a), y + r * (float)std::sin(a), 0);
    }
    End(k);
}

void gfx_circ(float x, float y, float r) { Circle(x, y, r, P_CLOSEDLINE); }
void gfx_circf(float x, float y, float r) { Circle(x, y, r, P_POLYGON); }

void gfx_trianglearray(int n, const float v[][3], const float normals[][3],
                       const uint8_t* marks, uint8_t skipMask, int firstName) {
    if (n <= 0 || !v || InsidePrimitive("trianglearray")) return;
    if (gfxPicking()) {
        gfxPickTriangleArray(n, v, marks, skipMask, firstName);
        return;
    }
    if (!D.glReady) return;
    for (int i = 0; i < n; i++) {
        if (marks && (marks[i] & skipMask)) continue;
        StartBatch(B_TRIS, 3);
        if (normals) {
            D.normal[0] = normals[i][0];
            D.normal[1] = normals[i][1];
            D.normal[2] = normals[i][2];
        }
        size_t at = D.batch.size();
        D.batch.resize(at + 3);
        BatchVert* b = &D.batch[at];
        for (int k = 0; k < 3; k++) {
            const float* p = v[3 * i + k];
            b[k].p[0] = p[0];
            b[k].p[1] = p[1];
            b[k].p[2] = p[2];
            b[k].n[0] = D.normal[0];
            b[k].n[1] = D.normal[1];
            b[k].n[2] = D.normal[2];
        }
    }
}

void gfx_triangleoutlines(int n, const float v[][3], const uint8_t* marks, uint8_t skipMask,
                          int step) {
    if (n <= 0 || !v || InsidePrimitive("triangleoutlines")) return;
    if (step < 1) step = 1;
    if (gfxPicking() || D.curStyle != 0) {
        // Picking tests segments, and a line style's pattern runs on around each outline.
        for (int i = 0; i < n; i += step) {
            if (marks && (marks[i] & skipMask)) continue;
            gfx_poly(3, v + 3 * size_t(i));
        }
        return;
    }
    if (!D.glReady) return;
    gfxFlushBatch();
    SyncGL();
    MarkDrawn();
    SetGLColour(D.colour);
    // Plain segments from the caller's vertices, without normals: the lines take the
    // current normal, as gfx_poly's do. Chunks keep the copy small and in cache.
    glDisableClientState(GL_NORMAL_ARRAY);
    glNormal3f(D.normal[0], D.normal[1], D.normal[2]);
    static std::vector<float> seg;  // reused: big meshes are drawn again and again
    const size_t kChunk = 18 * 8192;  // floats of 8192 triangles' segments
    seg.clear();
    seg.reserve(kChunk);
    auto drawChunk = [] {
        if (seg.empty()) return;
        glVertexPointer(3, GL_FLOAT, 0, seg.data());
        glDrawArrays(GL_LINES, 0, GLsizei(seg.size() / 3));
        seg.clear();
    };
    for (int i = 0; i < n; i += step) {
        if (marks && (marks[i] & skipMask)) continue;
        const float* a = v[3 * size_t(i)];
        const float* b = a + 3;
        const float* c = a + 6;
        const float e[18] = {a[0], a[1], a[2], b[0], b[1], b[2], b[0], b[1], b[2],
                             c[0], c[1], c[2], c[0], c[1], c[2], a[0], a[1], a[2]};
        seg.insert(seg.end(), e, e + 18);
        if (seg.size() >= kChunk) drawChunk();
    }
    drawChunk();
    glEnableClientState(GL_NORMAL_ARRAY);
}

// [SECTION] Buffers and draw mode
void gfx_frontbuffer(int on) {
    gfxFlushBatch();
    D.front = on != 0;
    if (D.glReady) ApplyDrawBuffer();
}

void gfx_backbuffer(int on) {
    gfxFlushBatch();
    D.back = on != 0;
    if (D.glReady) ApplyDrawBuffer();
}

void gfx_swapbuffers() {
    gfxFlushBatch();
    if (!D.glReady) return;
    if (!FB.use) {
        gfxSwapBuffersX();
        return;
    }
    FB.shown = 1 - FB.shown;  // an exchange: the back now holds the old front
    ApplyDrawBuffer();
    Present(1);
}

void gfx_gflush() {
    gfxFlushBatch();
    if (D.glReady) {
        Present(0);
        glFlush();
    }
    gfxFlushX();
}

void gfx_finish() {
    gfxFlushBatch();
    if (D.glReady) {
        Present(0);
        glFinish();
    }
    gfxSyncX();
}

void gfx_drawmode(int mode) {
    if (mode < GFX_NORMALDRAW || mode > GFX_CURSORDRAW) {
        EMF_REPORT(ERR_GFX_ARG, "drawmode: unknown mode");
        return;
    }
    gfxFlushBatch();
    D.drawMode = mode;
}

int gfx_getdrawmode() { return D.drawMode; }
long gfx_getplanes() { return D.drawMode == GFX_NORMALDRAW ? 24 : 0; }

// [SECTION] Viewport and screen mask
void gfx_viewport(int x, int y, int w, int h) {
    gfxFlushBatch();
    D.vx = D.sx = x;
    D.vy = D.sy = y;
    D.vw = D.sw = w < 0 ? 0 : w;
    D.vh = D.sh = h < 0 ? 0 : h;
    D.viewSet = 1;
    D.viewDirty = 1;
    gfxPickInvalidate();
}

void gfx_scrmask(int x, int y, int w, int h) {
    gfxFlushBatch();
    D.sx = x;
    D.sy = y;
    D.sw = w < 0 ? 0 : w;
    D.sh = h < 0 ? 0 : h;
    D.viewDirty = 1;
}

void gfx_getviewport(int* x, int* y, int* w, int* h) {
    if (x) *x = D.vx;
    if (y) *y = D.vy;
    if (w) *w = D.vw;
    if (h) *h = D.vh;
}

void gfx_reshapeviewport() {
    const GfxWindowGeom& g = gfxGeom();
    gfx_viewport(0, 0, g.w, g.h);
}

void gfxCurrentViewportGL(float* x, float* y, float* w, float* h) {
    *x = (float)D.vx;
    *y = (float)(gfxGeom().h - D.vy - D.vh);
    *w = (float)D.vw;
    *h = (float)D.vh;
}

// [SECTION] Matrices
static GfxMat& Current() { return D.mmode == GFX_MPROJECTION ? D.proj.back() : D.mv.back(); }

static void MatChanged() {
    D.matDirty = D.compDirty = 1;
    gfxPickInvalidate();
}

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
        EMF_REPORT(ERR_GFX_ARG, "mmode: unknown mode");
        return;
    }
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

void gfx_getmatrix(float m[4][4]) { memcpy(m, Current().m, sizeof(float) * 16); }

void gfx_multmatrix(const float m[4][4]) {
    gfxFlushBatch();
    GfxMat a;
    memcpy(a.m, m, sizeof a.m);
    gfxMatMul(&Current(), a, Current());
    MatChanged();
}

void gfx_pushmatrix() {
    std::vector<GfxMat>& s = D.mmode == GFX_MPROJECTION ? D.proj : D.mv;
    if (s.size() >= GFX_STACKDEPTH) {
        EMF_REPORT(ERR_GFX_STACK, "pushmatrix: stack full");
        return;
    }
    s.push_back(s.back());
}

void gfx_popmatrix() {
    std::vector<GfxMat>& s = D.mmode == GFX_MPROJECTION ? D.proj : D.mv;
    if (s.size() <= 1) {
        EMF_REPORT(ERR_GFX_STACK, "popmatrix: stack empty");
        return;
    }
    gfxFlushBatch();
    s.pop_back();
    MatChanged();
}

void gfx_translate(float x, float y, float z) {
    gfxFlushBatch();
    float* c = Current().m;
    for (int j = 0; j < 4; j++) c[12 + j] += x * c[j] + y * c[4 + j] + z * c[8 + j];
    MatChanged();
}

void gfx_scale(float x, float y, float z) {
    gfxFlushBatch();
    float* c = Current().m;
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
        EMF_REPORT(ERR_GFX_ARG, "rot: axis must be x, y or z");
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
    gfxMatMul(&Current(), m, Current());
    MatChanged();
}

// Replaces the current matrix (single mode) or the projection matrix.
static void LoadProjection(const GfxMat& m) {
    gfxFlushBatch();
    if (D.mmode == GFX_MSINGLE) D.mv.back() = m;
    else D.proj.back() = m;
    MatChanged();
}

void gfx_perspective(int fovyTenths, float aspect, float nearPlane, float farPlane) {
    if (fovyTenths <= 0 || fovyTenths >= 1800 || aspect == 0 || nearPlane == farPlane) {
        EMF_REPORT(ERR_GFX_ARG, "perspective: bad field of view, aspect or planes");
        return;
    }
    double f = 1.0 / std::tan(fovyTenths / 10.0 * 3.14159265358979323846 / 360.0);
    GfxMat m;
    memset(m.m, 0, sizeof m.m);
    m.m[0] = (float)(f / aspect);
    m.m[5] = (float)f;
    m.m[10] = (farPlane + nearPlane) / (nearPlane - farPlane);
    m.m[11] = -1.0f;
    m.m[14] = 2.0f * farPlane * nearPlane / (nearPlane - farPlane);
    LoadProjection(m);
}

static int MakeOrtho(GfxMat* m, float l, float r, float b, float t, float n, float f) {
    if (l == r || b == t || n == f) {
        EMF_REPORT(ERR_GFX_ARG, "ortho: empty view volume");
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
    if (MakeOrtho(&m, left, right, bottom, top, nearPlane, farPlane)) LoadProjection(m);
}

void gfx_ortho2(float left, float right, float bottom, float top) {
    GfxMat m;
    if (!MakeOrtho(&m, left, right, bottom, top, -1.0f, 1.0f)) return;
    // Shift by half a pixel in the direction of increasing coordinates, so that integer
    // coordinates fall on pixel centres rather than on the edges between pixels, where
    // GL's rasterisation rules would make the drawn pixel depend on rounding.
    if (D.vw > 0) m.m[12] += (right > left ? 1.0f : -1.0f) / (float)D.vw;
    if (D.vh > 0) m.m[13] += (top > bottom ? 1.0f : -1.0f) / (float)D.vh;
    LoadProjection(m);
}

// [SECTION] Depth, faces, shading
void gfx_zbuffer(int on) {
    gfxFlushBatch();
    D.zbuf = on != 0;
    if (D.glReady) ApplyDepth();
}

int gfx_getzbuffer() { return D.zbuf; }

void gfx_zclear() {
    gfxFlushBatch();
    if (!D.glReady) return;
    SyncGL();
    glDepthMask(GL_TRUE);
    glClearDepth(1.0);
    glClear(GL_DEPTH_BUFFER_BIT);
}

void gfx_lsetdepth(long nearZ, long farZ) {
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
        EMF_REPORT(ERR_GFX_ARG, "shademodel: FLAT or GOURAUD");
        return;
    }
    gfxFlushBatch();
    D.shade = model;
    if (D.glReady) glShadeModel(model == GFX_FLAT ? GL_FLAT : GL_SMOOTH);
}

// [SECTION] Lighting
// Reads k values after a token; 0 when the list ends too early.
static int TakeValues(const float* props, int np, int* at, int k, float* out) {
    if (np > 0 && *at + k > np) return 0;
    for (int i = 0; i < k; i++) out[i] = props[(*at)++];
    return 1;
}

void gfx_lmdef(int target, int index, int np, const float* props) {
    if ((target != GFX_DEFMATERIAL && target != GFX_DEFLIGHT && target != GFX_DEFLMODEL) ||
        index < 1 || index >= kMaxDefs || np < 0 || (np > 0 && !props)) {
        EMF_REPORT(ERR_GFX_ARG, "lmdef: unknown target or index out of 1..63");
        return;
    }
    gfxFlushBatch();
    MaterialDef mat;
    LightDef light;
    LModelDef model;
    const int kLimit = 1024;  // without a count the list must end within this many floats
    int at = 0;
    while (props && (np > 0 ? at < np : at < kLimit)) {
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
        if (!ok) {
            EMF_REPORT(ERR_GFX_ARG, "lmdef: unknown property or list cut short");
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
        for (int n = 0; n < 8; n++)
            if (D.glReady && D.boundLight[n] == index) ApplyLight(n);
    } else {
        model.defined = 1;
        D.lmodels[index] = model;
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
    if (ok && index) {
        ok = target == GFX_MATERIAL ? D.mats[index].defined
             : target == GFX_LMODEL ? D.lmodels[index].defined
                                    : D.lights[index].defined;
    }
    if (!ok) {
        EMF_REPORT(ERR_GFX_ARG, "lmbind: unknown target or undefined index");
        return;
    }
    gfxFlushBatch();
    if (target == GFX_MATERIAL) {
        D.boundMat = index;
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
        if (D.glReady) ApplyLight(light);
    }
    if (D.glReady) ApplyLightingEnable();
}

// [SECTION] Colour
void gfx_RGBcolor(int r, int g, int b) {
    auto c8 = [](int v) { return (uint32_t)(v < 0 ? 0 : v > 255 ? 255 : v); };
    D.colour = c8(r) | c8(g) << 8 | c8(b) << 16;
}

void gfx_cpack(uint32_t packed) { D.colour = packed & 0xFFFFFF; }

void gfx_color(int index) {
    if (index < 0 || index >= GFX_MAPSIZE) {
        EMF_REPORT(ERR_GFX_ARG, "color: index outside the colour map");
        return;
    }
    D.colour = D.cmap[index];
}

void gfx_mapcolor(int index, int r, int g, int b) {
    if (index < 0 || index >= GFX_MAPSIZE) {
        EMF_REPORT(ERR_GFX_ARG, "mapcolor: index outside the colour map");
        return;
    }
    auto c8 = [](int v) { return (uint32_t)(v < 0 ? 0 : v > 255 ? 255 : v); };
    D.cmap[index] = c8(r) | c8(g) << 8 | c8(b) << 16;
}

void gfx_getmcolor(int index, short* r, short* g, short* b) {
    uint32_t c = index >= 0 && index < GFX_MAPSIZE ? D.cmap[index] : 0;
    if (r) *r = (short)(c & 0xFF);
    if (g) *g = (short)((c >> 8) & 0xFF);
    if (b) *b = (short)((c >> 16) & 0xFF);
}

uint32_t gfx_getcolor() { return D.colour; }

// [SECTION] Line styles and patterns
void gfx_linewidth(int pixels) {
    if (pixels < 1 || pixels > 10) {
        EMF_REPORT(ERR_GFX_ARG, "linewidth: 1 to 10 pixels");
        return;
    }
    if (pixels == D.lwidth) return;
    gfxFlushBatch();
    D.lwidth = pixels;
    if (D.glReady) glLineWidth((float)pixels);
}

int gfx_getlwidth() { return D.lwidth; }

void gfx_deflinestyle(int n, uint16_t pattern) {
    if (n < 1 || n >= GFX_MAXLINESTYLE) {
        EMF_REPORT(ERR_GFX_ARG, "deflinestyle: style 1..255");
        return;
    }
    gfxFlushBatch();
    D.lstyle[n] = pattern;
    D.lstyleDefined[n] = 1;
    if (D.glReady && D.curStyle == n) ApplyLineStyle();
}

void gfx_setlinestyle(int n) {
    if (n < 0 || n >= GFX_MAXLINESTYLE || (n && !D.lstyleDefined[n])) {
        EMF_REPORT(ERR_GFX_ARG, "setlinestyle: style not defined");
        return;
    }
    if (n == D.curStyle) return;
    gfxFlushBatch();
    D.curStyle = n;
    if (D.glReady) ApplyLineStyle();
}

void gfx_defpattern(int n, int size, const uint16_t* bits) {
    if (n < 1 || n >= GFX_MAXPATTERN || (size != 16 && size != 32) || !bits) {
        EMF_REPORT(ERR_GFX_ARG, "defpattern: pattern 1..255 of size 16 or 32");
        return;
    }
    gfxFlushBatch();
    Pattern& p = D.patterns[n];
    for (int row = 0; row < 32; row++) {
        uint16_t left, right;
        if (size == 16) left = right = bits[row % 16];
        else {
            left = bits[2 * row];
            right = bits[2 * row + 1];
        }
        p.stipple[4 * row + 0] = (uint8_t)(left >> 8);
        p.stipple[4 * row + 1] = (uint8_t)(left & 0xFF);
        p.stipple[4 * row + 2] = (uint8_t)(right >> 8);
        p.stipple[4 * row + 3] = (uint8_t)(right & 0xFF);
    }
    p.defined = 1;
    if (D.glReady && D.curPattern == n) ApplyPattern();
}

void gfx_setpattern(int n) {
    if (n < 0 || n >= GFX_MAXPATTERN || (n && !D.patterns[n].defined)) {
        EMF_REPORT(ERR_GFX_ARG, "setpattern: pattern not defined");
        return;
    }
    if (n == D.curPattern) return;
    gfxFlushBatch();
    D.curPattern = n;
    if (D.glReady) ApplyPattern();
}

int gfx_getpattern() { return D.curPattern; }

// [SECTION] Raster text
// Takes (x, y, z) through the current matrices and viewport to GL window coordinates.
static void SetCharPos(float x, float y, float z) {
    const float* c = gfxCurrentComposite().m;
    float cx = x * c[0] + y * c[4] + z * c[8] + c[12];
    float cy = x * c[1] + y * c[5] + z * c[9] + c[13];
    float cz = x * c[2] + y * c[6] + z * c[10] + c[14];
    float cw = x * c[3] + y * c[7] + z * c[11] + c[15];
    D.chValid = cw > 0 && std::fabs(cx) <= cw && std::fabs(cy) <= cw && std::fabs(cz) <= cw;
    if (!D.chValid) return;
    float vx, vy, vw, vh;
    gfxCurrentViewportGL(&vx, &vy, &vw, &vh);
    D.chx = vx + (cx / cw + 1.0f) * 0.5f * vw;
    D.chy = vy + (cy / cw + 1.0f) * 0.5f * vh;
    double n = (double)D.zNear / 0x7FFFFF, f = (double)D.zFar / 0x7FFFFF;
    D.chz = (float)(n + (f - n) * (cz / cw + 1.0) * 0.5);
}

void gfx_cmov(float x, float y, float z) { SetCharPos(x, y, z); }
void gfx_cmov2i(int x, int y) { SetCharPos((float)x, (float)y, 0); }

void gfx_getcpos(int* x, int* y) {
    if (x) *x = (int)std::floor(D.chx);
    if (y) *y = gfxGeom().h - 1 - (int)std::floor(D.chy);
}

static const GLubyte kNoBits[2] = {0, 0};

static void BuildFontLists(RasterFont& f) {
    if (f.lists || f.chars.empty()) return;
    f.lists = glGenLists((GLsizei)f.chars.size());
    if (!f.lists) return;
    glPixelStorei(GL_UNPACK_ALIGNMENT, 2);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
    glPixelStorei(GL_UNPACK_LSB_FIRST, GL_FALSE);
    glPixelStorei(GL_UNPACK_SWAP_BYTES, GL_FALSE);
    for (size_t c = 0; c < f.chars.size(); c++) {
        const GfxFontchar& ch = f.chars[c];
        glNewList(f.lists + (GLuint)c, GL_COMPILE);
        if (ch.w && ch.h)
            glBitmap(ch.w, ch.h, (float)-ch.xoff, (float)-ch.yoff, (float)ch.advance, 0,
                     &f.bytes[2 * (size_t)ch.offset]);
        else  // a null bitmap is dropped from the list, advance and all (Mesa)
            glBitmap(0, 0, 0, 0, (float)ch.advance, 0, kNoBits);
        glEndList();
    }
}

int gfx_strwidth(const char* s) {
    if (!s) return 0;
    const RasterFont& f = D.fonts[D.curFont];
    int w = 0;
    for (const unsigned char* p = (const unsigned char*)s; *p; p++)
        if (*p < f.chars.size()) w += f.chars[*p].advance;
    return w;
}

void gfx_charstr(const char* s) {
    if (!s || !*s) return;
    int width = gfx_strwidth(s);
    RasterFont& f = D.fonts[D.curFont];
    if (D.chValid && D.glReady && !gfxPicking() && !f.chars.empty()) {
        gfxFlushBatch();
        BuildFontLists(f);
        SyncGL();
        std::vector<unsigned char> codes;
        for (const unsigned char* p = (const unsigned char*)s; *p; p++)
            if (*p < f.chars.size()) codes.push_back(*p);
        SetGLColour(D.colour);
        MarkDrawn();
        if (pWindowPos3f && f.lists && !codes.empty()) {
            pWindowPos3f(D.chx, D.chy, D.chz);  // also takes the current colour for the text
            glListBase(f.lists);
            glCallLists((GLsizei)codes.size(), GL_UNSIGNED_BYTE, codes.data());
        }
    }
    D.chx += (float)width;
}

static int DefineFont(int n, int height, int descent, int nc, const GfxFontchar* chars, int nr,
                      const uint16_t* raster) {
    for (int c = 0; c < nc; c++) {
        const GfxFontchar& ch = chars[c];
        long need = (long)ch.offset + (long)((ch.w + 15) / 16) * ch.h;
        if (ch.w && ch.h && need > nr) {
            char detail[80];
            snprintf(detail, sizeof detail, "character %d lies outside the raster", c);
            EMF_REPORT(ERR_GFX_FONTFILE, detail);
            return -1;
        }
    }
    gfxFlushBatch();
    RasterFont& f = D.fonts[n];
    if (f.lists && D.glReady) glDeleteLists(f.lists, (GLsizei)f.chars.size());
    f = RasterFont();
    if (nc == 0) {
        if (D.curFont == n) D.curFont = 0;
        return 0;
    }
    f.defined = 1;
    f.height = height;
    f.descent = descent;
    f.chars.assign(chars, chars + nc);
    f.bytes.resize(2 * (size_t)nr);
    for (int i = 0; i < nr; i++) {
        f.bytes[2 * (size_t)i] = (uint8_t)(raster[i] >> 8);
        f.bytes[2 * (size_t)i + 1] = (uint8_t)(raster[i] & 0xFF);
    }
    return 0;
}

int gfx_defrasterfont(int n, int height, int nc, const GfxFontchar* chars, int nr,
                      const uint16_t* raster) {
    if (n < 1 || n >= GFX_MAXFONT || nc < 0 || nc > 65535 || nr < 0 || nr > 65535 ||
        (nc && !chars) || (nr && !raster)) {
        EMF_REPORT(ERR_GFX_ARG, "defrasterfont: font 1..255 with valid tables");
        return -1;
    }
    int descent = 0;
    for (int c = 0; c < nc; c++)
        if (chars[c].h && -chars[c].yoff > descent) descent = -chars[c].yoff;
    return DefineFont(n, height, descent, nc, chars, nr, raster);
}

int gfx_deffont(int n, const GfxFontFile* f) {
    if (!f || n < 1 || n >= GFX_MAXFONT || f->chars.size() > 65535 || f->raster.size() > 65535) {
        EMF_REPORT(ERR_GFX_ARG, "deffont: font 1..255 and a font record");
        return -1;
    }
    return DefineFont(n, f->height, f->descent, (int)f->chars.size(), f->chars.data(),
                      (int)f->raster.size(), f->raster.data());
}

// RasterFont 0 comes from the X server's plain fixed font; without it, font 0 has no glyphs.
static void DefineDefaultFont() {
    static const char* const names[] = {"8x13", "fixed", "-misc-fixed-*"};
    GfxFontFile ff;
    std::string why;
    for (const char* name : names) {
        if (gfxRasterizeXFont(gfxDisplayHandle(), name, &ff, &why) == 0) {
            DefineFont(0, ff.height, ff.descent, (int)ff.chars.size(), ff.chars.data(),
                       (int)ff.raster.size(), ff.raster.data());
            return;
        }
    }
}

void gfx_font(int n) {
    if (n < 0 || n >= GFX_MAXFONT || (n && !D.fonts[n].defined)) {
        EMF_REPORT(ERR_GFX_NOFONT, "font: raster font not defined");
        return;
    }
    D.curFont = n;
}

int gfx_getfont() { return D.curFont; }
int gfx_getheight() { return D.fonts[D.curFont].height + D.fonts[D.curFont].descent; }
int gfx_getdescender() { return D.fonts[D.curFont].descent; }

// [SECTION] Reading pixels
long gfx_lrectread(int x1, int y1, int x2, int y2, uint32_t* out) {
    if (x2 < x1 || y2 < y1 || !out) return 0;
    long w = (long)x2 - x1 + 1, h = (long)y2 - y1 + 1;
    memset(out, 0, sizeof(uint32_t) * (size_t)(w * h));
    if (!D.glReady) return w * h;
    gfxFlushBatch();
    FollowWindowSize();
    const GfxWindowGeom& g = gfxGeom();
    int cx1 = x1 < 0 ? 0 : x1, cy1 = y1 < 0 ? 0 : y1;
    int cx2 = x2 >= g.w ? g.w - 1 : x2, cy2 = y2 >= g.h ? g.h - 1 : y2;
    if (cx2 < cx1 || cy2 < cy1) return w * h;
    int cw = cx2 - cx1 + 1, ch = cy2 - cy1 + 1;
    std::vector<uint8_t> px((size_t)cw * ch * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    glReadPixels(cx1, g.h - 1 - cy2, cw, ch, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    for (int r = 0; r < ch; r++) {
        // GL rows run bottom-up: the last row read is the top one asked for.
        const uint8_t* src = &px[(size_t)(ch - 1 - r) * cw * 4];
        uint32_t* dst = out + (size_t)(cy1 + r - y1) * w + (cx1 - x1);
        for (int c = 0; c < cw; c++, src += 4)
            dst[c] = (uint32_t)src[0] | (uint32_t)src[1] << 8 | (uint32_t)src[2] << 16 |
                     (uint32_t)src[3] << 24;
    }
    return w * h;
}

long gfx_lrectwrite(int x1, int y1, int x2, int y2, const uint32_t* in) {
    if (x2 < x1 || y2 < y1 || !in) return 0;
    long w = (long)x2 - x1 + 1, h = (long)y2 - y1 + 1;
    if (!D.glReady || !pWindowPos3f) return w * h;
    gfxFlushBatch();
    SyncGL();
    MarkDrawn();
    // Rows bottom-up for GL, bytes R, G, B, A whatever the host's byte order.
    std::vector<uint8_t> px((size_t)(w * h) * 4);
    for (long r = 0; r < h; r++) {
        const uint32_t* src = in + (size_t)(h - 1 - r) * w;
        uint8_t* dst = &px[(size_t)(r * w) * 4];
        for (long c = 0; c < w; c++, dst += 4) {
            dst[0] = (uint8_t)(src[c] & 0xFF);
            dst[1] = (uint8_t)((src[c] >> 8) & 0xFF);
            dst[2] = (uint8_t)((src[c] >> 16) & 0xFF);
            dst[3] = 255;
        }
    }
    glPushAttrib(GL_ENABLE_BIT);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_LIGHTING);
    glDisable(GL_POLYGON_STIPPLE);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
    pWindowPos3f((float)x1, (float)(gfxGeom().h - 1 - y2), 0.0f);
    glDrawPixels((GLsizei)w, (GLsizei)h, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    glPopAttrib();
    return w * h;
}
