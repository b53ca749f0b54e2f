// scrollbar.h - scroll bars: two arrows, a trough and a square thumb over a float
// range, bound to a client variable.
//
// A vertical bar sits along the right edge of its parent's interior, a horizontal one
// along the bottom; each arrow and the thumb are 20 pixels long. Holding an arrow steps
// by the small step after 4 idle ticks and then on every tick (the right button steps
// the other way); releasing over it steps once more. The trough pages by the large
// step toward the pointer (or, with SB_JUMP, centres the thumb under it); the thumb is
// dragged. Every change is stored into the client variable (float, or int16 with
// SB_SHORTVAR) and reported to the callback.
// Depends on: window, windraw, timers, colors, itemdefs, tkwidget, toolkit/base.
#pragma once

#include <cstdint>

#include "toolkit/tkwidget.h"

struct WINDOW;
struct TIMER;
struct WE_MOUSE_REC;

enum {
    SB_HORIZONTAL = 0x001,
    SB_JUMP = 0x002,       // clicking the trough jumps the thumb to the pointer
    SB_SHORTVAR = 0x004,   // userVar is an int16
    SB_ARROW1 = 0x010, SB_ARROW2 = 0x020, SB_THUMB = 0x040, SB_TROUGH = 0x080,  // part pressed
    SB_PRESSED = 0x100,
    SB_DISABLED = 0x200,
    SB_SHORTEN = 0x400,    // 20 pixels shorter: room for the other bar
    SB_RIGHTBTN = 0x800,   // pressed with the right button: arrows reversed
};
enum { SB_PARTS = SB_ARROW1 | SB_ARROW2 | SB_THUMB | SB_TROUGH };

// drawRequest values.
enum { SBD_ALL = 0, SBD_ERASETHUMB = 1, SBD_THUMB = 2, SBD_PART = 4, SBD_THUMBHIT = 8 };

struct TK_SCROLL_BAR {
    uint32_t SBIColor;  int16_t SBIPat;            // trough and arrows
    uint32_t SBThumbColor;  int16_t SBThumbPat;    // thumb
    uint32_t SBHiColor;  int16_t SBHiPat;          // pressed arrow
    uint32_t SBLoColor;  int16_t SBLoPat;          // disabled
    uint32_t SBThumbHitColor;  int16_t SBThumbHitPat;  // thumb while dragged
    uint16_t sbFlags;        // SB_ bits
    int32_t drawRequest;     // SBD_ value for the next draw event
    float min, max;          // range
    float smallStep;         // arrows: 0.02 of the range at creation
    float largeStep;         // trough: 0.2 of the range at creation
    float perPixel;          // value units per pixel of thumb travel
    int16_t arrow2Rect[4];   // bottom or right arrow: x, y, w, h (interior pixels)
    int16_t arrow1Rect[4];   // top or left arrow
    float value;
    int16_t thumbRect[4];
    int16_t code;
    TK_CALLBACK callback;
    void* userVar;           // float*, or int16_t* with SB_SHORTVAR; may be null
    TIMER* timer;            // auto-repeat (owned by the bar's window)
    int32_t timerCount;      // 4: ticks before the first repeat
    int32_t timerReload;     // 1: ticks between repeats
    int16_t grabOffset;      // pointer offset inside the thumb while it is dragged
};

// The bar window (not inserted), placed along the parent's right or bottom edge.
WINDOW* MakeScrollbar(WINDOW* parent, short flags, float min, float max, float value, void* userVar, short code,
                      void* data, TK_CALLBACK callback);
TK_SCROLL_BAR* NewScrollbar();
TK_SCROLL_BAR* ScrollbarOf(WINDOW* win);
// Recomputes the parts, perPixel and the thumb for the window's current size.
void SizeScrollbar(WINDOW* win);
void SetScrollRange(WINDOW* win, float min, float max);
void SetThumbPos(WINDOW* win, float value);
void RelocateThumb(WINDOW* win, float delta);
float GetThumbValue(WINDOW* win);
void UpdateUserThumbVar(WINDOW* win);
void TKSB_SetSmallStep(WINDOW* win, float step);
void TKSB_SetLargeStep(WINDOW* win, float step);
void DisableScroll(WINDOW* win);
void EnableScroll(WINDOW* win);
// Redraws the part being pressed.
void UpdateScroll(WINDOW* win);
void DrawScrollbar(WINDOW* win);
// The part under the pointer: SB_ARROW1, SB_ARROW2, SB_THUMB or SB_TROUGH.
int InScroll(TK_SCROLL_BAR* sb, const WE_MOUSE_REC* rec);
void TKSB_TrackThumb(WINDOW* win, const WE_MOUSE_REC* rec);
void TKSB_TrackEvent(WINDOW* win, const WE_MOUSE_REC* rec);
void TKSB_UpEventIn(WINDOW* win, const WE_MOUSE_REC* rec);
int ScrollTimerEvent(int event, WINDOW* win, void* data);
void TKSB_HiliteThumb(WINDOW* win, int on);
void TKSB_DrawThumb(WINDOW* win);
void TKSB_EraseThumb(WINDOW* win);
void TKSB_DoUpdateScroll(WINDOW* win, int request);
int EF_Scrollbar(int event, WINDOW* win, void* data);
