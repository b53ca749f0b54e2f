// gfx_draw.cpp - the drawing state and its GL context: frame buffers, buffers and draw
// mode, viewport and screen mask, pixel reads and writes.
//
// The picture is drawn into two colour buffers of our own (a framebuffer object), the
// "front" and the "back"; the front is copied to the window and shown (blit + GLX swap)
// whenever the program looks at its input, flushes, or swaps. Drawing straight into the
// window's front buffer does not mix with swaps on Mesa's software renderer (the swapped
// picture is overwritten by a stale copy of the front), and our own pair gives exactly
// the exchange the toolkit's per-buffer redraws expect, plus a repaint on exposure
// without a program redraw. Without framebuffer objects it falls back to the window's
// own buffers.
// The state (gfx_internal.h) lives on the CPU and is applied to GL when the window's
// context exists, so that start-up code may set it before gfx_winopen.

#include "platform/gfx_internal.h"

#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

#include <cstring>

#include "base/tkerrors.h"

using namespace gfxi;

// GL entry points beyond OpenGL 1.1, looked up when the context is made.
struct GlProcs {
    PFNGLGENFRAMEBUFFERSPROC genFramebuffers = nullptr;
    PFNGLDELETEFRAMEBUFFERSPROC deleteFramebuffers = nullptr;
    PFNGLBINDFRAMEBUFFERPROC bindFramebuffer = nullptr;
    PFNGLFRAMEBUFFERRENDERBUFFERPROC framebufferRenderbuffer = nullptr;
    PFNGLCHECKFRAMEBUFFERSTATUSPROC checkFramebufferStatus = nullptr;
    PFNGLGENRENDERBUFFERSPROC genRenderbuffers = nullptr;
    PFNGLDELETERENDERBUFFERSPROC deleteRenderbuffers = nullptr;
    PFNGLBINDRENDERBUFFERPROC bindRenderbuffer = nullptr;
    PFNGLRENDERBUFFERSTORAGEPROC renderbufferStorage = nullptr;
    PFNGLBLITFRAMEBUFFERPROC blitFramebuffer = nullptr;
    PFNGLDRAWBUFFERSPROC drawBuffers = nullptr;
};
static GlProcs gl;

namespace gfxi {
DrawState D;
}

DrawState::DrawState() {
    static const uint32_t first[8] = {0x000000, 0x0000FF, 0x00FF00, 0x00FFFF,
                                      0xFF0000, 0xFF00FF, 0xFFFF00, 0xFFFFFF};
    for (int i = 0; i < GFX_MAPSIZE; i++) cmap[i] = i < 8 ? first[i] : 0;
    memset(lstyle, 0xFF, sizeof lstyle);
    memset(lstyleDefined, 0, sizeof lstyleDefined);
    GfxMat id;
    gfxMatIdentity(&id);
    mv.assign(1, id);
    proj.assign(1, id);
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

// [SECTION] Applying state to GL
static void ResizeFB(int w, int h);

void gfxi::SetGLColour(uint32_t c) {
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

// Viewport and matrices as GL must see them before anything is drawn.
void gfxi::FollowWindowSize() {
    const GfxWindowGeom& g = gfxGeom();
    if (D.fb.use && (D.fb.w != g.w || D.fb.h != g.h)) ResizeFB(g.w, g.h);
}

void gfxi::SyncGL() {
    FollowWindowSize();
    if (D.viewDirty || D.appliedWinH != gfxGeom().h) ApplyView();
    if (D.matDirty) ApplyMatrices();
}

void gfxi::ApplyDrawBuffer() {
    if (D.fb.use) {
        GLenum bufs[2];
        int n = 0;
        if (D.front) bufs[n++] = GL_COLOR_ATTACHMENT0 + D.fb.shown;
        if (D.back) bufs[n++] = GL_COLOR_ATTACHMENT0 + (1 - D.fb.shown);
        if (n) gl.drawBuffers(n, bufs);
        else glDrawBuffer(GL_NONE);
        glReadBuffer(GL_COLOR_ATTACHMENT0 + (D.front || !D.back ? D.fb.shown : 1 - D.fb.shown));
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
    *p = (T)gfxGetProc(name);
}

static int LoadFramebufferProcs() {
    LoadProc(&gl.genFramebuffers, "glGenFramebuffers");
    LoadProc(&gl.deleteFramebuffers, "glDeleteFramebuffers");
    LoadProc(&gl.bindFramebuffer, "glBindFramebuffer");
    LoadProc(&gl.framebufferRenderbuffer, "glFramebufferRenderbuffer");
    LoadProc(&gl.checkFramebufferStatus, "glCheckFramebufferStatus");
    LoadProc(&gl.genRenderbuffers, "glGenRenderbuffers");
    LoadProc(&gl.deleteRenderbuffers, "glDeleteRenderbuffers");
    LoadProc(&gl.bindRenderbuffer, "glBindRenderbuffer");
    LoadProc(&gl.renderbufferStorage, "glRenderbufferStorage");
    LoadProc(&gl.blitFramebuffer, "glBlitFramebuffer");
    LoadProc(&gl.drawBuffers, "glDrawBuffers");
    return gl.genFramebuffers && gl.deleteFramebuffers && gl.bindFramebuffer &&
           gl.framebufferRenderbuffer && gl.checkFramebufferStatus && gl.genRenderbuffers &&
           gl.deleteRenderbuffers && gl.bindRenderbuffer && gl.renderbufferStorage &&
           gl.blitFramebuffer && gl.drawBuffers;
}

static void DeleteFB(FrameBuffers* f) {
    if (f->fbo) gl.deleteFramebuffers(1, &f->fbo);
    if (f->colour[0]) gl.deleteRenderbuffers(2, f->colour);
    if (f->depth) gl.deleteRenderbuffers(1, &f->depth);
    f->fbo = f->colour[0] = f->colour[1] = f->depth = 0;
}

// Framebuffer of w x h with both colour buffers black and depth cleared; 0 on failure.
static int CreateFB(FrameBuffers* f, int w, int h) {
    gl.genFramebuffers(1, &f->fbo);
    gl.genRenderbuffers(2, f->colour);
    gl.genRenderbuffers(1, &f->depth);
    gl.bindFramebuffer(GL_FRAMEBUFFER, f->fbo);
    for (int i = 0; i < 2; i++) {
        gl.bindRenderbuffer(GL_RENDERBUFFER, f->colour[i]);
        gl.renderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, w, h);
        gl.framebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0 + i, GL_RENDERBUFFER,
                                   f->colour[i]);
    }
    gl.bindRenderbuffer(GL_RENDERBUFFER, f->depth);
    gl.renderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, w, h);
    gl.framebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, f->depth);
    if (gl.checkFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        gl.bindFramebuffer(GL_FRAMEBUFFER, 0);
        DeleteFB(f);
        return 0;
    }
    f->w = w;
    f->h = h;
    glDisable(GL_SCISSOR_TEST);
    const GLenum both[2] = {GL_COLOR_ATTACHMENT0, GL_COLOR_ATTACHMENT1};
    gl.drawBuffers(2, both);
    glClearColor(0, 0, 0, 1);
    glClearDepth(1.0);
    glDepthMask(GL_TRUE);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_SCISSOR_TEST);
    return 1;
}

// Follows the window's size, keeping what was drawn at the window's top left.
static void ResizeFB(int w, int h) {
    if (!D.fb.use || (w == D.fb.w && h == D.fb.h) || w <= 0 || h <= 0) return;
    FrameBuffers n;
    n.use = 1;
    n.shown = D.fb.shown;
    if (!CreateFB(&n, w, h)) return;  // keep drawing into the old size
    int cw = w < D.fb.w ? w : D.fb.w, ch = h < D.fb.h ? h : D.fb.h;
    glDisable(GL_SCISSOR_TEST);
    gl.bindFramebuffer(GL_READ_FRAMEBUFFER, D.fb.fbo);
    gl.bindFramebuffer(GL_DRAW_FRAMEBUFFER, n.fbo);
    for (int i = 0; i < 2; i++) {
        glReadBuffer(GL_COLOR_ATTACHMENT0 + i);
        glDrawBuffer(GL_COLOR_ATTACHMENT0 + i);
        gl.blitFramebuffer(0, D.fb.h - ch, cw, D.fb.h, 0, h - ch, cw, h, GL_COLOR_BUFFER_BIT,
                           GL_NEAREST);
    }
    glEnable(GL_SCISSOR_TEST);
    DeleteFB(&D.fb);
    D.fb = n;
    D.fb.dirty = 1;
    D.fb.dirtyAll = 1;
    gl.bindFramebuffer(GL_FRAMEBUFFER, D.fb.fbo);
    ApplyDrawBuffer();
}

// Copies the front colour buffer to the window and shows it. When only part of the
// window changed (a progress bar while a file loads), only that rectangle is copied
// and shown: a whole-window copy costs milliseconds under a software renderer.
void gfxi::Present(int force) {
    if (!D.glReady || !D.fb.use) return;
    FollowWindowSize();
    if (!D.fb.dirty && !force) return;
    if (gfxOffscreen()) {
        // Nothing to show it on: the picture stays in the framebuffer object.
        D.fb.dirty = 0;
        return;
    }
    glDisable(GL_SCISSOR_TEST);  // the scissor would cut the blit
    gl.bindFramebuffer(GL_READ_FRAMEBUFFER, D.fb.fbo);
    glReadBuffer(GL_COLOR_ATTACHMENT0 + D.fb.shown);
    gl.bindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glDrawBuffer(GL_BACK);
    const int W = D.fb.w, H = D.fb.h;
    int x0 = D.fb.dx0 < 0 ? 0 : D.fb.dx0, y0 = D.fb.dy0 < 0 ? 0 : D.fb.dy0;
    int x1 = D.fb.dx1 > W ? W : D.fb.dx1, y1 = D.fb.dy1 > H ? H : D.fb.dy1;
    bool part = !force && !D.fb.dirtyAll && (x1 - x0) * (y1 - y0) < W * H / 2;
    if (part && x1 > x0 && y1 > y0) {
        GLint r[4];
        ToGLRect(x0, y0, x1 - x0, y1 - y0, r);
        gl.blitFramebuffer(r[0], r[1], r[0] + r[2], r[1] + r[3], r[0], r[1], r[0] + r[2],
                           r[1] + r[3], GL_COLOR_BUFFER_BIT, GL_NEAREST);
        glFlush();
        part = gfxCopySubBufferX(r[0], r[1], r[2], r[3]) != 0;
    }  // else part with an empty rectangle: the drawing landed outside the window
    if (!part) {
        gl.blitFramebuffer(0, 0, W, H, 0, 0, W, H, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        gfxSwapBuffersX();
    }
    gl.bindFramebuffer(GL_FRAMEBUFFER, D.fb.fbo);
    glEnable(GL_SCISSOR_TEST);
    ApplyDrawBuffer();
    D.fb.dirty = 0;
    D.fb.dirtyAll = 0;
}

int gfxDrawOwnBuffers() { return D.fb.use; }

void gfxPresent(int force) {
    gfxFlushBatch();
    Present(force);
}

// [SECTION] Set-up and shutdown with the GL context
void gfxDrawInit() {
    D.glReady = 1;
    FineLinesContextOpened();
    LoadProc(&D.windowPos3f, "glWindowPos3f");
    const GfxWindowGeom& g = gfxGeom();
    D.fb = FrameBuffers();
    D.fb.use = LoadFramebufferProcs() && CreateFB(&D.fb, g.w, g.h);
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
    gfxLineBufShutdown();
    gfxForgetLineBuffers();
    if (D.fb.use) {
        gl.bindFramebuffer(GL_FRAMEBUFFER, 0);
        DeleteFB(&D.fb);
    }
    D.fb = FrameBuffers();
    D.glReady = 0;
}

void gfxDrawReset() {
    D.glReady = 0;
    for (RasterFont& f : D.fonts) f.lists = 0;
    ResetDrawState();
    gfxPickInvalidate();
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
    if (!D.fb.use) {
        gfxSwapBuffersX();
        return;
    }
    D.fb.shown = 1 - D.fb.shown;  // an exchange: the back now holds the old front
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
        EMF_REPORT(ERR_GFX_ARG, "unknown mode");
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
    if (!D.glReady || !D.windowPos3f) return w * h;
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
    D.windowPos3f((float)x1, (float)(gfxGeom().h - 1 - y2), 0.0f);
    glDrawPixels((GLsizei)w, (GLsizei)h, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    glPopAttrib();
    return w * h;
}
