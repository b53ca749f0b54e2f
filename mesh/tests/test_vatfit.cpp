/*
 * Checks ComputeVatFit, VatFitText and UnitsHintText against a configuration from Config, whose
 * five vats are given in inches with every minimum left at 0, and part extents from Box. A table
 * of cases checks the fit on the configured model, the smallest fitting model, the configured
 * model's X excess and the units hint with its converted smallest model. Further tests check the
 * size thresholds of the guard under millimetres and the exact hint and fit texts. The last test
 * checks that reset or NaN extents fit nothing.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <limits>

#include "mesh/vatfit.h"

namespace {

// The shipped configuration's vats (inches, minima 0).
VIEW_CONFIG Config(int machine, int units) {
    // Zero-initialised so each vat's minimum (v[2 * a]) stays 0 and only the maxima are written:
    // each vat's size is then exactly the listed number.
    VIEW_CONFIG c{};
    const float sizes[5][3] = {{7.87f, 7.87f, 7.87f},   {10.25f, 10.25f, 10.25f}, {13.8f, 13.8f, 15.7f},
                               {20.0f, 20.0f, 23.2f},   {20.0f, 20.0f, 23.2f}};
    for (int m = 0; m < 5; m++) {
        // The vat is read as lo, hi pairs per axis, the same layout FitModels reads.
        float* v = MachineVat(&c, MACHINE_KA + m);
        for (int a = 0; a < 3; a++) v[2 * a + 1] = sizes[m][a];
    }
    c.machineType = int16_t(machine);
    c.units = int16_t(units);
    return c;
}

// Centred on X, starting at 0 on Y and raised by 10 on Z: only the differences count, so the sizes
// are exactly x, y and z.
EXTENTS Box(float x, float y, float z) { return EXTENTS{-x / 2, x / 2, 0, y, 10, 10 + z}; }

}  // namespace

// Under millimetres the inch vats are multiplied by 25.4. For example, KB's 10.25 in is 260.35 mm,
// so a 300 mm X is 39.65 too big, while KC's 350.52 mm takes it. A 190 mm part under inches fits
// no vat, but 190 / 25.4 = 7.48 fits KA.
TEST(VatFit, ModelsSmallestExcessAndUnitsHint) {
    struct Case {
        const char* name;
        int machine, units;
        EXTENTS e;
        bool fitsConfigured;
        int smallest;
        float excessX;  // on the configured model
        int hint;
        int convertedSmallest;
    } cases[] = {
        {"small part in mm fits KA", MACHINE_KB, UNITS_MM, Box(100, 80, 50), true, MACHINE_KA, 0,
         UNITS_HINT_NONE, 0},
        {"exactly the KB vat fits it", MACHINE_KB, UNITS_IN, Box(10.25f, 10.25f, 10.25f), true, MACHINE_KB, 0,
         UNITS_HINT_NONE, 0},
        {"too wide for KB, fits KC", MACHINE_KB, UNITS_MM, Box(300, 100, 100), false, MACHINE_KC,
         300 - 10.25f * 25.4f, UNITS_HINT_NONE, 0},
        {"too tall for KC, fits KD", MACHINE_KC, UNITS_IN, Box(10, 10, 20), false, MACHINE_KD, 0,
         UNITS_HINT_NONE, 0},
        {"mm numbers under inch units", MACHINE_KB, UNITS_IN, Box(190, 150, 90), false, 0, 190 - 10.25f,
         UNITS_HINT_MILLIMETRES, MACHINE_KA},
        {"inch numbers under mm units", MACHINE_KB, UNITS_MM, Box(1.5f, 1.2f, 0.8f), true, MACHINE_KA, 0,
         UNITS_HINT_INCHES, MACHINE_KA},
        {"a real small mm part is not flagged", MACHINE_KB, UNITS_MM, Box(30, 20, 12), true, MACHINE_KA, 0,
         UNITS_HINT_NONE, 0},
        {"fits nothing either way", MACHINE_KE, UNITS_IN, Box(900, 900, 900), false, 0, 880,
         UNITS_HINT_NONE, 0},
    };
    for (const Case& c : cases) {
        VATFIT f = ComputeVatFit(c.e, Config(c.machine, c.units));
        EXPECT_EQ(f.fitsConfigured, c.fitsConfigured) << c.name;
        EXPECT_EQ(f.smallest, c.smallest) << c.name;
        // models is indexed by machine - MACHINE_KA, so this reads the configured model's X
        // excess.
        EXPECT_NEAR(f.models[c.machine - MACHINE_KA].excess[0], c.excessX, 1e-3) << c.name;
        EXPECT_EQ(f.hint, c.hint) << c.name;
        EXPECT_EQ(f.convertedSmallest, c.convertedSmallest) << c.name;
        // The hint text is empty exactly when there is no hint.
        EXPECT_EQ(UnitsHintText(f).empty(), c.hint == UNITS_HINT_NONE) << c.name;
    }
}

// Under millimetres: which reading a part's size gives, and at what size the guard
// leaves a part alone.
TEST(VatFit, UnitsHintBySizeUnderMillimetres) {
    // 0.047 is under 1, and times 1000 it is 47 mm, which fits KA, so the part reads as metres.
    // 0.9 times 1000 is 900 mm, which exceeds KE's 589.28 mm, so the guard falls back to inches:
    // 22.86 mm. A largest side of 2.0 is not below kUnitsTinyPart, so no hint is given.
    struct Case {
        float x, y, z;
        int hint;
        float factor;  // converted size / size
        int convertedSmallest;
    } cases[] = {
        {0.044f, 0.014f, 0.047f, UNITS_HINT_METRES, 1000.0f, MACHINE_KA},  // 44 x 14 x 47 mm
        {0.3f, 0.3f, 0.3f, UNITS_HINT_METRES, 1000.0f, MACHINE_KC},        // 300 mm: KC's vat
        {0.9f, 0.5f, 0.5f, UNITS_HINT_INCHES, 25.4f, MACHINE_KA},          // 900 mm fits no vat
        {1.5f, 1.0f, 0.5f, UNITS_HINT_INCHES, 25.4f, MACHINE_KA},
        {1.99f, 1.0f, 1.0f, UNITS_HINT_INCHES, 25.4f, MACHINE_KA},
        {2.0f, 1.0f, 1.0f, UNITS_HINT_NONE, 0.0f, 0},
        {3.0f, 3.0f, 3.0f, UNITS_HINT_NONE, 0.0f, 0},  // a part of a few millimetres
        {5.0f, 4.0f, 2.0f, UNITS_HINT_NONE, 0.0f, 0},
    };
    for (const Case& c : cases) {
        VATFIT f = ComputeVatFit(Box(c.x, c.y, c.z), Config(MACHINE_KB, UNITS_MM));
        EXPECT_EQ(f.hint, c.hint) << c.x;
        EXPECT_EQ(f.convertedSmallest, c.convertedSmallest) << c.x;
        if (c.hint != UNITS_HINT_NONE) {
            EXPECT_NEAR(f.convertedSize[0], c.x * c.factor, 1e-2) << c.x;
        }
    }
    // The extents start at 0, so the converted sizes print exactly with %.4f.
    VATFIT m = ComputeVatFit(EXTENTS{0, 0.044f, 0, 0.014f, 0, 0.047f}, Config(MACHINE_KB, UNITS_MM));
    EXPECT_EQ(UnitsHintText(m), "Units: looks like metres; converted size X 44.0000 Y 14.0000 Z 47.0000 mm, fits KA");
    // Under inches the small-part guard does not apply.
    EXPECT_EQ(ComputeVatFit(Box(0.044f, 0.014f, 0.047f), Config(MACHINE_KB, UNITS_IN)).hint, UNITS_HINT_NONE);
}

TEST(VatFit, ConvertedSizeAndTexts) {
    // 254 x 127 x 25.4 in fits no vat; divided by 25.4 it is 10 x 5 x 1, which is too wide for
    // KA's 7.87 but fits KB's 10.25.
    VATFIT f = ComputeVatFit(Box(254, 127, 25.4f), Config(MACHINE_KA, UNITS_IN));
    ASSERT_EQ(f.hint, UNITS_HINT_MILLIMETRES);
    EXPECT_NEAR(f.convertedSize[0], 10.0f, 1e-4);
    EXPECT_NEAR(f.convertedSize[1], 5.0f, 1e-4);
    EXPECT_NEAR(f.convertedSize[2], 1.0f, 1e-4);
    EXPECT_EQ(f.convertedSmallest, MACHINE_KB);
    EXPECT_EQ(UnitsHintText(f), "Units: looks like millimetres; converted size X 10.0000 Y 5.0000 Z 1.0000 in, fits KB");
    // The excesses on KA are 254 - 7.87, 127 - 7.87 and 25.4 - 7.87.
    EXPECT_EQ(VatFitText(f), "Does not fit KA: too big by X 246.1300 in Y 119.1300 in Z 17.5300 in; fits no machine");

    VATFIT ok = ComputeVatFit(Box(100, 80, 50), Config(MACHINE_KB, UNITS_MM));
    // The part fits KB's 260.35 mm vat, and KA's 199.9 mm vat too, which has the smaller volume.
    EXPECT_EQ(VatFitText(ok), "Fits: KB (smallest machine: KA)");
}

TEST(VatFit, ObjectsWithoutGeometryOrWithNonFiniteExtentsFitNothing) {
    EXTENTS reset;
    ResetExtents(&reset);
    EXTENTS nan = Box(1, 1, 1);
    nan.xmax = std::numeric_limits<float>::quiet_NaN();
    // SizesValid rejects both, and ComputeVatFit returns before the units guard, so no hint is
    // given.
    for (const EXTENTS& e : {reset, nan}) {
        VATFIT f = ComputeVatFit(e, Config(MACHINE_KB, UNITS_MM));
        EXPECT_FALSE(f.fitsConfigured);
        EXPECT_EQ(f.smallest, 0);
        EXPECT_EQ(f.hint, UNITS_HINT_NONE);
    }
}
