// The snapshot is the screen: the real viewer shows samples/part.stl on the test display,
// kelmo -snapshot draws the same file with no display at all, and the view's interior
// must match pixel for pixel below the menu bar (which lies over the interior's top on
// the screen and is not part of the picture).
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "shell/tests/e2e_harness.h"
#include "shell/tests/snaprun.h"

using namespace e2e;

namespace {

// From the description: the program window's origin on the screen, the view window's
// interior and its menu bar's frame (program-window pixels). The menu bar is the
// depth-2 window whose first item is " File"; the view is its depth-1 parent.
bool Parse(const std::string& state, Rect* origin, Rect* view, Rect* bar) {
    std::istringstream in(state);
    std::string line, lastTop, prev;
    std::regex org(R"(^S origin=(-?\d+),(-?\d+))");
    std::regex frame(R"(frame=(-?\d+),(-?\d+),(\d+),(\d+) inner=(-?\d+),(-?\d+),(\d+),(\d+))");
    std::smatch m;
    while (std::getline(in, line)) {
        if (std::regex_search(line, m, org)) {
            origin->x = std::stoi(m[1]);
            origin->y = std::stoi(m[2]);
        } else if (line.rfind("W 1 ", 0) == 0) {
            lastTop = line;
        } else if (line.rfind("  mitem \" File\"", 0) == 0 && prev.rfind("W 2 ", 0) == 0) {
            if (!std::regex_search(prev, m, frame)) return false;
            *bar = Rect{std::stoi(m[1]), std::stoi(m[2]), std::stoi(m[3]), std::stoi(m[4])};
            if (!std::regex_search(lastTop, m, frame)) return false;
            *view = Rect{std::stoi(m[5]), std::stoi(m[6]), std::stoi(m[7]), std::stoi(m[8])};
            return origin->x >= 0;
        }
        prev = line;
    }
    return false;
}

TEST(SnapshotMatchesScreen, SamplePartPixelForPixel) {
    const std::string part = KELMO_SOURCE_DIR "/samples/part.stl";
    const std::string dir = std::string(KELMO_TEST_OUT_DIR) + "/snapshot";
    mkdir(dir.c_str(), 0755);
    RUN_RESULT snap = Snapshot(dir, {"-snapshot", "part.png", part});
    ASSERT_EQ(snap.status, 0) << snap.output;
    const std::vector<unsigned char> picture = PictureRGB(dir + "/part.png");

    Kelmo k("viewer");
    k.Start({part});
    const std::string state = k.State("mitem \" File\"");
    Rect origin, view, bar;
    ASSERT_TRUE(Parse(state, &origin, &view, &bar)) << state;
    ASSERT_EQ(picture.size(), size_t(view.w) * size_t(view.h) * 3)
        << "the snapshot is not the size of the view's interior (" << view.w << " x " << view.h << ")";
    // Rows of the interior below the menu bar.
    const int skip = bar.y + bar.h - view.y;
    ASSERT_GT(skip, 0);
    ASSERT_LT(skip, view.h / 4);
    const Rect onScreen{origin.x + view.x, origin.y + view.y + skip, view.w, view.h - skip};
    const size_t offset = size_t(skip) * size_t(view.w) * 3;
    // The viewer may still be drawing: look again until the pictures agree or time is up.
    size_t differing = 0;
    for (auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);;) {
        const std::vector<unsigned char> screen = ScreenRGB(onScreen);
        ASSERT_EQ(screen.size(), picture.size() - offset);
        differing = 0;
        for (size_t i = 0; i < screen.size(); i += 3)
            differing += screen[i] != picture[offset + i] || screen[i + 1] != picture[offset + i + 1] ||
                         screen[i + 2] != picture[offset + i + 2];
        if (differing == 0 || std::chrono::steady_clock::now() > end) break;
        Sleep(200);
    }
    EXPECT_EQ(differing, 0u) << "pixels that differ between the screen and the snapshot";
}

}  // namespace
