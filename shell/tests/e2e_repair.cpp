// End to end: Object > Repair in the real kelmo binary on the test display, driven with
// real X input and found through the window description; the saved file is checked by
// a second run (-check).
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "formats/stl.h"
#include "shell/tests/e2e_harness.h"

using namespace e2e;

namespace {

// A cube from (0,0,0) to (10,10,10) without its last facet: three open edges.
void WriteOpenCube(const std::string& path) {
    const float s = 10;
    const VERTEX c[8] = {{0, 0, 0}, {s, 0, 0}, {s, s, 0}, {0, s, 0}, {0, 0, s}, {s, 0, s}, {s, s, s}, {0, s, s}};
    static const int f[11][3] = {{0, 2, 1}, {0, 3, 2}, {4, 5, 6}, {4, 6, 7}, {0, 1, 5}, {0, 5, 4},
                                 {1, 2, 6}, {1, 6, 5}, {2, 3, 7}, {2, 7, 6}, {3, 0, 4}};
    std::vector<VERTEX> v;
    for (const auto& t : f)
        for (int k : t) v.push_back(c[k]);
    ASSERT_EQ(WriteBinarySTL(path.c_str(), "open cube", v.data(), int(v.size()), nullptr), 0);
}

// kelmo -check on file in dir, once its output holds want (the viewer writes the file
// while the test goes on); the last output after ten seconds otherwise.
std::string CheckWhen(const std::string& dir, const std::string& file, const std::string& want) {
    std::string out;
    const auto deadline = After(10);
    while (std::chrono::steady_clock::now() < deadline) {
        const std::string cmd = "cd '" + dir + "' && ZELLIBDIR='" KELMO_SOURCE_DIR "/lib' '" KELMO_BIN "' -check " +
                                file + " 2>&1";
        FILE* p = popen(cmd.c_str(), "r");
        if (!p) return "";
        out.clear();
        char buf[4096];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
        pclose(p);
        if (out.find(want) != std::string::npos) return out;
        Sleep(200);
    }
    return out;
}

}  // namespace

TEST(RepairE2E, ObjectRepairMendsTheSelectedCubeAndSaveKeepsIt) {
    ASSERT_NE(getenv("DISPLAY"), nullptr);
    Kelmo k("repair");
    WriteOpenCube(k.dir + "/open.stl");
    k.stdoutFile = "stdout.txt";
    k.Start({"open.stl"});
    ASSERT_NE(k.State("title=\" Configuration\""), "") << "no window description from kelmo";

    // No object selected: the dialog says so and its button does nothing.
    ChooseMenu(k, " Object", " Repair ");
    std::string s = k.State("title=\" Object Repair\"");
    ASSERT_NE(s, "");
    EXPECT_NE(s.find("No object selected (Object > Select)"), std::string::npos) << s;
    Click(At(s, "button=\"Repair\""));

    ChooseMenu(k, " Object", " Select ", "open.stl");
    s = k.State("text=\"Now: 3 open edges\"");
    ASSERT_NE(s, "") << "the dialog follows the selection";
    Click(At(s, "button=\"Repair\""));
    s = k.State("open.stl repaired: 1 hole filled (1 facet added)");
    ASSERT_NE(s, "") << "a notice names the object and what was done";
    EXPECT_NE(s.find("text=\"Now: no defects\""), std::string::npos) << s;
    EXPECT_NE(s.find("Done: 1 hole filled (1 facet added)"), std::string::npos) << s;
    EXPECT_NE(CheckWhen(k.dir, "open.stl", "Defects: 3").find("Defects: 3"), std::string::npos)
        << "the file is unchanged until saved";

    ChooseMenu(k, " File", " Save ");
    s = k.State("Overwrite existing files and modify transforms?");
    ASSERT_NE(s, "");
    Click(At(s, "button=\"OK\""));
    const std::string check = CheckWhen(k.dir, "open.stl", "Defects: 0");
    EXPECT_NE(check.find("Defects: 0"), std::string::npos) << check;
    EXPECT_NE(check.find("Triangles: 12"), std::string::npos) << check;
}
