// Widget logic that needs no screen: the file name pattern matcher, the field
// character checks and unit validation, list storage (sorting, duplicates, growth,
// the walk over selected items), the item-default files, menu id search and the text
// of the error dialog.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "toolkit/filesel.h"
#include "toolkit/focus.h"
#include "toolkit/itemdefs.h"
#include "toolkit/libdir.h"
#include "toolkit/menu.h"
#include "base/smallbuf.h"
#include "toolkit/textedit.h"
#include "toolkit/textlist.h"
#include "toolkit/tkerrdlg.h"
#include "base/tkerrors.h"
#include "base/units.h"
#include "toolkit/window.h"

namespace {

// [SECTION] Pattern matcher

struct MatchCase {
    // Pattern text handed to ParseText, which turns it into the tokens MatchPattern walks.
    const char* pattern;
    const char* name;
    // The result MatchPattern is expected to give: 1 when the name matches the whole pattern, 0
    // when it does not.
    int expected;
};

// The table fixes the matcher's rules. Letters compare without regard to case, and '?' takes
// exactly one character. Sets list their members with no ranges, and an unclosed set runs to the
// end. A star followed by a set takes the first character that fits and never tries a later one,
// so '*[xy]z' fails on 'axaz'.
TEST(PatternMatcher, MatchesWithoutBacktrackingOrRegardToCase) {
    const MatchCase cases[] = {
        {"*.stl", "part.stl", 1},
        {"*.stl", "a.stl.stl", 1},   // a literal that ends the pattern ends the name
        {"*.stl", "part.STL", 1},    // names compare without regard to case
        {"*.stl", "counter.unitsmm.STL", 1},
        {"*.stl", "part.v2.stl", 1},
        {"*.STL", "part.stl", 1},
        {"*.stl", "part.stlx", 0},
        {"*.v", "tube.V", 1},
        {"*.v", "tube.vec", 0},
        {"[AB]x", "bx", 1},
        {"*[xy]Z", "aaXz", 1},
        {"*.stl", "part.slc", 0},
        {"*.stl", ".stl", 1},
        {"*", "anything", 1},
        {"*", "", 1},
        {"ab*", "ab", 1},            // a trailing star may match nothing
        {"ab*", "abc", 1},
        {"ab*", "a", 0},
        {"?x", "x", 0},              // "?" needs a character
        {"?x", "ax", 1},
        {"part?.[cs]*", "part1.slc", 1},
        {"part?.[cs]*", "part1.stl", 1},
        {"part?.[cs]*", "part12.stl", 0},
        {"part?.[cs]*", "part1.vec", 0},
        {"[abc]", "b", 1},
        {"[a-c]", "b", 0},           // no ranges: '-' is just a member
        {"[a-c]", "-", 1},
        {"*[xy]z", "aaxz", 1},
        {"*[xy]z", "axaz", 0},       // the first x is taken, then 'a' is not 'z'
        {"*?", "a", 0},              // "?" after a star is passed over and the star stays open
        {"[ab", "a", 1},             // an unclosed set runs to the end of the pattern
        {"abc", "abcd", 0},
        {"abc", "ab", 0},
        {"", "", 1},
        {"", "a", 0},
    };
    // Each pattern is parsed afresh into a full-size token array. The count ParseText returns
    // tells MatchPattern how many tokens to read, and the streamed pattern and name identify a
    // failing case.
    for (const MatchCase& c : cases) {
        PAT_TOKEN t[PAT_MAX_TOKENS];
        const int n = ParseText(c.pattern, t, PAT_MAX_TOKENS);
        EXPECT_EQ(MatchPattern(c.name, t, n), c.expected) << c.pattern << " on " << c.name;
    }
}

// With room for four tokens, 'ab?[xyz]*c' gives literal 'ab', any, set 'xyz' and star. The
// trailing 'c' would be a fifth token, so it is dropped and ParseText returns 4.
TEST(PatternMatcher, ParsesTokensAndStopsAtTheLimit) {
    PAT_TOKEN t[4];
    ASSERT_EQ(ParseText("ab?[xyz]*c", t, 4), 4);
    EXPECT_EQ(t[0].type, PT_LITERAL);
    EXPECT_STREQ(t[0].text, "ab");
    EXPECT_EQ(t[0].len, 2);
    EXPECT_EQ(t[1].type, PT_ANY);
    EXPECT_EQ(t[2].type, PT_SET);
    EXPECT_STREQ(t[2].text, "xyz");
    EXPECT_EQ(t[3].type, PT_STAR);  // "c" did not fit

    // A literal longer than a token holds is cut consistently (text and len agree).
    const std::string longName(80, 'q');
    // An 80-character literal is longer than one token's text can hold; both len and the stored
    // string are expected to stop at PAT_TEXT_MAX.
    PAT_TOKEN one[1];
    ASSERT_EQ(ParseText(longName.c_str(), one, 1), 1);
    EXPECT_EQ(one[0].len, PAT_TEXT_MAX);
    EXPECT_EQ(int(strlen(one[0].text)), PAT_TEXT_MAX);
}

// [SECTION] Field checks

struct CharCase {
    // The check under test; it returns 0 to accept c at pos after text, and nonzero to refuse it.
    TE_CHARVALID check;
    const char* name;
    const char* text;  // the field's text before the character
    char c;
    // Cursor index where c would go. The float and units checks look at the characters before it,
    // for example a sign is taken right after 'e'.
    int pos;
    bool accepted;
};

// Worked cases: 'real' with text '1' refuses 'e' at pos 1 because fewer than two characters come
// before it, while '1.5' takes 'e' at 3. Units text without a space refuses a space at pos 0 but
// takes one at pos 4, which splits the number from the unit word.
TEST(FieldChecks, CharactersByFieldType) {
    const CharCase cases[] = {
        {ASCII_CharValid, "ascii", "", 'a', 0, true},
        {ASCII_CharValid, "ascii", "", ' ', 0, true},
        {ASCII_CharValid, "ascii", "", 31, 0, false},
        {ASCII_CharValid, "ascii", "", 127, 0, false},
        {ASCII_CharValid, "ascii", "", char(0xE9), 0, false},
        {FNameCharValid, "fname", "", 'Z', 0, true},
        {FNameCharValid, "fname", "", '_', 0, true},
        {FNameCharValid, "fname", "", '/', 0, true},
        {FNameCharValid, "fname", "", '.', 0, true},
        {FNameCharValid, "fname", "", ' ', 0, false},
        {FNameCharValid, "fname", "", '*', 0, false},
        {FNWildCharValid, "wild", "", '*', 0, true},
        {FNWildCharValid, "wild", "", '[', 0, true},
        {FNWildCharValid, "wild", "", '?', 0, true},
        {FNWildCharValid, "wild", "", ';', 0, false},
        {IntCharValid, "int", "", '-', 0, true},
        {IntCharValid, "int", "", '+', 0, true},
        {IntCharValid, "int", "1", '-', 1, false},
        {IntCharValid, "int", "12", '7', 2, true},
        {IntCharValid, "int", "", 'a', 0, false},
        {IntCharValid, "int", "", '.', 0, false},
        {FloatCharValid, "real", "1", '.', 1, true},
        {FloatCharValid, "real", "1.5", '.', 3, false},
        {FloatCharValid, "real", "1.5", 'e', 3, true},
        {FloatCharValid, "real", "1", 'e', 1, false},      // an exponent needs two characters first
        {FloatCharValid, "real", "1.5e", '-', 4, true},
        {FloatCharValid, "real", "1.5e-3", 'e', 6, false},
        {FloatCharValid, "real", "1.5", '-', 3, false},
        {FloatCharValid, "real", "", '+', 0, true},
        {FloatCharValid, "real", "", 'x', 0, false},
        {UnitsCharValid, "units", "", ' ', 0, false},
        {UnitsCharValid, "units", "25.4", ' ', 4, true},
        {UnitsCharValid, "units", "25.4 ", 'M', 5, true},
        {UnitsCharValid, "units", "25.4 m", 'm', 6, true},
        {UnitsCharValid, "units", "25.4 mm", '.', 2, false},  // the number already has one
        {UnitsCharValid, "units", "25 mm", '.', 2, true},
        {UnitsCharValid, "units", "25.4", 'q', 4, false},
    };
    // The checks return 0 to accept, so comparing the result with zero gives the acceptance to
    // match against the case.
    for (const CharCase& c : cases)
        EXPECT_EQ(c.check(c.text, c.c, c.pos) == 0, c.accepted)
            << c.name << ": '" << c.c << "' at " << c.pos << " after \"" << c.text << "\"";
}

TEST(FieldChecks, UnitTextsAreValidatedAndCutBack) {
    // The unit words accepted below are looked up in the unit table, so the table is set before
    // the cases run.
    SetUnitTbl("in");
    struct {
        const char* text;
        bool valid;
        // The buffer as UnitsValid leaves it. It lower-cases a known unit word in place, and on a
        // bad tail it cuts the text back to the number and the space after it.
        const char* after;
    } cases[] = {
        {"25.4", true, "25.4"},
        {"25.4 MM", true, "25.4 mm"},   // the unit word is lower-cased in place
        {"  1 in", true, "  1 in"},
        {"25.4 furlongs", false, "25.4 "},
        {"25.4 mm x", false, "25.4 "},
        {"   ", false, "   "},
        {"mm", false, "mm"},
    };
    for (auto& c : cases) {
        // Every case text fits in 32 bytes; the buffer is refilled on each pass because UnitsValid
        // edits it.
        char buf[32];
        strcpy(buf, c.text);
        EXPECT_EQ(UnitsValid(buf) == 0, c.valid) << c.text;
        EXPECT_STREQ(buf, c.after) << c.text;
    }
}

// [SECTION] List storage

class ListStorage : public ::testing::Test {
protected:
    // The pool is initialised and the focus reset before each test, so every list starts from the
    // same small-block and focus state.
    void SetUp() override {
        SMBUF_Init();
        WM_ResetFocus();
    }
    // Every window made through List is freed here and the focus reset again, so no list outlives
    // its test.
    void TearDown() override {
        for (WINDOW* w : made) FreeWindow(w);
        WM_ResetFocus();
    }
    // Makes a list window of maxItems entries, each up to itemLen characters with the given TL_
    // flags. It records the window for TearDown and returns its list record.
    TK_LIST_DISPLAY* List(int flags, int maxItems = 5, int itemLen = 8) {
        WINDOW* w = MakeTextList(nullptr, 0, 0, 200, 100, maxItems, itemLen, 0, 0, 0, 1, flags);
        EXPECT_NE(w, nullptr);
        made.push_back(w);
        return TextListOf(w);
    }
    // Copies the first count item texts so a list's whole contents can be compared in one
    // expectation.
    static std::vector<std::string> Items(const TK_LIST_DISPLAY* l) {
        std::vector<std::string> v;
        for (int i = 0; i < l->count; i++) v.push_back(l->items[size_t(i)].text);
        return v;
    }
    // Windows to free at TearDown.
    std::vector<WINDOW*> made;
};

// The sorted list without duplicates starts with room for 3. It takes pear, apple and fig and
// refuses the second apple. It then has to grow for kiwi and date, ending with five items in
// ascending order.
TEST_F(ListStorage, SortsRefusesDuplicatesAndGrows) {
    TK_LIST_DISPLAY* up = List(TL_SORTUP | TL_NODUPS, 3);
    for (const char* t : {"pear", "apple", "fig", "apple", "kiwi", "date"}) AddTextItem(t, up);
    EXPECT_EQ(Items(up), (std::vector<std::string>{"apple", "date", "fig", "kiwi", "pear"}));
    // AddTextItem returns -1 when a duplicate is refused.
    EXPECT_EQ(AddTextItem("fig", up), -1);
    EXPECT_GE(up->maxItems, 5) << "full lists grow";

    // Descending order without TL_NODUPS keeps both 'b' entries.
    TK_LIST_DISPLAY* down = List(TL_SORTDOWN);
    for (const char* t : {"b", "c", "a", "b"}) AddTextItem(t, down);
    EXPECT_EQ(Items(down), (std::vector<std::string>{"c", "b", "b", "a"}));

    // An item length of 4 cuts 'second' and 'first' to four characters; inserting at index 0 puts
    // the new item before the existing one.
    TK_LIST_DISPLAY* plain = List(0, 5, 4);
    AddTextItem("second", plain);
    InsertTextItem("first", plain, 0);
    EXPECT_EQ(Items(plain), (std::vector<std::string>{"firs", "seco"})) << "cut to the item length";
}

// Deleting indices 2 through 3 ('c' and 'd') from a..e, with b and e selected, leaves a, b, e. The
// selections stay on b and e, now at indices 1 and 2.
TEST_F(ListStorage, DeletingKeepsSelectionsWithTheirItems) {
    TK_LIST_DISPLAY* l = List(TL_RANGE, 10);
    for (const char* t : {"a", "b", "c", "d", "e"}) AddTextItem(t, l);
    SelectItem(l->window, 1);
    SelectItem(l->window, 4);
    DeleteTextItems(2, 3, l, 0);
    EXPECT_EQ(Items(l), (std::vector<std::string>{"a", "b", "e"}));
    // FindSelectedItem gives the first selected index at or after its start argument: start 0
    // finds 1 and start 2 finds 2.
    EXPECT_EQ(FindSelectedItem(l->window, 0), 1);
    EXPECT_EQ(FindSelectedItem(l->window, 2), 2);

    // The walk over selected items visits each once, then starts again.
    char out[4];
    std::vector<std::string> walked;
    while (GetNextItemText(l->window, out, 3) == 0) walked.push_back(out);
    // GetNextItemText returns 0 for each selected item in turn. After b and e it returns nonzero
    // once, and the next call starts over at b.
    EXPECT_EQ(walked, (std::vector<std::string>{"b", "e"}));
    EXPECT_EQ(GetNextItemText(l->window, out, 3), 0);
    EXPECT_STREQ(out, "b");
}

// In a single-selection list, selecting index 2 drops index 0, and SelectAllItems leaves only that
// item selected. A start past the last item gives -1.
TEST_F(ListStorage, SingleSelectionKeepsOneItem) {
    TK_LIST_DISPLAY* l = List(TL_SINGLE, 10);
    for (const char* t : {"a", "b", "c"}) AddTextItem(t, l);
    SelectItem(l->window, 0);
    SelectItem(l->window, 2);
    SelectAllItems(l->window);
    EXPECT_EQ(FindSelectedItem(l->window, 0), 2);
    EXPECT_EQ(FindSelectedItem(l->window, 3), -1);
}

// [SECTION] Item defaults

TEST(ItemDefs, FilesOverrideByPositionWithSymbolicNames) {
    // Starts from the built-in values so nothing loaded by an earlier test leaks in.
    ResetItemDefs();
    // The defines map each entry to a symbolic name, and the values give each symbol its value.
    // SBIColor's symbol 'Missing' has no value, and ButFont's font file lies outside the font
    // folder.
    const std::string defs =
        "ButIColor = \"Face\"\nButIPat = \"Odd\"\nCBIPat = \"Dots\"\nTitleHt = \"Tall\"\nSBIColor = \"Missing\"\n"
        "ButFont = \"Escape\"\n";
    const std::string values = "Face = \"0x123456\"\nOdd = \"11\"\nDots = \"3\"\nTall = \"30\"\n"
                               "Escape = (\"../../evil\", \"-misc-fixed-*\")\n";
    // Standard error is captured to check which entries are reported as falling back to their
    // defaults.
    testing::internal::CaptureStderr();
    EXPECT_EQ(InitItemDefsFromMemory(defs.data(), long(defs.size()), values.data(), long(values.size())), 0);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(IDEF(ID_ButIColor), 0x123456);
    // The value 11 is one past the allowed pattern range.
    EXPECT_EQ(IDEF(ID_ButIPat), 0) << "patterns outside 0..10 become 0";
    EXPECT_EQ(IDEF(ID_CBIPat), 3);
    EXPECT_EQ(IDEF(ID_TitleHt), 30);
    EXPECT_EQ(IDEF(ID_SBIColor), 0xC8C8C8) << "a name without a value keeps the built-in";
    EXPECT_NE(err.find("Using default for: SBIColor\n"), std::string::npos);
    EXPECT_EQ(err.find("TextFont1\n"), std::string::npos) << "fonts are not reported";
    EXPECT_EQ(IDEF(ID_ButFont), 0) << "a font file outside the font folder is refused";
    EXPECT_NE(err.find("Using default for: ButFont\n"), std::string::npos);

    testing::internal::CaptureStderr();
    // When neither file opens, InitItemDefs returns 1 and prints a single line rather than one per
    // entry.
    EXPECT_EQ(InitItemDefs("/nonexistent/Settings.dat", "/nonexistent/Defines.dat", nullptr), 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Using default colors\n");
    // Puts the built-in values back for later tests.
    ResetItemDefs();
}

TEST(ItemDefs, ShippedFilesGiveEveryEntryAValue) {
    ResetItemDefs();
    const std::string lib = std::string(KELMO_SOURCE_DIR) + "/lib/";
    // The library folder is set so the font entries in the shipped files can be found; empty
    // standard error then means no entry fell back.
    TK_SetLibDir(lib.c_str());
    ITEM_DEF* table = nullptr;
    testing::internal::CaptureStderr();
    EXPECT_EQ(InitItemDefs((lib + "Settings.dat").c_str(), (lib + "Defines.dat").c_str(), &table), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    ASSERT_NE(table, nullptr);
    // Each row of the returned table holds its own index, and its value equals what IDEF returns
    // for that index.
    for (int i = 0; i < TK_NUM_IDEFS; i++) {
        EXPECT_EQ(table[i].index, i);
        EXPECT_EQ(table[i].value, IDEF(i)) << "the table handed back is the one IDEF reads";
    }
    // Every font entry resolves to a font number above 0.
    for (int id : {ID_ButFont, ID_TLFont, ID_MenuMainFont, ID_TitleFont}) EXPECT_GT(IDEF(id), 0) << id;
    ResetItemDefs();
}

// [SECTION] Menus and the error text

TEST(Menus, FindMenuIdLooksOneSubmenuLevelDeep) {
    SMBUF_Init();
    // Builds 'File' (10) with the submenu 'one' (20). That submenu holds 'more' (21), whose own
    // submenu 'deep' (30) lies two levels below the bar.
    TK_ITEM* deep = AddMenuItem(nullptr, "deep", 0, nullptr, 30, nullptr, nullptr, nullptr);
    TK_ITEM* sub = AddMenuItem(nullptr, "one", 0, nullptr, 20, nullptr, nullptr, nullptr);
    AddMenuItem(sub, "more", 0, nullptr, 21, nullptr, deep, nullptr);
    TK_ITEM* top = AddMenuItem(nullptr, "File", 0, nullptr, 10, nullptr, sub, nullptr);
    // AddMenuItem writes the new item's starting flags here, and SetMenuItemStatus later writes to
    // the same place.
    int16_t status = -1;
    AddMenuItem(top, "Quit", MI_DISABLED | MI_MARKED, &status, 11, nullptr, nullptr, nullptr);
    EXPECT_EQ(status, MI_DISABLED | MI_MARKED);
    // FindMenuId is expected to search the bar's items and their direct submenus, finding 21 but
    // not 30.
    WINDOW* bar = MakeMenu(MT_BAR, nullptr, top, nullptr, nullptr, 0);
    ASSERT_NE(bar, nullptr);
    TK_MENU* m = MenuOf(bar);
    EXPECT_EQ(FindMenuId(m, 11)->text, std::string("Quit"));
    EXPECT_EQ(FindMenuId(m, 21)->text, std::string("more"));
    EXPECT_EQ(FindMenuId(m, 30), nullptr);
    EXPECT_EQ(FindMenuItem(m, "File"), top);
    SetMenuItemStatus(FindMenuId(m, 11), 0);
    EXPECT_EQ(status, 0);
    FreeWindow(bar);  // frees the items and the submenu windows
}

// The dialog shows the text standard error gets: message first, the code after it.
TEST(ErrorDialog, TextLeadsWithTheMessageAndEndsWithTheCode) {
    // Each call writes the formatted report into out; the checks look at its leading text or at
    // the whole line.
    char out[256];
    TK_FormatError(ERR_WM_ADDED_TWICE, nullptr, nullptr, 0, out, sizeof out);
    EXPECT_EQ(std::string(out).rfind("Window already added, attempt to add window multiple times (error ", 0), 0u) << out;
    // Code 7 has no message of its own, so it is shown as unknown at warning level, module 0,
    // number 7.
    TK_FormatError(7, nullptr, nullptr, 0, out, sizeof out);
    EXPECT_STREQ(out, "Unknown report (warning 0.7)");
    // With detail, function and line given, the detail follows the message after a comma, and the
    // function and line go inside the parentheses after the code.
    TK_FormatError(ERR_TK_FIELD_RANGE, "10", "CheckField", 88, out, sizeof out);
    char expected[256];
    snprintf(expected, sizeof expected, "Field Entry OUT OF RANGE, 10 (error %d.%d in CheckField, line 88)",
             EMF_Module(ERR_TK_FIELD_RANGE), EMF_Number(ERR_TK_FIELD_RANGE));
    EXPECT_STREQ(out, expected);
    TK_FormatError(ERR_SMBUF_TWICE, nullptr, nullptr, 0, out, sizeof out);
    EXPECT_EQ(std::string(out).rfind("Attempt to free previously freed smbuf block (fatal error ", 0), 0u) << out;
    TK_FormatError(ERR_TK_FIELD_RANGE, "10", "CheckField", 88, out, sizeof out);
    char same[256];
    // The dialog's text and EMF_FormatReport's result must be the same for the same report.
    EXPECT_STREQ(out, EMF_FormatReport(ERR_TK_FIELD_RANGE, "10", "CheckField", 88, same, sizeof same));
}

}  // namespace
