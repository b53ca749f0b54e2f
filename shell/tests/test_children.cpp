#include <gtest/gtest.h>

#include <dirent.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "shell/children.h"
#include "shell/main.h"

namespace {
// A folder on PATH holding fake programs that record their arguments.
struct FakePrograms {
    std::string dir = std::string(KELMO_TEST_OUT_DIR) + "/bin-" +
                      ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::string oldPath = getenv("PATH") ? getenv("PATH") : "";
    FakePrograms() {
        mkdir(dir.c_str(), 0755);
        // Programs left by an earlier run would be found too.
        if (DIR* d = opendir(dir.c_str())) {
            while (dirent* e = readdir(d))
                if (e->d_name[0] != '.') unlink((dir + "/" + e->d_name).c_str());
            closedir(d);
        }
    }
    ~FakePrograms() {
        setenv("PATH", oldPath.c_str(), 1);
        // The reaping handler would take the children of the tests after these.
        signal(SIGCHLD, SIG_DFL);
    }
    // held: the program waits until Release() before it ends.
    void Add(const std::string& name, int exitStatus = 0, bool held = false) {
        std::string p = dir + "/" + name;
        if (held) mkfifo((dir + "/go").c_str(), 0600);
        std::ofstream(p) << "#!/bin/sh\nprintf '%s\\n' \"$0\" \"$@\" > '" << dir << "/" << name << ".args'\n"
                         << (held ? "read x < '" + dir + "/go'\n" : "") << "exit " << exitStatus << "\n";
        chmod(p.c_str(), 0755);
    }
    void Release() { std::ofstream(dir + "/go") << "go\n"; }
    std::string Args(const std::string& name) {
        std::ifstream f(dir + "/" + name + ".args");
        return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    }
    // A program that is found in PATH but whose exec fails (its interpreter is missing).
    void AddBroken(const std::string& name) {
        std::string p = dir + "/" + name;
        std::ofstream(p) << "#!/nonexistent/interpreter\n";
        chmod(p.c_str(), 0755);
    }
    void Only() { setenv("PATH", dir.c_str(), 1); }
};

void WaitForSlot(int slot) {
    for (int i = 0; i < 1000 && all_my_children[slot] != 0; i++) usleep(10000);
}
}  // namespace

TEST(Children, PathLookupRefusesMissingAndNonExecutableEntries) {
    FakePrograms f;
    f.Add("tool");
    std::ofstream(f.dir + "/plain") << "data";
    f.Only();
    EXPECT_EQ(inpath("tool"), 1);
    EXPECT_EQ(inpath("plain"), 0);
    EXPECT_EQ(inpath("absent"), 0);
    setenv("PATH", std::string(1100, 'x').c_str(), 1);
    EXPECT_EQ(inpath("tool"), 0);
}

TEST(Children, HelpBrowserGetsThePageAsOneArgumentAndIsReapedWhenItEnds) {
    FakePrograms f;
    f.Add("xdg-open", 0, true);
    f.Only();
    InstallChildHandler();
    std::string page = std::string(KELMO_TEST_OUT_DIR) + "/help page; rm -rf x.html";
    std::ofstream(page) << "<html></html>";
    all_my_children[0] = 0;
    ASSERT_EQ(StartHelpBrowser(page), HELP_STARTED);
    EXPECT_NE(all_my_children[0], 0);  // recorded while it runs
    f.Release();
    WaitForSlot(0);
    EXPECT_EQ(all_my_children[0], 0);
    EXPECT_EQ(f.Args("xdg-open"), f.dir + "/xdg-open\n" + page + "\n");
    EXPECT_EQ(StartHelpBrowser(page + ".missing"), HELP_MISSING_FILE);
    all_my_children[0] = 12345;  // still running
    EXPECT_EQ(StartHelpBrowser(page), HELP_ALREADY_RUNNING);
    all_my_children[0] = 0;
    setenv("PATH", "/nonexistent", 1);
    EXPECT_EQ(StartHelpBrowser(page), HELP_NO_BROWSER);
}

TEST(Children, ShellWindowIsATerminalWithTitleAndGeometry) {
    FakePrograms f;
    f.Add("xterm");
    f.Only();
    InstallChildHandler();
    ASSERT_EQ(StartShellWindow(), 0);
    WaitForSlot(1);
    EXPECT_EQ(all_my_children[1], 0);
    EXPECT_EQ(f.Args("xterm"), f.dir + "/xterm\n-T\nQuillon - UNIX window\n-geometry\n80x40+200+200\n");
    setenv("PATH", "/nonexistent", 1);
    EXPECT_EQ(StartShellWindow(), 1);
}

// A program that is found but cannot be run counts as missing, and the next candidate
// is tried; the failure is known when the call returns, not later through SIGCHLD.
TEST(Children, ProgramsThatCannotBeExecutedCountAsMissing) {
    FakePrograms f;
    f.AddBroken("xdg-open");
    f.AddBroken("xterm");
    f.Only();
    InstallChildHandler();
    std::string page = std::string(KELMO_TEST_OUT_DIR) + "/broken-browser.html";
    std::ofstream(page) << "<html></html>";
    all_my_children[0] = all_my_children[1] = 0;
    EXPECT_EQ(StartHelpBrowser(page), HELP_NO_BROWSER);
    EXPECT_EQ(all_my_children[0], 0);
    EXPECT_EQ(StartShellWindow(), SHELL_NO_TERMINAL);
    EXPECT_EQ(all_my_children[1], 0);

    f.Add("firefox");
    f.Add("uxterm");
    EXPECT_EQ(StartHelpBrowser(page), HELP_STARTED);
    EXPECT_EQ(StartShellWindow(), SHELL_STARTED);
    WaitForSlot(0);
    WaitForSlot(1);
    EXPECT_EQ(f.Args("firefox"), f.dir + "/firefox\n" + page + "\n");
    EXPECT_NE(f.Args("uxterm"), "");

    // The messages name the programs looked for.
    EXPECT_NE(BrowserNames().find("xdg-open"), std::string::npos);
    EXPECT_NE(TerminalNames().find("xterm"), std::string::npos);
}
