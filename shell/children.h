// children.h - the two programs Kelmo may start for the user: a shell window (a
// terminal emulator) and the help browser, with their bookkeeping.
//
// Programs are found in PATH and started with argument vectors (never through a
// shell). all_my_children (main.h) holds their process ids: [0] help browser,
// [1] shell window; the SIGCHLD handler clears a slot when its child ends.
// Depends on: main.h (all_my_children).
#pragma once

#include <string>
#include <vector>

// 1 when name is an executable file in one of PATH's directories.
int inpath(const char* name);

enum { SHELL_STARTED = 0, SHELL_NO_TERMINAL, SHELL_FORK_FAILED };
// The shell window: a terminal emulator found on the system, titled
// "Quillon - UNIX window", 80 columns by 40 lines at (200, 200). Records the child
// in all_my_children[1]. A program that is found but cannot be run (its exec fails)
// counts as missing and the next one is tried. Failures also go to standard error;
// the caller tells the user.
int StartShellWindow();
// The programs tried, as "a, b or c", for messages.
std::string TerminalNames();
std::string BrowserNames();

enum {
    HELP_STARTED = 0, HELP_MISSING_FILE, HELP_ALREADY_RUNNING, HELP_NO_BROWSER, HELP_FORK_FAILED,
};
// The help browser on the page at path: the desktop's opener or a browser found in
// PATH (one whose exec fails counts as missing). Records the child in
// all_my_children[0].
int StartHelpBrowser(const std::string& path);
// The help page under the library directory.
std::string HelpPagePath();

// Installs DoneChild; "signal failed" on standard error when that fails.
void InstallChildHandler();
