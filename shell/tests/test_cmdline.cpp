// The command line as a user meets it: --help and the manual page against the
// parser's own switch table, --version, and -geometry.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "shell/main.h"

namespace {
struct RunOutcome {
    int status;
    std::string out;
};

// The real program with args, standard output captured (standard error dropped).
RunOutcome RunKelmo(const std::string& args) {
    // One output file per test, named after it; later calls in the same test overwrite it, which
    // works because each run is read back before the next one starts.
    const std::string out = std::string(KELMO_TEST_OUT_DIR) + "/cmdline." +
                            ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".txt";
    // DISPLAY is unset so no window can open, and ZELLIBDIR points at the source tree's lib. args
    // reaches the shell unquoted, so "-geometry 12x" arrives as two arguments. Standard output
    // goes to the file and standard error is discarded.
    const std::string cmd = "env -u DISPLAY ZELLIBDIR='" KELMO_SOURCE_DIR "/lib' '" KELMO_BIN "' " + args + " >'" +
                            out + "' 2>/dev/null";
    const int st = system(cmd.c_str());
    std::ifstream f(out);
    // system returns a wait status: this gives the exit code when the program exited normally and
    // -1 when it ended any other way.
    return RunOutcome{WIFEXITED(st) ? WEXITSTATUS(st) : -1,
               std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>())};
}

// The manual page with troff's escaped minus signs as plain ones.
std::string ManPage() {
    std::ifstream f(KELMO_SOURCE_DIR "/shell/desktop/kelmo.1");
    std::string s((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    // Each pass erases the backslash of the first "\-" still left, so "\-\-help" becomes "--help"
    // after two passes.
    for (size_t p; (p = s.find("\\-")) != std::string::npos;) s.erase(p, 1);
    return s;
}

// name followed by something that cannot continue a switch name ("-i" is not "-in").
bool MentionsSwitch(const std::string& text, const std::string& name) {
    for (size_t p = text.find(name); p != std::string::npos; p = text.find(name, p + 1)) {
        // A match at the very start or end of the text counts as bounded by a space. Searching for
        // "-i": in "use -i now" it is found; in "-in" the next character is 'n', and in "--i" the
        // one before is '-', so both are skipped and the search resumes at p + 1.
        const char before = p ? text[p - 1] : ' ', after = p + name.size() < text.size() ? text[p + name.size()] : ' ';
        if (!isalnum((unsigned char)before) && before != '-' && !isalnum((unsigned char)after) && after != '-')
            return true;
    }
    return false;
}
}  // namespace

TEST(CommandLine, HelpAndTheManualPageNameEverySwitchOfTheParser) {
    const RunOutcome help = RunKelmo("--help");
    EXPECT_EQ(help.status, 0);
    const std::string man = ManPage();
    ASSERT_FALSE(man.empty()) << "shell/desktop/kelmo.1 not found";
    for (size_t i = 0; i < kStartupSwitchCount; i++) {
        const STARTUP_SWITCH& s = kStartupSwitches[i];
        // In help: the name with its argument, then its help line.
        std::string head = std::string(s.name) + (s.argument ? std::string(" ") + s.argument : "");
        // A help entry is two spaces, the name, the argument if any, then a space. A switch whose
        // name is the start of a longer one therefore is not found inside that longer name.
        const size_t at = help.out.find("  " + head + " ");
        EXPECT_NE(at, std::string::npos) << head << " missing from --help:\n" << help.out;
        if (at != std::string::npos) {
            // If the entry is on a last line with no newline, find gives npos and substr takes the
            // rest of the output.
            const std::string line = help.out.substr(at, help.out.find('\n', at) - at);
            EXPECT_NE(line.find(s.help), std::string::npos) << line;
        }
        EXPECT_TRUE(MentionsSwitch(man, s.name)) << s.name << " missing from kelmo.1";
    }
    EXPECT_TRUE(MentionsSwitch(man, "--help") && MentionsSwitch(man, "--version"));
}

TEST(CommandLine, VersionHelpAndUsageExitStatus) {
    const RunOutcome version = RunKelmo("--version");
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, std::string("Kelmo ") + releaseNum + "\n");
    // Help wins over anything else on the line, even a switch that would be a usage error.
    const RunOutcome help = RunKelmo("-query --help -bogus");
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("usage: kelmo"), std::string::npos) << help.out;
    EXPECT_EQ(RunKelmo("-bogus").status, EXIT_USAGE);
    // A geometry the parser refuses ends the program with EXIT_USAGE, just as an unknown switch
    // does.
    EXPECT_EQ(RunKelmo("-geometry 12x").status, EXIT_USAGE);
}

// Sizes accept x or X. A place needs both offsets, each with a + sign. Zero width, a missing
// height, minus offsets and trailing text are all refused.
TEST(CommandLine, GeometryTakesSizePlaceOrBoth) {
    struct Case {
        const char* text;
        bool ok, hasSize, hasPlace;
        int w, h, x, y;
    } cases[] = {
        {"900x700", true, true, false, 900, 700, 0, 0},
        {"+20+30", true, false, true, 0, 0, 20, 30},
        {"1000X800+5+0", true, true, true, 1000, 800, 5, 0},
        {"", false, false, false, 0, 0, 0, 0},
        {"900", false, false, false, 0, 0, 0, 0},
        {"900x", false, false, false, 0, 0, 0, 0},
        {"0x700", false, false, false, 0, 0, 0, 0},
        {"900x700+5", false, false, false, 0, 0, 0, 0},
        {"900x700-5-5", false, false, false, 0, 0, 0, 0},
        {"900x700+5+5junk", false, false, false, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        // g starts zeroed for each case. For a refused text only the result is checked; w,h and
        // x,y are compared only when the matching flag is set.
        WINDOW_GEOMETRY g{};
        EXPECT_EQ(ParseGeometry(c.text, &g), c.ok) << c.text;
        if (!c.ok) continue;
        EXPECT_EQ(g.hasSize, c.hasSize) << c.text;
        EXPECT_EQ(g.hasPlace, c.hasPlace) << c.text;
        if (c.hasSize) {
            EXPECT_EQ(g.w, c.w) << c.text;
            EXPECT_EQ(g.h, c.h) << c.text;
        }
        if (c.hasPlace) {
            EXPECT_EQ(g.x, c.x) << c.text;
            EXPECT_EQ(g.y, c.y) << c.text;
        }
    }
}

TEST(CommandLine, ScaleComesFromTheSwitchThenTheEnvironmentThenTheScreen) {
    struct Case {
        float fromSwitch;
        const char* env;
        double dpi;
        float expect;
    } cases[] = {
        {0, nullptr, 0, 1.0f},     {1.5f, "2", 192, 1.5f},  {0, "2", 144, 2.0f},    {0, "", 144, 1.5f},
        {0, "x", 144, 1.5f},       {0, "9", 0, 1.0f},       {0, "1.25x", 0, 1.0f},  {0, nullptr, 96, 1.0f},
        {0, nullptr, 1000, 1.0f},  {0, "0.75", 192, 0.75f},
    };
    // The expected values take the switch when it is nonzero, else a usable environment value,
    // else dpi / 96 (144 gives 1.5, 96 gives 1.0). An empty, non-numeric or refused environment
    // value falls through to the screen, and dpi 0 or 1000 gives 1.0.
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(StartupScale(c.fromSwitch, c.env, c.dpi), c.expect)
            << c.fromSwitch << " " << (c.env ? c.env : "(unset)") << " " << c.dpi;
    // Values the switch refuses are usage errors; they do not fall back to the environment or the
    // screen.
    EXPECT_EQ(RunKelmo("-scale 5").status, EXIT_USAGE);
    EXPECT_EQ(RunKelmo("-scale big").status, EXIT_USAGE);
}
