// End to end: Query > Defects in the real kelmo binary on the test display, driven with
// real X input (xdotool): a cube with one facet of its top missing, written at test
// time as ASCII STL, shows its three open edges; choosing the row draws the edge in
// the defect colour over the part and Next walks to the second one.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <string>

#include "operations/defectsdlg.h"
#include "shell/tests/e2e_harness.h"

using namespace e2e;

namespace {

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
    Kelmo k("e2e_defects");
    WriteOpenCube(k.dir + "/open.stl");
    k.Start({"open.stl"});

    std::string s = k.State("title=\" Configuration\"");
    if (s.empty() && k.Exited(100)) FAIL() << "kelmo ended early: " << k.HowEnded();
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

    // Previous and Next before a kind is chosen say why they do nothing.
    Click(At(s, "button=\"Next\""));
    EXPECT_NE(k.State("text=\"Choose a kind of defect first\""), "") << "Next without a kind is not silent";

    Click(At(s, "open edges "));
    s = k.State("text=\"1 of 3\"");
    ASSERT_NE(s, "") << "choosing the row shows its first edge";
    const int drawn =
        WaitFor([&] { return CountColour(10, 40, 700, 700, r, g, b); }, [](int n) { return n >= 50; }, 5, 100);
    EXPECT_GE(drawn, 50) << "the open edge in the defect colour";

    Click(At(s, "button=\"Next\""));
    s = k.State("text=\"2 of 3\"");
    EXPECT_NE(s, "") << "Next walks to the second edge";
    Click(At(s, "button=\"Previous\""));
    s = k.State("text=\"1 of 3\"");
    EXPECT_NE(s, "") << "Previous walks back";
}
