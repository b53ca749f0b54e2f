#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "base/tkerrors.h"

// Stands in for the modules' own tables, which live above this layer.
static constexpr ERROR_ENTRY testModuleTable[] = {
    {0x200000, "stl file acess module"},
    {0x210004, "Unable to open stl file for read"},
    {0x11000e, "Error reading configuration file"},
    {0x80009, "Current Window Stack overflow"},
    {0x1e0001, "Non-Sequential Attribute in aTable"},
    {0, nullptr},
};
static const bool testTableRegistered = EMF_AddErrorTable(testModuleTable);

static std::string ReportToLog(int code, const char* text, const char* file, int line) {
    // ctest runs each case as its own process, in parallel: one log file per case.
    std::string path = std::string(KELMO_TEST_OUT_DIR) + "/errlog_" +
                       ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".txt";
    remove(path.c_str());
    EMF_SetErrorLog(path.c_str(), 'w');
    EMF_StdErr(code, text, file, line);
    EMF_SetErrorLog("", 0);
    std::string out;
    if (FILE* f = fopen(path.c_str(), "r")) {
        char buf[512];
        while (fgets(buf, sizeof buf, f)) out += buf;
        fclose(f);
    }
    return out;
}

// The message and its detail lead; the code, for tracing, follows in parentheses.
TEST(StdErrReporter, LeadsWithTheMessageAndDetailThenTheCode) {
    struct Case {
        int code;
        const char* text;
        const char* file;
        int line;
        const char* expected;
    } cases[] = {
        {0x210004, "part.stl", "STLFileType", 12,
         "Unable to open stl file for read, part.stl (error 8.4 in STLFileType, line 12)\n"},
        {0x11000E, "lotwarden.cnf", "main", 217,
         "Error reading configuration file, lotwarden.cnf (error 4.14 in main, line 217)\n"},
        {0x80009, nullptr, nullptr, 0, "Current Window Stack overflow (warning 2.9)\n"},
        {0x80009, "", "Push", 0, "Current Window Stack overflow (warning 2.9 in Push)\n"},
        {7, nullptr, nullptr, 0, "Unknown report (warning 0.7)\n"},
        {7, "tube.slc", nullptr, 0, "tube.slc (warning 0.7)\n"},
    };
    for (const Case& c : cases) EXPECT_EQ(ReportToLog(c.code, c.text, c.file, c.line), c.expected);
}

static int fatalSeen = 0;
TEST(StdErrReporter, FatalCodeEndsThroughTheFatalHookWarningDoesNot) {
    fatalSeen = 0;
    EMF_SetFatalHook([](int code) { fatalSeen = code; });
    ReportToLog(0x80009, nullptr, nullptr, 0);
    EXPECT_EQ(fatalSeen, 0);
    std::string out = ReportToLog(0x60002, nullptr, nullptr, 0);
    EXPECT_EQ(fatalSeen, 0x60002);
    EXPECT_NE(out.find("(fatal error 1.2)"), std::string::npos) << out;
    EMF_SetFatalHook(nullptr);
}

TEST(ErrorTable, ModuleTablesAnswerByFullCodeAndASetTableComesFirst) {
    ASSERT_TRUE(testTableRegistered);
    EXPECT_TRUE(EMF_AddErrorTable(testModuleTable));  // a second registration is harmless
    EXPECT_STREQ(EMF_LookupText(0x200000), "stl file acess module");
    EXPECT_EQ(EMF_LookupText(0x10004), nullptr);   // same number, other module
    EXPECT_EQ(EMF_LookupText(0x1d0001), nullptr);  // the fatal code is 0x1e0001
    EXPECT_STREQ(EMF_LookupText(0x1e0001), "Non-Sequential Attribute in aTable");

    static constexpr ERROR_ENTRY own[] = {{0x210004, "own text"}, {0, nullptr}};
    EMF_SetErrorTable(own);
    EXPECT_STREQ(EMF_LookupText(0x210004), "own text");
    EXPECT_STREQ(EMF_LookupText(0x80009), "Current Window Stack overflow");
    EMF_SetErrorTable(nullptr);
    EXPECT_STREQ(EMF_LookupText(0x210004), "Unable to open stl file for read");
}
