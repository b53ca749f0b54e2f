// Tests of the SLI readers (ASCII and binary) and the block name table.
#include <gtest/gtest.h>

#include <cstring>

#include "formats/byteorder.h"
#include "formats/sli.h"
#include "formats/tests/test_sliced_reports.h"

namespace {

// The text is passed as bytes bounded by its size, with no terminator; the object is returned
// whatever the result.
SLI_OBJ* LoadText(const std::string& text, int* result) {
    SLI_OBJ* o = NewSLIObj();
    *result = LoadSLIFromMemory(reinterpret_cast<const uint8_t*>(text.data()), text.size(), o, nullptr, "t.sli");
    return o;
}
SLI_OBJ* LoadBin(const std::vector<uint8_t>& b, int* result) {
    SLI_OBJ* o = NewSLIObj();
    *result = LoadSLIFromMemory(b.data(), b.size(), o, nullptr, "t.sli");
    return o;
}

}  // namespace

// Lookup is exact and case-sensitive: lb in lowercase and a name one letter too long both give -1.
// A code past the table, such as 23 or -1, gives an empty name.
TEST(SLIBlockNames, NamesAndCodesBothWays) {
    struct Case {
        const char* name;
        int code;
    } cases[] = {{"L", 0}, {"LB", 1}, {"NFUBC", 15}, {">", 19}, {"@", 20}, {"LASER", 21}, {"LBP", 22}};
    for (const Case& c : cases) {
        EXPECT_EQ(GetSLIBlockCode(c.name), c.code) << c.name;
        // Eight bytes hold the longest name shown, NFUBC, with its terminator.
        char name[8];
        GetSLIBlockName(c.code, name);
        EXPECT_STREQ(name, c.name);
    }
    EXPECT_EQ(GetSLIBlockCode("lb"), -1);
    EXPECT_EQ(GetSLIBlockCode("NFUBCX"), -1);
    // Starts as junk, so the empty result shows that the call wrote the buffer.
    char name[8] = "junk";
    GetSLIBlockName(23, name);
    EXPECT_STREQ(name, "");
    GetSLIBlockName(-1, name);
    EXPECT_STREQ(name, "");
}

TEST(SLIRead, AsciiAndBinarySamplesGiveTheSameObject) {
    ReportCapture cap;
    SLI_OBJ* a = NewSLIObj();
    SLI_OBJ* b = NewSLIObj();
    ASSERT_EQ(LoadSLIObj(SamplePath("tube").c_str(), a, nullptr), 0);  // ".sli" is added
    ASSERT_EQ(LoadSLIObj(SamplePath("tube_bin.sli").c_str(), b, nullptr), 0);
    EXPECT_TRUE(cap.reports.empty());
    EXPECT_EQ(a->layerCount, 20);
    EXPECT_EQ(b->layerCount, 20);
    ASSERT_EQ(a->entryCount(), 44);  // LB, LH per layer; FDB, FDF first; FUB, FUF last
    ASSERT_EQ(b->entryCount(), a->entryCount());
    for (size_t i = 0; i < a->entries.size(); i++) {
        EXPECT_EQ(a->entries[i].type, b->entries[i].type) << i;
        EXPECT_EQ(a->entries[i].layer, b->entries[i].layer) << i;
        EXPECT_EQ(a->entries[i].count, b->entries[i].count) << i;
        EXPECT_EQ(a->entries[i].data, b->entries[i].data) << i;
        // For every entry, count equals the number of values kept.
        EXPECT_EQ(a->entries[i].count, a->entries[i].data.size()) << i;
    }
    EXPECT_EQ(a->entries[0].type, SLI_LB);
    EXPECT_EQ(a->entries[0].layer, 50);
    EXPECT_EQ(a->entries[0].count, 256);  // 64 border segments
    EXPECT_EQ(a->entries[2].type, SLI_FDB);
    EXPECT_EQ(a->entries.back().type, SLI_FUF);
    EXPECT_EQ(a->entries.back().layer, 1000);
    // The bounds are the raw values in the file: layers 50..1000 and x, y 0..2000.
    const EXTENTS& e = a->head.extents;
    EXPECT_EQ(e.xmin, 0.0f);
    EXPECT_EQ(e.xmax, 2000.0f);
    EXPECT_EQ(e.ymin, 0.0f);
    EXPECT_EQ(e.ymax, 2000.0f);
    EXPECT_EQ(e.zmin, 50.0f);
    EXPECT_EQ(e.zmax, 1000.0f);
    EXPECT_EQ(a->zLow, 50.0f);
    EXPECT_EQ(a->zHigh, 1000.0f);
    EXPECT_EQ(b->head.extents.zmax, 1000.0f);
    // One selection mark per entry.
    EXPECT_EQ(a->sel.marks.size(), 44u);
    FreeSLIObj(a);
    FreeSLIObj(b);
}

TEST(SLIRead, TheFormIsTakenFromTheFirstBytes) {
    std::vector<uint8_t> tail;  // mark, mark byte, a layer and a border block
    PutBinarySLIHeader(&tail, "");
    tail.erase(tail.begin());  // PutBinarySLIHeader starts with the 0x1A itself here
    PutBinarySLILayer(&tail, 7);
    const uint16_t v[4] = {1, 2, 3, 4};
    PutBinarySLIBlock(&tail, SLI_LB, v, 4);
    // In the layer 7 cases the binary tail follows the header. The layer 3 case is ASCII
    // throughout, so a header line followed by a line other than 0x1A makes the reader choose
    // ASCII.
    struct Case {
        const char* what;
        std::string head;
        int layer;  // layer of the one entry, which tells the form apart
    } cases[] = {
        {"0x1A first", "\x1a", 7},
        {"one header line, then 0x1A", "!made by hand\n\x1a", 7},
        {"two header lines with CR LF", "!one\r\n!two\r\n\x1a", 7},
        {"header line, then a layer line", "!made by hand\nL 3\nLB\n1 2 3 4\n", 3},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> file(c.head.begin(), c.head.end());
        if (c.layer == 7) file.insert(file.end(), tail.begin(), tail.end());
        int r;
        SLI_OBJ* o = LoadBin(file, &r);
        EXPECT_EQ(r, 0) << c.what;
        EXPECT_EQ(o->layerCount, 1) << c.what;
        ASSERT_EQ(o->entryCount(), 1) << c.what;
        EXPECT_EQ(o->entries[0].layer, c.layer) << c.what;
        EXPECT_EQ(o->entries[0].data, std::vector<uint16_t>({1, 2, 3, 4})) << c.what;
        FreeSLIObj(o);
    }
}

TEST(SLIRead, AsciiLayerThenBorderBlockWithTwoDataLines) {
    int r;
    SLI_OBJ* o = LoadText("L 3\nLB\n1 2 3 4\n5 6 7 8\n", &r);
    ASSERT_EQ(r, 0);
    EXPECT_EQ(o->layerCount, 1);
    ASSERT_EQ(o->entryCount(), 1);
    EXPECT_EQ(o->entries[0].type, 1);
    EXPECT_EQ(o->entries[0].layer, 3);
    // Values from consecutive data lines join into one block.
    EXPECT_EQ(o->entries[0].count, 8);
    EXPECT_EQ(o->entries[0].data, std::vector<uint16_t>({1, 2, 3, 4, 5, 6, 7, 8}));
    FreeSLIObj(o);
}

TEST(SLIRead, AsciiBlockOf8191LinesIsCutAt32760Values) {
    std::string text = "L 1\nNFDB\n";
    // 8191 lines of four values make 32764. The first 32760 (8190 lines) fill one piece marked
    // continued, and the last line, which starts with 8190, is left for a second entry.
    for (int i = 0; i < 8191; i++) text += std::to_string(i % 60000) + " 1 2 3\n";
    int r;
    SLI_OBJ* o = LoadText(text, &r);
    ASSERT_EQ(r, 0);
    ASSERT_EQ(o->entryCount(), 2);
    EXPECT_EQ(o->entries[0].type, SLI_NFDB + SLI_CONTINUED);
    EXPECT_EQ(o->entries[0].count, 32760);
    EXPECT_EQ(o->entries[1].type, SLI_NFDB);
    EXPECT_EQ(o->entries[1].count, 4);
    EXPECT_EQ(o->entries[1].data[0], 8190);
    // Only the uncut piece is a border entry for the bounds.
    EXPECT_EQ(o->head.extents.xmin, 2.0f);
    // The uncut piece 8190 1 2 3 is read as the points (8190, 1) and (2, 3), which gives x 2..8190
    // and y 1..3.
    EXPECT_EQ(o->head.extents.xmax, 8190.0f);
    EXPECT_EQ(o->head.extents.ymin, 1.0f);
    EXPECT_EQ(o->head.extents.ymax, 3.0f);
    FreeSLIObj(o);
}

TEST(SLIRead, AsciiLinesCommentsShortDataAndLongLines) {
    std::string longLine = "1 2 3 4" + std::string(80, ' ') + "9 8 7 6";
    int r;
    // Comment, header and blank lines are passed over, and so is the lone 5 before any layer.
    // Leading spaces and tabs before keywords are ignored. A two-value line is padded with zeros
    // to four, the long line keeps all eight values across its run of spaces, and the CR before
    // its newline is dropped.
    SLI_OBJ* o = LoadText(
        "! header\n# a comment\n\n5\n   L 2\n\tLH\n10 20\n" + longLine + "\r\nLASER\n12 W\nfocus 3\n>note\n@1\n", &r);
    ASSERT_EQ(r, 0);
    EXPECT_EQ(o->layerCount, 1);
    ASSERT_EQ(o->entryCount(), 1);  // the text blocks are not kept
    EXPECT_EQ(o->entries[0].type, SLI_LH);
    EXPECT_EQ(o->entries[0].layer, 2);
    EXPECT_EQ(o->entries[0].data, std::vector<uint16_t>({10, 20, 0, 0, 1, 2, 3, 4, 9, 8, 7, 6}));
    FreeSLIObj(o);
}

TEST(SLIRead, AsciiTextBlocksComeBackWithTheirText) {
    std::string text = "LASER\nPOWER 20\n5 5 5 5\n>note here\nL 4\n";
    ASLI_FD* fd = OpenAsciiSLIMemory(reinterpret_cast<const uint8_t*>(text.data()), text.size());
    std::vector<uint16_t> buf(SLI_BLOCK_VALUES);
    const char* bytes = reinterpret_cast<const char*>(buf.data());
    int count;
    ASSERT_EQ(ReadAsciiSLIBlock(fd, buf.data(), &count), SLI_LASER);
    // A LASER block returns its lines as text, each ended by a zero byte: 8 + 1 + 7 + 1 = 17
    // bytes.
    EXPECT_EQ(std::string(bytes, size_t(count)), std::string("POWER 20\0" "5 5 5 5\0", 17));
    ASSERT_EQ(ReadAsciiSLIBlock(fd, buf.data(), &count), SLI_TEXT1);
    // The text block comes back without its leading > and without a zero byte, so count is 9.
    EXPECT_EQ(std::string(bytes, size_t(count)), "note here");
    ASSERT_EQ(ReadAsciiSLIBlock(fd, buf.data(), &count), SLI_L);
    // A layer block gives one value, the layer number.
    EXPECT_EQ(count, 1);
    EXPECT_EQ(buf[0], 4);
    // Reading past the last line returns -3.
    EXPECT_EQ(ReadAsciiSLIBlock(fd, buf.data(), &count), -3);
    CloseAsciiSLI(fd);
}

TEST(SLIRead, AsciiLineThatIsNoKeywordEndsTheLoadKeepingWhatCameBefore) {
    ReportCapture cap;
    int r;
    SLI_OBJ* o = LoadText("L 1\nLB\n1 2 3 4\nBOGUS 5\nL 2\nLB\n5 6 7 8\n", &r);
    EXPECT_EQ(r, 0);  // a success, with a warning that says where it stopped
    ASSERT_EQ(cap.Codes(), std::vector<int>{ERR_SLI_LINE});
    // 4 + 3 + 8 + 8 = 23: the bytes up to and including the newline of BOGUS 5.
    EXPECT_EQ(cap.reports[0].detail, "t.sli: the line that ends at byte 23");
    EXPECT_EQ(o->layerCount, 1);
    ASSERT_EQ(o->entryCount(), 1);
    EXPECT_EQ(o->entries[0].data, std::vector<uint16_t>({1, 2, 3, 4}));
    FreeSLIObj(o);

    ASLI_FD* fd = OpenAsciiSLIMemory(reinterpret_cast<const uint8_t*>("XYZ\n"), 4);
    uint16_t buf[8];
    int count;
    // Read directly, a line that is no keyword returns -9.
    EXPECT_EQ(ReadAsciiSLIBlock(fd, buf, &count), -9);
    CloseAsciiSLI(fd);
}

TEST(SLIRead, BinaryFileInTheOtherByteOrderIsSwapped) {
    // Written by a big-endian machine: the mark reads 0x0102 here.
    std::vector<uint8_t> f = {'!', 'b', 'e', '\n', 0x1A, 0x02, 0x01, 0x04, 0x03, 0x02, 0x01, 0x00};
    // A layer record is a zero byte, then the layer in two bytes: 0x012C, which is 300 once
    // swapped.
    f.insert(f.end(), {0x00, 0x01, 0x2C});                                  // layer 300
    // A block record is type 1 (LB), a two-byte count of 4, then four two-byte values, each
    // swapped, so the bytes 12 34 give 0x1234.
    f.insert(f.end(), {0x01, 0x00, 0x04, 0x12, 0x34, 0x00, 0x01, 0xFF, 0x00, 0x00, 0x02});  // LB, 4 values
    int r;
    SLI_OBJ* o = LoadBin(f, &r);
    ASSERT_EQ(r, 0);
    ASSERT_EQ(o->entryCount(), 1);
    EXPECT_EQ(o->entries[0].layer, 300);
    EXPECT_EQ(o->entries[0].data, std::vector<uint16_t>({0x1234, 1, 0xFF00, 2}));
    FreeSLIObj(o);
}

TEST(SLIRead, BinaryBlockOverManyRecordsGivesOneEntryPerRecord) {
    std::vector<uint8_t> f;
    PutBinarySLIHeader(&f, "!long block\n");
    PutBinarySLILayer(&f, 1);
    std::vector<uint16_t> values(70000);
    for (size_t i = 0; i < values.size(); i++) values[i] = uint16_t(i);
    PutBinarySLIBlock(&f, SLI_FUH, values.data(), values.size());

    BSLI_FD* fd = OpenBinarySLIMemory(f.data(), f.size());
    std::string header;
    // The returned length, 12, is the header text's length.
    ASSERT_EQ(ReadBinarySLIHeader(fd, &header), 12);
    EXPECT_EQ(header, "!long block\n");
    std::vector<uint16_t> buf(SLI_BLOCK_VALUES);
    int count;
    EXPECT_EQ(ReadBinarySLIBlock(fd, buf.data(), &count, 1u << SLI_FUH), SLI_FUH);  // the layer is passed over
    // A negative count marks a piece with more of the same block to follow; the first record holds
    // 65535 values.
    EXPECT_EQ(count, -65535);
    EXPECT_EQ(ReadBinarySLIBlock(fd, buf.data(), &count, 1u << SLI_FUH), SLI_FUH);
    EXPECT_EQ(count, 70000 - 65535);
    // The second piece starts at value 65535, so the two pieces join without a gap.
    EXPECT_EQ(buf[0], uint16_t(65535));
    // Returns -1 once no records remain.
    EXPECT_EQ(ReadBinarySLIBlock(fd, buf.data(), &count, ~0u), -1);
    CloseBinarySLI(fd);

    int r;
    SLI_OBJ* o = LoadBin(f, &r);
    ASSERT_EQ(r, 0);
    // The load keeps each record as its own entry, and both counts are positive.
    ASSERT_EQ(o->entryCount(), 2);
    EXPECT_EQ(o->entries[0].count, 65535);
    EXPECT_EQ(o->entries[1].count, 4465);
    EXPECT_EQ(o->entries[0].type, SLI_FUH);
    FreeSLIObj(o);
}

TEST(SLIRead, BinaryFileCutShortKeepsTheBlocksBeforeTheCut) {
    std::vector<uint8_t> f = ReadBytes(SamplePath("tube_bin.sli"));
    ASSERT_FALSE(f.empty());
    // Whether cut halfway or one byte short, the load still succeeds, keeping the blocks before
    // the cut and giving one ERR_SLI_CUT warning.
    for (size_t keep : {f.size() / 2, f.size() - 1}) {
        ReportCapture cap;
        int r;
        SLI_OBJ* o = LoadBin(std::vector<uint8_t>(f.begin(), f.begin() + long(keep)), &r);
        EXPECT_EQ(r, 0);
        EXPECT_GT(o->entryCount(), 0);
        EXPECT_LT(o->entryCount(), 44);
        ASSERT_EQ(cap.Codes(), std::vector<int>{ERR_SLI_CUT}) << keep;
        EXPECT_EQ(cap.reports[0].detail.rfind("t.sli: a block of ", 0), 0u) << cap.reports[0].detail;
        FreeSLIObj(o);
    }
    // Records cut inside their fixed fields.
    std::vector<uint8_t> head;
    PutBinarySLIHeader(&head, "");
    // 0x00 starts a layer record and 0x01 an LB block; each tail stops after one byte of the
    // two-byte field that follows.
    struct Cut {
        std::vector<uint8_t> tail;
        const char* what;
    } cuts[] = {{{0x00, 0x05}, "the layer number"}, {{0x01, 0x05}, "the block length"}};
    for (const Cut& c : cuts) {
        ReportCapture cap;
        std::vector<uint8_t> file = head;
        file.insert(file.end(), c.tail.begin(), c.tail.end());
        int r;
        SLI_OBJ* o = LoadBin(file, &r);
        EXPECT_EQ(r, 0);
        ASSERT_EQ(cap.Codes(), std::vector<int>{ERR_SLI_CUT}) << c.what;
        EXPECT_EQ(cap.reports[0].detail,
                  std::string("t.sli: ") + c.what + " cut short at byte " + std::to_string(head.size()));
        FreeSLIObj(o);
    }
}

TEST(SLIRead, BinaryHeaderProblemsFailTheLoadWithAReport) {
    std::vector<uint8_t> mark;
    PutBinarySLIHeader(&mark, "");  // 0x1A, the byte-order mark and the mark byte
    std::string late = "!" + std::string(9000, 'h') + "\n" + std::string(mark.begin(), mark.end());
    // 8000 bytes of text put the end mark within the limit, so this file loads.
    std::string inTime = "!" + std::string(8000, 'h') + "\n" + std::string(mark.begin(), mark.end());
    struct Case {
        std::string bytes;
        int code;  // 0: loads
    } cases[] = {
        {"!no mark\n\x1a\x01\x02", ERR_SLI_HEADERCUT},
        {std::string(1, '\x1a'), ERR_SLI_HEADERCUT},
        {late, ERR_SLI_HEADERSIZE},  // the end mark lies past the header size limit
        {inTime, 0},
    };
    for (const Case& c : cases) {
        ReportCapture cap;
        int r;
        SLI_OBJ* o = LoadText(c.bytes, &r);
        // A failed load returns exactly 1.
        EXPECT_EQ(r, c.code ? 1 : 0) << c.bytes.size();
        EXPECT_EQ(cap.Codes(), c.code ? std::vector<int>{c.code} : std::vector<int>{}) << c.bytes.size();
        if (c.code) {
            // Header failures name only the file.
            EXPECT_EQ(cap.reports[0].detail, "t.sli");
        }
        FreeSLIObj(o);
    }
    // Binary without its 0x1A in the first 8192 bytes.
    std::vector<uint8_t> f(9000, 'x');
    BSLI_FD* fd = OpenBinarySLIMemory(f.data(), f.size());
    std::string header;
    // Without the mark, the header read returns -2.
    EXPECT_EQ(ReadBinarySLIHeader(fd, &header), -2);
    CloseBinarySLI(fd);
}

TEST(SLIRead, BoundsTakeOnlyBorderEntriesAndAreZeroWithoutThem) {
    int r;
    // Only border blocks count: the LH block at layer 5 is left out. NFUB gives the points (10,
    // 20) and (30, 40), and LBP gives (15, 5) and (25, 45), so x is 10..30, y is 5..45 and z is
    // 2..9.
    SLI_OBJ* o = LoadText("L 5\nLH\n60000 60000 1 1\nL 9\nNFUB\n10 20 30 40\nL 2\nLBP\n15 5 25 45\n", &r);
    ASSERT_EQ(r, 0);
    const EXTENTS& e = o->head.extents;
    EXPECT_EQ(e.xmin, 10.0f);
    EXPECT_EQ(e.xmax, 30.0f);
    EXPECT_EQ(e.ymin, 5.0f);
    EXPECT_EQ(e.ymax, 45.0f);
    EXPECT_EQ(e.zmin, 2.0f);
    EXPECT_EQ(e.zmax, 9.0f);
    FreeSLIObj(o);

    o = LoadText("L 5\nLH\n1 2 3 4\n", &r);
    // With no border entry, every bound stays 0.
    EXPECT_EQ(o->head.extents.xmax, 0.0f);
    EXPECT_EQ(o->head.extents.zmax, 0.0f);
    FreeSLIObj(o);
}

TEST(SLIRead, CancelEndsTheLoadAsAFailure) {
    std::vector<uint8_t> f = ReadBytes(SamplePath("tube.sli"));
    FakeProgress progress;
    progress.cancel = true;
    SLI_OBJ* o = NewSLIObj();
    EXPECT_NE(LoadSLIFromMemory(f.data(), f.size(), o, progress.Parent(), "tube.sli"), 0);
    EXPECT_EQ(progress.title, "Reading tube.sli");
    // The progress bar is closed even when the load is cancelled.
    EXPECT_TRUE(progress.closed);
    FreeSLIObj(o);
}

TEST(SLIRead, MissingFileIsReported) {
    ReportCapture cap;
    SLI_OBJ* o = NewSLIObj();
    // The reader adds .sli to the stem, and the report names the file with that extension.
    EXPECT_EQ(LoadSLIObj(OutPath("missing").c_str(), o, nullptr), 1);
    EXPECT_EQ(cap.Codes(), std::vector<int>{ERR_SLI_OPEN});
    EXPECT_NE(cap.reports[0].detail.find("missing.sli: No such file"), std::string::npos);
    FreeSLIObj(o);
}
