// tkerrors.cpp - the error table, the standard reporter and the message log.
#include "base/tkerrors.h"

#include <cstdlib>
#include <cstring>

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
ERROR_FUNC errorFunc = EMF_StdErr;
const ERROR_ENTRY* eTbl = nullptr;
char logFName[256] = "";
FILE* EMF_fp = nullptr;
static EMF_FATAL_HOOK fatalHook = nullptr;

void EMF_SetErrorHandler(ERROR_FUNC f) { errorFunc = f ? f : EMF_StdErr; }

static thread_local ERROR_FUNC threadErrorFunc = nullptr;

void EMF_SetThreadErrorHandler(ERROR_FUNC f) { threadErrorFunc = f; }

void EMF_Raise(int code, const char* text, const char* file, int line) {
    (threadErrorFunc ? threadErrorFunc : errorFunc)(code, text, file, line);
}
void EMF_SetErrorTable(const ERROR_ENTRY* table) { eTbl = table; }
void EMF_SetFatalHook(EMF_FATAL_HOOK hook) { fatalHook = hook; }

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

// [SECTION] Log
int EMF_SetErrorLog(const char* path, char mode) {
    snprintf(logFName, sizeof logFName, "%s", path ? path : "");
    if (mode == 'w' && logFName[0]) {
        FILE* f = fopen(logFName, "w");
        if (!f) return 1;
        fclose(f);
    }
    return 0;
}

static int EMF_OpenErrorLog() {
    if (!logFName[0]) {
        EMF_fp = stderr;
        return 0;
    }
    EMF_fp = fopen(logFName, "a");
    if (!EMF_fp) {
        EMF_fp = stderr;
        return 1;
    }
    return 0;
}

static void EMF_CloseErrorLog() {
    if (EMF_fp && EMF_fp != stderr) fclose(EMF_fp);
    else if (EMF_fp) fflush(EMF_fp);
    EMF_fp = nullptr;
}

// [SECTION] Standard reporter
// By design the only code in base, formats, partfiles and mesh that writes to a
// stream (the error log, or standard error without one): the modules report, and
// this reporter, until the toolkit replaces it, prints.
void EMF_StdErr(int code, const char* text, const char* file, int line) {
    char msg[1200];
    EMF_FormatReport(code, text, file, line, msg, sizeof msg);
    EMF_OpenErrorLog();
    fputs(msg, EMF_fp);
    fputc('\n', EMF_fp);
    EMF_CloseErrorLog();
    if (code & EMF_FATAL) {
        if (fatalHook) fatalHook(code);
        else exit(code);
    }
}
