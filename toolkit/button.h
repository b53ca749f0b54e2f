// button.h - push buttons, toggles (X boxes, bevelled boxes, radio circles) and
// labelled check boxes.
//
// A button takes a left press, shows itself pressed while the pointer stays inside,
// and calls back once when the button goes up inside. A button with the commit bit
// first finishes the text field that last had the keyboard focus and calls back only
// when that field's value is valid (otherwise the field takes the focus again).
// Toggles invert on press and show what a release would give while dragged; a toggle
// that turns on in a radio ring turns the others off before its callback runs. A check
// box is a bordered text display holding its label and one toggle child.
// Widgets are made relative to the parent's interior, below its title bar, and are not
// inserted: the caller adds them with AddSubWindow.
// Depends on: window, windraw, colors, fontman, itemdefs, textdisplay, textedit
// (most_recent_edit_field), tkwidget, toolkit/base (small blocks).
#pragma once

#include <cstdint>

#include "toolkit/tkwidget.h"

struct WINDOW;

// [SECTION] Buttons
enum { BTN_PRESSED = 0x01, BTN_COMMIT = 0x02, BTN_DISABLED = 0x04 };
enum { BTN_RECT = 0, BTN_ROUND = 2, BTN_RECTBORDER = 3, BTN_ROUNDBORDER = 4 };

struct TK_BUTTON {
    char text[21];          // label, at most 20 characters
    uint32_t textColor;     // ButITextColor
    uint32_t color;         // ButIColor
    int16_t pattern;        // ButIPat
    uint32_t hiColor;       // ButHiColor: pressed face
    int16_t hiPattern;      // ButHiPat
    uint32_t loColor;       // ButLoColor: disabled face
    int16_t loPattern;      // ButLoPat
    int16_t borderWidth;    // pixels; 3 for style 4
    uint32_t borderColor;   // ButBdrColor
    int16_t style;          // BTN_ style
    int16_t code;           // passed to the callback
    TK_CALLBACK callback;
    int16_t lastEvent;      // last press-tracking event seen: 10, 6, 7 or 0
    uint16_t btnState;      // BTN_ bits
};

// The button window (not inserted), or null for styles 1 and unknown styles.
WINDOW* MakeButton(WINDOW* parent, int x, int y, int w, int h, int style, const char* text, short code,
                   void* data, TK_CALLBACK callback);
// Short form: the dialogs' usual rounded, bordered push button.
inline WINDOW* MakePushButton(WINDOW* parent, int x, int y, int w, int h, const char* text, int code, void* data,
                              TK_CALLBACK callback) {
    return MakeButton(parent, x, y, w, h, BTN_ROUNDBORDER, text, short(code), data, callback);
}
TK_BUTTON* NewButton();
int DoButEvent(int event, WINDOW* win, void* data);
int DoButEventRnd(int event, WINDOW* win, void* data);
int DoButEventRndBdr(int event, WINDOW* win, void* data);
void DevDrawButText(WINDOW* win);
// Rounded rectangle: the union of three rectangles inset 4/1, 1/4 and 2/2 pixels.
void DevDrawRoundRectFill(short x, short y, short w, short h, int color, int pattern);
TK_BUTTON* ButtonOf(WINDOW* win);
// Disabled buttons show their disabled look and ignore the mouse.
// Sets or clears the commit bit.
void SetButtonCommit(WINDOW* win, int on);

// [SECTION] Toggles
enum { TGL_XBOX = 1, TGL_BEVEL = 2, TGL_RADIO = 4, TGL_INCHECKBOX = 8 };
enum { TGL_ON = 0x01, TGL_PRESSED = 0x02, TGL_DISABLED = 0x08 };

struct TK_TOGGLE {
    uint32_t color;         // CBIColor
    int16_t pattern;        // CBIPat
    int16_t inset;          // 3: radio inner disk inset, pixels
    uint32_t borderColor;   // CBBdrColor
    uint32_t hiColor;       // CBHiColor: the on mark
    int16_t hiPattern;      // CBHiPat
    uint32_t loColor;       // CBLoColor: disabled look
    int16_t loPattern;      // CBLoPat
    int16_t style;          // TGL_ style bits
    uint16_t tglState;      // TGL_ state bits
    int16_t code;
    TK_CALLBACK callback;
    WINDOW* link;           // next toggle of the radio ring, null when alone
};

WINDOW* MakeToggle(WINDOW* parent, int x, int y, int w, int h, int style, int code, void* data,
                   TK_CALLBACK callback);
TK_TOGGLE* NewToggle();
int EF_Toggle(int event, WINDOW* win, void* data);
void DevDrawBox(WINDOW* win);
void DevDrawX(int x, int y, int w, int h, int color);
void DevDraw3D(WINDOW* win);
void DisableToggle(WINDOW* win);
void EnableToggle(WINDOW* win);
int IsToggleSet(WINDOW* win);
void SetToggleOn(WINDOW* win);   // state only, no redraw
void SetToggleOff(WINDOW* win);  // state only, no redraw
void LinkToggle(WINDOW* a, WINDOW* b);

// [SECTION] Check boxes
WINDOW* MakeCheckbox(WINDOW* parent, int x, int y, int w, int h, int style, const char* label, int code,
                     void* data, TK_CALLBACK callback);
// Short form: the dialogs' usual bevelled check box.
inline WINDOW* MakeCheck(WINDOW* parent, int x, int y, int w, int h, const char* label, int code, void* data,
                         TK_CALLBACK callback) {
    return MakeCheckbox(parent, x, y, w, h, TGL_BEVEL, label, code, data, callback);
}
void DisableCheckbox(WINDOW* win);
void EnableCheckbox(WINDOW* win);
void LinkCheckbox(WINDOW* a, WINDOW* b);
int IsCheckboxSet(WINDOW* win);
void SetCheckboxOn(WINDOW* win);
void SetCheckboxOff(WINDOW* win);
// The toggle child of a check box (null for none).
WINDOW* CheckboxToggle(WINDOW* win);
