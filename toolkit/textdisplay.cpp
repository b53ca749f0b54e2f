// textdisplay.cpp - one-line text displays.
#include "toolkit/textdisplay.h"

#include <cstring>

#include "toolkit/colors.h"
#include "toolkit/fontman.h"
#include "toolkit/itemdefs.h"
#include "base/smallbuf.h"
#include "toolkit/tkwidget.h"
#include "toolkit/window.h"
#include "toolkit/windraw.h"

// Allocates the record and a text buffer of length + 1 bytes from small blocks; a negative length
// counts as 0. If the buffer cannot be had, the record is released and null returned. The caller
// sets the remaining fields.
TK_TEXT_DISPLAY* NewTextDsp(int length) {
    if (length < 0) length = 0;
    TK_TEXT_DISPLAY* td = static_cast<TK_TEXT_DISPLAY*>(SMBUF_Allocate(sizeof(TK_TEXT_DISPLAY)));
    if (!td) return nullptr;
    td->text = static_cast<char*>(SMBUF_Allocate(length + 1));
    if (!td->text) {
        SMBUF_Free(td);
        return nullptr;
    }
    td->length = int16_t(length);
    return td;
}

// Frees the text buffer before the record that points to it; a null record is ignored.
static void FreeTextDsp(TK_TEXT_DISPLAY* td) {
    if (!td) return;
    if (td->text) SMBUF_Free(td->text);
    SMBUF_Free(td);
}

// The record is the window's userData. For text edits and menu buttons that is the larger record,
// whose first member is the display part.
TK_TEXT_DISPLAY* TD_Of(WINDOW* win) {
    return win ? static_cast<TK_TEXT_DISPLAY*>(win->userData) : nullptr;
}

// A number outside the table, or one whose entry has no references, falls back to font 0.
static int ValidFont(int font) { return font >= 0 && font < FM_MAX_FONTS && fontTable[font].refs > 0 ? font : 0; }

// Left text starts one character width in, and centred text puts its middle at w / 2. Right text
// ends one character width before the right edge. Text wider than w counts as w wide, and a
// negative x becomes 2. Example: w 100, text 40 wide and charWidth 6, right-aligned, gives x = 54.
void TD_PositionText(TK_TEXT_DISPLAY* td, int w, int h) {
    if (!td) return;
    const int font = ValidFont(td->font);
    const FONT_ENTRY& f = fontTable[font];
    int tw = 0;
    FM_GetTextSize(td->text, font, &tw, nullptr);
    if (tw > w) tw = w;
    int x = f.charWidth;
    if (td->tdFlags & TD_CENTER) x = w / 2 - tw / 2;
    else if (td->tdFlags & TD_RIGHT) x = w - tw - f.charWidth;
    if (x < 0) x = 2;
    td->textX = int16_t(x);
    // textY is the bottom row of the descender box (what FM_DevDrawText takes).
    const int fh = f.height + f.descent;
    int y;
    if (td->tdFlags & TD_SIZEDIGITS) y = h - 1 + f.descent;  // digits sit on the bottom edge
    else y = (h + fh) / 2 - 1;                              // centred vertically
    // Centred text is kept inside the interior; digit-sized text is not clamped, so its descender
    // rows fall below h - 1.
    if (!(td->tdFlags & TD_SIZEDIGITS) && y > h - 1) y = h - 1;
    td->textY = int16_t(y);
}

WINDOW* MakeTextDsp(WINDOW* parent, int x, int y, int w, int h, const char* text, int length, int font,
                    int color, int flags) {
    // y is measured from below the parent's title.
    y += TK_TitleOffset(parent);
    if (font == 0) font = IDEF(ID_TLFont);
    font = ValidFont(font);
    if (length < 1) length = text ? int(strlen(text)) : 0;
    TK_TEXT_DISPLAY* td = NewTextDsp(length);
    if (!td) return nullptr;
    TK_CopyText(td->text, size_t(length) + 1, text);
    td->font = int16_t(font);
    td->textColor = uint32_t(color);
    td->tdFlags = uint16_t(flags);

    const FONT_ENTRY& f = fontTable[font];
    // A zero width or height without a sizing flag turns on text sizing, so the caller's zero is
    // replaced by a measured size.
    if (!(flags & (TD_SIZETEXT | TD_SIZEDIGITS)) && (w == 0 || h == 0)) flags |= TD_SIZETEXT;
    if (flags & (TD_SIZETEXT | TD_SIZEDIGITS)) {
        if (flags & TD_SIZETEXT) {
            h = f.height + f.descent + 1;
            FM_GetAvgWidth(font, length, &w);
        } else {
            // Digit sizing uses the width of '0' times length and leaves out the descent rows,
            // since the digits sit on the bottom edge. Example: length 5, a '0' 7 pixels wide and
            // charWidth 6 give w = 47, or 49 with a border.
            int zero = 0;
            FM_GetTextSize("0", font, &zero, nullptr);
            w = zero * length;
            h = f.height + 1;
        }
        w += 2 * f.charWidth;
        // The border is drawn inside the frame: make room for it.
        if (flags & TD_BORDER) {
            w += 2;
            h += 2;
        }
    }
    // The record is handed to MakeWindow with TextDspEventFunc, and TD_Of later reads it back from
    // userData; on failure it is freed here.
    WINDOW* win = MakeWindow(x, y, w, h, (flags & TD_BORDER) ? 0 : WF_FRAMELESS, nullptr, 1, TextDspEventFunc, td);
    if (!win) {
        FreeTextDsp(td);
        return nullptr;
    }
    // The text is placed in the interior MakeWindow computed, not in the requested size.
    TD_PositionText(td, win->inner.w, win->inner.h);
    return win;
}

// Walks up past frameless or no-fill windows to the first that paints its own background, or to
// the top window, and fills with that window's colour and pattern.
static void TD_FillBackground(WINDOW* win, int x, int y, int w, int h) {
    const WINDOW* src = win;
    while (src && (src->flags & (WF_FRAMELESS | WF_NOBGFILL)) && src->parent) src = src->parent;
    if (!src) return;
    DevPatFillRect(x, y, w, h, SYSCLR[0], src->bgColor, src->bgPattern);
}

void DrawTextDsp(WINDOW* win) {
    TK_TEXT_DISPLAY* td = TD_Of(win);
    if (!td || !(win->state & WS_MAPPED)) return;
    if (win->flags & WF_FRAMELESS) TD_FillBackground(win, 0, 0, win->inner.w, win->inner.h);
    if (td->text && td->text[0]) FM_DevDrawText(td->text, ValidFont(td->font), int(td->textColor), td->textX, td->textY);
}

// WE_DRAW clips to the given rectangle list and draws. WE_DISPOSE frees the record and clears
// userData so TD_Of gives null afterwards. Every event is answered with 0.
int TextDspEventFunc(int event, WINDOW* win, void* data) {
    switch (event) {
    case WE_DRAW:
        DevSetScreenMask(win, static_cast<const RECT_LIST*>(data));
        DrawTextDsp(win);
        return 0;
    case WE_DISPOSE:
        FreeTextDsp(TD_Of(win));
        win->userData = nullptr;
        return 0;
    default: return 0;
    }
}

// Text longer than length is cut. It is positioned again before the redraw, because centred and
// right alignment depend on its width.
void TD_SetText(WINDOW* win, const char* text) {
    TK_TEXT_DISPLAY* td = TD_Of(win);
    if (!td) return;
    TK_CopyText(td->text, size_t(td->length) + 1, text);
    TD_PositionText(td, win->inner.w, win->inner.h);
    TK_Redraw(win);
}

// Returns 0 without writing when out is null or outSize is not positive; a window without a record
// yields the empty string.
int TD_GetText(WINDOW* win, char* out, int outSize) {
    TK_TEXT_DISPLAY* td = TD_Of(win);
    if (!out || outSize <= 0) return 0;
    TK_CopyText(out, size_t(outSize), td ? td->text : "");
    return int(strlen(out));
}
