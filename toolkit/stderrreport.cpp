// stderrreport.cpp - reports written to standard error or the error log.
#include "toolkit/stderrreport.h"

#include <cstdio>
#include <cstdlib>

#include "base/tkerrors.h"

// [SECTION] Log
static char logFName[256] = "";  // error log path, empty = standard error
static FILE* EMF_fp = nullptr;   // open log stream while a report is written
static EMF_FATAL_HOOK fatalHook = nullptr;

int EMF_SetErrorLog(const char* path, char mode) {
    snprintf(logFName, sizeof logFName, "%s", path ? path : "");
    if (mode == 'w' && logFName[0]) {
        FILE* f = fopen(logFName, "w");
        if (!f) return 1;
        fclose(f);
    }
    return 0;
}

void EMF_SetFatalHook(EMF_FATAL_HOOK hook) { fatalHook = hook; }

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

// [SECTION] Reporter
void EMF_WriteReport(int code, const char* text, const char* file, int line) {
    char msg[1200];
    EMF_FormatReport(code, text, file, line, msg, sizeof msg);
    EMF_OpenErrorLog();
    fputs(msg, EMF_fp);
    fputc('\n', EMF_fp);
    EMF_CloseErrorLog();
}

void EMF_StdErr(int code, const char* text, const char* file, int line) {
    EMF_WriteReport(code, text, file, line);
    if (code & EMF_FATAL) {
        if (fatalHook) fatalHook(code);
        else exit(code);
    }
}
