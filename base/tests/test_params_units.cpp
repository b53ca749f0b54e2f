/*
 * Tests the parameter text reader and writers (GetParameter, AddParameter, UpdParameter,
 * ReadParamsFile), the unit conversions and the small-block allocator. Each test that expects a
 * report installs a ReportCapture, so the exact codes and details can be compared and nothing
 * reaches the default reporter. Unit and allocator state is global, so a test that changes the
 * unit table sets it back to inches before it ends.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/params.h"
#include "base/smallbuf.h"
#include "base/tests/report_capture.h"
#include "base/units.h"

// Each line tests one reader rule: a comment line, a blank line, leading spaces, a key that starts
// with another key (MenuSubFont2 before MenuSubFont), a tab and "==" as separator, a quoted
// string, three lists, and 70000, which fits only PARAM_INT32. Every line ends in a newline
// because an unended last line is never read.
static const char* kFile =
    "# machine setup\n"
    "\n"
    "  MenuSubFont2 = 7\n"
    "MenuSubFont = 3\n"
    "units\t==  \"in\"\n"
    "vatKB_xmax = 10.25\n"
    "list = (1, 2, 3, 4)\n"
    "flist = (1.5, -2)\n"
    "names = (\"HELV14\", \"COUR12\")\n"
    "big = 70000\n";

TEST(GetParameter, KeysMatchWholeAndCaseInsensitiveWithAnySeparator) {
    int16_t v = 0;
    // MenuSubFont2 comes first in the text, yet this lookup yields 3, so a key must match whole
    // and not as a prefix.
    EXPECT_NE(GetParameter(kFile, "MenuSubFont", &v, PARAM_INT16, nullptr), 0);
    EXPECT_EQ(v, 3);
    EXPECT_NE(GetParameter(kFile, "menusubfont2", &v, PARAM_INT16, nullptr), 0);
    EXPECT_EQ(v, 7);
    char units[11] = "";
    // For PARAM_STRING the count is the most characters copied, so the buffer holds 10 plus the
    // terminator.
    int n = 10;
    EXPECT_NE(GetParameter(kFile, "UNITS", units, PARAM_STRING, &n), 0);
    EXPECT_STREQ(units, "in");
    float f = 0;
    EXPECT_NE(GetParameter(kFile, "vatKB_xmax", &f, PARAM_FLOAT, nullptr), 0);
    EXPECT_FLOAT_EQ(f, 10.25f);
    int32_t big = 0;
    EXPECT_NE(GetParameter(kFile, "big", &big, PARAM_INT32, nullptr), 0);
    EXPECT_EQ(big, 70000);
    // A key with no line returns 0 and leaves v as it was.
    EXPECT_EQ(GetParameter(kFile, "absent", &v, PARAM_INT16, nullptr), 0);
}

TEST(GetParameter, AKeyWithoutAValueLeavesTheDefault) {
    // A half-written line is no match; a complete line for the key further down is.
    struct Case {
        const char* file;
        float want;
    } cases[] = {
        {"vatKB_xmax\n", 7.5f},
        {"vatKB_xmax\r\n", 7.5f},
        {"vatKB_xmax =\n", 7.5f},
        {"vatKB_xmax = \t\n", 7.5f},
        {"vatKB_xmaxi = 3\n", 7.5f},
        {"vatKB_xmax\nvatKB_xmax = 12\n", 12.0f},
        {"vatKB_xmax=0\n", 0.0f},
    };
    // 7.5 is the default, so want != 7.5 says a match is expected; "vatKB_xmax=0" shows that a
    // zero value still counts as a match and that no spaces are needed around the separator.
    for (const Case& c : cases) {
        float f = 7.5f;
        long at = GetParameter(c.file, "vatKB_xmax", &f, PARAM_FLOAT, nullptr);
        EXPECT_EQ(at != 0, c.want != 7.5f) << c.file;
        EXPECT_EQ(f, c.want) << c.file;
    }
    char units[11] = "mm";
    int n = 10;
    // A string key with no value keeps the caller's "mm" as well.
    EXPECT_EQ(GetParameter("units\n", "units", units, PARAM_STRING, &n), 0);
    EXPECT_STREQ(units, "mm");
}

TEST(GetParameter, ListsStopAtTheCapacityAndReportTheCount) {
    int16_t list[3] = {0, 0, 0};
    int n = 3;
    // The text holds four values but the count in is the capacity 3, so reading stops at 3 and
    // list[2] gets the third value.
    ASSERT_NE(GetParameter(kFile, "list", list, PARAM_INT16_LIST, &n), 0);
    EXPECT_EQ(n, 3);
    EXPECT_EQ(list[2], 3);
    float fl[4];
    n = 4;
    // On return the count is the number read: flist has two values, so 4 becomes 2.
    ASSERT_NE(GetParameter(kFile, "flist", fl, PARAM_FLOAT_LIST, &n), 0);
    EXPECT_EQ(n, 2);
    EXPECT_FLOAT_EQ(fl[1], -2.0f);
    char a[PARAM_STRLEN], b[PARAM_STRLEN];
    // A string list takes an array of buffers, each PARAM_STRLEN bytes, one per element.
    char* bufs[2] = {a, b};
    n = 2;
    ASSERT_NE(GetParameter(kFile, "names", bufs, PARAM_STRING_LIST, &n), 0);
    EXPECT_EQ(n, 2);
    EXPECT_STREQ(b, "COUR12");
}

TEST(GetParameter, AStringLongerThanTheCountIsCut) {
    char out[4];
    int n = 3;
    // With a count of 3, "abcdefgh" is cut to "abc" plus the terminator, which fills out[4].
    ASSERT_NE(GetParameter("name = \"abcdefgh\"\n", "name", out, PARAM_STRING, &n), 0);
    EXPECT_STREQ(out, "abc");
}

TEST(GetParameter, LastLineWithoutNewlineIsNotRead) {
    int16_t v = 5;
    // "key = 4" has no newline after it, so it is not found and v stays 5.
    EXPECT_EQ(GetParameter("a = 1\nkey = 4", "key", &v, PARAM_INT16, nullptr), 0);
    EXPECT_EQ(v, 5);
    EXPECT_EQ(GetParameter("a = 1", "key", &v, PARAM_INT16, nullptr), 0);
}

TEST(AddParameter, FormatsEachTypeAndRefusesWhatDoesNotFit) {
    char buf[256] = "";
    int16_t s = -3;
    float f = 1.5f;
    int32_t l[3] = {1, 2, 3};
    // Each call appends "key = value" and a newline: floats as 1.5, strings in quotes, lists in
    // parentheses with the element count as the last argument.
    ASSERT_EQ(AddParameter(buf, sizeof buf, "a", &s, PARAM_INT16, 0), 0);
    ASSERT_EQ(AddParameter(buf, sizeof buf, "b", &f, PARAM_FLOAT, 0), 0);
    ASSERT_EQ(AddParameter(buf, sizeof buf, "c", "txt", PARAM_STRING, 0), 0);
    ASSERT_EQ(AddParameter(buf, sizeof buf, "d", l, PARAM_INT32_LIST, 3), 0);
    EXPECT_STREQ(buf, "a = -3\nb = 1.5\nc = \"txt\"\nd = (1, 2, 3)\n");
    char small[8] = "";
    // "longkey = -3" and its newline need 13 bytes, more than 8, so the call fails and the buffer
    // is left untouched.
    EXPECT_NE(AddParameter(small, sizeof small, "longkey", &s, PARAM_INT16, 0), 0);
    EXPECT_STREQ(small, "");
}

TEST(UpdParameter, ReplacesTheKeysLineOnly) {
    std::string path = std::string(KELMO_TEST_OUT_DIR) + "/upd.cnf";
    FILE* fp = fopen(path.c_str(), "w");
    fputs("# c\nunits = \"mm\"\nMachineType = 2\n", fp);
    fclose(fp);
    int16_t m = 5;
    // 0 means the line was replaced; the key matches case-insensitively and the new line carries
    // the name as passed. An absent key returns 1 and adds no line.
    EXPECT_EQ(UpdParameter(path.c_str(), "machinetype", &m, PARAM_INT16, 0, 80), 0);
    EXPECT_EQ(UpdParameter(path.c_str(), "absent", &m, PARAM_INT16, 0, 80), 1);
    // The returned text is malloc'd and the caller frees it.
    char* text = ReadParamsFile(path.c_str());
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, "# c\nunits = \"mm\"\nmachinetype = 5\n");
    free(text);
}

TEST(ReadParamsFile, MissingFileAndDirectoryGiveNone) {
    ReportCapture capture;
    // A missing path and a directory both give null and raise no report.
    EXPECT_EQ(ReadParamsFile("/nonexistent/x.cnf"), nullptr);
    EXPECT_EQ(ReadParamsFile("/"), nullptr);
    EXPECT_TRUE(capture.reports.empty());  // the caller says what a missing file means
}

// A last line that GetParameter would never read is a warning naming the file; a
// blank or comment line without a newline loses nothing.
TEST(ReadParamsFile, LastParameterLineWithoutNewlineIsAWarning) {
    struct Case {
        const char* text;
        const char* lost;  // null: no warning
    } cases[] = {
        {"a = 1\nkey = 4", "key = 4"},
        {"key = 4", "key = 4"},
        {"a = 1\n", nullptr},
        {"a = 1\n  # closing note", nullptr},
        {"a = 1\n \t", nullptr},
        {"", nullptr},
    };
    // Every case rewrites the same file; the text must come back byte for byte, unended line
    // included, while the warning detail is the path, a colon and the quoted lost line.
    const std::string path = std::string(KELMO_TEST_OUT_DIR) + "/unended.cnf";
    for (const Case& c : cases) {
        ReportCapture capture;
        FILE* fp = fopen(path.c_str(), "w");
        fputs(c.text, fp);
        fclose(fp);
        char* text = ReadParamsFile(path.c_str());
        ASSERT_NE(text, nullptr) << c.text;
        EXPECT_STREQ(text, c.text);
        free(text);
        if (!c.lost) {
            EXPECT_TRUE(capture.reports.empty()) << c.text;
            continue;
        }
        ASSERT_EQ(capture.Codes(), std::vector<int>{ERR_PARAMS_NONEWLINE}) << c.text;
        EXPECT_EQ(capture.reports[0].detail, path + ": \"" + c.lost + "\"");
    }
}

TEST(Parameters, UnknownTypeIsReportedAndNothingIsRead) {
    ReportCapture capture;
    int16_t v = 5;
    // An unknown type (42 here, -1 for AddParameter) reads and writes nothing and is reported as
    // ERR_PARAMS_TYPE with the detail "key: type N".
    EXPECT_EQ(GetParameter(kFile, "MenuSubFont", &v, 42, nullptr), 0);
    EXPECT_EQ(v, 5);
    char buf[64] = "";
    EXPECT_NE(AddParameter(buf, sizeof buf, "MenuSubFont", &v, -1, 0), 0);
    EXPECT_STREQ(buf, "");
    ASSERT_EQ(capture.Codes(), std::vector<int>({ERR_PARAMS_TYPE, ERR_PARAMS_TYPE}));
    EXPECT_EQ(capture.reports[0].detail, "MenuSubFont: type 42");
    EXPECT_EQ(capture.reports[1].detail, "MenuSubFont: type -1");
}

TEST(Units, ConversionsParsingAndFormatting) {
    // With the inch table, 1.0 formats as "25.400 mm" at 3 decimals; UtoF turns "2.54 MM" into
    // 0.1, writes the unit back in lower case, gives 0 for blanks and takes a bare number as
    // inches.
    SetUnitTbl("in");
    char out[64];
    EXPECT_STREQ(FtoU(1.0, 1, out, 3), "25.400 mm");
    char t1[] = "2.54 MM";
    EXPECT_NEAR(UtoF(t1), 0.1, 1e-12);
    EXPECT_STREQ(t1, "2.54 mm");
    char t2[] = "   ";
    EXPECT_EQ(UtoF(t2), 0.0);
    char t3[] = "3";
    EXPECT_EQ(UtoF(t3), 3.0);  // default unit: inches
    EXPECT_EQ(SetUnitTbl("millimetre"), 2);
    char mm[] = "mm";
    EXPECT_EQ(GetUnitNum(mm), 0);
    EXPECT_NEAR(ConvertToUnits(25.4, 1), 1.0, 1e-6);

    {
        // An unknown unit name returns -1 and raises 0x150001.
        ReportCapture capture;
        char bad[] = "furlong";
        EXPECT_EQ(GetUnitNum(bad), -1);
        EXPECT_EQ(capture.Codes(), std::vector<int>{0x150001});
    }
    // The unit table is global; inches are put back for the tests that follow.
    SetUnitTbl("in");
}

// A 20-byte request takes the 24-byte class, and the 16-byte header keeps the user area
// 16-aligned. A freed block is reused and zeroed, a second free raises 0x60002 and null raises
// 0x60004. A 5000-byte request, above the 1024-byte class, comes from the heap. The test expects
// 40-byte requests to come from blockTable[1], and it ends with two reports, so neither the heap
// request nor the growth adds one.
TEST(SmallBlocks, ReuseZeroFillAndDoubleFree) {
    ReportCapture capture;
    char* a = static_cast<char*>(SMBUF_Allocate(20));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(a) % 16, 0u);
    a[0] = 'x';
    SMBUF_Free(a);
    char* b = static_cast<char*>(SMBUF_Allocate(24));
    EXPECT_EQ(a, b);       // same class, popped from the free list
    EXPECT_EQ(b[0], 0);    // zero-filled again
    SMBUF_Free(b);
    SMBUF_Free(b);
    EXPECT_EQ(capture.Codes(), std::vector<int>{0x60002});
    SMBUF_Free(nullptr);
    EXPECT_EQ(capture.Codes(), (std::vector<int>{0x60002, 0x60004}));
    void* big = SMBUF_Allocate(5000);  // larger than every class: from the heap
    ASSERT_NE(big, nullptr);
    SMBUF_Free(big);
    // many blocks force the class to grow
    std::vector<void*> many;
    for (int i = 0; i < 500; i++) many.push_back(SMBUF_Allocate(40));
    for (void* p : many) SMBUF_Free(p);
    EXPECT_EQ(blockTable[1].inUse, 0);
    EXPECT_EQ(capture.reports.size(), 2u);
}
