// Shared helpers of the toolkit tests: an event-recording window function, a captured
// error reporter, and a root window without a graphics window (the layer ignores
// drawing calls until a window is open, so the tree logic runs headless).
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include <string>
#include <vector>

#include "toolkit/events.h"
#include "toolkit/focus.h"
#include "base/smallbuf.h"
#include "toolkit/timers.h"
#include "base/tkerrors.h"
#include "base/tests/report_capture.h"
#include "toolkit/window.h"
#include "toolkit/windraw.h"

struct EV {
    WINDOW* win;
    std::string name;  // the window's name at the time
    int event;
    int x, y, w, h;    // rectangle (draw) or position (mouse); key in x, value in y
};

extern std::vector<EV> evLog;

// Per-window behaviour, kept in the window's userData.
struct WinRec {
    std::string name;
    int takeButtons = 1;   // result for button-down events
    int closeResult = 0;   // result for WE_CLOSE
    int takeKeys = 0;      // result for keyboard events
};

int RecFunc(int event, WINDOW* win, void* data);

// A window recording its events under name; the WinRec is freed on WE_DISPOSE.
WINDOW* MakeRecWindow(const char* name, int x, int y, int w, int h, int flags = WF_NOTITLE, int border = 0,
                      const char* title = nullptr);
const WinRec* RecOf(const WINDOW* w);
std::vector<EV> EventsOf(const std::string& name, int event);
long DrawnArea(const std::string& name);

// Root of 1280 x 1024 at (0, 0), mapped, without opening the program window.
class HeadlessTree : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // Codes reported since set-up or the last ClearErrors.
    std::vector<int> Errors() const { return capture->Codes(); }
    void ClearErrors() { capture->reports.clear(); }
    std::unique_ptr<ReportCapture> capture;
};
