/*
 * Builds against the graphics header; its one test checks nothing else.
 */
#include <gtest/gtest.h>
#include "gfx.h"
TEST(Gfx, Build) { EXPECT_EQ(0, 0); }
