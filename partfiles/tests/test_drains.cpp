// Tests of drain records, lists and drain files.
#include <gtest/gtest.h>

#include "formats/tests/test_sliced_reports.h"
#include "partfiles/drains.h"

TEST(DrainFile, VentIsWrittenAsOneLineAndReadBackUnpicked) {
    drain* list = nullptr;
    // The arguments are centre x, y, z, normal x, y, z and radius, as the read-back checks show.
    append_drain(&list, new_drain(1, 2, 3, 0, 0, 1, 0.8f));
    // `picked` is not written to the file, so it comes back as 0.
    list->picked = 1;
    std::string stl = OutPath("vent.stl");
    char name[512];
    // The drain file's name is written into `name`: the STL path with its extension replaced by
    // ".V_D".
    FILE* f = OpenDrainFile(name, sizeof name, stl.c_str(), "w");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(std::string(name), OutPath("vent.V_D"));
    EXPECT_EQ(WriteDrainFile(f, list), 0);
    std::vector<uint8_t> b = ReadBytes(name);
    // Each drain is one line of seven values in six-decimal form.
    EXPECT_EQ(std::string(b.begin(), b.end()), "1.000000 2.000000 3.000000 0.000000 0.000000 1.000000 0.800000\n");

    drain* back = ReadDrainFile(OpenDrainFile(name, sizeof name, stl.c_str(), "r"));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->next, nullptr);
    EXPECT_EQ(back->x, 1.0f);
    EXPECT_EQ(back->z, 3.0f);
    EXPECT_EQ(back->nz, 1.0f);
    EXPECT_EQ(back->radius, 0.8f);
    EXPECT_EQ(back->picked, 0);
    RemoveDrains(back);
    RemoveDrains(list);
}

TEST(DrainFile, NamesReplaceOnlyTheLastExtension) {
    struct Case {
        const char* stl;
        const char* drains;
    } cases[] = {{"a.b.stl", "a.b.V_D"}, {"part", "part.V_D"}, {"dir.x/part.stl", "dir.x/part.V_D"},
                 {"../part.STL", "../part.V_D"}};
    // Only the last extension of the file name is replaced. A dot in a directory is left alone, an
    // upper-case ".STL" is replaced, and a name without extension gets ".V_D" appended.
    for (const Case& c : cases) EXPECT_EQ(DrainFileName(c.stl), c.drains);
    char tiny[8];
    // Eight bytes cannot hold "long_name.V_D", so no file is opened.
    EXPECT_EQ(OpenDrainFile(tiny, sizeof tiny, "long_name.stl", "r"), nullptr);
}

TEST(DrainFile, EmptyFileAndEmptyListMatch) {
    std::string stl = OutPath("empty.stl");
    char name[512];
    // Writing an empty list still creates the file, with no bytes in it.
    EXPECT_EQ(WriteDrainFile(OpenDrainFile(name, sizeof name, stl.c_str(), "w"), nullptr), 0);
    EXPECT_TRUE(ReadBytes(name).empty());
    EXPECT_EQ(ReadDrainFile(OpenDrainFile(name, sizeof name, stl.c_str(), "r")), nullptr);
    EXPECT_EQ(RemoveDrainFile(stl.c_str()), 0);
    // Removing an already removed file still returns 0.
    EXPECT_EQ(RemoveDrainFile(stl.c_str()), 0);  // a missing file is no error
    EXPECT_EQ(OpenDrainFile(name, sizeof name, stl.c_str(), "r"), nullptr);
}

TEST(DrainFile, ReadingTakesAnyWhiteSpaceAndStopsAtTheFirstBadRecord) {
    struct Case {
        const char* text;
        int records;
    } cases[] = {
        {"1 2 3 0 0 1 0.5\n4 5 6 0 0 -1 0.25\n", 2},
        {"1 2 3\n0 0 1\n0.5 4 5 6 0 0 -1 0.25", 2},
        {"  1\t2 3 0 0 1 0.5 4 5 6 0 0 -1", 1},
        {"1 2 3 0 0 1 0.5\n4 5 six 0 0 -1 0.25\n7 8 9 0 0 1 1\n", 1},
        {"garbage", 0},
        {"", 0},
    };
    for (const Case& c : cases) {
        drain* list = ReadDrainsFromText(c.text, strlen(c.text));
        EXPECT_EQ(CountDrains(list), c.records) << c.text;
        if (c.records == 2) {
            EXPECT_EQ(list->next->x, 4.0f);
            EXPECT_EQ(list->next->nz, -1.0f);
            EXPECT_EQ(list->next->radius, 0.25f);
        }
        RemoveDrains(list);
    }
}

TEST(DrainList, AppendKeepsCreationOrderAndTranslateMovesOnlyTheCentre) {
    drain* list = nullptr;
    // `append_drain` adds at the end, so the list keeps creation order, x = 0, 1, 2.
    for (int i = 0; i < 3; i++) append_drain(&list, new_drain(float(i), 0, 0, 0, 0, 1, 1));
    ASSERT_EQ(CountDrains(list), 3);
    EXPECT_EQ(list->x, 0.0f);
    EXPECT_EQ(list->next->next->x, 2.0f);
    // Translation adds the offsets to the centre only; the normal and radius stay as they were.
    TranslateDrain(list->next, 1, 2, 3);
    EXPECT_EQ(list->next->x, 2.0f);
    EXPECT_EQ(list->next->y, 2.0f);
    EXPECT_EQ(list->next->z, 3.0f);
    EXPECT_EQ(list->next->nz, 1.0f);
    EXPECT_EQ(list->next->radius, 1.0f);
    RemoveDrains(list);
    RemoveDrains(nullptr);
}

TEST(DrainFile, SampleHoldsAVentAndADrain) {
    char name[512];
    // The sample drain file is found next to the sample STL by the same name rule.
    drain* list = ReadDrainFile(OpenDrainFile(name, sizeof name, SamplePath("part.stl").c_str(), "r"));
    ASSERT_EQ(CountDrains(list), 2);
    EXPECT_EQ(list->nz, 1.0f);
    EXPECT_EQ(list->next->nz, -1.0f);
    RemoveDrains(list);
}
