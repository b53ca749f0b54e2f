// kelmo -snapshot without a display: the pictures written, their size, the switches that
// change them, and every way a snapshot fails (exit status 1, a message, no picture).
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

#include "shell/tests/snaprun.h"
#include "shell/viewwin.h"

namespace {

const std::string kPart = KELMO_SOURCE_DIR "/samples/part.stl";

std::string OutDir(const char* name) {
    std::string d = std::string(KELMO_TEST_OUT_DIR) + "/" + name;
    mkdir(d.c_str(), 0755);
    return d;
}

bool Exists(const std::string& p) {
    struct stat st;
    return stat(p.c_str(), &st) == 0;
}

// The view window's interior on the 1280 x 1024 screen the snapshot lays out.
void Interior(int* w, int* h) {
    int x, y;
    ViewWindowFrame(1280, 1024, &x, &y, w, h);
    *w -= 2 * VIEW_BORDER_WIDTH;
    *h -= 2 * VIEW_BORDER_WIDTH;
}

TEST(Snapshot, WritesTiffAndPngOfTheViewInterior) {
    const std::string dir = OutDir("formats");
    int w, h;
    Interior(&w, &h);
    for (const char* name : {"part.tif", "part.png"}) {
        remove((dir + "/" + name).c_str());
        RUN_RESULT r = Snapshot(dir, {"-snapshot", name, kPart});
        ASSERT_EQ(r.status, 0) << name << ": " << r.output;
        RUN_RESULT id = RunIn(dir, {"identify", "-format", "%w %h %[channels]", name});
        EXPECT_EQ(id.status, 0) << id.output;
        EXPECT_EQ(id.output.substr(0, id.output.find(' ', id.output.find(' ') + 1)),
                  std::to_string(w) + " " + std::to_string(h))
            << id.output;
    }
    RUN_RESULT info = RunIn(dir, {"tiffinfo", "part.tif"});
    EXPECT_EQ(info.status, 0);
    EXPECT_NE(info.output.find("RGB color"), std::string::npos) << info.output;
    // Both carry the same picture.
    const std::vector<unsigned char> tif = PictureRGB(dir + "/part.tif"), png = PictureRGB(dir + "/part.png");
    ASSERT_EQ(tif.size(), size_t(w) * size_t(h) * 3);
    EXPECT_TRUE(tif == png);
    // The part's outline colour (red) is in it.
    size_t red = 0;
    for (size_t i = 0; i + 2 < tif.size(); i += 3) red += tif[i] == 255 && tif[i + 1] == 0 && tif[i + 2] == 0;
    EXPECT_GT(red, 1000u);
}

TEST(Snapshot, ViewAndFlatChangeThePicture) {
    const std::string dir = OutDir("views");
    struct {
        std::vector<std::string> args;
        const char* out;
    } cases[] = {
        {{}, "start.png"},
        {{"-view", "top"}, "top.png"},
        {{"-view", "ISO"}, "iso.png"},
        {{"-view", "iso", "-flat"}, "iso_flat.png"},
    };
    std::vector<std::vector<unsigned char>> pictures;
    for (const auto& c : cases) {
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"-snapshot", c.out, kPart});
        RUN_RESULT r = Snapshot(dir, args);
        ASSERT_EQ(r.status, 0) << c.out << ": " << r.output;
        pictures.push_back(PictureRGB(dir + "/" + c.out));
        ASSERT_FALSE(pictures.back().empty()) << c.out;
    }
    EXPECT_TRUE(pictures[0] == pictures[1]) << "the start-up view is the top view";
    EXPECT_FALSE(pictures[1] == pictures[2]);
    EXPECT_FALSE(pictures[2] == pictures[3]);
    // Flat shading fills the part with shades of red; outlines are one pure red.
    size_t shaded = 0;
    const std::vector<unsigned char>& flat = pictures[3];
    for (size_t i = 0; i + 2 < flat.size(); i += 3) shaded += flat[i] > 0 && flat[i] < 255 && flat[i + 1] == 0;
    EXPECT_GT(shaded, 10000u);
}

// The files' own directories are entered while loading; the picture's name is still
// taken from where the command was given.
TEST(Snapshot, RelativePictureNameFollowsTheCommandsDirectory) {
    const std::string dir = OutDir("relative");
    remove((dir + "/rel.png").c_str());
    RUN_RESULT r = Snapshot(dir, {"-snapshot", "rel.png", kPart});
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_TRUE(Exists(dir + "/rel.png"));
    EXPECT_FALSE(Exists(KELMO_SOURCE_DIR "/samples/rel.png"));
}

TEST(Snapshot, FailuresExitOneWithAMessageAndNoPicture) {
    const std::string dir = OutDir("failures");
    mkdir((dir + "/taken.png").c_str(), 0755);  // a directory where the picture should go
    struct {
        const char* what;
        std::vector<std::string> args;
        std::vector<std::string> env;
        const char* message;
        const char* picture;  // must not exist afterwards (null: nothing to check)
        int status = 1;       // 2: the command line itself cannot be run
    } cases[] = {
        {"missing file", {"-snapshot", "a.png", "nosuch.stl"}, {}, "did not load", "a.png"},
        {"one file of two missing", {"-snapshot", "b.png", kPart, "nosuch.stl"}, {}, "1 of 2 files", "b.png"},
        {"not a picture format", {"-snapshot", "c.jpg", kPart}, {}, "must end in .tif, .tiff or .png", "c.jpg"},
        {"no files", {"-snapshot", "d.png"}, {}, "needs files", "d.png"},
        {"switch without argument", {kPart, "-snapshot"}, {}, "-snapshot needs an argument", nullptr, 2},
        {"unknown view", {"-view", "up", "-snapshot", "e.png", kPart}, {}, "not one of Top Bottom", "e.png"},
        {"unwritable picture", {"-snapshot", "taken.png", kPart}, {}, "no snapshot written", nullptr},
        {"no off-screen driver",
         {"-snapshot", "f.png", kPart},
         {"__EGL_VENDOR_LIBRARY_FILENAMES=/nonexistent/vendor.json"},
         "no off-screen OpenGL driver",
         "f.png"},
    };
    for (const auto& c : cases) {
        RUN_RESULT r = Snapshot(dir, c.args, c.env);
        EXPECT_EQ(r.status, c.status) << c.what << ": " << r.output;
        EXPECT_NE(r.output.find(c.message), std::string::npos) << c.what << ": " << r.output;
        if (c.picture) {
            EXPECT_FALSE(Exists(dir + "/" + c.picture)) << c.what;
        }
    }
    struct stat st;
    ASSERT_EQ(stat((dir + "/taken.png").c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
}

}  // namespace
