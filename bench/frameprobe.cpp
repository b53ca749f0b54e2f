// frameprobe - time from a program's start to its finished picture on the screen.
//
//   frameprobe RUNS X Y W H -- COMMAND ARGS...
//
// Starts COMMAND once and waits until the screen rectangle (X, Y, W, H) has stopped
// changing for three seconds ($FRAMEPROBE_QUIET_MS milliseconds when set: a program that
// shows a still "loading" picture for longer needs more): that picture is the finished one. Then starts it RUNS more
// times and prints, for each, the milliseconds from fork() to the first poll at which the
// rectangle shows exactly that picture (polled with XGetImage every 2 ms; a run that does
// not get there within 60 s counts as failed). Each run is ended with SIGTERM before the
// next. The last line is the median. Programs compared this way must draw the same
// picture at every start (no animation, no clock) inside the rectangle.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "bench/screenprobe.h"

static pid_t Start(char** argv) {
    pid_t pid = fork();
    if (pid == 0) {
        execvp(argv[0], argv);
        _exit(127);
    }
    return pid;
}

static void Stop(pid_t pid) {
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    usleep(300000);  // the server takes the window down
}

int main(int argc, char** argv) {
    if (argc < 8 || strcmp(argv[6], "--") != 0) {
        fprintf(stderr, "usage: frameprobe RUNS X Y W H -- COMMAND ARGS...\n");
        return 2;
    }
    const int runs = atoi(argv[1]), x = atoi(argv[2]), y = atoi(argv[3]), w = atoi(argv[4]), h = atoi(argv[5]);
    char** cmd = argv + 7;
    Display* d = XOpenDisplay(nullptr);
    if (!d) {
        fprintf(stderr, "frameprobe: no display\n");
        return 2;
    }
    const uint64_t empty = Snap(d, x, y, w, h);
    const char* q = getenv("FRAMEPROBE_QUIET_MS");
    const double quiet = q ? atof(q) : 3000;
    pid_t pid = Start(cmd);
    uint64_t last = empty, target = 0;
    double since = NowMs();
    const double giveUp = NowMs() + 120000;
    while (NowMs() < giveUp) {
        usleep(20000);
        uint64_t s = Snap(d, x, y, w, h);
        if (s != last) {
            last = s;
            since = NowMs();
        } else if (s != empty && NowMs() - since > quiet) {
            target = s;
            break;
        }
    }
    Stop(pid);
    if (!target) {
        fprintf(stderr, "frameprobe: the picture never settled\n");
        return 1;
    }
    std::vector<double> times;
    for (int r = 0; r < runs; r++) {
        const double t0 = NowMs();
        pid = Start(cmd);
        double got = -1;
        while (NowMs() - t0 < 60000) {
            if (Snap(d, x, y, w, h) == target) {
                got = NowMs() - t0;
                break;
            }
            usleep(2000);
        }
        Stop(pid);
        printf("run %d: %.0f ms\n", r + 1, got);
        fflush(stdout);
        if (got >= 0) times.push_back(got);
    }
    if (times.empty()) return 1;
    std::sort(times.begin(), times.end());
    printf("median: %.0f ms\n", times[times.size() / 2]);
    XCloseDisplay(d);
    return 0;
}
