// gfx_internal.h - state shared by the files of the graphics-and-input layer.
//
// Private to platform/: the window and input part (gfx_x11.cpp), drawing (gfx_draw.cpp),
// picking (gfx_pick.cpp) and font files (gfx_font.cpp) meet here. Only gfx_x11.cpp and
// gfx_draw.cpp talk to Xlib and GL; this header includes neither.
#pragma once

#include "platform/gfx.h"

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
    int screenW, screenH;  // the (possibly simulated) screen
};
const GfxWindowGeom& gfxGeom();
int gfxWindowOpen();  // 1 while the window (and its GL context) exists
void gfxSwapBuffersX();
void gfxFlushX();     // XFlush
void gfxSyncX();      // XSync
void* gfxDisplayHandle();  // the shared Display*, opened on demand (null: none)

// [SECTION] Drawing hooks (gfx_draw.cpp)
void gfxDrawInit();      // GL context just made current: apply the whole drawing state
void gfxDrawShutdown();  // GL context about to go: forget GL objects (lists)
void gfxDrawReset();     // back to the start state (after gfx_winclose)
void gfxFlushBatch();    // hand collected primitives to GL
void gfxPresent(int force);  // show the front buffer if it changed (or anyway)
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

// [SECTION] Fonts (gfx_font.cpp)
// Rasterise X11 font `name` on an open display (a Display*, passed as void* so that this
// header stays free of Xlib) into a font file record. 0, or -1 with `why` set.
int gfxRasterizeXFont(void* display, const char* name, GfxFontFile* out, std::string* why);
