// params.h - the parameters file: "key = value" lines with typed values.
//
// Blank lines and lines starting with '#' are ignored; a key is compared
// case-insensitively and must match whole; any run of blanks and '=' separates it
// from the value, which runs to the end of the line. A line holding the key without
// a value ("key" or "key =") is no match, so the caller's default stays. Every
// parameter line must end with a newline. Lists are written "(a, b, c)".
// Problems are reported through errorFunc (codes 0x34xxxx); nothing is printed.
#pragma once

#include "base/tkerrors.h"

enum {
    PARAM_INT16 = 0, PARAM_INT32 = 1, PARAM_FLOAT = 2, PARAM_STRING = 3,
    PARAM_INT16_LIST = 4, PARAM_INT32_LIST = 5, PARAM_FLOAT_LIST = 6, PARAM_STRING_LIST = 7,
};

// Size of each caller buffer of a string list, and the longest string read when a
// string is read without a count.
constexpr int PARAM_STRLEN = 256;

// The whole file as one NUL-terminated heap buffer (release with free), or null:
// silently for a file that cannot be opened or is no regular file (the caller knows
// what a missing file means), reported when memory runs out. A last line that holds
// a parameter but no newline is reported as a warning naming the file: it is never
// read.
char* ReadParamsFile(const char* path);
// Same from memory: a NUL-terminated heap copy of len bytes.
char* ParamsFromMemory(const char* data, long len);

// Finds key and converts its value into out by type. Returns the offset just past the
// value's line (nonzero) when found, else 0 (an unknown type is reported). For
// strings, *count (when given) is the most characters stored (out holds *count + 1);
// for lists, *count is the capacity on entry and the number of elements read on
// return. A string list's out is an array of char* buffers of PARAM_STRLEN bytes each.
long GetParameter(const char* buffer, const char* key, void* out, int type, int* count);

// Appends a formatted parameter line when it fits in capacity bytes (NUL included).
// 0 when appended; an unknown type is reported.
int AddParameter(char* buffer, int capacity, const char* key, const void* value, int type,
                 int count);

// Rewrites path with the key's line replaced. 0 when the key was found and written.
int UpdParameter(const char* path, const char* key, const void* value, int type, int count,
                 int lineMax);

// [SECTION] Error codes of the parameters files module (module 13)
enum {
    ERR_PARAMS_NOMEM = 0x350001, ERR_PARAMS_TYPE = 0x350002, ERR_PARAMS_NONEWLINE = 0x340003,
};
inline constexpr ERROR_ENTRY PARAMS_errorTable[] = {
    {0x340000, "parameters files"},
    {0x350001, "Not enough memory to read the parameters file"},
    {0x350002, "Unknown parameter type"},
    {0x340003, "The last line of the parameters file has no new line and is not read"},
    {0, nullptr},
};
inline const bool PARAMS_errorsRegistered = EMF_AddErrorTable(PARAMS_errorTable);
