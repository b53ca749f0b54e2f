/*
 * Checks the TIFF and PNG image writers: the TIFF header, strips, pad byte and directory against
 * an independent parser and one exact byte listing, the refusal of sizes the formats cannot hold,
 * the frame-size and tag-list helpers, grey conversion and dump file names, and, where installed,
 * that libtiff's tools and ImageMagick read the files back. Errors reach a global list through
 * EMF_SetErrorHandler, which the fixture installs and clears before each test and removes
 * afterwards, so tests can count reports. Each case writes its own file, named from the test name
 * and a label.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "base/tkerrors.h"
#include "formats/pngfile.h"
#include "formats/tiff.h"
#include "base/safewrite.h"

// [SECTION] Fixtures
namespace {

typedef std::vector<unsigned char> Bytes;

struct Report {
    int code;
    std::string detail;
};
// Shared by every fixture test; it is cleared in SetUp, and again inside loops where each case
// must count only its own reports.
std::vector<Report> reports;
// Only the code and text are kept, and a null text is stored as an empty string.
void Catch(int code, const char* text, const char*, int) { reports.push_back({code, text ? text : ""}); }

class ImageWriters : public ::testing::Test {
protected:
    void SetUp() override {
        reports.clear();
        EMF_SetErrorHandler(Catch);
    }
    // Removing the handler stops tests without this fixture from pushing into reports.
    void TearDown() override { EMF_SetErrorHandler(nullptr); }

    // A file of this test's own, so parallel cases never share one.
    static std::string Out(const std::string& label, const char* ext) {
        std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        // Characters other than letters and digits become '_', so "window 100 x 21 grey" adds
        // "window_100_x_21_grey"; this also keeps quotes out of the paths that RunTool wraps in
        // single quotes.
        for (char c : label) name += isalnum(uint8_t(c)) ? c : '_';
        return std::string(KELMO_TEST_OUT_DIR) + "/" + name + ext;
    }
};

Bytes ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // istreambuf_iterator copies every byte unchanged; a file that cannot be opened yields an
    // empty vector.
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A pattern where neighbouring pixels, rows and samples all differ.
Bytes Pattern(int width, int height, int samples) {
    Bytes p(size_t(width) * height * samples);
    // Each byte is i * 37 plus the row index times 11, cut to eight bits; with width 2 and one
    // sample, byte 2 starts row 1 and gets 74 + 11 = 85.
    for (size_t i = 0; i < p.size(); i++) p[i] = uint8_t(i * 37 + (i / (size_t(width) * samples)) * 11);
    return p;
}

// Big-endian reads through at(), so a short file throws out_of_range instead of reading past its
// end.
uint32_t BE16(const Bytes& b, size_t at) { return uint32_t(b.at(at)) << 8 | b.at(at + 1); }
uint32_t BE32(const Bytes& b, size_t at) { return BE16(b, at) << 16 | BE16(b, at + 2); }

// [SECTION] An independent reading of the directory
struct Entry {
    uint32_t type, count;
    std::vector<uint32_t> values;  // numerator, denominator pairs for RATIONAL
};
struct Parsed {
    uint32_t dirOffset = 0, nextOffset = 0;
    std::vector<uint32_t> order;  // tags as they appear
    std::map<uint32_t, Entry> entries;
    // The file must end exactly here, so a size check against it finds trailing bytes.
    size_t end = 0;  // last byte the directory or any value reaches
};

// Reads the directory with the file format's own rules and flags every breach:
// out-of-line values at odd offsets or past the end, inline values not left-justified.
Parsed ParseDirectory(const Bytes& file) {
    Parsed p;
    // The header holds the directory offset at byte 4, and the directory starts with a 16-bit
    // entry count.
    p.dirOffset = BE32(file, 4);
    uint32_t n = BE16(file, p.dirOffset);
    size_t at = p.dirOffset + 2;
    for (uint32_t i = 0; i < n; i++, at += 12) {
        uint32_t tag = BE16(file, at);
        Entry e{BE16(file, at + 2), BE32(file, at + 4), {}};
        // SHORT (3) is 2 bytes, LONG (4) is 4 and RATIONAL (5) is 8, two LONGs; any other type is
        // read as single bytes.
        int size = e.type == 3 ? 2 : e.type == 4 ? 4 : e.type == 5 ? 8 : 1;
        size_t bytes = size_t(size) * e.count;
        size_t from = at + 8;
        // Values over 4 bytes do not fit in the entry's value field, which then holds their
        // offset; a RATIONAL always goes out of line, as does BitsPerSample with three SHORTs (6
        // bytes).
        if (bytes > 4) {
            from = BE32(file, at + 8);
            EXPECT_EQ(from % 2, 0u) << "tag " << tag;
            EXPECT_LE(from + bytes, file.size()) << "tag " << tag;
            p.end = std::max(p.end, from + bytes);
        } else {
            // Inline values start at the field's first byte, so the unused bytes must be zero; one
            // SHORT uses bytes 0 and 1 and leaves 2 and 3 zero.
            for (size_t k = bytes; k < 4; k++) EXPECT_EQ(file[at + 8 + k], 0) << "tag " << tag;
        }
        for (uint32_t k = 0; k < e.count; k++) {
            size_t v = from + size_t(k) * size;
            if (size == 1) e.values.push_back(file.at(v));
            if (size == 2) e.values.push_back(BE16(file, v));
            if (size == 4) e.values.push_back(BE32(file, v));
            if (size == 8) e.values.insert(e.values.end(), {BE32(file, v), BE32(file, v + 4)});
        }
        p.order.push_back(tag);
        // A repeated tag keeps only its last entry in the map but appears twice in order.
        p.entries[tag] = e;
    }
    // After the n 12-byte entries comes the 4-byte offset of the next directory, which counts
    // toward end so a file closing on it matches its size.
    p.nextOffset = BE32(file, at);
    p.end = std::max(p.end, at + 4);
    return p;
}

// [SECTION] Running the real readers
bool HaveTool(const char* name) {
    // The shell's command -v exits with 0 only when the tool is found.
    return system((std::string("command -v ") + name + " >/dev/null 2>&1").c_str()) == 0;
}

struct ToolRun {
    int status;
    std::string out, err;
};

ToolRun RunTool(const std::string& command, const std::string& errPath) {
    ToolRun r{-1, "", ""};
    // Standard error goes to its own file while standard output is read through the pipe to the
    // end before pclose, so the tool cannot block on a full pipe; status is pclose's wait status,
    // 0 on a clean exit.
    FILE* p = popen((command + " 2>'" + errPath + "'").c_str(), "r");
    // If popen fails, status stays -1 and both outputs stay empty.
    if (!p) return r;
    char buf[4096];
    size_t got;
    while ((got = fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, got);
    r.status = pclose(p);
    Bytes err = ReadBytes(errPath);
    r.err.assign(err.begin(), err.end());
    return r;
}

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// [SECTION] Layout cases
struct LayoutCase {
    const char* label;
    int width, height, samples;
    // Rows in each strip, at most 8 each, so 22 rows give 8, 8 and 6.
    std::vector<uint32_t> stripRows;
};

// The cases cover odd data sizes that need a pad byte, exactly one or two full strips, a short
// last strip, and a width of 65535, the largest SHORT.
const LayoutCase layoutCases[] = {
    {"window 100 x 21 grey", 101, 22, 1, {8, 8, 6}},
    {"one pixel grey, odd data", 1, 1, 1, {1}},
    {"one full strip grey", 3, 8, 1, {8}},
    {"two full strips grey", 5, 16, 1, {8, 8}},
    {"widest grey", 65535, 1, 1, {1}},
    {"window 100 x 21 rgb", 101, 22, 3, {8, 8, 6}},
    {"rgb, odd data", 7, 3, 3, {3}},
    {"rgb nine rows", 2, 9, 3, {8, 1}},
};

int WriteCase(const std::string& path, const LayoutCase& c, const Bytes& pixels) {
    return c.samples == 1 ? WriteTiff(path.c_str(), pixels.data(), c.width, c.height)
                          : WriteRgbTiff(path.c_str(), pixels.data(), c.width, c.height);
}

}  // namespace

// [SECTION] TIFF bytes
TEST_F(ImageWriters, TiffHeaderStripsPadAndDirectoryFollowTheLayout) {
    for (const LayoutCase& c : layoutCases) {
        SCOPED_TRACE(c.label);
        std::string path = Out(c.label, ".tif");
        Bytes pixels = Pattern(c.width, c.height, c.samples);
        ASSERT_EQ(WriteCase(path, c, pixels), 0);
        Bytes file = ReadBytes(path);
        size_t data = pixels.size();

        ASSERT_GE(file.size(), 8 + data);
        EXPECT_EQ(file[0], 'M');
        EXPECT_EQ(file[1], 'M');
        EXPECT_EQ(BE16(file, 2), 42u);
        // The directory follows the 8-byte header, the data and one pad byte when the data size is
        // odd: one grey pixel gives 8 + 1 + 1 = 10, while 101 x 22 grey (2222 bytes, even) gives
        // 2230.
        EXPECT_EQ(BE32(file, 4), 8 + data + data % 2);
        EXPECT_TRUE(std::equal(pixels.begin(), pixels.end(), file.begin() + 8));
        if (data % 2) {
            EXPECT_EQ(file[8 + data], 0);
        }

        Parsed p = ParseDirectory(file);
        EXPECT_EQ(p.nextOffset, 0u);
        EXPECT_EQ(p.end, file.size());  // nothing after the last value
        // Directory entries must ascend by tag.
        EXPECT_TRUE(std::is_sorted(p.order.begin(), p.order.end()));

        // Strips lie back to back from byte 8; for 101 x 22 grey the offsets are 8, 816 and 1624
        // and the counts 808, 808 and 606.
        uint32_t rowBytes = uint32_t(c.width * c.samples);
        std::vector<uint32_t> offsets, counts;
        uint32_t at = 8;
        for (uint32_t rows : c.stripRows) {
            offsets.push_back(at);
            counts.push_back(rows * rowBytes);
            at += rows * rowBytes;
        }
        uint32_t w = uint32_t(c.width), h = uint32_t(c.height);
        // Photometric (262) is 2 for RGB and 0 for grey, where white is zero; RowsPerStrip (278)
        // is min(h, 8); both resolutions are the rational 1/1.
        std::map<uint32_t, Entry> expected = {
            {255, {3, 1, {1}}},
            {256, {3, 1, {w}}},
            {257, {3, 1, {h}}},
            {258, {3, uint32_t(c.samples), std::vector<uint32_t>(c.samples, 8)}},
            {259, {3, 1, {1}}},
            {262, {3, 1, {c.samples == 3 ? 2u : 0u}}},
            {266, {3, 1, {1}}},
            {273, {4, uint32_t(offsets.size()), offsets}},
            {274, {3, 1, {1}}},
            {278, {4, 1, {std::min(h, 8u)}}},
            {279, {4, uint32_t(counts.size()), counts}},
            {282, {5, 1, {1, 1}}},
            {283, {5, 1, {1, 1}}},
        };
        // RGB files also carry SamplesPerPixel (277) as 3 and PlanarConfiguration (284) as 1.
        if (c.samples == 3) {
            expected[277] = {3, 1, {3}};
            expected[284] = {3, 1, {1}};
        }
        // An equal count together with each expected tag present means there is no extra tag.
        EXPECT_EQ(p.entries.size(), expected.size());
        for (const auto& [tag, e] : expected) {
            SCOPED_TRACE("tag " + std::to_string(tag));
            ASSERT_EQ(p.entries.count(tag), 1u);
            const Entry& got = p.entries[tag];
            EXPECT_EQ(got.type, e.type);
            EXPECT_EQ(got.count, e.count);
            EXPECT_EQ(got.values, e.values);
        }
    }
    // A successful write must report nothing.
    EXPECT_TRUE(reports.empty());
}

// The smallest even-sized image, byte for byte: inline values left-justified in
// their field, the two rationals after the directory.
TEST_F(ImageWriters, TiffOfTwoPixelsIsExactlyTheseBytes) {
    // Two data bytes need no pad, so the directory sits at 10; its 2 + 13 * 12 bytes and the
    // 4-byte next offset end at 172, where the first rational goes, with the second at 180.
    const Bytes expected = {
        'M', 'M', 0, 42, 0, 0, 0, 10,  // header, directory at 10
        0x00, 0xff,                    // the strip
        0, 13,                         // entries
        0x00, 0xff, 0, 3, 0, 0, 0, 1, 0, 1, 0, 0,     // SubfileType 1
        0x01, 0x00, 0, 3, 0, 0, 0, 1, 0, 2, 0, 0,     // ImageWidth 2
        0x01, 0x01, 0, 3, 0, 0, 0, 1, 0, 1, 0, 0,     // ImageLength 1
        0x01, 0x02, 0, 3, 0, 0, 0, 1, 0, 8, 0, 0,     // BitsPerSample 8
        0x01, 0x03, 0, 3, 0, 0, 0, 1, 0, 1, 0, 0,     // Compression 1
        0x01, 0x06, 0, 3, 0, 0, 0, 1, 0, 0, 0, 0,     // Photometric 0
        0x01, 0x0a, 0, 3, 0, 0, 0, 1, 0, 1, 0, 0,     // FillOrder 1
        0x01, 0x11, 0, 4, 0, 0, 0, 1, 0, 0, 0, 8,     // StripOffsets 8
        0x01, 0x12, 0, 3, 0, 0, 0, 1, 0, 1, 0, 0,     // Orientation 1
        0x01, 0x16, 0, 4, 0, 0, 0, 1, 0, 0, 0, 1,     // RowsPerStrip 1
        0x01, 0x17, 0, 4, 0, 0, 0, 1, 0, 0, 0, 2,     // StripByteCounts 2
        0x01, 0x1a, 0, 5, 0, 0, 0, 1, 0, 0, 0, 0xac,  // XResolution at 172
        0x01, 0x1b, 0, 5, 0, 0, 0, 1, 0, 0, 0, 0xb4,  // YResolution at 180
        0, 0, 0, 0,                                   // no next directory
        0, 0, 0, 1, 0, 0, 0, 1,                       // 1/1
        0, 0, 0, 1, 0, 0, 0, 1,                       // 1/1
    };
    const unsigned char grey[] = {0x00, 0xff};
    std::string path = Out("", ".tif");
    ASSERT_EQ(WriteTiff(path.c_str(), grey, 2, 1), 0);
    EXPECT_EQ(ReadBytes(path), expected);
}

TEST_F(ImageWriters, SizesTheFileCannotHoldAreRefusedAndTheOldFileKept) {
    const unsigned char pixels[16 * 3] = {};
    struct Case {
        const char* label;
        int width, height, samples;
        const unsigned char* data;
        // All three writers share this signature, so one table drives TIFF and PNG alike.
        int (*write)(const char*, const unsigned char*, int, int);
    } cases[] = {
        {"no columns", 0, 5, 1, pixels, WriteTiff},
        {"no rows", 5, 0, 1, pixels, WriteTiff},
        {"negative width", -3, 4, 1, pixels, WriteTiff},
        {"width beyond SHORT", 65536, 1, 1, pixels, WriteTiff},
        {"height beyond SHORT", 1, 65536, 3, pixels, WriteRgbTiff},
        {"no pixels", 4, 4, 3, nullptr, WriteRgbTiff},
        {"png no rows", 4, 0, 3, pixels, WritePng},
        {"png beyond libpng's limit", 1000001, 1, 3, pixels, WritePng},
        {"png no pixels", 4, 4, 3, nullptr, WritePng},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        std::string path = Out(c.label, ".img");
        // Writing "old" first lets the test tell that a refused write left the target untouched.
        std::ofstream(path) << "old";
        reports.clear();
        EXPECT_NE(c.write(path.c_str(), c.data, c.width, c.height), 0);
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_EQ(reports[0].code, ERR_IMG_SIZE);
        // The report's detail must name the target path.
        EXPECT_TRUE(Has(reports[0].detail, path)) << reports[0].detail;
        EXPECT_EQ(ReadBytes(path), Bytes({'o', 'l', 'd'}));
    }
}

// Width and height fit in SHORT up to 65535, but the whole file must also stay
// within 32-bit offsets: the data alone, or the data with its directory.
TEST(TiffFrame, FileMustStayWithinFourGigabytes) {
    struct Case {
        int width, height, samples, rc;
    } cases[] = {
        {65535, 65535, 1, 0},  // 4,294,836,225 bytes of grey still fit
        {65535, 65535, 3, 1},  // the strips alone do not
        {65535, 21845, 3, 0},
        {65535, 21846, 3, 1},  // the strips fit, their directory does not
        {4, 4, 2, 1},          // neither grey nor RGB
    };
    for (const Case& c : cases) {
        TIFF_FRAME frame;
        // Two samples are refused as neither grey nor RGB; RGB 65535 x 21845 has as many data
        // bytes as the full grey image, since 21845 * 3 = 65535.
        EXPECT_EQ(TiffFrame(c.width, c.height, c.samples, &frame), c.rc)
            << c.width << " x " << c.height << " x " << c.samples;
    }
}

TEST(TiffTags, PutKeepsTheListSortedReplacesAnEqualTagAndRefusesBadEntries) {
    TIFF_TAGS tags;
    // 70000 exceeds the SHORT maximum of 65535, and type 6 and a count of 0 are also refused
    // below.
    const uint32_t a[] = {7}, b[] = {9, 10}, big[] = {70000}, rat[] = {3, 4};
    EXPECT_EQ(TPutPtrTag(tags, 300, TIFF_LONG, 1, a), 0);
    EXPECT_EQ(TPutPtrTag(tags, 256, TIFF_SHORT, 2, b), 0);
    EXPECT_EQ(TPutPtrTag(tags, 282, TIFF_RATIONAL, 1, rat), 0);
    // Putting an existing tag replaces its type and values in place, so the list stays at three
    // entries.
    EXPECT_EQ(TPutPtrTag(tags, 300, TIFF_SHORT, 1, b), 0);  // replaces
    EXPECT_NE(TPutPtrTag(tags, 257, TIFF_SHORT, 1, big), 0);
    EXPECT_NE(TPutPtrTag(tags, 258, 6, 1, a), 0);
    EXPECT_NE(TPutPtrTag(tags, 259, TIFF_SHORT, 0, a), 0);
    // Tags put in the order 300, 256, 282 come out sorted as 256, 282, 300.
    ASSERT_EQ(tags.size(), 3u);
    EXPECT_EQ(tags[0].tag, 256);
    EXPECT_EQ(tags[1].tag, 282);
    EXPECT_EQ(tags[1].values, (std::vector<uint32_t>{3, 4}));
    EXPECT_EQ(tags[2].tag, 300);
    EXPECT_EQ(tags[2].type, TIFF_SHORT);
    EXPECT_EQ(tags[2].values, std::vector<uint32_t>{9});
    // TFindTag returns a pointer into the list itself, or nullptr for an absent tag.
    EXPECT_EQ(TFindTag(tags, 282), &tags[1]);
    EXPECT_EQ(TFindTag(tags, 257), nullptr);
}

// [SECTION] Screen dumps
TEST(ScreenDump, GreyOfEachColourFollowsTheConversionRule) {
    struct Case {
        unsigned char r, g, b, grey;
        const char* why;
    } cases[] = {
        {0, 0, 0, 0, "black"},
        {200, 2, 2, 200, "green and blue nearly off: red"},
        {3, 4, 0, 3, "g + b = 4: still red"},
        {0, 100, 0, 100, "red and blue off: green"},
        {2, 100, 2, 100, "r + b = 4: still green"},
        {3, 100, 2, 41, "r + b = 5: 1.2 + 40 + 0.5, truncated"},
        {100, 0, 200, 90, "magenta: 40 + 0 + 50"},
        {10, 10, 10, 10, "dark grey: 10.5 truncated"},
        {255, 255, 255, 255, "white: 267.75 held at 255"},
        {255, 255, 0, 204, "yellow"},
    };
    // The cases show the rule: when g + b is at most 4 the grey is r, when r + b is at most 4 it
    // is g, and otherwise it is 0.4 r + 0.4 g + 0.25 b, truncated and held at 255, so yellow gives
    // 102 + 102 = 204.
    for (const Case& c : cases) EXPECT_EQ(GreyOfRGB(c.r, c.g, c.b), c.grey) << c.why;

    const unsigned char rgb[] = {0, 0, 0, 3, 100, 2, 255, 255, 255};
    unsigned char grey[3];
    // The conversion runs pixel by pixel over the three RGB triples.
    GreyFromRGB(rgb, 3, grey);
    EXPECT_EQ(Bytes(grey, grey + 3), Bytes({0, 41, 255}));
}

TEST(ScreenDump, FileNameIsTheFirstTenCharactersAndTif) {
    struct Case {
        const char* name;
        const char* file;
    } cases[] = {
        {"windmp", "windmp.tif"},
        {"abcdefghij", "abcdefghij.tif"},
        {"abcdefghijklmno", "abcdefghij.tif"},
        {"", ".tif"},
        {"\xc3\xa4\xc3\xb6\xc3\xbc\xc3\xa4\xc3\xb6\xc3\xbc\xc3\xa4\xc3\xb6\xc3\xbc\xc3\xa4\xc3\xb6",
         "\xc3\xa4\xc3\xb6\xc3\xbc\xc3\xa4\xc3\xb6\xc3\xbc\xc3\xa4\xc3\xb6\xc3\xbc\xc3\xa4.tif"},
        {"dump\xe2\x82\xac\xe2\x82\xac\xe2\x82\xac\xe2\x82\xac\xe2\x82\xac\xe2\x82\xac",
         "dump\xe2\x82\xac\xe2\x82\xac\xe2\x82\xac\xe2\x82\xac\xe2\x82\xac\xe2\x82\xac.tif"},
    };
    for (const Case& c : cases) EXPECT_EQ(TiffFileName(c.name), c.file) << c.name;
    // A null name is treated like an empty one.
    EXPECT_EQ(TiffFileName(nullptr), ".tif");
}

// [SECTION] Real readers
// libtiff's tools must read every layout case without a warning and report its
// size and tags; ImageMagick must give back the pixels written. White is zero in
// the grey files, so it returns 255 - v there.
TEST_F(ImageWriters, LibtiffToolsAcceptTheFilesAndReportTheirTags) {
    // Both tools must be present, otherwise the whole test is skipped.
    if (!HaveTool("tiffinfo") || !HaveTool("tiffdump")) GTEST_SKIP() << "libtiff-tools not installed";
    for (const LayoutCase& c : layoutCases) {
        SCOPED_TRACE(c.label);
        std::string path = Out(c.label, ".tif");
        Bytes pixels = Pattern(c.width, c.height, c.samples);
        ASSERT_EQ(WriteCase(path, c, pixels), 0);

        ToolRun info = RunTool("tiffinfo -s '" + path + "'", Out(c.label, ".tiffinfo.err"));
        EXPECT_EQ(info.status, 0);
        // libtiff prints its warnings on standard error, so an empty error file means the file was
        // read without a warning.
        EXPECT_EQ(info.err, "");
        EXPECT_TRUE(Has(info.out, "Image Width: " + std::to_string(c.width) +
                                      " Image Length: " + std::to_string(c.height)))
            << info.out;
        EXPECT_TRUE(Has(info.out, "Bits/Sample: 8")) << info.out;
        EXPECT_TRUE(Has(info.out, "Compression Scheme: None")) << info.out;
        EXPECT_TRUE(Has(info.out, c.samples == 3 ? "Photometric Interpretation: RGB color"
                                                 : "Photometric Interpretation: min-is-white"))
            << info.out;
        EXPECT_TRUE(Has(info.out, "Rows/Strip: " + std::to_string(std::min(c.height, 8)))) << info.out;
        EXPECT_TRUE(Has(info.out, std::to_string(c.stripRows.size()) + " Strips:")) << info.out;
        if (c.samples == 3) {
            EXPECT_TRUE(Has(info.out, "Samples/Pixel: 3")) << info.out;
        }

        ToolRun dump = RunTool("tiffdump '" + path + "'", Out(c.label, ".tiffdump.err"));
        EXPECT_EQ(dump.status, 0);
        EXPECT_EQ(dump.err, "");
        std::string offsets, counts;
        // This is the same strip arithmetic as in the byte test, joined by spaces the way tiffdump
        // lists values.
        uint32_t at = 8, rowBytes = uint32_t(c.width * c.samples);
        for (uint32_t rows : c.stripRows) {
            offsets += (offsets.empty() ? "" : " ") + std::to_string(at);
            counts += (counts.empty() ? "" : " ") + std::to_string(rows * rowBytes);
            at += rows * rowBytes;
        }
        std::string n = std::to_string(c.stripRows.size());
        EXPECT_TRUE(Has(dump.out, "Magic: 0x4d4d <big-endian>")) << dump.out;
        // For 101 x 22 grey this looks for "StripOffsets (273) LONG (4) 3<8 816 1624>".
        EXPECT_TRUE(Has(dump.out, "StripOffsets (273) LONG (4) " + n + "<" + offsets + ">")) << dump.out;
        EXPECT_TRUE(Has(dump.out, "StripByteCounts (279) LONG (4) " + n + "<" + counts + ">")) << dump.out;
        EXPECT_TRUE(Has(dump.out, "XResolution (282) RATIONAL (5) 1<1>")) << dump.out;
        EXPECT_TRUE(Has(dump.out, c.samples == 3 ? "BitsPerSample (258) SHORT (3) 3<8 8 8>"
                                                 : "BitsPerSample (258) SHORT (3) 1<8>"))
            << dump.out;
    }
}

TEST_F(ImageWriters, ImageMagickReadsBackThePixelsOfTiffAndPng) {
    if (!HaveTool("convert")) GTEST_SKIP() << "ImageMagick not installed";
    struct Case {
        const char* label;
        const char* kind;  // "grey tiff", "rgb tiff", "png"
        int width, height;
    } cases[] = {
        {"grey window 100 x 21", "grey tiff", 101, 22},
        {"grey one pixel", "grey tiff", 1, 1},
        {"rgb window 100 x 21", "rgb tiff", 101, 22},
        {"rgb odd data", "rgb tiff", 7, 3},
        {"png window 100 x 21", "png", 101, 22},
        {"png one pixel", "png", 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        std::string kind = c.kind;
        int samples = kind == "grey tiff" ? 1 : 3;
        Bytes pixels = Pattern(c.width, c.height, samples);
        pixels[0] = 0;  // a black pixel: grey 0, shown white
        std::string path = Out(c.label, kind == "png" ? ".png" : ".tif");
        int rc = kind == "grey tiff"  ? WriteTiff(path.c_str(), pixels.data(), c.width, c.height)
                 : kind == "rgb tiff" ? WriteRgbTiff(path.c_str(), pixels.data(), c.width, c.height)
                                      : WritePng(path.c_str(), pixels.data(), c.width, c.height);
        ASSERT_EQ(rc, 0);

        // info: prints only the format string, here width and height.
        ToolRun size = RunTool("convert '" + path + "' -format '%w %h' info:", Out(c.label, ".size.err"));
        EXPECT_EQ(size.out, std::to_string(c.width) + " " + std::to_string(c.height));
        // -depth 8 with gray:- or rgb:- writes raw samples to standard output, which are then
        // compared byte for byte with what was written.
        ToolRun back = RunTool("convert '" + path + "' -depth 8 " + (samples == 1 ? "gray:-" : "rgb:-"),
                           Out(c.label, ".convert.err"));
        EXPECT_EQ(back.status, 0);
        EXPECT_EQ(back.err, "");
        Bytes expected = pixels;
        if (samples == 1)
            for (unsigned char& v : expected) v = uint8_t(255 - v);
        EXPECT_EQ(Bytes(back.out.begin(), back.out.end()), expected);
    }
    EXPECT_TRUE(reports.empty());
}

// [SECTION] PNG
TEST_F(ImageWriters, PngStartsWithSignatureAndHeaderChunk) {
    Bytes pixels = Pattern(300, 2, 3);
    std::string path = Out("", ".png");
    ASSERT_EQ(WritePng(path.c_str(), pixels.data(), 300, 2), 0);
    Bytes file = ReadBytes(path);
    ASSERT_GE(file.size(), 33u);
    // The 8-byte PNG signature comes first, then the IHDR chunk's length 13 and its type; width
    // and height follow at bytes 16 and 20, then bit depth and colour type.
    EXPECT_EQ(Bytes(file.begin(), file.begin() + 16),
              Bytes({0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R'}));
    EXPECT_EQ(BE32(file, 16), 300u);
    EXPECT_EQ(BE32(file, 20), 2u);
    EXPECT_EQ(file[24], 8);  // bits per sample
    EXPECT_EQ(file[25], 2);  // colour type RGB
    // IEND is the last chunk, with its type 8 bytes before the end, followed only by its 4-byte
    // CRC.
    EXPECT_EQ(Bytes(file.end() - 8, file.end() - 4), Bytes({'I', 'E', 'N', 'D'}));
}

// File failures come from the safe writer and are reported once, by it.
TEST_F(ImageWriters, FolderAsTargetIsReportedOnceForEveryWriter) {
    const unsigned char pixels[12] = {};
    int (*writers[])(const char*, const unsigned char*, int, int) = {WriteTiff, WriteRgbTiff, WritePng};
    std::string folder = Out("folder", "");
    std::filesystem::create_directories(folder);
    for (auto write : writers) {
        reports.clear();
        // Writing to a directory must fail with exactly one ERR_SAFE_NOTFILE report and no second
        // report from the image writer.
        EXPECT_NE(write(folder.c_str(), pixels, 2, 2), 0);
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_EQ(reports[0].code, ERR_SAFE_NOTFILE);
    }
}
