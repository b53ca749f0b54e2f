// End to end: the real kelmo binary on the test display, driven with real X input
// (xdotool, through the XTEST extension), checked through its screen pixels and the
// window description it writes on SIGUSR1 (KELMO_STATE_FILE).
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "render/viewcolor.h"
#include "shell/tests/e2e_harness.h"

using namespace e2e;

TEST(Viewer, ArgumentsOfNoKnownKindAreListedInOneMessage) {
    ASSERT_NE(getenv("DISPLAY"), nullptr) << "the end-to-end test needs a display";
    Kelmo k("e2e_skipped");
    CopyFile(KELMO_SOURCE_DIR "/samples/part.stl", k.dir + "/Wild.STL");
    std::ofstream(k.dir + "/notes.txt") << "not geometry\n";
    k.Start({"notes.txt", "Wild.STL", "draw.dwg"});

    std::string s = k.State("skipped: notes.txt, draw.dwg\"");
    ASSERT_NE(s, "") << "no message naming the skipped files";
    Click(At(s, "button=\"Continue\""));
    s = k.State("title=\" Configuration\"");
    ASSERT_NE(s, "");
    EXPECT_EQ(s.find("skipped:"), std::string::npos) << s;
    const VIEW_COLOR* c = ViewColorEntry(0, 0);  // the upper-case name was loaded
    EXPECT_GT(CountColour(10, 40, 700, 700, c->r, c->g, c->b), 200);
}

TEST(Viewer, LoadsQueriesLoadsMoreAndQuits) {
    ASSERT_NE(getenv("DISPLAY"), nullptr) << "the end-to-end test needs a display";
    Kelmo k;
    CopyFile(KELMO_SOURCE_DIR "/samples/part.stl", k.dir + "/part.stl");
    CopyFile(KELMO_SOURCE_DIR "/samples/part.stl", k.dir + "/second.stl");
    k.Start({"part.stl"});

    // The view window with its standing dialogs.
    std::string s = k.State("title=\" Configuration\"");
    if (s.empty() && k.Exited(100)) FAIL() << "kelmo ended early: " << k.HowEnded();
    ASSERT_NE(s, "") << "no window description from kelmo";
    EXPECT_NE(s.find("title=\" Viewing Transformation\""), std::string::npos) << s;

    // The part is drawn in the first object colour inside the view window.
    const VIEW_COLOR* c = ViewColorEntry(0, 0);
    const int drawn = WaitFor([&] { return CountColour(10, 40, 700, 700, c->r, c->g, c->b); },
                              [](int n) { return n > 200; }, 10, 100);  // 10 s on a busy machine
    EXPECT_GT(drawn, 200);

    // Query > Objects shows the part's volume.
    ChooseMenu(k, " Query", " Objects ");
    s = k.State("title=\" Query Objects\"");
    EXPECT_NE(s.find("Volume: 4704.8228"), std::string::npos) << s;

    // File > Load > CompSTL, pick second.stl in the file dialog.
    ChooseMenu(k, " File", " Load  ", " CompSTL ");
    s = k.State("row ");
    Click(At(s, "\"second.stl\""));
    s = k.State();
    Click(At(s, "button=\"Select\""));
    // Object > Select now lists both files and "All"; releasing on "All" selects none.
    std::string menu;
    ChooseMenu(k, " Object", " Select ", "All", &menu);
    EXPECT_NE(menu.find("mitem \"part.stl\" id=0"), std::string::npos) << menu;  // every object before "All"
    EXPECT_NE(menu.find("mitem \"second.stl\" id=1"), std::string::npos) << menu;
    s = k.State();
    EXPECT_NE(s.find("title=\" Query Objects\""), std::string::npos);
    EXPECT_NE(s.find("Triangles: 1024"), std::string::npos) << s;  // the query follows "All"

    // File > Quit, answered Yes, ends the process with status 0.
    ChooseMenu(k, " File", " Quit ");
    s = k.State("button=\"Yes\"");
    EXPECT_NE(s.find("Exit the Kelmo Program ?"), std::string::npos) << s;
    Click(At(s, "button=\"Yes\""));
    ASSERT_TRUE(k.Exited(5000));
    EXPECT_TRUE(WIFEXITED(k.status));
    EXPECT_EQ(WEXITSTATUS(k.status), 0);
}

// With nothing on PATH, Help and File > Unix cannot start a browser or a terminal: each
// says so in a message dialog naming what is missing, and the viewer carries on.
TEST(Viewer, HelpAndUnixSayWhatIsMissing) {
    ASSERT_NE(getenv("DISPLAY"), nullptr) << "the end-to-end test needs a display";
    Kelmo k;
    const std::string empty = k.dir + "/empty-path";
    mkdir(empty.c_str(), 0755);
    CopyFile(KELMO_SOURCE_DIR "/samples/part.stl", k.dir + "/part.stl");
    k.env = {"PATH=" + empty};
    k.Start({"part.stl"});
    std::string s = k.State("mitem \" Help\"");
    ASSERT_NE(s, "") << "no window description from kelmo";

    Click(At(s, "mitem \" Help\""));
    s = k.State("button=\"Continue\"");
    EXPECT_NE(s.find("requires access to a web browser"), std::string::npos) << s;
    EXPECT_NE(s.find("xdg-open"), std::string::npos) << s;
    Click(At(s, "button=\"Continue\""));

    ChooseMenu(k, " File", " Unix");
    s = k.State("button=\"Continue\"");
    EXPECT_NE(s.find("requires a terminal program"), std::string::npos) << s;
    EXPECT_NE(s.find("xterm"), std::string::npos) << s;
    Click(At(s, "button=\"Continue\""));
    s = k.State();
    EXPECT_EQ(s.find("button=\"Continue\""), std::string::npos) << s;
    EXPECT_FALSE(k.Exited(100));
}
