/*
 * Checks that two marker values set the short and long swap flags and that the swap routines
 * reverse bytes in place, that floats are stored little-endian, how the file-name extension
 * helpers treat names, and how the transform order list records, moves and clears ids.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "formats/byteorder.h"
#include "formats/sliced.h"

TEST(ByteOrder, MarksSetTheSwapFlags) {
    // The first pair leaves both flags off and the reversed pair turns both on, so the test
    // expects the flags to follow the marks passed in.
    DetermineByteOrdering(0x0201, 0x04030201);
    EXPECT_FALSE(SwapShorts());
    EXPECT_FALSE(SwapLongs());
    DetermineByteOrdering(0x0102, 0x01020304);
    EXPECT_TRUE(SwapShorts());
    EXPECT_TRUE(SwapLongs());
    int32_t v = 0x11223344;
    // DoSwapLongs reverses the four bytes in place, so 0x11223344 becomes 0x44332211, and
    // DoSwapShorts does the same with two bytes.
    DoSwapLongs(&v, 1);
    EXPECT_EQ(v, 0x44332211);
    int16_t s = 0x1122;
    DoSwapShorts(&s, 1);
    EXPECT_EQ(s, 0x2211);
}

TEST(ByteOrder, OneIsStoredAs0000803F) {
    unsigned char b[4];
    // 1.0f is 0x3F800000 in IEEE 754 single precision, and little-endian storage puts its lowest
    // byte first, giving 00 00 80 3F.
    PutLEFloat(b, 1.0f);
    const unsigned char want[4] = {0x00, 0x00, 0x80, 0x3F};
    EXPECT_EQ(memcmp(b, want, 4), 0);
    EXPECT_EQ(LEFloat(b), 1.0f);
}

TEST(SetFileExtension, ReplacesOnlyTheLastExtensionAndKeepsANameThatHasIt) {
    struct {
        const char* in;
        const char* out;  // with ".stl"
        const char* ext;  // FileExtensionOf
    } cases[] = {
        {"part.STL", "part.STL", "STL"},  // the file as named, whatever the case
        {"part.Stl", "part.Stl", "Stl"},
        {"part", "part.stl", ""},
        {"../part", "../part.stl", ""},
        {".hidden", ".hidden.stl", ""},
        {"a.b.stl", "a.b.stl", "stl"},
        {"counter.unitsmm.STL", "counter.unitsmm.STL", "STL"},
        {"part.v2", "part.stl", "v2"},
        {"dir.d/part", "dir.d/part.stl", ""},
        {"x/.hidden", "x/.hidden.stl", ""},
        {"part.sli", "part.stl", "sli"},
        {"part.", "part.stl", ""},
    };
    for (auto& c : cases) {
        char out[64];
        EXPECT_STREQ(SetFileExtension(out, c.in, ".stl"), c.out) << c.in;
        EXPECT_EQ(WithFileExtension(c.in, ".stl"), c.out);
        EXPECT_EQ(FileExtensionOf(c.in), c.ext) << c.in;
        // A name counts as having the extension only when SetFileExtension left it unchanged and
        // its extension is non-empty, so "part.STL" counts whatever its case and "part.v2" does
        // not.
        EXPECT_EQ(HasFileExtension(c.in, ".stl"), strcmp(c.in, c.out) == 0 && c.ext[0]) << c.in;
    }
}

TEST(Transform, OrderListMovesRepeatsToTheEnd) {
    TRANSFORM t;
    ClearTransform(&t, 0);
    AdjustTransformationOrder(&t, 1);
    AdjustTransformationOrder(&t, 2);
    AdjustTransformationOrder(&t, 3);
    // A repeated id leaves its slot and is appended, so {1, 2, 3} becomes {2, 3, 1}, with -1
    // marking the first unused slot.
    AdjustTransformationOrder(&t, 1);
    EXPECT_EQ(t.order[0], 2);
    EXPECT_EQ(t.order[1], 3);
    EXPECT_EQ(t.order[2], 1);
    EXPECT_EQ(t.order[3], -1);
    // Every id once fills the list; a tenth is refused and the list stays.
    for (int id = 0; id < 9; id++) EXPECT_EQ(AdjustTransformationOrder(&t, id), 0);
    EXPECT_EQ(AdjustTransformationOrder(&t, 42), 1);
    for (int i = 0; i < 9; i++) EXPECT_EQ(t.order[i], i);
    // Removing 2 from {0..8} shifts 3 into slot 2 and puts 2 in the last slot.
    EXPECT_EQ(AdjustTransformationOrder(&t, 2), 0);  // a repeat still moves to the end
    EXPECT_EQ(t.order[2], 3);
    EXPECT_EQ(t.order[8], 2);
    // The test expects id 99 to empty the list, unlike 42, which was refused and left the list
    // unchanged.
    AdjustTransformationOrder(&t, 99);
    for (int i = 0; i < 9; i++) EXPECT_EQ(t.order[i], -1);
}
