// children.cpp - starting the shell window and the help browser, and reaping them.
#include "shell/children.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "shell/main.h"

// [SECTION] Finding programs
// 1 when dir holds an executable regular file called name.
static int findtarget(const char* dir, const char* name) {
    std::string p = std::string(dir) + "/" + name;
    struct stat st;
    return stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(p.c_str(), X_OK) == 0;
}

// Full path of name found through PATH, or empty.
static std::string FindInPath(const char* name) {
    const char* path = getenv("PATH");
    if (!path) {
        fprintf(stderr, "PATH not found\n");
        return "";
    }
    if (strlen(path) >= 1024) {
        fprintf(stderr, "PATH too long\n");
        return "";
    }
    std::string all = path;
    size_t start = 0;
    while (start <= all.size()) {
        size_t colon = all.find(':', start);
        if (colon == std::string::npos) colon = all.size();
        std::string dir = all.substr(start, colon - start);
        if (dir.empty()) dir = ".";
        if (findtarget(dir.c_str(), name)) return dir + "/" + name;
        start = colon + 1;
    }
    return "";
}

int inpath(const char* name) { return FindInPath(name).empty() ? 0 : 1; }

// [SECTION] Starting children
// Starts argv[0] (looked up in PATH) as a child and records its id in
// all_my_children[slot] (slot 0 or 1; any other slot records nothing). Returns the id;
// -1 when fork failed ("Unable to fork" on standard error); -2 when the program could
// not be run (the child printed failMessage with perror and exited with status 1).
// Exec failure reaches the parent through a close-on-exec pipe: a successful exec
// closes it empty, a failed one writes errno into it first.
static int StartChild(const std::vector<std::string>& argv, const char* failMessage, int slot) {
    std::string program = argv.empty() ? "" : FindInPath(argv[0].c_str());
    if (program.empty()) {
        errno = ENOENT;
        perror(failMessage);
        return -2;
    }
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0) {
        perror("Unable to fork");
        return -1;
    }
    // A child that ends at once must not be reaped before its id is recorded, or its
    // slot would stay taken: SIGCHLD waits until the id is in place.
    sigset_t chld, old;
    sigemptyset(&chld);
    sigaddset(&chld, SIGCHLD);
    sigprocmask(SIG_BLOCK, &chld, &old);
    pid_t pid = fork();
    if (pid == 0) {
        close(report[0]);
        sigprocmask(SIG_SETMASK, &old, nullptr);
        execv(program.c_str(), args.data());
        int err = errno;
        ssize_t w = write(report[1], &err, sizeof err);
        (void)w;
        perror(failMessage);
        _exit(1);
    }
    close(report[1]);
    if (pid < 0) {
        perror("Unable to fork");
        close(report[0]);
        sigprocmask(SIG_SETMASK, &old, nullptr);
        return -1;
    }
    int err = 0;
    ssize_t n;
    do n = read(report[0], &err, sizeof err);
    while (n < 0 && errno == EINTR);
    close(report[0]);
    if (n == ssize_t(sizeof err)) {
        // The child is ending on its own; the SIGCHLD handler reaps it.
        sigprocmask(SIG_SETMASK, &old, nullptr);
        return -2;
    }
    if (slot == 0 || slot == 1) all_my_children[slot] = int(pid);
    sigprocmask(SIG_SETMASK, &old, nullptr);
    return int(pid);
}

// Terminal programs that take a title and a geometry the way xterm does.
static const char* const kTerminals[] = {"xterm", "uxterm", "x-terminal-emulator", "urxvt", "rxvt"};
// The desktop's opener first, then browsers that take a file name.
static const char* const kBrowsers[] = {"xdg-open", "x-www-browser", "firefox", "chromium"};

static std::string NameList(const char* const* names, size_t n) {
    std::string s;
    for (size_t i = 0; i < n; i++) {
        if (i) s += i + 1 == n ? " or " : ", ";
        s += names[i];
    }
    return s;
}

std::string TerminalNames() { return NameList(kTerminals, sizeof kTerminals / sizeof kTerminals[0]); }
std::string BrowserNames() { return NameList(kBrowsers, sizeof kBrowsers / sizeof kBrowsers[0]); }

int StartShellWindow() {
    int result = SHELL_NO_TERMINAL;
    for (const char* t : kTerminals) {
        if (!inpath(t)) continue;
        int pid = StartChild({t, "-T", "Quillon - UNIX window", "-geometry", "80x40+200+200"},
                             "Unable to exec", 1);
        if (pid >= 0) return SHELL_STARTED;
        if (pid == -1) return SHELL_FORK_FAILED;
        result = SHELL_NO_TERMINAL;  // found but would not run: try the next one
    }
    fprintf(stderr, "Unable to exec: no terminal program (%s) could be started\n", TerminalNames().c_str());
    return result;
}

std::string HelpPagePath() { return zel_lib_dir + "/kelmo_help/" + "kelmo.html"; }

int StartHelpBrowser(const std::string& path) {
    struct stat st;
    if (stat(path.c_str(), &st) != 0) return HELP_MISSING_FILE;
    if (all_my_children[0] != 0) return HELP_ALREADY_RUNNING;
    for (const char* b : kBrowsers) {
        if (!inpath(b)) continue;
        int pid = StartChild({b, path}, "help system failed to execute", 0);
        if (pid >= 0) return HELP_STARTED;
        if (pid == -1) return HELP_FORK_FAILED;
    }
    return HELP_NO_BROWSER;
}

// [SECTION] Reaping
// Runs as a signal handler: only async-signal-safe calls (waitpid, write, sigaction).
static void DoneChild(int) {
    int saved = errno;
    int status = 0;
    pid_t pid;
    while ((pid = waitpid(-1, &status, WNOHANG)) > 0) {
        if (WIFEXITED(status) && WEXITSTATUS(status) != 0) {
            static const char msg[] = "Process Failed\n";
            ssize_t r = write(2, msg, sizeof msg - 1);
            (void)r;
        }
        if (pid == all_my_children[0]) all_my_children[0] = 0;
        else if (pid == all_my_children[1]) all_my_children[1] = 0;
    }
    if (pid < 0 && errno != ECHILD) {
        static const char msg[] = "wait failed\n";
        ssize_t r = write(2, msg, sizeof msg - 1);
        (void)r;
    }
    errno = saved;
}

void InstallChildHandler() {
    struct sigaction sa;
    memset(&sa, 0, sizeof sa);
    sa.sa_handler = DoneChild;
    sa.sa_flags = SA_RESTART | SA_NOCLDSTOP;
    sigemptyset(&sa.sa_mask);
    if (sigaction(SIGCHLD, &sa, nullptr) != 0) perror("signal failed");
}
