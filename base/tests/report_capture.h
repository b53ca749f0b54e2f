// report_capture.h - the one reporter tests install to see what a module reported:
// every report is recorded (code, detail and the text EMF_FormatReport makes of it)
// instead of shown, so none reaches the terminal. Header-only; any test may include it.
#pragma once

#include <string>
#include <vector>

#include "base/tkerrors.h"

struct REPORT {
    int code;
    std::string detail;
    std::string message;  // the whole report as EMF_FormatReport words it
};

// Installs a recording reporter for the lifetime of the object.
class ReportCapture {
public:
    ReportCapture() {
        previous_ = errorFunc;
        sink() = &reports;
        EMF_SetErrorHandler(&Record);
    }
    ~ReportCapture() {
        EMF_SetErrorHandler(previous_);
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
    static void Record(int code, const char* text, const char* file, int line) {
        if (!sink()) return;
        char message[1200];
        EMF_FormatReport(code, text, file, line, message, sizeof message);
        sink()->push_back(REPORT{code, text ? text : "", message});
    }
    ERROR_FUNC previous_;
};
