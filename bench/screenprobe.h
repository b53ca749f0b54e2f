// screenprobe.h - what the screen probes (frameprobe, dragprobe) share: a monotonic
// clock in milliseconds and a hash of a screen rectangle's pixels, read with XGetImage
// from the root window (0 when the rectangle cannot be read).
#pragma once

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <time.h>

#include <cstddef>
#include <cstdint>

inline double NowMs() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

inline uint64_t Snap(Display* d, int x, int y, int w, int h) {
    XImage* img = XGetImage(d, DefaultRootWindow(d), x, y, unsigned(w), unsigned(h), AllPlanes, ZPixmap);
    if (!img) return 0;
    uint64_t hash = 1469598103934665603ull;
    for (int r = 0; r < h; r++) {
        const unsigned char* row = reinterpret_cast<unsigned char*>(img->data) + size_t(r) * img->bytes_per_line;
        for (int i = 0; i < w * 4; i++) hash = (hash ^ row[i]) * 1099511628211ull;
    }
    XDestroyImage(img);
    return hash;
}
