// Colour table, vent/drain colour override, vat box and view volume radius: the
// parts of the 3D view that need no window.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "base/machine.h"
#include "render/drawview.h"
#include "render/refgeom.h"
#include "render/viewcolor.h"
#include "render/viewrec.h"

namespace {

// Each case names a colour index, a highlight flag and the red, green and blue the entry must
// hold; index 3 highlighted turns white, and indexes outside the table (-1, 13) expect the same
// red entry.
TEST(ViewColors, EntriesHighlightAndNames) {
    struct Case {
        int index, hilite;
        uint8_t r, g, b;
    } cases[] = {
        {3, 0, 255, 255, 0},    {3, 1, 255, 255, 255}, {2, 0, 224, 140, 55},
        {12, 0, 216, 216, 191}, {-1, 0, 255, 0, 0},    {13, 0, 255, 0, 0},
    };
    for (const Case& c : cases) {
        const VIEW_COLOR* e = ViewColorEntry(c.index, c.hilite);
        EXPECT_EQ(e->r, c.r) << c.index;
        EXPECT_EQ(e->g, c.g) << c.index;
        EXPECT_EQ(e->b, c.b) << c.index;
    }
    // The buffer starts as "junk" so an empty result shows the call wrote the terminator; it is
    // refilled before index 40 because index 13 already emptied it.
    char name[16] = "junk";
    GetViewColorName(11, name);
    EXPECT_STREQ(name, "YellowGreen");
    GetViewColorName(13, name);
    EXPECT_STREQ(name, "");
    strcpy(name, "junk");
    GetViewColorName(40, name);
    EXPECT_STREQ(name, "");
    GetViewColorName(-2, name);
    EXPECT_STREQ(name, "");
}

// The override holds only when both variables parse as full triples; the packed result puts red in
// the low byte, so "10 20 30" becomes 0x1E140A.
TEST(ViewColors, VentDrainOverrideNeedsBothVariables) {
    struct Case {
        const char* vent;
        const char* drain;
        uint32_t ventOut, drainOut;
    } cases[] = {
        {nullptr, nullptr, VENT_COLOR, DRAIN_COLOR},
        {"10 20 30", nullptr, VENT_COLOR, DRAIN_COLOR},
        {"10 20 30", "1 2 3", 0x1E140A, 0x030201},
        {"10 20", "1 2 3", VENT_COLOR, DRAIN_COLOR},  // a broken triple: no override
        {"300 -5 7", "0 0 0", 0x0700FF, 0x000000},    // clamped to 0 .. 255
    };
    for (const Case& c : cases) {
        if (c.vent) setenv("ALT_COLOR_FOR_VENT", c.vent, 1); else unsetenv("ALT_COLOR_FOR_VENT");
        if (c.drain) setenv("ALT_COLOR_FOR_DRAIN", c.drain, 1); else unsetenv("ALT_COLOR_FOR_DRAIN");
        // The variables are read again here, after each pair of setenv calls.
        EnvOverrideReload();
        EXPECT_EQ(EnvOverrideColor(int(VENT_COLOR)), c.ventOut) << (c.vent ? c.vent : "-");
        EXPECT_EQ(EnvOverrideColor(int(DRAIN_COLOR)), c.drainOut);
        EXPECT_EQ(EnvOverrideColor(0x123456), 0x123456u);  // other colours unchanged
    }
    // Both variables are cleared and reloaded so later tests see the default vent and drain
    // colours.
    unsetenv("ALT_COLOR_FOR_VENT");
    unsetenv("ALT_COLOR_FOR_DRAIN");
    EnvOverrideReload();
}

TEST(Vat, BoxFollowsMachineAndUnits) {
    VIEW_CONFIG cfg{};
    const float kb[6] = {0, 10.25f, 0, 10.25f, 0, 10.25f};
    memcpy(cfg.vatKB, kb, sizeof kb);
    const float ke[6] = {-1, 20, -2, 18, 0, 24};
    memcpy(cfg.vatKE, ke, sizeof ke);
    struct Case {
        int machine, units;
        EXTENTS want;
    } cases[] = {
        {MACHINE_KB, UNITS_MM, {0, 260.35f, 0, 260.35f, 0, 260.35f}},
        {MACHINE_KB, UNITS_IN, {0, 10.25f, 0, 10.25f, 0, 10.25f}},
        {MACHINE_KE, UNITS_MM, {-25.4f, 508, -50.8f, 457.2f, 0, 609.6f}},
        {0, UNITS_MM, {0, 10, 0, 10, 0, 10}},  // unknown machine: unscaled 0 .. 10
        {9, UNITS_IN, {0, 10, 0, 10, 0, 10}},
    };
    for (const Case& c : cases) {
        cfg.machineType = int16_t(c.machine);
        cfg.units = int16_t(c.units);
        EXTENTS b;
        GetVatBox(&cfg, &b);
        // The six bounds are walked as consecutive floats starting at xmin.
        const float* got = &b.xmin;
        const float* want = &c.want.xmin;
        for (int i = 0; i < 6; i++) EXPECT_NEAR(got[i], want[i], 1e-3f) << c.machine << " " << i;
    }
}

// The range is the largest side, here x at 10, and the radius is 1.1 times it; a single point has
// range 0 and gets radius 1.
TEST(ViewVolume, RadiusFromLargestSideAndDegenerateScenes) {
    VIEW_DATA vd{};
    vd.bounds = EXTENTS{0, 10, -2, 3, 5, 5};
    EXPECT_FLOAT_EQ(GetExtentsRange(&vd.bounds), 10.0f);
    EXPECT_FLOAT_EQ(ViewVolumeRadius(&vd), 11.0f);
    vd.bounds = EXTENTS{4, 4, 4, 4, 4, 4};  // a single point
    EXPECT_FLOAT_EQ(ViewVolumeRadius(&vd), 1.0f);
}

}  // namespace
