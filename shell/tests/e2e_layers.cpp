// End to end with sliced data: the real kelmo binary on the test display with an SLI
// part, driven with real X input (xdotool, through the XTEST extension): a front view
// shows its layers, Query > Layers opens the Layer Selection dialog, and a lower Max
// takes the upper layers out of the picture. Checked through screen pixels and the
// window description Kelmo writes on SIGUSR1 (KELMO_STATE_FILE).
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "render/viewcolor.h"

namespace {

void Sleep(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

void Xdo(const std::string& args) {
    std::string cmd = "xdotool " + args;
    ASSERT_EQ(system(cmd.c_str()), 0) << cmd;
    Sleep(150);
}

struct Point {
    int x = -1, y = -1;
    bool ok() const { return x >= 0; }
};

class Kelmo {
public:
    std::string dir = std::string(KELMO_TEST_OUT_DIR) + "/e2e_layers";
    std::string stateFile = dir + "/state.txt";
    pid_t pid = -1;
    int status = -1;

    void Start(const std::vector<std::string>& args) {
        // Requests sent before Kelmo installs its handler wait (blocked, inherited
        // through fork and exec) instead of killing it.
        sigset_t usr1, old;
        sigemptyset(&usr1);
        sigaddset(&usr1, SIGUSR1);
        sigprocmask(SIG_BLOCK, &usr1, &old);
        pid = fork();
        if (pid != 0) sigprocmask(SIG_SETMASK, &old, nullptr);
        if (pid == 0) {
            if (chdir(dir.c_str()) != 0) _exit(126);
            setenv("ZELLIBDIR", KELMO_SOURCE_DIR "/lib", 1);
            setenv("KELMO_STATE_FILE", stateFile.c_str(), 1);
            std::vector<char*> argv{const_cast<char*>("kelmo")};
            for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            execv(KELMO_BIN, argv.data());
            _exit(127);
        }
    }
    // The window description, once it mentions want (polled for a few seconds).
    std::string State(const std::string& want = "") {
        for (int i = 0; i < 100; i++) {
            remove(stateFile.c_str());
            kill(pid, SIGUSR1);
            for (int k = 0; k < 20; k++) {
                Sleep(50);
                std::ifstream f(stateFile);
                if (!f) continue;
                std::string s((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
                if (want.empty() || s.find(want) != std::string::npos) return s;
                break;
            }
        }
        return "";
    }
    // Screen point of the last line (topmost window) that contains key and an
    // "at=x,y" (program-window pixels; the "S origin=" line says where that window is).
    static Point At(const std::string& state, const std::string& key) {
        Point p, origin{0, 0};
        std::istringstream in(state);
        std::string line;
        std::regex at(R"(at=(-?\d+),(-?\d+))"), org(R"(^S origin=(-?\d+),(-?\d+))");
        while (std::getline(in, line)) {
            std::smatch m;
            if (std::regex_search(line, m, org)) origin = Point{std::stoi(m[1]), std::stoi(m[2])};
            else if (line.find(key) != std::string::npos && std::regex_search(line, m, at))
                p = Point{std::stoi(m[1]), std::stoi(m[2])};
        }
        if (p.ok()) p = Point{p.x + origin.x, p.y + origin.y};
        return p;
    }
    bool Exited(int ms) {
        for (int i = 0; i < ms / 50; i++) {
            if (waitpid(pid, &status, WNOHANG) == pid) return true;
            Sleep(50);
        }
        return false;
    }
    ~Kelmo() {
        if (pid > 0 && waitpid(pid, &status, WNOHANG) == 0) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
        }
    }
};

// Pixels of the given colour inside a screen rectangle.
int CountColour(int x, int y, int w, int h, uint8_t r, uint8_t g, uint8_t b) {
    Display* d = XOpenDisplay(nullptr);
    if (!d) return -1;
    XImage* img = XGetImage(d, DefaultRootWindow(d), x, y, unsigned(w), unsigned(h), AllPlanes, ZPixmap);
    int n = 0;
    if (img) {
        for (int j = 0; j < h; j++)
            for (int i = 0; i < w; i++) {
                unsigned long p = XGetPixel(img, i, j);
                if (((p >> 16) & 0xff) == r && ((p >> 8) & 0xff) == g && (p & 0xff) == b) n++;
            }
        XDestroyImage(img);
    }
    XCloseDisplay(d);
    return n;
}

void CopyFile(const std::string& from, const std::string& to) {
    std::ifstream in(from, std::ios::binary);
    std::ofstream(to, std::ios::binary) << in.rdbuf();
}

// Press on a menu-bar title, drag onto the item, release there.
void ChooseMenu(Kelmo& k, const std::string& title, const std::string& item, const std::string& sub = "") {
    std::string s = k.State("mitem \"" + title + "\"");
    Point t = Kelmo::At(s, "mitem \"" + title + "\"");
    ASSERT_TRUE(t.ok()) << s;
    Xdo("mousemove " + std::to_string(t.x) + " " + std::to_string(t.y) + " mousedown 1");
    s = k.State("mitem \"" + item + "\"");
    Point p = Kelmo::At(s, "mitem \"" + item + "\"");
    ASSERT_TRUE(p.ok()) << s;
    Xdo("mousemove " + std::to_string(p.x) + " " + std::to_string(p.y));
    if (!sub.empty()) {
        Xdo("mousemove " + std::to_string(p.x + 30) + " " + std::to_string(p.y));
        s = k.State("mitem \"" + sub + "\"");
        p = Kelmo::At(s, "mitem \"" + sub + "\"");
        ASSERT_TRUE(p.ok()) << s;
        Xdo("mousemove " + std::to_string(p.x) + " " + std::to_string(p.y));
    }
    Xdo("mouseup 1");
}

void Click(const Point& p) {
    ASSERT_TRUE(p.ok());
    Xdo("mousemove " + std::to_string(p.x) + " " + std::to_string(p.y) + " click 1");
}

// The edit fields of the window titled title, top to bottom: (screen point, text).
std::vector<std::pair<Point, std::string>> EditFields(const std::string& state, const std::string& title) {
    std::vector<std::pair<Point, std::string>> out;
    std::istringstream in(state);
    std::string line;
    Point origin{0, 0};
    int depth = -1;
    std::regex org(R"(^S origin=(-?\d+),(-?\d+))"), win(R"(^\s*W (\d+) )"),
        edit(R"re(edit="([^"]*)" at=(-?\d+),(-?\d+))re");
    while (std::getline(in, line)) {
        std::smatch m;
        if (std::regex_search(line, m, org)) {
            origin = Point{std::stoi(m[1]), std::stoi(m[2])};
            continue;
        }
        if (!std::regex_search(line, m, win)) continue;
        const int d = std::stoi(m[1]);
        if (line.find("title=\"" + title + "\"") != std::string::npos) {
            depth = d;
            out.clear();
            continue;
        }
        if (depth >= 0 && d <= depth) depth = -1;
        if (depth >= 0 && std::regex_search(line, m, edit))
            out.push_back({Point{std::stoi(m[2]) + origin.x, std::stoi(m[3]) + origin.y}, m[1]});
    }
    std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.first.y < b.first.y; });
    return out;
}

// Screen rows inside the view window holding a pixel of the colour.
int RowsOfColour(const VIEW_COLOR* c) {
    Display* d = XOpenDisplay(nullptr);
    if (!d) return -1;
    const int x = 10, y = 40, w = 700, h = 700;
    XImage* img = XGetImage(d, DefaultRootWindow(d), x, y, unsigned(w), unsigned(h), AllPlanes, ZPixmap);
    int rows = 0;
    if (img) {
        for (int j = 0; j < h; j++)
            for (int i = 0; i < w; i++) {
                unsigned long p = XGetPixel(img, i, j);
                if (int((p >> 16) & 0xff) == c->r && int((p >> 8) & 0xff) == c->g && int(p & 0xff) == c->b) {
                    rows++;
                    break;
                }
            }
        XDestroyImage(img);
    }
    XCloseDisplay(d);
    return rows;
}

// Waits (a few seconds at most) until pred holds of the rows of the colour; their last count.
template <typename PRED>
int WaitRows(const VIEW_COLOR* c, PRED pred) {
    int rows = -1;
    for (int i = 0; i < 100; i++) {
        rows = RowsOfColour(c);
        if (pred(rows)) break;
        Sleep(50);
    }
    return rows;
}

}  // namespace

TEST(LayersViewer, QueryLayersNarrowsTheVisibleRange) {
    ASSERT_NE(getenv("DISPLAY"), nullptr) << "the end-to-end test needs a display";
    Kelmo k;
    mkdir(k.dir.c_str(), 0755);
    CopyFile(KELMO_SOURCE_DIR "/samples/tube.sli", k.dir + "/tube.sli");
    k.Start({"tube.sli"});
    std::string s = k.State("title=\" Viewing Transformation\"");
    if (s.empty() && k.Exited(100))
        FAIL() << "kelmo ended early: " << (WIFEXITED(k.status) ? "status " : "signal ")
               << (WIFEXITED(k.status) ? WEXITSTATUS(k.status) : WTERMSIG(k.status));
    ASSERT_NE(s, "") << "no window description from kelmo";

    // Seen from the front the layers are rows of the part's colour stacked up the view.
    Click(Kelmo::At(s, "button=\"Front\""));
    const VIEW_COLOR* c = ViewColorEntry(0, 0);
    const int all = WaitRows(c, [](int r) { return r >= 10; });
    ASSERT_GE(all, 10) << "the layers of the part, seen from the front";

    ChooseMenu(k, " Query", " Layers ");
    s = k.State("title=\" Layer Selection\"");
    ASSERT_NE(s, "") << "the dialog opened";
    EXPECT_NE(s.find("text=\"No Selection\""), std::string::npos) << s;
    auto fields = EditFields(s, " Layer Selection");
    ASSERT_EQ(fields.size(), 3u) << s;  // Scale, Min, Max
    const float lo = std::stof(fields[1].second), hi = std::stof(fields[2].second);
    ASSERT_LT(lo, hi);
    char mid[32];
    snprintf(mid, sizeof mid, "%.1f", lo + (hi - lo) / 2);

    // A lower Max: the upper half of the layers leaves the picture.
    Click(fields[2].first);
    Xdo(std::string("type ") + mid);
    Xdo("key Return");
    const int half = WaitRows(c, [all](int r) { return r > 0 && r < all * 3 / 4; });
    EXPECT_GT(half, 0);
    EXPECT_LT(half, all * 3 / 4) << "rows of layers before " << all;
    s = k.State();
    fields = EditFields(s, " Layer Selection");
    ASSERT_EQ(fields.size(), 3u) << s;
    EXPECT_FLOAT_EQ(std::stof(fields[2].second), std::stof(mid));

    // The dialog follows the object chosen in Object > Select.
    ChooseMenu(k, " Object", " Select ", "tube.sli");
    s = k.State("text=\"tube.sli\"");
    EXPECT_NE(s.find("row 0 \"LB\""), std::string::npos) << s;
}
