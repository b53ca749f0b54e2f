// The widget display tests' fixture.
#include "toolkit/tests/widgets/widgetfixture.h"

#include <sys/stat.h>
#include <unistd.h>

#include "toolkit/events.h"
#include "platform/gfx.h"
#include "toolkit/itemdefs.h"
#include "toolkit/libdir.h"
#include "toolkit/textedit.h"
#include "base/tkerrors.h"

void WidgetDisplay::SetUp() {
    ResetItemDefs();
    const std::string lib = std::string(KELMO_TEST_OUT_DIR) + "/lib/";
    mkdir(lib.c_str(), 0755);
    TK_SetLibDir(lib.c_str());
    // The X server may be resetting after the previous client left: retry a while
    // before calling the display missing.
    int failed = 1;
    std::string err;
    for (int attempt = 0; attempt < 50 && failed; attempt++) {
        if (attempt) usleep(100000);
        testing::internal::CaptureStderr();  // "Using default color palette."
        InitPosition(-1, -1, 0, 0);
        InitGL();
        failed = InitWinMan(WF_NOTITLE, "widget test");
        err = testing::internal::GetCapturedStderr();
    }
    ASSERT_EQ(failed, 0) << "no display: the window manager cannot start\n" << err;
    capture.reset(new ReportCapture());
    MapRootWindow();
    // The server reports the new window's exposure, focus and the pointer entering it
    // (as motion, at the real pointer) in its own time: take all of that before a test
    // posts a press, or a late crossing would drag the press elsewhere.
    gfx_finish();
    for (int quiet = 0, round = 0; quiet < 3 && round < 30; round++) {
        if (gfx_qwait(100)) {
            quiet = 0;
            Pump();
        } else {
            quiet++;
        }
    }
}

void WidgetDisplay::TearDown() {
    WM_Shutdown();
    capture.reset();
}

WINDOW* WidgetDisplay::Dialog(int x, int y, int w, int h, const char* title) {
    WINDOW* win = MakeWindow(x, y, w, h, title ? 0 : WF_NOTITLE, title, 2, nullptr, nullptr);
    AddWindow(win);
    return win;
}

void WidgetDisplay::Pump() {
    for (int i = 0; i < 2000 && gfx_qtest(); i++) GetEvents(2);
}

void WidgetDisplay::Press(int x, int y, int button) {
    gfx_postmouse(button, 1, x, y);
    Pump();
}

void WidgetDisplay::Release(int x, int y, int button) {
    gfx_postmouse(button, 0, x, y);
    Pump();
}

void WidgetDisplay::Move(int x, int y) {
    gfx_postmotion(x, y);
    Pump();
}

void WidgetDisplay::Click(int x, int y, int button) {
    Press(x, y, button);
    Release(x, y, button);
}

void WidgetDisplay::Type(const std::string& text) {
    for (unsigned char c : text) gfx_postchar(c);
    Pump();
}

void WidgetDisplay::PressKey(int device) {
    gfx_qenter(device, 1);
    gfx_qenter(device, 0);
    Pump();
}

int WidgetDisplay::CX(const WINDOW* w) { return w->inner.x + w->inner.w / 2; }
int WidgetDisplay::CY(const WINDOW* w) { return w->inner.y + w->inner.h / 2; }

uint32_t WidgetDisplay::Pixel(int x, int y) {
    uint32_t p = 0;
    gfx_finish();
    gfx_lrectread(x, y, x, y, &p);
    return p & 0xFFFFFF;
}
