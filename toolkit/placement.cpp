// placement.cpp - placing dialogs on free places of the screen.
#include "toolkit/placement.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

#include "toolkit/window.h"

// [SECTION] Places
namespace {

const int kCascadeStep = 24;
const int kNudge = 32;  // a free place this close still counts as the usual one

bool Overlap(int x, int y, int w, int h, const RECT& t) {
    return x < t.x + t.w && t.x < x + w && y < t.y + t.h && t.y < y + h;
}

bool Contains(int x, int y, int w, int h, const RECT& t) {
    return x <= t.x && y <= t.y && t.x + t.w <= x + w && t.y + t.h <= y + h;
}

bool OnScreen(int x, int y, int w, int h, int sw, int sh) { return x >= 0 && y >= 0 && x + w <= sw && y + h <= sh; }

bool Free(int x, int y, int w, int h, const std::vector<RECT>& taken, int sw, int sh) {
    if (!OnScreen(x, y, w, h, sw, sh)) return false;
    for (const RECT& t : taken)
        if (Overlap(x, y, w, h, t)) return false;
    return true;
}

// Covers an open dialog entirely, or is covered entirely by one.
bool Hides(int x, int y, int w, int h, const std::vector<RECT>& taken) {
    for (const RECT& t : taken)
        if (Contains(x, y, w, h, t) || Contains(t.x, t.y, t.w, t.h, RECT{int16_t(x), int16_t(y), int16_t(w), int16_t(h)}))
            return true;
    return false;
}

RECT At(int x, int y, const RECT& size) { return RECT{int16_t(x), int16_t(y), size.w, size.h}; }

}  // namespace

RECT PlaceAmong(const RECT& want, const std::vector<RECT>& taken, const RECT& anchor, int sw, int sh) {
    const int w = want.w, h = want.h;
    // The usual place, pulled onto the screen.
    const int ux = std::max(0, std::min(int(want.x), sw - w)), uy = std::max(0, std::min(int(want.y), sh - h));
    if (Free(ux, uy, w, h, taken, sw, sh)) return At(ux, uy, want);

    std::vector<int> xs = {0, ux}, ys = {0, uy};
    if (anchor.w > 0) xs.push_back(anchor.x + anchor.w);
    for (const RECT& t : taken) {
        xs.push_back(t.x + t.w);
        xs.push_back(t.x - w);
        ys.push_back(t.y + t.h);
        ys.push_back(t.y - h);
    }
    std::sort(ys.begin(), ys.end());
    // The usual place nudged clear of a neighbour it only just overlaps.
    int nudge = kNudge + 1;
    RECT nudged{};
    for (int x : xs)
        for (int y : ys) {
            const int d = std::abs(x - ux) + std::abs(y - uy);
            if (d < nudge && Free(x, y, w, h, taken, sw, sh)) nudge = d, nudged = At(x, y, want);
        }
    if (nudge <= kNudge) return nudged;
    // The column beside the anchor, top to bottom.
    if (anchor.w > 0) {
        const int cx = anchor.x + anchor.w;
        for (int y : ys)
            if (Free(cx, y, w, h, taken, sw, sh)) return At(cx, y, want);
    }
    // The free place nearest the usual one, off the anchor when there is one; a step
    // left or up counts double.
    for (bool offAnchor : {true, false}) {
        long best = LONG_MAX;
        RECT found{};
        for (int x : xs)
            for (int y : ys) {
                if (!Free(x, y, w, h, taken, sw, sh) || (offAnchor && Overlap(x, y, w, h, anchor))) continue;
                const long cost = (x >= ux ? x - ux : 2L * (ux - x)) + (y >= uy ? y - uy : 2L * (uy - y));
                if (cost < best) best = cost, found = At(x, y, want);
            }
        if (best != LONG_MAX) return found;
    }
    // Cascaded from the usual place, wrapping at the screen's edges.
    const int rx = std::max(1, sw - w + 1), ry = std::max(1, sh - h + 1);
    for (int k = 1; k < 200; k++) {
        const int x = std::max(0, ux + k * kCascadeStep) % rx, y = std::max(0, uy + k * kCascadeStep) % ry;
        if (!Hides(x, y, w, h, taken)) return At(x, y, want);
    }
    return At(ux, uy, want);
}

RECT PlaceChosen(const RECT& want, const std::vector<RECT>& taken, const RECT& anchor, int sw, int sh) {
    if (OnScreen(want.x, want.y, want.w, want.h, sw, sh) && !Hides(want.x, want.y, want.w, want.h, taken)) return want;
    return PlaceAmong(want, taken, anchor, sw, sh);
}

// [SECTION] Dialogs
void PlaceDialog(WINDOW* dialog, WINDOW* const* others, int n, WINDOW* anchor, bool chosen) {
    if (!dialog || !rootWindow) return;
    std::vector<RECT> taken;
    for (int i = 0; i < n; i++) {
        WINDOW* o = others[i];
        if (o && o != dialog && (o->state & WS_MAPPED) && !WinClosed(o)) taken.push_back(o->frame);
    }
    const RECT none{};
    const RECT to = (chosen ? PlaceChosen : PlaceAmong)(dialog->frame, taken, anchor ? anchor->frame : none,
                                                        rootWindow->frame.w, rootWindow->frame.h);
    const int dx = to.x - dialog->frame.x, dy = to.y - dialog->frame.y;
    if (dx || dy) UpdateExposedArea(dialog, dx, dy, 0, 0, 1);
}
