#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/tkerrors.h"
#include "base/tests/report_capture.h"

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

// The message and its detail lead; the code, for tracing, follows in parentheses.
// The recorded message is what every reporter shows (the stream reporter adds a newline).
TEST(FormatReport, LeadsWithTheMessageAndDetailThenTheCode) {
    struct Case {
        int code;
        const char* text;
        const char* file;
        int line;
        const char* expected;
    } cases[] = {
        {0x210004, "part.stl", "STLFileType", 12,
         "Unable to open stl file for read, part.stl (error 8.4 in STLFileType, line 12)"},
        {0x11000E, "lotwarden.cnf", "main", 217,
         "Error reading configuration file, lotwarden.cnf (error 4.14 in main, line 217)"},
        {0x80009, nullptr, nullptr, 0, "Current Window Stack overflow (warning 2.9)"},
        {0x80009, "", "Push", 0, "Current Window Stack overflow (warning 2.9 in Push)"},
        {7, nullptr, nullptr, 0, "Unknown report (warning 0.7)"},
        {7, "tube.slc", nullptr, 0, "tube.slc (warning 0.7)"},
        {0xF20002, nullptr, nullptr, 0, "Unknown report (fatal error 60.2)"},
    };
    for (const Case& c : cases) {
        ReportCapture capture;
        EMF_Raise(c.code, c.text, c.file, c.line);
        ASSERT_EQ(capture.Codes(), std::vector<int>{c.code});
        EXPECT_EQ(capture.reports[0].detail, c.text ? c.text : "");
        EXPECT_EQ(capture.reports[0].message, c.expected);
    }
}

// Without a front end's reporter nothing is printed and nothing ends the process, a
// fatal code included; the last report and the count stay for whoever asks.
TEST(DefaultReporter, KeepsTheLastReportAndPrintsNothing) {
    EXPECT_EQ(errorFunc, &EMF_KeepReport);
    const int before = EMF_ReportCount();
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    EMF_REPORT(0x210004, "part.stl");
    EMF_Raise(0xF20002, "pool", "SB_Alloc", 40);
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, "");
    EXPECT_EQ(out, "");
    EXPECT_EQ(EMF_ReportCount(), before + 2);
    EXPECT_STREQ(EMF_LastReport(), "pool (fatal error 60.2 in SB_Alloc, line 40)");

    // A replaced reporter takes the reports; null puts the default back.
    {
        ReportCapture capture;
        EMF_REPORT(0x80009, nullptr);
        EXPECT_EQ(capture.Codes(), std::vector<int>{0x80009});
    }
    EXPECT_EQ(EMF_ReportCount(), before + 2);
    EMF_SetErrorHandler([](int, const char*, const char*, int) {});
    EMF_SetErrorHandler(nullptr);
    EXPECT_EQ(errorFunc, &EMF_KeepReport);
    EMF_REPORT(0x80009, "again");
    EXPECT_EQ(EMF_ReportCount(), before + 3);
    EXPECT_EQ(std::string(EMF_LastReport()).rfind("Current Window Stack overflow, again (warning 2.9 in TestBody, line ", 0),
              0u)
        << EMF_LastReport();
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
