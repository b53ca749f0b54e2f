// End to end: moving, mirroring, copying and saving objects in the real kelmo binary on
// the test display, driven with real X input (xdotool) and found through the window
// description it writes on SIGUSR1 (KELMO_STATE_FILE). The saved files are read back
// by a second kelmo run (-query).
#include <gtest/gtest.h>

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

#include "formats/stl.h"

namespace {

void Sleep(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// xdotool with an argument vector, no shell in between.
void Xdo(const std::vector<std::string>& args) {
    pid_t pid = fork();
    if (pid == 0) {
        std::vector<char*> argv{const_cast<char*>("xdotool")};
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execvp("xdotool", argv.data());
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "xdotool " << args[0];
    Sleep(150);
}

struct Point {
    int x = -1, y = -1;
    bool ok() const { return x >= 0; }
};

// One run of the real program in its own folder.
class Kelmo {
public:
    explicit Kelmo(const std::string& name) : dir(std::string(KELMO_TEST_OUT_DIR) + "/" + name) {
        mkdir(dir.c_str(), 0755);
        stateFile = dir + "/state.txt";
    }
    std::string dir, stateFile;
    pid_t pid = -1;
    int status = -1;

    void Start(const std::vector<std::string>& args) {
        // SIGUSR1 sent before Kelmo installs its handler waits instead of killing it.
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
            if (!freopen("stdout.txt", "w", stdout)) _exit(125);
            std::vector<char*> argv{const_cast<char*>("kelmo")};
            for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            execv(KELMO_BIN, argv.data());
            _exit(127);
        }
    }
    // The window description once it mentions want (polled with a deadline).
    std::string State(const std::string& want = "") {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
        while (std::chrono::steady_clock::now() < deadline) {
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

Point Origin(const std::string& state) {
    std::smatch m;
    if (std::regex_search(state, m, std::regex(R"((?:^|\n)S origin=(-?\d+),(-?\d+))")))
        return Point{std::stoi(m[1]), std::stoi(m[2])};
    return Point{0, 0};
}

// Screen point of the n-th line holding key (and an "at=x,y") after the first line
// holding anchor; the last such line when n is -1.
Point At(const std::string& state, const std::string& key, const std::string& anchor = "", int n = -1) {
    std::istringstream in(state);
    std::string line;
    bool after = anchor.empty();
    Point p;
    int seen = 0;
    const std::regex at(R"(at=(-?\d+),(-?\d+))");
    while (std::getline(in, line)) {
        if (!after) {
            after = line.find(anchor) != std::string::npos;
            continue;
        }
        std::smatch m;
        if (line.find(key) == std::string::npos || !std::regex_search(line, m, at)) continue;
        p = Point{std::stoi(m[1]), std::stoi(m[2])};
        if (n >= 0 && seen++ == n) break;
    }
    if (!p.ok()) return p;
    const Point o = Origin(state);
    return Point{p.x + o.x, p.y + o.y};
}

// Centre of the window on the line after the one holding key (a check box's toggle).
Point ToggleOf(const std::string& state, const std::string& key) {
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

std::string N(int v) { return std::to_string(v); }

void Click(const Point& p) {
    ASSERT_TRUE(p.ok());
    Xdo({"mousemove", N(p.x), N(p.y), "click", "1"});
}

// Press on a menu-bar title, drag onto the item (and into its submenu), release.
void ChooseMenu(Kelmo& k, const std::string& title, const std::string& item, const std::string& sub = "",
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
void TypeInto(const Point& field, const std::string& text) {
    Click(field);
    Xdo({"key", "End"});
    for (int i = 0; i < 12; i++) Xdo({"key", "BackSpace"});
    Xdo({"type", text});
    Xdo({"key", "Return"});
}

// A closed cube from (0,0,0) to (10,10,10), outward facing.
void WriteCube(const std::string& path) {
    const float s = 10;
    const VERTEX c[8] = {{0, 0, 0}, {s, 0, 0}, {s, s, 0}, {0, s, 0}, {0, 0, s}, {s, 0, s}, {s, s, s}, {0, s, s}};
    static const int f[12][3] = {{0, 2, 1}, {0, 3, 2}, {4, 5, 6}, {4, 6, 7}, {0, 1, 5}, {0, 5, 4},
                                 {1, 2, 6}, {1, 6, 5}, {2, 3, 7}, {2, 7, 6}, {3, 0, 4}, {3, 4, 7}};
    std::vector<VERTEX> v;
    for (const auto& t : f)
        for (int k : t) v.push_back(c[k]);
    ::testing::internal::CaptureStdout();
    ASSERT_EQ(WriteBinarySTL(path.c_str(), "cube", v.data(), int(v.size()), nullptr), 0);
    ::testing::internal::GetCapturedStdout();
}

// What a second run of kelmo reports for file (-query), once the output holds want
// (the first run writes the file asynchronously to the test).
std::string Query(const std::string& dir, const std::string& file, const std::string& want) {
    std::string out;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
        int fds[2];
        if (pipe(fds) != 0) return "";
        pid_t pid = fork();
        if (pid == 0) {
            dup2(fds[1], 1);
            close(fds[0]);
            if (chdir(dir.c_str()) != 0) _exit(126);
            setenv("ZELLIBDIR", KELMO_SOURCE_DIR "/lib", 1);
            execl(KELMO_BIN, "kelmo", "-query", file.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        out.clear();
        char buf[4096];
        ssize_t n;
        while ((n = read(fds[0], buf, sizeof buf)) > 0) out.append(buf, size_t(n));
        close(fds[0]);
        int status = 0;
        waitpid(pid, &status, 0);
        if (out.find(want) != std::string::npos) return out;
        Sleep(200);
    }
    return out;
}

void StartOn(Kelmo& k, const std::string& file) {
    k.Start({file});
    const std::string s = k.State("title=\" Configuration\"");
    ASSERT_NE(s, "") << "no window description from kelmo";
}

void OpenTransformation(Kelmo& k, std::string* state) {
    ChooseMenu(k, " Object", " Transformation ");
    *state = k.State("title=\" Object Transformation\"");
    ASSERT_NE(*state, "");
}

void SaveAll(Kelmo& k) {
    ChooseMenu(k, " File", " Save ");
    const std::string s = k.State("Overwrite existing files and modify transforms?");
    ASSERT_NE(s, "");
    Click(At(s, "button=\"OK\""));
}

}  // namespace

TEST(ObjectOperationsE2E, MovedCubeIsSavedMoved) {
    ASSERT_NE(getenv("DISPLAY"), nullptr);
    Kelmo k("move");
    WriteCube(k.dir + "/cube.stl");
    StartOn(k, "cube.stl");
    std::string s;
    OpenTransformation(k, &s);
    TypeInto(At(s, "edit=\"0\"", "Translate:", 0), "10");
    s = k.State("edit=\"10\"");
    ASSERT_NE(s, "");
    SaveAll(k);
    const std::string q = Query(k.dir, "cube.stl", "X: 10.0000  min: 10.0000  max: 20.0000");
    EXPECT_NE(q.find("X: 10.0000  min: 10.0000  max: 20.0000"), std::string::npos) << q;
    EXPECT_NE(q.find("Volume: 1000.0000"), std::string::npos) << q;
}

TEST(ObjectOperationsE2E, MirroredAndAppliedCubeKeepsAPositiveVolume) {
    ASSERT_NE(getenv("DISPLAY"), nullptr);
    Kelmo k("mirror");
    WriteCube(k.dir + "/cube.stl");
    StartOn(k, "cube.stl");
    std::string s;
    OpenTransformation(k, &s);
    Click(ToggleOf(s, "text=\"about YZ-plane\""));
    s = k.State("button=\"Apply\"");
    Click(At(s, "button=\"Apply\""));
    SaveAll(k);
    const std::string q = Query(k.dir, "cube.stl", "min: -10.0000");
    EXPECT_NE(q.find("X: 10.0000  min: -10.0000  max: 0.0000"), std::string::npos) << q;
    EXPECT_NE(q.find("Volume: 1000.0000"), std::string::npos) << q;
}

TEST(ObjectOperationsE2E, TwoCopiesAreNamedOneAndTwoAndQuitAsksTheStrongerQuestion) {
    ASSERT_NE(getenv("DISPLAY"), nullptr);
    Kelmo k("copy");
    {
        std::ifstream in(KELMO_SOURCE_DIR "/samples/part.stl", std::ios::binary);
        std::ofstream(k.dir + "/part.stl", std::ios::binary) << in.rdbuf();
    }
    remove((k.dir + "/part_1.stl").c_str());
    remove((k.dir + "/part_2.stl").c_str());
    StartOn(k, "part.stl");
    ChooseMenu(k, " Object", " Select ", "part.stl");  // the copy needs a current object
    std::string s;
    OpenTransformation(k, &s);
    // The copy dialog takes the transformation dialog's place.
    ChooseMenu(k, " Object", " Copy   ");
    s = k.State("title=\" Object Copy\"");
    ASSERT_NE(s, "");
    EXPECT_EQ(s.find("title=\" Object Transformation\""), std::string::npos) << s;
    Click(At(s, "button=\"Copy\""));
    s = k.State("text=\"part_1.stl\"");
    ASSERT_NE(s, "") << "the first copy is current";
    Click(At(s, "button=\"Copy\""));
    s = k.State("text=\"part_2.stl\"");
    ASSERT_NE(s, "") << "the second copy is current";

    std::string menu;
    ChooseMenu(k, " Object", " Select ", "All", &menu);
    EXPECT_NE(menu.find("mitem \"part.stl\" id=0"), std::string::npos) << menu;
    EXPECT_NE(menu.find("mitem \"part_1.stl\" id=1"), std::string::npos) << menu;
    EXPECT_NE(menu.find("mitem \"part_2.stl\" id=2"), std::string::npos) << menu;

    // The copies are modified and not saved: Quit asks the stronger question, and
    // "No" keeps the program running.
    ChooseMenu(k, " File", " Quit ");
    s = k.State("button=\"No\"");
    EXPECT_NE(s.find("Modified components have not been saved - Exit?"), std::string::npos) << s;
    Click(At(s, "button=\"No\""));
    EXPECT_FALSE(k.Exited(500));
    s = k.State("title=\" Object Copy\"");
    EXPECT_EQ(s.find("Modified components"), std::string::npos) << s;

    // The copy dialog's Clear deletes the current object without a question.
    ChooseMenu(k, " Object", " Select ", "part_2.stl");
    s = k.State("text=\"part_2.stl\"");
    Click(At(s, "button=\"Clear\""));
    s = k.State("text=\"None\"");
    ASSERT_NE(s, "") << "nothing is current after Clear";
    ChooseMenu(k, " Object", " Select ", "All", &menu);
    EXPECT_EQ(menu.find("mitem \"part_2.stl\""), std::string::npos) << menu;
    EXPECT_NE(menu.find("mitem \"part_1.stl\" id=1"), std::string::npos) << menu;
}

TEST(ObjectOperationsE2E, SaveAsCleansTheTypedNameAndWritesTheObjectUnderIt) {
    ASSERT_NE(getenv("DISPLAY"), nullptr);
    Kelmo k("saveas");
    {
        std::ifstream in(KELMO_SOURCE_DIR "/samples/part.stl", std::ios::binary);
        std::ofstream(k.dir + "/part.stl", std::ios::binary) << in.rdbuf();
    }
    remove((k.dir + "/my_part.stl").c_str());
    StartOn(k, "part.stl");
    ChooseMenu(k, " File", " SaveAs ");
    std::string s = k.State("title=\" Save as\"");
    ASSERT_NE(s, "");
    Point row = At(s, "row 0 \"part.stl\"");
    ASSERT_TRUE(row.ok()) << s;
    Click(row);
    s = k.State("edit=\"part.stl\"");
    ASSERT_NE(s, "") << "choosing the object puts its name into the field";
    TypeInto(At(s, "edit=\"part.stl\""), "  my part.stl ");
    s = k.State("row 0 \"my_part.stl\"");
    ASSERT_NE(s, "") << "the cleaned name is listed";
    Click(At(s, "button=\"Save\""));
    const std::string q = Query(k.dir, "my_part.stl", "Volume: 4704.8228");
    EXPECT_NE(q.find("Volume: 4704.8228"), std::string::npos) << q;
    s = k.State("title=\" Configuration\"");
    EXPECT_EQ(s.find("title=\" Save as\""), std::string::npos) << "the dialog closed after writing";
}
