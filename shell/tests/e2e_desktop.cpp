// End to end: Kelmo as a desktop window, in the real binary with real X input. The
// program window is resized and the view follows; every dialog of the dialog table
// opens on the screen without hiding another, and one the user moved reopens where it
// was left; the keys of the view and the menus' shortcuts work; under a real window
// manager (openbox, on a display of the test's own) the close button asks the Quit
// question and the title names the current object.
#include <gtest/gtest.h>

#include <X11/Xatom.h>

#include <cstdio>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "shell/dialogtable.h"
#include "shell/tests/e2e_harness.h"

using namespace e2e;

namespace {

Rect Frame(const std::string& line, const char* key = "frame") {
    std::smatch m;
    if (!std::regex_search(line, m, std::regex(std::string(key) + R"(=(-?\d+),(-?\d+),(\d+),(\d+))"))) return Rect{};
    return Rect{std::stoi(m[1]), std::stoi(m[2]), std::stoi(m[3]), std::stoi(m[4])};
}

// The view window's interior (program-window pixels): the window holding the menu bar.
Rect ViewInner(const std::string& state) {
    std::istringstream in(state);
    std::string line, lastTop;
    while (std::getline(in, line)) {
        if (line.rfind("W 1 ", 0) == 0) lastTop = line;
        if (line.find("mitem \" File\"") != std::string::npos) return Frame(lastTop, "inner");
    }
    return Rect{};
}

// The program window's size ("S ... size=w,h").
Point Size(const std::string& state) {
    std::smatch m;
    if (std::regex_search(state, m, std::regex(R"(\bsize=(\d+),(\d+))"))) return Point{std::stoi(m[1]), std::stoi(m[2])};
    return Point{};
}

struct Dialog {
    std::string title;
    Rect frame;
};

// The dialogs shown: titled windows at the top of the tree, mapped and not closed.
std::vector<Dialog> Dialogs(const std::string& state) {
    std::vector<Dialog> out;
    std::istringstream in(state);
    std::string line;
    const std::regex re(R"re(^W 1 frame=(-?\d+),(-?\d+),(\d+),(\d+) .*state=0x([0-9a-f]+) title="([^"]*)")re");
    while (std::getline(in, line)) {
        std::smatch m;
        if (!std::regex_search(line, m, re)) continue;
        const unsigned st = unsigned(std::stoul(m[5], nullptr, 16));
        if (!(st & 0x40) || (st & 0x10)) continue;  // WS_MAPPED, WS_CLOSED
        out.push_back({m[6], Rect{std::stoi(m[1]), std::stoi(m[2]), std::stoi(m[3]), std::stoi(m[4])}});
    }
    return out;
}

bool Contains(const Rect& a, const Rect& b) {
    return a.x <= b.x && a.y <= b.y && b.x + b.w <= a.x + a.w && b.y + b.h <= a.y + a.h;
}

// Every shown dialog inside the program window, none covering another entirely.
void ExpectDialogsVisible(const std::string& state, const std::string& when) {
    const Point size = Size(state);
    const std::vector<Dialog> ds = Dialogs(state);
    for (const Dialog& d : ds) {
        EXPECT_TRUE(d.frame.x >= 0 && d.frame.y >= 0 && d.frame.x + d.frame.w <= size.x &&
                    d.frame.y + d.frame.h <= size.y)
            << when << ": " << d.title << " off the program window " << size.x << "x" << size.y;
        for (const Dialog& e : ds) {
            if (&d == &e) continue;
            EXPECT_FALSE(Contains(d.frame, e.frame)) << when << ": " << d.title << " hides " << e.title;
        }
    }
}

// Where there is room, no dialog overlaps another at all.
void ExpectDialogsApart(const std::string& state, const std::string& when) {
    const std::vector<Dialog> ds = Dialogs(state);
    for (size_t i = 0; i < ds.size(); i++)
        for (size_t j = i + 1; j < ds.size(); j++) {
            const Rect& a = ds[i].frame;
            const Rect& b = ds[j].frame;
            EXPECT_FALSE(a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h)
                << when << ": " << ds[i].title << " overlaps " << ds[j].title;
        }
}

// The program window's X id (it carries the process id).
std::string WindowOf(const Kelmo& k) {
    std::string id;
    WaitFor(
        [&] {
            FILE* p = popen(("xdotool search --pid " + N(k.pid) + " 2>/dev/null").c_str(), "r");
            char buf[64] = {};
            if (p) {
                if (fgets(buf, sizeof buf, p)) id = std::string(buf, strcspn(buf, "\n"));
                pclose(p);
            }
            return int(id.size());
        },
        [](int n) { return n > 0; }, 10);
    return id;
}

// Red pixels of the part (drawn in red outlines) in the view's interior, on the screen.
Box PartBox(const std::string& state) {
    const Rect v = ViewInner(state);
    const Point o = Origin(state);
    return FindColour(o.x + v.x, o.y + v.y + 40, v.w, v.h - 40, 255, 0, 0);
}

// Pixels that differ between two screen grabs of the same rectangle.
int Differ(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b) {
    if (a.size() != b.size()) return 1 << 30;
    int n = 0;
    for (size_t i = 0; i + 2 < a.size(); i += 3) n += a[i] != b[i] || a[i + 1] != b[i + 1] || a[i + 2] != b[i + 2];
    return n;
}

// A screen point on the ring of the sample part (its middle is a hole): right-clicked,
// it makes the part current.
Point OnThePart(const std::string& state) {
    Box b;
    WaitFor([&] { b = PartBox(state); return b.n; }, [](int n) { return n > 100; }, 5);
    return Point{b.x0 + (b.x1 - b.x0) / 10, (b.y0 + b.y1) / 2};
}

std::string StartWithPart(Kelmo& k, std::vector<std::string> args = {}) {
    CopyFile(KELMO_SOURCE_DIR "/samples/part.stl", k.dir + "/part.stl");
    args.push_back("part.stl");
    k.Start(args);
    std::string s = k.State("title=\" Configuration\"");
    if (s.empty() && k.Exited(100)) ADD_FAILURE() << "kelmo ended early: " << k.HowEnded();
    return s;
}

}  // namespace

// [SECTION] Resizing
TEST(Desktop, TheViewFollowsTheProgramWindowsSizeAndTheDialogsStayInside) {
    ASSERT_NE(getenv("DISPLAY"), nullptr);
    Kelmo k;
    std::string s = StartWithPart(k, {"-geometry", "1000x760+0+0"});
    ASSERT_NE(s, "");
    EXPECT_EQ(Size(s).x, 1000);
    EXPECT_EQ(Size(s).y, 760);
    const Rect small = ViewInner(s);
    ASSERT_GT(small.w, 0) << s;
    const int w0 = WaitFor([&] { const Box b = PartBox(s); return b.n ? b.x1 - b.x0 : 0; }, [](int w) { return w > 0; }, 5);
    ASSERT_GT(w0, 0) << "the part is not drawn";
    ExpectDialogsVisible(s, "at 1000x760");
    auto titles = [](const std::string& st) {
        std::string t;
        for (const Dialog& d : Dialogs(st)) t += d.title + ";";
        return t;
    };
    const std::string shown = titles(s);

    const std::string win = WindowOf(k);
    ASSERT_NE(win, "");
    // The toolkit lays the windows out again a moment after the last resize.
    Xdo({"windowsize", win, "1270", "1000"});
    s = k.StateWhen([&](const std::string& st) { return Size(st).x == 1270 && ViewInner(st).w != small.w; });
    ASSERT_EQ(Size(s).x, 1270) << s;
    const Rect big = ViewInner(s);
    EXPECT_GT(big.w, small.w * 12 / 10);
    EXPECT_GT(big.h, small.h * 12 / 10);
    // Redrawn to the new size: the part spans more of the screen, and its pixels lie
    // inside the new interior.
    const int w1 = WaitFor([&] { const Box b = PartBox(s); return b.n ? b.x1 - b.x0 : 0; },
                           [&](int w) { return w > w0 * 11 / 10; }, 5);
    EXPECT_GT(w1, w0 * 11 / 10) << "part " << w0 << " wide at first, " << w1 << " now";
    ExpectDialogsVisible(s, "at 1270x1000");
    ExpectDialogsApart(s, "at 1270x1000");
    // The same dialogs shown: the hidden Light Position dialog stays hidden.
    EXPECT_EQ(titles(s), shown);

    // A little smaller: the dialogs shrink towards each other and are placed apart.
    Xdo({"windowsize", win, "1100", "860"});
    s = k.StateWhen([&](const std::string& st) { return Size(st).x == 1100 && ViewInner(st).w < big.w; });
    ASSERT_EQ(Size(s).x, 1100) << s;
    ExpectDialogsVisible(s, "at 1100x860");
    ExpectDialogsApart(s, "at 1100x860");
    const Rect mid = ViewInner(s);

    // Back down below the first size: the dialogs stay in the window.
    Xdo({"windowsize", win, "800", "600"});
    s = k.StateWhen([&](const std::string& st) { return Size(st).x == 800 && ViewInner(st).w < mid.w; });
    ASSERT_EQ(Size(s).x, 800) << s;
    EXPECT_LT(ViewInner(s).w, small.w);
    ExpectDialogsVisible(s, "at 800x600");
}

// [SECTION] Scale
// -scale 1.5 and KELMO_SCALE=1.5 both enlarge the dialogs by half, and their text with
// them (the menu bar, sized by its font, grows too); the view keeps its size.
TEST(Desktop, ScaleEnlargesDialogsAndTheirText) {
    ASSERT_NE(getenv("DISPLAY"), nullptr);
    struct Look {
        Rect config, bar, view;
    };
    auto look = [](const std::vector<std::string>& args, const std::vector<std::string>& env, const char* name) {
        Kelmo k(name);
        k.env = env;
        std::string s = StartWithPart(k, args);
        Look l;
        for (const Dialog& d : Dialogs(s))
            if (d.title == " Configuration") l.config = d.frame;
        std::istringstream in(s);
        std::string line, prev;
        while (std::getline(in, line)) {
            if (line.find("mitem \" File\"") != std::string::npos) l.bar = Frame(prev);
            if (line.rfind("W ", 0) == 0) prev = line;
        }
        l.view = ViewInner(s);
        return l;
    };
    const Look one = look({}, {"KELMO_SCALE"}, "Desktop.Scale1");
    const Look sw = look({"-scale", "1.5"}, {"KELMO_SCALE"}, "Desktop.Scale15");
    const Look env = look({}, {"KELMO_SCALE=1.5"}, "Desktop.ScaleEnv");
    ASSERT_GT(one.config.w, 0);
    for (const Look* l : {&sw, &env}) {
        EXPECT_NEAR(l->config.w, one.config.w * 1.5, 2);
        EXPECT_NEAR(l->config.h, one.config.h * 1.5, 2);
        EXPECT_GT(l->bar.h, one.bar.h * 12 / 10) << "menu bar " << one.bar.h << " -> " << l->bar.h;
        EXPECT_EQ(l->view.w, one.view.w);
    }
}

// [SECTION] Dialog placement
// Every dialog of the table that its menu offers, opened one after another: all on
// the program window, none covering another entirely. Then one moved by its title
// bar, closed and opened again comes back where it was left.
TEST(Desktop, EveryDialogOpensVisibleAndAMovedOneReopensWhereItWasLeft) {
    ASSERT_NE(getenv("DISPLAY"), nullptr);
    Kelmo k;
    std::string s = StartWithPart(k);
    ASSERT_NE(s, "");
    // Pick the part: the object menus need a current object.
    const Point o = Origin(s);
    Click(OnThePart(s), "click 3");
    int opened = 0;
    for (const VIEW_DIALOG_ROW& row : viewDialogTable) {
        if (!row.menuId) continue;
        const std::string key = "id=" + N(row.menuId) + " ";
        bool chosen = false;
        for (const char* title : {" View", " Object", " Query"}) {
            s = k.State("mitem \"" + std::string(title) + "\"");
            const Point t = At(s, "mitem \"" + std::string(title) + "\"");
            ASSERT_TRUE(t.ok());
            auto items = [](const std::string& st) {
                int n = 0;
                for (size_t p = st.find(" mitem "); p != st.npos; p = st.find(" mitem ", p + 1)) n++;
                return n;
            };
            const int closed = items(s);
            Xdo({"mousemove", N(t.x), N(t.y), "mousedown", "1"});
            s = k.StateWhen([&](const std::string& st) { return items(st) > closed; });
            std::smatch m;
            const std::regex item("mitem \"[^\"]*\" " + key + R"(flags=0x([0-9a-f]+) at=(-?\d+),(-?\d+))");
            if (std::regex_search(s, m, item) && !(std::stoul(m[1], nullptr, 16) & 1)) {
                Xdo({"mousemove", N(std::stoi(m[2]) + o.x), N(std::stoi(m[3]) + o.y), "mouseup", "1"});
                chosen = true;
                break;
            }
            // Released over nothing: the menu closes without a choice.
            Xdo({"mousemove", N(o.x + 5), N(o.y + 900), "mouseup", "1"});
        }
        if (!chosen) continue;
        opened++;
        // A dialog may first ask (an OK message): answer it.
        s = k.StateWhen([&](const std::string& st) { return Dialogs(st).size() > 0; });
        if (s.find("button=\"OK\"") != std::string::npos) ClickButton(k, "OK");
        s = k.State();
        ExpectDialogsVisible(s, std::string("after ") + row.name);
    }
    EXPECT_GE(opened, 8) << "dialogs opened through their menus";

    // The Configuration dialog raised, dragged by its title bar, hidden by its close
    // box and chosen again: where it was left.
    ChooseMenu(k, " View", " Configuration ");
    s = k.State();
    Rect cfg;
    for (const Dialog& d : Dialogs(s))
        if (d.title == " Configuration") cfg = d.frame;
    ASSERT_GT(cfg.w, 0) << s;
    const Point grab{o.x + cfg.x + 40, o.y + cfg.y + 13};
    Xdo({"mousemove", N(grab.x), N(grab.y), "mousedown", "1"});
    Xdo({"mousemove", N(grab.x - 150), N(grab.y + 100)});
    Xdo({"mousemove", N(grab.x - 300), N(grab.y + 200)});
    Xdo({"mouseup", "1"});
    s = k.StateWhen([&](const std::string& st) {
        for (const Dialog& d : Dialogs(st))
            if (d.title == " Configuration") return d.frame.x != cfg.x;
        return false;
    });
    Rect moved;
    for (const Dialog& d : Dialogs(s))
        if (d.title == " Configuration") moved = d.frame;
    ASSERT_NE(moved.x, cfg.x) << "the drag did not move the dialog";
    // Its close box, near the right end of the title bar, takes the right button.
    Xdo({"mousemove", N(o.x + moved.x + moved.w - 16), N(o.y + moved.y + 13), "click", "3"});
    s = k.StateWhen([](const std::string& st) {
        for (const Dialog& d : Dialogs(st))
            if (d.title == " Configuration") return false;
        return true;
    });
    ChooseMenu(k, " View", " Configuration ");
    s = k.StateWhen([](const std::string& st) {
        for (const Dialog& d : Dialogs(st))
            if (d.title == " Configuration") return true;
        return false;
    });
    Rect back;
    for (const Dialog& d : Dialogs(s))
        if (d.title == " Configuration") back = d.frame;
    EXPECT_EQ(back.x, moved.x);
    EXPECT_EQ(back.y, moved.y);
}

// [SECTION] Keys
TEST(Desktop, ViewKeysTurnAndResetTheViewAndControlKeysDoTheirMenuItems) {
    ASSERT_NE(getenv("DISPLAY"), nullptr);
    Kelmo k;
    std::string s = StartWithPart(k);
    ASSERT_NE(s, "");
    const Rect v = ViewInner(s);
    const Point o = Origin(s);
    const Rect screen{o.x + v.x, o.y + v.y + 40, v.w, v.h - 40};
    ASSERT_GT(WaitFor([&] { return PartBox(s).n; }, [](int n) { return n > 100; }, 5), 100);
    const std::vector<unsigned char> start = ScreenRGB(screen);
    Xdo({"mousemove", N(screen.x + screen.w / 2), N(screen.y + screen.h - 20)});

    // 3: the third preset (Front) turns the part.
    Xdo({"key", "3"});
    EXPECT_GT(WaitFor([&] { return Differ(start, ScreenRGB(screen)); }, [](int n) { return n > 1000; }, 5), 1000);
    // A wheel notch zooms in as well; Home undoes both.
    Xdo({"click", "4"});
    Xdo({"key", "Home"});
    EXPECT_LT(WaitFor([&] { return Differ(start, ScreenRGB(screen)); }, [](int n) { return n < 50; }, 5), 50);

    // The File menu shows the shortcuts beside its items.
    s = k.State("mitem \" File\"");
    const Point file = At(s, "mitem \" File\"");
    Xdo({"mousemove", N(file.x), N(file.y), "mousedown", "1"});
    s = k.State("mitem \" Quit \"");
    EXPECT_TRUE(std::regex_search(s, std::regex(R"(mitem " Save " .* key="Ctrl\+S")"))) << s;
    EXPECT_TRUE(std::regex_search(s, std::regex(R"(mitem " Quit " .* key="Ctrl\+Q")"))) << s;
    Xdo({"mousemove", N(o.x + 5), N(o.y + 900), "mouseup", "1"});

    // Ctrl+O opens the STL file dialog, Ctrl+Q asks the Quit question.
    Xdo({"mousemove", N(screen.x + screen.w / 2), N(screen.y + screen.h - 20)});
    Xdo({"key", "ctrl+o"});
    s = k.State("Select Component to View");
    EXPECT_NE(s, "") << "no file dialog after Ctrl+O";
    if (!s.empty()) ClickButton(k, "Cancel");
    s = k.StateWhen([](const std::string& st) { return st.find("Select Component to View") == st.npos; });
    Xdo({"mousemove", N(screen.x + screen.w / 2), N(screen.y + screen.h - 20)});
    Xdo({"key", "ctrl+q"});
    ASSERT_NE(k.State("Exit the Kelmo Program ?"), "") << "no Quit question after Ctrl+Q";
    ClickButton(k, "Yes");
    EXPECT_TRUE(k.Exited(5000));
    EXPECT_EQ(k.HowEnded(), "status 0");
}

// [SECTION] Under a window manager
namespace {

bool Have(const char* program) {
    return system((std::string("command -v ") + program + " >/dev/null 2>&1").c_str()) == 0;
}

// A display of the test's own with openbox on it, so that no other test meets the
// window manager; DISPLAY points at it while the object lives.
class ManagedDisplay {
public:
    ManagedDisplay() {
        // The first display number from 200 on that nothing holds.
        int n = 200;
        while (n < 260 && (access(("/tmp/.X11-unix/X" + N(n)).c_str(), F_OK) == 0 ||
                           access(("/tmp/.X" + N(n) + "-lock").c_str(), F_OK) == 0))
            n++;
        const std::string name = ":" + N(n);
        xvfb = fork();
        if (xvfb == 0) {
            if (!freopen("/dev/null", "w", stderr)) _exit(126);
            // -noreset: the probe below is the first client; a reset when it leaves
            // would refuse the window manager.
            execlp("Xvfb", "Xvfb", name.c_str(), "-screen", "0", "1280x1024x24", "-nolisten", "tcp", "-noreset",
                   static_cast<char*>(nullptr));
            _exit(127);
        }
        const bool up = WaitFor(
            [&] {
                Display* d = XOpenDisplay(name.c_str());
                if (d) XCloseDisplay(d);
                return d != nullptr;
            },
            [](int ok) { return ok; }, 10);
        if (!up) return;
        display = name;
        const char* old = getenv("DISPLAY");
        saved = old ? old : "";
        setenv("DISPLAY", display.c_str(), 1);
        wm = fork();
        if (wm == 0) {
            if (!freopen("/dev/null", "w", stdout) || !freopen("/dev/null", "w", stderr)) _exit(126);
            execlp("openbox", "openbox", static_cast<char*>(nullptr));
            _exit(127);
        }
        // Managing once the window manager has claimed the screen.
        managed = WaitFor([] { return system("wmctrl -m >/dev/null 2>&1") == 0; }, [](int ok) { return ok; }, 10);
    }
    ~ManagedDisplay() {
        for (pid_t p : {wm, xvfb})
            if (p > 0) {
                kill(p, SIGTERM);
                waitpid(p, nullptr, 0);
            }
        if (!display.empty()) setenv("DISPLAY", saved.c_str(), 1);
    }
    std::string display;
    bool managed = false;

private:
    pid_t xvfb = -1, wm = -1;
    std::string saved;
};

// The text of a window property (UTF-8 or Latin-1), or "".
std::string Property(const std::string& win, const char* name) {
    Display* d = XOpenDisplay(nullptr);
    if (!d) return "";
    Atom type;
    int format;
    unsigned long n, after;
    unsigned char* data = nullptr;
    std::string out;
    if (XGetWindowProperty(d, Window(std::stoul(win)), XInternAtom(d, name, False), 0, 1 << 16, False,
                           AnyPropertyType, &type, &format, &n, &after, &data) == Success && data) {
        if (format == 8) out.assign(reinterpret_cast<char*>(data), n);
        else out = "format " + N(format) + " items " + N(int(n));
        XFree(data);
    }
    XCloseDisplay(d);
    return out;
}

}  // namespace

TEST(Desktop, UnderAWindowManagerTheCloseButtonAsksTheQuitQuestion) {
    if (!Have("Xvfb") || !Have("openbox") || !Have("wmctrl")) GTEST_SKIP() << "needs Xvfb, openbox and wmctrl";
    ManagedDisplay md;
    ASSERT_NE(md.display, "") << "no display of the test's own";
    ASSERT_TRUE(md.managed) << "openbox did not take the display";
    Kelmo k;
    std::string s = StartWithPart(k);
    ASSERT_NE(s, "");
    const std::string win = WindowOf(k);
    ASSERT_NE(win, "");
    EXPECT_EQ(Property(win, "WM_CLASS"), std::string("kelmo\0Kelmo\0", 12));
    EXPECT_EQ(Property(win, "_NET_WM_ICON"), "format 32 items " + N(2 + 32 * 32));

    // Picking the part names it in the title.
    Click(OnThePart(s), "click 3");
    const std::string named = "Kelmo \xE2\x80\x94 part.stl";
    WaitFor([&] { return Property(win, "_NET_WM_NAME") == named; }, [](int ok) { return ok; }, 5);
    EXPECT_EQ(Property(win, "_NET_WM_NAME"), named);
    EXPECT_EQ(Property(win, "WM_NAME"), "Kelmo - part.stl");

    // The window manager's close: the question, and No keeps the program.
    ASSERT_EQ(system(("wmctrl -i -c " + win).c_str()), 0);
    s = k.State("Exit the Kelmo Program ?");
    ASSERT_NE(s, "") << "no Quit question after the window manager's close";
    ClickButton(k, "No");
    s = k.StateWhen([](const std::string& st) { return st.find("Exit the Kelmo Program ?") == st.npos; });
    EXPECT_EQ(s.find("Exit the Kelmo Program ?"), std::string::npos);
    EXPECT_FALSE(k.Exited(300)) << k.HowEnded();

    // Closed again, Yes ends it.
    ASSERT_EQ(system(("wmctrl -i -c " + win).c_str()), 0);
    ASSERT_NE(k.State("Exit the Kelmo Program ?"), "");
    ClickButton(k, "Yes");
    EXPECT_TRUE(k.Exited(5000));
    EXPECT_EQ(k.HowEnded(), "status 0");
}
