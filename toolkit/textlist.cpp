// textlist.cpp - text lists: storage, sorting, selection, scrolling and drawing.
#include "toolkit/textlist.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "toolkit/colors.h"
#include "toolkit/focus.h"
#include "toolkit/fontman.h"
#include "toolkit/itemdefs.h"
#include "toolkit/scrollbar.h"
#include "toolkit/timers.h"
#include "toolkit/window.h"
#include "toolkit/windraw.h"

static const int kBar = 20;   // scroll bar thickness, pixels
static const int kEdge = 10;  // auto-scroll zone at the top and bottom, pixels

// [SECTION] Records

TK_LIST_DISPLAY* NewListDsp(int maxItems, int itemLen, int listFlags) {
    // Clamps the capacity to 1..TL_MAX_ITEMS and the item length to 1..1024 characters, so a zero
    // or negative argument still gives a usable list of one item and one character.
    if (maxItems < 1) maxItems = 1;
    if (maxItems > TL_MAX_ITEMS) maxItems = TL_MAX_ITEMS;
    if (itemLen < 1) itemLen = 1;
    if (itemLen > 1024) itemLen = 1024;
    TK_LIST_DISPLAY* l = new TK_LIST_DISPLAY();
    l->maxItems = int16_t(maxItems);
    l->itemLen = int16_t(itemLen);
    l->listFlags = uint16_t(listFlags);
    l->linesPerGroup = 1;
    // A drawFirst of -1 means "draw every line" for the next WE_DRAW, and an anchor, last or
    // pressed of -1 means no press or drag is in progress; later code tests these for less than 0.
    l->drawFirst = l->drawLast = -1;
    l->anchor = l->last = l->pressed = -1;
    // timerReload and timerCount are the arguments Track passes to SetTimer when auto-scrolling
    // starts.
    l->timerCount = 2;
    l->timerReload = 1;
    // items holds one slot per unit of capacity: only the first count slots are in use and the
    // rest stay empty, so insertion and deletion rotate slots instead of reallocating; selected
    // keeps one byte per slot, where bit 0 set means selected.
    l->items.resize(size_t(maxItems));
    l->selected.assign(size_t(maxItems) + 1, 0);
    return l;
}

// Frees only the record: the window and its bars are left alone.
void DisposeTextList(TK_LIST_DISPLAY* list) { delete list; }

TK_LIST_DISPLAY* TextListOf(WINDOW* win) {
    // Yields the record only for windows whose event function is EF_TextList, so every public call
    // below becomes a no-op (or returns its empty value) for any other window or for null.
    return win && win->eventFunc == EF_TextList ? static_cast<TK_LIST_DISPLAY*>(win->userData) : nullptr;
}

// Only TL_SINGLE or TL_RANGE lists have a selection: in other lists the selected bytes are ignored
// when drawing, and presses select nothing.
static bool Selectable(const TK_LIST_DISPLAY* l) { return l->listFlags & (TL_SINGLE | TL_RANGE); }

// The text area: the interior less the scroll bars.
static int TextW(const WINDOW* win, const TK_LIST_DISPLAY* l) { return win->inner.w - (l->vScroll ? kBar : 0); }
static int TextH(const WINDOW* win, const TK_LIST_DISPLAY* l) { return win->inner.h - (l->hScroll ? kBar : 0); }

// Whole lines and characters that fit the text area, never less than 1, with the divisors clamped
// to 1; e.g. a text height of 95 and a line height of 20 give 4 lines.
static void UpdateVisible(WINDOW* win, TK_LIST_DISPLAY* l) {
    l->visLines = int16_t(std::max(1, TextH(win, l) / std::max<int>(1, l->lineHeight)));
    l->visChars = int16_t(std::max(1, TextW(win, l) / std::max<int>(1, l->charWidth)));
}

// [SECTION] Drawing

// Draws items first..last that are on screen (clearing each line first); with
// first = -1 every line of the text area, blank ones included.
void DrawTextInRange(WINDOW* win, int first, int last) {
    TK_LIST_DISPLAY* l = TextListOf(win);
    if (!l) return;
    const bool all = first < 0;
    if (all) first = l->top, last = l->top + l->visLines;
    first = std::max(first, int(l->top));
    last = std::min(last, l->top + l->visLines);  // a partly visible line below the last full one
    const int tw = TextW(win, l), th = TextH(win, l);
    const int font = l->font;
    for (int i = first; i <= last; i++) {
        const int y0 = (i - l->top) * l->lineHeight;
        if (y0 >= th) break;
        const int rowH = std::min<int>(l->lineHeight, th - y0);
        const bool isItem = i < l->count;
        const bool sel = isItem && Selectable(l) && (l->selected[size_t(i)] & 1);
        // Each row is filled first, with the selection background for selected items and the
        // window background otherwise; rows past count are filled but get no text.
        if (sel) DevPatFillRect(0, y0, tw, rowH, win->bgColor, l->selBgColor, l->selBgPat);
        else DevPatFillRect(0, y0, tw, rowH, SYSCLR[0], win->bgColor, win->bgPattern);
        if (!isItem) continue;
        const std::string& t = l->items[size_t(i)].text;
        // left is the horizontal scroll offset in characters, so an item no longer than left shows
        // as blank; taking visChars + 1 characters lets a partly visible last character be drawn
        // at the right edge.
        if (int(t.size()) <= l->left) continue;
        const std::string shown = t.substr(size_t(l->left), size_t(l->visChars) + 1);
        // Text starts 2 pixels in, with its baseline on the row's last pixel line.
        FM_DevDrawText(shown.c_str(), font, int(sel ? l->selText : l->textColor), 2, y0 + l->lineHeight - 1);
    }
    // In "all" mode, any height left below the last drawn line is cleared to the background.
    if (all) {
        const int used = (last - l->top + 1) * l->lineHeight;
        if (used < th) DevPatFillRect(0, used, tw, th - used, SYSCLR[0], win->bgColor, win->bgPattern);
    }
}

static void DrawList(WINDOW* win, const RECT_LIST* rect) {
    TK_LIST_DISPLAY* l = TextListOf(win);
    if (!l) return;
    // Limit drawing to the text area so that lines never paint over the bars.
    RECT_LIST area = {win->inner.x, win->inner.y, int16_t(TextW(win, l)), int16_t(TextH(win, l)), nullptr, nullptr};
    // The WE_DRAW rectangles are cut to the text area; if none overlap it nothing is drawn, and a
    // null rectangle list means the whole text area.
    RECT_LIST* clip = rect ? ClipRectsInner(rect, &area) : nullptr;
    if (rect && !clip) return;
    DevSetScreenMask(win, clip ? clip : &area);
    FreeRectList(clip);
    // drawFirst and drawLast are set only while RedrawLines runs; otherwise drawFirst is -1 and
    // every line is drawn.
    DrawTextInRange(win, l->drawFirst, l->drawFirst < 0 ? -1 : l->drawLast);
}

// Stores the line range the next WE_DRAW will paint; -1, -1 restores full drawing.
void TL_SetItemDrawRange(WINDOW* win, int first, int last) {
    if (TK_LIST_DISPLAY* l = TextListOf(win)) {
        l->drawFirst = int16_t(first);
        l->drawLast = int16_t(last);
    }
}

// Redraws the lines of items first..last (all lines for first = -1) in every visible
// rectangle, without touching the frame or the bars.
static void RedrawLines(WINDOW* win, int first, int last) {
    // Nothing happens for a hidden window, and a reversed range is swapped. The range must be
    // reset to -1 after the partial redraw, or later full redraws would paint only these lines.
    if (!TK_IsShown(win)) return;
    if (first > last && first >= 0) std::swap(first, last);
    TL_SetItemDrawRange(win, first, last);
    TK_PartialRedraw(win);
    TL_SetItemDrawRange(win, -1, -1);
}

void DrawListDsp(WINDOW* win) { RedrawLines(win, -1, -1); }

// Scroll bar callback: the bar stores its new position straight into l->top or l->left through the
// variable pointer given in AddListScrollbar, so all that remains here is to redraw the lines.
int TextListScroll(int, WINDOW* bar, void* data) {
    TK_LIST_DISPLAY* l = static_cast<TK_LIST_DISPLAY*>(data);
    if (!l || !bar) return 0;
    DrawListDsp(l->window);
    return 0;
}

// [SECTION] Scroll bars

WINDOW* AddListScrollbar(WINDOW* win, short flags) {
    TK_LIST_DISPLAY* l = TextListOf(win);
    if (!l) return nullptr;
    const bool horizontal = flags & SB_HORIZONTAL;
    WINDOW* bar;
    if (horizontal) {
        // A horizontal bar runs over 0..itemLen bound to left, and a vertical one over 0..max(1,
        // count) bound to top; the current offset is clamped into range first.
        l->left = std::min(l->left, l->itemLen);
        bar = MakeScrollbar(win, short(flags | SB_SHORTVAR), 0, l->itemLen, 0, &l->left, 0, l, TextListScroll);
    } else {
        l->top = std::min(l->top, l->maxItems);
        bar = MakeScrollbar(win, short(flags | SB_SHORTVAR), 0, std::max<int>(1, l->count), 0, &l->top, 0, l,
                            TextListScroll);
    }
    if (!bar) return nullptr;
    UnAdjustWindow(bar);
    AddSubWindow(win, bar);
    // The bar pointer must be stored before UpdateVisible, because TextW and TextH subtract kBar
    // only when the bar exists.
    if (horizontal) l->hScroll = bar;
    else l->vScroll = bar;
    UpdateVisible(win, l);
    TKSB_SetSmallStep(bar, 1);
    // A page step is one less than the visible lines or characters, so a page keeps one line of
    // overlap; e.g. 10 visible lines give a step of 9.
    TKSB_SetLargeStep(bar, float(std::max(1, (horizontal ? l->visChars : l->visLines) - 1)));
    // Only a list with a vertical bar gets the auto-scroll timer. It is created and then stopped
    // at once, so it stays idle until Track starts it.
    if (!horizontal && !l->timer) {
        l->timer = AddTimer(win, EF_TextList, nullptr, 0, 4, TM_REPEAT);
        UnSetTimer(l->timer);
    }
    // A bar added to a mapped list is mapped at once, and the list is redrawn because its text
    // area shrank.
    if (win->state & WS_MAPPED) {
        MapWindow(bar);
        TK_Redraw(win);
    }
    return bar;
}

// A list that outgrows its window gets its vertical bar late (not when TL_NOBARS).
static void EnsureVScroll(TK_LIST_DISPLAY* l) {
    // Runs after each insertion and adds the vertical bar once count exceeds the visible lines,
    // shortened when a horizontal bar already exists.
    if (l->vScroll || (l->listFlags & TL_NOBARS) || !l->window || l->count <= l->visLines) return;
    AddListScrollbar(l->window, short(l->hScroll ? SB_SHORTEN : 0));
}

static void UpdateRange(TK_LIST_DISPLAY* l) {
    if (l->vScroll) SetScrollRange(l->vScroll, 0, std::max<int>(1, l->count));
}

// [SECTION] Items

int SearchTextItems(const char* text, const TK_LIST_ITEM* items, int count, int descending) {
    // Binary search for the insertion point that keeps the order: it returns the first index
    // sorting after text, so equal texts go after existing ones. E.g. ascending {"a","c","e"} with
    // "c": mid 1 is equal so lo becomes 2, then "c" sorts before "e" so hi becomes 2, giving 2.
    int lo = 0, hi = count;
    while (lo < hi) {
        const int mid = (lo + hi) / 2;
        const int c = strcmp(text, items[mid].text.c_str());
        const bool after = descending ? c <= 0 : c >= 0;
        if (after) lo = mid + 1;
        else hi = mid;
    }
    return lo;
}

static std::string Clip(const TK_LIST_DISPLAY* l, const char* text) {
    // Null text becomes empty, and text is cut to itemLen characters.
    std::string s(text ? text : "");
    if (s.size() > size_t(l->itemLen)) s.resize(size_t(l->itemLen));
    return s;
}

// A full list grows by 20 slots, with maxItems capped at TL_MAX_ITEMS + 20; once count has reached
// TL_MAX_ITEMS a full list refuses the item.
static bool Grow(TK_LIST_DISPLAY* l) {
    if (l->count < l->maxItems) return true;
    if (l->count >= TL_MAX_ITEMS) return false;
    l->maxItems = int16_t(std::min(TL_MAX_ITEMS + 20, l->maxItems + 20));
    l->items.resize(size_t(l->maxItems));
    l->selected.resize(size_t(l->maxItems) + 1, 0);
    return true;
}

int InsertTextItem(const char* text, TK_LIST_DISPLAY* l, int index) {
    if (!l || !Grow(l)) return -1;
    // An index out of range is clamped, so a large index appends; the call returns -1 only when
    // Grow refuses.
    index = std::max(0, std::min<int>(index, l->count));
    // Open a slot at index, moving the later items and their selection bytes down.
    std::rotate(l->items.begin() + index, l->items.begin() + l->count, l->items.begin() + l->count + 1);
    std::copy_backward(l->selected.begin() + index, l->selected.begin() + l->count,
                       l->selected.begin() + l->count + 1);
    l->items[size_t(index)] = TK_LIST_ITEM{Clip(l, text), nullptr};
    l->selected[size_t(index)] = 0;
    l->count++;
    UpdateRange(l);
    EnsureVScroll(l);
    return index;
}

int AddTextItem(const char* text, TK_LIST_DISPLAY* l) {
    if (!l) return -1;
    const std::string t = Clip(l, text);
    // With TL_SORTUP the list is ascending; with only TL_SORTDOWN it is descending. Unsorted lists
    // append.
    const bool sorted = l->listFlags & (TL_SORTUP | TL_SORTDOWN);
    int index = l->count;
    if (sorted) index = SearchTextItems(t.c_str(), l->items.data(), l->count, (l->listFlags & TL_SORTUP) ? 0 : 1);
    // The duplicate check compares clipped text, so two texts that agree in their first itemLen
    // characters count as equal.
    if (l->listFlags & TL_NODUPS) {
        // In a sorted list an equal text sits just before the insertion point.
        if (sorted) {
            if (index > 0 && l->items[size_t(index - 1)].text == t) return -1;
        } else {
            for (int i = 0; i < l->count; i++)
                if (l->items[size_t(i)].text == t) return -1;
        }
    }
    return InsertTextItem(t.c_str(), l, index);
}

int ReplaceTextItem(const char* text, int index, TK_LIST_DISPLAY* l) {
    if (!l || index < 0 || index >= l->count) return -1;
    // Only the replaced line is redrawn; the item's data pointer is kept.
    l->items[size_t(index)].text = Clip(l, text);
    RedrawLines(l->window, index, index);
    return index;
}

void DeleteTextItems(int first, int last, TK_LIST_DISPLAY* l, int redraw) {
    if (!l || l->count == 0) return;
    first = std::max(0, first);
    // The range is clamped to the items present. E.g. with count 5, deleting 1..2 rotates items 3
    // and 4 to 1 and 2, then clears slots 3 and 4 and leaves count at 3.
    last = std::min<int>(last, l->count - 1);
    if (first > last) return;
    const int n = last - first + 1;
    std::rotate(l->items.begin() + first, l->items.begin() + last + 1, l->items.begin() + l->count);
    // Cleared slots drop their data pointers without freeing them, so the caller keeps ownership
    // of item data.
    for (int i = l->count - n; i < l->count; i++) l->items[size_t(i)] = TK_LIST_ITEM{std::string(), nullptr};
    std::copy(l->selected.begin() + last + 1, l->selected.begin() + l->count, l->selected.begin() + first);
    std::fill(l->selected.begin() + (l->count - n), l->selected.begin() + l->count, 0);
    l->count = int16_t(l->count - n);
    if (l->top > l->count) l->top = l->count;
    // The drag state and the GetNextItemText position are reset because the item indices have
    // shifted.
    l->anchor = l->last = l->pressed = -1;
    l->nextSelected = 0;
    UpdateRange(l);
    if (l->vScroll) SetThumbPos(l->vScroll, l->top);
    if (redraw) DrawListDsp(l->window);
}

void TL_SetItemData(WINDOW* win, short index, void* data) {
    TK_LIST_DISPLAY* l = TextListOf(win);
    // Out-of-range indices are ignored; the pointer is only stored, never dereferenced.
    if (l && index >= 0 && index < l->count) l->items[size_t(index)].data = data;
}

void* TL_GetItemData(WINDOW* win, short index) {
    TK_LIST_DISPLAY* l = TextListOf(win);
    return l && index >= 0 && index < l->count ? l->items[size_t(index)].data : nullptr;
}

int TL_ItemCount(WINDOW* win) {
    TK_LIST_DISPLAY* l = TextListOf(win);
    return l ? l->count : 0;
}

const char* TL_ItemText(WINDOW* win, int index) {
    TK_LIST_DISPLAY* l = TextListOf(win);
    // Gives "" for a bad index. The pointer is the item string's own buffer, so it stays valid
    // only until that item changes.
    return l && index >= 0 && index < l->count ? l->items[size_t(index)].text.c_str() : "";
}

void SetTextListUserCallFunc(WINDOW* win, TK_CALLBACK callback) {
    if (TK_LIST_DISPLAY* l = TextListOf(win)) l->callback = callback;
}

// [SECTION] Selection

int whichItem(WINDOW* win, const WE_MOUSE_REC* rec) {
    TK_LIST_DISPLAY* l = TextListOf(win);
    // Gives -1 for points outside the text area (on the bars) or below the last item; e.g. top 5,
    // line height 20, y 47 gives item 7.
    if (!l || !rec || rec->x < 0 || rec->y < 0 || rec->x >= TextW(win, l) || rec->y >= TextH(win, l)) return -1;
    const int i = l->top + rec->y / std::max<int>(1, l->lineHeight);
    return i < l->count ? i : -1;
}

int whichGroup(WINDOW* win, const WE_MOUSE_REC* rec) {
    const int i = whichItem(win, rec);
    // Groups are counted from item 0, not from the top line.
    return i < 0 ? -1 : i / TL_GroupSize(win);
}

int TL_GroupSize(WINDOW* win) {
    TK_LIST_DISPLAY* l = TextListOf(win);
    return l && l->linesPerGroup > 0 ? l->linesPerGroup : 1;
}

void SetLinesPerGroup(WINDOW* win, int lines) {
    if (TK_LIST_DISPLAY* l = TextListOf(win)) l->linesPerGroup = int16_t(std::max(1, lines));
}

static void SetSel(WINDOW* win, TK_LIST_DISPLAY* l, int i, bool on) {
    if (i < 0 || i >= l->count) return;
    const uint8_t want = on ? 1 : 0;
    // Redraws only when the bit actually changes; out-of-range indices are ignored.
    if ((l->selected[size_t(i)] & 1) == want) return;
    l->selected[size_t(i)] = want;
    RedrawLines(win, i, i);
}

void SelectItem(WINDOW* win, int index) {
    TK_LIST_DISPLAY* l = TextListOf(win);
    if (!l || !Selectable(l)) return;
    // A TL_SINGLE list first clears every other item, so an index outside the list leaves nothing
    // selected.
    if (l->listFlags & TL_SINGLE)
        for (int i = 0; i < l->count; i++)
            if (i != index) SetSel(win, l, i, false);
    SetSel(win, l, index, true);
}

void UnSelectItem(WINDOW* win, int index) {
    if (TK_LIST_DISPLAY* l = TextListOf(win)) SetSel(win, l, index, false);
}

void SelectAllItems(WINDOW* win) {
    TK_LIST_DISPLAY* l = TextListOf(win);
    if (!l || !Selectable(l)) return;
    // TL_SINGLE lists keep at most one item selected, so they ignore select-all.
    if (l->listFlags & TL_SINGLE) return;  // one item at most
    std::fill(l->selected.begin(), l->selected.begin() + l->count, 1);
    DrawListDsp(win);
}

void ClearAllItems(WINDOW* win) {
    TK_LIST_DISPLAY* l = TextListOf(win);
    if (!l) return;
    std::fill(l->selected.begin(), l->selected.end(), 0);
    l->nextSelected = 0;
    DrawListDsp(win);
}

int FindSelectedItem(WINDOW* win, int from) {
    TK_LIST_DISPLAY* l = TextListOf(win);
    if (!l) return -1;
    for (int i = std::max(0, from); i < l->count; i++)
        if (l->selected[size_t(i)] & 1) return i;
    return -1;
}

int GetNextItemText(WINDOW* win, char* out, int max) {
    TK_LIST_DISPLAY* l = TextListOf(win);
    if (!l) return -1;
    // Steps through the selection across calls using nextSelected: with items 2 and 5 selected,
    // the calls return item 2's text, then item 5's, then -1, after which the walk starts again
    // from 0. out must hold max + 1 bytes.
    const int i = FindSelectedItem(win, l->nextSelected);
    if (i < 0) {
        l->nextSelected = 0;
        return -1;
    }
    if (out && max >= 0) TK_CopyText(out, size_t(max) + 1, l->items[size_t(i)].text.c_str(), size_t(max));
    l->nextSelected = i + 1;
    return 0;
}

// The range from the anchor now ends at item: lines that leave it are unselected.
void TL_ShiftSelect(WINDOW* win, short item) {
    TK_LIST_DISPLAY* l = TextListOf(win);
    if (!l || item < 0 || item >= l->count) return;
    // The first call with no anchor makes item the anchor. E.g. with anchor 3, last 7 and item 5,
    // the old range is 3..7 and the new one 3..5, so 6 and 7 are unselected and 3..5 selected.
    if (l->anchor < 0) l->anchor = l->last = item;
    const int a = l->anchor;
    const int oldLo = std::min<int>(a, l->last), oldHi = std::max<int>(a, l->last);
    const int lo = std::min<int>(a, item), hi = std::max<int>(a, item);
    for (int i = oldLo; i <= oldHi; i++)
        if (i < lo || i > hi) SetSel(win, l, i, false);
    for (int i = lo; i <= hi; i++) SetSel(win, l, i, true);
    l->last = item;
}

void ClearShiftSelect(WINDOW* win) {
    if (TK_LIST_DISPLAY* l = TextListOf(win)) l->anchor = l->last = -1;
}

// [SECTION] Scrolling

void TL_SetTop(WINDOW* win, int index) {
    TK_LIST_DISPLAY* l = TextListOf(win);
    if (!l) return;
    // Clamps to 0..count - 1 (0 for an empty list) and does nothing when top is unchanged;
    // otherwise it moves the thumb and its bound variable and redraws every line.
    index = std::max(0, std::min(index, l->count - 1));
    if (index == l->top) return;
    l->top = int16_t(index);
    if (l->vScroll) {
        SetThumbPos(l->vScroll, l->top);
        UpdateUserThumbVar(l->vScroll);
    }
    DrawListDsp(win);
}

// Scrolls the least that shows item i.
static void ShowItem(WINDOW* win, TK_LIST_DISPLAY* l, int i) {
    // E.g. with top 10 and 5 visible lines, item 17 sets top to 13, making 17 the last visible
    // line.
    if (i < l->top) TL_SetTop(win, i);
    else if (i >= l->top + l->visLines) TL_SetTop(win, i - l->visLines + 1);
}

// The item reached by dragging (or auto-scrolling) to i.
static void DragTo(WINDOW* win, TK_LIST_DISPLAY* l, int i, bool shift) {
    // Ignores misses and the item last reached. In TL_SINGLE lists the single selection follows
    // the pointer; TL_RANGE lists extend the range only while shift is held; other lists do
    // nothing.
    if (i < 0 || i == l->last) return;
    if (l->listFlags & TL_SINGLE) {
        SelectItem(win, i);
        l->last = int16_t(i);
    } else if ((l->listFlags & TL_RANGE) && shift) {
        TL_ShiftSelect(win, int16_t(i));
    }
}

static void AutoScrollTick(WINDOW* win, TK_LIST_DISPLAY* l) {
    // Bit 0 of dragState, set by Track, picks the direction. Each tick scrolls one line and
    // extends the drag to the line just exposed; at either end nothing changes, but the timer
    // keeps running.
    const bool up = l->dragState & 0x01;
    if (up && l->top > 0) {
        TL_SetTop(win, l->top - 1);
        DragTo(win, l, l->top, true);
    } else if (!up && l->top + l->visLines < l->count) {
        TL_SetTop(win, l->top + 1);
        DragTo(win, l, std::min(l->top + l->visLines - 1, l->count - 1), true);
    }
}

// [SECTION] Event function

static void EndDrag(WINDOW* win, TK_LIST_DISPLAY* l) {
    UnSetTimer(l->timer);
    // Calls back when the press began on an item of a selectable list (anchor set), and on every
    // release for other lists. The callback comes last because it may free the window.
    const bool pressed = l->anchor >= 0 || !Selectable(l);
    l->anchor = l->last = -1;
    if (pressed && l->callback) l->callback(l->code, win, win->auxData);  // may free the window
}

static int Press(WINDOW* win, TK_LIST_DISPLAY* l, const WE_MOUSE_REC* rec) {
    SendEvent(WE_TAKE_FOCUS, win, nullptr);
    const int i = whichItem(win, rec);
    // pressed records the item under the press, -1 on a miss.
    l->pressed = int16_t(i);
    if (i < 0) return 0;
    if (!Selectable(l)) return 1;
    const bool shift = rec->mods & KM_SHIFT;
    // Shift-press in a TL_RANGE list starts a new range at i and drops the old selection.
    if ((l->listFlags & TL_RANGE) && shift) {
        ClearAllItems(win);
        l->anchor = l->last = int16_t(i);
        SetSel(win, l, i, true);
        return 1;
    }
    l->anchor = l->last = int16_t(i);
    // A plain press toggles the item; through SelectItem this also clears the others in TL_SINGLE
    // lists.
    if (l->selected[size_t(i)] & 1) UnSelectItem(win, i);
    else SelectItem(win, i);
    return 1;
}

static int Track(WINDOW* win, TK_LIST_DISPLAY* l, const WE_MOUSE_REC* rec) {
    const bool shift = rec->mods & KM_SHIFT;
    if (Selectable(l) && l->anchor >= 0) DragTo(win, l, whichItem(win, rec), shift);
    // Auto-scroll needs the timer (lists with a vertical bar), and in TL_RANGE lists it needs
    // shift held. A running timer is not restarted, and the middle zone stops it.
    if (!l->timer || ((l->listFlags & TL_RANGE) && !shift)) return 1;
    if (rec->y < kEdge) {
        l->dragState |= 0x01;
        if (l->timer->count == 0) SetTimer(l->timer, l->timerReload, l->timerCount);
    } else if (rec->y >= TextH(win, l) - kEdge) {
        l->dragState &= ~0x01;
        if (l->timer->count == 0) SetTimer(l->timer, l->timerReload, l->timerCount);
    } else {
        UnSetTimer(l->timer);
    }
    return 1;
}

static int ArrowKey(WINDOW* win, TK_LIST_DISPLAY* l, const WE_KEY_REC* k) {
    // Handled only for nonzero k->value in TL_SINGLE lists, with key 3 moving back one group and
    // key 4 forward; with no selection, item 0 is chosen. E.g. with group size 3, item 4 selected
    // and key 4, item 7 is selected.
    if (!k->value || !(l->listFlags & TL_SINGLE) || (k->key != 3 && k->key != 4)) return 0;
    const int g = TL_GroupSize(win);
    const int cur = FindSelectedItem(win, 0);
    int next = cur < 0 ? 0 : cur + (k->key == 3 ? -g : g);
    // Moves past either end are swallowed without a change.
    if (next < 0 || next >= l->count) return 1;
    SelectItem(win, next);
    ShowItem(win, l, next);
    if (l->callback) l->callback(l->code, win, win->auxData);
    return 1;
}

static int KeySearch(WINDOW* win, TK_LIST_DISPLAY* l, const WE_KEY_REC* k) {
    // Scrolls the first item whose first letter matches, ignoring case, to the top without
    // selecting it.
    const int c = tolower(k->key & 0xFF);
    for (int i = 0; i < l->count; i++) {
        const std::string& t = l->items[size_t(i)].text;
        if (!t.empty() && tolower(static_cast<unsigned char>(t[0])) == c) {
            TL_SetTop(win, i);
            break;
        }
    }
    return 1;
}

int EF_TextList(int event, WINDOW* win, void* data) {
    TK_LIST_DISPLAY* l = static_cast<TK_LIST_DISPLAY*>(win ? win->userData : nullptr);
    if (!l) return 0;
    const WE_MOUSE_REC* rec = static_cast<const WE_MOUSE_REC*>(data);
    switch (event) {
    case WE_DRAW: DrawList(win, static_cast<const RECT_LIST*>(data)); return 1;
    case WE_DISPOSE:
        // The timer and the bars went with the window's subtree.
        DisposeTextList(l);
        win->userData = nullptr;
        return 1;
    case WE_LEFT_DOWN: return rec ? Press(win, l, rec) : 0;
    case WE_LEFT_TRACK: return rec ? Track(win, l, rec) : 1;
    case WE_TIMER: AutoScrollTick(win, l); return 0;
    case WE_LEFT_UP:
    case WE_UP_OUTSIDE: EndDrag(win, l); return 1;
    // A right press clears the whole selection.
    case WE_RIGHT_DOWN: ClearAllItems(win); return 0;
    case WE_MIDDLE_DOWN: return 0;
    case WE_TAKE_FOCUS: PushKBFocus(win); return 0;
    case WE_ARROW: return data ? ArrowKey(win, l, static_cast<const WE_KEY_REC*>(data)) : 0;
    case WE_KEY: return data ? KeySearch(win, l, static_cast<const WE_KEY_REC*>(data)) : 0;
    default: return 0;
    }
}

// [SECTION] Creation

WINDOW* MakeTextList(WINDOW* parent, int x, int y, int w, int h, int maxItems, int itemLen, int font,
                     int clientValue, int windowFlags, int code, int listFlags) {
    y += TK_TitleOffset(parent);
    TK_LIST_DISPLAY* l = NewListDsp(maxItems, itemLen, listFlags);
    // Font 0 takes the default from ID_TLFont; an out-of-range or unloaded font falls back to font
    // 0.
    if (font == 0) font = IDEF(ID_TLFont);
    if (font < 0 || font >= FM_MAX_FONTS || fontTable[font].refs <= 0) font = 0;
    l->font = int16_t(font);
    l->clientValue = clientValue;
    l->code = int16_t(code);
    l->charWidth = int16_t(std::max<int>(1, fontTable[font].charWidth));
    // Line height is the font's height plus its descent.
    l->lineHeight = int16_t(std::max(1, fontTable[font].height + fontTable[font].descent));
    l->textColor = IDEF_COLOR(ID_TLTextColor);
    if (Selectable(l)) {
        l->selText = IDEF_COLOR(ID_TLSelText);
        l->selBgColor = IDEF_COLOR(ID_TLSelBgColor);
        l->selBgPat = int16_t(IDEF(ID_TLSelBgPat));
    }
    WINDOW* win = MakeWindow(x, y, w, h, windowFlags, nullptr, -1, EF_TextList, l);
    // If the window cannot be made, the record is freed here because no WE_DISPOSE will come.
    if (!win) {
        DisposeTextList(l);
        return nullptr;
    }
    l->window = win;
    UpdateVisible(win, l);
    if (!(listFlags & TL_NOBARS)) {
        // The vertical bar is made first, shortened when a horizontal one will follow. It is based
        // on capacity (maxItems), not on count; EnsureVScroll covers lists that grow later.
        const bool hbar = l->itemLen > l->visChars || (listFlags & TL_HBAR);
        if (l->maxItems > l->visLines || (listFlags & TL_VBAR)) AddListScrollbar(win, short(hbar ? SB_SHORTEN : 0));
        if (hbar) AddListScrollbar(win, SB_HORIZONTAL);
    }
    PushKBFocus(win);
    return win;
}
