// End to end: Query > Measure in the real kelmo binary on the test display, driven with
// real X input (xdotool): a 10 mm cube seen from the top, flat shaded; right clicks just
// inside two opposite corners of its top face snap to those corners, and the dialog
// lists their distance (10 x sqrt 2) until Clear.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <string>

#include "shell/tests/e2e_harness.h"

using namespace e2e;

namespace {

void WriteCube(const std::string& path) {
    const float s = 10;
    const float c[8][3] = {{0, 0, 0}, {s, 0, 0}, {s, s, 0}, {0, s, 0}, {0, 0, s}, {s, 0, s}, {s, s, s}, {0, s, s}};
    const int f[12][3] = {{0, 2, 1}, {0, 3, 2}, {4, 5, 6}, {4, 6, 7}, {0, 1, 5}, {0, 5, 4},
                          {1, 2, 6}, {1, 6, 5}, {2, 3, 7}, {2, 7, 6}, {3, 0, 4}, {3, 4, 7}};
    std::ofstream out(path);
    out << "solid cube\n";
    for (const auto& t : f) {
        out << " facet normal 0 0 0\n  outer loop\n";
        for (int k : t) out << "   vertex " << c[k][0] << " " << c[k][1] << " " << c[k][2] << "\n";
        out << "  endloop\n endfacet\n";
    }
    out << "endsolid cube\n";
}

// The screen rectangle of the view's interior (the first window under the program
// window).
Rect ViewInterior(const std::string& state) {
    std::smatch m;
    const Point o = Origin(state);
    if (!std::regex_search(state, m, std::regex(R"(\nW 1 frame=\S+ inner=(\d+),(\d+),(\d+),(\d+))"))) return Rect{};
    return Rect{o.x + std::stoi(m[1]), o.y + std::stoi(m[2]), std::stoi(m[3]), std::stoi(m[4])};
}

// Starts kelmo on a cube seen from the top, flat shaded. The top face is one colour in
// the middle of the view: its box on the screen (face) has the face's corners at its
// corners.
void ShowCubeFromTheTop(Kelmo& k, Rect* view, Box* face) {
    WriteCube(k.dir + "/cube.stl");
    k.Start({"-view", "top", "-flat", "cube.stl"});
    const std::string s = k.State("title=\" Configuration\"");
    if (s.empty() && k.Exited(100)) FAIL() << "kelmo ended early: " << k.HowEnded();
    ASSERT_NE(s, "") << "no window description from kelmo";
    *view = ViewInterior(s);
    ASSERT_GT(view->w, 100) << s;
    const std::vector<unsigned char> mid = ScreenRGB(Rect{view->x + view->w / 2, view->y + view->h / 2, 1, 1});
    ASSERT_EQ(mid.size(), 3u);
    *face = FindColour(view->x, view->y, view->w, view->h, mid[0], mid[1], mid[2]);
    ASSERT_GT(face->x1 - face->x0, 100) << "the top face fills much of the view";
}

// The cube from the top with Measure open; its window description in state.
void OpenMeasureOnTheCube(Kelmo& k, Rect* view, Box* face, std::string* state) {
    ASSERT_NE(getenv("DISPLAY"), nullptr) << "the end-to-end test needs a display";
    ASSERT_NO_FATAL_FAILURE(ShowCubeFromTheTop(k, view, face));
    ChooseMenu(k, " Query", " Measure ");
    *state = k.State("title=\" Measure\"");
    ASSERT_NE(*state, "") << "no Measure dialog";
}

}  // namespace

TEST(Measure, TwoCornersPickedInTheViewGiveTheirDistance) {
    Kelmo k("e2e_measure");
    Rect view;
    Box face;
    std::string s;
    ASSERT_NO_FATAL_FAILURE(OpenMeasureOnTheCube(k, &view, &face, &s));
    ASSERT_GT(face.y1 - face.y0, 100);
    EXPECT_NE(s.find("text=\"Right click the first point on a part\""), std::string::npos) << s;

    // Three pixels inside each corner: within the snap distance of the corner.
    Click(Point{face.x0 + 3, face.y0 + 3}, "click 3");
    EXPECT_NE(k.State("text=\"Right click the second point on a part\""), "") << "the first pick is held";
    Click(Point{face.x1 - 3, face.y1 - 3}, "click 3");
    s = k.State("row 0 \"1: distance ");
    ASSERT_NE(s, "") << "no measurement listed";
    EXPECT_NE(s.find("row 0 \"1: distance 14.1421 mm (0.5568 in), dX 10.0000 dY -10.0000 dZ 0.0000 mm"),
              std::string::npos)
        << s;

    Click(At(s, "button=\"Clear\""));
    s = k.StateWhen([](const std::string& st) { return !st.empty() && st.find("row 0 \"1: ") == std::string::npos; });
    EXPECT_EQ(s.find("row 0 \"1: "), std::string::npos) << "Clear empties the list";
}

// With Measure open, the pointer alone (no button) shows where a click would pick: the
// corner marker in the snap colour appears when the pointer rests near a corner of the
// top face, and goes when the pointer leaves the part and when it leaves the view.
TEST(Measure, SnapMarkerFollowsThePointerWithoutAButton) {
    Kelmo k("e2e_measure_hover");
    Rect view;
    Box face;
    std::string s;
    ASSERT_NO_FATAL_FAILURE(OpenMeasureOnTheCube(k, &view, &face, &s));
    const Point hint = At(s, "text=\"Right click the first point on a part\"");
    ASSERT_TRUE(hint.ok()) << s;

    // The marker glyph sits just above and to the right of the corner.
    const uint32_t snap = 0x00E6FF;  // MeasureHoverColor
    const Rect around{face.x0 - 6, face.y0 - 24, 40, 40};
    auto marker = [&](bool shown) {
        return WaitColour(around.x, around.y, around.w, around.h, snap, [&](int n) { return (n > 0) == shown; });
    };
    EXPECT_EQ(marker(false), 0) << "nothing before the pointer comes";
    Xdo({"mousemove", N(face.x0 + 3), N(face.y0 + 3)});
    EXPECT_GT(marker(true), 0) << "the corner's marker under the pointer, no button held";
    // Off the part, in the view left of it.
    Xdo({"mousemove", N((view.x + face.x0) / 2), N((face.y0 + face.y1) / 2)});
    EXPECT_EQ(marker(false), 0) << "gone off the part";
    Xdo({"mousemove", N(face.x0 + 3), N(face.y0 + 3)});
    EXPECT_GT(marker(true), 0) << "back on the corner";
    // Out of the view, onto the dialog.
    Xdo({"mousemove", N(hint.x), N(hint.y)});
    EXPECT_EQ(marker(false), 0) << "gone with the pointer out of the view";
    // Nothing was picked by moving.
    EXPECT_NE(k.State("text=\"Right click the first point on a part\""), "");
}
