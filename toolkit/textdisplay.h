// textdisplay.h - the text display: a one-line label, also the base of text edits,
// check boxes and menu buttons.
//
// A display never takes a mouse press (its event function answers 0), so clicks go
// to its parent. Its record is the first member of the text edit and menu button
// records, so the TD_ functions work on all three (TD_Of). A display without a border
// is frameless: it paints its interior with the background of the nearest framed
// ancestor before drawing the text, so that changing the text leaves no trace.
// Depends on: window, windraw, fontman, itemdefs, tkwidget, toolkit/base (small blocks).
#pragma once

#include <cstdint>

struct WINDOW;

enum {
    TD_BORDER = 0x01,      // one-pixel border; without it the window is frameless
    TD_EDITLOOK = 0x10,    // edits and menu buttons (with the sizing bits)
    TD_CENTER = 0x20,      // text centred horizontally
    TD_RIGHT = 0x40,       // text right-aligned
    TD_SIZETEXT = 0x80,    // size from the font: one line of `length` average characters
    TD_SIZEDIGITS = 0x100  // size for `length` digits, baseline at the bottom edge
};

struct TK_TEXT_DISPLAY {
    char* text;          // buffer of length + 1 bytes (small blocks), NUL-terminated
    int16_t textX;       // left of the text, interior pixels
    int16_t textY;       // bottom row of the text's descender box, interior pixels
    int16_t length;      // most characters held
    int16_t font;        // font number
    uint32_t textColor;  // 0x00BBGGRR
    uint16_t tdFlags;    // TD_ bits
};

// Makes a display (not inserted). parent only moves y below its title (may be null).
// font 0 = the list font TLFont; length < 1 = the text's length. Null on failure.
WINDOW* MakeTextDsp(WINDOW* parent, int x, int y, int w, int h, const char* text, int length, int font,
                    int color, int flags);
// Short form: a label of text as long as the text, left-aligned, without flags.
inline WINDOW* MakeLabel(WINDOW* parent, int x, int y, int w, int h, const char* text, int font, int color) {
    return MakeTextDsp(parent, x, y, w, h, text, 0, font, color, 0);
}
TK_TEXT_DISPLAY* NewTextDsp(int length);
// Releases a display record and its text buffer (null is fine).
// The display part of a display, text edit or menu button window (null for others).
TK_TEXT_DISPLAY* TD_Of(WINDOW* win);
void TD_SetText(WINDOW* win, const char* text);
// Copies the text into out (outSize bytes, always terminated); returns its length.
int TD_GetText(WINDOW* win, char* out, int outSize);
// Places the text in an interior of w x h pixels by the alignment flags.
void TD_PositionText(TK_TEXT_DISPLAY* td, int w, int h);
// Draws the text (and, for frameless displays, the background under it).
void DrawTextDsp(WINDOW* win);
int TextDspEventFunc(int event, WINDOW* win, void* data);
// Paints interior rectangle x, y, w, h of win with the background of win or, for a
// frameless window, of its nearest framed ancestor.
