// children.cpp - starting the shell window and the help browser, and reaping them.
#include "shell/children.h"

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
// all_my_children[slot] (slot 0 or 1; any other slot records nothing). Returns the id,
// or -1 when fork failed ("Unable to fork" on standard error). A child whose program
// cannot be run prints failMessage with perror and exits with status 1.
static int StartChild(const std::vector<std::string>& argv, const char* failMessage, int slot) {
    std::string program = argv.empty() ? "" : FindInPath(argv[0].c_str());
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    // A child that ends at once must not be reaped before its id is recorded, or its
    // slot would stay taken: SIGCHLD waits until the id is in place.
    sigset_t chld, old;
    sigemptyset(&chld);
    sigaddset(&chld, SIGCHLD);
    sigprocmask(SIG_BLOCK, &chld, &old);
    pid_t pid = fork();
    if (pid == 0) {
        sigprocmask(SIG_SETMASK, &old, nullptr);
        if (!program.empty()) execv(program.c_str(), args.data());
        perror(failMessage);
        _exit(1);
    }
    if (pid < 0) perror("Unable to fork");
    else if (slot == 0 || slot == 1) all_my_children[slot] = int(pid);
    sigprocmask(SIG_SETMASK, &old, nullptr);
    return pid < 0 ? -1 : int(pid);
}

int StartShellWindow() {
    // Terminal programs that take a title and a geometry the way xterm does.
    static const char* const terminals[] = {"xterm", "uxterm", "x-terminal-emulator", "urxvt", "rxvt"};
    for (const char* t : terminals) {
        if (!inpath(t)) continue;
        int pid = StartChild({t, "-T", "Quillon - UNIX window", "-geometry", "80x40+200+200"},
                             "Unable to exec", 1);
        return pid < 0 ? 1 : 0;
    }
    fprintf(stderr, "Unable to exec: no terminal program (xterm or x-terminal-emulator) found\n");
    return 1;
}

std::string HelpPagePath() { return zel_lib_dir + "/kelmo_help/" + "kelmo.html"; }

int StartHelpBrowser(const std::string& path) {
    struct stat st;
    if (stat(path.c_str(), &st) != 0) return HELP_MISSING_FILE;
    if (all_my_children[0] != 0) return HELP_ALREADY_RUNNING;
    // The desktop's opener first, then browsers that take a file name.
    static const char* const browsers[] = {"xdg-open", "sensible-browser", "x-www-browser",
                                           "firefox", "chromium", "netscape"};
    for (const char* b : browsers) {
        if (!inpath(b)) continue;
        int pid = StartChild({b, path}, "help system failed to execute", 0);
        return pid < 0 ? HELP_FORK_FAILED : HELP_STARTED;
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
