// gfx_internal.h - state shared by the files of the graphics-and-input layer.
//
// Private to platform/: the window and input part (gfx_x11.cpp), drawing (gfx_draw.cpp:
// state, frame buffers, viewport, pixel reads; gfx_matrix.cpp: matrices, depth and
// lighting; gfx_prim.cpp: colour, styles and primitives; gfx_text.cpp: raster fonts),
// picking (gfx_pick.cpp) and font files (gfx_font.cpp) meet here. This header includes
// neither Xlib nor GL: GL object names are kept as unsigned int (GLuint).
#pragma once

#include "platform/gfx.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Reports on behalf of the gfx_ entry point `func` (helpers shared by several entry points
// pass the caller's __func__, so the report names the call the program made).
#define GFX_REPORT_AS(func, code, detail) errorFunc((code), (detail), (func), __LINE__)

// A 4 x 4 matrix in the row-vector convention, m[4 * row + col].
struct GfxMat {
    float m[16];
};

void gfxMatIdentity(GfxMat* a);
// r = a * b (apply a first, then b). r may alias a or b.
void gfxMatMul(GfxMat* r, const GfxMat& a, const GfxMat& b);

// [SECTION] Window geometry (gfx_x11.cpp)
// The window's top-left corner relative to the (possibly simulated) screen, X top-down
// coordinates, and its size; all 0 while no window is open.
struct GfxWindowGeom {
    int left, top;     // pixels from the screen's left and top edges
    int w, h;          // size in pixels
    int screenH;       // height of the (possibly simulated) screen
};
const GfxWindowGeom& gfxGeom();
int gfxWindowOpen();  // 1 while the window (and its GL context) exists
void gfxSwapBuffersX();
// Copies a rectangle of the back buffer to the window (bottom-up GL pixels) without a
// swap; 0 when the server's GLX cannot (the caller then swaps the whole window).
int gfxCopySubBufferX(int x, int y, int w, int h);
void gfxFlushX();     // XFlush
void gfxSyncX();      // XSync
void* gfxDisplayHandle();  // the shared Display* (null while the display is not open)
int gfxOffscreen();        // 1 while the program window is an off-screen one
void* gfxGetProc(const char* name);  // a GL entry point of the current context's kind

// [SECTION] Off-screen context (gfx_egl.cpp)
// Makes a surfaceless EGL desktop-OpenGL context current: 0, or -1 with `why` saying
// what is missing (and which packages bring it).
int gfxEglOpen(std::string* why);
void gfxEglClose();
void* gfxEglProc(const char* name);

// [SECTION] Drawing hooks (gfx_draw.cpp)
void gfxDrawInit();      // GL context just made current: apply the whole drawing state
void gfxDrawShutdown();  // GL context about to go: forget GL objects (lists)
void gfxForgetLineBuffers();  // the context goes and takes the line buffers (gfx_linebuf.cpp)
void gfxDrawReset();     // back to the start state (after gfx_winclose)
void gfxFlushBatch();    // hand collected primitives to GL
void gfxPresent(int force);  // show the front buffer if it changed (or anyway)
int gfxDrawOwnBuffers();     // 1 when drawing goes to the layer's framebuffer object
// Composite of the current matrices (points * C = clip coordinates) and the current
// viewport in bottom-up GL window coordinates.
const GfxMat& gfxCurrentComposite();
void gfxCurrentViewportGL(float* x, float* y, float* w, float* h);
int gfxBackfaceOn();

// [SECTION] Picking (gfx_pick.cpp)
int gfxPicking();
void gfxPickInvalidate();   // matrices or viewport changed
// Tests of primitives in object coordinates (the current matrices apply).
void gfxPickPoint(const float p[3]);
void gfxPickSegment(const float a[3], const float b[3]);
void gfxPickPolygon(int n, const float (*v)[3]);
void gfxPickTriangleArray(int n, const float (*v)[3], const uint8_t* marks, uint8_t skipMask,
                          int firstName);
void gfxPickReset();

// [SECTION] Retained line buffers (gfx_linebuf.cpp)
void gfxLineBufShutdown();  // GL context about to go: delete every buffer

// [SECTION] Fonts (gfx_font.cpp)
// Rasterise X11 font `name` on an open display (a Display*, passed as void* so that this
// header stays free of Xlib) into a font file record. 0, or -1 with `why` set.
int gfxRasterizeXFont(void* display, const char* name, GfxFontFile* out, std::string* why);

// [SECTION] Drawing state (gfx_draw.cpp, gfx_matrix.cpp, gfx_prim.cpp, gfx_text.cpp)
// Kept on the CPU and applied to GL when the window's context exists, so that start-up
// code may set it before gfx_winopen.
namespace gfxi {

struct BatchVert {
    float p[3];
    float n[3];
};

enum BatchKind { B_NONE, B_TRIS, B_LINES, B_POINTS };
enum PrimKind { P_NONE, P_POINT, P_LINE, P_CLOSEDLINE, P_POLYGON };

constexpr int kMaxDefs = 64;          // lighting definitions 1 .. 63
constexpr size_t kBatchMax = 3 * 16384;  // vertices per glDrawArrays
constexpr size_t kPrimMax = 65536;    // vertices kept per collected primitive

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
    unsigned lists = 0;          // display lists base while the context exists
};

struct Pattern {
    int defined = 0;
    uint8_t stipple[128];        // 32 x 32 GL polygon stipple
};

// The two colour buffers and the depth buffer.
struct FrameBuffers {
    int use = 0;             // 0: draw into the window's own buffers
    unsigned fbo = 0;
    unsigned colour[2] = {0, 0};
    unsigned depth = 0;
    int w = 0, h = 0;
    int shown = 0;           // which colour buffer is the front
    int dirty = 0;           // the front changed since it was last shown
    // What changed, top-down window pixels, while dirty: the union of the screen masks
    // drawing went through (nothing can land outside the scissor).
    int dx0 = 0, dy0 = 0, dx1 = 0, dy1 = 0;  // left, top; right, bottom (exclusive)
    int dirtyAll = 0;        // the whole window must be shown (resize, expose, swap)
};

struct DrawState {
    DrawState();  // colour map, line styles and matrix stacks at their start values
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
    std::vector<float> scratch;        // points handed on in bulk, kept to reuse its memory
    // move2i / draw2i
    float cpx = 0, cpy = 0;
    // character position (GL window coordinates) and fonts
    float chx = 0, chy = 0, chz = 0;
    int chValid = 0;
    RasterFont fonts[GFX_MAXFONT];
    int curFont = 0;
    // frame buffers, and glWindowPos3f where GL has it (text and pixel writes need it)
    FrameBuffers fb;
    void (*windowPos3f)(float x, float y, float z) = nullptr;
};

extern DrawState D;  // the one drawing state of the layer (gfx_draw.cpp)

// Something went into the front buffer: it must be shown again.
inline void MarkDrawn() {
    if (!D.front) return;
    FrameBuffers& f = D.fb;
    const int x1 = D.sx + D.sw, y1 = D.sy + D.sh;
    if (!f.dirty) {
        f.dirty = 1;
        f.dx0 = D.sx, f.dy0 = D.sy, f.dx1 = x1, f.dy1 = y1;
        return;
    }
    if (D.sx < f.dx0) f.dx0 = D.sx;
    if (D.sy < f.dy0) f.dy0 = D.sy;
    if (x1 > f.dx1) f.dx1 = x1;
    if (y1 > f.dy1) f.dy1 = y1;
}

// gfx_draw.cpp
void SetGLColour(uint32_t c);
void SyncGL();              // frame buffer size, viewport and matrices as GL must see them
void FollowWindowSize();
void ApplyDrawBuffer();
void Present(int force);    // copies the front colour buffer to the window
// gfx_matrix.cpp
void ResetMatrices();
void ApplyDepth();
void ApplyMaterial();
void ApplyLModel();
void ApplyLight(int n);     // light n's position goes through the modelling matrix now
void ApplyLightingEnable();
// gfx_prim.cpp
void ApplyLineStyle();
void ApplyPattern();
// Plain lines from vertex arrays or buffers in the current colour: the layer's batch and
// state go to GL, the front buffer is marked, and the lines take the current normal (as
// gfx_poly's do) with the normal array off until EndPlainLines.
void BeginPlainLines();
void EndPlainLines();

// [SECTION] Fine segments (gfx_finelines.cpp): short segments of the bulk outline paths
// drawn as the pixels they cross.
struct FineView {
    double m[16];            // the composite matrix: points * m = clip coordinates
    double x0, y0, w, h;     // the viewport, GL window coordinates (rows from the bottom)
    int px0, py0, px1, py1;  // the pixels that can be lit: the viewport's within the window
    bool operator==(const FineView& o) const;
};
void FineLinesContextOpened();  // learns whether GL is a software rasteriser
// Whether plain lines drawn now may be split: the setting allows it, one pixel wide, no
// line style, not picking.
bool FineLinesOn();
FineView CurrentFineView();
// p's window coordinates into out[0..1] and its normalised depth (-1 .. 1) into out[2];
// false when p is outside the clip volume.
bool FineProject(const FineView& v, const float* p, float* out);
int FineParts(size_t work);  // threads worth using on this many segments
// The pixels lit by fine segments, each with the nearest depth that fell in it. Each
// part (thread) marks its own map; Collect takes them together.
class FinePixels {
public:
    static constexpr float kFineSpan = 8;  // pixels: shorter segments are fine
    // None lit, for this view, marked by `parts` threads, for about `segments` segments.
    void Begin(const FineView& v, int parts, size_t segments);
    // The segment from a to b (window x, y and depth, from FineProject): its pixels are
    // marked when it is fine; false, and nothing marked, when it is not. Its pixels are
    // Point(a), Between(a, b) and Point(b).
    bool Segment(int part, const float* a, const float* b);
    static bool Fine(const float* a, const float* b);
    void Point(int part, const float* a);
    void Between(int part, const float* a, const float* b);  // the steps strictly between
    // x, y of each lit pixel's centre and z to draw it at (the nearest depth in it), in
    // the order of the pixels, bottom row first.
    void Collect(std::vector<float>* centres);
private:
    static constexpr uint32_t kUnlit = 0xFFFFFFFFu;
    void Mark(int part, uint32_t* map, float x, float y, float z);
    FineView view{};
    int w = 0, h = 0;
    bool dense = true;
    std::vector<std::vector<uint32_t>> maps;   // dense, per part and pixel: the nearest depth key, or kUnlit
    std::vector<std::vector<uint64_t>> marks;  // sparse, per part: pixel << 32 | depth key of each mark
};
// Index pairs into points (x, y, z each), each pair from its lower end: the fine ones
// light their pixels in px, the others are copied to longIdx. px is begun for v here.
// False when no thread could be had.
bool SplitIndexedLines(const FineView& v, const float* points, size_t n, const uint32_t* idx, size_t m,
                       std::vector<uint32_t>* longIdx, FinePixels* px);
// The segments gfx_triangleoutlines draws for these triangles: the fine ones light
// their pixels in px (begun here), the others go to longSeg (6 floats each, from the
// lower end). False when no thread could be had.
bool SplitTriangleOutlines(const FineView& v, int n, const float (*tri)[3], const uint8_t* marks, uint8_t skipMask,
                           int step, std::vector<float>* longSeg, FinePixels* px);
// GL_POINTS at the centres (window coordinates and depth) in the current colour; the
// matrices are left as they were.
void DrawFinePixels(const FineView& v, const std::vector<float>& centres);
// gfx_text.cpp
void FreeFontLists();
void DefineDefaultFont();

}  // namespace gfxi
