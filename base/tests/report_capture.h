// report_capture.h - the one reporter tests install to see what a module reported:
// every errorFunc report is recorded (code and detail) instead of shown, and the
// error log goes to a file in the test's output folder (for the lines of lesser
// conditions). Header-only; any test may include it.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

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
