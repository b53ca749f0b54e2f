// End to end: the real kelmo binary on the test display, driven with real X input
// (xdotool, through the XTEST extension), checked through its screen pixels and the
// window description it writes on SIGUSR1 (KELMO_STATE_FILE).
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
    std::string dir = std::string(KELMO_TEST_OUT_DIR) + "/e2e";
    std::string stateFile = dir + "/state.txt";
    pid_t pid = -1;
    int status = -1;
    std::vector<std::pair<std::string, std::string>> env;  // set in the child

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
            for (const auto& e : env) setenv(e.first.c_str(), e.second.c_str(), 1);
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
        if (sub == "All") {  // the Select menu: every object is listed before "All"
            EXPECT_NE(s.find("mitem \"part.stl\" id=0"), std::string::npos) << s;
            EXPECT_NE(s.find("mitem \"second.stl\" id=1"), std::string::npos) << s;
        }
        Xdo("mousemove " + std::to_string(p.x) + " " + std::to_string(p.y));
    }
    Xdo("mouseup 1");
}

void Click(const Point& p) {
    ASSERT_TRUE(p.ok());
    Xdo("mousemove " + std::to_string(p.x) + " " + std::to_string(p.y) + " click 1");
}

}  // namespace

TEST(Viewer, ArgumentsOfNoKnownKindAreListedInOneMessage) {
    ASSERT_NE(getenv("DISPLAY"), nullptr) << "the end-to-end test needs a display";
    Kelmo k;
    k.dir = std::string(KELMO_TEST_OUT_DIR) + "/e2e_skipped";
    k.stateFile = k.dir + "/state.txt";
    mkdir(k.dir.c_str(), 0755);
    CopyFile(KELMO_SOURCE_DIR "/samples/part.stl", k.dir + "/Wild.STL");
    std::ofstream(k.dir + "/notes.txt") << "not geometry\n";
    k.Start({"notes.txt", "Wild.STL", "draw.dwg"});

    std::string s = k.State("skipped: notes.txt, draw.dwg\"");
    ASSERT_NE(s, "") << "no message naming the skipped files";
    Click(Kelmo::At(s, "button=\"Continue\""));
    s = k.State("title=\" Configuration\"");
    ASSERT_NE(s, "");
    EXPECT_EQ(s.find("skipped:"), std::string::npos) << s;
    const VIEW_COLOR* c = ViewColorEntry(0, 0);  // the upper-case name was loaded
    EXPECT_GT(CountColour(10, 40, 700, 700, c->r, c->g, c->b), 200);
}

TEST(Viewer, LoadsQueriesLoadsMoreAndQuits) {
    ASSERT_NE(getenv("DISPLAY"), nullptr) << "the end-to-end test needs a display";
    Kelmo k;
    mkdir(k.dir.c_str(), 0755);
    CopyFile(KELMO_SOURCE_DIR "/samples/part.stl", k.dir + "/part.stl");
    CopyFile(KELMO_SOURCE_DIR "/samples/part.stl", k.dir + "/second.stl");
    k.Start({"part.stl"});

    // The view window with its standing dialogs.
    std::string s = k.State("title=\" Configuration\"");
    if (s.empty() && k.Exited(100))
        FAIL() << "kelmo ended early: " << (WIFEXITED(k.status) ? "status " : "signal ")
               << (WIFEXITED(k.status) ? WEXITSTATUS(k.status) : WTERMSIG(k.status));
    ASSERT_NE(s, "") << "no window description from kelmo";
    EXPECT_NE(s.find("title=\" Viewing Transformation\""), std::string::npos) << s;

    // The part is drawn in the first object colour inside the view window.
    const VIEW_COLOR* c = ViewColorEntry(0, 0);
    int drawn = 0;
    for (int i = 0; i < 100 && drawn <= 200; i++) {  // up to about 10 s on a busy machine
        drawn = CountColour(10, 40, 700, 700, c->r, c->g, c->b);
        if (drawn <= 200) Sleep(100);
    }
    EXPECT_GT(drawn, 200);

    // Query > Objects shows the part's volume.
    ChooseMenu(k, " Query", " Objects ");
    s = k.State("title=\" Query Objects\"");
    EXPECT_NE(s.find("Volume: 4704.8228"), std::string::npos) << s;

    // File > Load > CompSTL, pick second.stl in the file dialog.
    ChooseMenu(k, " File", " Load  ", " CompSTL ");
    s = k.State("row ");
    Click(Kelmo::At(s, "\"second.stl\""));
    s = k.State();
    Click(Kelmo::At(s, "button=\"Select\""));
    // Object > Select now lists both files and "All"; releasing on "All" selects none.
    ChooseMenu(k, " Object", " Select ", "All");
    s = k.State();
    EXPECT_NE(s.find("title=\" Query Objects\""), std::string::npos);
    EXPECT_NE(s.find("Triangles: 1024"), std::string::npos) << s;  // the query follows "All"

    // File > Quit, answered Yes, ends the process with status 0.
    ChooseMenu(k, " File", " Quit ");
    s = k.State("button=\"Yes\"");
    EXPECT_NE(s.find("Exit the Kelmo Program ?"), std::string::npos) << s;
    Click(Kelmo::At(s, "button=\"Yes\""));
    ASSERT_TRUE(k.Exited(5000));
    EXPECT_TRUE(WIFEXITED(k.status));
    EXPECT_EQ(WEXITSTATUS(k.status), 0);
}

// With nothing on PATH, Help and File > Unix cannot start a browser or a terminal: each
// says so in a message dialog naming what is missing, and the viewer carries on.
TEST(Viewer, HelpAndUnixSayWhatIsMissing) {
    ASSERT_NE(getenv("DISPLAY"), nullptr) << "the end-to-end test needs a display";
    Kelmo k;
    mkdir(k.dir.c_str(), 0755);
    const std::string empty = k.dir + "/empty-path";
    mkdir(empty.c_str(), 0755);
    CopyFile(KELMO_SOURCE_DIR "/samples/part.stl", k.dir + "/part.stl");
    k.env = {{"PATH", empty}};
    k.Start({"part.stl"});
    std::string s = k.State("mitem \" Help\"");
    ASSERT_NE(s, "") << "no window description from kelmo";

    Click(Kelmo::At(s, "mitem \" Help\""));
    s = k.State("button=\"Continue\"");
    EXPECT_NE(s.find("requires access to a web browser"), std::string::npos) << s;
    EXPECT_NE(s.find("xdg-open"), std::string::npos) << s;
    Click(Kelmo::At(s, "button=\"Continue\""));

    ChooseMenu(k, " File", " Unix");
    s = k.State("button=\"Continue\"");
    EXPECT_NE(s.find("requires a terminal program"), std::string::npos) << s;
    EXPECT_NE(s.find("xterm"), std::string::npos) << s;
    Click(Kelmo::At(s, "button=\"Continue\""));
    s = k.State();
    EXPECT_EQ(s.find("button=\"Continue\""), std::string::npos) << s;
    EXPECT_FALSE(k.Exited(100));
}
