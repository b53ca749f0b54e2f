// Picking: the region around the mouse valuators, the hit-record layout the renderer
// parses (count, names; 16-bit entries), the name stack, overflow, and - for random
// scenes - the same hits as GL's own selection mode.

#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>

#include <algorithm>
#include <random>
#include <set>

#include "platform/tests/testwin.h"

namespace {

class Pick : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(testwin::Open());
        gfx_mmode(GFX_MSINGLE);
        gfx_viewport(0, 0, testwin::kW, testwin::kH);
        gfx_ortho2(0, testwin::kW, testwin::kH, 0);
    }
    // Puts the mouse valuators on window pixel (x, y), top-down.
    void MouseAt(int x, int y) {
        int ox, oy;
        gfx_getorigin(&ox, &oy);
        gfx_setvaluator(GFX_MOUSEX, ox + x, 0, 10000);
        gfx_setvaluator(GFX_MOUSEY, oy + testwin::kH - y, 0, 10000);
    }
    short buf[64];
};

void Quad(float x0, float y0, float x1, float y1) {
    const float v[4][3] = {{x0, y0, 0}, {x1, y0, 0}, {x1, y1, 0}, {x0, y1, 0}};
    gfx_polf(4, v);
}

TEST_F(Pick, HitRecordsNameEveryPrimitiveUnderTheMouse) {
    gfx_picksize(2, 2);
    struct Case {
        int x, y;
        std::vector<short> records;
    } cases[] = {
        {50, 50, {1, 10}},           // only the first quad
        {110, 110, {1, 10, 1, 11}},  // both, in drawing order
        {180, 180, {1, 11}},
        {300, 20, {}},
    };
    for (const Case& c : cases) {
        MouseAt(c.x, c.y);
        std::fill(std::begin(buf), std::end(buf), -1);
        gfx_initnames();
        gfx_pick(buf, 64);
        EXPECT_TRUE(gfx_ispicking());
        gfx_loadname(10);
        Quad(20, 20, 120, 120);
        gfx_loadname(11);
        Quad(100, 100, 200, 200);
        long hits = gfx_endpick(buf);
        EXPECT_EQ(hits, (long)c.records.size() / 2) << c.x << "," << c.y;
        EXPECT_EQ(std::vector<short>(buf, buf + c.records.size()), c.records);
        EXPECT_EQ(buf[c.records.size()], -1);  // nothing written beyond the records
    }
    EXPECT_FALSE(gfx_ispicking());
    // Nothing reached the screen.
    EXPECT_EQ(testwin::Pixel(110, 110), 0u);
}

TEST_F(Pick, RegionIsCentredOnThePixelUnderTheValuators) {
    // A one-pixel square at (77, 33) is hit from that pixel only with picksize 1 x 1.
    gfx_picksize(1, 1);
    for (int dx = -1; dx <= 1; dx++)
        for (int dy = -1; dy <= 1; dy++) {
            MouseAt(77 + dx, 33 + dy);
            gfx_pick(buf, 64);
            gfx_loadname(1);
            gfx_rectfi(77, 33, 77, 33);
            long hits = gfx_endpick(buf);
            EXPECT_EQ(hits, dx == 0 && dy == 0 ? 1 : 0) << dx << "," << dy;
        }
    // The same pixel really is where gfx_rectfi draws and where a click there reports.
    gfx_cpack(0xFFFFFF);
    gfx_rectfi(77, 33, 77, 33);
    EXPECT_EQ(testwin::Pixel(77, 33), 0xFFFFFFu);
}

TEST_F(Pick, LinesPointsNameStackAndOverflow) {
    gfx_picksize(4, 4);
    MouseAt(100, 100);
    gfx_pick(buf, 64);
    // Drawing with no name records nothing.
    Quad(0, 0, 300, 300);
    gfx_pushname(1);
    gfx_pushname(2);
    int a[2] = {50, 101}, b[2] = {150, 101};  // passes one pixel below the mouse
    gfx_bgnline();
    gfx_v2i(a);
    gfx_v2i(b);
    gfx_endline();
    gfx_popname();
    gfx_pushname(3);
    int c[2] = {50, 110}, d[2] = {150, 110};  // ten pixels away: missed
    gfx_bgnline();
    gfx_v2i(c);
    gfx_v2i(d);
    gfx_endline();
    gfx_loadname(4);
    int p[2] = {99, 99};
    gfx_bgnpoint();
    gfx_v2i(p);
    gfx_endpoint();
    long hits = gfx_endpick(buf);
    EXPECT_EQ(hits, 2);
    EXPECT_EQ(std::vector<short>(buf, buf + 6), (std::vector<short>{2, 1, 2, 2, 1, 4}));

    // A buffer too small: the records that fit are whole, the count is negated.
    short small[5];
    gfx_pick(small, 5);
    for (short n = 0; n < 3; n++) {
        gfx_loadname(n);
        Quad(90, 90, 110, 110);
    }
    EXPECT_EQ(gfx_endpick(small), -2);
    EXPECT_EQ(std::vector<short>(small, small + 4), (std::vector<short>{1, 0, 1, 1}));
}

TEST_F(Pick, TriangleArrayNamesEachTriangleAsLoadnameWould) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> u(0, 400);
    std::vector<float> v(3 * 3 * 300);
    for (float& f : v) f = u(rng);
    for (size_t i = 2; i < v.size(); i += 3) v[i] = 0;
    const float(*tri)[3] = reinterpret_cast<const float(*)[3]>(v.data());
    gfx_picksize(3, 3);
    for (int probe = 0; probe < 5; probe++) {
        MouseAt(40 + 70 * probe, 30 + 50 * probe);
        short one[2000], two[2000];
        gfx_pick(one, 2000);
        for (int i = 0; i < 300; i++) {
            gfx_loadname((short)i);
            gfx_polf(3, tri + 3 * i);
        }
        long h1 = gfx_endpick(one);
        gfx_pick(two, 2000);
        gfx_trianglearray(300, tri, nullptr, nullptr, 0, 0);
        long h2 = gfx_endpick(two);
        ASSERT_EQ(h1, h2);
        EXPECT_GT(h1, 0);
        EXPECT_EQ(std::vector<short>(one, one + 2 * h1), std::vector<short>(two, two + 2 * h2));
    }
}

// The hit names GL's selection mode reports for the same triangles, matrices and region.
std::set<int> GLSelect(const std::vector<float>& v, const float m[4][4], float cx, float cy,
                       float w, float h) {
    GLuint sel[4096];
    glSelectBuffer(4096, sel);
    glRenderMode(GL_SELECT);
    glInitNames();
    glPushName(0);
    GLint vp[4];
    glGetIntegerv(GL_VIEWPORT, vp);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    // The pick matrix: the region [cx +- w/2] x [cy +- h/2] (GL window coordinates)
    // blown up to the whole clip volume.
    glTranslatef((vp[2] - 2 * (cx - vp[0])) / w, (vp[3] - 2 * (cy - vp[1])) / h, 0);
    glScalef(vp[2] / w, vp[3] / h, 1.0f);
    glMultMatrixf(&m[0][0]);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    for (size_t i = 0; i < v.size() / 9; i++) {
        glLoadName((GLuint)i);
        glBegin(GL_TRIANGLES);
        for (int k = 0; k < 3; k++) glVertex3fv(&v[9 * i + 3 * k]);
        glEnd();
    }
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    GLint n = glRenderMode(GL_RENDER);
    std::set<int> names;
    GLuint* p = sel;
    for (int i = 0; i < n; i++) {
        GLuint count = p[0];
        if (count) names.insert((int)p[3 + count - 1]);
        p += 3 + count;
    }
    return names;
}

TEST_F(Pick, SameHitsAsGLSelectionOnRandomScenes) {
    std::mt19937 rng(12345);
    std::uniform_real_distribution<float> u(-1.2f, 1.2f);
    const int kTris = 1500;
    std::vector<float> v(9 * kTris);
    for (float& f : v) f = u(rng);
    // A perspective view of the cube of triangles, as the renderer's picks see it.
    gfx_perspective(450, (float)testwin::kW / testwin::kH, 0.5f, 6.0f);
    gfx_translate(0, 0, -3.0f);
    gfx_rot(25, 'x');
    gfx_rot(-40, 'y');
    float m[4][4];
    gfx_getmatrix(m);
    // Make GL's viewport the layer's (a draw flushes the layer's state into GL).
    gfx_cpack(0);
    gfx_rectfi(-1000, -1000, -1000, -1000);
    gfx_gflush();
    int compared = 0, withHits = 0;
    for (int probe = 0; probe < 40; probe++) {
        int x = 20 + (probe * 97) % 360, y = 15 + (probe * 61) % 270;
        for (int size : {2, 5}) {
            MouseAt(x, y);
            gfx_picksize(size, size);
            std::vector<short> b(2 * kTris + 2);
            gfx_pick(b.data(), (long)b.size());
            gfx_trianglearray(kTris, reinterpret_cast<const float(*)[3]>(v.data()), nullptr,
                              nullptr, 0, 0);
            long hits = gfx_endpick(b.data());
            ASSERT_GE(hits, 0);
            std::set<int> ours;
            for (long i = 0; i < hits; i++) ours.insert((unsigned short)b[2 * i + 1]);
            // The region's centre in GL's bottom-up window coordinates.
            float cx = x + 0.5f, cy = (testwin::kH - y) - 0.5f;
            std::set<int> theirs = GLSelect(v, m, cx, cy, (float)size, (float)size);
            EXPECT_EQ(ours, theirs) << "probe " << probe << " size " << size;
            compared++;
            withHits += !ours.empty();
        }
    }
    EXPECT_EQ(compared, 80);
    EXPECT_GT(withHits, 40);  // the scene is dense enough for the comparison to mean much
}

}  // namespace
