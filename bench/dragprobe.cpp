// dragprobe - frame time of a program that turns its picture under a left-button drag.
//
//   dragprobe MOVES X Y W H -- COMMAND ARGS...
//
// Starts COMMAND and waits until the screen rectangle (X, Y, W, H) has stopped changing
// for three seconds, or $DRAGPROBE_QUIET_MS (the first picture is done, and any work
// after it; a long load behind a still progress dialog needs more). Then presses the
// left button at the rectangle's centre with XTest and moves the pointer MOVES times by
// 6 pixels (right, then back left after 30 moves); after each move it polls the
// rectangle (XGetImage, about every millisecond) until it differs from the picture
// before the move, and prints that time. A move that shows nothing new within 5 s
// counts as failed. Then the button is released and the time until the picture stops
// changing (the full picture after the drag) is printed too, and the program's
// resident memory (VmRSS) before the drag. Last lines: the median frame time, the
// release time and the RSS in kB. XTest is opened from libXtst.so.6 at run time (no
// development headers needed).
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <dlfcn.h>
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

static long RssKb(pid_t pid) {
    char path[64];
    snprintf(path, sizeof path, "/proc/%d/status", int(pid));
    FILE* f = fopen(path, "r");
    if (!f) return -1;
    char line[256];
    long kb = -1;
    while (fgets(line, sizeof line, f))
        if (strncmp(line, "VmRSS:", 6) == 0) kb = atol(line + 6);
    fclose(f);
    return kb;
}

typedef int (*FakeButton)(Display*, unsigned, int, unsigned long);
typedef int (*FakeMotion)(Display*, int, int, int, unsigned long);

// Waits until the rectangle has not changed for quietMs; false after giveUpMs.
static bool Settle(Display* d, int x, int y, int w, int h, double quietMs, double giveUpMs, uint64_t* out) {
    uint64_t last = Snap(d, x, y, w, h);
    double since = NowMs();
    const double end = NowMs() + giveUpMs;
    while (NowMs() < end) {
        usleep(50000);  // not timed: leave the cores to the program
        const uint64_t s = Snap(d, x, y, w, h);
        if (s != last) {
            last = s;
            since = NowMs();
        } else if (NowMs() - since >= quietMs) {
            *out = s;
            return true;
        }
    }
    return false;
}

int main(int argc, char** argv) {
    if (argc < 8 || strcmp(argv[6], "--") != 0) {
        fprintf(stderr, "usage: dragprobe MOVES X Y W H -- COMMAND ARGS...\n");
        return 2;
    }
    const int moves = atoi(argv[1]), x = atoi(argv[2]), y = atoi(argv[3]), w = atoi(argv[4]), h = atoi(argv[5]);
    void* xtst = dlopen("libXtst.so.6", RTLD_NOW);
    FakeButton button = xtst ? reinterpret_cast<FakeButton>(dlsym(xtst, "XTestFakeButtonEvent")) : nullptr;
    FakeMotion motion = xtst ? reinterpret_cast<FakeMotion>(dlsym(xtst, "XTestFakeMotionEvent")) : nullptr;
    Display* d = XOpenDisplay(nullptr);
    if (!d || !button || !motion) {
        fprintf(stderr, "dragprobe: no display or no XTest\n");
        return 2;
    }
    const uint64_t empty = Snap(d, x, y, w, h);
    const pid_t pid = fork();
    if (pid == 0) {
        execvp(argv[7], argv + 7);
        _exit(127);
    }
    // The first picture: something other than the empty screen, then quiet for 3 s.
    uint64_t shown = empty;
    const double start = NowMs();
    const char* q = getenv("DRAGPROBE_QUIET_MS");
    const double quiet = q ? atof(q) : 3000;
    while (NowMs() - start < 120000 && (shown == empty || !Settle(d, x, y, w, h, quiet, quiet + 10000, &shown))) {
        usleep(50000);
        shown = Snap(d, x, y, w, h);
    }
    const long rss = RssKb(pid);
    int px = x + w / 2, py = y + h / 2;
    motion(d, -1, px, py, 0);
    XSync(d, False);
    usleep(200000);
    button(d, 1, True, 0);
    XSync(d, False);
    usleep(300000);
    Settle(d, x, y, w, h, 500, 5000, &shown);  // whatever the press draws
    std::vector<double> times;
    for (int i = 0; i < moves; i++) {
        const uint64_t before = Snap(d, x, y, w, h);
        px += (i / 30) % 2 ? -6 : 6;
        const double t0 = NowMs();
        motion(d, -1, px, py, 0);
        XSync(d, False);
        double got = -1;
        while (NowMs() - t0 < 5000) {
            if (Snap(d, x, y, w, h) != before) {
                got = NowMs() - t0;
                break;
            }
            usleep(1000);
        }
        printf("move %d: %.1f ms\n", i + 1, got);
        if (got >= 0) times.push_back(got);
    }
    const double r0 = NowMs();
    button(d, 1, False, 0);
    XSync(d, False);
    uint64_t after = 0;
    // The full picture: the last change before a quiet second.
    uint64_t last = Snap(d, x, y, w, h);
    double lastChange = NowMs();
    while (NowMs() - lastChange < 1000 && NowMs() - r0 < 30000) {
        usleep(1000);
        const uint64_t s = Snap(d, x, y, w, h);
        if (s != last) {
            last = s;
            lastChange = NowMs();
        }
    }
    after = last;
    (void)after;
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    XCloseDisplay(d);
    if (times.empty()) return 1;
    std::sort(times.begin(), times.end());
    printf("median: %.1f ms\n", times[times.size() / 2]);
    printf("release: %.0f ms\n", lastChange - r0);
    printf("rss: %ld kB\n", rss);
    return 0;
}
