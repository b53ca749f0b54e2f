// tkerrors.h - error codes, the error table and the replaceable error reporter.
//
// Every failure a user must see goes through errorFunc(code, detail, source, line).
// A code holds the module number in bits 18 and up, 0x10000 for an error, 0x20000
// for a fatal error (neither: a warning) and the error number in bits 0..15.
// At start the reporter is EMF_StdErr (standard error or the error log); the
// toolkit replaces it with its dialog reporter once the program window exists.
// No X11 or GL here: the readers and writers report through this module too.
#pragma once

#include <cstdio>

struct ERROR_ENTRY {
    int code;          // full 32-bit code, severity bits included
    const char* text;  // message; null ends a table
};

typedef void (*ERROR_FUNC)(int code, const char* text, const char* file, int line);

constexpr int EMF_ERROR = 0x10000;
constexpr int EMF_FATAL = 0x20000;
inline int EMF_Module(int code) { return code >> 18; }
inline int EMF_Number(int code) { return code & 0xffff; }

extern ERROR_FUNC errorFunc;        // current reporter, EMF_StdErr at start
extern const ERROR_ENTRY* eTbl;     // current error table, the built-in one at start
extern char logFName[256];          // error log path, empty = standard error
extern FILE* EMF_fp;                // open log stream while a report is written

// The built-in table (null-text terminated).
extern const ERROR_ENTRY EMF_builtinTable[];

void EMF_SetErrorHandler(ERROR_FUNC f);
void EMF_SetErrorTable(const ERROR_ENTRY* table);
int EMF_SetErrorLog(const char* path, char mode);
int EMF_OpenErrorLog();
void EMF_CloseErrorLog();
void EMF_LogMessage(const char* text);

// Text of a code in the current table, or null.
const char* EMF_LookupText(int code);
// "Error: ", "FATAL ERROR: " or "Warning: ".
const char* EMF_SeverityText(int code);

void EMF_StdErr(int code, const char* text, const char* file, int line);

// Hook run by EMF_StdErr before it ends the process for a fatal code (tests use it
// to stay alive). Null = exit(code).
typedef void (*EMF_FATAL_HOOK)(int code);
void EMF_SetFatalHook(EMF_FATAL_HOOK hook);

// Report through the current reporter with the reporting function's name as the source.
#define EMF_REPORT(code, detail) errorFunc((code), (detail), __func__, __LINE__)

// Error codes raised by this program.
enum {
    ERR_SMBUF_NOMEM = 0x60001, ERR_SMBUF_TWICE = 0x60002, ERR_SMBUF_FOREIGN = 0x60003,
    ERR_SMBUF_NULL = 0x60004, ERR_SMBUF_TOOLARGE = 0x40005,
    ERR_WM_FONTFULL = 0x90001, ERR_WM_FONTNOTFOUND = 0x90002, ERR_WM_FONTNUM = 0x90003,
    ERR_WM_FONTHANDLE = 0x90004,
    ERR_WM_CLIPLEFT = 0x80005, ERR_WM_CLIPTOP = 0x80006, ERR_WM_CLIPRIGHT = 0x80007,
    ERR_WM_CLIPBOTTOM = 0x80008,
    ERR_WM_CURWIN_FULL = 0x80009, ERR_WM_CURWIN_EMPTY = 0x8000a,
    ERR_WM_KBFOCUS_FULL = 0x8000b, ERR_WM_KBFOCUS_EMPTY = 0x8000c,
    ERR_WM_EVFOCUS_FULL = 0x8000d, ERR_WM_EVFOCUS_EMPTY = 0x8000e,
    ERR_WM_NOTABSOLUTE = 0x9000f, ERR_WM_ADDED_TWICE = 0x90010,
    ERR_TK_FIELD_INVALID = 0xd0001, ERR_TK_FIELD_RANGE = 0xd0002, ERR_TK_STAT = 0xd0003,
    ERR_TK_NOMEM = 0xd0007,
    ERR_PRT_OPEN = 0x110001, ERR_PRT_VERSION = 0x110002, ERR_PRT_READ = 0x110003,
    ERR_CONFIG_READ = 0x11000e,
    ERR_UNITS_UNKNOWN = 0x150001,
    ERR_VIEW_TOOMANY = 0x190001, ERR_VIEW_NOMEM = 0x190002, ERR_VIEW_CONFIG = 0x190003,
    ERR_BFF_NONSEQ = 0x1e0001, ERR_BFF_ATTRID = 0x1d0002, ERR_BFF_OPENREAD = 0x1d0003,
    ERR_BFF_OPENWRITE = 0x1d0004, ERR_BFF_MODE = 0x1d0005, ERR_BFF_HEADER = 0x1d0006,
    ERR_BFF_VERSION = 0x1d0007, ERR_BFF_ATTRSUM = 0x1d0008, ERR_BFF_ATTRLEN = 0x1d0009,
    ERR_BFF_ATTRTYPE = 0x1d000a, ERR_BFF_DATASUM = 0x1d000b, ERR_BFF_ATTRSIZE = 0x1d000c,
    ERR_BFF_DATA1 = 0x1d000d, ERR_BFF_DATA2 = 0x1d000e,
    ERR_STL_OPENWRITE = 0x210001, ERR_STL_WRITE = 0x210002, ERR_STL_SEEK = 0x210003,
    ERR_STL_OPENREAD = 0x210004, ERR_STL_READ = 0x210005, ERR_STL_READTRI = 0x210006,
    ERR_STL_ATTR = 0x210007, ERR_STL_PARSE = 0x210008, ERR_STL_NOMEM = 0x210009,
    ERR_STL_REALLOC = 0x21000a, ERR_STL_BOGUS = 0x21000b,
    ERR_SLC_OPEN = 0x250001, ERR_SLC_NOHEADER = 0x250002, ERR_SLC_HEADERSIZE = 0x250003,
    ERR_SLC_ZEROTABLE = 0x250004, ERR_SLC_SAMPLE = 0x250005, ERR_SLC_ZLEVEL = 0x250007,
    ERR_SLC_NCONTOURS = 0x250008, ERR_SLC_NVERTS = 0x250009, ERR_SLC_NGAPS = 0x25000a,
    ERR_SLC_CONTOUR = 0x25000b, ERR_SLC_WRITE = 0x25000c, ERR_SLC_SEEK = 0x25000d,
    ERR_GFX_DISPLAY = 0x290001, ERR_GFX_WINDOW = 0x290002, ERR_GFX_ARG = 0x280003,
    ERR_GFX_FONTFILE = 0x290004, ERR_GFX_FONTWRITE = 0x290005, ERR_GFX_STACK = 0x280006,
    ERR_GFX_NOMEM = 0x290007, ERR_GFX_NOFONT = 0x280008,
    ERR_SAFE_NOTFILE = 0x2d0001, ERR_SAFE_CREATE = 0x2d0002, ERR_SAFE_WRITE = 0x2d0003,
    ERR_SAFE_REPLACE = 0x2d0004,
    ERR_IMG_SIZE = 0x310001, ERR_IMG_PNG = 0x310002,
};
