// gfx.h - the graphics-and-input layer: the program's one window, its input queue,
// 2D and 3D drawing, raster fonts and font files, name-based picking.
//
// Every entry point is named after the immediate-mode call the toolkit and the renderer
// were designed around, with the prefix gfx_ (gfx_winopen, gfx_qread, gfx_rectfi, ...);
// device codes and constants carry the prefix GFX_. The implementation sits on Xlib + GLX
// + OpenGL (compatibility profile) and X11 core fonts, or off screen on EGL with no window
// system (gfx_offscreenopen); this header includes none of them, so the toolkit and the
// renderer never see an X11, EGL or GL type.
//
// Depends on: base/tkerrors.h (errors go to errorFunc, codes ERR_GFX_... at the end).
//
// Coordinate systems (all pixel units are integers unless stated):
//  * Screen coordinates, bottom-up: x to the right from the left screen edge, y upward
//    from the bottom screen edge. Used by gfx_prefposition, gfx_getorigin and the mouse
//    valuators. For the pointer on the pixel in column c and row r counted from the top
//    of the screen, GFX_MOUSEX = c and GFX_MOUSEY = screen height - r (the top edge of
//    that pixel). Hence for a window with origin (ox, oy) and height h:
//        x_in_window = MOUSEX - ox,   y_in_window_from_top = oy + h - MOUSEY
//    both exact pixel indices (0 = the window's left column / top row).
//  * Window coordinates, top-down: origin at the top-left pixel of the program window,
//    y downward. Used by gfx_viewport, gfx_scrmask, gfx_lrectread and the gfx_post...
//    helpers. The layer converts them to the bottom-up rows of OpenGL in one place.
//  * Drawing coordinates: whatever the current matrices and viewport make of them. The
//    2D convention the toolkit uses - gfx_ortho2(0, w, h, 0) over a viewport w x h pixels
//    wide - gives one unit per pixel, y down, and integer coordinates at pixel centres:
//    gfx_rectfi(0, 0, 9, 9) fills exactly the 10 x 10 pixels at the viewport's top left,
//    a line from (0, 5) to (9, 5) covers pixels 0..9 of row 5 (both end points drawn).
//
// Matrices are 4 x 4 floats, row-major, in the row-vector convention: a point p = (x, y,
// z, 1) is transformed as p * M, the translation is the last row (m[3][0..2]). Calls that
// change a matrix pre-multiply: gfx_translate(..) then gfx_scale(..) scales first, then
// translates, as the Parts expect. (This memory layout is OpenGL's column-major one.)
//
// Colours are packed 0x00BBGGRR (red in the low byte), or indices into the colour map.
//
// Batching: primitives issued a vertex at a time are collected into arrays and handed to
// OpenGL at the next state change, buffer swap, gfx_gflush, gfx_finish, pixel read, or
// when the program looks at the input queue. Nothing need be done about it except that a
// picture is only guaranteed on the screen after one of those calls.
//
// Errors: bad arguments and failed set-ups are reported once through errorFunc
// (EMF_REPORT) with the ERR_GFX_... codes, naming the gfx_ call that was made, and the
// call does nothing (or returns -1/0 as documented). The layer never prints; the font
// file calls hand a reason back instead of reporting. Calls that need a window do
// nothing before gfx_winopen.
//
// Known limits: one window; no overlay or pop-up planes (gfx_getgdesc reports 0 planes,
// and GFX_PUPDRAW / GFX_OVERDRAW draw into the normal planes, colour indices through the
// colour map); no dial box (the dial devices exist but never deliver); single thread.
// Each line segment and each triangle of a polygon takes the colour current at its last
// vertex (no smooth blending of unlit colours between vertices; lit colours do follow
// per-vertex normals under GFX_GOURAUD).
#pragma once

#include "base/tkerrors.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// [SECTION] Device codes
// Buttons report 1 (pressed) or 0 (released); valuators report a position; GFX_KEYBD
// reports a character code (press only); the window devices report the window id (1).
enum {
    // Mouse buttons (tie them to GFX_MOUSEX / GFX_MOUSEY with gfx_tie).
    GFX_LEFTMOUSE = 1, GFX_MIDDLEMOUSE = 2, GFX_RIGHTMOUSE = 3,
    // Mouse wheel: one event per notch, value 1 turned up (away from the user), -1 down.
    // GFX_MOUSEX / GFX_MOUSEY hold the pointer position of the notch when it is read;
    // tied to them (gfx_tie) each notch carries its position in the queue.
    GFX_WHEEL = 4,
    // Keyboard characters: one event per press of a key that types a character (Latin-1;
    // control combinations give control codes: backspace 8, tab 9, return 13, escape 27).
    // The keypad and the Delete key never come as characters, only as their own devices.
    GFX_KEYBD = 10,
    // Arrow and editing keys.
    GFX_LEFTARROWKEY = 20, GFX_RIGHTARROWKEY, GFX_UPARROWKEY, GFX_DOWNARROWKEY,
    GFX_INSERTKEY, GFX_DELKEY, GFX_HOMEKEY, GFX_ENDKEY, GFX_PAGEUPKEY, GFX_PAGEDOWNKEY,
    GFX_PRINTSCREENKEY, GFX_NUMLOCKKEY,
    // Keypad keys, reported by physical key whatever the num-lock state.
    GFX_PAD0 = 40, GFX_PAD1, GFX_PAD2, GFX_PAD3, GFX_PAD4, GFX_PAD5, GFX_PAD6, GFX_PAD7,
    GFX_PAD8, GFX_PAD9, GFX_PADPERIOD, GFX_PADMINUS, GFX_PADPLUS, GFX_PADENTER,
    // Modifier keys.
    GFX_LEFTSHIFTKEY = 60, GFX_RIGHTSHIFTKEY, GFX_CAPSLOCKKEY, GFX_LEFTALTKEY,
    GFX_RIGHTALTKEY, GFX_LEFTCTRLKEY, GFX_RIGHTCTRLKEY,
    // Function keys F1 ... F12 (GFX_F1KEY + n is F(n+1)).
    GFX_F1KEY = 70, GFX_F2KEY, GFX_F3KEY, GFX_F4KEY, GFX_F5KEY, GFX_F6KEY, GFX_F7KEY,
    GFX_F8KEY, GFX_F9KEY, GFX_F10KEY, GFX_F11KEY, GFX_F12KEY,
    // Dials 0 ... 8 (valuators; no dial box is supported, they never deliver).
    GFX_DIAL0 = 90, GFX_DIAL1, GFX_DIAL2, GFX_DIAL3, GFX_DIAL4, GFX_DIAL5, GFX_DIAL6,
    GFX_DIAL7, GFX_DIAL8,
    // Mouse valuators (see "Screen coordinates" above).
    GFX_MOUSEX = 100, GFX_MOUSEY = 101,
    // Window devices.
    GFX_REDRAW = 110,       // the window was exposed or resized: redraw it
    GFX_INPUTCHANGE = 111,  // the window gained (value 1) or lost (value 0) the input focus
    GFX_WINQUIT = 112,      // the window manager asked the window to close (WM_DELETE_WINDOW)
    GFX_MAXDEVICE = 128     // device codes are 0 .. GFX_MAXDEVICE - 1
};

// [SECTION] Other constants
enum {
    // gfx_getgdesc inquiries (the numbers the Parts use).
    GFX_GD_XPMAX = 0,                  // screen width in pixels
    GFX_GD_YPMAX = 1,                  // screen height in pixels
    GFX_GD_ZMIN = 4,                   // smallest depth value for gfx_lsetdepth (0)
    GFX_GD_ZMAX = 5,                   // largest depth value (0x7FFFFF)
    GFX_GD_BITS_OVER_SNG_CMODE = 17,   // overlay planes (0: none)
    GFX_GD_BITS_PUP_SNG_CMODE = 19,    // pop-up planes (0: none)
    GFX_GD_BITS_CURSOR = 23,           // cursor planes (0: cursors are the X server's)
    // gfx_getgconfig inquiries (the framebuffer actually configured).
    GFX_GC_ZSIZE = 5,                  // depth buffer bits (nonzero: a z-buffer exists)
    GFX_GC_ZMIN = 6,                   // as GFX_GD_ZMIN
    GFX_GC_ZMAX = 7,                   // as GFX_GD_ZMAX
    // gfx_drawmode
    GFX_NORMALDRAW = 0, GFX_PUPDRAW = 1, GFX_OVERDRAW = 2, GFX_CURSORDRAW = 3,
    // gfx_mmode
    GFX_MSINGLE = 0, GFX_MPROJECTION = 1, GFX_MVIEWING = 2,
    // gfx_shademodel
    GFX_FLAT = 0, GFX_GOURAUD = 1,
    // gfx_setcursor: built-in cursors; gfx_defcursor may define 3 .. GFX_MAXCURSOR - 1.
    GFX_CURSOR_ARROW = 0, GFX_CURSOR_RIGHTARROW = 1, GFX_CURSOR_CROSS = 2,
    GFX_MAXCURSOR = 16,
    // Table sizes.
    GFX_MAPSIZE = 4096,     // colour map entries (indices 0 .. 4095)
    GFX_MAXPATTERN = 256,   // pattern numbers 0 .. 255 (0 = solid, cannot be redefined)
    GFX_MAXLINESTYLE = 256, // line style numbers 0 .. 255 (0 = solid, cannot be redefined)
    GFX_MAXFONT = 256,      // raster font numbers 0 .. 255 (0 = the built-in default font)
    GFX_STACKDEPTH = 32,    // matrix stack depth
    GFX_NAMEDEPTH = 64,     // pick name stack depth
    // Lighting: gfx_lmdef targets, gfx_lmbind targets and property tokens. A property
    // list is a float array of tokens each followed by its values, ended by GFX_LMNULL.
    GFX_DEFMATERIAL = 0, GFX_DEFLIGHT = 100, GFX_DEFLMODEL = 200,
    GFX_MATERIAL = 1000, GFX_LIGHT0 = 1100, GFX_LIGHT1, GFX_LIGHT2, GFX_LIGHT3, GFX_LIGHT4,
    GFX_LIGHT5, GFX_LIGHT6, GFX_LIGHT7, GFX_LMODEL = 1200,
    GFX_LMNULL = 0,
    // material properties
    GFX_EMISSION = 1,       // r g b
    GFX_AMBIENT = 2,        // r g b (material, light and lighting model)
    GFX_DIFFUSE = 3,        // r g b
    GFX_SPECULAR = 4,       // r g b
    GFX_SHININESS = 5,      // exponent 0 .. 128; 0 switches specular reflection off
    GFX_ALPHA = 7,          // a
    // light properties
    GFX_LCOLOR = 101,       // r g b: the light's diffuse and specular colour
    GFX_POSITION = 102,     // x y z w (w = 0: directional light from that direction)
    // lighting model properties
    GFX_LOCALVIEWER = 201,  // 0 or 1
    GFX_ATTENUATION = 202,  // constant, linear
    GFX_TWOSIDE = 204       // 0 or 1
};

// [SECTION] Records
// One character of a raster font: its bitmap in the raster words from `offset`, each
// bitmap row ceil(w / 16) words, rows from the bottom up, the leftmost pixel in the most
// significant bit; the bitmap's bottom-left pixel lies (xoff, yoff) from the current
// character position (yoff < 0 below the baseline); `advance` moves the position on.
// A character with w = 0 or h = 0 draws nothing but still advances.
struct GfxFontchar {
    uint16_t offset;  // first raster word of the bitmap
    uint8_t w, h;     // bitmap size in pixels
    int8_t xoff;      // pixels from the character position to the bitmap's left column
    int8_t yoff;      // pixels from the baseline to the bitmap's bottom row
    int16_t advance;  // pixels to the next character
};

// A font file in memory. The file is big-endian:
//   0   80 bytes  font name, NUL-padded
//   80  uint16    nchars (character descriptors; descriptor c is character code c)
//   82  uint16    nraster (16-bit raster words)
//   84  uint8     height above the baseline       85  uint8  character width
//   86  uint8     fixed width (0 = proportional)  87  uint8  descent below the baseline
//   88  8 bytes per character: offset uint16, w uint8, h uint8, xoff int8, yoff int8,
//       advance int16
//   then nraster uint16 raster words.
struct GfxFontFile {
    std::string name;                 // font name, at most 79 characters
    uint8_t height = 0;               // pixels above the baseline
    uint8_t charWidth = 0;            // typical character width (margins, sizing)
    uint8_t fixedWidth = 0;           // advance of every character, 0 = proportional
    uint8_t descent = 0;              // pixels below the baseline
    std::vector<GfxFontchar> chars;   // nchars descriptors
    std::vector<uint16_t> raster;     // nraster words
};

// [SECTION] The program window
// Display and screen. The display is opened on first need ($DISPLAY); gfx_getgdesc and
// gfx_simulatescreen work before gfx_winopen.
long gfx_getgdesc(int inquiry);                  // -1 for an unknown inquiry or no display
long gfx_getgconfig(int inquiry);                // -1 for an unknown inquiry
// Pretend the screen is w x h pixels (the 1024 x 768 simulation of the "-i" switch): the
// simulated screen is the top-left w x h part of the real one; gfx_getgdesc, positions and
// valuators all refer to it. 0, 0 switches the simulation off. Call before gfx_winopen.
void gfx_simulatescreen(int w, int h);

// Window set-up, in the order the start-up code calls them. All of these may be called
// before gfx_winopen; the configuration then applies to the window when it opens.
// The window always has RGB colour, a double buffer and a depth buffer; gfx_RGBmode,
// gfx_doublebuffer and gfx_gconfig are accepted for that order of calls.
void gfx_RGBmode();
void gfx_doublebuffer();
void gfx_gconfig();
long gfx_getplanes();                            // bit planes of the current draw mode (24)
// Window position and size for the next gfx_winopen, bottom-up screen coordinates,
// corners inclusive: gfx_prefposition(0, 1279, 0, 1023) is a full 1280 x 1024 screen.
void gfx_prefposition(int x1, int x2, int y1, int y2);
// Opens the program window (mapped, placed where asked when no window manager interferes)
// and returns its id (1), or -1 when the display, visual or GL context cannot be had
// (reported). Only one window: a second call while it is open fails with -1. The first
// GFX_REDRAW arrives when the X server exposes the window. Unless a viewport was set
// before, the window starts with the viewport over all of it and, in GFX_MSINGLE,
// gfx_ortho2(0, w, 0, h) (bottom-up pixel coordinates).
int gfx_winopen(const char* title);
// Opens the program window off screen instead: w x h pixels drawn with no window system
// at all (Mesa's EGL surfaceless platform; no display is opened or needed), read back
// with gfx_lrectread. It behaves as a window at the top-left of a screen of its own
// size: nothing is shown, no input arrives (posted input still works). Returns 1, or -1
// when there is no off-screen OpenGL driver or no framebuffer object of that size
// (reported as ERR_GFX_OFFSCREEN, saying what to install).
int gfx_offscreenopen(int w, int h);
// Closes the window and the display connection; queue, valuators and drawing state are
// reset, so gfx_winopen may open a fresh window afterwards (tests do).
void gfx_winclose();
// Titles are UTF-8: window managers reading _NET_WM_NAME show them whole, the old
// WM_NAME carries them in Latin-1.
void gfx_wintitle(const char* title);
void gfx_icontitle(const char* title);
// The window's icon (_NET_WM_ICON): w x h pixels 0xAARRGGBB, row by row from the top;
// kept for a window opened later. Null or a bad size takes it away.
void gfx_winicon(const uint32_t* argb, int w, int h);
// The window's lower-left corner in bottom-up screen coordinates, and its size; 0 before
// gfx_winopen. Both follow moves and resizes by the X server or a window manager.
void gfx_getorigin(int* x, int* y);
void gfx_getsize(int* w, int* h);
// Viewport and screen mask to the whole window (after a resize).
void gfx_reshapeviewport();

// [SECTION] Input queue
// Devices must be queued to be reported. Button devices keep their state (gfx_getbutton)
// and valuators their value (gfx_getvaluator) whether queued or not.
void gfx_qdevice(int dev);
void gfx_unqdevice(int dev);
int gfx_isqueued(int dev);
// Ties a button or the wheel to one or two valuators (0 = none): each queued event of it is
// followed in the queue by one event per tied valuator with its value at that moment.
void gfx_tie(int button, int val1, int val2);
// Device of the first queued event, or 0 when the queue is empty. Never blocks: reads
// what the X server has already sent, and flushes pending drawing.
int gfx_qtest();
// Removes the first event, stores its value and returns its device. Blocks until an event
// arrives when the queue is empty (use gfx_qtest or gfx_qwait first to avoid that).
int gfx_qread(short* value);
// Waits up to `ms` milliseconds for an event to be queued and returns gfx_qtest(); 0 on
// timeout. Returns early (possibly 0) when a signal interrupts the wait, so that an event
// loop can look at flags its signal handlers set. ms <= 0 polls.
int gfx_qwait(int ms);
void gfx_qreset();                               // empties the queue
int gfx_getbutton(int dev);                      // 1 down, 0 up (buttons and keys)
int gfx_getvaluator(int dev);                    // GFX_MOUSEX / GFX_MOUSEY current value
// Sets a valuator's value (the pointer is not moved); min and max clamp it. Picking uses
// the mouse valuators as the centre of the pick region.
void gfx_setvaluator(int dev, int value, int min, int max);

// Posting input: the X11 reader turns every X event into these calls, and tests or
// scripted runs call them the same way to drive the program without a person.
// The basic entry: sets the device's state (button state or valuator value) and, when the
// device is queued, appends (dev, value) and the values of the valuators tied to it.
// Valuator events are only appended when the value changes.
void gfx_qenter(int dev, int value);
// Pointer moved to (x, y) in top-down window coordinates: updates GFX_MOUSEX/Y (queued
// motion events when those are queued).
void gfx_postmotion(int x, int y);
// Mouse button (GFX_LEFTMOUSE, ...) pressed (1) or released (0) with the pointer at
// (x, y), top-down window coordinates: sets the valuators silently (no motion events),
// then posts the button, followed by its tied valuators.
void gfx_postmouse(int button, int pressed, int x, int y);
// Wheel turned by notches (positive up, negative down; 0 posts nothing) with the pointer
// at (x, y) in top-down window coordinates: sets GFX_MOUSEX/Y without queueing them,
// then posts one GFX_WHEEL event per notch.
void gfx_postwheel(int notches, int x, int y);
// A typed character: posts GFX_KEYBD with the character code (1 .. 255).
void gfx_postchar(int c);
// The window was exposed (GFX_REDRAW) or asked to close (GFX_WINQUIT): gfx_qenter(dev, 1).

// [SECTION] Cursor and bell
// Built-in cursors: GFX_CURSOR_ARROW (the default), GFX_CURSOR_RIGHTARROW, GFX_CURSOR_CROSS.
// gfx_defcursor defines cursor n (3 .. GFX_MAXCURSOR - 1) from 16 rows of 16 bits (row 0
// at the top, leftmost pixel in the most significant bit) with its hot spot (hx, hy)
// counted from the top-left; it can be defined before gfx_winopen.
void gfx_defcursor(int n, const uint16_t bits[16], int hx, int hy);
void gfx_setcursor(int n);
int gfx_getcursor();
void gfx_ringbell();

// [SECTION] Buffers, draw mode, viewport
void gfx_frontbuffer(int on);                    // draw into the front buffer (start: on)
void gfx_backbuffer(int on);                     // draw into the back buffer (start: off)
// Exchanges the buffers: the back buffer is shown, and the old front becomes the back
// buffer, holding what it held (so a program that redraws per buffer stays right).
// The picture lives in buffers of the layer's own: after an exposure by the X server the
// window is repainted from the front buffer at once (GFX_REDRAW still arrives).
void gfx_swapbuffers();
void gfx_gflush();                               // hand everything drawn to the X server
void gfx_finish();                               // and wait until it is on the screen
void gfx_drawmode(int mode);                     // GFX_NORMALDRAW ...; see "Known limits"
int gfx_getdrawmode();
// Viewport: drawing coordinates map onto the rectangle x, y (top-left pixel, top-down
// window coordinates), w x h pixels. It also sets the screen mask to the same rectangle.
void gfx_viewport(int x, int y, int w, int h);
// Screen mask: drawing is cut to this rectangle (top-down window coordinates) without
// changing the mapping. Set the viewport first: gfx_viewport resets the mask.
void gfx_scrmask(int x, int y, int w, int h);
void gfx_getviewport(int* x, int* y, int* w, int* h);

// [SECTION] Matrices
void gfx_mmode(int mode);                        // GFX_MSINGLE (start), _MPROJECTION, _MVIEWING
int gfx_getmmode();
// In GFX_MSINGLE one matrix (the top of the modelling stack) takes points all the way to
// the screen; in GFX_MVIEWING / GFX_MPROJECTION the modelling stack and the projection
// matrix are kept apart (lighting needs that). gfx_ortho2, gfx_ortho and gfx_perspective
// replace the current matrix in GFX_MSINGLE and the projection matrix otherwise; the
// other calls act on the projection matrix in GFX_MPROJECTION and on the top of the
// modelling stack otherwise. Push/pop in GFX_MPROJECTION use a projection stack.
void gfx_loadmatrix(const float m[4][4]);
void gfx_getmatrix(float m[4][4]);
void gfx_multmatrix(const float m[4][4]);        // current = m * current
void gfx_pushmatrix();
void gfx_popmatrix();
void gfx_translate(float x, float y, float z);
void gfx_scale(float x, float y, float z);
void gfx_rot(float degrees, char axis);          // axis 'x', 'y' or 'z' (either case)
// Perspective projection: field of view in y in tenths of a degree, aspect = w / h.
void gfx_perspective(int fovyTenths, float aspect, float nearPlane, float farPlane);
void gfx_ortho(float left, float right, float bottom, float top, float nearPlane, float farPlane);
// 2D orthographic projection (depth -1 .. 1); integer coordinates land on pixel centres
// when it spans the viewport's pixel size (see "Drawing coordinates").
void gfx_ortho2(float left, float right, float bottom, float top);

// [SECTION] Depth, faces, shading, lighting
void gfx_zbuffer(int on);
int gfx_getzbuffer();
void gfx_zclear();                               // clears depth inside the screen mask
void gfx_lsetdepth(long nearZ, long farZ);       // depth range in GFX_GD_ZMIN .. GFX_GD_ZMAX
void gfx_backface(int on);                       // cull polygons seen from behind
void gfx_shademodel(int model);                  // GFX_FLAT or GFX_GOURAUD (start)
// Defines material, light or lighting model `index` (1 .. 63) from a property list
// (np = number of floats in props, or 0 to read up to GFX_LMNULL). A definition starts
// from the defaults (material: ambient 0.2, diffuse 0.8, no specular or emission; light:
// white, from +z, directional; model: ambient 0.2, infinite viewer) and takes the listed
// properties. Redefining a bound index takes effect at once.
void gfx_lmdef(int target, int index, int np, const float* props);
// Binds definition `index` to GFX_MATERIAL, GFX_LMODEL or GFX_LIGHTn; 0 unbinds. Lighting
// is on while a material and a lighting model are bound; a light shines while bound. A
// light's position is taken through the modelling matrix current at the bind.
void gfx_lmbind(int target, int index);
void gfx_normal(const float n[3]);               // the normal for the following vertices

// [SECTION] Colour
void gfx_RGBcolor(int r, int g, int b);          // 0 .. 255 each
void gfx_cpack(uint32_t packed);                 // 0x00BBGGRR
void gfx_color(int index);                       // colour map entry 0 .. GFX_MAPSIZE - 1
// Colour map: entries 0 .. 7 start as black, red, green, yellow, blue, magenta, cyan,
// white; the others black.
void gfx_mapcolor(int index, int r, int g, int b);
void gfx_getmcolor(int index, short* r, short* g, short* b);
uint32_t gfx_getcolor();                         // the current colour, packed

// [SECTION] Line styles and fill patterns
void gfx_linewidth(int pixels);                  // 1 .. 10 (start 1)
int gfx_getlwidth();
// Line style n (1 .. GFX_MAXLINESTYLE - 1): a 16-bit pattern repeated along the line, the
// least significant bit first. Style 0 is solid.
void gfx_deflinestyle(int n, uint16_t pattern);
void gfx_setlinestyle(int n);
// Fill pattern n (1 .. GFX_MAXPATTERN - 1): size 16 (16 words) or 32 (64 words, two per
// row); row 0 is the bottom row on the screen, the leftmost pixel is the most significant
// bit; the pattern is fixed to the window, not to the shape. Pattern 0 is solid.
// Patterns apply to filled rectangles, polygons and disks.
void gfx_defpattern(int n, int size, const uint16_t* bits);
void gfx_setpattern(int n);
int gfx_getpattern();

// [SECTION] Primitives
// Vertices between gfx_bgn... and gfx_end... (at most 65536 per primitive); polygons must
// be convex. Outside a bracket vertices are ignored.
void gfx_bgnpoint();
void gfx_endpoint();
void gfx_bgnline();                              // open polyline; both end points drawn
void gfx_endline();
void gfx_bgnclosedline();                        // closed polyline
void gfx_endclosedline();
void gfx_bgnpolygon();                           // filled convex polygon
void gfx_endpolygon();
void gfx_v2i(const int v[2]);
void gfx_v3f(const float v[3]);
void gfx_polf(int n, const float v[][3]);        // filled polygon through n points
void gfx_poly(int n, const float v[][3]);        // its closed outline
void gfx_rectfi(int x1, int y1, int x2, int y2); // filled rectangle, both corners included
void gfx_recti(int x1, int y1, int x2, int y2);  // rectangle outline through both corners
void gfx_move2i(int x, int y);                   // current point
void gfx_draw2i(int x, int y);                   // line from the current point, which moves
void gfx_circ(float x, float y, float r);        // circle outline
void gfx_circf(float x, float y, float r);       // disk
// Fast path for meshes: n triangles, vertex k of triangle i at v[3 * i + k], one normal
// per triangle (n[i]; null for none), drawn exactly as n brackets of gfx_bgnpolygon,
// gfx_normal(n[i]), three gfx_v3f, gfx_endpolygon in the current colour. With `marks`,
// a triangle i with (marks[i] & skipMask) != 0 is left out. Inside a pick bracket,
// triangle i is drawn under the name firstName + i (as gfx_loadname(firstName + i) before
// it), and names stay within 16 bits (firstName + i wraps at 65536).
void gfx_trianglearray(int n, const float v[][3], const float normals[][3],
                       const uint8_t* marks, uint8_t skipMask, int firstName);
// Fast path for mesh outlines: triangles 0, step, 2 * step, ... below n of the same
// array (vertex k of triangle i at v[3 * i + k]; step < 1 counts as 1), each as the
// three segments v0-v1, v1-v2, v2-v0 of gfx_poly(3, v + 3 * i) in the current colour,
// line width and normal. With `marks`, a triangle i with (marks[i] & skipMask) != 0 is
// left out. Unlike gfx_poly, the vertex pixels are not drawn as points: each segment
// covers what OpenGL's line rules give it (at most an end pixel fewer, and a triangle's
// corners are shared by two of its segments), which is what makes this several times
// faster on meshes of millions of triangles. Each segment runs from its lower end
// (gfx_lowerpoint), so a shared edge gives the same pixels from either triangle. Under a line style and inside a pick
// bracket the triangles are handed to gfx_poly one at a time instead.
void gfx_triangleoutlines(int n, const float v[][3], const uint8_t* marks, uint8_t skipMask,
                          int step);
// Fine segments. On a software rasteriser (where a line costs about two triangles) the
// two bulk outline paths, gfx_triangleoutlines and gfx_drawlinebuffer, do not hand GL
// a short segment: with both ends inside the clip volume and less than 8 pixels apart
// across and up the window, the pixels it crosses are drawn instead (each pixel once
// per draw, at the depth of the nearest segment point in it). This holds for lines
// one pixel wide without a line style; otherwise every segment is a line. gfx_finelines(1) does it on any
// GL, 0 never, -1 (the start) only on a software rasteriser. gfx_getfinelines: 1 when
// the open window's context does it (under the conditions above), else 0.
void gfx_finelines(int mode);
int gfx_getfinelines();
// The order of segment ends the outline paths use: p before q when p is lower in x,
// then y, then z (-0 and 0 equal; with a NaN coordinate false both ways).
inline bool gfx_lowerpoint(const float p[3], const float q[3]) {
    return p[0] < q[0] || (p[0] == q[0] && (p[1] < q[1] || (p[1] == q[1] && p[2] < q[2])));
}

// [SECTION] Retained line buffers
// Line drawings that stay the same over many frames (a mesh's edges: millions of
// segments) kept on the graphics side: n points (x, y, z) and m indices into them, taken
// in pairs as GL_LINES segments, each covering what OpenGL's line rules give it (as in
// gfx_triangleoutlines). gfx_newlinebuffer copies both arrays into buffer objects and
// returns a handle > 0, or 0 (reported: no window, bad arguments, an index >= n, out of
// memory; m odd drops the last index). gfx_setlinebufferindices replaces the index list
// (the same checks; 0, or -1 and the handle draws nothing until a list is loaded).
// gfx_drawlinebuffer draws the segments in the current colour, line width and normal,
// under the current matrices, and returns 0; under a line style or inside a pick
// bracket it draws nothing and returns -1, and the caller draws its lines the immediate
// way. gfx_freelinebuffer releases the buffers (0 and unknown handles are ignored);
// closing the window frees them all and their handles become unknown. Called on the
// thread that opened the window, as every gfx_ call.
// Segments drawn from the lower end as gfx_lowerpoint(p, q) orders them give the pixels
// of gfx_triangleoutlines' segments.
int gfx_newlinebuffer(const float points[][3], size_t n, const uint32_t* indices, size_t m);
int gfx_setlinebufferindices(int handle, const uint32_t* indices, size_t m);
int gfx_drawlinebuffer(int handle);
void gfx_freelinebuffer(int handle);

// [SECTION] Retained line buffers
// Vertex arrays kept by the graphics side, for line work drawn again and again unchanged
// (the layers of sliced parts): the points are handed over once, and each draw names
// only which runs of them to draw. A buffer lives until gfx_linebuf_free or until the
// window closes (gfx_winclose frees them all: gfx_linebuf_valid then reports 0 and the
// owner makes it again).
// Makes a buffer of n points (x, y, z each) and returns its id (> 0), or 0 when there is
// no window, n < 1, or the graphics side cannot hold it (reported).
int gfx_linebuf_new(long n, const float v[][3]);
void gfx_linebuf_free(int id);                   // unknown or 0 ids are ignored
int gfx_linebuf_valid(int id);                   // 1 while the buffer exists
// Draws n runs of buffer id, run i being points first[i] .. first[i] + count[i] - 1: as
// open polylines (strips != 0) or as separate segments between points 2k and 2k + 1 of
// the run (strips == 0), in the current colour, line width, line style and normal, with
// the depth test in force. Runs reaching past the buffer's end are left out. Unlike
// gfx_bgnline, the last point's pixel of a polyline may be left out (OpenGL's line rules).
// Inside a pick bracket nothing is drawn or recorded: pick with the vertex calls.
void gfx_linebuf_draw(int id, int strips, int n, const int* first, const int* count);

// [SECTION] Raster text
// Character position: gfx_cmov takes a point through the current matrices and viewport at
// the time of the call; a point outside the view volume makes the position invalid and
// gfx_charstr draws nothing until the next gfx_cmov. gfx_charstr draws in the colour that
// is current when it is called and moves the position on by the string's width.
// Characters stand on the position: in the toolkit's 2D coordinates, after
// gfx_cmov2i(x, y) a character without descent has its lowest pixel row on row y and its
// bitmap's left edge xoff pixels right of column x; descenders reach below row y.
void gfx_cmov(float x, float y, float z);
void gfx_cmov2i(int x, int y);
void gfx_getcpos(int* x, int* y);                // current position, top-down window coordinates
void gfx_charstr(const char* s);
// Raster font n (1 .. GFX_MAXFONT - 1) from character descriptors and raster words as in
// GfxFontFile; nc = 0 deletes the font. `height` is kept as the font's height, the
// descent is the deepest bitmap's. Every descriptor's bitmap must lie inside the raster
// (else reported, nothing defined). Returns 0 or -1. Font 0 is built in: the X server's
// "8x13" (or "fixed") font, made when the window opens.
int gfx_defrasterfont(int n, int height, int nc, const GfxFontchar* chars, int nr,
                      const uint16_t* raster);
// gfx_defrasterfont from a font file record, keeping its descent. Defined fonts, patterns,
// line styles, cursors and the colour map survive gfx_winclose.
int gfx_deffont(int n, const GfxFontFile* f);
void gfx_font(int n);                            // select a defined font (else reported)
int gfx_getfont();
int gfx_strwidth(const char* s);                 // pixels, in the current font
int gfx_getheight();                             // height + descent of the current font
int gfx_getdescender();                          // descent of the current font

// [SECTION] Font files
// These do not report through errorFunc: they return -1 and, when `why` is given, a short
// reason, and the caller (the font manager) reports the failure once in its own terms.
// Parse a font file from memory: every count, offset and bitmap is checked against the
// buffer. Returns 0 or -1.
int gfx_parsefontfile(const unsigned char* data, size_t len, GfxFontFile* out,
                      std::string* why = nullptr);
int gfx_readfontfile(const char* path, GfxFontFile* out, std::string* why = nullptr);
// Writes the record (name cut to 79 characters); -1 when a bitmap lies outside the
// raster, a table is too large for the format, or the file cannot be written.
int gfx_writefontfile(const char* path, const GfxFontFile* f, std::string* why = nullptr);
// Rasterises the X11 font `xFontName` (an XLFD name such as
// "-*-helvetica-bold-r-*-*-14-*-100-100-*-*-*-*") into the font file `path`: characters
// 0 .. 255; those the font lacks are empty and do not advance. Opens its own display
// connection, so it works with or without the window. Returns 0, or -1 with `why` (when
// given) such as "Cannot open display", "Cannot load font %s" (the X11 name) or "Cannot
// open %s" (the file); like the font file calls above it leaves the report to its caller.
int FM_make3dfont(const char* xFontName, const char* path, std::string* why = nullptr);
// The same into a record in memory, at another pixel size: the XLFD name's pixel size
// field becomes the size nearest pixelSize among those the X server has as real
// (unscaled) fonts of that family, weight, slant and resolution, so the text stays sharp;
// pixelSize <= 0 keeps the name's own. Returns 0, or -1 with `why`.
int gfx_rasterizexfontsized(const char* xFontName, int pixelSize, GfxFontFile* out, std::string* why = nullptr);
// The XLFD name with its pixel size field (the 7th) set to px and the point size and
// average width fields to "*"; the name unchanged when it has no such field.
std::string gfx_xlfdwithsize(const std::string& xlfd, int px);
// The pixel size field of an XLFD name, or 0.
int gfx_xlfdpixelsize(const std::string& xlfd);

// [SECTION] Screen density
// The X resource Xft.dpi of the display (the desktop's text density setting), or 0 when
// it is not set or there is no display.
double gfx_screendpi();

// [SECTION] Reading pixels
// Reads the pixels x1..x2, y1..y2 (top-down window coordinates, corners inclusive) of the
// buffer being drawn into (the front buffer while gfx_frontbuffer is on) as 0xAABBGGRR,
// rows from the top down; pixels outside the window read as 0. Returns the number of
// pixels stored ((x2 - x1 + 1) * (y2 - y1 + 1)) or 0 for an empty rectangle.
long gfx_lrectread(int x1, int y1, int x2, int y2, uint32_t* out);
// Writes such pixels back (same layout and coordinates) into the buffer being drawn,
// inside the screen mask; neither depth test, lighting nor pattern applies. Alpha is
// ignored. Returns the number of pixels taken from `in`.
long gfx_lrectwrite(int x1, int y1, int x2, int y2, const uint32_t* in);

// [SECTION] Picking
// A pick bracket records which named primitives fall into a small region around the mouse
// valuators instead of drawing them: the region is picksize pixels (start 10 x 10) centred
// on the pixel under (GFX_MOUSEX, GFX_MOUSEY) (see "Screen coordinates"), taken through
// the viewport, matrices and back-face culling in force as each primitive is issued;
// points, lines and filled shapes hit when any part of them lies in the region and within
// the depth range. Nothing reaches the screen inside the bracket.
// A hit record is written when the name stack changes (loadname, pushname, popname,
// initnames) or at gfx_endpick, after something was hit under the names then on the
// stack: the record is the number of names followed by the names, 16-bit entries, bottom
// of the stack first. Primitives drawn while the stack is empty record nothing.
void gfx_picksize(int w, int h);
// Starts picking into `buffer` of `size` 16-bit entries; clears the name stack.
void gfx_pick(short* buffer, long size);
// Ends picking; returns the number of hit records, negated when the buffer was too small
// (the records that fit are complete). 0 without a bracket.
long gfx_endpick(short* buffer);
int gfx_ispicking();
void gfx_initnames();                            // empties the name stack
void gfx_loadname(short name);                   // replaces the top name (pushes on empty)
void gfx_pushname(short name);
void gfx_popname();

// [SECTION] Error codes of the graphics and input layer module (module 10)
enum {
    ERR_GFX_DISPLAY = 0x290001, ERR_GFX_WINDOW = 0x290002, ERR_GFX_ARG = 0x280003,
    ERR_GFX_FONTFILE = 0x290004, ERR_GFX_FONTWRITE = 0x290005, ERR_GFX_STACK = 0x280006,
    ERR_GFX_NOFONT = 0x280008, ERR_GFX_OFFSCREEN = 0x290009,
};
inline constexpr ERROR_ENTRY GFX_errorTable[] = {
    {0x280000, "graphics and input layer"},
    {0x290001, "Unable to open the X display"},
    {0x290002, "Unable to open the program window"},
    {0x280003, "Bad argument to a graphics call"},
    {0x290004, "Bad or truncated font file"},
    {0x290005, "Unable to write font file"},
    {0x280006, "Matrix or name stack overflow or underflow"},
    {0x280008, "Raster font not defined"},
    {0x290009, "Unable to draw off screen"},
    {0, nullptr},
};
inline const bool GFX_errorsRegistered = EMF_AddErrorTable(GFX_errorTable);
