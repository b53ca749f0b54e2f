// testwin.h - what the graphics layer's tests share: the test window, an error catcher,
// pixel helpers, and a second X connection to look at the screen and drive the server
// the way a person (or a window manager) would.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/gfx.h"
#include "base/tkerrors.h"

namespace testwin {

// The test window: 400 x 300 pixels with its top-left corner 60 pixels from the left and
// 50 from the top of the screen.
const int kLeft = 60, kTop = 50, kW = 400, kH = 300;

// Raises the test window above every other window on the display, for checks of what
// the screen shows and for real input. (Tests that drive the server run serially, see
// CMakeLists.txt; other test programs may still have left windows on the display.)
void RaiseWindow();

// Opens the window when it is not open (FAILS the test when it cannot) and puts the layer
// in a known state: queue empty and nothing queued, viewport over the window in
// top-down pixel coordinates (ortho2(0, w, h, 0)), cleared to black, front buffer.
void Open();

// Errors reported through errorFunc while an ErrorCatcher lives.
struct ErrorCatcher {
    ErrorCatcher();
    ~ErrorCatcher();
    std::vector<int> codes;
    std::vector<std::string> texts;
    std::vector<std::string> sources;  // the function named by the report
};

// Pixels of the buffer being drawn (gfx_lrectread), 0x00BBGGRR (alpha dropped).
uint32_t Pixel(int x, int y);
std::vector<uint32_t> Pixels(int x, int y, int w, int h);
// The same pixel as the X server shows it on the screen (after gfx_gflush).
uint32_t ScreenPixel(int screenX, int screenY);

// Queue helpers.
struct Ev {
    int dev;
    int val;
    bool operator==(const Ev& o) const { return dev == o.dev && val == o.val; }
};
// Everything queued now or within `ms` milliseconds of quiet. Only for clearing the
// queue or for posted events (already queued): what the X server sends may take longer
// on a busy machine, so tests wait for it with DrainUntil.
std::vector<Ev> Drain(int ms = 300);
// Reads events until done(events so far) holds or deadlineMs have passed, then what
// follows within a short quiet spell (so that extras still show).
std::vector<Ev> DrainUntil(const std::function<bool(const std::vector<Ev>&)>& done, int deadlineMs = 10000);
// Until at least n events have arrived.
std::vector<Ev> DrainCount(size_t n, int deadlineMs = 10000);
// Until the event e has arrived.
std::vector<Ev> DrainFor(Ev e, int deadlineMs = 10000);
void QueueOnly(std::initializer_list<int> devs);  // unqueue everything else

// Runs a shell command against the test display (xdotool ...); its exit status.
int Shell(const std::string& cmd);
// The X id of the program window (found by its title on the screen).
unsigned long WindowId();
// Gives the program window the keyboard focus (there is no window manager to do it).
void FocusWindow();
// Maps a plain X window over the given screen rectangle and removes it again, which
// exposes what lay under it.
void CoverAndUncover(int x, int y, int w, int h);
// Resizes the program window from outside, as a window manager would.
void Resize(int w, int h);
// Sends WM_DELETE_WINDOW as a window manager would.
void SendDeleteWindow();

}  // namespace testwin

inline std::ostream& operator<<(std::ostream& os, const testwin::Ev& e) {
    return os << "{" << e.dev << ", " << e.val << "}";
}
