// textedit.cpp - text edit fields: typing, cursor, validation and ranges.
#include "toolkit/textedit.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <type_traits>

#include "toolkit/colors.h"
#include "toolkit/focus.h"
#include "toolkit/fontman.h"
#include "toolkit/itemdefs.h"
#include "base/smallbuf.h"
#include "base/tkerrors.h"
#include "base/units.h"
#include "toolkit/window.h"
#include "toolkit/windraw.h"

// MakeTextEdit and TD_Of treat the edit record as starting with its display part, which holds only
// for a standard-layout type.
static_assert(std::is_standard_layout<TK_TEXT_EDIT>::value, "the display part must lead the edit record");

// State shared by all edit fields: the last one focused, and the unit and decimals used whenever a
// units value becomes text.
struct TEXTEDIT_STATE {
    WINDOW* most_recent_edit_field = nullptr;  // the field that last gained the keyboard focus
    int TE_unitsNum = 0;                       // unit index unit fields are shown in
    int TE_unitsRes = 4;                       // decimals unit fields are shown with
};
static TEXTEDIT_STATE fieldState;

WINDOW* TE_MostRecentField() { return fieldState.most_recent_edit_field; }

// Affects only later conversions. Fields already showing text keep it until UpdateUnits or a range
// error rewrites it.
void TE_SetUnitsRes(int num, int res) {
    fieldState.TE_unitsNum = num;
    fieldState.TE_unitsRes = res;
}

// [SECTION] Character and field checks

int ASCII_CharValid(const char*, char c, int) {
    // Accepts printable ASCII 32..126; control characters, DEL and bytes above 127 give 1.
    const unsigned char u = static_cast<unsigned char>(c);
    return u < 32 || u >= 127;
}

int FNameCharValid(const char*, char c, int) {
    const unsigned char u = static_cast<unsigned char>(c);
    // Refuses anything but letters, digits, underscore, dot and slash, so spaces and wildcard
    // characters are refused.
    return !(isalnum(u) || c == '_' || c == '.' || c == '/');
}

int FNWildCharValid(const char* text, char c, int pos) {
    // The four wildcard characters are accepted; anything else follows the file name rules.
    if (c == '?' || c == '*' || c == '[' || c == ']') return 0;
    return FNameCharValid(text, c, pos);
}

int IntCharValid(const char*, char c, int pos) {
    // Digits anywhere; a sign only at position 0, whatever text is already there.
    if (c >= '0' && c <= '9') return 0;
    if ((c == '-' || c == '+') && pos == 0) return 0;
    return 1;
}

// A point is taken only if the text has none. A sign is taken at position 0 or right after 'e' or
// 'E'. An exponent letter is taken only when there is none yet and at least two characters come
// before the cursor. Example: '1.5e' with '-' at 4 looks at text[3], finds 'e' and accepts.
int FloatCharValid(const char* text, char c, int pos) {
    if (!text) text = "";
    if (c >= '0' && c <= '9') return 0;
    if (c == '.') return strchr(text, '.') ? 1 : 0;
    if (c == '-' || c == '+') {
        if (pos == 0) return 0;
        const int len = int(strlen(text));
        // pos is at least 1 here, and pos <= len keeps text[pos - 1] inside the text.
        if (pos <= len && (text[pos - 1] == 'e' || text[pos - 1] == 'E')) return 0;
        return 1;
    }
    if (c == 'e' || c == 'E') return (strchr(text, 'e') || strchr(text, 'E') || pos < 2) ? 1 : 0;
    return 1;
}

// Splits the text at its first space. Before any space exists, a space is refused only at position
// 0 and other characters follow the float rules. At or before an existing space only the number
// part is checked. Past it the characters form the unit word.
int UnitsCharValid(const char* text, char c, int pos) {
    if (!text) text = "";
    const char* space = strchr(text, ' ');
    if (!space) {
        if (c == ' ') return pos == 0 ? 1 : 0;
        return FloatCharValid(text, c, pos);
    }
    const int at = int(space - text);
    if (pos <= at) {
        // Only the number part decides (the unit word may hold an 'e').
        char number[64];
        // Only the characters before the space are copied, so an 'e' in the unit word does not
        // block an exponent in the number.
        TK_CopyText(number, sizeof number, text, size_t(at));
        return FloatCharValid(number, c, pos);
    }
    // In the unit word only control characters and DEL are refused.
    return static_cast<unsigned char>(c) < 32 || static_cast<unsigned char>(c) == 127;
}

// c is tested first because strchr would find the set's terminator for c == 0.
static bool IsNumberChar(char c) { return c && strchr("0123456789.-+eE", c); }

// The unit looked up without reporting: an unknown word is the field's error, shown
// once as an invalid entry.
static int FindUnit(const char* word) {
    // The unit table is set up on first use if it is still empty.
    if (numUnits == 0) InitUnits();
    for (int i = 0; i < numUnits; i++)
        if (strcmp(unitTbl[i].name, word) == 0) return i;
    return -1;
}

int UnitsValid(char* text) {
    if (!text) return 1;
    char* p = text;
    while (*p == ' ') p++;
    if (!*p) return 1;
    const char* num = p;
    while (IsNumberChar(*p)) p++;
    // Text without a leading number, such as a bare word or only spaces, returns 1 unchanged.
    if (p == num) return 1;
    while (*p == ' ') p++;
    // A number with nothing or only spaces after it is valid.
    if (!*p) return 0;
    char* word = p;
    while (isalpha(static_cast<unsigned char>(*p))) {
        *p = char(tolower(static_cast<unsigned char>(*p)));
        p++;
    }
    char* end = p;
    while (*end == ' ') end++;
    if (p > word && !*end) {
        // The word is ended in place for the lookup, and the character after it is put back.
        const char saved = *p;
        *p = 0;
        const int known = FindUnit(word) >= 0;
        *p = saved;
        if (known) return 0;
    }
    *word = 0;  // cut back to the number and the space
    return 1;
}

// [SECTION] Records and values

TK_TEXT_EDIT* NewTextEdit() { return static_cast<TK_TEXT_EDIT*>(SMBUF_Allocate(sizeof(TK_TEXT_EDIT))); }

TK_TEXT_EDIT* TextEditOf(WINDOW* win) {
    // Only windows whose event function is EF_TextEdit give a record, so other widgets passed to
    // the edit functions are ignored.
    return win && win->eventFunc == EF_TextEdit ? static_cast<TK_TEXT_EDIT*>(win->userData) : nullptr;
}

static bool Numeric(int type) { return type == TE_INT || type == TE_SHORT || type == TE_REAL || type == TE_UNITS; }

// The text's length, never more than maxLen.
static int TextLen(const TK_TEXT_EDIT* te) {
    const int n = te->td.text ? int(strlen(te->td.text)) : 0;
    return n < te->maxLen ? n : te->maxLen;
}

// The type picks the character check and a default length: 8, 6, 14 and 14 for int, short, real
// and units. Unknown types become TE_TEXT, and only units fields get a field check. A maxLen of 0
// or less takes the default, then is kept in 1..32000, so text and file name fields get 1. The
// buffer grows but never shrinks; if growing fails, the old maxLen is returned.
int TE_SetFieldType(TK_TEXT_EDIT* te, int type, int maxLen) {
    if (!te) return 0;
    int def = maxLen;
    switch (type) {
    case TE_INT: te->charValid = IntCharValid, def = 8; break;
    case TE_SHORT: te->charValid = IntCharValid, def = 6; break;
    case TE_REAL: te->charValid = FloatCharValid, def = 14; break;
    case TE_UNITS: te->charValid = UnitsCharValid, def = 14; break;
    case TE_FNAME: te->charValid = FNameCharValid; break;
    case TE_FNPATTERN: te->charValid = FNWildCharValid; break;
    default: te->charValid = ASCII_CharValid, type = TE_TEXT; break;
    }
    te->fieldValid = type == TE_UNITS ? UnitsValid : nullptr;
    te->fieldType = int16_t(type);
    if (maxLen <= 0) maxLen = def;
    if (maxLen <= 0) maxLen = 1;
    if (maxLen > 32000) maxLen = 32000;
    if (te->td.text && maxLen > te->td.length) {
        char* bigger = static_cast<char*>(SMBUF_Allocate(maxLen + 1));
        if (!bigger) return te->maxLen;
        TK_CopyText(bigger, size_t(maxLen) + 1, te->td.text);
        SMBUF_Free(te->td.text);
        te->td.text = bigger;
        te->td.length = int16_t(maxLen);
    }
    te->maxLen = int16_t(maxLen);
    // A smaller maxLen can hide part of the text, so the cursor is pulled back to its end.
    if (te->cursor > TextLen(te)) te->cursor = int16_t(TextLen(te));
    return maxLen;
}

// Numbers are formatted into a 64-byte scratch buffer and then copied into out, cut to outSize - 1
// characters; other types copy data as a string. Null data gives 0 or the empty string.
void TE_BinToText(const void* data, int type, char* out, int outSize) {
    if (!out || outSize <= 0) return;
    char buf[64] = "";
    switch (type) {
    case TE_INT: snprintf(buf, sizeof buf, "%ld", long(data ? *static_cast<const int32_t*>(data) : 0)); break;
    case TE_SHORT: snprintf(buf, sizeof buf, "%d", int(data ? *static_cast<const int16_t*>(data) : 0)); break;
    case TE_REAL: snprintf(buf, sizeof buf, "%g", double(data ? *static_cast<const float*>(data) : 0.0f)); break;
    case TE_UNITS: FtoU(double(data ? *static_cast<const float*>(data) : 0.0f), fieldState.TE_unitsNum, buf, fieldState.TE_unitsRes); break;
    default: TK_CopyText(out, size_t(outSize), data ? static_cast<const char*>(data) : ""); return;
    }
    TK_CopyText(out, size_t(outSize), buf);
}

// The stored value GetEditData returns while the field is unedited; text types keep 0.
static float InitialValue(const void* data, int type) {
    if (!data) return 0.0f;
    switch (type) {
    case TE_INT: return float(*static_cast<const int32_t*>(data));
    case TE_SHORT: return float(*static_cast<const int16_t*>(data));
    case TE_REAL:
    case TE_UNITS: return *static_cast<const float*>(data);
    default: return 0.0f;
    }
}

// The value of the text by type (a copy is parsed: UtoF lower-cases in place).
static double TextValue(const TK_TEXT_EDIT* te) {
    const char* t = te->td.text ? te->td.text : "";
    switch (te->fieldType) {
    case TE_INT: return double(atol(t));
    // A short is narrowed to int16_t before widening, to give the same value GetEditData stores.
    case TE_SHORT: return double(int16_t(atoi(t)));
    case TE_REAL: return atof(t);
    case TE_UNITS: {
        char copy[64];
        TK_CopyText(copy, sizeof copy, t);
        return UtoF(copy);
    }
    default: return 0.0;
    }
}

// The low four bits of flags are the field type and the rest are edit flags. Each new field starts
// with TE_CLEARNEXT set and carriage return as its only terminator. The initial text is built from
// data by type and shown through a bordered display, whose record then becomes the edit record's
// display part.
WINDOW* MakeTextEdit(WINDOW* parent, int x, int y, int w, int h, int flags, const void* data, int maxLen,
                     int code, TK_CALLBACK callback) {
    y += TK_TitleOffset(parent);
    TK_TEXT_EDIT* te = NewTextEdit();
    if (!te) return nullptr;
    te->teFlags = uint16_t((flags & 0xFFF0) | TE_CLEARNEXT);
    te->code = int16_t(code);
    te->callback = callback;
    TK_CopyText(te->terminators, sizeof te->terminators, "\r");
    te->curColor = IDEF_COLOR(ID_TECurColor);
    te->curPattern = int16_t(IDEF(ID_TECurPat));
    te->curTextColor = IDEF_COLOR(ID_TECurTColor);
    const int type = flags & 0x0F;
    // The settled length sizes both the initial text and the display's buffer.
    maxLen = TE_SetFieldType(te, type, maxLen);

    char* initial = static_cast<char*>(SMBUF_Allocate(maxLen + 1));
    if (!initial) {
        SMBUF_Free(te);
        return nullptr;
    }
    TE_BinToText(data, te->fieldType, initial, maxLen + 1);
    te->value = InitialValue(data, te->fieldType);

    int dspFlags = TD_BORDER | TD_EDITLOOK;
    // With no full size given, numeric fields are sized by digits and the others by average
    // characters.
    if (!(w && h)) dspFlags |= Numeric(te->fieldType) ? TD_SIZEDIGITS : TD_SIZETEXT;
    // parent is not passed because y is already below its title; passing it would add the offset
    // twice.
    WINDOW* win = MakeTextDsp(nullptr, x, y, w, h, initial, maxLen, 0, int(SYSCLR[7]), dspFlags);
    SMBUF_Free(initial);
    if (!win) {
        SMBUF_Free(te);
        return nullptr;
    }
    // The display's record becomes the edit record's display part.
    TK_TEXT_DISPLAY* td = TD_Of(win);
    // The copy keeps the display's text buffer pointer, so only the display's record block is
    // freed; the buffer now belongs to the edit record.
    te->td = *td;
    SMBUF_Free(td);
    te->cursor = int16_t(TextLen(te));
    win->userData = te;
    // Switching the event function is what makes TextEditOf accept this window.
    win->eventFunc = EF_TextEdit;
    win->state |= WS_EDITFIELD;
    return win;
}

// Sets the bounds TerminateField checks numeric fields against; non-numeric fields ignore them.
void DefineEditRange(WINDOW* win, float min, float max) {
    TK_TEXT_EDIT* te = TextEditOf(win);
    if (!te) return;
    te->rangeMin = min;
    te->rangeMax = max;
    te->teFlags |= TE_RANGE;
}

void SetEditText(WINDOW* win, const char* text) {
    TK_TEXT_EDIT* te = TextEditOf(win);
    if (!te) return;
    // Text past maxLen is dropped. TE_EDITED is not set, so GetEditData still returns the stored
    // value of a numeric field.
    TK_CopyText(te->td.text, size_t(te->td.length) + 1, text, size_t(te->maxLen));
    te->cursor = int16_t(TextLen(te));
    TK_Redraw(win);
}

int GetEditText(WINDOW* win, char* out, int outSize) {
    TK_TEXT_EDIT* te = TextEditOf(win);
    if (out && outSize > 0) TK_CopyText(out, size_t(outSize), te ? te->td.text : "", te ? size_t(te->maxLen) : 0);
    // Returns 1 only for text the user edited; out receives the text either way, empty for a
    // window that is not an edit field.
    return te && (te->teFlags & TE_EDITED) ? 1 : 0;
}

// Edited numeric fields are parsed from the text, and unedited ones return the stored value. Text
// types copy at most maxLen characters into outSize bytes. Returns whether the field was edited.
int GetEditData(WINDOW* win, void* out, int outSize) {
    TK_TEXT_EDIT* te = TextEditOf(win);
    if (!te || !out) return 0;
    const bool edited = te->teFlags & TE_EDITED;
    switch (te->fieldType) {
    case TE_INT: *static_cast<int32_t*>(out) = edited ? int32_t(TextValue(te)) : int32_t(te->value); break;
    case TE_SHORT: *static_cast<int16_t*>(out) = edited ? int16_t(TextValue(te)) : int16_t(te->value); break;
    case TE_REAL:
    case TE_UNITS: *static_cast<float*>(out) = edited ? float(TextValue(te)) : te->value; break;
    default:
        if (outSize > 0) TK_CopyText(static_cast<char*>(out), size_t(outSize), te->td.text, size_t(te->maxLen));
        break;
    }
    return edited ? 1 : 0;
}

// Reads an edited units field into value, then rewrites the text in the current units and
// decimals; TE_EDITED stays as it was.
void UpdateUnits(WINDOW* win) {
    TK_TEXT_EDIT* te = TextEditOf(win);
    if (!te || te->fieldType != TE_UNITS) return;
    if (te->teFlags & TE_EDITED) te->value = float(TextValue(te));
    char buf[64];
    FtoU(double(te->value), fieldState.TE_unitsNum, buf, fieldState.TE_unitsRes);
    SetEditText(win, buf);
}

void SetFieldValidFunc(WINDOW* win, TE_FIELDVALID f) {
    if (TK_TEXT_EDIT* te = TextEditOf(win)) te->fieldValid = f;
}

int WasTextEdited(WINDOW* win) {
    TK_TEXT_EDIT* te = TextEditOf(win);
    return te && (te->teFlags & TE_EDITED) ? 1 : 0;
}

// [SECTION] Cursor

// The cursor cell: the character at the cursor, or one character width after the
// text; rows of the text box, kept inside the interior.
static void CursorCell(WINDOW* win, TK_TEXT_EDIT* te, int* x, int* y, int* w, int* h) {
    const int font = te->td.font;
    const FONT_ENTRY& f = fontTable[font >= 0 && font < FM_MAX_FONTS ? font : 0];
    char before[512];
    const int n = TextLen(te);
    // The cursor is clamped into 0..n for measuring.
    int cur = te->cursor < 0 ? 0 : te->cursor > n ? n : te->cursor;
    // The text before the cursor is copied into a 512-byte buffer and measured; its width is the
    // cursor's x offset from textX.
    TK_CopyText(before, sizeof before, te->td.text, size_t(cur));
    int bw = 0;
    FM_GetTextSize(before, font, &bw, nullptr);
    *x = te->td.textX + bw;
    *w = cur < n ? FM_GET_CHAR_WIDTH(int16_t(font), te->td.text[cur]) : f.charWidth;
    // A character narrower than 2 pixels still gets a cell of charWidth, or at least 2.
    if (*w < 2) *w = f.charWidth > 1 ? f.charWidth : 2;
    // textY is the bottom row of the text box, which is height + descent rows tall; both ends are
    // kept inside the interior.
    int top = te->td.textY - (f.height + f.descent) + 1;
    int bottom = te->td.textY;
    if (top < 0) top = 0;
    if (bottom > win->inner.h - 1) bottom = win->inner.h - 1;
    *y = top;
    *h = bottom - top + 1;
}

// Repaints the cell with the window background. With on, it then fills an inset block in the
// cursor colour and pattern. Either way it redraws the character under the cursor, in the cursor
// text colour when on; at the end of the text no character is drawn. Nothing happens while
// TE_CURSOR is clear.
void DrawCursor(WINDOW* win, int on) {
    TK_TEXT_EDIT* te = TextEditOf(win);
    if (!te || !(win->state & WS_MAPPED) || !(te->teFlags & TE_CURSOR)) return;
    int x, y, w, h;
    CursorCell(win, te, &x, &y, &w, &h);
    DevPatFillRect(x, y, w, h, SYSCLR[0], win->bgColor, win->bgPattern);
    uint32_t textColor = te->td.textColor;
    if (on) {
        DevPatFillRect(x + 1, y + 1, w - 2, h - 2, win->bgColor, te->curColor, te->curPattern);
        textColor = te->curTextColor;
    }
    const int n = TextLen(te);
    if (te->cursor < n) {
        const char one[2] = {te->td.text[te->cursor], 0};
        FM_DevDrawText(one, te->td.font, int(textColor), x, te->td.textY);
    }
}

void TE_DrawCursorEvent(WINDOW* win, int on) {
    TK_TEXT_EDIT* te = TextEditOf(win);
    if (!te) return;
    // TE_CURONLY and, for erasing, TE_CURERASE make WE_DRAW draw only the cursor cell; they are
    // set just for this redraw and cleared after it.
    te->teFlags |= TE_CURONLY;
    if (!on) te->teFlags |= TE_CURERASE;
    TK_PartialRedraw(win);
    te->teFlags &= ~(TE_CURONLY | TE_CURERASE);
}

void SetCursorOn(WINDOW* win) {
    TK_TEXT_EDIT* te = TextEditOf(win);
    if (!te) return;
    // TE_CURSOR must be set before drawing, because DrawCursor returns early without it.
    te->teFlags |= TE_CURSOR;
    TE_DrawCursorEvent(win, 1);
}

void SetCursorOff(WINDOW* win) {
    TK_TEXT_EDIT* te = TextEditOf(win);
    if (!te || !(te->teFlags & TE_CURSOR)) return;
    // The erase is drawn while TE_CURSOR is still set for the same reason; clearing it first would
    // leave the block on screen.
    TE_DrawCursorEvent(win, 0);
    te->teFlags &= ~TE_CURSOR;
}

// The target is clamped to 0..length, so deltas such as -999 jump to an end. A shown cursor is
// erased at its old cell and drawn at the new one.
void MoveCursor(WINDOW* win, short delta) {
    TK_TEXT_EDIT* te = TextEditOf(win);
    if (!te) return;
    const int n = TextLen(te);
    int c = te->cursor + delta;
    if (c < 0) c = 0;
    if (c > n) c = n;
    if (c == te->cursor) return;
    const bool shown = te->teFlags & TE_CURSOR;
    if (shown) TE_DrawCursorEvent(win, 0);
    te->cursor = int16_t(c);
    if (shown) TE_DrawCursorEvent(win, 1);
}

// [SECTION] Editing primitives

static void Edited(WINDOW* win, TK_TEXT_EDIT* te) {
    // From now on, finishing the field judges its text rather than the stored value.
    te->teFlags |= TE_EDITED;
    // A field corrected by typing is judged afresh when it is finished.
    win->state &= ~WS_BADVALUE;
}

// Puts c at the cursor, shifting the rest right (insert) or over the character there
// (overwrite); a full field takes nothing in either mode.
static void PutChar(WINDOW* win, char c, bool insert) {
    TK_TEXT_EDIT* te = TextEditOf(win);
    if (!te) return;
    const int n = TextLen(te);
    // Example: with maxLen 4 and text 'abcd', no character goes in, in either mode.
    if (n >= te->maxLen) return;
    char* t = te->td.text;
    const int cur = te->cursor > n ? n : te->cursor;
    if (insert) {
        // Moves the n - cur characters from the cursor one place right; the new terminator at n +
        // 1 stays inside the buffer because n < maxLen.
        memmove(t + cur + 1, t + cur, size_t(n - cur));
        t[n + 1] = 0;
    } else if (cur == n) {
        // Overwriting at the end appends, so the terminator moves one place right.
        t[n + 1] = 0;
    }
    t[cur] = c;
    te->cursor = int16_t(cur + 1);
    TK_Redraw(win);
}

void InsertChar(WINDOW* win, char c) { PutChar(win, c, true); }
void ReplaceChar(WINDOW* win, char c) { PutChar(win, c, false); }

// Removes the character before the cursor, moving the rest and the terminator left; it does
// nothing at position 0 and leaves TE_EDITED to its callers.
void RemoveChar(WINDOW* win) {
    TK_TEXT_EDIT* te = TextEditOf(win);
    if (!te || te->cursor <= 0) return;
    const int n = TextLen(te);
    char* t = te->td.text;
    const int cur = te->cursor > n ? n : te->cursor;
    memmove(t + cur - 1, t + cur, size_t(n - cur + 1));
    te->cursor = int16_t(cur - 1);
    TK_Redraw(win);
}

// Deletes characters [from, to) of the text and puts the cursor at from.
static void DeleteRange(WINDOW* win, TK_TEXT_EDIT* te, int from, int to) {
    const int n = TextLen(te);
    // Bounds are clamped to the text; an empty range leaves the cursor and TE_EDITED as they were.
    if (from < 0) from = 0;
    if (to > n) to = n;
    if (from >= to) return;
    memmove(te->td.text + from, te->td.text + to, size_t(n - to + 1));
    te->cursor = int16_t(from);
    Edited(win, te);
    TK_Redraw(win);
}

// Empties the text and ends the replace-on-next-key state without setting TE_EDITED.
void TE_ClearTextEdit(WINDOW* win) {
    TK_TEXT_EDIT* te = TextEditOf(win);
    if (!te) return;
    te->td.text[0] = 0;
    te->cursor = 0;
    te->teFlags &= ~TE_CLEARNEXT;
    TK_Redraw(win);
}

// NUL never counts as a terminator, even though strchr would find the set's own terminator.
int IsTerminator(char c, const char* set) { return c && set && strchr(set, c) ? 1 : 0; }

// The cursor is hidden and the focus given up before the redraw, so the dimmed field shows no
// cursor.
void DisableTextEdit(WINDOW* win) {
    TK_TEXT_EDIT* te = TextEditOf(win);
    if (!te) return;
    te->teFlags |= TE_DISABLED;
    SetCursorOff(win);
    RemoveKBFocus(win);
    TK_Redraw(win);
}

void EnableTextEdit(WINDOW* win) {
    TK_TEXT_EDIT* te = TextEditOf(win);
    if (!te) return;
    te->teFlags &= ~TE_DISABLED;
    TK_Redraw(win);
}

// [SECTION] Finishing a field

void TE_HandleRangeError(WINDOW* win, TK_TEXT_EDIT* te, float limit) {
    // The violated limit, formatted by field type, becomes both the stored value and the text; the
    // bell rings and the range error is reported with that text.
    char text[64];
    switch (te->fieldType) {
    case TE_INT: snprintf(text, sizeof text, "%ld", long(limit)); break;
    case TE_SHORT: snprintf(text, sizeof text, "%d", int(limit)); break;
    case TE_UNITS: FtoU(double(limit), fieldState.TE_unitsNum, text, fieldState.TE_unitsRes); break;
    default: snprintf(text, sizeof text, "%g", double(limit)); break;
    }
    TK_Bell();
    te->value = limit;
    SetEditText(win, text);
    EMF_REPORT(ERR_TK_FIELD_RANGE, text);
}

// edited: whether the text (rather than the stored value) is range-checked. The
// callback may free the window: nothing may touch it afterwards.
static void TerminateField(WINDOW* win, TK_TEXT_EDIT* te, bool edited) {
    // A failing field check keeps the focus and the cursor and marks the window bad; no callback
    // runs.
    if (te->fieldValid && te->fieldValid(te->td.text) != 0) {
        // The check may have cut the text (an unknown unit word).
        if (te->cursor > TextLen(te)) te->cursor = int16_t(TextLen(te));
        TK_Redraw(win);
        TK_Bell();
        win->state |= WS_BADVALUE;
        EMF_REPORT(ERR_TK_FIELD_INVALID, te->td.text);
        return;
    }
    SetCursorOff(win);
    RemoveKBFocus(win);
    // Only numeric fields with a range defined are range-checked. Example: range 1..10 and text
    // '-' give v = 0, so the field is set to 1 and marked bad.
    if ((te->teFlags & TE_RANGE) && Numeric(te->fieldType)) {
        const char* t = te->td.text;
        double v;
        if (!edited) v = te->value;
        else if (strcmp(t, "-") == 0) v = double(te->rangeMin) - 1.0;  // a lone sign picks a limit
        else if (strcmp(t, "+") == 0) v = double(te->rangeMax) + 1.0;
        else if (strlen(t) == 1) v = atoi(t);
        else v = TextValue(te);
        if (v < te->rangeMin) {
            win->state |= WS_BADVALUE;
            TE_HandleRangeError(win, te, te->rangeMin);
        } else if (v > te->rangeMax) {
            win->state |= WS_BADVALUE;
            TE_HandleRangeError(win, te, te->rangeMax);
        }
    }
    // The callback runs only when every check passed, and it comes last because it may free the
    // window.
    if (!(win->state & WS_BADVALUE) && te->callback) te->callback(te->code, win, win->auxData);
}

void TE_TerminateField(WINDOW* win) {
    TK_TEXT_EDIT* te = TextEditOf(win);
    // The text is range-checked only if the field was edited; otherwise the stored value is.
    if (te) TerminateField(win, te, te->teFlags & TE_EDITED);
}

// [SECTION] Event function

static int Key(WINDOW* win, TK_TEXT_EDIT* te, const WE_KEY_REC* k) {
    const char c = char(k->key);
    // Backspace ends the replace-on-next-key state, marks the field edited and removes the
    // character before the cursor.
    if (c == 8) {
        te->teFlags &= ~TE_CLEARNEXT;
        Edited(win, te);
        RemoveChar(win);
        return 1;
    }
    // Escape switches to overwrite mode.
    if (c == 27) {
        te->teFlags &= ~TE_INSERT;
        return 1;
    }
    if (IsTerminator(c, te->terminators)) {
        // The field counts as edited from here on, but an untouched one is judged by
        // its stored value.
        const bool was = te->teFlags & TE_EDITED;
        te->teFlags |= TE_EDITED;
        TerminateField(win, te, was);
        return 1;
    }
    // Without a character check, every other key is swallowed.
    if (!te->charValid) return 1;
    // The first character after the focus replaces the text: check it against the
    // empty field, and clear only when it is accepted.
    const bool clear = te->teFlags & TE_CLEARNEXT;
    if (te->charValid(clear ? "" : te->td.text, c, clear ? 0 : te->cursor) != 0) {
        TK_Bell();
        return 1;
    }
    if (clear) {
        te->td.text[0] = 0;
        te->cursor = 0;
        te->teFlags &= ~TE_CLEARNEXT;
    }
    Edited(win, te);
    // Example: a focused integer field holding '42' gets '-'. The key is checked against '' at 0
    // and accepted, so the text becomes '-'.
    if (te->teFlags & TE_INSERT) InsertChar(win, c);
    else ReplaceChar(win, c);
    return 1;
}

// Any edit key ends the replace-on-next-key state. Code 5 toggles insert mode. Code 6 deletes the
// character under the cursor, or with Control the whole text. Code 7 moves to the start, or with
// Control deletes before the cursor. Code 8 moves to the end, or with Control deletes from the
// cursor on.
static int EditKey(WINDOW* win, TK_TEXT_EDIT* te, const WE_KEY_REC* k) {
    te->teFlags &= ~TE_CLEARNEXT;
    const bool ctrl = k->mods & KM_CONTROL;
    const int n = TextLen(te);
    switch (k->key) {
    case 5: te->teFlags ^= TE_INSERT; break;
    case 6:
        if (ctrl) DeleteRange(win, te, 0, n);
        else if (te->cursor < n) {  // Delete at the end of the text removes nothing
            MoveCursor(win, 1);
            Edited(win, te);
            RemoveChar(win);
        }
        break;
    case 7:
        if (ctrl) DeleteRange(win, te, 0, te->cursor);
        else MoveCursor(win, -999);
        break;
    case 8:
        if (ctrl) DeleteRange(win, te, te->cursor, n);
        else MoveCursor(win, 1000);
        break;
    default: break;
    }
    return 1;
}

int EF_TextEdit(int event, WINDOW* win, void* data) {
    TK_TEXT_EDIT* te = static_cast<TK_TEXT_EDIT*>(win->userData);
    if (!te) return 0;
    const bool disabled = te->teFlags & TE_DISABLED;
    const WE_KEY_REC* k = static_cast<const WE_KEY_REC*>(data);
    switch (event) {
    case WE_DRAW:
        DevSetScreenMask(win, static_cast<const RECT_LIST*>(data));
        // A cursor-only draw from TE_DrawCursorEvent repaints just the cursor cell.
        if (te->teFlags & TE_CURONLY) {
            DrawCursor(win, !(te->teFlags & TE_CURERASE));
        } else {
            DrawTextDsp(win);
            // A disabled field is drawn as usual and then dimmed against the background.
            if (disabled) FM_DevDimText(te->td.text, te->td.font, int(win->bgColor), -1, te->td.textX, te->td.textY);
            if (te->teFlags & TE_CURSOR) DrawCursor(win, 1);
        }
        return 1;
    case WE_DISPOSE:
        // This window stops being the most recent field before it is freed, so TE_MostRecentField
        // does not return it afterwards.
        if (fieldState.most_recent_edit_field == win) fieldState.most_recent_edit_field = nullptr;
        if (te->td.text) SMBUF_Free(te->td.text);
        SMBUF_Free(te);
        win->userData = nullptr;
        return 0;
    case WE_KBFOCUS_IN:
        if (disabled) return 1;
        // The next accepted character replaces the whole text.
        te->teFlags |= TE_CLEARNEXT;
        // Only windows marked as edit fields become the most recent field and lose a bad-value
        // mark on focus.
        if (win->state & WS_EDITFIELD) {
            fieldState.most_recent_edit_field = win;
            win->state &= ~WS_BADVALUE;
        }
        te->cursor = int16_t(TextLen(te));
        SetCursorOn(win);
        return 1;
    case WE_KBFOCUS_OUT:
        SetCursorOff(win);
        // Losing the focus finishes only a field the user changed.
        if (!disabled && (te->teFlags & TE_EDITED)) TE_TerminateField(win);
        return 1;
    case WE_LEFT_DOWN:
    case WE_MIDDLE_DOWN:
    // Presses are taken without action; focus moves on the release.
    case WE_RIGHT_DOWN: return 1;
    case WE_LEFT_UP:
    case WE_MIDDLE_UP:
    case WE_RIGHT_UP:
    case WE_TAKE_FOCUS:
        if (disabled) return 1;
        // A click into the field that has the focus keeps editing where it is (taking
        // the focus again would clear the text at the next key).
        if (!IsKBFocus(win)) PushKBFocus(win);
        return 0;
    case WE_FINISH:
        if (disabled) return 1;
        TE_TerminateField(win);
        return 0;
    case WE_ARROW:
        // Only a pressed arrow moves a shown cursor: key 1 left, key 2 right; other arrows give 0.
        if (!k || !(te->teFlags & TE_CURSOR) || !k->value) return 0;
        te->teFlags &= ~TE_CLEARNEXT;
        if (k->key == 1) MoveCursor(win, -1);
        else if (k->key == 2) MoveCursor(win, 1);
        else return 0;
        return 1;
    case WE_EDITKEY:
        if (!k || !(te->teFlags & TE_CURSOR) || !k->value) return 0;
        return EditKey(win, te, k);
    case WE_KEY:
        // Keys are handled only while the cursor is shown, which SetCursorOn arranges on focus in.
        if (!k || !(te->teFlags & TE_CURSOR)) return 0;
        return Key(win, te, k);
    default: return 0;
    }
}
