// The off-screen program window: drawing and reading back with no X display at all, and
// the report when no off-screen driver can be had.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "base/tests/report_capture.h"
#include "platform/gfx.h"

// Mesa's EGL driver keeps allocations whose stacks end in frames without symbols, which
// no suppression can name (the display tests run without leak checks for the same
// reason). Read by the sanitizer runtime only.
extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }

namespace {

std::string Details(const ReportCapture& c) {
    std::string out;
    for (const REPORT& r : c.reports) out += r.detail + "\n";
    return out;
}

class Offscreen : public ::testing::Test {
protected:
    void SetUp() override {
        // Whatever the test runner has, these run as on a build server.
        unsetenv("DISPLAY");
        capture.reset(new ReportCapture());
    }
    void TearDown() override {
        gfx_winclose();
        capture.reset();
    }
    std::unique_ptr<ReportCapture> capture;
};

TEST_F(Offscreen, DrawsAndReadsBackWithoutDisplay) {
    ASSERT_EQ(gfx_offscreenopen(64, 48), 1) << Details(*capture);
    int w = 0, h = 0;
    gfx_getsize(&w, &h);
    EXPECT_EQ(w, 64);
    EXPECT_EQ(h, 48);
    EXPECT_EQ(gfx_getgdesc(GFX_GD_XPMAX), 64);
    // The toolkit's 2D convention: top-down, one unit per pixel.
    gfx_viewport(0, 0, 64, 48);
    gfx_ortho2(0, 64, 48, 0);
    gfx_cpack(0x000000);
    gfx_rectfi(0, 0, 63, 47);
    gfx_cpack(0x3366CC);
    gfx_rectfi(10, 5, 19, 14);
    std::vector<uint32_t> px(64 * 48);
    ASSERT_EQ(gfx_lrectread(0, 0, 63, 47, px.data()), 64 * 48);
    EXPECT_EQ(px[5 * 64 + 10] & 0xFFFFFF, 0x3366CCu);
    EXPECT_EQ(px[14 * 64 + 19] & 0xFFFFFF, 0x3366CCu);
    EXPECT_EQ(px[15 * 64 + 19] & 0xFFFFFF, 0u);
    EXPECT_EQ(px[5 * 64 + 20] & 0xFFFFFF, 0u);
    // Swaps, flushes and queue tests find no window system and do no harm.
    gfx_swapbuffers();
    gfx_gflush();
    EXPECT_EQ(gfx_qtest(), 0);
    EXPECT_TRUE(capture->Codes().empty()) << Details(*capture);
}

TEST_F(Offscreen, ReopensAfterCloseAndRefusesSecondWindow) {
    ASSERT_EQ(gfx_offscreenopen(16, 16), 1) << Details(*capture);
    EXPECT_EQ(gfx_offscreenopen(16, 16), -1);
    EXPECT_EQ(capture->Codes(), std::vector<int>{ERR_GFX_WINDOW});
    gfx_winclose();
    capture->reports.clear();
    ASSERT_EQ(gfx_offscreenopen(32, 8), 1) << Details(*capture);
    int w = 0, h = 0;
    gfx_getsize(&w, &h);
    EXPECT_EQ(w, 32);
    EXPECT_EQ(h, 8);
    EXPECT_EQ(gfx_offscreenopen(0, 8), -1);
}

// GLVND finds no EGL vendor library: the report says what is missing and what to install.
// Run in a child process: GLVND keeps its vendor list for the life of a process.
static void OpenWithoutVendor() {
    setenv("__EGL_VENDOR_LIBRARY_FILENAMES", "/nonexistent/egl_vendor.json", 1);
    ReportCapture c;
    const int r = gfx_offscreenopen(16, 16);
    for (const REPORT& rep : c.reports) fprintf(stderr, "%x %s\n", unsigned(rep.code), rep.detail.c_str());
    exit(r == -1 && c.Codes() == std::vector<int>{ERR_GFX_OFFSCREEN} ? 0 : 1);
}

TEST_F(Offscreen, NoDriverIsReportedClearly) {
    EXPECT_EXIT(OpenWithoutVendor(), ::testing::ExitedWithCode(0),
                "290009 no off-screen OpenGL driver: .*install .*libegl-mesa0");
}

}  // namespace
