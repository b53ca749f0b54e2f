// Font files: made from X11 fonts, parsed with every length checked, loaded as raster
// fonts and drawn - a drawn character must have the same pixels as the X server's own
// rendering of that font.

#include "platform/tests/testwin.h"  // first: X11's macros (None, ...) would break GoogleTest's headers

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>

namespace {

std::string OutPath(const char* name) { return std::string(KELMO_TEST_OUT_DIR) + "/" + name; }

const char* kFixed = "-misc-fixed-medium-r-normal--13-120-75-75-c-80-iso8859-1";
const char* kHelvetica = "-*-helvetica-bold-r-normal-*-14-*-100-100-*-*-iso8859-1";

std::vector<unsigned char> ReadAll(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(f), {});
}

TEST(FontFile, MadeFromAnXFontWithItsMetrics) {
    std::string path = OutPath("fixed13.fnt");
    ASSERT_EQ(FM_make3dfont(kFixed, path.c_str()), 0);
    GfxFontFile f;
    std::string why;
    ASSERT_EQ(gfx_readfontfile(path.c_str(), &f, &why), 0) << why;
    EXPECT_EQ(f.name, kFixed);
    EXPECT_EQ(f.chars.size(), 256u);
    EXPECT_EQ(f.fixedWidth, 8);
    EXPECT_EQ(f.charWidth, 8);
    EXPECT_EQ(f.height, 11);
    EXPECT_EQ(f.descent, 2);
    EXPECT_EQ(f.chars['A'].advance, 8);
    EXPECT_EQ(f.chars[' '].w * f.chars[' '].h, 0);  // a space has no pixels, only advance
    EXPECT_EQ(f.chars[' '].advance, 8);
    EXPECT_LT(f.chars['g'].yoff, 0);  // a descender reaches below the baseline
    // The file is exactly header + descriptors + raster.
    EXPECT_EQ(ReadAll(path).size(), 88 + 8 * f.chars.size() + 2 * f.raster.size());

    std::string prop = OutPath("helvb14.fnt");
    ASSERT_EQ(FM_make3dfont(kHelvetica, prop.c_str()), 0);
    ASSERT_EQ(gfx_readfontfile(prop.c_str(), &f, &why), 0) << why;
    EXPECT_EQ(f.fixedWidth, 0);  // proportional
    EXPECT_GT(f.chars['W'].advance, f.chars['i'].advance);
}

TEST(FontFile, MakingFailsWithTheMessagesOfTheFontManager) {
    testwin::ErrorCatcher errs;
    testing::internal::CaptureStderr();
    std::string why;
    EXPECT_EQ(FM_make3dfont("-nobody-nosuchfont-*", OutPath("none.fnt").c_str(), &why), -1);
    EXPECT_EQ(why, "Cannot load font -nobody-nosuchfont-*");
    EXPECT_EQ(FM_make3dfont(kFixed, "/nonexistent-dir/x.fnt", &why), -1);
    EXPECT_EQ(why, "Cannot open /nonexistent-dir/x.fnt");
    EXPECT_EQ(FM_make3dfont(kFixed, "/nonexistent-dir/x.fnt"), -1);  // the reason is optional
    // The caller (the font manager) reports the failure once, in its own terms.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_TRUE(errs.codes.empty());
}

// A small valid file: two characters, one 3 x 2 bitmap.
std::vector<unsigned char> SmallFont() {
    std::vector<unsigned char> b(80, 0);
    memcpy(b.data(), "tiny", 4);
    unsigned char head[] = {0, 2, 0, 2, 9, 5, 0, 2};  // nchars 2, nraster 2, metrics
    b.insert(b.end(), head, head + 8);
    unsigned char c0[] = {0, 0, 0, 0, 0, 0, 0, 4};               // empty, advance 4
    unsigned char c1[] = {0, 0, 3, 2, 0, (unsigned char)-1, 0, 5};  // 3 x 2 at yoff -1
    b.insert(b.end(), c0, c0 + 8);
    b.insert(b.end(), c1, c1 + 8);
    unsigned char raster[] = {0xA0, 0x00, 0xE0, 0x00};
    b.insert(b.end(), raster, raster + 4);
    return b;
}

TEST(FontFile, ParsingChecksEveryLength) {
    std::vector<unsigned char> good = SmallFont();
    GfxFontFile f;
    std::string why;
    ASSERT_EQ(gfx_parsefontfile(good.data(), good.size(), &f, &why), 0) << why;
    EXPECT_EQ(f.name, "tiny");
    EXPECT_EQ(f.height, 9);
    EXPECT_EQ(f.descent, 2);
    ASSERT_EQ(f.chars.size(), 2u);
    EXPECT_EQ(f.chars[1].yoff, -1);
    EXPECT_EQ(f.raster, (std::vector<uint16_t>{0xA000, 0xE000}));

    struct Bad {
        const char* what;
        std::vector<unsigned char> bytes;
    };
    std::vector<Bad> bad;
    bad.push_back({"header cut short", std::vector<unsigned char>(good.begin(), good.begin() + 87)});
    bad.push_back({"raster cut short", std::vector<unsigned char>(good.begin(), good.end() - 1)});
    std::vector<unsigned char> big = good;
    big[80] = 0xFF;  // 65280+ descriptors that are not there
    bad.push_back({"too many descriptors", big});
    std::vector<unsigned char> outside = good;
    outside[88 + 8 + 1] = 1;  // character 1 starts at word 1: its 2 rows end past the raster
    bad.push_back({"bitmap outside the raster", outside});
    for (const Bad& b : bad) {
        GfxFontFile out;
        out.name = "untouched";
        EXPECT_EQ(gfx_parsefontfile(b.bytes.data(), b.bytes.size(), &out, &why), -1) << b.what;
        EXPECT_FALSE(why.empty());
        EXPECT_EQ(out.name, "untouched") << b.what;
    }
    EXPECT_EQ(gfx_readfontfile(OutPath("missing.fnt").c_str(), &f, &why), -1);

    // Writing and reading again gives the same record.
    std::string path = OutPath("tiny.fnt");
    ASSERT_EQ(gfx_writefontfile(path.c_str(), &f, &why), 0) << why;
    EXPECT_EQ(ReadAll(path), good);
}

// What the X server itself draws for character c of font `name`: the set pixels relative
// to the pen (x right, y down), row 0 being the lowest row of a character without
// descent - the X baseline coordinate is the row below that.
std::set<std::pair<int, int>> XServerGlyph(const char* name, char c) {
    std::set<std::pair<int, int>> px;
    Display* d = XOpenDisplay(nullptr);
    if (!d) return px;
    XFontStruct* fs = XLoadQueryFont(d, name);
    if (!fs) {
        XCloseDisplay(d);
        return px;
    }
    const int W = 64, H = 64, ox = 16, oy = 40;
    Pixmap pm = XCreatePixmap(d, DefaultRootWindow(d), W, H, 1);
    GC gc = XCreateGC(d, pm, 0, nullptr);
    XSetFont(d, gc, fs->fid);
    XSetForeground(d, gc, 0);
    XFillRectangle(d, pm, gc, 0, 0, W, H);
    XSetForeground(d, gc, 1);
    XDrawString(d, pm, gc, ox, oy, &c, 1);
    XImage* img = XGetImage(d, pm, 0, 0, W, H, 1, XYPixmap);
    for (int y = 0; y < H; y++)
        for (int x = 0; x < W; x++)
            if (XGetPixel(img, x, y)) px.insert({x - ox, y - (oy - 1)});
    XDestroyImage(img);
    XFreeGC(d, gc);
    XFreePixmap(d, pm);
    XFreeFont(d, fs);
    XCloseDisplay(d);
    return px;
}

TEST(RasterFont, DrawnCharactersMatchTheXServersOwnRendering) {
    ASSERT_NO_FATAL_FAILURE(testwin::Open());
    for (const char* xname : {kFixed, kHelvetica}) {
        std::string path = OutPath("drawn.fnt");
        ASSERT_EQ(FM_make3dfont(xname, path.c_str()), 0);
        GfxFontFile f;
        ASSERT_EQ(gfx_readfontfile(path.c_str(), &f), 0);
        ASSERT_EQ(gfx_deffont(3, &f), 0);
        gfx_font(3);
        EXPECT_EQ(gfx_getheight(), f.height + f.descent);
        for (char c : {'A', 'g', 'Q', '@', '7'}) {
            gfx_cpack(0);
            gfx_rectfi(0, 0, 99, 99);
            gfx_cpack(0xFFFFFF);
            gfx_cmov2i(40, 60);  // baseline row 60, pen at column 40
            char s[2] = {c, 0};
            gfx_charstr(s);
            std::set<std::pair<int, int>> ours;
            std::vector<uint32_t> px = testwin::Pixels(0, 0, 100, 100);
            for (int y = 0; y < 100; y++)
                for (int x = 0; x < 100; x++)
                    if (px[(size_t)y * 100 + x] == 0xFFFFFF) ours.insert({x - 40, y - 60});
            std::set<std::pair<int, int>> theirs = XServerGlyph(xname, c);
            EXPECT_FALSE(theirs.empty());
            EXPECT_EQ(ours, theirs) << xname << " '" << c << "'";
        }
        // The pen moves on by the string's width; the width is the sum of advances.
        EXPECT_EQ(gfx_strwidth("AgQ"),
                  f.chars['A'].advance + f.chars['g'].advance + f.chars['Q'].advance);
        gfx_font(0);
        EXPECT_EQ(gfx_defrasterfont(3, 0, 0, nullptr, 0, nullptr), 0);  // deleted
        testwin::ErrorCatcher errs;
        gfx_font(3);
        EXPECT_EQ(errs.codes, std::vector<int>{ERR_GFX_NOFONT});
    }
}

TEST(RasterFont, TextTakesTheColourAtCharstrAndNeedsAValidPosition) {
    ASSERT_NO_FATAL_FAILURE(testwin::Open());
    gfx_font(0);  // the built-in font
    ASSERT_GT(gfx_strwidth("M"), 0);
    gfx_cpack(0x0000FF);
    gfx_cmov2i(10, 30);
    gfx_cpack(0x00FF00);  // set after the move: this is the colour drawn
    gfx_charstr("MMMM");
    int green = 0, red = 0;
    for (uint32_t p : testwin::Pixels(0, 10, 60, 30)) {
        green += p == 0x00FF00;
        red += p == 0x0000FF;
    }
    EXPECT_GT(green, 20);
    EXPECT_EQ(red, 0);
    int x, y;
    gfx_getcpos(&x, &y);
    EXPECT_EQ(x, 10 + gfx_strwidth("MMMM"));
    EXPECT_EQ(y, 30);
    // A character without pixels (the space) still moves the pen inside a string: one
    // call draws what three calls draw.
    auto draw = [](std::initializer_list<const char*> parts) {
        gfx_cpack(0);
        gfx_rectfi(0, 0, 99, 99);
        gfx_cpack(0xFFFFFF);
        gfx_cmov2i(5, 50);
        for (const char* s : parts) gfx_charstr(s);
        return testwin::Pixels(0, 30, 100, 30);
    };
    ASSERT_EQ(gfx_strwidth(" "), gfx_strwidth("M"));
    EXPECT_EQ(draw({"M M"}), draw({"M", " ", "M"}));
    // A position outside the view volume draws nothing.
    gfx_cpack(0);
    gfx_rectfi(0, 0, 99, 99);
    gfx_cpack(0xFFFFFF);
    gfx_cmov(10, 30, 5.0f);  // beyond the far plane of ortho2 (-1 .. 1)
    gfx_charstr("MMMM");
    for (uint32_t p : testwin::Pixels(0, 0, 100, 100)) ASSERT_EQ(p, 0u);
}

TEST(RasterFont, DefrasterfontRejectsBitmapsOutsideTheRaster) {
    GfxFontchar ch = {1, 16, 2, 0, 0, 8};  // needs words 1 and 2 of a 2-word raster
    uint16_t raster[2] = {0xFFFF, 0xFFFF};
    testwin::ErrorCatcher errs;
    EXPECT_EQ(gfx_defrasterfont(5, 10, 1, &ch, 2, raster), -1);
    EXPECT_EQ(errs.codes, std::vector<int>{ERR_GFX_FONTFILE});
    ch.offset = 0;
    EXPECT_EQ(gfx_defrasterfont(5, 10, 1, &ch, 2, raster), 0);
    EXPECT_EQ(gfx_defrasterfont(5, 0, 0, nullptr, 0, nullptr), 0);
}

}  // namespace
