/*
 * Checks the vat extent texts SetViewConfig builds: 10.25 in shows as 260.3500 mm, and unknown
 * machine 77 ignores the MACHINE_KB sizes.
 */
#include <gtest/gtest.h>

#include "base/machine.h"

TEST(ViewConfig, VatTextsInTheChosenUnits) {
    viewConfig.vatKB[1] = viewConfig.vatKB[3] = viewConfig.vatKB[5] = 10.25f;
    SetViewConfig(MACHINE_KB, UNITS_IN);
    EXPECT_STREQ(viewConfig.vatXText, "X:     10.2500 in");
    SetViewConfig(MACHINE_KB, UNITS_MM);
    EXPECT_STREQ(viewConfig.vatYText, "Y:    260.3500 mm");
    SetViewConfig(77, UNITS_IN);
    EXPECT_STREQ(viewConfig.vatZText, "Z:     10.0000 in");
}
