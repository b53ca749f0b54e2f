// The window manager on a real display: clipping and exposure checked by reading
// pixels back, input posted into the layer's queue and routed through GetEvents,
// outline moves, keyboard translation, timers on idle ticks, redraw coalescing,
// dials and fonts made from X11 fonts. Fails when no display can be opened.
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "toolkit/colors.h"
#include "toolkit/fontman.h"
#include "platform/gfx.h"
#include "toolkit/libdir.h"
#include "toolkit/tests/tkfixture.h"

namespace {

// Packed colours with red in the low byte and blue in the high byte, matching what Pixel returns
// for window backgrounds.
const uint32_t kRed = 0x0000FF, kBlue = 0xFF0000, kGreen = 0x00FF00, kWhite = 0xFFFFFF;

// Reads back the single pixel at screen (x, y) as a 1x1 rectangle and masks off the top byte, so
// only the 24 colour bits are compared. Callers run gfx_finish first so that pending drawing has
// reached the screen.
uint32_t Pixel(int x, int y) {
    uint32_t p = 0;
    gfx_lrectread(x, y, x, y, &p);
    return p & 0xFFFFFF;
}

// Each test starts on a newly opened window manager, with an empty event log and a mapped and
// pumped root window. Each test ends with WM_Shutdown, so no window or focus outlives its test.
class Display : public ::testing::Test {
protected:
    void SetUp() override {
        evLog.clear();
        // The library directory lives under the test output tree. When mkdir fails because the
        // directory already exists, nothing is lost, since only the path handed to TK_SetLibDir
        // matters.
        const std::string lib = std::string(KELMO_TEST_OUT_DIR) + "/lib/";
        mkdir(lib.c_str(), 0755);
        TK_SetLibDir(lib.c_str());
        // An X server resets when its last client leaves (the previous test, or the
        // previous test process) and refuses connections for that moment: try for a
        // few seconds before calling the display missing.
        int failed = 1;
        std::string err;
        // There are up to 50 attempts, 100 ms apart, which is about five seconds. err is
        // overwritten on each attempt, so the failure message carries only the last attempt's
        // stderr.
        for (int attempt = 0; attempt < 50 && failed; attempt++) {
            if (attempt) usleep(100000);
            testing::internal::CaptureStderr();  // "Using default color palette.", refusals
            InitPosition(-1, -1, 0, 0);
            InitGL();
            failed = InitWinMan(WF_NOTITLE, "toolkit test");
            err = testing::internal::GetCapturedStderr();
        }
        ASSERT_EQ(failed, 0) << "no display: the window manager cannot start\n" << err;
        // The capture starts only after start-up succeeded, so messages from failed attempts never
        // reach a test's reports.
        capture.reset(new ReportCapture());
        // Mapping the root and pumping handles its first exposure, so tests start from a drawn
        // desktop in SYSCLR[0].
        MapRootWindow();
        Pump();
    }
    void TearDown() override {
        // The window manager is shut down while the capture still exists, so reports made during
        // shutdown are still collected.
        WM_Shutdown();
        capture.reset();
    }
    std::unique_ptr<ReportCapture> capture;
    // Handles everything queued now.
    static void Pump() {
        // Each GetEvents(2) call handles one step. The cap of 1000 ends the loop even if handling
        // keeps queueing new events.
        for (int i = 0; i < 1000 && gfx_qtest(); i++) GetEvents(2);
    }
    static WINDOW* Top(const char* name, int x, int y, int w, int h, uint32_t bg, int flags = WF_NOTITLE,
                       int border = 0, const char* title = nullptr) {
        // The background is set before AddWindow and MapWindow, so the very first exposure already
        // paints it.
        WINDOW* win = MakeRecWindow(name, x, y, w, h, flags, border, title);
        win->bgColor = bg;
        AddWindow(win);
        MapWindow(win);
        return win;
    }
};

// Fills far beyond its interior: only its visible parts may change.
int Greedy(int event, WINDOW* w, void* data) {
    // Every event except the draw is passed on to RecFunc unchanged.
    if (event != WE_DRAW) return RecFunc(event, w, data);
    SETcolorPacked(kGreen, 1);
    // The rectangle is 4000 pixels across and centred on the window's origin, far larger than the
    // window. Any green pixel outside the window's visible parts therefore means clipping failed.
    gfx_rectfi(-2000, -2000, 2000, 2000);
    return 0;
}

// Text starting at its left edge, in white with the built-in font.
int Texter(int event, WINDOW* w, void* data) {
    if (event != WE_DRAW) return RecFunc(event, w, data);
    // The text is drawn at x 2 from the window's left edge, so it begins under whatever covers
    // that edge.
    FM_DevDrawText("MMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMM", 0, int(kWhite), 2, 30);
    return 0;
}

// a spans 100..299 and b spans 150..349 on both axes. Mapping a again makes the greedy window draw
// while b lies on top of it.
TEST_F(Display, DrawingStaysInsideVisibleRectanglesAndClosingRepaintsUnderneath) {
    WINDOW* a = Top("a", 100, 100, 200, 200, kRed);
    a->eventFunc = Greedy;
    WINDOW* b = Top("b", 150, 150, 200, 200, kBlue);
    MapWindow(a);  // redraw the greedy one under b
    gfx_finish();
    // (120,120) lies in a only, (200,200) lies in both windows, and (340,340) lies in b only.
    // (360,360) lies in neither, and (99,99) is one pixel left of and above a.
    EXPECT_EQ(Pixel(120, 120), kGreen);
    EXPECT_EQ(Pixel(200, 200), kBlue) << "the lower window drew into the higher one";
    EXPECT_EQ(Pixel(340, 340), kBlue);
    EXPECT_EQ(Pixel(360, 360), SYSCLR[0]);
    EXPECT_EQ(Pixel(99, 99), SYSCLR[0]) << "nothing outside the frame";

    // Closing b exposes 150..349. a repaints its share up to 299, and the desktop repaints the
    // rest, for example (320,320) and (340,160), which lie right of a.
    CloseWindow(b, 1);
    gfx_finish();
    EXPECT_EQ(Pixel(200, 200), kGreen) << "the lower window repaints what it uncovered";
    EXPECT_EQ(Pixel(299, 299), kGreen);
    EXPECT_EQ(Pixel(320, 320), SYSCLR[0]) << "the desktop shows where nothing lies";
    EXPECT_EQ(Pixel(340, 160), SYSCLR[0]);
}

TEST_F(Display, OverlayWindowsKeepTheirColoursInThePopUpMode) {
    // The frame starts at 100 with a 2-pixel border. So x 100 hits the left border, (250,105) hits
    // the bar, and (150,170) lies in the interior.
    WINDOW* m = Top("menu", 100, 100, 200, 100, kGreen, WF_OVERLAY, 2, "Menu");
    m->border->color = kRed;
    MapWindow(m);
    gfx_finish();
    EXPECT_EQ(Pixel(150, 170), kGreen);
    EXPECT_EQ(Pixel(100, 150), kRed);
    EXPECT_EQ(Pixel(250, 105), kWhite) << "title bar";
    CloseWindow(m, 1);
    gfx_finish();
    // After closing, the interior point shows the desktop again.
    EXPECT_EQ(Pixel(150, 170), SYSCLR[0]);
}

TEST_F(Display, TextStartingUnderACoveringWindowShowsInTheVisiblePart) {
    // c covers x 500..899 and y 100..159. The cover is added later and stays on top; it spans x
    // 480..579 and y 90..169, hiding c's leftmost 80 pixels.
    WINDOW* c = Top("c", 500, 100, 400, 60, kBlue);
    c->eventFunc = Texter;
    Top("cover", 480, 90, 100, 80, kRed);
    MapWindow(c);
    gfx_finish();
    // Counts white pixels right of the cover in rows 115..134, which is about y 30 within c. More
    // than 50 means the letters past the cover were drawn even though the string began hidden.
    int white = 0;
    for (int x = 580; x < 900; x++)
        for (int y = 115; y < 135; y++) white += Pixel(x, y) == kWhite;
    EXPECT_GT(white, 50);
    // Every 7th pixel across the cover's row must stay red, because text starting beneath the
    // cover must not draw over it.
    for (int x = 480; x < 580; x += 7) EXPECT_EQ(Pixel(x, 125), kRed);
}

int Spaced(int event, WINDOW* w, void* data) {
    if (event != WE_DRAW) return RecFunc(event, w, data);
    // Drawn at x 0 in a window with no border, so a text x equals screen x minus 100.
    FM_DevDrawText("M M M M M", 0, int(kWhite), 0, 30);
    return 0;
}

TEST_F(Display, SpacesAdvanceInsideAString) {
    WINDOW* w = Top("w", 100, 100, 300, 60, kBlue);
    w->eventFunc = Spaced;
    MapWindow(w);
    gfx_finish();
    int rightmost = -1;
    for (int x = 100; x < 400; x++)
        for (int y = 110; y < 135; y++)
            if (Pixel(x, y) == kWhite) rightmost = x;
    int width = 0, h = 0;
    // The width of four letters and four spaces is where the fifth M starts. If spaces added no
    // advance, the rightmost white pixel would fall short of 100 plus this width.
    FM_GetTextSize("M M M M ", 0, &width, &h);
    EXPECT_GE(rightmost, 100 + width) << "the last M starts after four letters and four spaces";
}

TEST_F(Display, PressAndReleaseReachTheWindowUnderThePointerInInteriorCoordinates) {
    // Flags 0, border 3 and a title make a framed window. k and label are children placed at
    // interior (10,40) and (150,40).
    WINDOW* w = Top("w", 200, 200, 300, 200, 0x808080, 0, 3, "Routing");
    WINDOW* k = MakeRecWindow("k", 10, 40, 100, 50);
    AddSubWindow(w, k);
    WINDOW* label = MakeRecWindow("label", 150, 40, 100, 50);
    // Clearing takeButtons on the label's record lets presses on it pass up to w, as checked
    // below.
    const_cast<WinRec*>(RecOf(label))->takeButtons = 0;
    AddSubWindow(w, label);
    MapWindow(w);
    Pump();
    evLog.clear();

    // Positions are posted in screen coordinates offset from k's interior origin. The expected
    // event coordinates are therefore just the offsets.
    const int kx = k->inner.x, ky = k->inner.y;
    gfx_postmouse(GFX_LEFTMOUSE, 1, kx + 5, ky + 6);
    Pump();
    // Two motions are queued before a single Pump. The first track event carries the later x of 8,
    // so no track at x 7 comes before it.
    gfx_postmotion(kx + 7, ky + 9);
    gfx_postmotion(kx + 8, ky + 10);
    Pump();
    gfx_postmouse(GFX_LEFTMOUSE, 0, kx + 9, ky + 11);
    Pump();
    auto down = EventsOf("k", WE_LEFT_DOWN);
    ASSERT_EQ(down.size(), 1u);
    EXPECT_EQ(down[0].x, 5);
    EXPECT_EQ(down[0].y, 6);
    // In each log record, w holds the window part and h holds the modifier mask; here the
    // left-button bit is set while the button is pressed.
    EXPECT_EQ(down[0].w, WP_CONTENT);
    EXPECT_EQ(down[0].h & KM_LEFTBUTTON, KM_LEFTBUTTON);
    auto tracks = EventsOf("k", WE_LEFT_TRACK);
    ASSERT_GE(tracks.size(), 2u);
    EXPECT_EQ(tracks[0].x, 8) << "queued motion coalesced into one track event";
    auto up = EventsOf("k", WE_LEFT_UP);
    ASSERT_EQ(up.size(), 1u);
    EXPECT_EQ(up[0].x, 9);
    EXPECT_EQ(up[0].y, 11);

    // A press on the label climbs to the dialog window.
    evLog.clear();
    gfx_postmouse(GFX_RIGHTMOUSE, 1, label->inner.x + 1, label->inner.y + 2);
    gfx_postmouse(GFX_RIGHTMOUSE, 0, label->inner.x + 1, label->inner.y + 2);
    Pump();
    ASSERT_EQ(EventsOf("w", WE_RIGHT_DOWN).size(), 1u);
    // The press is reported in w's interior coordinates, that is, screen x minus w->inner.x.
    EXPECT_EQ(EventsOf("w", WE_RIGHT_DOWN)[0].x, label->inner.x + 1 - w->inner.x);
    EXPECT_EQ(EventsOf("w", WE_RIGHT_UP).size(), 1u);

    // A release without a recorded press is dropped.
    evLog.clear();
    // A middle-button release with no middle press before it.
    gfx_postmouse(GFX_MIDDLEMOUSE, 0, kx + 1, ky + 1);
    Pump();
    EXPECT_TRUE(EventsOf("k", WE_MIDDLE_UP).empty());
    EXPECT_EQ(gfx_qtest(), 0) << "its tied positions went with it";
}

// Motion with no button: nothing at all without a hover window (not even queued);
// with one, a burst gives it one event at the latest position, leaving its content
// (onto another window, or a window in front of it) one event without a position, and
// a press in between is tracked as ever.
TEST_F(Display, MotionWithoutAButtonGoesToTheHoverWindowAloneLatestOnly) {
    // view spans 0..399; other spans x 500..699 and y 0..199; cover spans 300..499 on both axes
    // and overlaps view's lower-right corner. Neither other window is the hover window, so neither
    // may get WE_HOVER.
    WINDOW* view = Top("view", 0, 0, 400, 400, 0x404040);
    Top("other", 500, 0, 200, 200, 0x808080);
    Top("cover", 300, 300, 200, 200, 0x808080);
    Pump();
    evLog.clear();
    auto hovers = [](const char* name) { return EventsOf(name, WE_HOVER); };

    gfx_postmotion(50, 50);
    // Checked before Pump: the motion was not even queued.
    EXPECT_EQ(gfx_qtest(), 0) << "no motion queued between presses without a hover window";
    Pump();
    EXPECT_TRUE(hovers("view").empty());

    WM_SetHoverWindow(view);
    // The burst is (10,11), (20,21) and (30,31). It gives one event at the last position, in
    // view's interior coordinates, with w 1 marking a position.
    for (int i = 1; i <= 3; i++) gfx_postmotion(10 * i, 10 * i + 1);
    Pump();
    ASSERT_EQ(hovers("view").size(), 1u) << "one event for the burst";
    EXPECT_EQ(hovers("view")[0].x, 30 - view->inner.x);
    EXPECT_EQ(hovers("view")[0].y, 31 - view->inner.y);
    EXPECT_EQ(hovers("view")[0].w, 1);

    // Each row is one motion, pumped on its own with the log cleared, so events and over describe
    // only that move.
    struct Step {
        const char* where;
        int x, y;
        int events;  // WE_HOVER the view gets
        int over;    // the last one's: 1 a position, 0 left
    } steps[] = {
        {"onto another window", 600, 50, 1, 0},
        {"on over it", 610, 60, 0, 0},
        {"the view under a window in front", 350, 350, 0, 0},
        {"back on the view", 40, 40, 1, 1},
        {"out of the program window", -20, 40, 1, 0},
        {"back again", 45, 40, 1, 1},
    };
    // Leaving view for other gives one event with w 0. Later moves outside view give none until
    // the pointer returns, as at (350,350), where cover lies on top of view. Going out of the
    // program window at x -20 also counts as leaving.
    for (const Step& st : steps) {
        SCOPED_TRACE(st.where);
        evLog.clear();
        gfx_postmotion(st.x, st.y);
        Pump();
        ASSERT_EQ(int(hovers("view").size()), st.events);
        if (st.events) { EXPECT_EQ(hovers("view").back().w, st.over); }
        EXPECT_TRUE(hovers("other").empty() && hovers("cover").empty());
    }

    // A drag is tracked as before, without hovering; the view gets the press.
    evLog.clear();
    // A left drag from (60,60): motion while the button is down becomes WE_LEFT_TRACK for view
    // instead of hover.
    gfx_postmouse(GFX_LEFTMOUSE, 1, 60, 60);
    Pump();
    gfx_postmotion(70, 70);
    Pump();
    gfx_postmouse(GFX_LEFTMOUSE, 0, 70, 70);
    Pump();
    EXPECT_FALSE(EventsOf("view", WE_LEFT_TRACK).empty());
    EXPECT_TRUE(hovers("view").empty());
    gfx_postmotion(80, 80);
    Pump();
    EXPECT_EQ(hovers("view").size(), 1u) << "hovering again after the release";

    // Clearing the hover window stops button-less motion from being queued at all, as at the
    // start.
    WM_SetHoverWindow(nullptr);
    evLog.clear();
    gfx_postmotion(90, 90);
    EXPECT_EQ(gfx_qtest(), 0) << "off again";
    Pump();
    EXPECT_TRUE(hovers("view").empty());
}

TEST_F(Display, AModalWindowIgnoresClicksOutside) {
    Top("main", 0, 0, 800, 800, 0x404040);
    WINDOW* dlg = Top("dlg", 300, 300, 200, 100, 0x808080);
    // With the event focus pushed onto dlg, the presses at (50,50) on main are dropped and those
    // at (350,350) inside dlg are delivered.
    PushEventFocus(dlg);
    evLog.clear();
    gfx_postmouse(GFX_LEFTMOUSE, 1, 50, 50);
    gfx_postmouse(GFX_LEFTMOUSE, 0, 50, 50);
    gfx_postmouse(GFX_LEFTMOUSE, 1, 350, 350);
    gfx_postmouse(GFX_LEFTMOUSE, 0, 350, 350);
    Pump();
    EXPECT_TRUE(EventsOf("main", WE_LEFT_DOWN).empty());
    EXPECT_TRUE(EventsOf("main", WE_LEFT_UP).empty());
    EXPECT_EQ(EventsOf("dlg", WE_LEFT_DOWN).size(), 1u);
    EXPECT_EQ(EventsOf("dlg", WE_LEFT_UP).size(), 1u);
    // Pops the focus pushed above, so the focus stack is balanced again before shutdown.
    PopEventFocus();
}

TEST_F(Display, TitleDragShowsAnOutlineAndPutsThePixelsBack) {
    // The frame spans 100..399 by 100..299. The press at (200,112) lands in the title bar, 12
    // pixels below the frame top.
    WINDOW* w = Top("w", 100, 100, 300, 200, 0x808080, 0, 3, "Drag me");
    Pump();
    const int px = 200, py = 112;
    gfx_postmouse(GFX_LEFTMOUSE, 1, px, py);
    Pump();
    // Moving by (300,400) puts the outline's frame at (400,500), and the outline is drawn one
    // pixel inside it at (401,501). The checks sample 50 pixels along its top edge and its left
    // edge.
    gfx_postmotion(px + 300, py + 400);
    Pump();
    gfx_finish();
    // The outline (yellow by default) runs one pixel inside the new frame.
    const int ox = 100 + 300 + 1, oy = 100 + 400 + 1;
    EXPECT_EQ(Pixel(ox + 50, oy), SYSCLR[3]);
    EXPECT_EQ(Pixel(ox, oy + 50), SYSCLR[3]);
    EXPECT_EQ(w->frame.x, 100) << "the window itself moves on release";
    // Ten more pixels each way redraw the outline at (411,511), so (451,501) must be desktop
    // again.
    gfx_postmotion(px + 310, py + 410);
    Pump();
    gfx_finish();
    EXPECT_EQ(Pixel(ox + 50, oy), SYSCLR[0]) << "the old outline is gone";
    // On release the frame takes the last offset: x 100 + 310 and y 100 + 410.
    gfx_postmouse(GFX_LEFTMOUSE, 0, px + 310, py + 410);
    Pump();
    gfx_finish();
    EXPECT_EQ(w->frame.x, 410);
    EXPECT_EQ(w->frame.y, 510);
    // (150,150) was inside the old frame. (500,650) is inside the new frame, which spans 410..709
    // by 510..709.
    EXPECT_EQ(Pixel(150, 150), SYSCLR[0]) << "the old place shows the desktop";
    EXPECT_EQ(Pixel(500, 650), 0x808080u);
}

TEST_F(Display, KeyboardKeypadFunctionAndModifierKeysReachTheFocus) {
    WINDOW* f = Top("f", 10, 10, 100, 100, 0x808080);
    PushKBFocus(f);
    evLog.clear();
    // Queued in order: q, keypad 7 press and release, F3 press, left shift press, Q, shift
    // release, delete press. Of these, only q, 7 and Q become typed keys.
    gfx_postchar('q');
    gfx_qenter(GFX_PAD7, 1);
    gfx_qenter(GFX_PAD7, 0);
    gfx_qenter(GFX_F3KEY, 1);
    gfx_qenter(GFX_LEFTSHIFTKEY, 1);
    gfx_postchar('Q');
    gfx_qenter(GFX_LEFTSHIFTKEY, 0);
    gfx_qenter(GFX_DELKEY, 1);
    Pump();
    auto keys = EventsOf("f", WE_KEY);
    ASSERT_EQ(keys.size(), 3u);
    EXPECT_EQ(keys[0].x, 'q');
    EXPECT_EQ(keys[1].x, '7') << "the keypad types on release while in character mode";
    EXPECT_EQ(keys[2].x, 'Q');
    EXPECT_EQ(keys[2].h & KM_SHIFT, KM_SHIFT);
    auto fk = EventsOf("f", WE_FKEY);
    ASSERT_EQ(fk.size(), 1u);
    // F3 arrives as x 2, with y 1, the value queued with the press.
    EXPECT_EQ(fk[0].x, 2);
    EXPECT_EQ(fk[0].y, 1);
    // The shift press and the shift release each give one WE_MODIFIER.
    EXPECT_EQ(EventsOf("f", WE_MODIFIER).size(), 2u);
    auto ed = EventsOf("f", WE_EDITKEY);
    ASSERT_EQ(ed.size(), 1u);
    EXPECT_EQ(ed[0].x, 6);

    // Num lock switched off: the keypad becomes arrows and editing keys.
    evLog.clear();
    gfx_qenter(GFX_NUMLOCKKEY, 1);  // on (the start-up character mode ends)
    gfx_qenter(GFX_NUMLOCKKEY, 0);
    gfx_qenter(GFX_NUMLOCKKEY, 1);  // off
    gfx_qenter(GFX_NUMLOCKKEY, 0);
    // With num lock off, the three keypad presses give no typed key, exactly one WE_ARROW and
    // exactly one WE_EDITKEY.
    gfx_qenter(GFX_PAD8, 1);
    gfx_qenter(GFX_PAD3, 1);
    gfx_qenter(GFX_PAD5, 1);
    Pump();
    EXPECT_TRUE(EventsOf("f", WE_KEY).empty());
    auto ar = EventsOf("f", WE_ARROW);
    ASSERT_EQ(ar.size(), 1u);
    EXPECT_EQ(ar[0].x, 3);
    ASSERT_EQ(EventsOf("f", WE_EDITKEY).size(), 1u);
    EXPECT_EQ(EventsOf("f", WE_EDITKEY)[0].x, 10);
}

// Counts calls of StopAfter. It is a global, so the test resets it before use.
int ticks = 0;
int StopAfter(int, WINDOW*, void*) {
    ticks++;
    // Ending the loop from the timer callback is what lets GetEvents(0) below return.
    ExitGetEvents();
    return 0;
}

TEST_F(Display, TimersTickOnIdleStepsOnly) {
    WINDOW* w = Top("w", 10, 10, 50, 50, 0x808080);
    ticks = 0;
    // A timer on w with count 3 and TM_DELETE. It is counted down on idle steps only.
    TIMER* t = AddTimer(w, StopAfter, nullptr, 0, 3, TM_DELETE);
    // Each step gets fresh input first, so none of the 50 steps is idle.
    for (int i = 0; i < 50; i++) {
        gfx_postchar('x');
        GetEvents(2);
    }
    EXPECT_EQ(t->count, 3) << "no idle step while input kept arriving";
    GetEvents(0);  // returns once the timer has run out and asked the loop to end
    // ticks of 1 together with no timer left shows that the callback ran once and the timer was
    // deleted with it.
    EXPECT_EQ(ticks, 1);
    EXPECT_EQ(TimerCount(), 0) << "a one-shot timer deletes itself";
}

int redraws = 0;
void CountRedraw(int, int) { redraws++; }

TEST_F(Display, ABurstOfRedrawRequestsGivesOneRedraw) {
    // The redraw hook is replaced through the dispatch table before the burst is queued.
    WM_Dispatch().EM_RedrawFunc = CountRedraw;
    redraws = 0;
    for (int i = 0; i < 5; i++) gfx_qenter(GFX_REDRAW, 1);
    // Steps until the first redraw arrives or five seconds pass, then takes five more steps, so
    // that a second redraw from the burst would be counted.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (redraws == 0 && std::chrono::steady_clock::now() < until) GetEvents(2);
    for (int i = 0; i < 5; i++) GetEvents(2);
    EXPECT_EQ(redraws, 1);
    EXPECT_EQ(gfx_qtest(), 0) << "the rest of the burst was dropped";
}

std::vector<DIAL_REC> dials;
// Copies each dial record into dials, so the values stay available after the handler returns.
// Returns 1 for every event.
int RecordDial(int event, WINDOW*, void* data) {
    if (event == WE_DIAL) dials.push_back(*static_cast<DIAL_REC*>(data));
    return 1;
}

TEST_F(Display, DialValuesAreScaledChangesClampedToTheLimits) {
    dials.clear();
    WM_Dispatch().EM_DialEventFunc = RecordDial;
    // Dial 0 is moved to 30 and then to 20, and dial 3 to 5; the events are handled in queue
    // order.
    gfx_qenter(GFX_DIAL0, 30);
    gfx_qenter(GFX_DIAL0, 20);
    gfx_qenter(GFX_DIAL3, 5);
    Pump();
    ASSERT_EQ(dials.size(), 3u);
    EXPECT_FLOAT_EQ(dials[0].value, 30.0f);
    EXPECT_FLOAT_EQ(dials[1].value, 0.0f) << "lower limit, not 20";
    EXPECT_EQ(dials[2].dial, 3);
    // Dial 3 given 5 is expected at -40000 + 20, so its reported value is not the raw one either.
    EXPECT_FLOAT_EQ(dials[2].value, -40000.0f + 20.0f);
}

int quits = 0;
// An application's quit function decides: this one asks for the loop to end on the
// second request only (the first answered "No").
void QuitOnSecond() {
    if (++quits == 2) ExitGetEvents();
}

TEST_F(Display, WindowQuitRequestEndsTheLoop) {
    // With no quit function, the quit request alone ends GetEvents(0).
    WM_Dispatch().EM_QuitFunc = nullptr;
    gfx_qenter(GFX_WINQUIT, 1);
    GetEvents(0);  // returns: without a quit function the request ends the loop

    WM_Dispatch().EM_QuitFunc = QuitOnSecond;
    quits = 0;
    gfx_qenter(GFX_WINQUIT, 1);
    gfx_qenter(GFX_WINQUIT, 1);
    // A key is queued after both quit requests. Reading it back afterwards shows the loop stopped
    // before reaching it.
    gfx_qenter(GFX_KEYBD, 'a');
    GetEvents(0);
    EXPECT_EQ(quits, 2);
    short v = 0;
    EXPECT_EQ(gfx_qread(&v), GFX_KEYBD) << "the loop ended at the second request";
}

TEST_F(Display, FontsAreMadeFromX11FontsAndDrawTitles) {
    // An X11 font name pattern from which FM_LoadFont makes the library font HELV14. stderr is
    // captured so it can be shown if the load fails.
    const char* xname = "-*-helvetica-bold-r-*-*-14-*-100-100-*-*-*-*";
    testing::internal::CaptureStderr();
    const int n = FM_LoadFont("HELV14", xname);
    const std::string err = testing::internal::GetCapturedStderr();
    ASSERT_GT(n, 0) << err;
    // The new font file is written under the library directory set in SetUp.
    const std::string file = TK_LibDir() + "hi_res/HELV14";
    struct stat st;
    EXPECT_EQ(stat(file.c_str(), &st), 0) << "the font file was made under hi_res/";
    EXPECT_GT(fontTable[n].height, 8);
    EXPECT_EQ(fontTable[n].fixedWidth, 0) << "helvetica is proportional";
    int wi = 0, wm = 0, h = 0;
    FM_GetTextSize("iiii", n, &wi, &h);
    FM_GetTextSize("MMMM", n, &wm, &h);
    EXPECT_LT(wi, wm);

    WINDOW* w = Top("w", 100, 100, 300, 150, 0x808080, 0, 3, "Title text");
    SetWinTitle(w, nullptr, n, -1);
    MapWindow(w);
    gfx_finish();
    // Counts pure black pixels over the title band, at x 100..299 and rows 101..123.
    int dark = 0;
    for (int x = 100; x < 300; x++)
        for (int y = 101; y < 124; y++) dark += Pixel(x, y) == 0;
    EXPECT_GT(dark, 30) << "black title text on the white bar";
    // Drops this test's use of the font loaded above.
    FM_DeleteFont(n);
}

}  // namespace
