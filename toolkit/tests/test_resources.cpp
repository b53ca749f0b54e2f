// Palette file, patterns and the font table, without a display.
#include <memory>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <bitset>
#include <cstring>
#include <string>

#include "toolkit/colors.h"
#include "toolkit/window.h"
#include "toolkit/fontman.h"
#include "platform/gfx.h"
#include "toolkit/libdir.h"
#include "base/tkerrors.h"
#include "base/tests/report_capture.h"
#include "toolkit/windraw.h"

namespace {

// Each test starts with a fresh report capture and the built-in palette. TearDown restores the
// palette and reinitialises fonts, so later tests see the defaults.
class Resources : public ::testing::Test {
protected:
    void SetUp() override {
        capture.reset(new ReportCapture());
        ResetColors();
    }
    void TearDown() override {
        capture.reset();
        ResetColors();
        FM_Init();
    }
    std::unique_ptr<ReportCapture> capture;
};

TEST_F(Resources, PaletteNamesIndirectThroughTheFileAndMissingValuesKeepTheDefault) {
    // color0, color1 and color3 name entries that are resolved further down the text, while color2
    // names an entry that does not exist.
    const std::string text =
        "color0 = \"desk\"\n"
        "color1 = \"brick\"\n"
        "color2 = \"nothing\"\n"
        "color3 = \"band\"\n"
        "desk = \"0x202020\"\n"
        "brick = \"0x1030C0\"\n"
        "band = \"65535\"\n"
        "color5 = \"desk\"\n";  // after the gap at color4: never read
    testing::internal::CaptureStderr();
    // Returns 0 even though one name failed. The missing entry is reported on stderr, and its
    // colour keeps the built-in value.
    EXPECT_EQ(InitColorsFromMemory(text.data(), long(text.size())), 0);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(SYSCLR[0], 0x202020u);
    EXPECT_EQ(SYSCLR[1], 0x1030C0u);
    EXPECT_EQ(SYSCLR[2], 0x00FF00u) << "built-in green kept";
    // band holds decimal 65535, which is 0x00FFFF.
    EXPECT_EQ(SYSCLR[3], 0x00FFFFu);
    // color5 keeps its built-in value, because reading stops at the missing color4.
    EXPECT_EQ(SYSCLR[5], 0xFF00FFu);
    EXPECT_EQ(err, "nothing not found\n");

    testing::internal::CaptureStderr();
    // A missing file returns 1 and leaves the built-in palette, with a message.
    EXPECT_EQ(InitColors("/nonexistent/Defines.dat"), 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Using default color palette.\n");
}

TEST_F(Resources, ShippedPaletteParses) {
    const std::string path = std::string(KELMO_SOURCE_DIR) + "/lib/Defines.dat";
    testing::internal::CaptureStderr();
    EXPECT_EQ(InitColors(path.c_str()), 0);
    // No stderr output means every name in the shipped file resolved.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST_F(Resources, RandomPatternsSetTheirDensityAsAPermutation) {
    srand(11);
    // The number of set bits is 256 * density / 100 with integer division. For example, 25 gives
    // 64, 99 gives 253, 0 gives none and 100 gives all 256.
    for (int density : {0, 1, 25, 50, 99, 100}) {
        uint16_t bits[16];
        MakeRandomPattern(0, 16, bits, density);
        int set = 0;
        for (uint16_t row : bits) set += int(std::bitset<16>(row).count());
        EXPECT_EQ(set, 256 * density / 100) << density;
    }
    uint16_t a[16], b[16];
    MakeRandomPattern(0, 16, a, 50);
    MakeRandomPattern(0, 16, b, 50);
    EXPECT_NE(memcmp(a, b, sizeof a), 0) << "a fresh order each time";

    ResetPatterns();
    EXPECT_EQ(MakePattern(100, 16, 0), 0) << "full density is solid";
    // Two calls with the same density give 11 and then 12, so each call takes the next number
    // instead of reusing the earlier pattern.
    const int n = MakePattern(30, 16, 0);
    EXPECT_EQ(n, 11);
    EXPECT_EQ(MakePattern(30, 16, 0), 12);
    // With MAX_PATTERNS as the last argument, the call gives 0.
    EXPECT_EQ(MakePattern(30, 16, MAX_PATTERNS), 0);
    EXPECT_EQ(GetPattern(1)->bits[2], 0xAAAA) << "built-in rows repeat";
    EXPECT_EQ(GetPattern(10)->bits[15], 0x0004);
    // Reset again so the patterns made here do not reach later tests.
    ResetPatterns();
}

TEST_F(Resources, FontNumbersAreCheckedAndTheBuiltInFontMeasures) {
    FM_Init();
    int w = 0, h = 0;
    // Font 0 is fixed width, so the width is 4 times fixedWidth and the height is height plus
    // descent.
    EXPECT_EQ(FM_GetTextSize("abcd", 0, &w, &h), 0);
    EXPECT_EQ(w, 4 * fontTable[0].fixedWidth);
    EXPECT_EQ(h, fontTable[0].height + fontTable[0].descent);
    // A font number past the table gives -1 and reports ERR_WM_FONTNUM. An empty slot such as 5
    // gives 1 and reports ERR_WM_FONTHANDLE. FM_SetFont behaves the same way, so four reports
    // arrive in this order.
    EXPECT_EQ(FM_GetTextSize("x", 20, &w, &h), -1);
    EXPECT_EQ(FM_GetTextSize("x", 5, &w, &h), 1);
    EXPECT_EQ(FM_SetFont(-1), -1);
    EXPECT_EQ(FM_SetFont(7), 1);
    EXPECT_EQ(capture->Codes(), (std::vector<int>{ERR_WM_FONTNUM, ERR_WM_FONTHANDLE, ERR_WM_FONTNUM, ERR_WM_FONTHANDLE}));
    // The average width of 10 characters in the fixed font is 10 times its width.
    FM_GetAvgWidth(0, 10, &w);
    EXPECT_EQ(w, 10 * fontTable[0].fixedWidth);
}

TEST_F(Resources, FontsAreSharedByNameCountedAndTakenFromTheResolutionFolder) {
    const std::string lib = std::string(KELMO_TEST_OUT_DIR) + "/fontlib/";
    mkdir(lib.c_str(), 0755);
    // The screen size is saved here and restored at the end of the test.
    const int savedX = XMaxScreen, savedY = YMaxScreen;
    XMaxScreen = 1024;
    YMaxScreen = 768;
    EXPECT_STREQ(FM_ResDir(), "lo_res/");
    mkdir((lib + "lo_res").c_str(), 0755);
    // A small proportional font file written directly: 'A' 7 wide, 'i' 3 wide.
    GfxFontFile f;
    f.name = "test";
    f.height = 9;
    f.charWidth = 6;
    f.descent = 2;
    f.chars.resize(128);
    f.raster.assign(9, 0xFFFF);
    f.chars['A'] = GfxFontchar{0, 6, 9, 0, 0, 7};
    f.chars['i'] = GfxFontchar{0, 2, 9, 0, 0, 3};
    ASSERT_EQ(gfx_writefontfile((lib + "lo_res/TEST9").c_str(), &f), 0);
    // The library directory is switched before FM_Init, so the font is looked up in the new
    // directory.
    TK_SetLibDir(lib.c_str());
    FM_Init();

    const int n = FM_LoadFont("TEST9", "-test-font-9");
    ASSERT_GT(n, 0);
    // Loading the same name again returns the same number and counts a second user.
    EXPECT_EQ(FM_LoadFont("TEST9", "-test-font-9"), n);
    EXPECT_EQ(fontTable[n].refs, 2);
    int w = 0, h = 0;
    EXPECT_EQ(FM_GetTextSize("AiA", n, &w, &h), 0);
    // 7 + 3 + 7 for 'A', 'i' and 'A'; the height is 9 plus a descent of 2, which is 11.
    EXPECT_EQ(w, 17);
    EXPECT_EQ(h, 11);
    EXPECT_EQ(FM_GET_CHAR_WIDTH(short(n), 'i'), 3);
    FM_DeleteFont(n);
    EXPECT_EQ(fontTable[n].refs, 1) << "one user left";
    FM_DeleteFont(n);
    // The reference count reaches 0 after as many deletes as loads.
    EXPECT_EQ(fontTable[n].refs, 0);

    // On a full-size screen the hi_res folder is used; nothing there and no such X11
    // font to make it from: reported, number 0.
    XMaxScreen = 1280;
    YMaxScreen = 1024;
    capture->reports.clear();
    testing::internal::CaptureStderr();
    EXPECT_EQ(FM_LoadFont("TEST9", "-no-such-x11-font-9"), 0);
    testing::internal::GetCapturedStderr();
    // The failed load gives exactly one report. stderr is captured only to keep the load's output
    // out of the test log.
    EXPECT_EQ(capture->Codes(), std::vector<int>{ERR_WM_FONTNOTFOUND});
    // Restores the saved screen size.
    XMaxScreen = savedX;
    YMaxScreen = savedY;
}

}  // namespace
