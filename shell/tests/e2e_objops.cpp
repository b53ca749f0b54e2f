// End to end: moving, mirroring, copying and saving objects in the real kelmo binary on
// the test display, driven with real X input (xdotool) and found through the window
// description it writes on SIGUSR1 (KELMO_STATE_FILE). The saved files are read back
// by a second kelmo run (-query).
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "formats/stl.h"
#include "shell/tests/e2e_harness.h"

using namespace e2e;

namespace {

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
    const auto deadline = After(10);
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
    k.stdoutFile = "stdout.txt";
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

// The view's pixels once they differ from `from` and two reads a little apart agree;
// the last read when that does not happen within five seconds.
std::vector<unsigned char> ViewChangedFrom(const std::vector<unsigned char>& from) {
    const Rect view{10, 40, 700, 700};
    std::vector<unsigned char> now = ScreenRGB(view);
    const auto deadline = After(5);
    while (std::chrono::steady_clock::now() < deadline) {
        if (now != from) {
            Sleep(100);
            std::vector<unsigned char> again = ScreenRGB(view);
            if (again == now) return now;
            now = std::move(again);
            continue;
        }
        Sleep(50);
        now = ScreenRGB(view);
    }
    return now;
}

}  // namespace

// Every edit of Object Transformation is drawn at once, without Refresh: the view
// follows the document's change signal.
TEST(ObjectOperationsE2E, TransformEditsAreDrawnWithoutRefresh) {
    ASSERT_NE(getenv("DISPLAY"), nullptr);
    Kelmo k("redraw");
    WriteCube(k.dir + "/cube.stl");
    StartOn(k, "cube.stl");
    std::string s;
    OpenTransformation(k, &s);
    std::vector<unsigned char> shown = ViewChangedFrom({});
    ASSERT_FALSE(shown.empty()) << "the screen can be read";
    // The view fits itself to the scaled extents, so a scale that keeps the cube a cube
    // looks the same: each uniform scale comes after one that is not.
    auto scaleX = [&](const char* v) { TypeInto(At(s, "edit=", "text=\"Scale:\"", 0), v); };
    const struct {
        const char* what;
        std::function<void()> act;
    } edits[] = {
        {"Scale X typed", [&] { scaleX("2"); }},
        {"inch->mm", [&] { Click(At(s, "button=\"inch->mm\"")); }},
        {"Scale X 50", [&] { scaleX("50"); }},
        {"mm->inch", [&] { Click(At(s, "button=\"mm->inch\"")); }},
        {"Scale X 0.1", [&] { scaleX("0.1"); }},
        {"All axes", [&] { Click(ToggleOf(s, "text=\"All axes\"")); }},
        {"mirror", [&] { Click(ToggleOf(s, "text=\"about YZ-plane\"")); }},
    };
    for (const auto& e : edits) {
        e.act();
        std::vector<unsigned char> after = ViewChangedFrom(shown);
        EXPECT_TRUE(after != shown) << e.what << ": the view is redrawn";
        shown = std::move(after);
    }
    // The fields show what the document holds: all axes at 0.1, X mirrored.
    EXPECT_NE(k.State("edit=\"-0.1000\"").find("edit=\"-0.1000\""), std::string::npos);
}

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
    CopyFile(KELMO_SOURCE_DIR "/samples/part.stl", k.dir + "/part.stl");
    remove((k.dir + "/part_1.stl").c_str());
    remove((k.dir + "/part_2.stl").c_str());
    StartOn(k, "part.stl");
    // Without a current object Copy does nothing, and says why.
    ChooseMenu(k, " Object", " Copy   ");
    std::string s = k.State("title=\" Object Copy\"");
    ASSERT_NE(s, "");
    Click(At(s, "button=\"Copy\""));
    EXPECT_NE(k.State("text=\"Nothing copied: no object is selected (Object > Select)\""), "");
    ChooseMenu(k, " Object", " Select ", "part.stl");  // the copy needs a current object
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

    // The copy dialog's Clear asks what File > Clear asks: "No" keeps the object.
    ChooseMenu(k, " Object", " Select ", "part_2.stl");
    s = k.State("text=\"part_2.stl\"");
    Click(At(s, "button=\"Clear\""));
    s = k.State("Clear part_2.stl");
    ASSERT_NE(s, "");
    Click(At(s, "button=\"No\""));
    s = k.StateWhen([](const std::string& st) { return st.find("Clear part_2.stl") == std::string::npos; });
    ChooseMenu(k, " Object", " Select ", "All", &menu);
    EXPECT_NE(menu.find("mitem \"part_2.stl\" id=2"), std::string::npos) << menu;
    ChooseMenu(k, " Object", " Select ", "part_2.stl");
    s = k.State("text=\"part_2.stl\"");
    Click(At(s, "button=\"Clear\""));
    s = k.State("Clear part_2.stl");
    ASSERT_NE(s, "");
    Click(At(s, "button=\"Yes\""));
    s = k.State("text=\"None\"");
    ASSERT_NE(s, "") << "nothing is current after Clear";
    ChooseMenu(k, " Object", " Select ", "All", &menu);
    EXPECT_EQ(menu.find("mitem \"part_2.stl\""), std::string::npos) << menu;
    EXPECT_NE(menu.find("mitem \"part_1.stl\" id=1"), std::string::npos) << menu;
}

TEST(ObjectOperationsE2E, SaveAsCleansTheTypedNameAndWritesTheObjectUnderIt) {
    ASSERT_NE(getenv("DISPLAY"), nullptr);
    Kelmo k("saveas");
    CopyFile(KELMO_SOURCE_DIR "/samples/part.stl", k.dir + "/part.stl");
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

// Save and Save As tell what they wrote where (or why nothing); Save As of an untouched
// object leaves nothing to lose at Quit, a move not yet applied does.
TEST(ObjectOperationsE2E, SavesSayWhatTheyWroteWhereAndQuitCountsPendingMoves) {
    ASSERT_NE(getenv("DISPLAY"), nullptr);
    Kelmo k("notices");
    WriteCube(k.dir + "/cube.stl");
    remove((k.dir + "/copy.stl").c_str());
    char real[4096];
    ASSERT_NE(realpath(k.dir.c_str(), real), nullptr);
    const std::string dir = real;
    StartOn(k, "cube.stl");

    ChooseMenu(k, " File", " SaveAs ");
    std::string s = k.State("title=\" Save as\"");
    ASSERT_NE(s, "");
    Click(At(s, "button=\"Save\""));  // no new name given yet
    s = k.State("text=\"Nothing saved: choose an object and type its new name (Enter) first\"");
    ASSERT_NE(s, "");
    Click(At(s, "row 0 \"cube.stl\""));
    s = k.State("edit=\"cube.stl\"");
    TypeInto(At(s, "edit=\"cube.stl\""), "copy.stl");
    s = k.State("row 0 \"copy.stl\"");
    Click(At(s, "button=\"Save\""));
    EXPECT_NE(k.State("text=\"Saved " + dir + "/copy.stl\""), "");

    auto quitAsks = [&](const std::string& question) {
        ChooseMenu(k, " File", " Quit ");
        s = k.State("button=\"No\"");
        EXPECT_NE(s.find(question), std::string::npos) << s;
        Click(At(s, "button=\"No\""));
        EXPECT_FALSE(k.Exited(300));
    };
    quitAsks("Exit the Kelmo Program ?");  // Save As left the cube unmodified

    OpenTransformation(k, &s);
    TypeInto(At(s, "edit=\"0\"", "Translate:", 0), "10");
    ASSERT_NE(k.State("edit=\"10\""), "");
    quitAsks("Modified components have not been saved - Exit?");
    SaveAll(k);
    EXPECT_NE(k.State("text=\"Saved " + dir + "/cube.stl\""), "");
}

// File > Clear asks about the current object, or about all of them under "All"; once
// the view is empty the entries that need objects are disabled and the object
// dialogs are gone.
TEST(ObjectOperationsE2E, ClearTakesTheCurrentObjectThenAllAndEmptiesTheView) {
    ASSERT_NE(getenv("DISPLAY"), nullptr);
    Kelmo k("clear");
    WriteCube(k.dir + "/cube.stl");
    CopyFile(KELMO_SOURCE_DIR "/samples/part.stl", k.dir + "/part.stl");
    k.stdoutFile = "stdout.txt";
    k.Start({"cube.stl", "part.stl"});
    ASSERT_NE(k.State("title=\" Configuration\""), "");
    ChooseMenu(k, " Query", " Objects ");
    ASSERT_NE(k.State("title=\" Query Objects\""), "");

    ChooseMenu(k, " Object", " Select ", "cube.stl");
    ChooseMenu(k, " File", " Clear ");
    std::string s = k.State("Clear cube.stl");
    ASSERT_NE(s, "");
    Click(At(s, "button=\"Yes\""));
    std::string menu;
    ChooseMenu(k, " Object", " Select ", "All", &menu);
    EXPECT_EQ(menu.find("mitem \"cube.stl\""), std::string::npos) << menu;
    EXPECT_NE(menu.find("mitem \"part.stl\""), std::string::npos) << menu;

    // "All" is chosen now: Clear asks about every object; "No" keeps them.
    ChooseMenu(k, " File", " Clear ");
    s = k.State("Clear all OBJECTS from this View Window ?");
    ASSERT_NE(s, "");
    Click(At(s, "button=\"No\""));
    ChooseMenu(k, " File", " Clear ");
    s = k.State("Clear all OBJECTS from this View Window ?");
    ASSERT_NE(s, "");
    Click(At(s, "button=\"Yes\""));
    s = k.StateWhen([](const std::string& st) {
        return st.find("title=\" Configuration\"") != std::string::npos &&
               st.find("title=\" Query Objects\"") == std::string::npos;
    });
    ASSERT_EQ(s.find("title=\" Query Objects\""), std::string::npos) << "the object dialogs close";

    // The File menu, opened and left without a choice: Clear is disabled.
    Point t = At(s, "mitem \" File\"");
    ASSERT_TRUE(t.ok()) << s;
    Xdo({"mousemove", N(t.x), N(t.y), "mousedown", "1"});
    s = k.State("mitem \" Clear \"");
    const size_t at = s.find("mitem \" Clear \"");
    ASSERT_NE(at, std::string::npos) << s;
    const size_t flags = s.find("flags=0x", at);
    ASSERT_NE(flags, std::string::npos) << s.substr(at, 80);
    EXPECT_TRUE(std::stoul(s.substr(flags + 8, 8), nullptr, 16) & 0x1) << "disabled: " << s.substr(at, 80);
    Xdo({"mousemove", N(t.x + 400), N(t.y + 400), "mouseup", "1"});
    EXPECT_FALSE(k.Exited(200));
}
