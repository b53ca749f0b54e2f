// scrollbar.cpp - scroll bars with auto-repeat arrows and a draggable thumb.
//
// Geometry, in the bar's interior pixels along its axis: arrow 1 at the start, arrow 2
// at the end, each kArrow long, and between them the trough in which the thumb
// (kArrow long as well) travels over length - 3 * kArrow pixels.
#include "toolkit/scrollbar.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "toolkit/colors.h"
#include "platform/gfx.h"
#include "toolkit/itemdefs.h"
#include "base/smallbuf.h"
#include "toolkit/timers.h"
#include "toolkit/window.h"
#include "toolkit/windraw.h"

static const int kArrow = 20;

TK_SCROLL_BAR* NewScrollbar() { return static_cast<TK_SCROLL_BAR*>(SMBUF_Allocate(sizeof(TK_SCROLL_BAR))); }

TK_SCROLL_BAR* ScrollbarOf(WINDOW* win) {
    // Matching the event function ensures the user data really is a scroll-bar record, so every
    // public call below becomes a no-op when handed a window of another kind or null.
    return win && win->eventFunc == EF_Scrollbar ? static_cast<TK_SCROLL_BAR*>(win->userData) : nullptr;
}

static bool Horizontal(const TK_SCROLL_BAR* sb) { return sb->sbFlags & SB_HORIZONTAL; }

// Length of the bar's interior along its axis, and the arrow length that fits it.
static int AxisLength(const WINDOW* win, const TK_SCROLL_BAR* sb) {
    return Horizontal(sb) ? win->inner.w : win->inner.h;
}
// The arrow length is a third of the axis length, clamped to 1..kArrow. A 200-pixel bar gets
// 20-pixel arrows, and a 45-pixel bar gets 15-pixel ones.
static int ArrowLen(int len) { return std::max(1, std::min(kArrow, len / 3)); }

static void SetRect(int16_t* r, int x, int y, int w, int h) {
    r[0] = int16_t(x), r[1] = int16_t(y), r[2] = int16_t(w), r[3] = int16_t(h);
}

// Places the thumb for the current value.
static void PlaceThumb(WINDOW* win, TK_SCROLL_BAR* sb) {
    // The thumb's start is the first arrow's length plus the value's offset in pixels, rounded to
    // nearest. Example: range 0..100 on a 200-pixel bar gives a = 20 and travel 140, so perPixel ≈
    // 0.714 and value 50 puts the thumb at 20 + 70 = 90.
    const int len = AxisLength(win, sb), a = ArrowLen(len);
    const int travel = std::max(0, len - 3 * a);
    int pos = a + int((sb->value - sb->min) / sb->perPixel + 0.5f);
    // Clamping keeps the thumb between the two arrows even when rounding or a tiny bar would push
    // it past them.
    pos = std::max(a, std::min(a + travel, pos));
    if (Horizontal(sb)) SetRect(sb->thumbRect, pos, 0, a, win->inner.h);
    else SetRect(sb->thumbRect, 0, pos, win->inner.w, a);
}

void SizeScrollbar(WINDOW* win) {
    TK_SCROLL_BAR* sb = ScrollbarOf(win);
    if (!sb) return;
    const int len = AxisLength(win, sb), a = ArrowLen(len);
    // Travel is at least 1 here so that perPixel never divides by zero on a bar too short for
    // three arrow lengths.
    const int travel = std::max(1, len - 3 * a);
    // perPixel must be recomputed whenever the size or the range changes, because dragging,
    // jumping and PlaceThumb all convert through it.
    sb->perPixel = (sb->max - sb->min) / float(travel);
    if (Horizontal(sb)) {
        SetRect(sb->arrow1Rect, 0, 0, a, win->inner.h);
        SetRect(sb->arrow2Rect, len - a, 0, a, win->inner.h);
    } else {
        SetRect(sb->arrow1Rect, 0, 0, win->inner.w, a);
        SetRect(sb->arrow2Rect, 0, len - a, win->inner.w, a);
    }
    PlaceThumb(win, sb);
}

static float Clamp(const TK_SCROLL_BAR* sb, float v) { return std::max(sb->min, std::min(sb->max, v)); }

// With SB_SHORTVAR the float is converted to int16 by truncation toward zero, so 3.7 is stored as
// 3.
static void Store(TK_SCROLL_BAR* sb) {
    if (!sb->userVar) return;
    if (sb->sbFlags & SB_SHORTVAR) *static_cast<int16_t*>(sb->userVar) = int16_t(sb->value);
    else *static_cast<float*>(sb->userVar) = sb->value;
}

WINDOW* MakeScrollbar(WINDOW* parent, short flags, float min, float max, float value, void* userVar, short code,
                      void* data, TK_CALLBACK callback) {
    if (!parent) return nullptr;
    // The range is normalised so that min < max always holds. 10..0 becomes 0..10, and 5..5
    // becomes 5..6, which keeps perPixel and the steps non-zero.
    if (min > max) std::swap(min, max);
    if (min == max) max = min + 1;
    TK_SCROLL_BAR* sb = NewScrollbar();
    if (!sb) return nullptr;
    // Only the four creation flags are kept, so press, part and disabled state always start
    // cleared.
    sb->sbFlags = uint16_t(flags & (SB_HORIZONTAL | SB_JUMP | SB_SHORTVAR | SB_SHORTEN));
    sb->min = min;
    sb->max = max;
    sb->value = Clamp(sb, value);
    sb->smallStep = 0.02f * (max - min);
    sb->largeStep = 0.2f * (max - min);
    sb->code = code;
    sb->callback = callback;
    sb->userVar = userVar;
    // The arrow timer first fires after 4 ticks and then repeats every tick; these fields are
    // reused each time a press restarts it.
    sb->timerCount = 4;
    sb->timerReload = 1;
    sb->SBIColor = IDEF_COLOR(ID_SBIColor), sb->SBIPat = int16_t(IDEF(ID_SBIPat));
    sb->SBThumbColor = IDEF_COLOR(ID_SBThumbColor), sb->SBThumbPat = int16_t(IDEF(ID_SBThumbPat));
    sb->SBHiColor = IDEF_COLOR(ID_SBHiColor), sb->SBHiPat = int16_t(IDEF(ID_SBHiPat));
    sb->SBLoColor = IDEF_COLOR(ID_SBLoColor), sb->SBLoPat = int16_t(IDEF(ID_SBLoPat));
    sb->SBThumbHitColor = IDEF_COLOR(ID_SBThumbHitColor), sb->SBThumbHitPat = int16_t(IDEF(ID_SBThumbHitPat));

    const int pw = parent->inner.w, ph = parent->inner.h;
    int x, y, w, h;
    // The bar hugs the bottom or right edge of the parent's interior. Example: a 300×200 parent
    // with a vertical SB_SHORTEN bar gets x 280, y 0, w 20, h 180, leaving the corner for a
    // horizontal bar.
    if (flags & SB_HORIZONTAL) x = 0, y = ph - kArrow, w = pw - ((flags & SB_SHORTEN) ? kArrow : 0), h = kArrow;
    else x = pw - kArrow, y = 0, w = kArrow, h = ph - ((flags & SB_SHORTEN) ? kArrow : 0);
    WINDOW* win = MakeWindow(x, y, w, h, 0x08, nullptr, 2, EF_Scrollbar, sb);
    if (!win) {
        // The window was never created, so nothing else will release the record through
        // WE_DISPOSE.
        SMBUF_Free(sb);
        return nullptr;
    }
    UnAdjustWindow(win);
    SetWinBorderAttribs(win, -1, -1, int(IDEF_COLOR(ID_SBBdrColor)));
    win->bgColor = IDEF_COLOR(ID_SBBgColor);
    win->auxData = data;
    // The timer is attached to the bar's window; ScrollTimerEvent turns each of its ticks into a
    // WE_TIMER event for EF_Scrollbar.
    sb->timer = AddTimer(win, ScrollTimerEvent, sb, 0, 0, TM_REPEAT);
    // SizeScrollbar needs the finished window for its interior size, and Store then writes the
    // clamped starting value into the client variable.
    SizeScrollbar(win);
    Store(sb);
    return win;
}

// [SECTION] Drawing

static void FillPart(const int16_t* r, uint32_t under, uint32_t color, int pattern) {
    DevPatFillRect(r[0], r[1], r[2], r[3], under, color, pattern);
}

static void Outline(const int16_t* r, uint32_t color) {
    // Outlines are skipped for parts under 2 pixels in either direction, where the rectangle's far
    // corner would fall before its near one.
    if (r[2] < 2 || r[3] < 2) return;
    SETcolorPacked(color, 2);
    gfx_recti(r[0], r[1], r[0] + r[2] - 1, r[1] + r[3] - 1);
}

// A filled triangle pointing along the bar: toward the start for arrow 1.
static void ArrowGlyph(const int16_t* r, bool horizontal, bool first, uint32_t color) {
    const int cx = r[0] + r[2] / 2, cy = r[1] + r[3] / 2;
    // The glyph's half-size is a quarter of the part's shorter side, at least 2. A 20×20 arrow
    // gets s = 5, a triangle 10 pixels across.
    const int s = std::max(2, std::min(r[2], r[3]) / 4);
    int v[3][2];
    if (horizontal) {
        // d = -1 puts the tip on the start side, so arrow 1 points left or up and arrow 2 right or
        // down.
        const int d = first ? -1 : 1;
        v[0][0] = cx + d * s, v[0][1] = cy;
        v[1][0] = cx - d * s, v[1][1] = cy - s;
        v[2][0] = cx - d * s, v[2][1] = cy + s;
    } else {
        const int d = first ? -1 : 1;
        v[0][0] = cx, v[0][1] = cy + d * s;
        v[1][0] = cx - s, v[1][1] = cy - d * s;
        v[2][0] = cx + s, v[2][1] = cy - d * s;
    }
    SETcolorPacked(color, 1);
    gfx_bgnpolygon();
    for (auto& p : v) gfx_v2i(p);
    gfx_endpolygon();
}

static void DrawArrow(WINDOW* win, TK_SCROLL_BAR* sb, bool first) {
    const int16_t* r = first ? sb->arrow1Rect : sb->arrow2Rect;
    // Both the pressed flag and this arrow's own part bit must be set, so pressing one arrow never
    // highlights the other.
    const bool pressed = (sb->sbFlags & SB_PRESSED) && (sb->sbFlags & (first ? SB_ARROW1 : SB_ARROW2));
    const bool disabled = sb->sbFlags & SB_DISABLED;
    // Disabled wins over pressed, which wins over normal; a normal arrow is filled with pattern 0
    // rather than the trough pattern.
    uint32_t c = disabled ? sb->SBLoColor : pressed ? sb->SBHiColor : sb->SBIColor;
    int p = disabled ? sb->SBLoPat : pressed ? sb->SBHiPat : 0;
    FillPart(r, win->bgColor, c, p);
    const uint32_t line = IDEF_COLOR(ID_SBBdrColor);
    Outline(r, line);
    ArrowGlyph(r, Horizontal(sb), first, disabled ? sb->SBLoColor : line);
}

static void DrawTrough(WINDOW* win, TK_SCROLL_BAR* sb, const int16_t* r) {
    const bool disabled = sb->sbFlags & SB_DISABLED;
    FillPart(r, win->bgColor, disabled ? sb->SBLoColor : sb->SBIColor, disabled ? sb->SBLoPat : sb->SBIPat);
}

static void TroughRect(WINDOW* win, TK_SCROLL_BAR* sb, int16_t* r) {
    const int len = AxisLength(win, sb), a = ArrowLen(len);
    // The trough spans everything between the two arrows, including the area under the thumb, so
    // drawing it first and the thumb last gives the full bar.
    if (Horizontal(sb)) SetRect(r, a, 0, len - 2 * a, win->inner.h);
    else SetRect(r, 0, a, win->inner.w, len - 2 * a);
}

void TKSB_EraseThumb(WINDOW* win) {
    TK_SCROLL_BAR* sb = ScrollbarOf(win);
    // Erasing the thumb repaints its rectangle with the trough look, which is why ShowValue erases
    // with the old rectangle in place.
    if (sb) DrawTrough(win, sb, sb->thumbRect);
}

static void DrawThumbLook(WINDOW* win, TK_SCROLL_BAR* sb, bool hit) {
    const bool disabled = sb->sbFlags & SB_DISABLED;
    uint32_t c = disabled ? sb->SBLoColor : hit ? sb->SBThumbHitColor : sb->SBThumbColor;
    int p = disabled ? sb->SBLoPat : hit ? sb->SBThumbHitPat : sb->SBThumbPat;
    FillPart(sb->thumbRect, win->bgColor, c, p);
    Outline(sb->thumbRect, IDEF_COLOR(ID_SBBdrColor));
}

void TKSB_DrawThumb(WINDOW* win) {
    TK_SCROLL_BAR* sb = ScrollbarOf(win);
    if (sb) DrawThumbLook(win, sb, (sb->sbFlags & SB_PRESSED) && (sb->sbFlags & SB_THUMB));
}

void DrawScrollbar(WINDOW* win) {
    TK_SCROLL_BAR* sb = ScrollbarOf(win);
    if (!sb) return;
    int16_t trough[4];
    TroughRect(win, sb, trough);
    DrawTrough(win, sb, trough);
    DrawArrow(win, sb, true);
    DrawArrow(win, sb, false);
    TKSB_DrawThumb(win);
}

// The trough is not repainted, so this suits press and release changes, where only the arrows and
// the thumb change look.
void UpdateScroll(WINDOW* win) {
    TK_SCROLL_BAR* sb = ScrollbarOf(win);
    if (!sb) return;
    DrawArrow(win, sb, true);
    DrawArrow(win, sb, false);
    TKSB_DrawThumb(win);
}

// Draws one request now, over every visible rectangle.
void TKSB_DoUpdateScroll(WINDOW* win, int request) {
    TK_SCROLL_BAR* sb = ScrollbarOf(win);
    if (!sb) return;
    // The request lives only for this partial redraw: the WE_DRAW handler reads it for each
    // visible rectangle. Resetting it to SBD_ALL makes ordinary expose events draw the whole bar.
    sb->drawRequest = request;
    TK_PartialRedraw(win);
    sb->drawRequest = SBD_ALL;
}

void TKSB_HiliteThumb(WINDOW* win, int on) { TKSB_DoUpdateScroll(win, on ? SBD_THUMBHIT : SBD_THUMB); }

// Moves the thumb to the current value on the screen.
static void ShowValue(WINDOW* win, TK_SCROLL_BAR* sb) {
    int16_t old[4] = {0, 0, 0, 0}, now[4] = {0, 0, 0, 0};
    memcpy(old, sb->thumbRect, sizeof old);
    PlaceThumb(win, sb);
    // If rounding leaves the thumb on the same pixels, nothing is redrawn.
    if (memcmp(old, sb->thumbRect, sizeof old) == 0) return;
    memcpy(now, sb->thumbRect, sizeof now);
    // The old rectangle is put back briefly so the erase covers where the thumb was. The new one
    // is then restored and drawn with the arrows.
    memcpy(sb->thumbRect, old, sizeof old);
    TKSB_DoUpdateScroll(win, SBD_ERASETHUMB);
    memcpy(sb->thumbRect, now, sizeof now);
    TKSB_DoUpdateScroll(win, SBD_PART);
}

// [SECTION] Values

void SetScrollRange(WINDOW* win, float min, float max) {
    TK_SCROLL_BAR* sb = ScrollbarOf(win);
    if (!sb) return;
    if (min > max) std::swap(min, max);
    if (min == max) max = min + 1;
    sb->min = min;
    sb->max = max;
    sb->value = Clamp(sb, sb->value);
    const int len = AxisLength(win, sb);
    // This is the same conversion as SizeScrollbar, recomputed because perPixel depends on the
    // range as well as the size.
    sb->perPixel = (max - min) / float(std::max(1, len - 3 * ArrowLen(len)));
    ShowValue(win, sb);
}

void SetThumbPos(WINDOW* win, float value) {
    TK_SCROLL_BAR* sb = ScrollbarOf(win);
    if (!sb) return;
    // Only the bar's value and thumb change here; the client variable is written only by Store,
    // through UpdateUserThumbVar or a user action, and no callback is made.
    sb->value = Clamp(sb, value);
    ShowValue(win, sb);
}

void RelocateThumb(WINDOW* win, float delta) {
    TK_SCROLL_BAR* sb = ScrollbarOf(win);
    if (sb) SetThumbPos(win, sb->value + delta);
}

float GetThumbValue(WINDOW* win) {
    TK_SCROLL_BAR* sb = ScrollbarOf(win);
    return sb ? sb->value : 0.0f;
}

void UpdateUserThumbVar(WINDOW* win) {
    if (TK_SCROLL_BAR* sb = ScrollbarOf(win)) Store(sb);
}

void TKSB_SetSmallStep(WINDOW* win, float step) {
    if (TK_SCROLL_BAR* sb = ScrollbarOf(win)) sb->smallStep = step;
}

void TKSB_SetLargeStep(WINDOW* win, float step) {
    if (TK_SCROLL_BAR* sb = ScrollbarOf(win)) sb->largeStep = step;
}

void DisableScroll(WINDOW* win) {
    TK_SCROLL_BAR* sb = ScrollbarOf(win);
    if (!sb) return;
    UnSetTimer(sb->timer);
    // Disabling stops any auto-repeat and drops the pressed part, so a press in progress cannot
    // keep stepping.
    sb->sbFlags = uint16_t((sb->sbFlags & ~(SB_PARTS | SB_PRESSED | SB_RIGHTBTN)) | SB_DISABLED);
    TK_Redraw(win);
}

void EnableScroll(WINDOW* win) {
    TK_SCROLL_BAR* sb = ScrollbarOf(win);
    if (!sb) return;
    sb->sbFlags &= ~SB_DISABLED;
    TK_Redraw(win);
}

// [SECTION] Mouse

static bool In(const int16_t* r, int x, int y) {
    // The test is half-open: x + w and y + h are outside the part.
    return x >= r[0] && x < r[0] + r[2] && y >= r[1] && y < r[1] + r[3];
}

int InScroll(TK_SCROLL_BAR* sb, const WE_MOUSE_REC* rec) {
    // The arrows are tested before the thumb; any point outside all three parts counts as the
    // trough.
    if (In(sb->arrow1Rect, rec->x, rec->y)) return SB_ARROW1;
    if (In(sb->arrow2Rect, rec->x, rec->y)) return SB_ARROW2;
    if (In(sb->thumbRect, rec->x, rec->y)) return SB_THUMB;
    return SB_TROUGH;
}

static int ThumbPos(const TK_SCROLL_BAR* sb) { return Horizontal(sb) ? sb->thumbRect[0] : sb->thumbRect[1]; }
static int Along(const TK_SCROLL_BAR* sb, const WE_MOUSE_REC* rec) { return Horizontal(sb) ? rec->x : rec->y; }

static void Report(WINDOW* win, TK_SCROLL_BAR* sb) {
    Store(sb);
    if (sb->callback) sb->callback(sb->code, win, win->auxData);
}

// One arrow step: toward the start for arrow 1, reversed with the right button.
static void ArrowStep(WINDOW* win, TK_SCROLL_BAR* sb) {
    float d = (sb->sbFlags & SB_ARROW1) ? -sb->smallStep : sb->smallStep;
    // Arrow 1 decreases the value and arrow 2 increases it; a right-button press swaps the
    // directions.
    if (sb->sbFlags & SB_RIGHTBTN) d = -d;
    sb->value = Clamp(sb, sb->value + d);
    ShowValue(win, sb);
}

void TKSB_TrackThumb(WINDOW* win, const WE_MOUSE_REC* rec) {
    TK_SCROLL_BAR* sb = ScrollbarOf(win);
    if (!sb) return;
    const int len = AxisLength(win, sb), a = ArrowLen(len);
    const int travel = std::max(0, len - 3 * a);
    // The drag keeps the pointer at the same offset inside the thumb as when it was grabbed.
    // Example: a = 20, perPixel ≈ 0.714, pointer at 100, grabOffset 5 → pos 95 → value 75 × 0.714
    // ≈ 53.6.
    int pos = Along(sb, rec) - sb->grabOffset;
    pos = std::max(a, std::min(a + travel, pos));
    const float v = Clamp(sb, sb->min + float(pos - a) * sb->perPixel);
    // A move too small to change the value causes no redraw and no callback.
    if (v == sb->value) return;
    sb->value = v;
    ShowValue(win, sb);
    Report(win, sb);
}

void TKSB_TrackEvent(WINDOW* win, const WE_MOUSE_REC* rec) {
    TK_SCROLL_BAR* sb = ScrollbarOf(win);
    if (sb && (sb->sbFlags & SB_PRESSED) && (sb->sbFlags & SB_THUMB)) TKSB_TrackThumb(win, rec);
}

static void EndPress(WINDOW* win, TK_SCROLL_BAR* sb) {
    UnSetTimer(sb->timer);
    sb->sbFlags &= ~(SB_PARTS | SB_PRESSED | SB_RIGHTBTN);
    TKSB_DoUpdateScroll(win, SBD_PART);
}

void TKSB_UpEventIn(WINDOW* win, const WE_MOUSE_REC* rec) {
    TK_SCROLL_BAR* sb = ScrollbarOf(win);
    if (!sb || !(sb->sbFlags & SB_PRESSED)) return;
    if (sb->sbFlags & (SB_ARROW1 | SB_ARROW2)) {
        // Releasing over an arrow always steps once more, so a quick click moves the value by
        // exactly one small step.
        ArrowStep(win, sb);
    } else if (sb->sbFlags & SB_TROUGH) {
        const int len = AxisLength(win, sb), a = ArrowLen(len);
        const int p = Along(sb, rec);
        if (sb->sbFlags & SB_JUMP) {
            const int travel = std::max(0, len - 3 * a);
            // SB_JUMP centres the thumb on the pointer, shifting the value by the pixel distance.
            // Example: pointer at 100 with a = 20 wants the thumb at 90; from 50 that adds 40 ×
            // perPixel.
            const int want = std::max(a, std::min(a + travel, p - a / 2));
            sb->value = Clamp(sb, sb->value + float(want - ThumbPos(sb)) * sb->perPixel);
        } else {
            // Without SB_JUMP, the value pages by the large step toward the side of the thumb the
            // pointer is on.
            sb->value = Clamp(sb, sb->value + (p < ThumbPos(sb) ? -sb->largeStep : sb->largeStep));
        }
        ShowValue(win, sb);
    }
    // The press is ended and drawn before the callback, because the callback may free the window
    // and nothing may touch sb after it.
    EndPress(win, sb);
    Report(win, sb);  // may free the window
}

int ScrollTimerEvent(int, WINDOW* win, void* data) { return EF_Scrollbar(WE_TIMER, win, data); }

int EF_Scrollbar(int event, WINDOW* win, void* data) {
    // userData is read directly rather than through ScrollbarOf, since this function is the bar's
    // own event function; it is null after disposal.
    TK_SCROLL_BAR* sb = static_cast<TK_SCROLL_BAR*>(win->userData);
    if (!sb) return 0;
    const WE_MOUSE_REC* rec = static_cast<const WE_MOUSE_REC*>(data);
    if (event == WE_DRAW) {
        // For draw events, data is the list of visible rectangles, and the mask limits drawing to
        // them.
        DevSetScreenMask(win, static_cast<const RECT_LIST*>(data));
        switch (sb->drawRequest) {
        case SBD_ERASETHUMB: TKSB_EraseThumb(win); break;
        case SBD_THUMB: DrawThumbLook(win, sb, false); break;
        case SBD_PART: UpdateScroll(win); break;
        case SBD_THUMBHIT: DrawThumbLook(win, sb, true); break;
        default: DrawScrollbar(win); break;
        }
        return 1;
    }
    if (event == WE_DISPOSE) {
        // The window's timers are deleted by the window manager before this event.
        SMBUF_Free(sb);
        win->userData = nullptr;
        return 0;
    }
    // A disabled bar still draws and disposes but ignores all input.
    if (sb->sbFlags & SB_DISABLED) return 0;
    switch (event) {
    case WE_LEFT_DOWN: {
        const int part = InScroll(sb, rec);
        // A new left press replaces any previous part and clears the right-button flag, so arrows
        // step in their normal direction.
        sb->sbFlags = uint16_t((sb->sbFlags & ~(SB_PARTS | SB_RIGHTBTN)) | part | SB_PRESSED);
        // The grab offset is the distance from the thumb's start to the pointer, used by
        // TKSB_TrackThumb during the drag.
        if (part == SB_THUMB) sb->grabOffset = int16_t(Along(sb, rec) - ThumbPos(sb));
        if (part & (SB_ARROW1 | SB_ARROW2)) SetTimer(sb->timer, sb->timerReload, sb->timerCount);
        TKSB_DoUpdateScroll(win, SBD_PART);
        return 1;
    }
    case WE_RIGHT_DOWN: {
        const int part = InScroll(sb, rec);
        // The right button acts only on the arrows; elsewhere the event is consumed with no
        // effect.
        if (!(part & (SB_ARROW1 | SB_ARROW2))) return 1;
        sb->sbFlags = uint16_t((sb->sbFlags & ~SB_PARTS) | part | SB_PRESSED | SB_RIGHTBTN);
        SetTimer(sb->timer, sb->timerReload, sb->timerCount);
        TKSB_DoUpdateScroll(win, SBD_PART);
        return 1;
    }
    case WE_LEFT_TRACK:
    case WE_RIGHT_TRACK:
        if (rec) TKSB_TrackEvent(win, rec);
        return 1;
    case WE_TIMER:
        // Ticks are ignored unless an arrow is held; WE_LEAVE ends the press, so the repeat also
        // stops once the pointer leaves the bar.
        if (!(sb->sbFlags & SB_PRESSED) || !(sb->sbFlags & (SB_ARROW1 | SB_ARROW2))) return 0;
        ArrowStep(win, sb);
        Report(win, sb);
        return 0;
    case WE_LEFT_UP:
    case WE_RIGHT_UP:
        if (rec) TKSB_UpEventIn(win, rec);
        return 1;
    case WE_UP_OUTSIDE:
        // A release outside ends the press and reports the current value without taking another
        // step.
        EndPress(win, sb);
        Report(win, sb);
        return 1;
    case WE_LEAVE:
        if (!(sb->sbFlags & SB_PRESSED)) return 0;
        // Leaving the bar mid-press ends it without a report.
        EndPress(win, sb);
        return 1;
    default: return 0;
    }
}
