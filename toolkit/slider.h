// slider.h - sliders: a label, a value field, a slider body (trough, thumb and two
// end buttons) and a live-update toggle, over a float or integer range.
//
// The body alone is a control too: dragging moves the thumb once the pointer is more
// than the thumb's half-length away from it (a click on the thumb leaves it where it
// is), the middle button drags it by the pointer's movement, and each end button steps
// 1 % of the range on press and then, after three idle ticks, on every tick until
// released (the right button steps the other way). Every change is stored into the
// client variable (float, or int32 / int16 by the body flags) and reported to the
// callback with sbState telling a drag, a timer step or a release apart. The slider
// control shows the body's value in its field, takes typed values (clamped into the
// range), and calls the client during drags and steps only while its live-update
// toggle is on.
// Depends on: window, windraw, timers, colors, textdisplay, textedit, button,
// itemdefs, tkwidget.
#pragma once

#include <cstdint>

#include "toolkit/tkwidget.h"

struct WINDOW;
struct TIMER;

// bodyFlags (and the integer bits of MakeSlider's style).
enum { SLB_VERTICAL = 0x02, SLB_INT32 = 0x04, SLB_INT16 = 0x08, SLB_INCONTROL = 0x10 };
// sbState bits.
enum { SLB_DRAG = 0x01, SLB_TIMER = 0x02, SLB_LEFTUP = 0x04, SLB_DOWNWARD = 0x08, SLB_PRESSED = 0x10 };
// drawRequest values.
enum { SLBD_ALL = 0, SLBD_BODY = 1, SLBD_THUMB = 2, SLBD_ERASETHUMB = 4 };

struct TKSLB_DATA {
    uint32_t troughColor;   // SYSCLR[1]
    uint32_t thumbColor;    // SYSCLR[7]
    uint32_t endColor;      // end buttons
    int16_t endPattern;
    uint32_t endHiColor;    // end buttons while held
    int16_t endHiPattern;
    float min, max;
    float value;
    void* userVar;          // float*, int32_t* (SLB_INT32) or int16_t* (SLB_INT16); may be null
    int16_t endLen;         // 10: end-button length along the axis, pixels
    int16_t thumbHalf;      // 5: half the thumb's length, pixels
    int16_t troughStart;    // pixel of the thumb centre at min (along the axis)
    int16_t troughLen;      // pixels the thumb centre travels
    float largeStep;        // 0.01 of the range: one end-button step
    float smallStep;        // 0.001 of the range
    float factor;           // value units per pixel
    int16_t drawRequest;    // SLBD_ value for the next draw event
    int16_t pressPos;       // pointer coordinate at a middle press
    TIMER* minTimer;        // owned by the end buttons' windows
    TIMER* maxTimer;
    int16_t code;
    uint16_t sbState;       // SLB_ state bits
    uint16_t bodyFlags;     // SLB_ body flags
    TK_CALLBACK callback;
    WINDOW* window;         // the body
    WINDOW* minButton;
    WINDOW* maxButton;
    int8_t stepDir;         // +1 / -1 while an end button is held
    int8_t minHeld, maxHeld;  // end button currently pressed (hilited)
};

struct TK_SLIDER {
    WINDOW* window;     // the control
    WINDOW* field;      // value field (real)
    WINDOW* label;
    WINDOW* toggle;     // live update
    WINDOW* body;
    int16_t code;
    TK_CALLBACK callback;
    void* data;         // client pointer
};

// style & 3: 1 horizontal layout, 2 vertical layout; style & 0x0C: integer variable.
WINDOW* MakeSlider(WINDOW* parent, int x, int y, int style, float min, float max, void* var, const char* label,
                   short code, void* data, TK_CALLBACK callback);
TK_SLIDER* NewSlider();
TK_SLIDER* SliderOf(WINDOW* win);
// New range, value and label (label null keeps it); redraws when redraw is nonzero.
void ReInitSlider(WINDOW* win, float min, float max, float value, const char* label, int redraw);
int EF_Slider(int event, WINDOW* win, void* data);
void SetSliderValue(WINDOW* win, float value);
float GetSliderValue(WINDOW* win);
int GetSliderMouseStatus(WINDOW* win);
int IsSlidCtlTrack(WINDOW* win);
int IsSlidCtlTimer(WINDOW* win);
int DC_SlidCtl(int code, WINDOW* w, void* control);
// The live-update toggle.

// [SECTION] Slider body
WINDOW* MakeSliderBody(int x, int y, int w, int h, int flags, float min, float max, float value, void* var,
                       int code, void* data, TK_CALLBACK callback);
TKSLB_DATA* NewSliderBody();
TKSLB_DATA* SliderBodyOf(WINDOW* win);
void ReInitSliderBody(WINDOW* win, float min, float max, float value);
void DrawSliderBody(WINDOW* win);
void DevDrawSliderThumb(WINDOW* win);
void EraseSliderThumb(WINDOW* win);
// 1 when the pixel (along the axis) lies between the end buttons; *pixel is clamped
// into the thumb's travel.
int BetweenSliderEnds(WINDOW* win, int* pixel);
void MoveSliderThumbScr(WINDOW* win, int pixel);
void MoveSliderThumbDelta(WINDOW* win, float delta);
void CalculateSliderFactor(TKSLB_DATA* sb);
float CalculateThumbPos(TKSLB_DATA* sb, int pixel);
int CalculateScreenPos(TKSLB_DATA* sb, float value);
void SliderUserThumbVar(TKSLB_DATA* sb);
int GetSliderBodyMouseStatus(WINDOW* win);
float GetSliderBodyValue(WINDOW* win);
void SetSliderThumbPos(WINDOW* win, float value);
void HiliteEnd(WINDOW* endButton);
void UnHiliteEnd(WINDOW* endButton);
void TKSLB_SliderBodyClip(WINDOW* win);
void TKSLB_ThumbClip(WINDOW* win);
void TKSLB_EraseThumbClip(WINDOW* win);
int IsSliderTimer(WINDOW* win);
int IsSliderTrack(WINDOW* win);
int IsSliderLeftUp(WINDOW* win);
int EF_SliderBody(int event, WINDOW* win, void* data);
int EF_SliderMin(int event, WINDOW* win, void* data);
int EF_SliderMax(int event, WINDOW* win, void* data);
