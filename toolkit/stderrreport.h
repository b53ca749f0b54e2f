// stderrreport.h - the stream reporter: reports written to standard error or an error
// log, for a front end to install first thing (EMF_SetErrorHandler(EMF_StdErr)).
//
// The libraries below the shell only report (base/tkerrors.h); this is where a report
// becomes a line of text, exactly EMF_FormatReport's, followed by a newline. A fatal
// code ends the process with exit(code) unless a fatal hook is set. The dialog
// reporter (tkerrdlg.h) writes through EMF_WriteReport when it has no window to show
// a dialog in, and never ends the process.
// Depends on: base (errors).
#pragma once

// Writes the report's line to the error log (appended) or, without one or when it
// cannot be opened, to standard error. Ends nothing.
void EMF_WriteReport(int code, const char* text, const char* file, int line);

// EMF_WriteReport, then for a fatal code the fatal hook or exit(code).
void EMF_StdErr(int code, const char* text, const char* file, int line);

// The error log: path empty or null = standard error. Mode 'w' empties the file now
// (returns 1 when it cannot be created); any other mode appends. Returns 0.
int EMF_SetErrorLog(const char* path, char mode);

// Run by EMF_StdErr in place of ending the process for a fatal code (tests use it to
// stay alive). Null = exit(code).
typedef void (*EMF_FATAL_HOOK)(int code);
void EMF_SetFatalHook(EMF_FATAL_HOOK hook);
