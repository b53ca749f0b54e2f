// Where dialogs go among the open ones: the usual place when free, else a free place
// (the column beside the view first), else cascaded; never off the screen and never
// hiding another dialog entirely.
#include <gtest/gtest.h>

#include <vector>

#include "toolkit/placement.h"

namespace {

RECT R(int x, int y, int w, int h) { return RECT{int16_t(x), int16_t(y), int16_t(w), int16_t(h)}; }

bool Overlap(const RECT& a, const RECT& b) {
    return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}
bool Contains(const RECT& a, const RECT& b) {
    return a.x <= b.x && a.y <= b.y && b.x + b.w <= a.x + a.w && b.y + b.h <= a.y + a.h;
}

const int SW = 1280, SH = 1024;
const RECT kView = R(0, 0, 730, 760);

}  // namespace

TEST(PlaceAmong, TableOfPlaces) {
    struct Case {
        const char* name;
        RECT want;
        std::vector<RECT> taken;
        RECT expect;  // w < 0: only the rules are checked
        bool free;    // the place found overlaps no taken frame
    } cases[] = {
        {"free usual place kept", R(755, 465, 300, 200), {R(755, 1, 300, 200)}, R(755, 465, 300, 200), true},
        {"nothing open", R(100, 100, 50, 50), {}, R(100, 100, 50, 50), true},
        {"taken place: first free in the column beside the view", R(750, 530, 300, 300), {R(750, 530, 420, 370)},
         R(730, 0, 300, 300), true},
        {"just overlapping a neighbour: nudged clear", R(756, 1, 210, 626), {R(964, 1, 300, 460)}, R(754, 1, 210, 626),
         true},
        {"nothing free off the view: over it", R(740, 100, 300, 900), {R(730, 0, 550, 1024)}, R(430, 100, 300, 900),
         true},
        {"column full: nearest free place off the view", R(740, 100, 200, 900), {R(730, 0, 300, 1024)}, R(1030, 100, 200, 900),
         true},
        {"off the bottom: pulled onto the screen", R(752, 900, 400, 300), {}, R(752, 724, 400, 300), true},
        {"off the right and top", R(1200, -20, 400, 300), {}, R(880, 0, 400, 300), true},
        {"full screen: cascaded", R(100, 100, 600, 400), {R(0, 0, 1280, 1024)}, R(-1, -1, -1, -1), false},
        {"full of dialogs: cascaded",
         R(750, 530, 420, 370),
         {R(0, 0, 640, 512), R(640, 0, 640, 512), R(0, 512, 640, 512), R(640, 512, 640, 512)},
         R(-1, -1, -1, -1),
         false},
        {"larger than the screen: corner on it", R(50, 50, 1400, 1100), {}, R(0, 0, 1400, 1100), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const RECT got = PlaceAmong(c.want, c.taken, kView, SW, SH);
        EXPECT_EQ(got.w, c.want.w);
        EXPECT_EQ(got.h, c.want.h);
        if (c.expect.w >= 0) {
            EXPECT_EQ(got.x, c.expect.x);
            EXPECT_EQ(got.y, c.expect.y);
        }
        EXPECT_GE(got.x, 0);
        EXPECT_GE(got.y, 0);
        if (got.w <= SW && got.h <= SH) {
            EXPECT_LE(got.x + got.w, SW);
            EXPECT_LE(got.y + got.h, SH);
        }
        for (const RECT& t : c.taken) {
            if (c.free) {
                EXPECT_FALSE(Overlap(got, t));
            }
            EXPECT_FALSE(Contains(got, t)) << "covers an open dialog entirely";
        }
    }
}

// Dialogs opened one after another, each placed among those before it, all of the
// same usual place: every one on the screen, none overlapping while room is left.
TEST(PlaceAmong, OneAfterAnotherFillTheScreenWithoutOverlap) {
    std::vector<RECT> open;
    for (int i = 0; i < 6; i++) {
        const RECT got = PlaceAmong(R(750, 530, 300, 250), open, kView, SW, SH);
        for (const RECT& t : open) EXPECT_FALSE(Overlap(got, t)) << i;
        EXPECT_LE(got.x + got.w, SW);
        EXPECT_LE(got.y + got.h, SH);
        open.push_back(got);
    }
}

// A place the user chose is kept even over other dialogs and over the view, as long as
// it is on the screen and hides nothing entirely; otherwise the usual rules apply.
TEST(PlaceChosen, KeptWhenVisibleElsePlacedAsUsual) {
    const std::vector<RECT> open = {R(754, 1, 210, 626), R(964, 1, 300, 460)};
    struct Case {
        const char* name;
        RECT want;
        bool kept;
    } cases[] = {
        {"over the view", R(200, 200, 300, 200), true},
        {"overlapping open dialogs", R(900, 300, 300, 200), true},
        {"inside an open dialog", R(760, 10, 100, 100), false},
        {"covering an open dialog", R(700, 0, 600, 700), false},
        {"off the right edge", R(1100, 600, 300, 200), false},
        {"above the top", R(300, -5, 300, 200), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const RECT got = PlaceChosen(c.want, open, kView, SW, SH);
        EXPECT_EQ(got.x == c.want.x && got.y == c.want.y, c.kept);
        EXPECT_GE(got.x, 0);
        EXPECT_GE(got.y, 0);
        EXPECT_LE(got.x + got.w, SW);
        EXPECT_LE(got.y + got.h, SH);
        for (const RECT& t : open) EXPECT_FALSE(Contains(got, t) || Contains(t, got));
    }
}
