// test_sliced_reports.h - what the sliced-format tests share: the report capture,
// sample paths, small file helpers and a fake progress hook.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "base/progress.h"
#include "base/tkerrors.h"
#include "base/tests/report_capture.h"

inline std::string SamplePath(const char* name) { return std::string(KELMO_SOURCE_DIR) + "/samples/" + name; }
inline std::string OutPath(const char* name) { return std::string(KELMO_TEST_OUT_DIR) + "/" + name; }

inline std::vector<uint8_t> ReadBytes(const std::string& path) {
    std::vector<uint8_t> out;
    if (FILE* f = fopen(path.c_str(), "rb")) {
        uint8_t buf[65536];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, f)) > 0) out.insert(out.end(), buf, buf + n);
        fclose(f);
    }
    return out;
}

inline void WriteBytes(const std::string& path, const void* data, size_t n) {
    FILE* f = fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr) << path;
    fwrite(data, 1, n, f);
    fclose(f);
}

// A progress hook that records what the readers show and cancels at the first
// question when told to.
struct FakeProgress {
    static FakeProgress*& current() {
        static FakeProgress* p = nullptr;
        return p;
    }
    std::string title;
    long lo = -1, hi = -1;
    int cancelAllowed = -1;
    int sets = 0;
    long lastSet = -1;
    bool cancel = false;
    bool closed = false;

    FakeProgress() {
        current() = this;
        static const PROGRESS_HOOK hook = {
            [](WINDOW*, int, int, const char* t, long lo, long hi, int c) -> void* {
                FakeProgress* p = current();
                p->title = t;
                p->lo = lo;
                p->hi = hi;
                p->cancelAllowed = c;
                return p;
            },
            [](void*, long, long) {},
            [](void* h, long v) {
                FakeProgress* p = static_cast<FakeProgress*>(h);
                p->sets++;
                p->lastSet = v;
            },
            [](void* h) -> int { return static_cast<FakeProgress*>(h)->cancel ? 1 : 0; },
            [](void* h) { static_cast<FakeProgress*>(h)->closed = true; },
        };
        SetProgressHook(&hook);
    }
    ~FakeProgress() {
        SetProgressHook(nullptr);
        current() = nullptr;
    }
    // Any non-null window will do: the hook never looks at it.
    WINDOW* Parent() { return reinterpret_cast<WINDOW*>(this); }
};
