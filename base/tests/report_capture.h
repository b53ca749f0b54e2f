// report_capture.h - the one reporter tests install to see what a module reported:
// every errorFunc report is recorded (code and detail) instead of shown, and the
// error log goes to a file in the test's output folder, so that a report handed on to
// the standard reporter never reaches the terminal. Header-only; any test may include it.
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
