// slider.cpp - slider bodies with end buttons, and slider controls.
//
// Positions along the body are measured in interior pixels from the min end: x for a
// horizontal body, h - 1 - y for a vertical one (min at the bottom).
#include "toolkit/slider.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "toolkit/button.h"
#include "toolkit/colors.h"
#include "platform/gfx.h"
#include "toolkit/itemdefs.h"
#include "base/smallbuf.h"
#include "toolkit/textdisplay.h"
#include "toolkit/textedit.h"
#include "toolkit/timers.h"
#include "toolkit/window.h"
#include "toolkit/windraw.h"

// kEndLen is the length of each end button along the axis, and the thumb is 2 × kThumbHalf + 1
// pixels long.
static const int kEndLen = 10;
static const int kThumbHalf = 5;
static const int kStartDelay = 3;  // idle ticks before an end button repeats

// [SECTION] Body geometry and values

TKSLB_DATA* NewSliderBody() { return static_cast<TKSLB_DATA*>(SMBUF_Allocate(sizeof(TKSLB_DATA))); }

TKSLB_DATA* SliderBodyOf(WINDOW* win) {
    // Checking the event function ensures the user data is a body record, so the public body calls
    // do nothing on other windows.
    return win && win->eventFunc == EF_SliderBody ? static_cast<TKSLB_DATA*>(win->userData) : nullptr;
}

static bool Vertical(const TKSLB_DATA* sb) { return sb->bodyFlags & SLB_VERTICAL; }
static int AxisLen(const WINDOW* win, const TKSLB_DATA* sb) { return Vertical(sb) ? win->inner.h : win->inner.w; }
static int CrossLen(const WINDOW* win, const TKSLB_DATA* sb) { return Vertical(sb) ? win->inner.w : win->inner.h; }
static int AxisOf(const WINDOW* win, const TKSLB_DATA* sb, int x, int y) {
    // A vertical body counts from the bottom. With an inner height of 100, y 99 is position 0 and
    // y 0 is position 99.
    return Vertical(sb) ? win->inner.h - 1 - y : x;
}

void CalculateSliderFactor(TKSLB_DATA* sb) {
    // Without a window the length counts as 0, which forces troughLen to 1.
    const int len = sb->window ? AxisLen(sb->window, sb) : 0;
    sb->troughStart = int16_t(sb->endLen + sb->thumbHalf);
    // The thumb's centre travels between the end buttons, staying a half-thumb away from each.
    // Example: a 200-pixel body gives troughStart 15, troughLen 200 - 1 - 30 = 169, and factor
    // (max - min) / 169.
    sb->troughLen = int16_t(std::max(1, len - 1 - 2 * (sb->endLen + sb->thumbHalf)));
    sb->factor = (sb->max - sb->min) / float(sb->troughLen);
}

float CalculateThumbPos(TKSLB_DATA* sb, int pixel) {
    // This is the inverse of CalculateScreenPos. Pixels outside the trough clamp to min or max.
    const float v = sb->min + float(pixel - sb->troughStart) * sb->factor;
    return std::max(sb->min, std::min(sb->max, v));
}

int CalculateScreenPos(TKSLB_DATA* sb, float value) {
    if (sb->factor == 0.0f) return sb->troughStart;
    // The position is rounded to the nearest pixel; min maps to troughStart and max to troughStart
    // + troughLen.
    return sb->troughStart + int(std::lround((value - sb->min) / sb->factor));
}

void SliderUserThumbVar(TKSLB_DATA* sb) {
    if (!sb || !sb->userVar) return;
    // SLB_INT32 takes priority over SLB_INT16. Integer variables get the value rounded half away
    // from zero, so 2.5 stores 3.
    if (sb->bodyFlags & SLB_INT32) *static_cast<int32_t*>(sb->userVar) = int32_t(std::lround(sb->value));
    else if (sb->bodyFlags & SLB_INT16) *static_cast<int16_t*>(sb->userVar) = int16_t(std::lround(sb->value));
    else *static_cast<float*>(sb->userVar) = sb->value;
}

static float Clamp(const TKSLB_DATA* sb, float v) { return std::max(sb->min, std::min(sb->max, v)); }

// [SECTION] Body drawing

// The thumb's rectangle in interior pixels.
static void ThumbRect(WINDOW* win, TKSLB_DATA* sb, int* x, int* y, int* w, int* h) {
    const int c = CalculateScreenPos(sb, sb->value);
    const int cross = CrossLen(win, sb);
    // The thumb is centred on its screen position and inset by 1 across the body. A vertical body
    // with inner height 100 and the thumb at 15 has y = 99 - 15 - 5 = 79, h = 11.
    if (Vertical(sb)) *x = 1, *w = cross - 2, *h = 2 * sb->thumbHalf + 1, *y = win->inner.h - 1 - c - sb->thumbHalf;
    else *y = 1, *h = cross - 2, *w = 2 * sb->thumbHalf + 1, *x = c - sb->thumbHalf;
}

// Background and groove over the interior rectangle x, y, w, h (interior pixels).
static void DrawTrough(WINDOW* win, TKSLB_DATA* sb, int x, int y, int w, int h) {
    // The background is refilled first, so this also erases the thumb when given the thumb's
    // rectangle.
    DevPatFillRect(x, y, w, h, SYSCLR[0], win->bgColor, win->bgPattern);
    const int cross = CrossLen(win, sb), len = AxisLen(win, sb);
    // The groove is 4 pixels wide across the middle of the body; a 20-pixel-wide body gets columns
    // or rows 8..11.
    const int g0 = cross / 2 - 2, g1 = g0 + 3;  // a 4-pixel groove along the middle
    SETcolorPacked(sb->troughColor, 1);
    if (Vertical(sb)) {
        // The groove is clipped both to the requested rectangle and to the stretch between the end
        // buttons. An empty intersection draws nothing.
        const int lo = std::max<int>(y, sb->endLen), hi = std::min(y + h - 1, len - 1 - sb->endLen);
        const int l = std::max(x, g0), r = std::min(x + w - 1, g1);
        if (lo <= hi && l <= r) gfx_rectfi(l, lo, r, hi);
    } else {
        const int lo = std::max(x, int(sb->endLen)), hi = std::min(x + w - 1, len - 1 - sb->endLen);
        const int t = std::max(y, g0), b = std::min(y + h - 1, g1);
        if (lo <= hi && t <= b) gfx_rectfi(lo, t, hi, b);
    }
}

void DevDrawSliderThumb(WINDOW* win) {
    TKSLB_DATA* sb = SliderBodyOf(win);
    if (!sb) return;
    int x, y, w, h;
    ThumbRect(win, sb, &x, &y, &w, &h);
    SETcolorPacked(sb->thumbColor, 1);
    gfx_rectfi(x, y, x + w - 1, y + h - 1);
    // A raised block: a dark edge on the far sides and a line across the middle.
    SETcolorPacked(SYSCLR[0], 2);
    gfx_recti(x, y, x + w - 1, y + h - 1);
    // The line across the middle marks the thumb's centre.
    if (Vertical(sb)) gfx_rectfi(x + 2, y + h / 2, x + w - 3, y + h / 2);
    else gfx_rectfi(x + w / 2, y + 2, x + w / 2, y + h - 3);
}

void EraseSliderThumb(WINDOW* win) {
    TKSLB_DATA* sb = SliderBodyOf(win);
    if (!sb) return;
    int x, y, w, h;
    ThumbRect(win, sb, &x, &y, &w, &h);
    DrawTrough(win, sb, x, y, w, h);
}

void DrawSliderBody(WINDOW* win) {
    TKSLB_DATA* sb = SliderBodyOf(win);
    if (sb) DrawTrough(win, sb, 0, 0, win->inner.w, win->inner.h);
}

static void Request(WINDOW* win, TKSLB_DATA* sb, int request) {
    // The request is set only while TK_PartialRedraw runs, so the WE_DRAW handler can draw just
    // one piece. It is then reset so that normal exposes draw everything.
    sb->drawRequest = int16_t(request);
    TK_PartialRedraw(win);
    sb->drawRequest = SLBD_ALL;
}

void TKSLB_SliderBodyClip(WINDOW* win) {
    if (TKSLB_DATA* sb = SliderBodyOf(win)) Request(win, sb, SLBD_BODY);
}
void TKSLB_ThumbClip(WINDOW* win) {
    if (TKSLB_DATA* sb = SliderBodyOf(win)) Request(win, sb, SLBD_THUMB);
}
void TKSLB_EraseThumbClip(WINDOW* win) {
    if (TKSLB_DATA* sb = SliderBodyOf(win)) Request(win, sb, SLBD_ERASETHUMB);
}

// [SECTION] Moving the thumb

static void SetValue(WINDOW* win, TKSLB_DATA* sb, float v) {
    v = Clamp(sb, v);
    // An unchanged value skips both redraws. Otherwise the old thumb is erased before the value
    // changes, because ThumbRect derives its position from the value.
    if (v == sb->value) return;
    TKSLB_EraseThumbClip(win);
    sb->value = v;
    TKSLB_ThumbClip(win);
}

int BetweenSliderEnds(WINDOW* win, int* pixel) {
    TKSLB_DATA* sb = SliderBodyOf(win);
    if (!sb || !pixel) return 0;
    const int len = AxisLen(win, sb);
    // The result says whether the raw pixel lay between the end buttons. The pixel is then clamped
    // to the trough whatever the answer.
    const int inside = *pixel >= sb->endLen && *pixel < len - sb->endLen;
    *pixel = std::max<int>(sb->troughStart, std::min(sb->troughStart + sb->troughLen, *pixel));
    return inside;
}

void MoveSliderThumbScr(WINDOW* win, int pixel) {
    TKSLB_DATA* sb = SliderBodyOf(win);
    if (!sb) return;
    BetweenSliderEnds(win, &pixel);
    SetValue(win, sb, CalculateThumbPos(sb, pixel));
}

void MoveSliderThumbDelta(WINDOW* win, float delta) {
    // The delta is added and clamped. Neither the client variable nor the callback is touched
    // until Report runs.
    if (TKSLB_DATA* sb = SliderBodyOf(win)) SetValue(win, sb, sb->value + delta);
}

void SetSliderThumbPos(WINDOW* win, float value) {
    if (TKSLB_DATA* sb = SliderBodyOf(win)) SetValue(win, sb, value);
}

int GetSliderBodyMouseStatus(WINDOW* win) {
    TKSLB_DATA* sb = SliderBodyOf(win);
    return sb ? sb->sbState : 0;
}

float GetSliderBodyValue(WINDOW* win) {
    TKSLB_DATA* sb = SliderBodyOf(win);
    return sb ? sb->value : 0.0f;
}

// These flags are set only while Report's callback runs, so they answer from inside that callback.
int IsSliderTimer(WINDOW* win) { return (GetSliderBodyMouseStatus(win) & SLB_TIMER) ? 1 : 0; }
int IsSliderTrack(WINDOW* win) { return (GetSliderBodyMouseStatus(win) & SLB_DRAG) ? 1 : 0; }
int IsSliderLeftUp(WINDOW* win) { return (GetSliderBodyMouseStatus(win) & SLB_LEFTUP) ? 1 : 0; }

// Stores the value and tells the callback, with `reporting` set in sbState meanwhile.
static void Report(TKSLB_DATA* sb, int reporting) {
    SliderUserThumbVar(sb);
    if (!sb->callback) return;
    WINDOW* win = sb->window;
    // The reason for the report replaces any earlier one before the callback, so the callback can
    // tell a drag, a repeat tick or a release apart.
    sb->sbState = uint16_t((sb->sbState & ~(SLB_DRAG | SLB_TIMER | SLB_LEFTUP)) | reporting);
    sb->callback(sb->code, win, win->auxData);
    // The callback may have freed the body.
    if (TK_WindowInTree(win) && SliderBodyOf(win) == sb) sb->sbState &= ~(SLB_DRAG | SLB_TIMER | SLB_LEFTUP);
}

// [SECTION] Body events

int EF_SliderBody(int event, WINDOW* win, void* data) {
    TKSLB_DATA* sb = static_cast<TKSLB_DATA*>(win->userData);
    if (!sb) return 0;
    const WE_MOUSE_REC* rec = static_cast<const WE_MOUSE_REC*>(data);
    switch (event) {
    case WE_DRAW:
        DevSetScreenMask(win, static_cast<const RECT_LIST*>(data));
        switch (sb->drawRequest) {
        case SLBD_BODY: DrawSliderBody(win); break;
        case SLBD_THUMB: DevDrawSliderThumb(win); break;
        case SLBD_ERASETHUMB: EraseSliderThumb(win); break;
        default:
            DrawSliderBody(win);
            DevDrawSliderThumb(win);
            break;
        }
        return 1;
    case WE_DISPOSE:
        // The end buttons (and their timers) went first with the subtree.
        SMBUF_Free(sb);
        win->userData = nullptr;
        return 0;
    // SLB_PRESSED gates the drag reports: track events without a prior press move the thumb but
    // are not reported.
    case WE_LEFT_DOWN: sb->sbState |= SLB_PRESSED; return 1;
    case WE_LEFT_TRACK:
    case WE_LEFT_UP: {
        if (!rec) return 1;
        const int p = AxisOf(win, sb, rec->x, rec->y);
        // A pointer on the thumb leaves it where it is.
        if (std::abs(p - CalculateScreenPos(sb, sb->value)) > sb->thumbHalf) MoveSliderThumbScr(win, p);
        if (event == WE_LEFT_UP) {
            sb->sbState &= ~SLB_PRESSED;
            Report(sb, SLB_LEFTUP);
        } else if (sb->sbState & SLB_PRESSED) {
            Report(sb, SLB_DRAG);
        }
        return 1;
    }
    case WE_MIDDLE_DOWN:
        // The middle button drags relative to where it was pressed.
        if (rec) sb->pressPos = int16_t(AxisOf(win, sb, rec->x, rec->y));
        sb->sbState |= SLB_PRESSED;
        return 1;
    case WE_MIDDLE_UP:
        // Example: a press at 50, a release at 80 and a factor of 0.5 move the value by 15,
        // regardless of where the thumb was.
        if (rec) MoveSliderThumbDelta(win, float(AxisOf(win, sb, rec->x, rec->y) - sb->pressPos) * sb->factor);
        sb->sbState &= ~SLB_PRESSED;
        Report(sb, 0);
        return 1;
    case WE_UP_OUTSIDE:
        sb->sbState &= ~SLB_PRESSED;
        Report(sb, 0);
        return 1;
    default: return 0;
    }
}

// [SECTION] End buttons

static void EndGlyph(WINDOW* btn, bool minEnd, bool vertical) {
    const int w = btn->inner.w, h = btn->inner.h;
    // The triangle's half-size is a third of the button's shorter side, at least 2.
    const int cx = w / 2, cy = h / 2, s = std::max(2, std::min(w, h) / 3);
    int v[3][2];
    if (vertical) {
        const int d = minEnd ? 1 : -1;  // min at the bottom: its arrow points down
        v[0][0] = cx, v[0][1] = cy + d * s;
        v[1][0] = cx - s, v[1][1] = cy - d * s;
        v[2][0] = cx + s, v[2][1] = cy - d * s;
    } else {
        const int d = minEnd ? -1 : 1;
        v[0][0] = cx + d * s, v[0][1] = cy;
        v[1][0] = cx - d * s, v[1][1] = cy - s;
        v[2][0] = cx - d * s, v[2][1] = cy + s;
    }
    SETcolorPacked(SYSCLR[0], 1);
    gfx_bgnpolygon();
    for (auto& p : v) gfx_v2i(p);
    gfx_endpolygon();
}

static void SetHilite(WINDOW* btn, bool on) {
    // The end buttons share the body's record as their user data, so the colours come from it.
    TKSLB_DATA* sb = static_cast<TKSLB_DATA*>(btn ? btn->userData : nullptr);
    if (!sb) return;
    btn->bgColor = on ? sb->endHiColor : sb->endColor;
    btn->bgPattern = on ? sb->endHiPattern : sb->endPattern;
    TK_Redraw(btn);
}

void HiliteEnd(WINDOW* endButton) { SetHilite(endButton, true); }
void UnHiliteEnd(WINDOW* endButton) { SetHilite(endButton, false); }

// End buttons step by largeStep, which is 1% of the range.
static void Step(TKSLB_DATA* sb) { SetValue(sb->window, sb, sb->value + float(sb->stepDir) * sb->largeStep); }

// downward: the direction of a left press (the min button steps toward min).
static int EndEvent(int event, WINDOW* btn, void* data, bool minEnd) {
    TKSLB_DATA* sb = static_cast<TKSLB_DATA*>(btn->userData);
    if (!sb) return 0;
    TIMER* t = minEnd ? sb->minTimer : sb->maxTimer;
    int8_t& held = minEnd ? sb->minHeld : sb->maxHeld;
    switch (event) {
    case WE_DRAW:
        DevSetScreenMask(btn, static_cast<const RECT_LIST*>(data));
        EndGlyph(btn, minEnd, Vertical(sb));
        return 1;
    case WE_DISPOSE:
        btn->userData = nullptr;  // the body owns the record
        return 0;
    case WE_LEFT_DOWN:
    case WE_RIGHT_DOWN: {
        // The left button steps toward the button's own end and the right button away from it.
        // Left on min gives -1, right on min +1, left on max +1, right on max -1.
        const bool down = minEnd == (event == WE_LEFT_DOWN);
        sb->stepDir = int8_t(down ? -1 : 1);
        if (down) sb->sbState |= SLB_DOWNWARD;
        else sb->sbState &= ~SLB_DOWNWARD;
        sb->sbState |= SLB_PRESSED;
        held = 1;
        HiliteEnd(btn);
        // The timer waits kStartDelay ticks before its first repeat and then fires every tick.
        SetTimer(t, 1, kStartDelay);
        return 1;
    }
    case WE_TIMER:
        // Ticks after the release are ignored. While held, each tick steps and reports with
        // SLB_TIMER set.
        if (!held) return 0;
        Step(sb);
        Report(sb, SLB_TIMER);
        return 0;
    case WE_LEAVE:
        if (!held) return 0;
        // Leaving the button pauses the repeat but keeps it held; entering again restarts the
        // delay and the highlight.
        UnSetTimer(t);
        UnHiliteEnd(btn);
        return 1;
    case WE_ENTER:
        if (!held) return 0;
        HiliteEnd(btn);
        SetTimer(t, 1, kStartDelay);
        return 1;
    case WE_LEFT_UP:
    case WE_RIGHT_UP:
        // A release is acted on only if this button took the press. It then always steps once
        // more, so a click moves the value by one step.
        if (!held) return 1;
        UnSetTimer(t);
        held = 0;
        sb->sbState &= ~SLB_PRESSED;
        UnHiliteEnd(btn);
        Step(sb);
        Report(sb, 0);
        return 1;
    case WE_UP_OUTSIDE:
        // A release outside stops the repeat and reports without a final step.
        UnSetTimer(t);
        held = 0;
        sb->sbState &= ~SLB_PRESSED;
        Report(sb, 0);
        return 1;
    default: return 0;
    }
}

int EF_SliderMin(int event, WINDOW* win, void* data) { return EndEvent(event, win, data, true); }
int EF_SliderMax(int event, WINDOW* win, void* data) { return EndEvent(event, win, data, false); }

// [SECTION] Body creation

static WINDOW* MakeEnd(WINDOW* body, TKSLB_DATA* sb, bool minEnd) {
    const int w = body->inner.w, h = body->inner.h;
    int x = 0, y = 0, bw = kEndLen, bh = h;
    if (Vertical(sb)) {
        bw = w, bh = kEndLen;
        // A vertical body puts its min button at the bottom, matching positions measured from the
        // bottom; a horizontal one puts it on the left.
        y = minEnd ? h - kEndLen : 0;
    } else {
        x = minEnd ? 0 : w - kEndLen;
    }
    WINDOW* b = MakeWindow(x, y, bw, bh, 0x08, nullptr, 0, minEnd ? EF_SliderMin : EF_SliderMax, sb);
    if (!b) return nullptr;
    b->bgColor = sb->endColor;
    b->bgPattern = sb->endPattern;
    AddSubWindow(body, b);
    // Each button's timer is attached to that button's window and gets the shared record as its
    // data.
    TIMER* t = AddTimer(b, minEnd ? EF_SliderMin : EF_SliderMax, sb, 0, 0, TM_REPEAT);
    if (minEnd) sb->minTimer = t;
    else sb->maxTimer = t;
    return b;
}

// New range (an empty one becomes min..min + 1), steps, pixel factor and value; the
// value is stored into the client variable.
static void SetRange(TKSLB_DATA* sb, float min, float max, float value) {
    if (min > max) std::swap(min, max);
    // An empty range becomes min..min + 1, keeping the factor and the steps non-zero.
    if (min == max) max = min + 1;
    sb->min = min;
    sb->max = max;
    sb->largeStep = 0.01f * (max - min);
    sb->smallStep = 0.001f * (max - min);
    // The factor must be recomputed before clamping the value, and it needs sb->window already set
    // to measure the body.
    CalculateSliderFactor(sb);
    sb->value = Clamp(sb, value);
    SliderUserThumbVar(sb);
}

void ReInitSliderBody(WINDOW* win, float min, float max, float value) {
    TKSLB_DATA* sb = SliderBodyOf(win);
    if (!sb) return;
    SetRange(sb, min, max, value);
    TK_Redraw(win);
}

WINDOW* MakeSliderBody(int x, int y, int w, int h, int flags, float min, float max, float value, void* var,
                       int code, void* data, TK_CALLBACK callback) {
    TKSLB_DATA* sb = NewSliderBody();
    if (!sb) return nullptr;
    sb->troughColor = SYSCLR[1];
    sb->thumbColor = SYSCLR[7];
    sb->endColor = SYSCLR[7];
    sb->endHiColor = IDEF_COLOR(ID_ButHiColor);
    sb->endHiPattern = int16_t(IDEF(ID_ButHiPat));
    sb->userVar = var;
    sb->endLen = kEndLen;
    sb->thumbHalf = kThumbHalf;
    sb->code = int16_t(code);
    sb->bodyFlags = uint16_t(flags & (SLB_VERTICAL | SLB_INT32 | SLB_INT16 | SLB_INCONTROL));
    sb->callback = callback;
    WINDOW* win = MakeWindow(x, y, w, h, 0x08, nullptr, 0, EF_SliderBody, sb);
    if (!win) {
        SMBUF_Free(sb);
        return nullptr;
    }
    win->auxData = data;
    // The window is set before SetRange so that CalculateSliderFactor sees the real body length
    // instead of 0.
    sb->window = win;
    SetRange(sb, min, max, value);
    sb->minButton = MakeEnd(win, sb, true);
    sb->maxButton = MakeEnd(win, sb, false);
    if (!sb->minButton || !sb->maxButton) {
        // The record is now owned by the window: the body's WE_DISPOSE handler frees it, so it is
        // not freed here.
        FreeWindow(win);
        return nullptr;
    }
    return win;
}

// [SECTION] Slider control

TK_SLIDER* NewSlider() { return static_cast<TK_SLIDER*>(SMBUF_Allocate(sizeof(TK_SLIDER))); }

TK_SLIDER* SliderOf(WINDOW* win) {
    return win && win->eventFunc == EF_Slider ? static_cast<TK_SLIDER*>(win->userData) : nullptr;
}

static void ShowInField(TK_SLIDER* s, float v) {
    char text[32];
    // %g gives the shortest form, so 2.5 shows as 2.5 and 3 as 3.
    snprintf(text, sizeof text, "%g", double(v));
    SetEditText(s->field, text);
}

int DC_SlidCtl(int code, WINDOW* w, void* control) {
    TK_SLIDER* s = static_cast<TK_SLIDER*>(control);
    if (!s) return 0;
    TKSLB_DATA* sb = SliderBodyOf(s->body);
    if (!sb) return 0;
    // Code 1 reads the typed number, clamps it through the body and stores it, then rewrites the
    // field with the clamped value. In a 0..10 range, typing 15 shows 10.
    if (code == 1) {
        float v = 0;
        GetEditData(s->field, &v);
        SetSliderThumbPos(s->body, v);
        SliderUserThumbVar(sb);
        ShowInField(s, sb->value);
    } else if (code == 2) {
        ShowInField(s, sb->value);
    }
    (void)w;
    if (!s->callback) return 0;
    const bool live = IsToggleSet(s->toggle);
    // While the body is dragging or repeating, the client callback is forwarded only when the
    // toggle is set. Releases and edits are always forwarded.
    if (live || !(sb->sbState & (SLB_DRAG | SLB_TIMER))) s->callback(s->code, s->window, s->data);
    return 0;
}

int EF_Slider(int event, WINDOW* win, void*) {
    TK_SLIDER* s = static_cast<TK_SLIDER*>(win->userData);
    if (!s) return 0;
    switch (event) {
    case WE_DISPOSE:
        SMBUF_Free(s);
        win->userData = nullptr;
        return 0;
    // Focus given to the control goes to its text field.
    case WE_TAKE_FOCUS: SendEvent(WE_TAKE_FOCUS, s->field, nullptr); return 0;
    default: return 0;
    }
}

static float ReadVar(const void* var, int style) {
    if (!var) return 0.0f;
    if (style & SLB_INT32) return float(*static_cast<const int32_t*>(var));
    if (style & SLB_INT16) return float(*static_cast<const int16_t*>(var));
    return *static_cast<const float*>(var);
}

WINDOW* MakeSlider(WINDOW* parent, int x, int y, int style, float min, float max, void* var, const char* label,
                   short code, void* data, TK_CALLBACK callback) {
    y += TK_TitleOffset(parent);
    if (min > max) std::swap(min, max);
    // A bound variable supplies the starting value, clamped to the range; without one the slider
    // starts at min.
    const float value = var ? std::max(min, std::min(max, ReadVar(var, style))) : min;
    TK_SLIDER* s = NewSlider();
    if (!s) return nullptr;
    s->code = code;
    s->callback = callback;
    s->data = data;
    // Style 2 in the low two bits gives a 48-pixel-high control; anything else gives 50.
    const int height = (style & 3) == 2 ? 48 : 50;
    WINDOW* win = MakeWindow(x, y, 240, height, 0x08, nullptr, 2, EF_Slider, s);
    if (!win) {
        SMBUF_Free(s);
        return nullptr;
    }
    s->window = win;
    // The label takes the left 96 of the 240 pixels and the field the next 137; the body and
    // toggle share the row below.
    const int labelW = int(0.4 * 240);
    s->label = MakeTextDsp(nullptr, 2, 2, labelW - 2, 20, label ? label : "", 0, IDEF(ID_CBFont), int(SYSCLR[7]),
                           TD_EDITLOOK | 0x02);
    s->field = MakeTextEdit(nullptr, labelW, 2, 233 - labelW, 20, TE_REAL, &value, 15, 1, DC_SlidCtl);
    // The body gets code 2 and the control record as its data, so its reports reach DC_SlidCtl
    // with s as the control.
    s->body = MakeSliderBody(35, 25, 200, 20, (style & (SLB_INT32 | SLB_INT16)) | SLB_INCONTROL, min, max, value,
                             var, 2, s, DC_SlidCtl);
    s->toggle = MakeToggle(nullptr, 10, 25, 20, 20, TGL_BEVEL, 3, s, DC_SlidCtl);
    if (!s->label || !s->field || !s->body || !s->toggle) {
        // On any failure every child is freed before the frame, since none has yet been added to
        // it.
        FreeWindow(s->label);
        FreeWindow(s->field);
        FreeWindow(s->body);
        FreeWindow(s->toggle);
        FreeWindow(win);
        return nullptr;
    }
    // Setting the field's aux data gives its callback the control record.
    s->field->auxData = s;
    AddSubWindow(win, s->label);
    AddSubWindow(win, s->field);
    AddSubWindow(win, s->body);
    AddSubWindow(win, s->toggle);
    return win;
}

void ReInitSlider(WINDOW* win, float min, float max, float value, const char* label, int redraw) {
    TK_SLIDER* s = SliderOf(win);
    if (!s) return;
    TKSLB_DATA* sb = SliderBodyOf(s->body);
    if (!sb) return;
    SetRange(sb, min, max, value);
    if (label) {
        TK_TEXT_DISPLAY* td = TD_Of(s->label);
        if (td) TK_CopyText(td->text, size_t(td->length) + 1, label);
        if (td) TD_PositionText(td, s->label->inner.w, s->label->inner.h);
    }
    char text[32];
    snprintf(text, sizeof text, "%g", double(sb->value));
    TK_TEXT_EDIT* te = TextEditOf(s->field);
    if (te) {
        // The field's text is replaced directly, limited to its maximum length. The cursor moves
        // to the end and the edited flag is cleared, so the new number does not count as user
        // input.
        TK_CopyText(te->td.text, size_t(te->td.length) + 1, text, size_t(te->maxLen));
        te->cursor = int16_t(strlen(te->td.text));
        te->teFlags &= ~TE_EDITED;
        te->value = sb->value;
    }
    if (redraw) TK_Redraw(win);
}

void SetSliderValue(WINDOW* win, float value) {
    TK_SLIDER* s = SliderOf(win);
    if (!s) return;
    // The thumb moves and the field follows with the clamped value, but the callback is not made.
    SetSliderThumbPos(s->body, value);
    if (TKSLB_DATA* sb = SliderBodyOf(s->body)) ShowInField(s, sb->value);
}

float GetSliderValue(WINDOW* win) {
    TK_SLIDER* s = SliderOf(win);
    // A window that is not a slider control is read as a bare body, giving 0 for neither.
    return s ? GetSliderBodyValue(s->body) : GetSliderBodyValue(win);
}

int GetSliderMouseStatus(WINDOW* win) {
    TK_SLIDER* s = SliderOf(win);
    return s ? GetSliderBodyMouseStatus(s->body) : 0;
}

int IsSlidCtlTrack(WINDOW* win) { return (GetSliderMouseStatus(win) & SLB_DRAG) ? 1 : 0; }
int IsSlidCtlTimer(WINDOW* win) { return (GetSliderMouseStatus(win) & SLB_TIMER) ? 1 : 0; }
