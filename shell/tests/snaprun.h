// Running the kelmo binary (and the image tools) from the snapshot tests: fork and exec
// with an argument vector, a working directory and environment changes; standard
// output and error come back together.
#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

struct RUN_RESULT {
    int status = -1;  // exit status, -1 when it did not exit normally
    std::string output;
};

// env: NAME=VALUE to set, or NAME alone to unset.
inline RUN_RESULT RunIn(const std::string& dir, const std::vector<std::string>& args,
                        const std::vector<std::string>& env = {}) {
    RUN_RESULT r;
    // A test before may have left the child-reaping handler of the program installed,
    // which would take the exit status before waitpid here.
    signal(SIGCHLD, SIG_DFL);
    int fd[2];
    if (pipe(fd) != 0) return r;
    pid_t pid = fork();
    if (pid == 0) {
        dup2(fd[1], 1);
        dup2(fd[1], 2);
        close(fd[0]);
        close(fd[1]);
        if (!dir.empty() && chdir(dir.c_str()) != 0) _exit(126);
        for (const std::string& e : env) {
            size_t eq = e.find('=');
            if (eq == std::string::npos) unsetenv(e.c_str());
            else setenv(e.substr(0, eq).c_str(), e.substr(eq + 1).c_str(), 1);
        }
        std::vector<char*> argv;
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    close(fd[1]);
    char buf[4096];
    ssize_t n;
    while ((n = read(fd[0], buf, sizeof buf)) > 0) r.output.append(buf, size_t(n));
    close(fd[0]);
    int st = 0;
    waitpid(pid, &st, 0);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return r;
}

// kelmo -snapshot with no display, the installation data of the source tree. In
// sanitizer builds without leak checks: Mesa's EGL driver leaves allocations whose
// stacks no suppression can name.
inline RUN_RESULT Snapshot(const std::string& dir, std::vector<std::string> args,
                           std::vector<std::string> env = {}) {
    args.insert(args.begin(), KELMO_BIN);
    env.insert(env.begin(), {"DISPLAY", "ZELLIBDIR=" KELMO_SOURCE_DIR "/lib", "ASAN_OPTIONS=detect_leaks=0"});
    return RunIn(dir, args, env);
}

inline std::vector<unsigned char> ReadBytes(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::vector<unsigned char>((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

// The picture's pixels as R, G, B bytes through ImageMagick (any format it reads).
inline std::vector<unsigned char> PictureRGB(const std::string& path) {
    const std::string raw = path + ".rgb";
    if (RunIn("", {"convert", path, "-depth", "8", "rgb:" + raw}).status != 0) return {};
    return ReadBytes(raw);
}
