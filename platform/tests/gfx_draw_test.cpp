// Drawing: pixel-exact 2D in the toolkit's top-down coordinates, clipping, styles and
// patterns, colour map, buffers; matrices in the row-vector convention; depth, culling
// and lighting checked on the pixels they produce.

#include <cmath>
#include <cstring>
#include <functional>

#include "platform/tests/testwin.h"

using testwin::Pixel;
using testwin::Pixels;

namespace {

class Draw : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(testwin::Open()); }
};

const uint32_t kRed = 0x0000FF, kGreen = 0x00FF00, kBlue = 0xFF0000, kWhite = 0xFFFFFF;

// The pixels of a w x h area as rows of '#' (colour c) and '.' (anything else).
std::string Mask(int x, int y, int w, int h, uint32_t c) {
    std::vector<uint32_t> px = Pixels(x, y, w, h);
    std::string s;
    for (int r = 0; r < h; r++) {
        for (int k = 0; k < w; k++) s += px[(size_t)r * w + k] == c ? '#' : '.';
        s += '\n';
    }
    return s;
}

TEST_F(Draw, RectanglesAndLinesCoverExactlyTheirPixels) {
    gfx_cpack(kRed);
    gfx_rectfi(2, 1, 5, 3);  // corners included
    EXPECT_EQ(Mask(0, 0, 8, 5, kRed),
              "........\n"
              "..####..\n"
              "..####..\n"
              "..####..\n"
              "........\n");
    gfx_cpack(kGreen);
    gfx_recti(10, 1, 14, 4);
    EXPECT_EQ(Mask(9, 0, 7, 6, kGreen),
              ".......\n"
              ".#####.\n"
              ".#...#.\n"
              ".#...#.\n"
              ".#####.\n"
              ".......\n");
    // An open polyline draws both of its end points; a closed one its whole outline.
    gfx_cpack(kBlue);
    int a[2] = {20, 2}, b[2] = {25, 2}, c[2] = {25, 5};
    gfx_bgnline();
    gfx_v2i(a);
    gfx_v2i(b);
    gfx_v2i(c);
    gfx_endline();
    EXPECT_EQ(Mask(19, 1, 8, 6, kBlue),
              "........\n"
              ".######.\n"
              "......#.\n"
              "......#.\n"
              "......#.\n"
              "........\n");
    gfx_cpack(kWhite);
    gfx_move2i(30, 1);
    gfx_draw2i(30, 3);
    gfx_draw2i(32, 3);
    EXPECT_EQ(Mask(29, 0, 5, 5, kWhite),
              ".....\n"
              ".#...\n"
              ".#...\n"
              ".###.\n"
              ".....\n");
}

TEST_F(Draw, ViewportAndScreenMaskUseTopDownWindowCoordinates) {
    // The toolkit's way: a viewport on a rectangle, its own coordinates y down.
    gfx_viewport(50, 60, 100, 80);
    gfx_ortho2(0, 100, 80, 0);
    gfx_cpack(kRed);
    gfx_rectfi(-10, -10, 200, 200);  // everything outside is cut off
    gfx_cpack(kGreen);
    gfx_rectfi(0, 0, 0, 0);  // the viewport's top-left pixel
    gfx_viewport(0, 0, testwin::kW, testwin::kH);
    EXPECT_EQ(Pixel(49, 60), 0u);
    EXPECT_EQ(Pixel(50, 59), 0u);
    EXPECT_EQ(Pixel(50, 60), kGreen);
    EXPECT_EQ(Pixel(51, 60), kRed);
    EXPECT_EQ(Pixel(149, 139), kRed);
    EXPECT_EQ(Pixel(150, 139), 0u);
    EXPECT_EQ(Pixel(149, 140), 0u);
    // A mask cuts without changing the mapping.
    gfx_viewport(0, 0, testwin::kW, testwin::kH);
    gfx_ortho2(0, testwin::kW, testwin::kH, 0);
    gfx_scrmask(200, 200, 10, 5);
    gfx_cpack(kBlue);
    gfx_rectfi(195, 195, 220, 220);
    gfx_scrmask(0, 0, testwin::kW, testwin::kH);
    EXPECT_EQ(Pixel(199, 200), 0u);
    EXPECT_EQ(Pixel(200, 200), kBlue);
    EXPECT_EQ(Pixel(209, 204), kBlue);
    EXPECT_EQ(Pixel(210, 204), 0u);
    EXPECT_EQ(Pixel(209, 205), 0u);
}

TEST_F(Draw, WidthStylePatternCircleAndColourMap) {
    gfx_cpack(kWhite);
    gfx_linewidth(3);
    gfx_move2i(10, 10);
    gfx_draw2i(30, 10);
    gfx_linewidth(1);
    EXPECT_EQ(Pixel(20, 8), 0u);
    EXPECT_EQ(Pixel(20, 9), kWhite);
    EXPECT_EQ(Pixel(20, 10), kWhite);
    EXPECT_EQ(Pixel(20, 11), kWhite);
    EXPECT_EQ(Pixel(20, 12), 0u);

    // Line style: a pattern of 4 on, 4 off runs along the line.
    gfx_deflinestyle(1, 0x0F0F);
    gfx_setlinestyle(1);
    gfx_move2i(40, 20);
    gfx_draw2i(71, 20);
    gfx_setlinestyle(0);
    std::string dashes = Mask(40, 20, 16, 1, kWhite);
    EXPECT_EQ(dashes, "####....####....\n");

    // Fill pattern: a checkerboard, fixed to the window.
    uint16_t checker[16];
    for (int i = 0; i < 16; i++) checker[i] = (i % 2) ? 0x5555 : 0xAAAA;
    gfx_defpattern(5, 16, checker);
    gfx_setpattern(5);
    gfx_cpack(kGreen);
    gfx_rectfi(100, 100, 131, 131);
    gfx_setpattern(0);
    int on = 0;
    for (int y = 100; y < 132; y++)
        for (int x = 100; x < 132; x++) {
            uint32_t p = Pixel(x, y);
            EXPECT_TRUE(p == kGreen || p == 0u);
            on += p == kGreen;
            if (x > 100) {
                EXPECT_NE(p, Pixel(x - 1, y)) << x << "," << y;
            }
        }
    EXPECT_EQ(on, 32 * 32 / 2);

    // A disk is filled at its centre and empty outside its radius; a circle is hollow.
    gfx_cpack(kRed);
    gfx_circf(200, 50, 20);
    gfx_circ(300, 50, 20);
    EXPECT_EQ(Pixel(200, 50), kRed);
    EXPECT_EQ(Pixel(200 + 18, 50), kRed);
    EXPECT_EQ(Pixel(200 + 23, 50), 0u);
    EXPECT_EQ(Pixel(300, 50), 0u);
    EXPECT_EQ(Pixel(300, 50 - 20), kRed);

    // Colour map: indices drawn through their entries.
    gfx_mapcolor(3, 10, 20, 30);
    gfx_color(3);
    gfx_rectfi(0, 290, 0, 290);
    EXPECT_EQ(Pixel(0, 290), 0x1E140Au);
    short r, g, b;
    gfx_getmcolor(3, &r, &g, &b);
    EXPECT_EQ(r, 10);
    EXPECT_EQ(g, 20);
    EXPECT_EQ(b, 30);
    gfx_color(7);  // white by default
    EXPECT_EQ(gfx_getcolor(), kWhite);
}

TEST_F(Draw, PixelsWrittenBackAreThePixelsRead) {
    // A picture with some structure: a filled rectangle under a line and some text.
    gfx_cpack(kRed);
    gfx_rectfi(10, 10, 40, 30);
    gfx_cpack(kWhite);
    gfx_move2i(5, 20);
    gfx_draw2i(50, 25);
    gfx_cmov2i(12, 28);
    gfx_charstr("Hi");
    std::vector<uint32_t> before = Pixels(0, 0, 60, 40);
    std::vector<uint32_t> saved(60 * 40);
    gfx_lrectread(0, 0, 59, 39, saved.data());
    gfx_cpack(0);
    gfx_rectfi(0, 0, 59, 39);
    gfx_zbuffer(1);  // ignored by the write
    EXPECT_EQ(gfx_lrectwrite(0, 0, 59, 39, saved.data()), 60 * 40);
    gfx_zbuffer(0);
    EXPECT_EQ(Pixels(0, 0, 60, 40), before);
    // Inside the screen mask only.
    gfx_cpack(0);
    gfx_rectfi(0, 0, 59, 39);
    gfx_scrmask(0, 0, 20, 40);
    gfx_lrectwrite(0, 0, 59, 39, saved.data());
    gfx_scrmask(0, 0, testwin::kW, testwin::kH);
    EXPECT_EQ(Pixel(15, 15), kRed);
    EXPECT_EQ(Pixel(30, 15), 0u);
}

TEST(Matrices, RowVectorConventionAndModes) {
    ASSERT_NO_FATAL_FAILURE(testwin::Open());
    float id[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    float m[4][4];
    gfx_mmode(GFX_MVIEWING);
    gfx_loadmatrix(id);
    // translate then scale: points are scaled first, then translated.
    gfx_translate(1, 2, 3);
    gfx_scale(2, 3, 4);
    gfx_getmatrix(m);
    const float expect[4][4] = {{2, 0, 0, 0}, {0, 3, 0, 0}, {0, 0, 4, 0}, {1, 2, 3, 1}};
    for (int i = 0; i < 4; i++)
        for (int j = 0; j < 4; j++) EXPECT_FLOAT_EQ(m[i][j], expect[i][j]) << i << j;
    // rot(90, z) takes the x axis to the y axis (p' = p * M).
    gfx_loadmatrix(id);
    gfx_rot(90, 'z');
    gfx_getmatrix(m);
    EXPECT_NEAR(m[0][0], 0, 1e-6);
    EXPECT_NEAR(m[0][1], 1, 1e-6);
    EXPECT_NEAR(m[1][0], -1, 1e-6);
    // multmatrix pre-multiplies, push/pop restore.
    gfx_pushmatrix();
    float t[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {5, 0, 0, 1}};
    gfx_multmatrix(t);
    gfx_getmatrix(m);
    EXPECT_NEAR(m[3][1], 5, 1e-6);  // translated along x, then rotated onto y
    gfx_popmatrix();
    gfx_getmatrix(m);
    EXPECT_NEAR(m[3][1], 0, 1e-6);
    // The projection is its own matrix outside single mode; ortho replaces it.
    gfx_mmode(GFX_MPROJECTION);
    gfx_ortho(-2, 2, -1, 1, -10, 10);
    gfx_getmatrix(m);
    EXPECT_FLOAT_EQ(m[0][0], 0.5f);
    EXPECT_FLOAT_EQ(m[1][1], 1.0f);
    EXPECT_FLOAT_EQ(m[2][2], -0.1f);
    gfx_perspective(900, 2.0f, 1, 3);
    gfx_getmatrix(m);
    EXPECT_NEAR(m[0][0], 0.5, 1e-6);
    EXPECT_NEAR(m[1][1], 1.0, 1e-6);
    EXPECT_NEAR(m[2][3], -1.0, 1e-6);
    EXPECT_NEAR(m[3][2], -3.0, 1e-6);
    gfx_mmode(GFX_MVIEWING);
    gfx_getmatrix(m);
    EXPECT_NEAR(m[0][1], 1, 1e-6);  // the modelling matrix was left alone
    // Stack limits are reported, not crashed into.
    testwin::ErrorCatcher errs;
    for (int i = 0; i < GFX_STACKDEPTH; i++) gfx_pushmatrix();  // one too many
    for (int i = 0; i < GFX_STACKDEPTH; i++) gfx_popmatrix();   // likewise
    EXPECT_EQ(errs.codes, (std::vector<int>{ERR_GFX_STACK, ERR_GFX_STACK}));
    gfx_mmode(GFX_MSINGLE);
}

// A triangle covering the middle of the window at depth z, in a unit orthographic view.
void Triangle(float z, bool clockwise) {
    float a[3] = {-0.5f, -0.5f, z}, b[3] = {0.5f, -0.5f, z}, c[3] = {0.0f, 0.5f, z};
    gfx_bgnpolygon();
    gfx_v3f(a);
    gfx_v3f(clockwise ? c : b);
    gfx_v3f(clockwise ? b : c);
    gfx_endpolygon();
}

TEST_F(Draw, DepthBufferAndBackFaceCulling) {
    gfx_mmode(GFX_MSINGLE);
    gfx_ortho(-1, 1, -1, 1, -1, 1);  // looks down -z: larger z is nearer
    gfx_zbuffer(1);
    gfx_zclear();
    gfx_cpack(kGreen);
    Triangle(0.5f, false);  // near
    gfx_cpack(kRed);
    Triangle(-0.5f, false);  // far, drawn later, hidden
    EXPECT_EQ(Pixel(200, 150), kGreen);
    gfx_zbuffer(0);
    Triangle(-0.5f, false);
    EXPECT_EQ(Pixel(200, 150), kRed);
    gfx_backface(1);
    gfx_cpack(kBlue);
    Triangle(0, true);  // seen from behind: culled
    EXPECT_EQ(Pixel(200, 150), kRed);
    Triangle(0, false);
    EXPECT_EQ(Pixel(200, 150), kBlue);
    gfx_backface(0);
}

// Lit flat colour of a facet: the renderer's binding (ambient share a, light colour k).
TEST_F(Draw, DirectionalLightShadesFlatFacets) {
    const float k[3] = {0.4f, 0.2f, 0.1f}, a = 0.5f;
    float lm[] = {GFX_AMBIENT, 0, 0, 0, GFX_LOCALVIEWER, 0, GFX_ATTENUATION, 1, 0, GFX_LMNULL};
    float mat[] = {GFX_DIFFUSE, 1, 1, 1, GFX_AMBIENT, k[0] * a, k[1] * a, k[2] * a,
                   GFX_EMISSION, 0, 0, 0, GFX_SPECULAR, 1, 1, 1, GFX_SHININESS, 0, GFX_LMNULL};
    float light[] = {GFX_POSITION, 0, 0, 1000, 0, GFX_LCOLOR, k[0], k[1], k[2],
                     GFX_AMBIENT, k[0], k[1], k[2], GFX_LMNULL};
    gfx_mmode(GFX_MPROJECTION);
    gfx_ortho(-1, 1, -1, 1, -1, 1);
    gfx_mmode(GFX_MVIEWING);
    float id[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    gfx_loadmatrix(id);
    gfx_lmdef(GFX_DEFLMODEL, 1, 0, lm);
    gfx_lmdef(GFX_DEFMATERIAL, 1, 0, mat);
    gfx_lmdef(GFX_DEFLIGHT, 1, 0, light);
    gfx_lmbind(GFX_LMODEL, 1);
    gfx_lmbind(GFX_MATERIAL, 1);
    gfx_lmbind(GFX_LIGHT1, 1);
    gfx_shademodel(GFX_FLAT);
    struct Case {
        float n[3];
        float ndotl;
    } cases[] = {{{0, 0, 1}, 1.0f}, {{0, 0.8660254f, 0.5f}, 0.5f}, {{0, 0, -1}, 0.0f}};
    for (const Case& c : cases) {
        gfx_normal(c.n);
        Triangle(0, false);
        uint32_t p = Pixel(200, 150);
        for (int ch = 0; ch < 3; ch++) {
            // light ambient x material ambient + (n.l) x light colour x diffuse; no
            // specular term, since shininess 0 switches it off.
            float want = k[ch] * k[ch] * a + c.ndotl * k[ch];
            int got = (int)((p >> (8 * ch)) & 0xFF);
            EXPECT_NEAR(got, want * 255, 2.0) << "n.l " << c.ndotl << " channel " << ch;
        }
    }
    gfx_lmbind(GFX_LMODEL, 0);
    gfx_lmbind(GFX_LIGHT1, 0);
    gfx_lmbind(GFX_MATERIAL, 0);
    // Unlit again: the plain colour.
    gfx_cpack(kWhite);
    Triangle(0, false);
    EXPECT_EQ(Pixel(200, 150), kWhite);
    gfx_shademodel(GFX_GOURAUD);
    gfx_mmode(GFX_MSINGLE);
}

TEST_F(Draw, TriangleArrayDrawsWhatTheBracketsDraw) {
    gfx_mmode(GFX_MSINGLE);
    gfx_ortho2(0, testwin::kW, testwin::kH, 0);
    const float tri[6][3] = {{10, 10, 0}, {60, 10, 0}, {10, 60, 0},
                             {110, 10, 0}, {160, 10, 0}, {110, 60, 0}};
    const uint8_t marks[2] = {0, 2};
    gfx_cpack(kRed);
    gfx_trianglearray(2, tri, nullptr, marks, 2, 0);  // the second one is left out
    std::vector<uint32_t> fromArray = Pixels(0, 0, 200, 70);
    EXPECT_EQ(Pixel(20, 20), kRed);
    EXPECT_EQ(Pixel(120, 20), 0u);
    gfx_cpack(0);
    gfx_rectfi(0, 0, 199, 69);
    gfx_cpack(kRed);
    gfx_bgnpolygon();
    for (int i = 0; i < 3; i++) gfx_v3f(tri[i]);
    gfx_endpolygon();
    EXPECT_EQ(Pixels(0, 0, 200, 70), fromArray);
}

// Outlines from the array: the segments of gfx_poly, differing at most at the vertex
// pixels (which gfx_poly adds as points); marked triangles and those between steps are
// left out, and back-face culling does not apply to them.
TEST_F(Draw, TriangleOutlinesDrawWhatPolyDraws) {
    float tri[4 * 3][3];
    for (int i = 0; i < 4; i++) {
        const float x = 10.0f + 50.0f * float(i);
        const float t[3][3] = {{x, 10, 0}, {x + 40, 10, 0}, {x, 50, 0}};
        if (i == 1) {  // wound the other way round
            memcpy(tri[3 * i], t[0], sizeof t[0]);
            memcpy(tri[3 * i + 1], t[2], sizeof t[0]);
            memcpy(tri[3 * i + 2], t[1], sizeof t[0]);
        } else {
            memcpy(tri[3 * i], t, sizeof t);
        }
    }
    const uint8_t marks[4] = {0, 0, 0x8, 0x1};
    struct Case {
        int step;
        uint8_t skip;
        bool drawn[4];
    } cases[] = {{1, 0x8, {true, true, false, true}},
                 {2, 0x8, {true, false, false, false}},
                 {3, 0x2, {true, false, false, true}},
                 {1, 0x9, {true, true, false, false}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.step << " " << int(c.skip));
        gfx_cpack(0);
        gfx_rectfi(0, 0, 219, 69);
        gfx_cpack(kRed);
        gfx_backface(1);
        gfx_triangleoutlines(4, tri, marks, c.skip, c.step);
        gfx_backface(0);
        std::vector<uint32_t> fromArray = Pixels(0, 0, 220, 70);
        gfx_cpack(0);
        gfx_rectfi(0, 0, 219, 69);
        gfx_cpack(kRed);
        for (int i = 0; i < 4; i++)
            if (c.drawn[i]) gfx_poly(3, tri + 3 * i);
        std::vector<uint32_t> fromPoly = Pixels(0, 0, 220, 70);
        for (int i = 0; i < 4; i++) {
            const int x = 10 + 50 * i;
            // the middle of the long edges
            EXPECT_EQ(fromArray[size_t(30) * 220 + size_t(x)] == kRed, c.drawn[i]) << i;
            EXPECT_EQ(fromArray[size_t(10) * 220 + size_t(x + 20)] == kRed, c.drawn[i]) << i;
        }
        int corners = 0;
        for (int y = 0; y < 70; y++)
            for (int x = 0; x < 220; x++) {
                const size_t k = size_t(y) * 220 + size_t(x);
                if (fromArray[k] == fromPoly[k]) continue;
                const int dx = (x - 10) % 50, dy = y;
                const bool corner = x >= 10 && ((dx == 0 && (dy == 10 || dy == 50)) ||
                                                (dx == 40 && dy == 10));
                EXPECT_TRUE(corner && fromArray[k] == 0u) << x << "," << y;
                corners++;
            }
        EXPECT_LE(corners, 12);
    }
}

TEST_F(Draw, CursorsBuiltInAndDefined) {
    testwin::ErrorCatcher errs;
    gfx_setcursor(GFX_CURSOR_CROSS);
    EXPECT_EQ(gfx_getcursor(), GFX_CURSOR_CROSS);
    gfx_setcursor(GFX_CURSOR_RIGHTARROW);
    EXPECT_EQ(gfx_getcursor(), GFX_CURSOR_RIGHTARROW);
    gfx_setcursor(9);  // not defined yet: reported, unchanged
    EXPECT_EQ(gfx_getcursor(), GFX_CURSOR_RIGHTARROW);
    EXPECT_EQ(errs.codes, std::vector<int>{ERR_GFX_ARG});
    uint16_t plus[16] = {};
    for (int i = 4; i < 12; i++) plus[i] = 0x0180;
    plus[7] = plus[8] = 0x0FF0;
    gfx_defcursor(9, plus, 8, 8);
    gfx_setcursor(9);
    EXPECT_EQ(gfx_getcursor(), 9);
    gfx_setcursor(GFX_CURSOR_ARROW);
    EXPECT_EQ(errs.codes.size(), 1u);
}

TEST_F(Draw, BadArgumentsAreReportedAndIgnored) {
    testwin::ErrorCatcher errs;
    gfx_linewidth(0);
    gfx_setpattern(200);
    gfx_setlinestyle(77);
    gfx_mmode(9);
    gfx_lmbind(GFX_MATERIAL, 60);  // never defined
    gfx_ortho2(1, 1, 0, 1);
    gfx_color(GFX_MAPSIZE);
    float bad[] = {99, 1, GFX_LMNULL};
    gfx_lmdef(GFX_DEFMATERIAL, 2, 3, bad);
    EXPECT_EQ(errs.codes.size(), 8u);
    for (int c : errs.codes) EXPECT_EQ(c, ERR_GFX_ARG);
    EXPECT_EQ(gfx_getlwidth(), 1);
    EXPECT_EQ(gfx_getpattern(), 0);
    EXPECT_EQ(gfx_getmmode(), GFX_MSINGLE);
}

// A report names the gfx_ call the program made, also when a helper shared by several
// calls finds the fault, and its text does not repeat that name.
TEST_F(Draw, ReportsNameTheCallThatWasMade) {
    static const float tri[3][3] = {{0, 0, 0}, {5, 0, 0}, {0, 5, 0}};
    static const GfxFontchar outside[1] = {{0, 8, 2, 0, 0, 8}};  // needs 2 raster words
    static const uint16_t oneWord[1] = {0xFF00};
    struct Case {
        const char* call;
        void (*run)();
    };
    const Case cases[] = {
        {"gfx_drawmode", [] { gfx_drawmode(9); }},
        {"gfx_popmatrix", [] { gfx_popmatrix(); }},
        {"gfx_ortho", [] { gfx_ortho(0, 1, 0, 1, 2, 2); }},
        {"gfx_ortho2", [] { gfx_ortho2(0, 0, 0, 1); }},
        {"gfx_bgnpolygon", [] {
             gfx_bgnline();
             gfx_bgnpolygon();
             gfx_endpolygon();
         }},
        {"gfx_endline", [] { gfx_endline(); }},
        {"gfx_polf", [] {
             gfx_bgnline();
             gfx_polf(3, tri);
             gfx_endline();
         }},
        {"gfx_circf", [] {
             gfx_bgnpoint();
             gfx_circf(5, 5, 3);
             gfx_endpoint();
         }},
        {"gfx_qdevice", [] { gfx_qdevice(GFX_MAXDEVICE + 5); }},
        {"gfx_qenter", [] { gfx_qenter(-1, 1); }},
        {"gfx_defrasterfont", [] { gfx_defrasterfont(7, 8, 1, outside, 1, oneWord); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call);
        testwin::ErrorCatcher errs;
        c.run();
        ASSERT_EQ(errs.sources.size(), 1u);
        EXPECT_EQ(errs.sources[0], c.call);
        const std::string shortName = std::string(c.call).substr(4);  // without "gfx_"
        EXPECT_EQ(errs.texts[0].find(shortName + ":"), std::string::npos) << errs.texts[0];
    }
}

}  // namespace

namespace {

// Retained line buffers: strips and segments by runs, runs past the end left out, and
// the buffers gone with the window.
TEST_F(Draw, LineBuffersDrawTheirRunsAsStripsOrSegments) {
    // Three horizontal strokes at rows 10, 20, 30 (two points each), then an L of three
    // points from (10, 40) over (60, 40) down to (60, 60).
    const float pts[9][3] = {{10, 10, 0}, {60, 10, 0}, {10, 20, 0}, {60, 20, 0}, {10, 30, 0},
                             {60, 30, 0}, {10, 40, 0}, {60, 40, 0}, {60, 60, 0}};
    const int id = gfx_linebuf_new(9, pts);
    ASSERT_GT(id, 0);
    EXPECT_EQ(gfx_linebuf_valid(id), 1);
    struct Case {
        const char* name;
        int strips;
        std::vector<int> first, count;
        bool rows[3];   // strokes at rows 10, 20, 30
        bool down;      // the L's downward leg at x = 60, y = 50
    } cases[] = {
        {"segments of two runs", 0, {0, 4}, {2, 2}, {true, false, true}, false},
        {"one run of all segments", 0, {0}, {6}, {true, true, true}, false},
        {"the L as a strip", 1, {6}, {3}, {false, false, false}, true},
        {"the L as segments: one pair", 0, {6}, {3}, {false, false, false}, false},
        {"a run past the end is left out", 0, {2, 8}, {2, 4}, {false, true, false}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gfx_cpack(0);
        gfx_rectfi(0, 0, 79, 79);
        gfx_cpack(kGreen);
        gfx_linebuf_draw(id, c.strips, int(c.first.size()), c.first.data(), c.count.data());
        for (int r = 0; r < 3; r++) EXPECT_EQ(Pixel(35, 10 + 10 * r) == kGreen, c.rows[r]) << r;
        EXPECT_EQ(Pixel(60, 50) == kGreen, c.down);
    }
    // Nothing is drawn or recorded inside a pick bracket.
    short names[64];
    gfx_pick(names, 64);
    gfx_loadname(1);
    const int f = 0, n = 6;
    gfx_linebuf_draw(id, 0, 1, &f, &n);
    EXPECT_EQ(gfx_endpick(names), 0);

    gfx_linebuf_free(id);
    EXPECT_EQ(gfx_linebuf_valid(id), 0);
    const int again = gfx_linebuf_new(9, pts);
    ASSERT_GT(again, 0);
    gfx_winclose();
    EXPECT_EQ(gfx_linebuf_valid(again), 0) << "the window took its buffers along";
}

}  // namespace

// A retained line buffer draws the pixels gfx_triangleoutlines gives the same segments;
// replacing the indices changes what is drawn; bad input is refused and reported.
TEST(LineBuffers, SamePixelsAsOutlinesIndicesReplacedBadInputRefused) {
    ASSERT_NO_FATAL_FAILURE(testwin::Open());
    const float tri[3][3] = {{10.3f, 10.6f, 0}, {60.2f, 22.7f, 0}, {25.5f, 70.1f, 0}};
    gfx_cpack(kRed);
    gfx_triangleoutlines(1, tri, nullptr, 0, 1);
    const std::vector<uint32_t> outline = Pixels(0, 0, 80, 80);
    gfx_cpack(0);
    gfx_rectfi(0, 0, 99, 99);
    const uint32_t all[6] = {0, 1, 2, 1, 0, 2};  // each from its lower x, as the outline runs
    int h = gfx_newlinebuffer(tri, 3, all, 6);
    ASSERT_GT(h, 0);
    gfx_cpack(kRed);
    EXPECT_EQ(gfx_drawlinebuffer(h), 0);
    EXPECT_EQ(Pixels(0, 0, 80, 80), outline);

    const uint32_t one[2] = {0, 1};
    gfx_cpack(0);
    gfx_rectfi(0, 0, 99, 99);
    EXPECT_EQ(gfx_setlinebufferindices(h, one, 2), 0);
    gfx_cpack(kGreen);
    gfx_drawlinebuffer(h);
    EXPECT_EQ(Pixel(31, 16), kGreen);  // on 0-1
    EXPECT_EQ(Pixel(12, 16), 0u);      // on 2-0, no longer drawn

    testwin::ErrorCatcher errors;
    const uint32_t past[2] = {0, 3};
    EXPECT_EQ(gfx_newlinebuffer(tri, 3, past, 2), 0);
    EXPECT_EQ(gfx_setlinebufferindices(h, past, 2), -1);
    EXPECT_EQ(gfx_setlinebufferindices(h + 1, one, 2), -1);
    EXPECT_EQ(errors.codes.size(), 3u);
    short buf[16];
    gfx_pick(buf, 16);
    EXPECT_EQ(gfx_drawlinebuffer(h), -1);  // picking tests segments one by one
    gfx_endpick(buf);
    gfx_freelinebuffer(h);
    gfx_freelinebuffer(h);  // unknown by now: ignored
    gfx_freelinebuffer(0);
    EXPECT_EQ(gfx_drawlinebuffer(h), -1);
    EXPECT_EQ(errors.codes.size(), 3u);
}

// Short segments of the bulk outline paths are drawn as the pixels they cross: the same
// pixels from each triangle's outline and from a buffer of the shared edges, what GL's
// own lines light give or take a pixel, and every pixel of a mesh finer than the
// pixels; segments of several pixels are lines as before.
TEST(FineLines, ShortSegmentsDrawTheirPixelsAlikeInBothPathsLongOnesAsLines) {
    ASSERT_NO_FATAL_FAILURE(testwin::Open());
    // A grid of 121 x 121 points half a pixel apart over pixels 10 .. 69, two triangles
    // per cell.
    const int n = 121;
    std::vector<float> pts;
    for (int j = 0; j < n; j++)
        for (int i = 0; i < n; i++) pts.insert(pts.end(), {10.1f + 0.49f * float(i), 10.2f + 0.49f * float(j), 0});
    auto at = [&](int i, int j) { return &pts[3 * size_t(j * n + i)]; };
    std::vector<float> tris;
    std::vector<uint32_t> edges;
    auto edge = [&](int a, int b) {
        if (gfx_lowerpoint(&pts[3 * size_t(b)], &pts[3 * size_t(a)])) std::swap(a, b);
        edges.insert(edges.end(), {uint32_t(a), uint32_t(b)});
    };
    for (int j = 0; j + 1 < n; j++)
        for (int i = 0; i + 1 < n; i++) {
            for (const float* p : {at(i, j), at(i + 1, j), at(i + 1, j + 1), at(i, j), at(i + 1, j + 1), at(i, j + 1)})
                tris.insert(tris.end(), p, p + 3);
            const int k = j * n + i;
            edge(k, k + 1), edge(k, k + n), edge(k, k + n + 1);
            if (i + 2 == n) edge(k + 1, k + n + 1);
            if (j + 2 == n) edge(k + n, k + n + 1);
        }
    const int triangles = int(tris.size() / 9);
    const float(*tv)[3] = reinterpret_cast<const float(*)[3]>(tris.data());
    const int h = gfx_newlinebuffer(reinterpret_cast<const float(*)[3]>(pts.data()), pts.size() / 3, edges.data(),
                                    edges.size());
    ASSERT_GT(h, 0);
    auto frame = [](const std::function<void()>& draw) {
        gfx_cpack(0);
        gfx_rectfi(0, 0, 99, 99);
        gfx_cpack(kRed);
        draw();
        return Pixels(0, 0, 80, 80);
    };
    auto outline = [&] { gfx_triangleoutlines(triangles, tv, nullptr, 0, 1); };
    auto buffer = [&] { EXPECT_EQ(gfx_drawlinebuffer(h), 0); };

    gfx_finelines(0);
    EXPECT_EQ(gfx_getfinelines(), 0);
    const std::vector<uint32_t> glLines = frame(outline);
    gfx_finelines(1);
    EXPECT_EQ(gfx_getfinelines(), 1);
    const std::vector<uint32_t> fine = frame(outline);
    EXPECT_EQ(frame(buffer), fine);
    EXPECT_EQ(frame(buffer), fine) << "drawn again from the kept split";
    // Every pixel the grid spans, and no other; GL's lines miss a few of them.
    int lit = 0, glLit = 0;
    for (int y = 0; y < 80; y++)
        for (int x = 0; x < 80; x++) {
            const bool inside = x >= 10 && x <= 68 && y >= 10 && y <= 68;
            if (inside) {
                EXPECT_EQ(fine[size_t(y) * 80 + size_t(x)], kRed) << x << "," << y;
            }
            lit += fine[size_t(y) * 80 + size_t(x)] == kRed;
            glLit += glLines[size_t(y) * 80 + size_t(x)] == kRed;
        }
    EXPECT_LE(lit, 61 * 61);
    EXPECT_GE(glLit, lit * 9 / 10);

    // Tiny triangles apart from each other, each inside one pixel (integer coordinates
    // are pixel centres here): each lights its pixel and nothing else, where GL's lines
    // would leave most of them out.
    std::vector<float> dots;
    for (int y = 4; y < 76; y += 6)
        for (int x = 4; x < 76; x += 6)
            dots.insert(dots.end(), {float(x) - 0.1f, float(y) - 0.05f, 0, float(x) + 0.1f, float(y), 0, float(x),
                                     float(y) + 0.1f, 0});
    const std::vector<uint32_t> dotFrame = frame([&] {
        gfx_triangleoutlines(int(dots.size() / 9), reinterpret_cast<const float(*)[3]>(dots.data()), nullptr, 0, 1);
    });
    std::vector<uint32_t> dotPixels(80 * 80, 0);
    for (size_t k = 0; k < dots.size(); k += 9) dotPixels[size_t(dots[k + 4]) * 80 + size_t(dots[k + 3])] = kRed;
    EXPECT_EQ(dotFrame, dotPixels);

    // A triangle of long sides: lines, whichever way.
    const float big[3][3] = {{10.3f, 10.6f, 0}, {60.2f, 22.7f, 0}, {25.5f, 70.1f, 0}};
    auto bigOutline = [&] { gfx_triangleoutlines(1, big, nullptr, 0, 1); };
    const std::vector<uint32_t> bigFine = frame(bigOutline);
    gfx_finelines(0);
    EXPECT_EQ(frame(bigOutline), bigFine);
    gfx_finelines(-1);
    gfx_freelinebuffer(h);
}
