// The program window and its input queue: placement and screen size, the queue's
// semantics as the event loop relies on them, real X input (through xdotool and a second
// X connection) arriving as the right devices, and what the screen shows. These move the
// real pointer and look at the screen, so they run alone (RUN_SERIAL).

#include <cctype>
#include <csignal>
#include <cstdlib>
#include <ctime>

#include <sys/time.h>

#include "platform/tests/testwin.h"

using testwin::Drain;
using testwin::DrainCount;
using testwin::DrainFor;
using testwin::DrainUntil;
using testwin::Ev;
using testwin::QueueOnly;

namespace {

class Input : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(testwin::Open()); }
};

// For tests that post input themselves: no real pointer motion may mix in, so the pointer
// is parked away from the test window while they run.
class Posted : public Input {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(Input::SetUp());
        testwin::RaiseWindow();
        // Through a neighbouring point: xdotool's --sync waits for the pointer to move, and
        // the previous test leaves it at this corner (a move to where it is waits 15 s).
        ASSERT_EQ(testwin::Shell("xdotool mousemove --sync 1270 1014 mousemove --sync 1275 1019"), 0);
        Drain(50);
        gfx_qreset();
    }
};

// Window-relative top-down coordinates from the tied valuators, with the formula the
// event loop uses (x = MOUSEX - origin x, y = origin y + height - MOUSEY).
void ToWindow(int mx, int my, int* x, int* y) {
    int ox, oy, w, h;
    gfx_getorigin(&ox, &oy);
    gfx_getsize(&w, &h);
    *x = mx - ox;
    *y = oy + h - my;
}

TEST_F(Input, WindowIsWhereAskedAndScreenSizeIsReported) {
    EXPECT_EQ(gfx_getgdesc(GFX_GD_XPMAX), 1280);
    EXPECT_EQ(gfx_getgdesc(GFX_GD_YPMAX), 1024);
    int ox, oy, w, h;
    gfx_getorigin(&ox, &oy);
    gfx_getsize(&w, &h);
    EXPECT_EQ(w, testwin::kW);
    EXPECT_EQ(h, testwin::kH);
    EXPECT_EQ(ox, testwin::kLeft);
    EXPECT_EQ(oy, 1024 - testwin::kTop - testwin::kH);  // bottom-up screen rows
    // No overlay or pop-up planes: menus fall back to the normal planes.
    EXPECT_EQ(gfx_getgdesc(GFX_GD_BITS_OVER_SNG_CMODE), 0);
    EXPECT_EQ(gfx_getgdesc(GFX_GD_BITS_PUP_SNG_CMODE), 0);
    EXPECT_EQ(gfx_getgdesc(GFX_GD_ZMAX), 0x7FFFFF);
    EXPECT_GT(gfx_getgconfig(GFX_GC_ZSIZE), 0);
    // A second window is refused (reported), the first stays.
    testwin::ErrorCatcher errs;
    EXPECT_EQ(gfx_winopen("second"), -1);
    EXPECT_EQ(errs.codes, std::vector<int>{ERR_GFX_WINDOW});
}

TEST(InputNoFixture, SimulatedScreenAndReopen) {
    gfx_winclose();
    gfx_simulatescreen(1024, 768);
    EXPECT_EQ(gfx_getgdesc(GFX_GD_XPMAX), 1024);
    EXPECT_EQ(gfx_getgdesc(GFX_GD_YPMAX), 768);
    // Full simulated screen, as the "-i" start-up asks for it.
    testwin::RaiseWindow();
    gfx_prefposition(0, 1023, 0, 767);
    ASSERT_EQ(gfx_winopen("simulated"), 1);
    int ox, oy, w, h;
    gfx_getorigin(&ox, &oy);
    gfx_getsize(&w, &h);
    EXPECT_EQ(ox, 0);
    EXPECT_EQ(oy, 0);
    EXPECT_EQ(w, 1024);
    EXPECT_EQ(h, 768);
    // A press at the window's top-left and bottom-right pixels comes back exactly.
    QueueOnly({GFX_LEFTMOUSE});
    gfx_tie(GFX_LEFTMOUSE, GFX_MOUSEX, GFX_MOUSEY);
    gfx_postmouse(GFX_LEFTMOUSE, 1, 0, 0);
    gfx_postmouse(GFX_LEFTMOUSE, 0, 1023, 767);
    std::vector<Ev> ev = Drain(0);
    ASSERT_EQ(ev.size(), 6u);
    int x, y;
    ToWindow(ev[1].val, ev[2].val, &x, &y);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    ToWindow(ev[4].val, ev[5].val, &x, &y);
    EXPECT_EQ(x, 1023);
    EXPECT_EQ(y, 767);
    gfx_winclose();
    gfx_simulatescreen(0, 0);
    EXPECT_EQ(gfx_getgdesc(GFX_GD_XPMAX), 1280);
}

TEST_F(Posted, ButtonsCarryTheirTiedPositionsAndUnqueuedDevicesStaySilent) {
    QueueOnly({GFX_LEFTMOUSE, GFX_RIGHTMOUSE});
    gfx_tie(GFX_LEFTMOUSE, GFX_MOUSEX, GFX_MOUSEY);
    gfx_tie(GFX_RIGHTMOUSE, GFX_MOUSEX, GFX_MOUSEY);
    gfx_tie(GFX_MIDDLEMOUSE, GFX_MOUSEX, GFX_MOUSEY);
    gfx_postmouse(GFX_LEFTMOUSE, 1, 10, 20);
    gfx_postmouse(GFX_MIDDLEMOUSE, 1, 30, 40);  // not queued: state only
    gfx_postmotion(50, 60);                     // motion not queued: no events
    gfx_postmouse(GFX_LEFTMOUSE, 0, 70, 80);
    EXPECT_EQ(gfx_getbutton(GFX_MIDDLEMOUSE), 1);
    EXPECT_EQ(gfx_getbutton(GFX_LEFTMOUSE), 0);
    std::vector<Ev> ev = Drain(0);
    ASSERT_EQ(ev.size(), 6u);
    EXPECT_EQ(ev[0], (Ev{GFX_LEFTMOUSE, 1}));
    EXPECT_EQ(ev[1].dev, GFX_MOUSEX);
    EXPECT_EQ(ev[2].dev, GFX_MOUSEY);
    EXPECT_EQ(ev[3], (Ev{GFX_LEFTMOUSE, 0}));
    int x, y;
    ToWindow(ev[1].val, ev[2].val, &x, &y);
    EXPECT_EQ(x, 10);
    EXPECT_EQ(y, 20);
    ToWindow(ev[4].val, ev[5].val, &x, &y);
    EXPECT_EQ(x, 70);
    EXPECT_EQ(y, 80);
    // The valuators follow the pointer whether queued or not.
    ToWindow(gfx_getvaluator(GFX_MOUSEX), gfx_getvaluator(GFX_MOUSEY), &x, &y);
    EXPECT_EQ(x, 70);
    EXPECT_EQ(y, 80);
}

TEST_F(Posted, MotionIsQueuedOnlyWhileAskedForAndOnlyWhenItChanges) {
    QueueOnly({});
    gfx_postmotion(5, 5);
    EXPECT_EQ(gfx_qtest(), 0);
    gfx_qdevice(GFX_MOUSEX);
    gfx_qdevice(GFX_MOUSEY);
    gfx_postmotion(6, 5);  // only x changed
    gfx_postmotion(6, 5);  // nothing changed
    gfx_postmotion(7, 9);
    std::vector<Ev> ev = Drain(0);
    ASSERT_EQ(ev.size(), 3u);
    EXPECT_EQ(ev[0].dev, GFX_MOUSEX);
    EXPECT_EQ(ev[1].dev, GFX_MOUSEX);
    EXPECT_EQ(ev[2].dev, GFX_MOUSEY);
    gfx_unqdevice(GFX_MOUSEX);
    gfx_unqdevice(GFX_MOUSEY);
    gfx_postmotion(100, 100);
    EXPECT_EQ(gfx_qtest(), 0);
}

TEST_F(Posted, QtestPeeksQreadTakesInOrderQresetEmpties) {
    QueueOnly({GFX_KEYBD, GFX_F1KEY});
    gfx_postchar('a');
    gfx_qenter(GFX_F1KEY, 1);
    gfx_postchar('b');
    EXPECT_EQ(gfx_qtest(), GFX_KEYBD);
    EXPECT_EQ(gfx_qtest(), GFX_KEYBD);
    short v = 0;
    EXPECT_EQ(gfx_qread(&v), GFX_KEYBD);
    EXPECT_EQ(v, 'a');
    EXPECT_EQ(gfx_qread(&v), GFX_F1KEY);
    EXPECT_EQ(v, 1);
    EXPECT_EQ(gfx_getbutton(GFX_F1KEY), 1);
    gfx_qreset();
    EXPECT_EQ(gfx_qtest(), 0);
    EXPECT_EQ(gfx_qwait(0), 0);
    // Bad devices are reported and change nothing.
    testwin::ErrorCatcher errs;
    gfx_qdevice(9999);
    gfx_qenter(-1, 0);
    gfx_setvaluator(GFX_LEFTMOUSE, 1, 0, 10);
    EXPECT_EQ(errs.codes.size(), 3u);
    EXPECT_EQ(gfx_qtest(), 0);
}

TEST_F(Input, SetvaluatorClampsAndIsWhatGetvaluatorReports) {
    gfx_setvaluator(GFX_MOUSEX, 20000, 0, 10000);
    EXPECT_EQ(gfx_getvaluator(GFX_MOUSEX), 10000);
    gfx_setvaluator(GFX_MOUSEY, 345, 0, 10000);
    EXPECT_EQ(gfx_getvaluator(GFX_MOUSEY), 345);
}

volatile sig_atomic_t gAlarm = 0;
void OnAlarm(int) { gAlarm = 1; }

TEST_F(Posted, WaitReturnsOnInputOrWhenASignalArrives) {
    QueueOnly({GFX_KEYBD});
    EXPECT_EQ(gfx_qwait(20), 0);  // nothing queued: times out with 0
    gfx_postchar('x');
    EXPECT_EQ(gfx_qwait(20), GFX_KEYBD);
    gfx_qreset();
    // A signal handler's flags must be seen without waiting the whole time out.
    struct sigaction sa = {}, old = {};
    sa.sa_handler = OnAlarm;
    sigaction(SIGALRM, &sa, &old);
    itimerval it = {};
    it.it_value.tv_usec = 50000;
    gAlarm = 0;
    setitimer(ITIMER_REAL, &it, nullptr);
    time_t start = time(nullptr);
    EXPECT_EQ(gfx_qwait(20000), 0);
    EXPECT_EQ(gAlarm, 1);
    EXPECT_LT(time(nullptr) - start, 10);
    sigaction(SIGALRM, &old, nullptr);
}

// Real X input through the server. (The right-hand modifiers go by keycode: xdotool
// would press the left-hand one with them.)
TEST_F(Input, PointerAndButtonsFromTheServer) {
    testwin::RaiseWindow();
    QueueOnly({GFX_LEFTMOUSE, GFX_MIDDLEMOUSE, GFX_RIGHTMOUSE});
    gfx_tie(GFX_LEFTMOUSE, GFX_MOUSEX, GFX_MOUSEY);
    gfx_tie(GFX_RIGHTMOUSE, GFX_MOUSEX, GFX_MOUSEY);
    gfx_tie(GFX_MIDDLEMOUSE, GFX_MOUSEX, GFX_MOUSEY);
    int sx = testwin::kLeft + 123, sy = testwin::kTop + 45;
    ASSERT_EQ(testwin::Shell("xdotool mousemove --sync " + std::to_string(sx) + " " +
                             std::to_string(sy) + " click 3"),
              0);
    std::vector<Ev> ev = DrainCount(6);
    ASSERT_EQ(ev.size(), 6u);
    EXPECT_EQ(ev[0], (Ev{GFX_RIGHTMOUSE, 1}));
    EXPECT_EQ(ev[3], (Ev{GFX_RIGHTMOUSE, 0}));
    int x, y;
    ToWindow(ev[1].val, ev[2].val, &x, &y);
    EXPECT_EQ(x, 123);
    EXPECT_EQ(y, 45);
    // Motion while queued.
    gfx_qdevice(GFX_MOUSEX);
    gfx_qdevice(GFX_MOUSEY);
    ASSERT_EQ(testwin::Shell("xdotool mousemove --sync " + std::to_string(sx + 10) + " " +
                             std::to_string(sy + 20)),
              0);
    ev = DrainUntil([](const std::vector<Ev>&) {
        int wx, wy;
        ToWindow(gfx_getvaluator(GFX_MOUSEX), gfx_getvaluator(GFX_MOUSEY), &wx, &wy);
        return wx == 133 && wy == 65;
    });
    ASSERT_FALSE(ev.empty());
    ToWindow(gfx_getvaluator(GFX_MOUSEX), gfx_getvaluator(GFX_MOUSEY), &x, &y);
    EXPECT_EQ(x, 133);
    EXPECT_EQ(y, 65);
}

// The wheel: each notch from the server is one GFX_WHEEL event (up 1, down -1) with the
// pointer position in the valuators; the posting function gives one event per notch.
TEST_F(Input, WheelNotchesFromTheServerAndPosted) {
    testwin::RaiseWindow();
    QueueOnly({GFX_WHEEL, GFX_LEFTMOUSE});
    int sx = testwin::kLeft + 40, sy = testwin::kTop + 30;
    ASSERT_EQ(testwin::Shell("xdotool mousemove --sync " + std::to_string(sx) + " " + std::to_string(sy) +
                             " click 4 click 5 click 5"),
              0);
    EXPECT_EQ(DrainCount(3), (std::vector<Ev>{{GFX_WHEEL, 1}, {GFX_WHEEL, -1}, {GFX_WHEEL, -1}}));
    int x, y;
    ToWindow(gfx_getvaluator(GFX_MOUSEX), gfx_getvaluator(GFX_MOUSEY), &x, &y);
    EXPECT_EQ(x, 40);
    EXPECT_EQ(y, 30);
    gfx_postwheel(2, 5, 6);
    gfx_postwheel(0, 5, 6);
    EXPECT_EQ(Drain(0), (std::vector<Ev>{{GFX_WHEEL, 1}, {GFX_WHEEL, 1}}));
    ToWindow(gfx_getvaluator(GFX_MOUSEX), gfx_getvaluator(GFX_MOUSEY), &x, &y);
    EXPECT_EQ(x, 5);
    EXPECT_EQ(y, 6);

    // Tied to the pointer valuators, a notch carries where it happened even when the
    // pointer has moved on before the queue is read.
    gfx_tie(GFX_WHEEL, GFX_MOUSEX, GFX_MOUSEY);
    gfx_postwheel(1, 7, 8);
    gfx_postmotion(70, 80);
    const std::vector<Ev> tied = Drain(0);
    gfx_tie(GFX_WHEEL, 0, 0);
    ASSERT_EQ(tied.size(), 3u);
    EXPECT_EQ(tied[0], (Ev{GFX_WHEEL, 1}));
    ASSERT_EQ(tied[1].dev, GFX_MOUSEX);
    ASSERT_EQ(tied[2].dev, GFX_MOUSEY);
    ToWindow(tied[1].val, tied[2].val, &x, &y);
    EXPECT_EQ(x, 7);
    EXPECT_EQ(y, 8);
}

struct KeyCase {
    const char* xdotool;     // the xdotool command that presses it
    std::vector<Ev> expect;  // queued events, press then release
};

void PrintTo(const KeyCase& k, std::ostream* os) { *os << "xdotool " << k.xdotool; }

// Test names from the xdotool command: "key shift+a" -> "shift_a".
std::string KeyName(const ::testing::TestParamInfo<KeyCase>& info) {
    std::string s = info.param.xdotool, out;
    if (s.rfind("key ", 0) == 0) s = s.substr(4);
    for (char c : s) out += isalnum((unsigned char)c) ? c : '_';
    return out;
}

class Keys : public Input, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(Keys, KeyArrivesAsItsDevice) {
    testwin::RaiseWindow();
    static const int all[] = {
        GFX_KEYBD, GFX_LEFTARROWKEY, GFX_RIGHTARROWKEY, GFX_UPARROWKEY, GFX_DOWNARROWKEY,
        GFX_INSERTKEY, GFX_DELKEY, GFX_HOMEKEY, GFX_ENDKEY, GFX_PAGEUPKEY, GFX_PAGEDOWNKEY,
        GFX_PRINTSCREENKEY, GFX_NUMLOCKKEY, GFX_PAD0, GFX_PAD1, GFX_PAD2, GFX_PAD3, GFX_PAD4,
        GFX_PAD5, GFX_PAD6, GFX_PAD7, GFX_PAD8, GFX_PAD9, GFX_PADPERIOD, GFX_PADMINUS,
        GFX_PADPLUS, GFX_PADENTER, GFX_LEFTSHIFTKEY, GFX_RIGHTSHIFTKEY, GFX_CAPSLOCKKEY,
        GFX_LEFTALTKEY, GFX_RIGHTALTKEY, GFX_LEFTCTRLKEY, GFX_RIGHTCTRLKEY, GFX_F1KEY,
        GFX_F2KEY, GFX_F3KEY, GFX_F4KEY, GFX_F5KEY, GFX_F6KEY, GFX_F7KEY, GFX_F8KEY, GFX_F9KEY,
        GFX_F10KEY, GFX_F11KEY, GFX_F12KEY};
    for (int d : all) gfx_qdevice(d);
    testwin::FocusWindow();
    ASSERT_EQ(testwin::Shell(std::string("xdotool ") + GetParam().xdotool), 0);
    EXPECT_EQ(DrainCount(GetParam().expect.size()), GetParam().expect);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Keys,
    ::testing::Values(
        KeyCase{"key a", {{GFX_KEYBD, 'a'}}},
        KeyCase{"key shift+a",
                {{GFX_LEFTSHIFTKEY, 1}, {GFX_KEYBD, 'A'}, {GFX_LEFTSHIFTKEY, 0}}},
        KeyCase{"key ctrl+c", {{GFX_LEFTCTRLKEY, 1}, {GFX_KEYBD, 3}, {GFX_LEFTCTRLKEY, 0}}},
        KeyCase{"key Return", {{GFX_KEYBD, 13}}}, KeyCase{"key BackSpace", {{GFX_KEYBD, 8}}},
        KeyCase{"key Escape", {{GFX_KEYBD, 27}}}, KeyCase{"key Tab", {{GFX_KEYBD, 9}}},
        KeyCase{"key Left", {{GFX_LEFTARROWKEY, 1}, {GFX_LEFTARROWKEY, 0}}},
        KeyCase{"key Down", {{GFX_DOWNARROWKEY, 1}, {GFX_DOWNARROWKEY, 0}}},
        KeyCase{"key Insert", {{GFX_INSERTKEY, 1}, {GFX_INSERTKEY, 0}}},
        KeyCase{"key Delete", {{GFX_DELKEY, 1}, {GFX_DELKEY, 0}}},
        KeyCase{"key Home", {{GFX_HOMEKEY, 1}, {GFX_HOMEKEY, 0}}},
        KeyCase{"key End", {{GFX_ENDKEY, 1}, {GFX_ENDKEY, 0}}},
        KeyCase{"key Prior", {{GFX_PAGEUPKEY, 1}, {GFX_PAGEUPKEY, 0}}},
        KeyCase{"key Next", {{GFX_PAGEDOWNKEY, 1}, {GFX_PAGEDOWNKEY, 0}}},
        KeyCase{"key Print", {{GFX_PRINTSCREENKEY, 1}, {GFX_PRINTSCREENKEY, 0}}},
        KeyCase{"key Num_Lock Num_Lock",
                {{GFX_NUMLOCKKEY, 1}, {GFX_NUMLOCKKEY, 0}, {GFX_NUMLOCKKEY, 1},
                 {GFX_NUMLOCKKEY, 0}}},
        KeyCase{"key KP_End", {{GFX_PAD1, 1}, {GFX_PAD1, 0}}},
        KeyCase{"key KP_Begin", {{GFX_PAD5, 1}, {GFX_PAD5, 0}}},
        KeyCase{"key KP_Delete", {{GFX_PADPERIOD, 1}, {GFX_PADPERIOD, 0}}},
        KeyCase{"key KP_Add", {{GFX_PADPLUS, 1}, {GFX_PADPLUS, 0}}},
        KeyCase{"key KP_Subtract", {{GFX_PADMINUS, 1}, {GFX_PADMINUS, 0}}},
        KeyCase{"key KP_Enter", {{GFX_PADENTER, 1}, {GFX_PADENTER, 0}}},
        KeyCase{"keydown 62 keyup 62", {{GFX_RIGHTSHIFTKEY, 1}, {GFX_RIGHTSHIFTKEY, 0}}},
        KeyCase{"key Alt_L", {{GFX_LEFTALTKEY, 1}, {GFX_LEFTALTKEY, 0}}},
        KeyCase{"keydown 105 keyup 105", {{GFX_RIGHTCTRLKEY, 1}, {GFX_RIGHTCTRLKEY, 0}}},
        KeyCase{"key Caps_Lock Caps_Lock",
                {{GFX_CAPSLOCKKEY, 1}, {GFX_CAPSLOCKKEY, 0}, {GFX_CAPSLOCKKEY, 1},
                 {GFX_CAPSLOCKKEY, 0}}},
        KeyCase{"key F1", {{GFX_F1KEY, 1}, {GFX_F1KEY, 0}}},
        KeyCase{"key F12", {{GFX_F12KEY, 1}, {GFX_F12KEY, 0}}}),
    KeyName);

TEST_F(Input, ExposureQuitAndFocusFromTheServer) {
    testwin::RaiseWindow();
    QueueOnly({GFX_REDRAW, GFX_WINQUIT, GFX_INPUTCHANGE});
    // Something drawn, then covered and uncovered by another window: a REDRAW arrives,
    // and the picture is back on the screen without being drawn again.
    gfx_cpack(0x00FF00);
    gfx_rectfi(0, 0, 99, 99);
    gfx_gflush();
    Drain(100);
    testwin::CoverAndUncover(testwin::kLeft, testwin::kTop, 200, 200);
    std::vector<Ev> ev = DrainFor(Ev{GFX_REDRAW, 1});
    EXPECT_NE(std::find(ev.begin(), ev.end(), Ev{GFX_REDRAW, 1}), ev.end());
    EXPECT_EQ(testwin::ScreenPixel(testwin::kLeft + 50, testwin::kTop + 50), 0x00FF00u);
    EXPECT_EQ(testwin::ScreenPixel(testwin::kLeft + 150, testwin::kTop + 50), 0x000000u);

    // Resized by the X server (a window manager would do it): a REDRAW, the new size, and
    // the picture kept at the window's top left.
    testwin::Resize(300, 200);
    ev = DrainFor(Ev{GFX_REDRAW, 1});
    EXPECT_NE(std::find(ev.begin(), ev.end(), Ev{GFX_REDRAW, 1}), ev.end());
    int w, h;
    gfx_getsize(&w, &h);
    EXPECT_EQ(w, 300);
    EXPECT_EQ(h, 200);
    EXPECT_EQ(testwin::Pixel(50, 50), 0x00FF00u);
    EXPECT_EQ(testwin::Pixel(150, 50), 0u);
    gfx_reshapeviewport();
    gfx_ortho2(0, 300, 200, 0);
    gfx_cpack(0x0000FF);
    gfx_rectfi(299, 199, 299, 199);  // the new bottom-right pixel
    gfx_gflush();
    EXPECT_EQ(testwin::ScreenPixel(testwin::kLeft + 299, testwin::kTop + 199), 0x0000FFu);
    testwin::Resize(testwin::kW, testwin::kH);
    DrainFor(Ev{GFX_REDRAW, 1});

    testwin::SendDeleteWindow();
    ev = DrainFor(Ev{GFX_WINQUIT, 1});
    EXPECT_EQ(std::count(ev.begin(), ev.end(), Ev{GFX_WINQUIT, 1}), 1);
    for (const Ev& e : ev) EXPECT_TRUE(e.dev == GFX_WINQUIT || e.dev == GFX_REDRAW) << e.dev;

    testwin::FocusWindow();
    ev = DrainFor(Ev{GFX_INPUTCHANGE, 1});
    EXPECT_NE(std::find(ev.begin(), ev.end(), Ev{GFX_INPUTCHANGE, 1}), ev.end());
}

TEST_F(Input, SwapExchangesTheBuffersAndOnlyTheFrontIsShown) {
    testwin::RaiseWindow();
    const uint32_t kRed = 0x0000FF, kGreen = 0x00FF00, kBlue = 0xFF0000;
    // Front red, back green; drawing into the back leaves the screen alone.
    gfx_cpack(kRed);
    gfx_rectfi(0, 0, 9, 9);
    gfx_frontbuffer(0);
    gfx_backbuffer(1);
    gfx_cpack(kGreen);
    gfx_rectfi(0, 0, 9, 9);
    gfx_gflush();
    EXPECT_EQ(testwin::ScreenPixel(testwin::kLeft + 5, testwin::kTop + 5), kRed);
    gfx_swapbuffers();
    gfx_gflush();
    EXPECT_EQ(testwin::ScreenPixel(testwin::kLeft + 5, testwin::kTop + 5), kGreen);
    EXPECT_EQ(testwin::Pixel(5, 5), kRed);  // the back buffer now holds the old front
    gfx_frontbuffer(1);
    gfx_backbuffer(0);
    EXPECT_EQ(testwin::Pixel(5, 5), kGreen);
    // Both buffers at once.
    gfx_backbuffer(1);
    gfx_cpack(kBlue);
    gfx_rectfi(0, 0, 9, 9);
    gfx_swapbuffers();
    gfx_backbuffer(0);
    EXPECT_EQ(testwin::Pixel(5, 5), kBlue);
    gfx_swapbuffers();
    EXPECT_EQ(testwin::Pixel(5, 5), kBlue);
}

// Without a display the window cannot open, and says so once.
TEST(InputNoDisplay, WinopenFailsAndReports) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            testwin::ErrorCatcher errs;
            gfx_winclose();
            setenv("DISPLAY", ":4711", 1);
            int r = gfx_winopen("none");
            long w = gfx_getgdesc(GFX_GD_XPMAX);
            bool ok = r == -1 && w == -1 && errs.codes == std::vector<int>{ERR_GFX_DISPLAY};
            exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace

TEST_F(Input, DrawingInPartOfTheWindowShowsThatPartAndKeepsTheRest) {
    testwin::RaiseWindow();
    auto screen = [](int x, int y) { return testwin::ScreenPixel(testwin::kLeft + x, testwin::kTop + y); };
    gfx_cpack(0xFF0000);
    gfx_rectfi(0, 0, testwin::kW - 1, testwin::kH - 1);
    gfx_gflush();
    EXPECT_EQ(screen(200, 150), 0xFF0000u);
    // Two small masks, far apart: both show (the copied part is their union), the rest
    // of the window keeps what was shown before.
    gfx_scrmask(10, 10, 20, 20);
    gfx_cpack(0x0000FF);
    gfx_rectfi(0, 0, testwin::kW - 1, testwin::kH - 1);
    gfx_scrmask(100, 60, 10, 10);
    gfx_cpack(0x00FF00);
    gfx_rectfi(0, 0, testwin::kW - 1, testwin::kH - 1);
    gfx_gflush();
    EXPECT_EQ(screen(15, 15), 0x0000FFu);
    EXPECT_EQ(screen(105, 65), 0x00FF00u);
    EXPECT_EQ(screen(60, 40), 0xFF0000u);
    EXPECT_EQ(screen(300, 250), 0xFF0000u);
    // The bottom-right corner: the y flip of the copied rectangle.
    gfx_scrmask(testwin::kW - 5, testwin::kH - 5, 5, 5);
    gfx_cpack(0xFFFFFF);
    gfx_rectfi(0, 0, testwin::kW - 1, testwin::kH - 1);
    gfx_gflush();
    EXPECT_EQ(screen(testwin::kW - 1, testwin::kH - 1), 0xFFFFFFu);
    EXPECT_EQ(screen(testwin::kW - 6, testwin::kH - 6), 0xFF0000u);
    gfx_viewport(0, 0, testwin::kW, testwin::kH);
}
