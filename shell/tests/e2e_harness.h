// What the end-to-end tests share: the real kelmo binary started on the test display
// in a folder of its own under KELMO_TEST_OUT_DIR, driven with real X input (xdotool,
// through the XTEST extension), and read back through the window description it
// writes on SIGUSR1 (KELMO_STATE_FILE) and through the screen's pixels. Every wait
// has a deadline of seconds.
#pragma once

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace e2e {

inline void Sleep(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

inline std::chrono::steady_clock::time_point After(double seconds) {
    return std::chrono::steady_clock::now() +
           std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(seconds));
}

// xdotool with the words of args (through the shell), then a moment for the program.
inline void Xdo(const std::string& args) {
    std::string cmd = "xdotool " + args;
    ASSERT_EQ(system(cmd.c_str()), 0) << cmd;
    Sleep(150);
}

// xdotool with an argument vector, no shell in between (texts with spaces stay whole).
inline void Xdo(std::initializer_list<std::string> args) {
    std::vector<std::string> words(args);
    pid_t pid = fork();
    if (pid == 0) {
        std::vector<char*> argv{const_cast<char*>("xdotool")};
        for (const std::string& a : words) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execvp("xdotool", argv.data());
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    std::string cmd = "xdotool";
    for (const std::string& a : words) cmd += " " + a;
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << cmd;
    Sleep(150);
}

inline std::string N(int v) { return std::to_string(v); }

struct Point {
    int x = -1, y = -1;
    bool ok() const { return x >= 0; }
};

inline std::string ReadFile(const std::string& path) {
    std::ifstream f(path);
    return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

inline void CopyFile(const std::string& from, const std::string& to) {
    std::ifstream in(from, std::ios::binary);
    std::ofstream(to, std::ios::binary) << in.rdbuf();
}

// One run of the real program, in the folder KELMO_TEST_OUT_DIR/name (made here);
// without a name the folder is named after the running test.
class Kelmo {
public:
    Kelmo() : Kelmo(CurrentTestName()) {}
    explicit Kelmo(const std::string& name) : dir(std::string(KELMO_TEST_OUT_DIR) + "/" + name) {
        mkdir(dir.c_str(), 0755);
        stateFile = dir + "/state.txt";
    }
    Kelmo(const Kelmo&) = delete;
    Kelmo& operator=(const Kelmo&) = delete;

    std::string dir, stateFile;
    pid_t pid = -1;
    int status = -1;
    // Changes to the program's environment: "NAME=VALUE" sets, "NAME" alone unsets.
    std::vector<std::string> env;
    // When not empty, the program's standard output goes to this file in dir.
    std::string stdoutFile;
    // How long State and StateWhen wait for what they expect.
    double stateSeconds = 15;

    void Start(const std::vector<std::string>& args) {
        // SIGUSR1 sent before Kelmo installs its handler waits (blocked, inherited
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
            for (const std::string& e : env) {
                const size_t eq = e.find('=');
                if (eq == std::string::npos) unsetenv(e.c_str());
                else setenv(e.substr(0, eq).c_str(), e.substr(eq + 1).c_str(), 1);
            }
            if (!stdoutFile.empty() && !freopen(stdoutFile.c_str(), "w", stdout)) _exit(125);
            std::vector<char*> argv{const_cast<char*>("kelmo")};
            for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            execv(KELMO_BIN, argv.data());
            _exit(127);
        }
    }
    // The window description once ok(description) holds, asked for again and again
    // until the deadline; the last one read otherwise.
    std::string StateWhen(const std::function<bool(const std::string&)>& ok) {
        std::string s;
        const auto deadline = After(stateSeconds);
        while (std::chrono::steady_clock::now() < deadline) {
            remove(stateFile.c_str());
            kill(pid, SIGUSR1);
            // The file appears complete (written beside and renamed).
            for (int k = 0; k < 20; k++) {
                Sleep(50);
                std::ifstream f(stateFile);
                if (!f) continue;
                s.assign((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
                if (!s.empty() && s.back() == '\n') break;
            }
            if (ok(s)) return s;
        }
        return s;
    }
    // The window description once it mentions want; "" when it does not in time.
    std::string State(const std::string& want = "") {
        bool seen = false;
        std::string s = StateWhen([&](const std::string& st) {
            return seen = !st.empty() && st.find(want) != std::string::npos;
        });
        return seen ? s : "";
    }
    // Whether the process ends within ms milliseconds (status then says how).
    bool Exited(int ms) {
        const auto deadline = After(ms / 1000.0);
        do {
            if (waitpid(pid, &status, WNOHANG) == pid) return true;
            Sleep(50);
        } while (std::chrono::steady_clock::now() < deadline);
        return false;
    }
    // "status N" or "signal N", once the process has ended.
    std::string HowEnded() const {
        return WIFEXITED(status) ? "status " + N(WEXITSTATUS(status)) : "signal " + N(WTERMSIG(status));
    }
    ~Kelmo() {
        if (pid > 0 && waitpid(pid, &status, WNOHANG) == 0) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
        }
    }

private:
    static std::string CurrentTestName() {
        const ::testing::TestInfo* t = ::testing::UnitTest::GetInstance()->current_test_info();
        return t ? std::string(t->test_suite_name()) + "." + t->name() : "e2e";
    }
};

// [SECTION] The window description

// Where the program window lies on the screen (its "S origin=x,y" line).
inline Point Origin(const std::string& state) {
    std::smatch m;
    if (std::regex_search(state, m, std::regex(R"((?:^|\n)S origin=(-?\d+),(-?\d+))")))
        return Point{std::stoi(m[1]), std::stoi(m[2])};
    return Point{0, 0};
}

// Screen point of a line holding key and an "at=x,y" point (program-window pixels):
// the last such line (the topmost window), or with n >= 0 the n-th; only lines after
// the first one holding anchor count when anchor is given. Without such a line, the
// centre of the interior ("inner=") of the last window line holding key.
inline Point At(const std::string& state, const std::string& key, const std::string& anchor = "", int n = -1) {
    std::istringstream in(state);
    std::string line;
    bool after = anchor.empty();
    Point p, centre;
    int seen = 0;
    const std::regex at(R"(at=(-?\d+),(-?\d+))"), inner(R"(inner=(-?\d+),(-?\d+),(\d+),(\d+))");
    while (std::getline(in, line)) {
        if (!after) {
            after = line.find(anchor) != std::string::npos;
            continue;
        }
        if (line.find(key) == std::string::npos) continue;
        std::smatch m;
        if (std::regex_search(line, m, at)) {
            p = Point{std::stoi(m[1]), std::stoi(m[2])};
            if (n >= 0 && seen++ == n) break;
        } else if (std::regex_search(line, m, inner)) {
            centre = Point{std::stoi(m[1]) + std::stoi(m[3]) / 2, std::stoi(m[2]) + std::stoi(m[4]) / 2};
        }
    }
    if (!p.ok()) p = centre;
    if (!p.ok()) return p;
    const Point o = Origin(state);
    return Point{p.x + o.x, p.y + o.y};
}

// Centre of the window on the line after the one holding key (a check box's toggle).
inline Point ToggleOf(const std::string& state, const std::string& key) {
    std::istringstream in(state);
    std::string line;
    const std::regex frame(R"(frame=(-?\d+),(-?\d+),(\d+),(\d+))");
    while (std::getline(in, line)) {
        if (line.find(key) == std::string::npos) continue;
        std::smatch m;
        if (!std::getline(in, line) || !std::regex_search(line, m, frame)) break;
        const Point o = Origin(state);
        return Point{o.x + std::stoi(m[1]) + std::stoi(m[3]) / 2, o.y + std::stoi(m[2]) + std::stoi(m[4]) / 2};
    }
    return Point{};
}

// The lines of the window titled title and of everything inside it.
inline std::string Block(const std::string& state, const std::string& title) {
    std::istringstream in(state);
    std::string line, out;
    int depth = -1;
    while (std::getline(in, line)) {
        int d = -1;
        if (line.rfind("W ", 0) == 0) d = std::stoi(line.substr(2));
        if (depth < 0) {
            if (line.find("title=\"" + title + "\"") != std::string::npos) {
                depth = d;
                out += line + "\n";
            }
            continue;
        }
        if (d >= 0 && d <= depth) break;
        out += line + "\n";
    }
    return out;
}

// Texts of the list rows, in order.
inline std::vector<std::string> Rows(const std::string& block) {
    std::vector<std::string> rows;
    const std::regex row(R"re(^  row \d+ "(.*)" at=)re");
    std::istringstream in(block);
    std::string line;
    while (std::getline(in, line)) {
        std::smatch m;
        if (std::regex_search(line, m, row)) rows.push_back(m[1]);
    }
    return rows;
}

// The edit fields of the window titled title, top to bottom: (screen point, text).
inline std::vector<std::pair<Point, std::string>> EditFields(const std::string& state, const std::string& title) {
    std::vector<std::pair<Point, std::string>> out;
    std::istringstream in(state);
    std::string line;
    Point origin{0, 0};
    int depth = -1;
    const std::regex org(R"(^S origin=(-?\d+),(-?\d+))"), win(R"(^\s*W (\d+) )"),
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

// [SECTION] Input

// Pointer to p, then the xdotool words of how there.
inline void Click(const Point& p, const std::string& how = "click 1") {
    ASSERT_TRUE(p.ok());
    Xdo("mousemove " + N(p.x) + " " + N(p.y) + " " + how);
}

inline void ClickButton(Kelmo& k, const std::string& label) {
    const std::string key = "button=\"" + label + "\"";
    Click(At(k.State(key), key));
}

// Press on a menu-bar title, drag onto the item (and into its submenu), release
// there. menuState receives the description with the submenu open.
inline void ChooseMenu(Kelmo& k, const std::string& title, const std::string& item, const std::string& sub = "",
                       std::string* menuState = nullptr) {
    std::string s = k.State("mitem \"" + title + "\"");
    Point t = At(s, "mitem \"" + title + "\"");
    ASSERT_TRUE(t.ok()) << s;
    Xdo({"mousemove", N(t.x), N(t.y), "mousedown", "1"});
    s = k.State("mitem \"" + item + "\"");
    Point p = At(s, "mitem \"" + item + "\"");
    ASSERT_TRUE(p.ok()) << s;
    Xdo({"mousemove", N(p.x), N(p.y)});
    if (!sub.empty()) {
        Xdo({"mousemove", N(p.x + 30), N(p.y)});
        s = k.State("mitem \"" + sub + "\"");
        p = At(s, "mitem \"" + sub + "\"");
        ASSERT_TRUE(p.ok()) << s;
        if (menuState) *menuState = s;
        Xdo({"mousemove", N(p.x), N(p.y)});
    }
    Xdo({"mouseup", "1"});
}

// Replaces a field's text: click into it, clear it, type, Return.
inline void TypeInto(const Point& field, const std::string& text) {
    Click(field);
    Xdo({"key", "End"});
    for (int i = 0; i < 12; i++) Xdo({"key", "BackSpace"});
    Xdo({"type", text});
    Xdo({"key", "Return"});
}

// [SECTION] Screen pixels

struct Rect {
    int x = -1, y = -1, w = 0, h = 0;
};

// Screen pixels of r (screen coordinates) as R, G, B bytes; empty without a display.
inline std::vector<unsigned char> ScreenRGB(const Rect& r) {
    std::vector<unsigned char> out;
    Display* d = XOpenDisplay(nullptr);
    if (!d) return out;
    XImage* img = XGetImage(d, DefaultRootWindow(d), r.x, r.y, unsigned(r.w), unsigned(r.h), AllPlanes, ZPixmap);
    if (img) {
        out.reserve(size_t(r.w) * size_t(r.h) * 3);
        for (int j = 0; j < r.h; j++)
            for (int i = 0; i < r.w; i++) {
                unsigned long p = XGetPixel(img, i, j);
                out.push_back((unsigned char)((p >> 16) & 0xFF));
                out.push_back((unsigned char)((p >> 8) & 0xFF));
                out.push_back((unsigned char)(p & 0xFF));
            }
        XDestroyImage(img);
    }
    XCloseDisplay(d);
    return out;
}

// The pixels of a colour in a screen rectangle: how many, their bounding box and the
// number of rows holding one.
struct Box {
    int x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1;
    int n = 0;
    int rows = 0;
    bool screen = false;  // the screen could be read
};

inline Box FindColour(int x, int y, int w, int h, uint8_t r, uint8_t g, uint8_t b) {
    Box box;
    const std::vector<unsigned char> px = ScreenRGB(Rect{x, y, w, h});
    if (px.size() != size_t(w) * size_t(h) * 3) return box;
    box.screen = true;
    for (int j = 0; j < h; j++) {
        bool inRow = false;
        for (int i = 0; i < w; i++) {
            const unsigned char* p = &px[(size_t(j) * size_t(w) + size_t(i)) * 3];
            if (p[0] != r || p[1] != g || p[2] != b) continue;
            box.n++;
            inRow = true;
            box.x0 = std::min(box.x0, x + i);
            box.y0 = std::min(box.y0, y + j);
            box.x1 = std::max(box.x1, x + i);
            box.y1 = std::max(box.y1, y + j);
        }
        box.rows += inRow;
    }
    return box;
}

// Pixels of the colour inside a screen rectangle; -1 when the screen cannot be read.
inline int CountColour(int x, int y, int w, int h, uint8_t r, uint8_t g, uint8_t b) {
    const Box box = FindColour(x, y, w, h, r, g, b);
    return box.screen ? box.n : -1;
}

// measure() again and again until ok(its value) holds or the seconds are up; the
// last value.
inline int WaitFor(const std::function<int()>& measure, const std::function<bool(int)>& ok, double seconds,
                   int everyMs = 50) {
    const auto deadline = After(seconds);
    int v = measure();
    while (!ok(v) && std::chrono::steady_clock::now() < deadline) {
        Sleep(everyMs);
        v = measure();
    }
    return v;
}

// Polls until ok(count of the colour, 0xRRGGBB, in the rectangle) holds, for five
// seconds at most; the last count.
inline int WaitColour(int x, int y, int w, int h, uint32_t rgb, const std::function<bool(int)>& ok) {
    return WaitFor([&] { return FindColour(x, y, w, h, uint8_t(rgb >> 16), uint8_t(rgb >> 8), uint8_t(rgb)).n; }, ok,
                   5);
}

}  // namespace e2e
