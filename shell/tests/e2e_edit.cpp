// End to end: triangle picking and modifying, vents and drains, and the cross-section
// plane, in the real kelmo binary on the test display with real X input (xdotool),
// checked through screen pixels and the window description written on SIGUSR1.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "render/viewcolor.h"
#include "shell/tests/e2e_harness.h"

using namespace e2e;

namespace {

const char* const kCube =
    "solid cube\n"
    " facet normal 0 0 0\n  outer loop\n   vertex 0 0 0\n   vertex 10 10 0\n   vertex 10 0 0\n  endloop\n endfacet\n"
    " facet normal 0 0 0\n  outer loop\n   vertex 0 0 0\n   vertex 0 10 0\n   vertex 10 10 0\n  endloop\n endfacet\n"
    " facet normal 0 0 0\n  outer loop\n   vertex 0 0 10\n   vertex 10 0 10\n   vertex 10 10 10\n  endloop\n endfacet\n"
    " facet normal 0 0 0\n  outer loop\n   vertex 0 0 10\n   vertex 10 10 10\n   vertex 0 10 10\n  endloop\n endfacet\n"
    " facet normal 0 0 0\n  outer loop\n   vertex 0 0 0\n   vertex 10 0 0\n   vertex 10 0 10\n  endloop\n endfacet\n"
    " facet normal 0 0 0\n  outer loop\n   vertex 0 0 0\n   vertex 10 0 10\n   vertex 0 0 10\n  endloop\n endfacet\n"
    " facet normal 0 0 0\n  outer loop\n   vertex 10 0 0\n   vertex 10 10 0\n   vertex 10 10 10\n  endloop\n endfacet\n"
    " facet normal 0 0 0\n  outer loop\n   vertex 10 0 0\n   vertex 10 10 10\n   vertex 10 0 10\n  endloop\n endfacet\n"
    " facet normal 0 0 0\n  outer loop\n   vertex 10 10 0\n   vertex 0 10 0\n   vertex 0 10 10\n  endloop\n endfacet\n"
    " facet normal 0 0 0\n  outer loop\n   vertex 10 10 0\n   vertex 0 10 10\n   vertex 10 10 10\n  endloop\n endfacet\n"
    " facet normal 0 0 0\n  outer loop\n   vertex 0 10 0\n   vertex 0 0 0\n   vertex 0 0 10\n  endloop\n endfacet\n"
    " facet normal 0 0 0\n  outer loop\n   vertex 0 10 0\n   vertex 0 0 10\n   vertex 0 10 10\n  endloop\n endfacet\n"
    "endsolid cube\n";

// Kelmo started on a 10 mm cube seen from above (x right, y up), and the cube's
// outline on the screen.
class EditE2E : public ::testing::Test {
protected:
    void Open(const char* name) {
        ASSERT_NE(getenv("DISPLAY"), nullptr) << "the end-to-end test needs a display";
        k.reset(new Kelmo(name));
        k->env = {"VENT", "DRAIN", "ALT_COLOR_FOR_VENT", "ALT_COLOR_FOR_DRAIN"};  // the default colours
        std::ofstream(k->dir + "/cube.stl") << kCube;
        remove((k->dir + "/cube.V_D").c_str());
        k->Start({"cube.stl"});
        std::string s = k->State("title=\" Configuration\"");
        ASSERT_NE(s, "") << "no window description from kelmo";
        const VIEW_COLOR* c = ViewColorEntry(0, 0);
        WaitFor(
            [&] {
                cube = FindColour(10, 40, 700, 700, c->r, c->g, c->b);
                return cube.n;
            },
            [](int n) { return n >= 100; }, 5);
        ASSERT_GT(cube.x1 - cube.x0, 100) << "the cube is drawn";
    }
    // Point at fraction (fx, fy) of the cube's outline, fy from the top.
    Point In(double fx, double fy) const {
        return Point{cube.x0 + int((cube.x1 - cube.x0) * fx), cube.y0 + int((cube.y1 - cube.y0) * fy)};
    }
    // Control + right click on the two triangles of the face towards the viewer, at
    // their centroids, and the rows the triangle list shows then.
    std::vector<std::string> PickTwo(int expectRows = 10) {
        Click(In(1.0 / 3, 1.0 / 3), "keydown ctrl click 3 keyup ctrl");
        Click(In(2.0 / 3, 2.0 / 3), "keydown ctrl click 3 keyup ctrl");
        return ListNow(expectRows);
    }
    // The rows of the triangle list once there are expectRows of them.
    std::vector<std::string> ListNow(int expectRows) {
        std::string s = k->StateWhen(
            [&](const std::string& st) { return int(Rows(Block(st, " Query Triangles")).size()) == expectRows; });
        return Rows(Block(s, " Query Triangles"));
    }

    std::unique_ptr<Kelmo> k;
    Box cube;
};

// "[x, y, z]" at the end of a list row.
std::string Coords(const std::string& row) {
    size_t b = row.find('[', row.find(')') == std::string::npos ? 0 : row.find(')'));
    return b == std::string::npos ? "" : row.substr(b);
}

}  // namespace

TEST_F(EditE2E, PickedTrianglesInvertResetAndRemoveWithApply) {
    Open("triangles");
    ChooseMenu(*k, " Query", " Triangles ");
    k->State("title=\" Query Triangles\"");
    const std::vector<std::string> loaded = PickTwo();
    ASSERT_EQ(loaded.size(), 10u);
    ASSERT_NE(loaded[0].find("cube.stl["), std::string::npos) << loaded[0];
    ASSERT_NE(loaded[5].find("cube.stl["), std::string::npos) << loaded[5];
    ASSERT_NE(loaded[0].substr(0, 12), loaded[5].substr(0, 12)) << "two different triangles";

    ChooseMenu(*k, " Object", " Modify ");
    k->State("title=\" Modify Triangles\"");
    ClickButton(*k, "Invert");
    EXPECT_EQ(ListNow(0).size(), 0u) << "Invert clears the picks";

    // Picked again, the triangles show B and C swapped and the normal turned.
    const std::vector<std::string> inverted = PickTwo();
    ASSERT_EQ(inverted.size(), 10u);
    for (int t : {0, 5}) {
        EXPECT_EQ(inverted[size_t(t)], loaded[size_t(t)]) << "same triangle, same first vertex";
        EXPECT_EQ(Coords(inverted[size_t(t + 1)]), Coords(loaded[size_t(t + 2)]));
        EXPECT_EQ(Coords(inverted[size_t(t + 2)]), Coords(loaded[size_t(t + 1)]));
        EXPECT_NE(inverted[size_t(t + 3)], loaded[size_t(t + 3)]);
    }

    ClickButton(*k, "Reset");
    EXPECT_EQ(ListNow(0).size(), 0u);
    EXPECT_EQ(PickTwo(), loaded) << "after Reset the geometry is as loaded";

    ClickButton(*k, "Remove");
    EXPECT_EQ(ListNow(0).size(), 0u);
    ClickButton(*k, "Apply");
    ChooseMenu(*k, " Query", " Objects ");
    std::string s = k->State("Triangles: 10");
    EXPECT_NE(s.find("Triangles: 10"), std::string::npos) << Block(s, " Query Objects");
}

TEST_F(EditE2E, VentsOnTheTopFaceSavedClearedAndOpened) {
    Open("vents");
    ChooseMenu(*k, " Object", " Vents & Drains ");
    std::string s = k->State("title=\" Vents and Drains\"");
    ASSERT_NE(Block(s, " Vents and Drains").find("edit=\"0.8"), std::string::npos) << Block(s, " Vents and Drains");
    // The face towards the viewer is the top (z = 10): its openings are vents.
    PickTwo(0);
    ClickButton(*k, "Create");
    // Vent colour 0xffff00 (packed blue-green-red) is cyan on the screen.
    const uint32_t vent = 0x00ffff;
    const int x = cube.x0 + 5, y = cube.y0 + 5, w = cube.x1 - cube.x0 - 10, h = cube.y1 - cube.y0 - 10;
    const int shown = WaitColour(x, y, w, h, vent, [](int n) { return n > 500; });
    ASSERT_GT(shown, 500) << "two vent circles";

    ClickButton(*k, "Save");
    s = k->State("cube.V_D Saved");
    Click(At(s, "button=\"Continue\""));
    // A notice says what was written where.
    s = k->State("text=\"Wrote ");
    EXPECT_NE(s.find("cube.V_D\""), std::string::npos) << s;
    const std::string saved = ReadFile(k->dir + "/cube.V_D");
    EXPECT_EQ(std::count(saved.begin(), saved.end(), '\n'), 2) << saved;
    EXPECT_NE(saved.find("3.333333 6.666667 10.000000 0.000000 0.000000 1.000000 0.800000"), std::string::npos)
        << saved;

    ClickButton(*k, "Clear");
    s = k->State("None Selected, Clear All?");
    Click(At(s, "button=\"Clear\""));  // the question's button lies on top
    EXPECT_LT(WaitColour(x, y, w, h, vent, [](int n) { return n < 50; }), 50) << "cleared";

    ClickButton(*k, "Open");
    EXPECT_EQ(WaitColour(x, y, w, h, vent, [&](int n) { return n == shown; }), shown) << "the same circles again";
    // Clear with nothing picked asks; Cancel keeps every opening.
    ClickButton(*k, "Clear");
    s = k->State("None Selected, Clear All?");
    Click(At(s, "button=\"Cancel\""));
    k->StateWhen([](const std::string& st) { return st.find("None Selected") == std::string::npos; });
    EXPECT_EQ(WaitColour(x, y, w, h, vent, [&](int n) { return n == shown; }), shown) << "kept";
    // Shift + right click on one picks it: its centre shows in X and Y.
    Click(In(1.0 / 3, 1.0 / 3), "keydown shift click 3 keyup shift");
    s = k->State("edit=\"3.3333\"");
    const std::string block = Block(s, " Vents and Drains");
    EXPECT_NE(block.find("edit=\"3.3333\""), std::string::npos) << block;
    EXPECT_NE(block.find("edit=\"6.6667\""), std::string::npos) << block;
    EXPECT_NE(block.find("edit=\"10.0000\""), std::string::npos) << block;
    EXPECT_EQ(ReadFile(k->dir + "/cube.V_D"), saved);
}

// Create turns the picked triangles into openings and clears the picks: the open
// triangle list follows.
TEST_F(EditE2E, TriangleListFollowsTheCreatedOpenings) {
    Open("createdpicks");
    ChooseMenu(*k, " Object", " Vents & Drains ");
    k->State("title=\" Vents and Drains\"");
    PickTwo(0);
    ChooseMenu(*k, " Query", " Triangles ");
    k->State("title=\" Query Triangles\"");
    ASSERT_EQ(ListNow(10).size(), 10u) << "the two picked triangles";
    ClickButton(*k, "Create");
    EXPECT_EQ(ListNow(0).size(), 0u) << "the picks are gone from the list";
}

// File > SaveAs is modal; the view behind it keeps showing the objects, also when it
// is drawn again after the overwrite question.
TEST_F(EditE2E, ObjectsStayDrawnWhileSaveAsIsOpen) {
    Open("saveas");
    const VIEW_COLOR* c = ViewColorEntry(0, 0);
    auto cubeShown = [&] {
        return WaitFor([&] { return FindColour(10, 40, 700, 700, c->r, c->g, c->b).n; },
                       [](int n) { return n >= 100; }, 5, 100);
    };
    ChooseMenu(*k, " File", " SaveAs ");
    std::string s = k->State("title=\" Save as\"");
    ASSERT_NE(s, "");
    EXPECT_GE(cubeShown(), 100) << "the cube is drawn beside the dialog";
    Click(At(s, "row 0 \"cube.stl\""));
    k->State("edit=\"cube.stl\"");
    Xdo({"key", "Return"});
    s = k->State("Overwrite existing file");
    Click(At(s, "button=\"No\""));
    k->StateWhen([](const std::string& st) { return st.find("Overwrite existing") == std::string::npos; });
    EXPECT_GE(cubeShown(), 100) << "and after the view is drawn again under the question";
    ClickButton(*k, "Cancel");
}

// A position typed with no opening picked is refused once; the field then holds its
// old value, so leaving it for the menu bar neither asks again nor loses the command.
TEST_F(EditE2E, PositionWithoutAPickIsRefusedOnceAndTheNextMenuCommandWorks) {
    Open("unpicked");
    ChooseMenu(*k, " Object", " Vents & Drains ");
    std::string s = k->State("title=\" Vents and Drains\"");
    const auto fields = EditFields(s, " Vents and Drains");
    ASSERT_GE(fields.size(), 5u) << Block(s, " Vents and Drains");
    // X, Y and Z share the third row: X is the leftmost.
    Point x = fields[2].first;
    for (size_t i = 2; i < fields.size(); i++)
        if (fields[i].first.y == x.y && fields[i].first.x < x.x) x = fields[i].first;
    TypeInto(x, "5");
    s = k->State("Selected A Single Vent or Drain");
    ASSERT_NE(s, "") << "a move without a picked opening is refused";
    Click(At(s, "button=\"Continue\""));
    k->StateWhen([](const std::string& st) { return st.find("Selected A Single") == std::string::npos; });

    ChooseMenu(*k, " Query", " Cross Section");
    s = k->State("title=\" Cross Section\"");
    EXPECT_NE(s, "") << "the menu command after the refusal opens its dialog";
    EXPECT_EQ(s.find("Selected A Single"), std::string::npos) << "and the refusal is not shown again";
}

// Dialogs opened one after another on top of each other's usual places: every frame
// stays on the screen and none covers another entirely.
TEST_F(EditE2E, DialogsOpenedInTurnStayOnScreenAndUncovered) {
    Open("placement");
    const struct {
        const char* menu;
        const char* item;
        const char* title;
    } opens[] = {
        {" Query", " Triangles ", " Query Triangles"},  {" Object", " Modify ", " Modify Triangles"},
        {" View", " Light Position", " Light Position"}, {" Object", " Colors ", ""},
        {" Object", " Transformation ", ""},            {" Query", " Layers ", ""},
    };
    struct Frame {
        std::string title;
        int x, y, w, h;
    };
    std::string s;
    for (const auto& o : opens) {
        SCOPED_TRACE(o.item);
        const int before = int(std::count(s.begin(), s.end(), '\n'));
        ChooseMenu(*k, o.menu, o.item);
        s = o.title[0] ? k->State(std::string("title=\"") + o.title + "\"")
                       : k->StateWhen([&](const std::string& st) {
                             return int(std::count(st.begin(), st.end(), '\n')) > before;
                         });
        ASSERT_NE(s, "");
        std::vector<Frame> frames;
        int rootW = 0, rootH = 0;
        std::istringstream in(s);
        std::string line;
        const std::regex frame(R"re(^W (\d) frame=(-?\d+),(-?\d+),(\d+),(\d+) .*state=0x([0-9a-f]+)(?: title="([^"]*)")?)re");
        while (std::getline(in, line)) {
            std::smatch m;
            if (!std::regex_search(line, m, frame)) continue;
            if (m[1] == "0") rootW = std::stoi(m[4]), rootH = std::stoi(m[5]);
            const bool mapped = std::stoi(m[6], nullptr, 16) & 0x40;
            if (m[1] == "1" && mapped && m[7].matched)
                frames.push_back(Frame{m[7], std::stoi(m[2]), std::stoi(m[3]), std::stoi(m[4]), std::stoi(m[5])});
        }
        ASSERT_GT(rootW, 0) << s;
        for (const Frame& f : frames) {
            EXPECT_TRUE(f.x >= 0 && f.y >= 0 && f.x + f.w <= rootW && f.y + f.h <= rootH)
                << f.title << " at " << f.x << "," << f.y << " " << f.w << "x" << f.h << " leaves the screen";
            for (const Frame& g : frames) {
                if (&f == &g) continue;
                EXPECT_FALSE(f.x <= g.x && f.y <= g.y && g.x + g.w <= f.x + f.w && g.y + g.h <= f.y + f.h)
                    << f.title << " covers " << g.title;
            }
        }
    }
}

TEST_F(EditE2E, CrossSectionPlaneFollowsTheLevelSlider) {
    Open("csect");
    ChooseMenu(*k, " Query", " Cross Section");
    std::string s = k->State("title=\" Cross Section\"");
    // Axis Y: seen from above, the grid's lines along x lie on the screen row of y = level.
    // The axis menu button is the window listed right after its "Axis" label.
    const std::string block = Block(s, " Cross Section");
    const size_t label = block.find("text=\"Axis\"");
    ASSERT_NE(label, std::string::npos) << block;
    const std::string after = block.substr(block.find('\n', label) + 1);
    const Point axis = At(s.substr(0, s.find('\n') + 1) + after.substr(0, after.find('\n')), "W ");
    ASSERT_TRUE(axis.ok()) << Block(s, " Cross Section");
    Click(axis);
    s = k->State("mitem \"Y\"");
    Click(At(s, "mitem \"Y\""));
    const uint32_t white = 0xffffff;  // the dialog text colour the plane is drawn in
    for (double level : {5.0, 2.5, 8.0}) {
        SCOPED_TRACE(level);
        s = k->State("title=\" Cross Section\"");
        const std::string block = Block(s, " Cross Section");
        // The slider's value field is the edit field that is not "Lines" (which shows 10).
        std::istringstream in(block);
        std::string line, field;
        while (std::getline(in, line))
            if (line.find("edit=") != std::string::npos && line.find("edit=\"10\"") == std::string::npos) field = line;
        ASSERT_FALSE(field.empty()) << block;
        std::smatch m;
        ASSERT_TRUE(std::regex_search(field, m, std::regex(R"(at=(-?\d+),(-?\d+))")));
        const Point o = Origin(s);
        Click(Point{std::stoi(m[1]) + o.x, std::stoi(m[2]) + o.y});
        char text[32];
        snprintf(text, sizeof text, "%g", level);
        Xdo(std::string("type ") + text);
        Xdo("key Return");
        // Left of the cube, where only the plane reaches (it is 1.1 x the cube's size).
        const int row = cube.y0 + int((cube.y1 - cube.y0) * (10.0 - level) / 10.0);
        const int left = cube.x0 - (cube.x1 - cube.x0) / 25;
        EXPECT_GT(WaitColour(left, row - 3, cube.x0 - 2 - left, 7, white, [](int n) { return n >= 5; }), 4)
            << "the plane crosses at y = level";
        EXPECT_EQ(FindColour(left, cube.y0 + 3, cube.x0 - 2 - left, row - 6 - cube.y0, 0xff, 0xff, 0xff).n, 0)
            << "and nowhere above it";
    }
}

// The Print Screen key over the view: the dialog names the folder it writes to, and
// after Save a notice says which file was written where.
TEST_F(EditE2E, ScreenDumpSaysWhereItWrote) {
    Open("tiffdump");
    Xdo("mousemove " + std::to_string((cube.x0 + cube.x1) / 2) + " " + std::to_string((cube.y0 + cube.y1) / 2));
    Xdo({"key", "Print"});
    std::string s = k->State("title=\"Print tiff file\"");
    ASSERT_NE(s, "") << "no dump dialog";
    EXPECT_NE(s.find("text=\"in "), std::string::npos) << Block(s, "Print tiff file");
    ClickButton(*k, "Save");
    s = k->State("Screen dump written to ");
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    const std::string dir = k->dir[0] == '/' ? k->dir : std::string(cwd) + "/" + k->dir;
    EXPECT_NE(s.find("Screen dump written to " + dir + "/windmp.tif"), std::string::npos) << s;
    struct stat st;
    EXPECT_EQ(stat((k->dir + "/windmp.tif").c_str(), &st), 0);
}
