// tkerrors.h - error codes, the error table and the replaceable error reporter.
//
// Every failure a user must see goes through errorFunc(code, detail, source, line).
// A code holds the module number in bits 18 and up, 0x10000 for an error, 0x20000
// for a fatal error (neither: a warning) and the error number in bits 0..15.
// At start the reporter is EMF_KeepReport, which writes nothing: it keeps the last
// report's text and a count, so a library used without a front end loses nothing
// silently. A front end installs the toolkit's stream reporter (EMF_StdErr,
// toolkit/stderrreport.h) first thing, and the toolkit replaces that with its dialog
// reporter once the program window exists.
// No X11 or GL here: the readers and writers report through this module too.
// The libraries below the application shell (base, formats, partfiles, mesh, document)
// write to no stream at all: whatever they have to say is a report.
#pragma once

#include <cstddef>

struct ERROR_ENTRY {
    int code;          // full 32-bit code, severity bits included
    const char* text;  // message; null ends a table
};

typedef void (*ERROR_FUNC)(int code, const char* text, const char* file, int line);

constexpr int EMF_ERROR = 0x10000;
constexpr int EMF_FATAL = 0x20000;
inline int EMF_Module(int code) { return code >> 18; }
inline int EMF_Number(int code) { return code & 0xffff; }

extern ERROR_FUNC errorFunc;        // current reporter, EMF_KeepReport at start
extern const ERROR_ENTRY* eTbl;     // table set by EMF_SetErrorTable, searched first; null at start

// Each module owns its codes: an enum and a null-text terminated table in its own
// header, which registers the table with
//   inline const bool X_errorsRegistered = EMF_AddErrorTable(X_errorTable);
// so every program that can raise a module's codes (it includes the header) knows
// their texts. Registration happens during static initialisation; the registry is
// constant-initialised, so order does not matter. Returns true.
bool EMF_AddErrorTable(const ERROR_ENTRY* table);

// Null puts back EMF_KeepReport.
void EMF_SetErrorHandler(ERROR_FUNC f);
void EMF_SetErrorTable(const ERROR_ENTRY* table);

// Text of a code: eTbl first, then the modules' tables; null when unknown.
const char* EMF_LookupText(int code);
// "Error: ", "FATAL ERROR: " or "Warning: ".
const char* EMF_SeverityText(int code);

// The one text of a report, for standard error, the log and the message dialog alike:
// what went wrong first, then the detail (usually the file), then the code for whoever
// traces it:
//   Unable to open stl file for read, part.stl (error 8.4 in STLFileType, line 12)
// The parenthesis holds the severity ("error", "fatal error", "warning"), module.number
// and, when known, the reporting function and line. A code without a table text leads
// with the detail, or "Unknown report" without one. No newline. Returns out.
char* EMF_FormatReport(int code, const char* text, const char* file, int line, char* out, size_t outSize);

// The default reporter: writes nothing and ends nothing (fatal codes included); it
// keeps the report's EMF_FormatReport text for EMF_LastReport and counts it.
void EMF_KeepReport(int code, const char* text, const char* file, int line);
// The text of the last report EMF_KeepReport took ("" before the first one); a copy
// made under a lock, valid until the next call on the same thread.
const char* EMF_LastReport();
// Reports EMF_KeepReport has taken since the process started.
int EMF_ReportCount();

// Reports raised on the calling thread go to f instead of errorFunc while it is set
// (null: errorFunc again). A helper thread collects its reports this way, for the main
// thread to show; errorFunc itself belongs to the main thread.
void EMF_SetThreadErrorHandler(ERROR_FUNC f);
// The calling thread's reporter: its own when set, else errorFunc.
void EMF_Raise(int code, const char* text, const char* file, int line);

// Report through the current reporter with the reporting function's name as the source.
#define EMF_REPORT(code, detail) EMF_Raise((code), (detail), __func__, __LINE__)

