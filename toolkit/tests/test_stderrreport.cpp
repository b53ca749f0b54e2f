// The stream reporter: the report's line in the error log or on standard error, what
// a fatal code does, and the dialog reporter falling back on it without a window.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "base/tkerrors.h"
#include "toolkit/stderrreport.h"
#include "toolkit/tkerrdlg.h"
#include "toolkit/window.h"

namespace {

constexpr ERROR_ENTRY streamTestTable[] = {
    {0x210004, "Unable to open stl file for read"},
    {0x80009, "Current Window Stack overflow"},
    {0, nullptr},
};
const bool streamTableRegistered = EMF_AddErrorTable(streamTestTable);

// ctest runs each case as its own process, in parallel: one log file per case.
std::string LogPath() {
    return std::string(KELMO_TEST_OUT_DIR) + "/errlog_" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".txt";
}

std::string ReadLog(const std::string& path) {
    std::string out;
    if (FILE* f = fopen(path.c_str(), "r")) {
        char buf[512];
        while (fgets(buf, sizeof buf, f)) out += buf;
        fclose(f);
    }
    return out;
}

// Reports through `reporter` with the log set to a fresh file; the file's text.
std::string ReportToLog(ERROR_FUNC reporter, int code, const char* text, const char* file, int line) {
    const std::string path = LogPath();
    remove(path.c_str());
    EXPECT_EQ(EMF_SetErrorLog(path.c_str(), 'w'), 0);
    reporter(code, text, file, line);
    EMF_SetErrorLog("", 0);
    return ReadLog(path);
}

}  // namespace

// Each report is one line: exactly EMF_FormatReport's text and a newline, appended.
TEST(StreamReporter, WritesTheFormattedReportAsOneLine) {
    ASSERT_TRUE(streamTableRegistered);
    struct Case {
        int code;
        const char* text;
        const char* file;
        int line;
        const char* expected;
    } cases[] = {
        {0x210004, "part.stl", "STLFileType", 12,
         "Unable to open stl file for read, part.stl (error 8.4 in STLFileType, line 12)\n"},
        {0x80009, "", "Push", 0, "Current Window Stack overflow (warning 2.9 in Push)\n"},
        {7, "tube.slc", nullptr, 0, "tube.slc (warning 0.7)\n"},
    };
    for (const Case& c : cases) EXPECT_EQ(ReportToLog(EMF_StdErr, c.code, c.text, c.file, c.line), c.expected);

    const std::string path = LogPath();
    EMF_SetErrorLog(path.c_str(), 'w');
    EMF_StdErr(0x80009, "one", nullptr, 0);
    EMF_SetErrorLog(path.c_str(), 'a');  // appending keeps what is there
    EMF_StdErr(0x80009, "two", nullptr, 0);
    EMF_SetErrorLog("", 0);
    EXPECT_EQ(ReadLog(path),
              "Current Window Stack overflow, one (warning 2.9)\nCurrent Window Stack overflow, two (warning 2.9)\n");

    // Without a log, or when the log cannot be opened: standard error.
    for (const char* log : {"", "/nonexistent/dir/errlog.txt"}) {
        EMF_SetErrorLog(log, 0);
        testing::internal::CaptureStderr();
        EMF_StdErr(0x210004, "part.stl", nullptr, 0);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "Unable to open stl file for read, part.stl (error 8.4)\n")
            << log;
    }
    EMF_SetErrorLog("", 0);
}

static int fatalSeen = 0;
TEST(StreamReporter, FatalCodeEndsThroughTheFatalHookWarningDoesNot) {
    fatalSeen = 0;
    EMF_SetFatalHook([](int code) { fatalSeen = code; });
    ReportToLog(EMF_StdErr, 0x80009, nullptr, nullptr, 0);
    EXPECT_EQ(fatalSeen, 0);
    std::string out = ReportToLog(EMF_StdErr, 0x60002, nullptr, nullptr, 0);
    EXPECT_EQ(fatalSeen, 0x60002);
    EXPECT_NE(out.find("(fatal error 1.2)"), std::string::npos) << out;
    EMF_SetFatalHook(nullptr);
}

TEST(StreamReporterDeathTest, FatalCodeWithoutAHookEndsTheProcessWithTheCode) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(EMF_StdErr(0xF20002, "pool", nullptr, 0), testing::ExitedWithCode(0xF20002 & 0xff),
                "^pool \\(fatal error 60\\.2\\)\n$");
}

// Before the program window exists the dialog reporter writes the report to the
// stream, and a fatal code does not end the process.
TEST(StreamReporter, DialogReporterWithoutAWindowWritesToTheStream) {
    WINDOW* savedRoot = rootWindow;
    rootWindow = nullptr;
    fatalSeen = 0;
    EMF_SetFatalHook([](int code) { fatalSeen = code; });
    EXPECT_EQ(ReportToLog(TK_ErrorHandler, 0x210004, "part.stl", "STLFileType", 12),
              "Unable to open stl file for read, part.stl (error 8.4 in STLFileType, line 12)\n");
    EXPECT_EQ(ReportToLog(TK_ErrorHandler, 0xF20002, nullptr, nullptr, 0), "Unknown report (fatal error 60.2)\n");
    EXPECT_EQ(fatalSeen, 0);
    EMF_SetFatalHook(nullptr);
    rootWindow = savedRoot;
}
