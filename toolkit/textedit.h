// textedit.h - one-line text edit fields with typed values and validation.
//
// A text edit is a bordered text display whose record and event function are
// replaced: it has a field type (text, file name, file pattern, 32- and 16-bit
// integer, real, length with unit) that decides which characters may be typed and how
// the text converts to and from the stored value, an optional numeric range enforced
// when the field is finished, a block cursor, insert and overwrite modes and
// terminator characters. Finishing a field (a terminator key, losing the focus after
// an edit, WE_FINISH) validates it, range-checks it (a value outside the range is
// replaced by the violated limit and reported) and calls back with a valid value.
// Buttons with the commit bit finish most_recent_edit_field before calling back.
// Depends on: textdisplay, window, windraw, focus, fontman, colors, itemdefs, tkwidget,
// toolkit/base (units, errors, small blocks).
#pragma once

#include <cstdint>

#include "toolkit/textdisplay.h"
#include "toolkit/tkwidget.h"

struct WINDOW;

// Field types (low four bits of the creation flags).
enum { TE_TEXT = 0, TE_FNAME = 1, TE_FNPATTERN = 2, TE_INT = 3, TE_REAL = 4, TE_UNITS = 5, TE_SHORT = 6 };

// teFlags bits.
enum {
    TE_CURSOR = 0x0010,     // cursor shown: the field has the keyboard focus
    TE_EDITED = 0x0020,     // edited since creation
    TE_DISABLED = 0x0040,
    TE_INSERT = 0x0080,     // insert mode (clear: overwrite)
    TE_RANGE = 0x0100,      // rangeMin / rangeMax apply
    TE_CURONLY = 0x0200,    // the next draw only draws the cursor
    TE_CURERASE = 0x0400,   // ... and erases it
    TE_CLEARNEXT = 0x8000,  // the next typed character first clears the field
};

// Character check: 0 accepts c typed at position pos of text, nonzero rejects.
typedef int (*TE_CHARVALID)(const char* text, char c, int pos);
// Whole-field check: 0 valid. May edit text in place (UnitsValid cuts a bad unit).
typedef int (*TE_FIELDVALID)(char* text);

struct TK_TEXT_EDIT {
    TK_TEXT_DISPLAY td;         // the display part: text buffer of maxLen + 1 bytes
    uint16_t teFlags;           // TE_ flag bits
    int16_t cursor;             // 0 .. min(maxLen, text length)
    uint32_t curColor;          // TECurColor
    int16_t curPattern;         // TECurPat
    uint32_t curTextColor;      // TECurTColor
    int16_t code;               // passed to the callback
    char terminators[8];        // "\r" at creation
    int16_t maxLen;             // characters
    int16_t fieldType;          // TE_ type
    float value;                // stored value as last set or corrected (numeric types)
    TK_CALLBACK callback;
    TE_CHARVALID charValid;
    TE_FIELDVALID fieldValid;
    float rangeMin, rangeMax;
};

// most_recent_edit_field: the field that last gained the keyboard focus, or none.
WINDOW* TE_MostRecentField();
void TE_SetUnitsRes(int num, int res);

// flags = field type | TE_ flag bits. data points to the initial stored value: char
// text (types 0-2), int32 (3), float (4, 5 in base units) or int16 (6); null = empty
// or 0. maxLen 0 = the type's default (8 for int32, 6 for int16, 14 for reals).
WINDOW* MakeTextEdit(WINDOW* parent, int x, int y, int w, int h, int flags, const void* data, int maxLen,
                     int code, TK_CALLBACK callback);
TK_TEXT_EDIT* NewTextEdit();
TK_TEXT_EDIT* TextEditOf(WINDOW* win);
int EF_TextEdit(int event, WINDOW* win, void* data);
void DefineEditRange(WINDOW* win, float min, float max);
void SetEditText(WINDOW* win, const char* text);
// Copies the text (at most outSize - 1 characters); 1 when edited, else 0.
int GetEditText(WINDOW* win, char* out, int outSize);
// The stored value by type into out (int32, int16, float, or text of at most
// outSize - 1 characters); unedited numeric fields give the stored value. 1 when edited.
int GetEditData(WINDOW* win, void* out, int outSize = 0);
void UpdateUnits(WINDOW* win);
void DisableTextEdit(WINDOW* win);
void EnableTextEdit(WINDOW* win);
int WasTextEdited(WINDOW* win);
void TE_ClearTextEdit(WINDOW* win);
// Sets type, checks and maxLen (0 = the type's default); returns the effective maxLen.
// A field whose buffer is too small for the new length gets a larger one.
int TE_SetFieldType(TK_TEXT_EDIT* te, int type, int maxLen);
// Formats the stored value at data for type into out (outSize bytes).
void TE_BinToText(const void* data, int type, char* out, int outSize);
void SetFieldValidFunc(WINDOW* win, TE_FIELDVALID f);

void TE_TerminateField(WINDOW* win);
void TE_HandleRangeError(WINDOW* win, TK_TEXT_EDIT* te, float limit);

// [SECTION] Editing primitives
void ReplaceChar(WINDOW* win, char c);
void InsertChar(WINDOW* win, char c);
void RemoveChar(WINDOW* win);
void MoveCursor(WINDOW* win, short delta);
void SetCursorOn(WINDOW* win);
void SetCursorOff(WINDOW* win);
void TE_DrawCursorEvent(WINDOW* win, int on);
void DrawCursor(WINDOW* win, int on);
int IsTerminator(char c, const char* set);

// [SECTION] Character and field checks (0 = accepted / valid)
int ASCII_CharValid(const char* text, char c, int pos);
int FNameCharValid(const char* text, char c, int pos);
int FNWildCharValid(const char* text, char c, int pos);
int IntCharValid(const char* text, char c, int pos);
int FloatCharValid(const char* text, char c, int pos);
int UnitsCharValid(const char* text, char c, int pos);
int UnitsValid(char* text);
