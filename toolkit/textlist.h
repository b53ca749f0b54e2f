// textlist.h - scrolling lists of fixed-width text items with single or range
// selection.
//
// Items hold at most itemLen characters; the list grows by 20 slots when full (up to
// 32700 items). It may keep its items sorted (ascending or descending) and refuse
// duplicates. A vertical scroll bar bound to `top` (and a horizontal one bound to
// `left`) are added when the items or their width exceed the window. Selection: a
// press toggles the item under the pointer; dragging moves a single selection or, with
// shift held in a range list, extends the range; holding the pointer within 10 pixels
// of the top or bottom edge scrolls one line per idle tick. Typing a letter brings the
// first item starting with it to the top; the up and down arrows move a single
// selection by one group of lines. Release calls the list's callback.
// Depends on: window, windraw, timers, focus, colors, fontman, itemdefs, scrollbar,
// tkwidget.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "toolkit/tkwidget.h"

struct WINDOW;
struct TIMER;
struct WE_MOUSE_REC;

enum {
    TL_SINGLE = 0x01,      // single selection
    TL_NODUPS = 0x02,      // refuse duplicate texts
    TL_SORTUP = 0x04,      // keep sorted ascending
    TL_SORTDOWN = 0x08,    // keep sorted descending
    TL_RANGE = 0x10,       // range selection (shift + drag)
    TL_NOBARS = 0x20,      // never add scroll bars
    TL_HBAR = 0x40,        // always add a horizontal scroll bar
    TL_VBAR = 0x80,        // always add a vertical scroll bar
};

constexpr int TL_MAX_ITEMS = 32700;

struct TK_LIST_ITEM {
    std::string text;      // at most itemLen characters
    void* data;            // client data (TL_SetItemData)
};

struct TK_LIST_DISPLAY {
    int16_t font;
    int32_t clientValue;   // given at creation
    int16_t charWidth;     // the font's character width, pixels
    int16_t lineHeight;    // font height + descent, pixels
    int16_t top;           // first visible item (bound to the vertical bar)
    int16_t left;          // first visible column (bound to the horizontal bar)
    int16_t code;          // passed to the callback
    int16_t visLines, visChars;
    int16_t drawFirst, drawLast;  // items to redraw; -1 = all
    int16_t count;         // items in use
    int16_t maxItems;      // capacity
    int16_t itemLen;       // characters per item
    int16_t linesPerGroup; // step of the arrow keys (1)
    WINDOW* vScroll;
    WINDOW* hScroll;
    TK_CALLBACK callback;
    int32_t nextSelected;  // where GetNextItemText continues
    uint32_t textColor;    // TLTextColor
    uint32_t selText;      // TLSelText
    uint32_t selBgColor;   // TLSelBgColor
    int16_t selBgPat;      // TLSelBgPat
    uint16_t listFlags;    // TL_ bits
    std::vector<uint8_t> selected;  // one byte per item (+1), bit 0x01 = selected
    int16_t anchor, last;  // first and latest item of a drag, -1 none
    int16_t pressed;       // item of the last press, -1 none (kept after the release)
    uint16_t dragState;    // 0x01 auto-scroll upward
    TIMER* timer;          // auto-scroll (owned by the list's window)
    int32_t timerCount;    // 2
    int32_t timerReload;   // 1
    std::vector<TK_LIST_ITEM> items;  // maxItems slots
    WINDOW* window;        // the list's window
};

WINDOW* MakeTextList(WINDOW* parent, int x, int y, int w, int h, int maxItems, int itemLen, int font,
                     int clientValue, int windowFlags, int code, int listFlags);
TK_LIST_DISPLAY* NewListDsp(int maxItems, int itemLen, int listFlags);
void DisposeTextList(TK_LIST_DISPLAY* list);
TK_LIST_DISPLAY* TextListOf(WINDOW* win);

// Index of the new item, or -1 (duplicate refused, or the list is at its limit).
int AddTextItem(const char* text, TK_LIST_DISPLAY* list);
int InsertTextItem(const char* text, TK_LIST_DISPLAY* list, int index);
// Insertion index for text among count sorted items (after equal ones).
int SearchTextItems(const char* text, const TK_LIST_ITEM* items, int count, int descending);
int ReplaceTextItem(const char* text, int index, TK_LIST_DISPLAY* list);
// Deletes items first..last (inclusive); redraws when redraw is nonzero.
void DeleteTextItems(int first, int last, TK_LIST_DISPLAY* list, int redraw);
void TL_SetItemData(WINDOW* win, short index, void* data);
void* TL_GetItemData(WINDOW* win, short index);
void SetTextListUserCallFunc(WINDOW* win, TK_CALLBACK callback);
// Item under the pointer, or -1.
int whichItem(WINDOW* win, const WE_MOUSE_REC* rec);
int whichGroup(WINDOW* win, const WE_MOUSE_REC* rec);
int TL_GroupSize(WINDOW* win);
void SetLinesPerGroup(WINDOW* win, int lines);
// Copies the next selected item (at most max characters; out holds max + 1 bytes).
// 0, or -1 when no selected item remains (the walk then starts again).
int GetNextItemText(WINDOW* win, char* out, int max);
// First selected item at or after from, or -1.
int FindSelectedItem(WINDOW* win, int from);
void SelectItem(WINDOW* win, int index);
void UnSelectItem(WINDOW* win, int index);
void SelectAllItems(WINDOW* win);
// Unselects every item.
void ClearAllItems(WINDOW* win);
void TL_ShiftSelect(WINDOW* win, short item);
void ClearShiftSelect(WINDOW* win);
// Number of items and the text of one (empty for a bad index).
int TL_ItemCount(WINDOW* win);
const char* TL_ItemText(WINDOW* win, int index);
// Scrolls so that item index is the top line.
void TL_SetTop(WINDOW* win, int index);
void DrawListDsp(WINDOW* win);
void TL_SetItemDrawRange(WINDOW* win, int first, int last);
void DrawTextInRange(WINDOW* win, int first, int last);
WINDOW* AddListScrollbar(WINDOW* win, short flags);
int TextListScroll(int code, WINDOW* bar, void* data);
int EF_TextList(int event, WINDOW* win, void* data);
