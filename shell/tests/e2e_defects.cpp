// End to end: Query > Defects in the real kelmo binary on the test display, driven with
// real X input (xdotool): a cube with one facet of its top missing, written at test
// time as ASCII STL, shows its three open edges; choosing the row draws the edge in
// the defect colour over the part and Next walks to the second one.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "operations/defectsdlg.h"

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
    std::string dir = std::string(KELMO_TEST_OUT_DIR) + "/e2e_defects";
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


// A 10 mm cube wound outwards, without the second facet of its top (z = 10): three
// open edges around the gap, nothing else wrong.
void WriteOpenCube(const std::string& path) {
    const float s = 10;
    const float c[8][3] = {{0, 0, 0}, {s, 0, 0}, {s, s, 0}, {0, s, 0}, {0, 0, s}, {s, 0, s}, {s, s, s}, {0, s, s}};
    const int f[11][3] = {{0, 2, 1}, {0, 3, 2}, {4, 5, 6}, {0, 1, 5}, {0, 5, 4}, {1, 2, 6},
                          {1, 6, 5}, {2, 3, 7}, {2, 7, 6}, {3, 0, 4}, {3, 4, 7}};
    std::ofstream out(path);
    out << "solid open\n";
    for (const auto& t : f) {
        out << " facet normal 0 0 0\n  outer loop\n";
        for (int k : t) out << "   vertex " << c[k][0] << " " << c[k][1] << " " << c[k][2] << "\n";
        out << "  endloop\n endfacet\n";
    }
    out << "endsolid open\n";
}

// The row of the list whose text matches re, or an empty match.
bool HasRow(const std::string& state, const std::string& re) {
    return std::regex_search(state, std::regex("row \\d+ \" *" + re + "\""));
}

}  // namespace

TEST(Defects, OpenEdgesOfACubeAreListedShownAndWalked) {
    ASSERT_NE(getenv("DISPLAY"), nullptr) << "the end-to-end test needs a display";
    Kelmo k;
    mkdir(k.dir.c_str(), 0755);
    WriteOpenCube(k.dir + "/open.stl");
    k.Start({"open.stl"});

    std::string s = k.State("title=\" Configuration\"");
    if (s.empty() && k.Exited(100))
        FAIL() << "kelmo ended early: " << (WIFEXITED(k.status) ? "status " : "signal ")
               << (WIFEXITED(k.status) ? WEXITSTATUS(k.status) : WTERMSIG(k.status));
    ASSERT_NE(s, "") << "no window description from kelmo";
    // The configuration dialog tells how the part fits the configured vat.
    EXPECT_NE(s.find("text=\"Fit of All:\""), std::string::npos) << s;
    EXPECT_NE(s.find("text=\"Fits: "), std::string::npos) << s;

    const int r = DefectItemColor.r, g = DefectItemColor.g, b = DefectItemColor.b;
    EXPECT_EQ(CountColour(10, 40, 700, 700, r, g, b), 0) << "no defect drawn before one is chosen";

    ChooseMenu(k, " Query", " Defects ");
    s = k.State("title=\" Defects\"");
    ASSERT_NE(s, "") << "no Defects dialog";
    EXPECT_TRUE(HasRow(s, "open edges +3")) << s;
    EXPECT_TRUE(HasRow(s, "flipped edges +0")) << s;
    EXPECT_TRUE(HasRow(s, "degenerate facets +0")) << s;
    EXPECT_NE(s.find("text=\"1 STL object\""), std::string::npos) << s;
    EXPECT_TRUE(HasRow(s, "open.stl")) << s;

    Click(Kelmo::At(s, "open edges "));
    s = k.State("text=\"1 of 3\"");
    ASSERT_NE(s, "") << "choosing the row shows its first edge";
    int drawn = -1;
    for (int i = 0; i < 50 && drawn < 50; i++) {
        drawn = CountColour(10, 40, 700, 700, r, g, b);
        if (drawn < 50) Sleep(100);
    }
    EXPECT_GE(drawn, 50) << "the open edge in the defect colour";

    Click(Kelmo::At(s, "button=\"Next\""));
    s = k.State("text=\"2 of 3\"");
    EXPECT_NE(s, "") << "Next walks to the second edge";
    Click(Kelmo::At(s, "button=\"Previous\""));
    s = k.State("text=\"1 of 3\"");
    EXPECT_NE(s, "") << "Previous walks back";
}
