// Tests of the keyed dictionary text format and dct_connection.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <sstream>

#include "partfiles/dict.h"

namespace {

// A dictionary read from text; its read result in *code.
DictZel* ReadText(const std::string& text, int* code) {
    // The dictionary is returned even when the read fails, so tests can inspect its error state;
    // the caller deletes it.
    DictZel* d = new DictZel();
    std::istringstream in(text);
    *code = d->Read(&in);
    return d;
}

}  // namespace

TEST(DictRead, ValuesAreStoredByTypeAndConvertedByTheGetters) {
    int code;
    // Fields are separated by tabs, and runs of tabs are accepted (NEG). Everything after the
    // mnemonic is the value, tabs included (TITLE), with a trailing CR dropped. EMPTY_STRING reads
    // as "". The '#' line does not fail the read.
    DictZel* d = ReadText(
        "# part keys\n"
        "UNITS\tSTRING_T\tmm\n"
        "DESC\tSTRING_T\tEMPTY_STRING\n"
        "TITLE\tSTRING_T\ta title\twith a tab\r\n"
        "POS\tFLOAT_T\t2.7\n"
        "NEG\t\tFLOAT_T\t\t-2.7\n"
        "BIG\tUINT_T\t4294967295\n"
        "C\tCHAR_T\tAbc\n"
        "UC\tUCHAR_T\t\xe9\n"
        "S\tSHORT_T\t70000\n"
        "US\tUSHORT_T\t65535\n"
        "L\tLONG_T\t -12xyz\n"
        "NONE\tINT_T\tabc\n"
        "HUGE\tDOUBLE_T\t1e30\n",
        &code);
    ASSERT_EQ(code, DCT_OK);
    std::string s;
    EXPECT_EQ(d->GetRWString("UNITS", s), 1);
    EXPECT_EQ(s, "mm");
    EXPECT_EQ(d->GetRWString("DESC", s), 1);
    EXPECT_EQ(s, "");
    EXPECT_EQ(d->GetRWString("TITLE", s), 1);
    EXPECT_EQ(s, "a title\twith a tab");

    int i = 99;
    EXPECT_EQ(d->GetInt("POS", i), 1);
    // A FLOAT_T value read as int is truncated toward zero: 2.7 → 2 and -2.7 → -2.
    EXPECT_EQ(i, 2);
    EXPECT_EQ(d->GetInt("NEG", i), 1);
    EXPECT_EQ(i, -2);
    float f = 0;
    EXPECT_EQ(d->GetFloat("BIG", f), 1);
    // 4294967295 has no exact float, so the nearest float, 2^32, is returned.
    EXPECT_EQ(f, 4294967296.0f);
    EXPECT_EQ(d->GetInt("BIG", i), 1);
    EXPECT_EQ(i, -1);  // the low-order 32 bits
    EXPECT_EQ(d->GetInt("C", i), 1);
    // CHAR_T keeps only the first character of "Abc". UCHAR_T byte 0xe9 reads as 233, not as a
    // negative char.
    EXPECT_EQ(i, 'A');
    EXPECT_EQ(d->GetInt("UC", i), 1);
    EXPECT_EQ(i, 0xe9);
    short sh = 0;
    EXPECT_EQ(d->GetShort("S", sh), 1);
    // 70000 wraps in 16 bits to 4464; USHORT_T 65535 read as short is -1.
    EXPECT_EQ(sh, short(70000 - 65536));
    EXPECT_EQ(d->GetShort("US", sh), 1);
    EXPECT_EQ(sh, -1);
    unsigned short us = 0;
    EXPECT_EQ(d->GetUShort("US", us), 1);
    EXPECT_EQ(us, 65535);
    long l = 0;
    EXPECT_EQ(d->GetLong("L", l), 1);
    // Leading blanks are skipped and parsing stops at the first non-digit, so " -12xyz" gives -12.
    // "abc" gives 0 yet still reports success.
    EXPECT_EQ(l, -12);
    EXPECT_EQ(d->GetInt("NONE", i), 1);
    EXPECT_EQ(i, 0);
    double dbl = 0;
    EXPECT_EQ(d->GetDouble("HUGE", dbl), 1);
    EXPECT_EQ(dbl, 1e30);
    // 1e30 cannot fit in a long and comes back as the long maximum.
    EXPECT_EQ(d->GetLong("HUGE", l), 1);  // held to the 64-bit range, no undefined cast
    EXPECT_EQ(l, std::numeric_limits<long>::max());

    // Refused types and missing keys leave the result untouched.
    f = 5.0f;
    // A STRING_T entry asked for as float is refused with 0 and `f` keeps 5.0.
    EXPECT_EQ(d->GetFloat("UNITS", f), 0);
    EXPECT_EQ(f, 5.0f);
    EXPECT_EQ(d->GetFloat("MISSING", f), 0);
    EXPECT_EQ(f, 5.0f);
    s = "kept";
    EXPECT_EQ(d->GetRWString("POS", s), 0);
    EXPECT_EQ(s, "kept");
    delete d;
}

TEST(DictRead, RepeatedKeyKeepsTheLastValue) {
    int code;
    // The second A replaces the value and moves its entry after B, so there are two entries,
    // ordered by their last appearance.
    DictZel* d = ReadText("A\tINT_T\t1\nB\tINT_T\t2\nA\tINT_T\t3\n", &code);
    ASSERT_EQ(code, DCT_OK);
    int v;
    EXPECT_EQ(d->GetInt("A", v), 1);
    EXPECT_EQ(v, 3);
    ASSERT_EQ(d->entries.size(), 2u);
    EXPECT_EQ(d->entries.front().key, "B");
    EXPECT_EQ(d->entries.back().key, "A");
    delete d;
}

TEST(DictRead, BadLinesFailTheWholeReadWithTheirCode) {
    struct Case {
        const char* what;
        std::string text;
        int code;
        const char* message;
    } cases[] = {
        {"key and mnemonic only", "A\tINT_T\t1\nUNITS\tSTRING_T\n", DCT_FORMAT,
         "the format of an input line was incorrect"},
        {"key only", "UNITS\n", DCT_FORMAT, "the format of an input line was incorrect"},
        {"no key", "\tINT_T\t1\n", DCT_FORMAT, "the format of an input line was incorrect"},
        {"empty value", "K\tINT_T\t\n", DCT_FORMAT, "the format of an input line was incorrect"},
        {"unknown mnemonic", "K\tBYTE_T\t1\n", DCT_READ, "trouble reading from stream"},
        {"line of 133 characters", "K\tSTRING_T\t" + std::string(122, 'x') + "\n", DCT_READ,
         "trouble reading from stream"},
    };
    for (const Case& c : cases) {
        int code;
        DictZel* d = ReadText(c.text, &code);
        EXPECT_EQ(code, c.code) << c.what;
        EXPECT_EQ(d->Error(), c.code) << c.what;
        int v = 7;
        // Once in error, the dictionary returns 0 from getters and refuses further reads with the
        // stored code. `ErrorString` gives that code's text, after which `Error` reads DCT_OK.
        EXPECT_EQ(d->GetInt("A", v), 0) << c.what;  // a dictionary in error answers nothing
        std::istringstream more("B\tINT_T\t2\n");
        EXPECT_EQ(d->Read(&more), c.code) << c.what;  // and reads nothing more
        EXPECT_STREQ(d->ErrorString(), c.message) << c.what;
        EXPECT_EQ(d->Error(), DCT_OK) << c.what;  // reading the text reset it
        delete d;
    }
    int code;
    // 11 + 121 = 132 characters, the longest line accepted.
    DictZel* d = ReadText("K\tSTRING_T\t" + std::string(121, 'x') + "\n", &code);
    EXPECT_EQ(code, DCT_OK);  // 132 characters are allowed
    delete d;
}

TEST(DictNames, MnemonicsErrorTextsAndIndexedKeys) {
    EXPECT_STREQ(DictMnemonic(USHORT_T), "USHORT_T");
    // Type numbers outside the known range, above or below, give "UNKNOWN_TYPE!". `DictTypeOf`
    // matches mnemonics case-sensitively and answers -1 otherwise.
    EXPECT_STREQ(DictMnemonic(11), "UNKNOWN_TYPE!");
    EXPECT_STREQ(DictMnemonic(-1), "UNKNOWN_TYPE!");
    EXPECT_EQ(DictTypeOf("DOUBLE_T"), DOUBLE_T);
    EXPECT_EQ(DictTypeOf("double_t"), -1);
    EXPECT_STREQ(DictErrorText(DCT_OK), "OK");
    EXPECT_STREQ(DictErrorText(DCT_MNEMONIC), "unrecognized dictionary mnemonic");
    EXPECT_STREQ(DictErrorText(42), "unknown error");
    EXPECT_EQ(Concat_I("COMP_NAME", 2), "COMP_NAME_2");
    // Indices are joined to the key with underscores, in argument order.
    EXPECT_EQ(Concat_I_J("BUILD_RANGE_END_Z", 1, 3), "BUILD_RANGE_END_Z_1_3");
}

TEST(DictConnection, LooksUpPlainAndIndexedKeys) {
    dct_connection con;
    std::istringstream in("COMP_NAME_2\tSTRING_T\tbracket\nBUILD_RANGE_END_Z_1_3\tFLOAT_T\t0.75\n"
                          "NUM_COMPS\tUINT_T\t2\n");
    ASSERT_EQ(con.Read(&in), DCT_OK);
    std::string name;
    // The connection builds "COMP_NAME_2" from key and index and looks that up.
    EXPECT_EQ(con.rd("COMP_NAME", 2, name), 1);
    EXPECT_EQ(name, "bracket");
    float z = 0;
    EXPECT_EQ(con.rd("BUILD_RANGE_END_Z", 1, 3, z), 1);
    EXPECT_EQ(z, 0.75f);
    unsigned comps = 0;
    EXPECT_EQ(con.rd("NUM_COMPS", comps), 1);
    EXPECT_EQ(comps, 2u);
    char small[4];
    // The buffer form copies at most size - 1 characters and ends them with NUL: "bracket" into 4
    // bytes gives "bra".
    EXPECT_EQ(con.rd("COMP_NAME", 2, small, sizeof small), 1);
    EXPECT_STREQ(small, "bra");
    EXPECT_EQ(con.rd("COMP_NAME", 3, name), 0);
    // A null stream is refused with DCT_READ.
    EXPECT_EQ(con.Read(nullptr), DCT_READ);

    delete con.dict;
    con.dict = nullptr;
    // With no dictionary, `Error` answers DCT_UNKNOWN, reads fail with DCT_READ and lookups return
    // 0.
    EXPECT_EQ(con.Error(), DCT_UNKNOWN);
    std::istringstream again("A\tINT_T\t1\n");
    EXPECT_EQ(con.Read(&again), DCT_READ);
    EXPECT_EQ(con.rd("A", comps), 0);
}
