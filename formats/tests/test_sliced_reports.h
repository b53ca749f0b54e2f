// test_sliced_reports.h - what the sliced-format tests share: a reporter that
// records errorFunc reports instead of showing them, the error log redirected to a
// file (for the lines of lesser conditions), sample paths and small file helpers.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "base/progress.h"
#include "base/tkerrors.h"

struct REPORT {
    int code;
    std::string detail;
};

// Installs a recording reporter and a log file for the lifetime of the object.
class ReportCapture {
public:
    explicit ReportCapture(const char* logName = "notes.log") {
        previous_ = errorFunc;
        sink() = &reports;
        EMF_SetErrorHandler(&Record);
        logPath_ = std::string(KELMO_TEST_OUT_DIR) + "/" + logName;
        EMF_SetErrorLog(logPath_.c_str(), 'w');
    }
    ~ReportCapture() {
        EMF_SetErrorHandler(previous_);
        EMF_SetErrorLog("", 0);
        sink() = nullptr;
    }
    // The lines written to the error log so far.
    std::string Notes() const {
        std::string out;
        if (FILE* f = fopen(logPath_.c_str(), "r")) {
            char buf[1024];
            while (fgets(buf, sizeof buf, f)) out += buf;
            fclose(f);
        }
        return out;
    }
    std::vector<int> Codes() const {
        std::vector<int> c;
        for (const REPORT& r : reports) c.push_back(r.code);
        return c;
    }
    std::vector<REPORT> reports;

private:
    static std::vector<REPORT>*& sink() {
        static std::vector<REPORT>* s = nullptr;
        return s;
    }
    static void Record(int code, const char* text, const char*, int) {
        if (sink()) sink()->push_back(REPORT{code, text ? text : ""});
    }
    ERROR_FUNC previous_;
    std::string logPath_;
};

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
