// filesel.h - the file selection dialog and its file name pattern matcher.
//
// The dialog shows a directory field, a list of the directory's subdirectories (with
// a trailing "/") and of its files that match the filter pattern, and Select and
// Cancel buttons. Releasing on a directory enters it; typing a directory that does
// not exist offers to create it. Select hands the selected name (and, for a
// multiple-selection list, the further names through GetNextFile) to the client's
// callback, with the folder shown: names are in that folder. The dialog starts in the
// working directory and keeps the folder it shows as its own; it never changes the
// process's working directory.
//
// Patterns: "*" any run of characters, "?" one character, "[abc]" one of the listed
// characters (no ranges), anything else literally, all without regard to case.
// Matching walks the name once from the left and never backtracks: a literal or set
// after a "*" takes its first occurrence, except a literal that ends the pattern,
// which must end the name. So "*.stl" matches "part.stl", "PART.STL" and
// "a.stl.stl", and "*?" matches nothing.
// Depends on: window, windraw, events, focus, colors, fontman, itemdefs, textdisplay,
// textedit, textlist, button, msgdlg, tkwidget, toolkit/base (errors).
#pragma once

#include <cstdint>
#include <string>

#include "toolkit/tkwidget.h"

struct WINDOW;
struct TK_LIST_DISPLAY;
struct stat;
struct dirent;

// [SECTION] Patterns
enum { PT_STAR = 2, PT_SET = 3, PT_ANY = 4, PT_LITERAL = 5 };
constexpr int PAT_TEXT_MAX = 51;  // characters a token's text holds
constexpr int PAT_MAX_TOKENS = 10;

struct PAT_TOKEN {
    int32_t type;                  // PT_
    char text[PAT_TEXT_MAX + 1];   // the literal run or the set's characters
    int32_t len;                   // literal length; 1 for "?" and sets
};

// Fills tokens (max entries, zero-filled first); returns the number of tokens, an
// unfinished last one included.
int ParseText(const char* pattern, PAT_TOKEN* tokens, int max);
// 1 when name matches the tokens.
int MatchPattern(const char* name, const PAT_TOKEN* tokens, int count);

// [SECTION] The dialog
enum {
    FS_MULTIPLE = 0x0001,    // several files may be selected
    FS_TYPEDFILTER = 0x0002, // a selected name with "*", "[" or "?" becomes the filter
    FS_NOCANCEL = 0x0004,    // no Cancel button
    FS_CLOSEONPICK = 0x0200  // the dialog is deleted after a selection
};

// What the client's callback receives as data (valid during the call).
struct TKFS_CALLBACK_DATA {
    const char* directory;   // the directory shown
    const char* fileName;    // the (first) selected file name
    void* user;              // the dialog's user field (FS_SetUser)
};

struct FILE_SELECT {
    int16_t fsCode;          // passed to the client's callback
    uint16_t fsFlags;        // FS_ bits
    WINDOW* dialog;
    WINDOW* dirEdit;         // directory field
    WINDOW* list;            // file list
    WINDOW* prompt;
    TK_CALLBACK callback;    // (fsCode, dialog window, TKFS_CALLBACK_DATA*)
    std::string dir;         // the directory shown
    std::string pattern;     // the filter, at most 20 characters
    std::string current;     // the current file name
    void* user;              // the client's user field
    TKFS_CALLBACK_DATA cbData;
};


// The dialog window (not inserted): the caller adds, maps and makes it modal.
WINDOW* MakeFileSelection(WINDOW* parent, int x, int y, const char* prompt, int flags, TK_CALLBACK callback,
                          const char* pattern, short code);
FILE_SELECT* FileSelectOf(WINDOW* dialog);
void FS_SetUser(WINDOW* dialog, void* user);
// The subdirectories of dir, each with a trailing "/".
void LoadDirectories(WINDOW* list, const char* dir);
// Subdirectories and the files matching filter and pattern (either may be null).
void LoadDirectoryFiles(WINDOW* list, const char* dir, const char* pattern, const char* filter);
// Adds one entry (a directory gets "/") to the list.
void AddDirItem(const struct stat* st, TK_LIST_DISPLAY* list, const struct dirent* entry);
// Enters dir (absolute, or relative to the dialog's directory), offering to create it
// when missing.
void ChangeDirectory(WINDOW* dialog, const char* dir);
// path joined with name, a "/" between them when path does not end with one; the
// result is cut to max - 1 characters.
void catDir(char* path, const char* name, int max);
std::string catDir(const std::string& path, const std::string& name);
void LoadcwdEdit(WINDOW* edit);
const char* GetCurrentFile(WINDOW* dialog);
void SetCurrentFile(WINDOW* dialog, const char* name);
// The next selected file name into out (max bytes); 0, or -1 when none remain.
int GetNextFile(WINDOW* dialog, char* out, int max);
void ProcessFileSelected(WINDOW* dialog, const char* name, int unused);
void CancelFileSelection(WINDOW* dialog);
int EF_FileSelect(int event, WINDOW* win, void* data);
int DC_FileSelect(int code, WINDOW* w, void* data);
