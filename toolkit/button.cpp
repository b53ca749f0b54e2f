// button.cpp - push buttons, toggles and check boxes.
#include "toolkit/button.h"

#include <algorithm>
#include <cstring>

#include "toolkit/colors.h"
#include "toolkit/fontman.h"
#include "platform/gfx.h"
#include "toolkit/itemdefs.h"
#include "base/smallbuf.h"
#include "toolkit/textdisplay.h"
#include "toolkit/textedit.h"
#include "toolkit/window.h"
#include "toolkit/windraw.h"

// [SECTION] Buttons

TK_BUTTON* NewButton() { return static_cast<TK_BUTTON*>(SMBUF_Allocate(sizeof(TK_BUTTON))); }

// A window counts as a button only when its event function is one of these three entry points, so
// userData is cast to TK_BUTTON only after this check.
static bool IsButtonFunc(EVENT_FUNC f) { return f == DoButEvent || f == DoButEventRnd || f == DoButEventRndBdr; }

// Null or non-button windows give null, so DevDrawButText and SetButtonCommit do nothing on any
// other window.
TK_BUTTON* ButtonOf(WINDOW* win) {
    return win && IsButtonFunc(win->eventFunc) ? static_cast<TK_BUTTON*>(win->userData) : nullptr;
}

// With w or h below 3 nothing is drawn. For w = h = 10 at (0,0): r = b = 9, and the three bands
// are x 4..5 by y 1..8, x 1..8 by y 4..5, and 2..7 by 2..7. Their union leaves each corner
// notched, which gives the rounded look.
void DevDrawRoundRectFill(short x, short y, short w, short h, int color, int pattern) {
    if (w < 3 || h < 3) return;
    auto shape = [&]() {
        // Rows and columns are inclusive pixel indices: the shape is symmetric.
        const int r = x + w - 1, b = y + h - 1;
        // Each guard skips a band that its inset would leave empty. For w = 6, r - 4 is x + 1,
        // which is less than x + 4, so the first band is not drawn.
        if (r - 4 >= x + 4) gfx_rectfi(x + 4, y + 1, r - 4, b - 1);
        if (b - 4 >= y + 4) gfx_rectfi(x + 1, y + 4, r - 1, b - 4);
        if (r - 2 >= x + 2 && b - 2 >= y + 2) gfx_rectfi(x + 2, y + 2, r - 2, b - 2);
    };
    // With a pattern, the shape is first filled solid in SYSCLR[0], so the pattern's clear bits
    // show that colour and not what was under it. LoadPattern(0) afterwards returns later fills to
    // solid.
    if (pattern) {
        SETcolorPacked(SYSCLR[0], 1);
        shape();
        LoadPattern(pattern);
    }
    SETcolorPacked(uint32_t(color), 1);
    shape();
    if (pattern) LoadPattern(0);
}

// The label is centred in the interior. For inner 80x20 and text 30x12: x = 40 - 15 = 25, y = 8/2
// + 12 - 1 = 15. Text wider than the window is clamped to x = 1. Nothing is drawn when the text
// size cannot be measured.
void DevDrawButText(WINDOW* win) {
    TK_BUTTON* b = ButtonOf(win);
    if (!b || !b->text[0]) return;
    const int font = IDEF(ID_ButFont);
    int tw = 0, th = 0;
    if (FM_GetTextSize(b->text, font, &tw, &th) != 0) return;
    const int w = win->inner.w, h = win->inner.h;
    int x = w / 2 - tw / 2;
    if (x < 1) x = 1;
    const int y = (h - th) / 2 + th - 1;  // bottom row of the centred text box
    uint32_t color = b->textColor;
    // The disabled colour wins over the pressed one, because a disabled button can still carry
    // BTN_PRESSED.
    if (b->btnState & BTN_DISABLED) color = IDEF_COLOR(ID_ButLoTextColor);
    else if (b->btnState & BTN_PRESSED) color = IDEF_COLOR(ID_ButHiTextColor);
    FM_DevDrawText(b->text, font, int(color), x, y);
    // Disabled text is drawn, then dimmed in loColor on top of it.
    if (b->btnState & BTN_DISABLED) FM_DevDimText(b->text, font, int(b->loColor), -1, x, y);
}

// The face of each style, drawn over the window background (styles 0 and 3) or over
// the parent (frameless styles 2 and 4).
static void DrawFace(WINDOW* win, TK_BUTTON* b) {
    // As in DevDrawButText, the disabled colour and pattern take precedence over the pressed ones.
    const int w = win->inner.w, h = win->inner.h;
    uint32_t color = b->color;
    int pattern = b->pattern;
    if (b->btnState & BTN_DISABLED) {
        color = b->loColor;
        pattern = b->loPattern;
    } else if (b->btnState & BTN_PRESSED) {
        color = b->hiColor;
        pattern = b->hiPattern;
    }
    // A rectangular face is filled only when pressed or disabled. Otherwise the window background
    // shows, and MakeButton set that background to the face colour.
    if (win->eventFunc == DoButEvent) {
        if (b->btnState & (BTN_PRESSED | BTN_DISABLED)) DevPatFillRect(0, 0, w, h, win->bgColor, color, pattern);
    } else if (win->eventFunc == DoButEventRnd) {
        DevDrawRoundRectFill(0, 0, short(w), short(h), int(color), pattern);
    } else {
        const int bw = b->borderWidth;
        DevDrawRoundRectFill(0, 0, short(w), short(h), int(b->borderColor), 0);
        DevDrawRoundRectFill(short(bw), short(bw), short(w - 2 * bw), short(h - 2 * bw), int(color), pattern);
    }
}

// Each change redraws, so the face follows the pointer while the button is tracked.
static void SetPressed(WINDOW* win, TK_BUTTON* b, bool on) {
    if (on) b->btnState |= BTN_PRESSED;
    else b->btnState &= ~BTN_PRESSED;
    TK_Redraw(win);
}

// The commit rule: finish the field that last had the focus; a field left with a bad
// value takes the focus back instead of the callback running.
static void CallbackStep(WINDOW* win, TK_BUTTON* b) {
    // A button without a callback does nothing on release. The code, callback and data are read
    // before any focus event is sent.
    if (!b->callback) return;
    const int code = b->code;
    TK_CALLBACK cb = b->callback;
    void* data = win->auxData;
    if (b->btnState & BTN_COMMIT) {
        WINDOW* field = TE_MostRecentField();
        // In commit mode, when no field has had the focus, the callback is skipped entirely.
        if (!field) return;
        SendEvent(WE_KBFOCUS_OUT, field, nullptr);
        // The field's own callback may have closed the dialog.
        if (!TK_WindowInTree(field) || !TK_WindowInTree(win)) return;
        if (field->state & WS_BADVALUE) {
            SendEvent(WE_TAKE_FOCUS, field, nullptr);
            return;
        }
    }
    cb(code, win, data);
}

// A null userData means the block is already freed. WE_DISPOSE frees the block and clears the
// pointer, so any later event stops at that null check.
static int ButtonEvent(int event, WINDOW* win, void* data) {
    TK_BUTTON* b = static_cast<TK_BUTTON*>(win->userData);
    if (!b) return 1;
    if (event == WE_DISPOSE) {
        SMBUF_Free(b);
        win->userData = nullptr;
        return 0;
    }
    // A disabled button only draws itself, and it reports 0 for every event, including the draw.
    if (b->btnState & BTN_DISABLED) {
        if (event == WE_DRAW) {
            DevSetScreenMask(win, static_cast<const RECT_LIST*>(data));
            DrawFace(win, b);
            DevDrawButText(win);
        }
        return 0;
    }
    switch (event) {
    case WE_DRAW:
        DevSetScreenMask(win, static_cast<const RECT_LIST*>(data));
        DrawFace(win, b);
        DevDrawButText(win);
        return 1;
    // The press tracking runs as a small state machine over lastEvent. A press sets WE_LEFT_DOWN,
    // and a leave after a press or an enter sets WE_LEAVE. An enter after a leave presses the face
    // again, while a release or an up-outside clears the state to 0.
    case WE_LEFT_DOWN:
        b->lastEvent = WE_LEFT_DOWN;
        SetPressed(win, b, true);
        return 1;
    case WE_LEAVE:
        // A leave with no press in progress is not handled.
        if (b->lastEvent != WE_LEFT_DOWN && b->lastEvent != WE_ENTER) return 0;
        b->lastEvent = WE_LEAVE;
        SetPressed(win, b, false);
        return 1;
    case WE_ENTER:
        if (b->lastEvent == WE_LEAVE) {
            b->lastEvent = WE_ENTER;
            SetPressed(win, b, true);
            return 1;
        }
        // An enter that does not follow a tracked leave clears the tracking and unpresses the
        // face, the same as an up-outside.
        [[fallthrough]];
    case WE_UP_OUTSIDE:
        b->lastEvent = 0;
        SetPressed(win, b, false);
        return 1;
    // Only a release inside the button runs the callback. An up-outside just clears the press.
    case WE_LEFT_UP:
        b->lastEvent = 0;
        SetPressed(win, b, false);
        CallbackStep(win, b);  // may free the window: nothing after this
        return 1;
    default: return 0;
    }
}

// The three entry points share one handler. DrawFace and IsButtonFunc tell the styles apart by
// which of them the window holds.
int DoButEvent(int event, WINDOW* win, void* data) { return ButtonEvent(event, win, data); }
int DoButEventRnd(int event, WINDOW* win, void* data) { return ButtonEvent(event, win, data); }
int DoButEventRndBdr(int event, WINDOW* win, void* data) { return ButtonEvent(event, win, data); }

// Unknown styles and style 1 give null. The rectangular bordered style takes a 3-pixel window
// border drawn by the frame, while the rounded bordered style keeps window border 0 and draws its
// own 3-pixel borderWidth in DrawFace. The label is cut to 20 characters, and y is moved below the
// parent's title bar.
WINDOW* MakeButton(WINDOW* parent, int x, int y, int w, int h, int style, const char* text, short code,
                   void* data, TK_CALLBACK callback) {
    EVENT_FUNC func;
    int flags, border;
    switch (style) {
    case BTN_RECT: func = DoButEvent, flags = 0x08, border = 0; break;
    case BTN_ROUND: func = DoButEventRnd, flags = WF_FRAMELESS, border = 0; break;
    case BTN_RECTBORDER: func = DoButEvent, flags = 0x08, border = 3; break;
    case BTN_ROUNDBORDER: func = DoButEventRndBdr, flags = WF_FRAMELESS, border = 0; break;
    default: return nullptr;
    }
    y += TK_TitleOffset(parent);
    TK_BUTTON* b = NewButton();
    if (!b) return nullptr;
    TK_CopyText(b->text, sizeof b->text, text, 20);
    b->textColor = IDEF_COLOR(ID_ButITextColor);
    b->color = IDEF_COLOR(ID_ButIColor);
    b->pattern = int16_t(IDEF(ID_ButIPat));
    b->hiColor = IDEF_COLOR(ID_ButHiColor);
    b->hiPattern = int16_t(IDEF(ID_ButHiPat));
    b->loColor = IDEF_COLOR(ID_ButLoColor);
    b->loPattern = int16_t(IDEF(ID_ButLoPat));
    b->borderColor = IDEF_COLOR(ID_ButBdrColor);
    b->borderWidth = style == BTN_ROUNDBORDER ? 3 : 0;
    b->style = int16_t(style);
    b->code = code;
    b->callback = callback;
    WINDOW* win = MakeWindow(x, y, w, h, flags, nullptr, border, func, b);
    // If the window cannot be made, the block is freed here, since no WE_DISPOSE will arrive for
    // it.
    if (!win) {
        SMBUF_Free(b);
        return nullptr;
    }
    if (style == BTN_RECTBORDER) SetWinBorderAttribs(win, -1, -1, int(b->borderColor));
    win->bgColor = b->color;
    win->bgPattern = b->pattern;
    win->auxData = data;
    return win;
}

void SetButtonCommit(WINDOW* win, int on) {
    TK_BUTTON* b = ButtonOf(win);
    if (!b) return;
    if (on) b->btnState |= BTN_COMMIT;
    else b->btnState &= ~BTN_COMMIT;
}

// [SECTION] Toggles

TK_TOGGLE* NewToggle() { return static_cast<TK_TOGGLE*>(SMBUF_Allocate(sizeof(TK_TOGGLE))); }

// Gives null unless the window runs EF_Toggle, so every toggle function below ignores other
// windows.
static TK_TOGGLE* ToggleOf(WINDOW* win) {
    return win && win->eventFunc == EF_Toggle ? static_cast<TK_TOGGLE*>(win->userData) : nullptr;
}

// Draws both diagonals from corner to corner. For 10x10 at (0,0) these run (0,0)-(9,9) and
// (9,0)-(0,9). Below 2 pixels nothing is drawn.
void DevDrawX(int x, int y, int w, int h, int color) {
    if (w < 2 || h < 2) return;
    SETcolorPacked(uint32_t(color), 2);
    gfx_move2i(x, y);
    gfx_draw2i(x + w - 1, y + h - 1);
    gfx_move2i(x + w - 1, y);
    gfx_draw2i(x, y + h - 1);
}

// The inner square is 67% of the size and centred: w = 30 gives iw = 20 and ix = 5. When the
// toggle is on and enabled it is filled with hiColor. Four lines join the outer corners to the
// inner ones to give the bevel.
void DevDraw3D(WINDOW* win) {
    TK_TOGGLE* t = ToggleOf(win);
    if (!t) return;
    const int w = win->inner.w, h = win->inner.h;
    const int iw = int(0.67 * w), ih = int(0.67 * h);
    const int ix = (w - iw) / 2, iy = (h - ih) / 2;
    if ((t->tglState & TGL_ON) && !(t->tglState & TGL_DISABLED))
        DevPatFillRect(ix, iy, iw, ih, win->bgColor, t->hiColor, t->hiPattern);
    SETcolorPacked(t->borderColor, 2);
    gfx_recti(ix, iy, ix + iw - 1, iy + ih - 1);
    const int r = w - 1, b = h - 1, ir = ix + iw - 1, ib = iy + ih - 1;
    gfx_move2i(0, 0), gfx_draw2i(ix, iy);
    gfx_move2i(r, 0), gfx_draw2i(ir, iy);
    gfx_move2i(0, b), gfx_draw2i(ix, ib);
    gfx_move2i(r, b), gfx_draw2i(ir, ib);
}

// A patterned disk first gets a solid disk in `under`, so the clear bits of the pattern show that
// colour.
static void Disk(float cx, float cy, float r, uint32_t color, int pattern, uint32_t under) {
    if (r <= 0) return;
    if (pattern) {
        SETcolorPacked(under, 1);
        gfx_circf(cx, cy, r);
        LoadPattern(pattern);
    }
    SETcolorPacked(color, 1);
    gfx_circf(cx, cy, r);
    if (pattern) LoadPattern(0);
}

// For a 16x16 window: r = 8 and the centre is 7.5. The background disk and the border circle have
// radius 7, the inner disk has radius 7 - 3 = 4, and the on mark has radius 0.67 * 7 ≈ 4.69.
static void DrawRadio(WINDOW* win, TK_TOGGLE* t) {
    const int w = win->inner.w, h = win->inner.h;
    const int r = std::min(w, h) / 2;
    // Pixel centres: the middle of columns 0 .. w-1.
    const float cx = (w - 1) / 2.0f, cy = (h - 1) / 2.0f;
    const bool disabled = t->tglState & TGL_DISABLED;
    uint32_t bg = win->bgColor;
    Disk(cx, cy, float(r - 1), bg, 0, bg);
    SETcolorPacked(t->borderColor, 2);
    gfx_circ(cx, cy, float(r - 1));
    const float inner = float(r - 1 - t->inset);
    Disk(cx, cy, inner, disabled ? t->loColor : t->color, disabled ? t->loPattern : t->pattern, bg);
    SETcolorPacked(t->borderColor, 2);
    // The inner outline is skipped when the inset leaves no positive radius.
    if (inner > 0) gfx_circ(cx, cy, inner);
    if ((t->tglState & TGL_ON) && !disabled) Disk(cx, cy, 0.67f * float(r - 1), t->hiColor, t->hiPattern, bg);
}

void DevDrawBox(WINDOW* win) {
    TK_TOGGLE* t = ToggleOf(win);
    if (!t) return;
    // Only the low three style bits choose the look, so TGL_INCHECKBOX is ignored here. Any value
    // other than radio or bevel draws as an X box, which shows only an X when on.
    switch (t->style & 7) {
    case TGL_RADIO: DrawRadio(win, t); break;
    case TGL_BEVEL: DevDraw3D(win); break;
    default:
        if ((t->tglState & TGL_ON) && !(t->tglState & TGL_DISABLED))
            DevDrawX(0, 0, win->inner.w, win->inner.h, int(t->hiColor));
        break;
    }
}

// The window that callbacks see: the check box for a check-box toggle.
static WINDOW* CallbackWindow(WINDOW* win, TK_TOGGLE* t) {
    // A check-box toggle without a parent reports itself to the callback.
    return (t->style & TGL_INCHECKBOX) && win->parent ? win->parent : win;
}

int EF_Toggle(int event, WINDOW* win, void* data) {
    TK_TOGGLE* t = static_cast<TK_TOGGLE*>(win->userData);
    if (!t) return 0;
    switch (event) {
    case WE_DRAW:
        DevSetScreenMask(win, static_cast<const RECT_LIST*>(data));
        DevDrawBox(win);
        return 1;
    case WE_DISPOSE:
        SMBUF_Free(t);
        win->userData = nullptr;
        return 0;
    case WE_LEFT_TRACK: return 0;
    // A press flips TGL_ON at once, and each leave or enter flips it again. While dragged, the box
    // therefore shows what a release there would give. An up-outside only clears TGL_PRESSED,
    // leaving the state as the last leave set it.
    case WE_LEFT_DOWN:
        t->tglState ^= TGL_ON;
        t->tglState |= TGL_PRESSED;
        TK_Redraw(win);
        return 1;
    case WE_LEAVE:
    case WE_ENTER:
        t->tglState ^= TGL_ON;
        TK_Redraw(win);
        return 1;
    case WE_UP_OUTSIDE:
        t->tglState &= ~TGL_PRESSED;
        TK_Redraw(win);
        return 1;
    case WE_LEFT_UP: {
        t->tglState &= ~TGL_PRESSED;
        TK_Redraw(win);
        // Only a toggle that ends up on turns the rest of its ring off, and this happens before
        // its own callback runs. The walk stops on returning to win or at a null link.
        if ((t->tglState & TGL_ON) && t->link) {
            // Each toggle of a ring links to the next; a ring broken by a freed member
            // stops at a window that is not a toggle.
            for (WINDOW* o = t->link; o && o != win; ) {
                TK_TOGGLE* ot = ToggleOf(o);
                if (!ot) break;
                // The next link is read before WE_GROUP_OFF is sent to this member.
                WINDOW* next = ot->link;
                SendEvent(WE_GROUP_OFF, o, nullptr);
                o = next;
            }
        }
        if (t->callback) t->callback(t->code, CallbackWindow(win, t), win->auxData);
        return 1;
    }
    // Group-off returns 0 and redraws only a toggle that was on.
    case WE_GROUP_OFF:
        if (t->tglState & TGL_ON) {
            t->tglState &= ~TGL_ON;
            TK_Redraw(win);
        }
        return 0;
    default: return 0;
    }
}

WINDOW* MakeToggle(WINDOW* parent, int x, int y, int w, int h, int style, int code, void* data,
                   TK_CALLBACK callback) {
    y += TK_TitleOffset(parent);
    TK_TOGGLE* t = NewToggle();
    if (!t) return nullptr;
    t->color = IDEF_COLOR(ID_CBIColor);
    t->pattern = int16_t(IDEF(ID_CBIPat));
    t->inset = 3;
    t->borderColor = IDEF_COLOR(ID_CBBdrColor);
    t->hiColor = IDEF_COLOR(ID_CBHiColor);
    t->hiPattern = int16_t(IDEF(ID_CBHiPat));
    t->loColor = IDEF_COLOR(ID_CBLoColor);
    t->loPattern = int16_t(IDEF(ID_CBLoPat));
    t->style = int16_t(style);
    t->code = int16_t(code);
    t->callback = callback;
    // Any style with the radio bit gets a frameless window; the others get a frame with border 0.
    WINDOW* win = MakeWindow(x, y, w, h, (style & TGL_RADIO) ? WF_FRAMELESS : 0, nullptr, 0, EF_Toggle, t);
    if (!win) {
        SMBUF_Free(t);
        return nullptr;
    }
    win->bgColor = t->color;
    win->bgPattern = t->pattern;
    win->auxData = data;
    return win;
}

// Only X boxes and bevelled boxes switch their window background. Radio toggles draw their
// disabled look from loColor in DrawRadio.
static void SetDisabledLook(WINDOW* win, TK_TOGGLE* t, bool disabled) {
    const int s = t->style & 7;
    if (s == TGL_XBOX || s == TGL_BEVEL) {
        win->bgColor = disabled ? t->loColor : t->color;
        win->bgPattern = disabled ? t->loPattern : t->pattern;
    }
}

// Disabling also clears TGL_ON, and EnableToggle does not restore it, so a re-enabled toggle
// starts off.
void DisableToggle(WINDOW* win) {
    TK_TOGGLE* t = ToggleOf(win);
    if (!t) return;
    t->tglState = uint16_t((t->tglState & ~TGL_ON) | TGL_DISABLED);
    SetDisabledLook(win, t, true);
    TK_Redraw(win);
}

void EnableToggle(WINDOW* win) {
    TK_TOGGLE* t = ToggleOf(win);
    if (!t) return;
    t->tglState &= ~TGL_DISABLED;
    SetDisabledLook(win, t, false);
    TK_Redraw(win);
}

// Null or non-toggle windows read as 0.
int IsToggleSet(WINDOW* win) {
    TK_TOGGLE* t = ToggleOf(win);
    return t && (t->tglState & TGL_ON) ? 1 : 0;
}

void SetToggleOn(WINDOW* win) {
    if (TK_TOGGLE* t = ToggleOf(win)) t->tglState |= TGL_ON;
}

void SetToggleOff(WINDOW* win) {
    if (TK_TOGGLE* t = ToggleOf(win)) t->tglState &= ~TGL_ON;
}

// For two lone toggles the ring becomes a→b→a. A lone b joins right after a: a ring a→c→a with b
// added becomes a→b→c→a, and the mirror case works the same way. Null, non-toggle or equal
// arguments change nothing.
void LinkToggle(WINDOW* a, WINDOW* b) {
    TK_TOGGLE* ta = ToggleOf(a);
    TK_TOGGLE* tb = ToggleOf(b);
    if (!ta || !tb || a == b) return;
    if (ta->link && !tb->link) {
        tb->link = ta->link;
        ta->link = b;
    } else if (!ta->link && tb->link) {
        ta->link = tb->link;
        tb->link = a;
    } else if (!ta->link && !tb->link) {
        ta->link = b;
        tb->link = a;
    } else {
        // Two rings become one by exchanging their links (the same ring would split,
        // so a and b already in one ring are left alone).
        for (WINDOW* o = ta->link; o && o != a; o = ToggleOf(o) ? ToggleOf(o)->link : nullptr)
            if (o == b) return;
        // The swap splices two rings: a→x…→a and b→y…→b become a→y…→b→x…→a.
        std::swap(ta->link, tb->link);
    }
}

// [SECTION] Check boxes

WINDOW* CheckboxToggle(WINDOW* win) {
    // Only text displays qualify, and the first child running EF_Toggle is returned. A display
    // with no such child gives null.
    if (!win || win->eventFunc != TextDspEventFunc) return nullptr;
    for (WINDOW* c = win->child; c; c = c->next)
        if (c->eventFunc == EF_Toggle) return c;
    return nullptr;
}

// The toggle is a square fitted left of the right-aligned label. For an interior of 100x20 with a
// 60-pixel label: side = min(20, 40) - 4 = 16, so the toggle is 16 wide and 16 tall at (2,2). If
// side is not positive, the box is freed and null is returned.
WINDOW* MakeCheckbox(WINDOW* parent, int x, int y, int w, int h, int style, const char* label, int code,
                     void* data, TK_CALLBACK callback) {
    y += TK_TitleOffset(parent);
    const int font = IDEF(ID_CBFont);
    WINDOW* box = MakeTextDsp(nullptr, x, y, w, h, label, 0, font, int(SYSCLR[7]), TD_BORDER | TD_RIGHT);
    if (!box) return nullptr;
    int lw = 0;
    FM_GetTextSize(label ? label : "", font, &lw, nullptr);
    const int side = std::min(int(box->inner.h), box->inner.w - lw) - 4;
    WINDOW* tgl = side > 0 ? MakeToggle(nullptr, 2, 2, side, box->inner.h - 4, style | TGL_INCHECKBOX, code, data,
                                        callback)
                           : nullptr;
    if (!tgl) {
        FreeWindow(box);
        return nullptr;
    }
    tgl->bgColor = IDEF_COLOR(ID_CBIColor);
    UnAdjustWindow(tgl);
    AddSubWindow(box, tgl);
    return box;
}

// A null or non-check-box window passes null to the toggle functions, which then do nothing.
void DisableCheckbox(WINDOW* win) { DisableToggle(CheckboxToggle(win)); }
void EnableCheckbox(WINDOW* win) { EnableToggle(CheckboxToggle(win)); }
void LinkCheckbox(WINDOW* a, WINDOW* b) { LinkToggle(CheckboxToggle(a), CheckboxToggle(b)); }
int IsCheckboxSet(WINDOW* win) { return IsToggleSet(CheckboxToggle(win)); }
void SetCheckboxOn(WINDOW* win) { SetToggleOn(CheckboxToggle(win)); }
void SetCheckboxOff(WINDOW* win) { SetToggleOff(CheckboxToggle(win)); }
