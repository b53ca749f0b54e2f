// tkerrors.cpp - the error table, the replaceable reporter and the default one that
// keeps the last report.
#include "base/tkerrors.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>

// [SECTION] The modules' tables
// A fixed array keeps the registry constant-initialised: modules register from
// static initialisers in any order. There are a dozen modules.
static const ERROR_ENTRY* moduleTables[32];
static int moduleTableCount;

bool EMF_AddErrorTable(const ERROR_ENTRY* table) {
    for (int i = 0; i < moduleTableCount; i++)
        if (moduleTables[i] == table) return true;
    if (table && moduleTableCount < int(sizeof moduleTables / sizeof moduleTables[0]))
        moduleTables[moduleTableCount++] = table;
    return true;
}

static const char* FindInTable(const ERROR_ENTRY* table, int code) {
    for (const ERROR_ENTRY* e = table; e && e->text; e++)
        if (e->code == code) return e->text;
    return nullptr;
}

// [SECTION] State
ERROR_FUNC errorFunc = EMF_KeepReport;
const ERROR_ENTRY* eTbl = nullptr;

void EMF_SetErrorHandler(ERROR_FUNC f) { errorFunc = f ? f : EMF_KeepReport; }

static thread_local ERROR_FUNC threadErrorFunc = nullptr;

void EMF_SetThreadErrorHandler(ERROR_FUNC f) { threadErrorFunc = f; }

void EMF_Raise(int code, const char* text, const char* file, int line) {
    (threadErrorFunc ? threadErrorFunc : errorFunc)(code, text, file, line);
}
void EMF_SetErrorTable(const ERROR_ENTRY* table) { eTbl = table; }

const char* EMF_LookupText(int code) {
    if (const char* text = FindInTable(eTbl, code)) return text;
    for (int i = 0; i < moduleTableCount; i++)
        if (const char* text = FindInTable(moduleTables[i], code)) return text;
    return nullptr;
}

const char* EMF_SeverityText(int code) {
    if (code & EMF_FATAL) return "FATAL ERROR: ";
    if (code & EMF_ERROR) return "Error: ";
    return "Warning: ";
}

char* EMF_FormatReport(int code, const char* text, const char* file, int line, char* out, size_t outSize) {
    if (!out || !outSize) return out;
    const char* entry = EMF_LookupText(code);
    bool hasText = text && text[0];
    const char* severity = (code & EMF_FATAL) ? "fatal error" : (code & EMF_ERROR) ? "error" : "warning";
    char where[320] = "";
    if (file && file[0]) {
        if (line > 0) snprintf(where, sizeof where, " in %s, line %d", file, line);
        else snprintf(where, sizeof where, " in %s", file);
    }
    if (entry && hasText)
        snprintf(out, outSize, "%s, %s (%s %d.%d%s)", entry, text, severity, EMF_Module(code), EMF_Number(code), where);
    else
        snprintf(out, outSize, "%s (%s %d.%d%s)", entry ? entry : hasText ? text : "Unknown report", severity,
                 EMF_Module(code), EMF_Number(code), where);
    return out;
}

// [SECTION] Default reporter
// Reports can arrive from a helper thread that set no reporter of its own: the kept
// text is guarded.
static std::mutex lastReportLock;
static char lastReport[1200];
static std::atomic<int> reportCount{0};

void EMF_KeepReport(int code, const char* text, const char* file, int line) {
    char msg[sizeof lastReport];
    EMF_FormatReport(code, text, file, line, msg, sizeof msg);
    std::lock_guard<std::mutex> hold(lastReportLock);
    memcpy(lastReport, msg, sizeof lastReport);
    reportCount++;
}

const char* EMF_LastReport() {
    static thread_local char copy[sizeof lastReport];
    std::lock_guard<std::mutex> hold(lastReportLock);
    memcpy(copy, lastReport, sizeof copy);
    return copy;
}

int EMF_ReportCount() { return reportCount.load(); }
