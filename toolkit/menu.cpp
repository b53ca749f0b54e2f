// menu.cpp - menu bars, lists, pop-ups, menu buttons and the units menu.
#include "toolkit/menu.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <type_traits>

#include "toolkit/colors.h"
#include "toolkit/events.h"
#include "toolkit/focus.h"
#include "toolkit/fontman.h"
#include "platform/gfx.h"
#include "toolkit/itemdefs.h"
#include "base/smallbuf.h"
#include "base/units.h"
#include "toolkit/window.h"
#include "toolkit/windraw.h"

// EF_MenuButton passes unhandled events to TextDspEventFunc with a window whose userData is the
// button record, so td has to sit at offset zero for the record to be read as its text display.
static_assert(std::is_standard_layout<TK_MENU_BUTTON>::value, "the display part must lead the record");

static const int kBorder = 2;  // menu window border, pixels

// Falls back to font 0 when the index is out of range or its entry has no references, so every
// lookup below stays inside fontTable.
static int ValidFont(int font) {
    return font >= 0 && font < FM_MAX_FONTS && fontTable[font].refs > 0 ? font : 0;
}
static const FONT_ENTRY& FontOf(const TK_ITEM* item) { return fontTable[ValidFont(item->font)]; }

static int TextW(const TK_ITEM* item) {
    int w = 0;
    FM_GetTextSize(item->text, ValidFont(item->font), &w, nullptr);
    return w;
}

// Zero for an empty shortcut, so an item without one adds no width.
static int ShortcutW(const TK_ITEM* item) {
    int w = 0;
    if (item->shortcut[0]) FM_GetTextSize(item->shortcut, ValidFont(item->font), &w, nullptr);
    return w;
}

void SetMenuItemShortcut(TK_ITEM* item, const char* keys) {
    // Copies at most 11 characters, which leaves room for the terminator. Null keys clear the
    // shortcut.
    if (item) TK_CopyText(item->shortcut, sizeof item->shortcut, keys ? keys : "", sizeof item->shortcut - 1);
}

// Row height of an item in a list or pop-up: text box, descent and 2 pixels.
static int ItemH(const TK_ITEM* item) {
    const FONT_ENTRY& f = FontOf(item);
    // For example, height 12 and descent 3 give 12 + 6 + 2 = 20 pixels.
    return f.height + 2 * f.descent + 2;
}

static bool Selectable(const TK_ITEM* item) {
    // Any one of the four bits blocks selection. Tracking and the release search both skip such
    // items.
    return !(item->itemFlags & (MI_DISABLED | MI_HIDDEN | MI_LABEL | MI_NOSELECT));
}

// [SECTION] Items

static void LoadLooks(TK_ITEM* it) {
    // Defaults come from the item definitions. SetOverlayMenu calls this again, which replaces
    // colours set earlier with SetMenuItemColor, SetMenuItemHilite or SetMenuItemLolite.
    it->nmColor = IDEF_COLOR(ID_MenuNmColor), it->nmPattern = IDEF(ID_MenuNmPat), it->nmBkgd = IDEF_COLOR(ID_MenuNmBkgd);
    it->hiColor = IDEF_COLOR(ID_MenuHiColor), it->hiPattern = IDEF(ID_MenuHiPat), it->hiBkgd = IDEF_COLOR(ID_MenuHiBkgd);
    it->loColor = IDEF_COLOR(ID_MenuLoColor), it->loPattern = IDEF(ID_MenuLoPat), it->loBkgd = IDEF_COLOR(ID_MenuLoBkgd);
}

TK_ITEM* AddMenuItem(TK_ITEM* list, const char* text, short flags, int16_t* statusVar, short id,
                     MENU_CALLBACK callback, TK_ITEM* subItems, void* itemData) {
    TK_ITEM* it = static_cast<TK_ITEM*>(SMBUF_Allocate(sizeof(TK_ITEM)));
    // On allocation failure the list is left unchanged.
    if (!it) return nullptr;
    // Text is cut to 20 characters, the size of text less its terminator.
    TK_CopyText(it->text, sizeof it->text, text, 20);
    it->markChar = '+';
    // The pull-down font wins when both font flags are set, and the sub font is used when neither
    // is. ValidFont maps a default that is not loaded to font 0.
    it->font = int16_t(ValidFont(IDEF((flags & MI_PULLDOWNFONT) ? ID_MenuPullDownFont
                                      : (flags & MI_MAINFONT)   ? ID_MenuMainFont
                                                                : ID_MenuSubFont)));
    LoadLooks(it);
    it->itemFlags = uint16_t(flags);
    it->statusVar = statusVar;
    // The low three bits are MI_DISABLED, MI_HIDDEN and MI_MARKED, so statusVar mirrors exactly
    // those.
    if (statusVar) *statusVar = int16_t(flags & 7);
    it->id = id;
    it->callback = callback;
    it->itemData = itemData;
    if (subItems) {
        // The submenu window is made now but not inserted. parentItem links it back, so
        // CollapseMenuTree and ItemUnder can climb from it to this item's menu.
        it->submenu = MakeMenu(MT_POPUP, nullptr, subItems, nullptr, nullptr, 0);
        if (TK_MENU* sub = MenuOf(it->submenu)) sub->parentItem = it;
    }
    if (list) {
        // Each append walks the whole list. The caller keeps the first item as the list head.
        TK_ITEM* last = list;
        while (last->next) last = last->next;
        last->next = it;
        it->prev = last;
    }
    return it;
}

void DisposeMenuItem(TK_ITEM* item) {
    if (!item) return;
    // The item is not unlinked here; use DeleteMenuItem for an item that is still in a menu's
    // list.
    if (item->submenu) FreeWindow(item->submenu);
    SMBUF_Free(item);
}

void DeleteMenuItem(TK_ITEM* item, int free) {
    if (!item) return;
    // Repairs the neighbours and the menu's first and current pointers, then clears MF_POSITIONED
    // so the next draw or track lays out the remaining items again.
    TK_MENU* m = item->menu;
    if (item->prev) item->prev->next = item->next;
    if (item->next) item->next->prev = item->prev;
    if (m) {
        if (m->first == item) m->first = item->next;
        if (m->current == item) m->current = nullptr;
        m->menuFlags &= ~MF_POSITIONED;
    }
    item->next = item->prev = nullptr;
    item->menu = nullptr;
    if (free) DisposeMenuItem(item);
}

void DisposeMenu(TK_MENU* menu) {
    if (!menu) return;
    TK_ITEM* it = menu->first;
    while (it) {
        // next is read before the item is freed.
        TK_ITEM* next = it->next;
        DisposeMenuItem(it);
        it = next;
    }
    SMBUF_Free(menu);
}

TK_MENU* MenuOf(WINDOW* win) {
    // A menu window is recognised by its event function, so the userData of any other window is
    // never cast to a menu.
    return win && win->eventFunc == EF_Menu ? static_cast<TK_MENU*>(win->userData) : nullptr;
}

static void Redraw(TK_MENU* m) {
    if (m) TK_Redraw(m->window);
}

void SetMenuItemStatus(TK_ITEM* item, int flags) {
    if (!item) return;
    // flags replace all of the item's flags, not only the low bits.
    item->itemFlags = uint16_t(flags);
    if (item->statusVar) *item->statusVar = int16_t(flags & 7);
    if (item->menu) {
        // Hiding or showing an item changes the layout, so positions are redone. A current item
        // that can no longer be selected loses the hilite.
        item->menu->menuFlags &= ~MF_POSITIONED;
        if (item->menu->current == item && !Selectable(item)) item->menu->current = nullptr;
        Redraw(item->menu);
    }
}

static void SetLook(TK_ITEM* item, uint32_t* c, int32_t* p, uint32_t* b, int color, int pattern, int bkgd) {
    if (!item) return;
    // -1 leaves a field as it is. For example, SetMenuItemColor(it, -1, 3, -1) changes only the
    // normal pattern.
    if (color != -1) *c = uint32_t(color);
    if (pattern != -1) *p = pattern;
    if (bkgd != -1) *b = uint32_t(bkgd);
    Redraw(item->menu);
}

void SetMenuItemColor(TK_ITEM* it, int color, int pattern, int bkgd) {
    if (it) SetLook(it, &it->nmColor, &it->nmPattern, &it->nmBkgd, color, pattern, bkgd);
}
void SetMenuItemHilite(TK_ITEM* it, int color, int pattern, int bkgd) {
    if (it) SetLook(it, &it->hiColor, &it->hiPattern, &it->hiBkgd, color, pattern, bkgd);
}
void SetMenuItemLolite(TK_ITEM* it, int color, int pattern, int bkgd) {
    if (it) SetLook(it, &it->loColor, &it->loPattern, &it->loBkgd, color, pattern, bkgd);
}

TK_ITEM* FindMenuItem(TK_MENU* menu, const char* text) {
    if (!menu || !text) return nullptr;
    // Returns the first exact match in list order; submenus are not searched.
    for (TK_ITEM* it = menu->first; it; it = it->next)
        if (strcmp(it->text, text) == 0) return it;
    return nullptr;
}

TK_ITEM* FindMenuId(TK_MENU* menu, short id) {
    if (!menu) return nullptr;
    // Direct items are checked first, so a top-level id wins over the same id inside a submenu.
    for (TK_ITEM* it = menu->first; it; it = it->next)
        if (it->id == id) return it;
    for (TK_ITEM* it = menu->first; it; it = it->next) {
        TK_MENU* sub = MenuOf(it->submenu);
        if (!sub) continue;
        for (TK_ITEM* s = sub->first; s; s = s->next)
            if (s->id == id) return s;
    }
    return nullptr;
}

void SetMenuData(WINDOW* menuWin, void* data) {
    if (TK_MENU* m = MenuOf(menuWin)) m->menuData = data;
}
void* GetMenuData(WINDOW* menuWin) {
    TK_MENU* m = MenuOf(menuWin);
    return m ? m->menuData : nullptr;
}
void* GetItemData(TK_ITEM* item) { return item ? item->itemData : nullptr; }

// [SECTION] Making and laying out

WINDOW* MakeMenu(short type, WINDOW* parent, TK_ITEM* items, const char* title, void* menuData, int menuFlags) {
    TK_MENU* m = static_cast<TK_MENU*>(SMBUF_Allocate(sizeof(TK_MENU)));
    if (!m) return nullptr;
    m->menuType = type;
    // MF_POSITIONED is stripped from the caller's flags, so the items are laid out on the first
    // draw or track.
    m->menuFlags = uint16_t(menuFlags & ~MF_POSITIONED);
    m->lastX = m->lastY = -1;
    m->menuData = menuData;
    m->first = items;
    // A bar or list sits just below the parent's title bar, overlapping it by 2 pixels.
    const int y = parent && parent->title ? parent->title->height - 2 : 0;
    int maxW = 0, maxH = 0, listH = 0;
    // listH adds the running maximum row height, not each item's own height. Heights 14, 20, 14
    // give 14 + 20 + 20 = 54, which matches the rows PositionMenuItems lays out with the same
    // running maximum.
    for (TK_ITEM* it = items; it; it = it->next) {
        it->menu = m;
        const FONT_ENTRY& f = FontOf(it);
        int w = TextW(it);
        const int h = ItemH(it);
        // markChar is '+' from AddMenuItem, so pop-up items reserve room for the mark even while
        // unmarked. A shortcut also gets a two-character gap, and bar titles get one character of
        // padding.
        if (type == MT_POPUP && it->markChar) w += f.charWidth + 1;
        if (type == MT_POPUP && it->submenu) w += f.charWidth + 4;  // room for the ">" mark
        if (type == MT_POPUP && it->shortcut[0]) w += 2 * f.charWidth + ShortcutW(it);
        if (type == MT_BAR && !(it->itemFlags & MI_LABEL)) w += 2 * f.charWidth;
        maxW = std::max(maxW, w);
        maxH = std::max(maxH, h);
        listH += maxH;
    }
    int width, height, extra = 0, flags;
    if (type == MT_BAR) {
        // A bar spans the parent's interior less 4 and a list fills the parent's height less 3. A
        // pop-up fits its items plus 4.
        width = parent ? parent->inner.w - 4 : maxW;
        height = maxH + 5;
        // Adds two extra rows of frame height for a bar.
        extra = 2;
        flags = WF_ASPECT | WF_NOTITLE;
    } else if (type == MT_LIST) {
        width = maxW + 4;
        height = parent ? parent->inner.h - 3 : listH;
        flags = WF_ASPECT | WF_NOTITLE;
    } else {
        width = maxW + 4;
        height = listH + 2;
        flags = WF_ASPECT;
        if ((menuFlags & MF_TITLED) && title) {
            int tw = 0;
            FM_GetTextSize(title, DF_title.font, &tw, nullptr);
            // When the title is wider than the items, it widens the pop-up to the title width plus
            // 15.
            width = std::max(width, tw + 15);
            height += DF_title.height + 7;
        }
        // The overlay is used only when the window manager has one.
        if ((menuFlags & MF_OVERLAY) && WM_HaveOverlay()) flags |= WF_OVERLAY;
    }
    const char* winTitle = type == MT_POPUP && (menuFlags & MF_TITLED) ? title : nullptr;
    if (!winTitle) flags |= WF_NOTITLE;
    // The frame adds 4 to the width and 3 plus extra to the height around the content. A title is
    // given only to titled pop-ups.
    WINDOW* win = MakeWindow(0, y, width + 4, height + extra + 3, flags, winTitle, kBorder, EF_Menu, m);
    if (!win) {
        // Only the menu record is freed here; the items stay with the caller.
        SMBUF_Free(m);
        return nullptr;
    }
    m->window = win;
    // The interior size is read back from the new window rather than computed here.
    m->menuW = win->inner.w;
    m->menuH = win->inner.h;
    // The window background matches the normal item background, so any space left around the rows
    // looks the same.
    win->bgColor = IDEF_COLOR(ID_MenuNmBkgd);
    if (flags & WF_OVERLAY) SetOverlayMenu(win);
    return win;
}

void SetOverlayMenu(WINDOW* win) {
    TK_MENU* m = MenuOf(win);
    if (!m) return;
    win->flags |= WF_OVERLAY;
    if (win->title) {
        win->title->textColor = IDEF_COLOR(ID_TitleFgColor);
        win->title->bgColor = IDEF_COLOR(ID_TitleBgColor);
        win->title->pattern = 0;
        win->title->borderColor = 0xFFFFFF;
    }
    m->menuFlags |= MF_OVERLAY;
    // Reloads every item's looks from the defaults.
    for (TK_ITEM* it = m->first; it; it = it->next) LoadLooks(it);
}

static void SetRect(RECT& r, int x, int y, int w, int h) {
    // Coordinates are narrowed to int16_t.
    r.x = int16_t(x), r.y = int16_t(y), r.w = int16_t(w), r.h = int16_t(h);
}

void PositionMenuItems(TK_MENU* m) {
    if (!m || !m->window) return;
    // The size is refreshed from the window, since the window may have changed since the menu was
    // made.
    m->menuW = m->window->inner.w;
    m->menuH = m->window->inner.h;
    if (m->menuType == MT_BAR) {
        // Bar items run left to right, each starting one character width after the previous run
        // end. With charWidth 8 and a 30-pixel text: x 8, width 30+2+8 = 40, textX 8+1+4 = 13, run
        // 40, and the next item starts at 48.
        int run = 0;
        for (TK_ITEM* it = m->first; it; it = it->next) {
            if (it->itemFlags & MI_HIDDEN) {
                SetRect(it->rect, 0, 0, 0, 0);
                continue;
            }
            const FONT_ENTRY& f = FontOf(it);
            const int tw = TextW(it);
            const int x = run + f.charWidth;
            const bool label = it->itemFlags & MI_LABEL;
            SetRect(it->rect, x, 0, tw + 2 + (label ? 0 : f.charWidth), m->menuH);
            it->textX = int16_t(x + 1 + (label ? 0 : f.charWidth / 2));
            // Centres the text box vertically: menuH 20, height 12 and descent 3 give (20+12+3)/2
            // - 1 = 16.
            it->textY = int16_t((m->menuH + f.height + f.descent) / 2 - 1);
            run = x + tw + 2;
        }
    } else {
        WINDOW* win = m->window;
        // Rows start below the title, if there is one: its height less the border plus one, never
        // below 0.
        int y = win->title ? std::max(0, win->title->height - kBorder + 1) : 0;
        int maxH = 0;
        for (TK_ITEM* it = m->first; it; it = it->next) {
            // The running maximum is taken before the hidden test, so hidden items still raise the
            // height of later rows, as in MakeMenu.
            maxH = std::max(maxH, ItemH(it));
            if (it->itemFlags & MI_HIDDEN) {
                SetRect(it->rect, 0, 0, 0, 0);
                continue;
            }
            const FONT_ENTRY& f = FontOf(it);
            const int h = maxH;
            SetRect(it->rect, 0, y, m->menuW, h);
            it->textX = 1 + f.charWidth / 2;
            it->textY = int16_t(y + h - 2);  // baseline h - descent - 2, plus the descent
            y += h;
        }
    }
    // DrawMenu and TrackMenu skip layout until an item change or a close clears this flag.
    m->menuFlags |= MF_POSITIONED;
}

// [SECTION] Drawing

void DrawMenuItem(TK_ITEM* it, short look) {
    // An owning menu is required because the drawing depends on the menu type.
    if (!it || (it->itemFlags & MI_HIDDEN) || !it->menu) return;
    const RECT& r = it->rect;
    const int font = ValidFont(it->font);
    const FONT_ENTRY& f = fontTable[font];
    // Labels get text only, in the normal colour, with no background fill.
    if (it->itemFlags & MI_LABEL) {
        FM_DevDrawText(it->text, font, int(it->nmColor), it->textX, it->textY);
        return;
    }
    const bool disabled = it->itemFlags & MI_DISABLED;
    uint32_t text = it->nmColor, bkgd = it->nmBkgd;
    int pattern = it->nmPattern;
    bool dim = false;
    // ML_PLAIN keeps the normal set. ML_NORMAL on a disabled item uses the lo set and dims the
    // text; ML_DISABLED uses the lo set without dimming.
    if (look == ML_HILITE) text = it->hiColor, bkgd = it->hiBkgd, pattern = it->hiPattern;
    else if (look == ML_DISABLED || (look == ML_NORMAL && disabled)) {
        text = it->loColor, bkgd = it->loBkgd, pattern = it->loPattern;
        dim = look == ML_NORMAL;
    }
    // The fill is inset one pixel left, right and top, with SYSCLR[0] as the pattern's foreground.
    DevPatFillRect(r.x + 1, r.y + 1, r.w - 2, r.h - 1, SYSCLR[0], bkgd, pattern);
    int x = it->textX;
    if (it->itemFlags & MI_MARKED) {
        const char mark[2] = {it->markChar, 0};
        FM_DevDrawText(mark, font, int(text), x, it->textY);
        // The mark takes one character plus 3 pixels, pushing the text right.
        x += f.charWidth + 3;
    }
    if (dim) FM_DevDimText(it->text, font, int(bkgd), int(text), x, it->textY);
    else FM_DevDrawText(it->text, font, int(text), x, it->textY);
    // Only pop-ups draw the submenu arrow or the shortcut, and the arrow takes precedence over the
    // shortcut.
    if (it->submenu && it->menu->menuType == MT_POPUP)
        FM_DevDrawText(">", font, int(text), r.x + r.w - f.charWidth - 2, it->textY);
    else if (it->shortcut[0] && it->menu->menuType == MT_POPUP) {
        // Right-aligns the shortcut to end half a character plus 2 pixels before the item's right
        // edge.
        const int sx = r.x + r.w - ShortcutW(it) - f.charWidth / 2 - 2;
        if (dim) FM_DevDimText(it->shortcut, font, int(bkgd), int(text), sx, it->textY);
        else FM_DevDrawText(it->shortcut, font, int(text), sx, it->textY);
    }
}

void DrawMenu(WINDOW* win) {
    TK_MENU* m = MenuOf(win);
    if (!m) return;
    // Layout is done lazily, on the first draw after a change.
    if (!(m->menuFlags & MF_POSITIONED)) PositionMenuItems(m);
    for (TK_ITEM* it = m->first; it; it = it->next) DrawMenuItem(it, it == m->current ? ML_HILITE : ML_NORMAL);
}

// Draws one item now, over the menu's visible rectangles.
static void ShowItem(TK_ITEM* it, short look) {
    if (!it || !it->menu || !TK_IsShown(it->menu->window)) return;
    WINDOW* win = it->menu->window;
    TK_VIEWPORT save;
    // The viewport is restored afterwards only if one was saved. The item is drawn once per
    // visible rectangle, with the mask set to that rectangle alone.
    const int had = DevGetViewport(&save);
    for (const RECT_LIST* r = win->visRects; r; r = r->next) {
        RECT_LIST one = *r;
        // Detached copy, so DevSetScreenMask sees a one-rectangle list.
        one.next = one.prev = nullptr;
        DevSetScreenMask(win, &one);
        DrawMenuItem(it, look);
    }
    if (had) DevSetViewport(&save);
}

// [SECTION] Pop-ups and tracking

static bool IsOpen(const WINDOW* popup) { return popup && popup->parent && !WinClosed(popup); }

// A pop-up opened while a button press is being taken (a bar title, a menu button)
// must receive the rest of the drag, but the window manager makes the window that took
// the press the current window after its event function returns. Such a pop-up is
// handed the drag at the opener's next track or leave event instead.
static int takingPress = 0;
// At most one pop-up waits; adoption, closing it or disposing of it clears the pointer.
static WINDOW* pendingPopup = nullptr;

static void AdoptPendingPopup(bool pointerMoved) {
    WINDOW* p = pendingPopup;
    pendingPopup = nullptr;
    // Dropped when the pop-up has closed in the meantime or is already the current window.
    if (!p || !IsOpen(p) || WM_Press().curWin == p) return;
    PushCurWin(p);
    if (!pointerMoved) return;
    // The pointer left the opener, maybe straight into the pop-up: give the pop-up
    // the track event the window manager would have sent it.
    int px, py, pw, ph;
    WM_ProgramWindow(&px, &py, &pw, &ph);
    // Converts the pointer to program-window coordinates; y is flipped because the valuator counts
    // up from the bottom. With py 0, ph 768 and mouse y 700, y is 68.
    const int x = gfx_getvaluator(GFX_MOUSEX) - px;
    const int y = py + ph - gfx_getvaluator(GFX_MOUSEY);
    // Only a pointer inside the pop-up's interior gets the synthesized events.
    if (!InRect(x, y, p->inner.x, p->inner.y, p->inner.w, p->inner.h)) return;
    WM_Press().curOut = 0;
    // Enter and a left track follow, in interior coordinates, with the left button bit added to
    // the current modifiers.
    WM_SetInteriorViewport(p);
    SendEvent(WE_ENTER, p, nullptr);
    WE_MOUSE_REC r = {int16_t(x - p->inner.x), int16_t(y - p->inner.y), uint16_t(WM_ModifierBits() | KM_LEFTBUTTON),
                      WP_CONTENT};
    SendEvent(WE_LEFT_TRACK, p, &r);
}

static void ClosePopup(TK_MENU* m);

// Closes the open submenus below m's items, deepest first.
static void CloseSubmenus(TK_MENU* m) {
    // Because ClosePopup first closes its own submenus, the recursion closes the deepest pop-ups
    // first.
    for (TK_ITEM* it = m ? m->first : nullptr; it; it = it->next)
        if (IsOpen(it->submenu)) ClosePopup(MenuOf(it->submenu));
}

static void ClosePopup(TK_MENU* m) {
    if (!m) return;
    CloseSubmenus(m);
    // The hilite, the layout and the remembered position are reset, so the next opening starts
    // afresh.
    m->current = nullptr;
    m->menuFlags &= ~MF_POSITIONED;
    m->lastX = m->lastY = -1;
    if (pendingPopup == m->window) pendingPopup = nullptr;
    // Only an inserted pop-up is taken out; the window is reused by the next DoPopupMenu.
    if (IsOpen(m->window)) DeleteWindow(m->window, 0);
}

void DoPopupMenu(WINDOW* win, int x, int y) {
    TK_MENU* m = MenuOf(win);
    // Only a menu pop-up that is not already inserted opens.
    if (!m || IsOpen(win) || win->parent) return;
    m->current = nullptr;
    // x of -1 reopens at the last position. When none is recorded, both -1 values are then clamped
    // to 0.
    if (x == -1) x = m->lastX, y = m->lastY;
    if (x < 0 || y < 0) x = std::max(0, x), y = std::max(0, y);
    const RECT frame = win->frame, inner = win->inner;
    // Keep the pop-up on the screen: move it back rather than let it be cut.
    if (rootWindow) {
        // Clamps into the root interior. With a root 1024 wide and a frame 120 wide, x 950 becomes
        // 904.
        x = std::max(0, std::min(x, rootWindow->inner.w - win->frame.w));
        y = std::max(0, std::min(y, rootWindow->inner.h - win->frame.h));
    }
    win->frame.x = int16_t(x);
    win->frame.y = int16_t(y);
    // A pull-down opened from a bar item gets WF_OPENTOP.
    if (m->parentItem && m->parentItem->menu && m->parentItem->menu->menuType == MT_BAR) win->flags |= WF_OPENTOP;
    SetWindowInterior(win);
    // When insertion fails, the frame and interior are restored and nothing else changes.
    if (AddWindow(win) != 0) {
        win->frame = frame, win->inner = inner;
        return;
    }
    MapWindow(win);
    m->lastX = int16_t(x);
    m->lastY = int16_t(y);
    // Containment may have shrunk it; the next opening starts from the full size.
    win->frame.w = frame.w, win->frame.h = frame.h;
    win->inner.w = inner.w, win->inner.h = inner.h;
    // While a press is being taken, the hand-over is deferred; otherwise the pop-up becomes
    // current now.
    if (takingPress) pendingPopup = win;
    else PushCurWin(win);
}

static bool Contains(const TK_ITEM* it, int x, int y) {
    return InRect(x, y, it->rect.x, it->rect.y, it->rect.w, it->rect.h) != 0;
}

void TrackMenu(WINDOW* win, const WE_MOUSE_REC* rec) {
    TK_MENU* m = MenuOf(win);
    if (!m || !rec) return;
    if (!(m->menuFlags & MF_POSITIONED)) PositionMenuItems(m);
    WM_SetInteriorViewport(win);
    // The current item is kept while the pointer stays inside it. Otherwise the old item's submenu
    // is closed, its hilite is removed, and the first selectable item under the pointer takes
    // over.
    if (!m->current || !Contains(m->current, rec->x, rec->y)) {
        TK_ITEM* old = m->current;
        m->current = nullptr;
        if (old) {
            if (IsOpen(old->submenu)) ClosePopup(MenuOf(old->submenu));
            ShowItem(old, ML_NORMAL);
        }
        for (TK_ITEM* it = m->first; it; it = it->next)
            if (Selectable(it) && Contains(it, rec->x, rec->y)) {
                m->current = it;
                break;
            }
        if (m->current) ShowItem(m->current, ML_HILITE);
    }
    TK_ITEM* it = m->current;
    if (!it || !it->submenu || IsOpen(it->submenu)) return;
    // In lists and pop-ups the submenu opens only once the pointer passes the item's middle; a bar
    // item opens it at once.
    if (m->menuType != MT_BAR && rec->x <= it->rect.x + it->rect.w / 2) return;
    TK_MENU* sub = MenuOf(it->submenu);
    // Interior origin plus item rectangle gives the point in the parent's coordinates, below the
    // middle of the item.
    int px = win->inner.x + it->rect.x + it->rect.w / 2;
    int py = win->inner.y + it->rect.y + it->rect.h;
    if (m->menuType == MT_BAR) px = win->inner.x + it->rect.x;  // a pull-down starts under its title
    // A remembered position overrides the computed one.
    if (sub && sub->lastX >= 0) px = sub->lastX, py = sub->lastY;
    // Overlay mode passes down to submenus.
    if (m->menuFlags & MF_OVERLAY) SetOverlayMenu(it->submenu);
    DoPopupMenu(it->submenu, px, py);
}

void CollapseMenuTree(TK_ITEM* item) {
    TK_MENU* m = item ? item->menu : nullptr;
    CloseSubmenus(m);
    // Climbs from the item's menu, closing each pop-up, until it reaches a bar, a list or the
    // root. The top menu only loses its hilite.
    while (m && m->menuType == MT_POPUP) {
        TK_MENU* up = m->parentItem ? m->parentItem->menu : nullptr;
        ClosePopup(m);
        m = up;
    }
    if (m) {
        m->current = nullptr;
        Redraw(m);
    }
}

void SelectMenuItem(TK_ITEM* item) {
    if (!item) return;
    CollapseMenuTree(item);
    // The callback runs after the collapse. Items with a submenu never call back.
    if (item->callback && !item->submenu && item->menu) item->callback(item->id, item->menu->window, item);
}

// The selectable item without a submenu under the root point (x, y) in m or in the
// menus it was opened from, or none.
static TK_ITEM* ItemUnder(TK_MENU* m, int x, int y) {
    // Climbs toward the root; closed pop-ups are skipped, while bars and lists are always
    // searched. The point is made relative to each window's interior.
    for (; m; m = m->parentItem ? m->parentItem->menu : nullptr) {
        WINDOW* w = m->window;
        if (!IsOpen(w) && m->menuType == MT_POPUP) continue;
        for (TK_ITEM* it = m->first; it; it = it->next)
            if (Selectable(it) && !it->submenu && Contains(it, x - w->inner.x, y - w->inner.y)) return it;
    }
    return nullptr;
}

int EF_Menu(int event, WINDOW* win, void* data) {
    TK_MENU* m = static_cast<TK_MENU*>(win->userData);
    // userData is null after WE_DISPOSE, so later events are ignored.
    if (!m) return 1;
    const WE_MOUSE_REC* rec = static_cast<const WE_MOUSE_REC*>(data);
    switch (event) {
    case WE_DRAW:
        // For WE_DRAW, data is the rectangle list to draw in.
        DevSetScreenMask(win, static_cast<const RECT_LIST*>(data));
        DrawMenu(win);
        return 1;
    case WE_DISPOSE:
        if (pendingPopup == win) pendingPopup = nullptr;
        // Cleared before freeing, so no later event reaches the freed record.
        win->userData = nullptr;
        DisposeMenu(m);
        return 1;
    case WE_ENTER: SetCursor(1); return 1;
    case WE_LEFT_DOWN:
        SetCursor(1);
        m->current = nullptr;
        // Any pop-up opened during this track is deferred, because the window manager makes this
        // window current afterwards.
        takingPress = 1;
        TrackMenu(win, rec);
        takingPress = 0;
        return 1;
    case WE_LEFT_TRACK:
        // The first track after the press adopts the deferred pop-up without synthesizing events,
        // since the pointer is still over the opener.
        AdoptPendingPopup(false);
        TrackMenu(win, rec);
        return 1;
    case WE_LEFT_UP:
        SetCursor(0);
        TrackMenu(win, rec);
        // A release over nothing or over an item with a submenu closes the whole tree without a
        // callback.
        if (!m->current || m->current->submenu) {
            CollapseMenuTree(m->first);  // every release ends the menu interaction
        } else {
            SelectMenuItem(m->current);
        }
        return 1;
    case WE_UP_OUTSIDE: {
        SetCursor(0);
        // A release over an item of a menu this one was opened from selects it (the
        // pointer went back without passing through this pop-up).
        TK_ITEM* it = rec ? ItemUnder(m->parentItem ? m->parentItem->menu : nullptr, win->inner.x + rec->x,
                                      win->inner.y + rec->y)
                          : nullptr;
        if (it) SelectMenuItem(it);
        else CollapseMenuTree(m->first);
        return 1;
    }
    case WE_LEAVE:
        SetCursor(0);
        // Leaving the opener while a pop-up waits hands the drag over instead of closing anything.
        if (pendingPopup && pendingPopup != win) {
            AdoptPendingPopup(true);  // the drag continues in the pop-up just opened
            return 1;
        }
        // Pop-ups close on leave unless they have MF_STAYOPEN. Bars and lists keep the hilite
        // while the item's submenu is open, so moving into the submenu leaves its title lit.
        if (m->menuType == MT_POPUP && !(m->menuFlags & MF_STAYOPEN)) {
            ClosePopup(m);
        } else if (m->current) {
            TK_ITEM* old = m->current;
            if (!IsOpen(old->submenu)) {
                m->current = nullptr;
                ShowItem(old, ML_NORMAL);
            }
        }
        return 1;
    default:
        // This range check relies on the middle and right button events being numbered
        // contiguously.
        if (event >= WE_MIDDLE_DOWN && event <= WE_RIGHT_UP) SetCursor(0);
        return 1;
    }
}

// [SECTION] Menu buttons

static TK_MENU_BUTTON* MenuButtonOf(WINDOW* win) {
    // Recognises a button by its event function, as MenuOf does for menus.
    return win && win->eventFunc == EF_MenuButton ? static_cast<TK_MENU_BUTTON*>(win->userData) : nullptr;
}

int CB_MenuButton(int id, WINDOW* menuWin, TK_ITEM* item) {
    // The pop-up's menuData is the button record, passed in by MakeMenuButton.
    TK_MENU_BUTTON* mb = static_cast<TK_MENU_BUTTON*>(GetMenuData(menuWin));
    if (!mb || !item) return 0;
    // Records the id and shows the item text before the client callback runs.
    mb->selected = id;
    TD_SetText(mb->window, item->text);
    if (mb->callback) mb->callback(id, mb->window, mb->data);
    return 0;
}

int EF_MenuButton(int event, WINDOW* win, void* data) {
    TK_MENU_BUTTON* mb = static_cast<TK_MENU_BUTTON*>(win->userData);
    if (!mb) return 0;
    switch (event) {
    case WE_LEFT_DOWN:
        takingPress = 1;
        // The pop-up opens at the button's left edge, one interior height below its top.
        DoPopupMenu(mb->popup, win->frame.x, win->frame.y + win->inner.h);
        takingPress = 0;
        return 1;
    case WE_LEFT_TRACK:
    case WE_LEAVE:
        // A leave may synthesize a track into the pop-up; a track only adopts it.
        AdoptPendingPopup(event == WE_LEAVE);
        return 1;
    case WE_DISPOSE:
        // Frees the pop-up, the text buffer and the record, then returns 0, where menus return 1.
        FreeWindow(mb->popup);
        if (mb->td.text) SMBUF_Free(mb->td.text);
        SMBUF_Free(mb);
        win->userData = nullptr;
        return 0;
    // Everything else is handled as a text display.
    default: return TextDspEventFunc(event, win, data);
    }
}

int GetMenuBtnSelection(WINDOW* win) {
    TK_MENU_BUTTON* mb = MenuButtonOf(win);
    return mb ? mb->selected : -1;
}

WINDOW* MakeMenuButton(WINDOW* parent, int x, int y, TK_ITEM* items, int selectedId, TK_CALLBACK callback,
                       void* data) {
    // Shifts the button below the parent's title.
    y += TK_TitleOffset(parent);
    const char* initial = "";
    int longest = 1;
    for (TK_ITEM* it = items; it; it = it->next) {
        // Every item's callback is overwritten with CB_MenuButton.
        it->callback = CB_MenuButton;
        // The longest text sets the display width in characters, at least 1.
        longest = std::max(longest, int(strlen(it->text)));
        // The last item with a matching id gives the initial text. With no match, the text is
        // empty and selected becomes -1.
        if (it->id == selectedId) initial = it->text;
    }
    TK_MENU_BUTTON* mb = static_cast<TK_MENU_BUTTON*>(SMBUF_Allocate(sizeof(TK_MENU_BUTTON)));
    if (!mb) return nullptr;
    WINDOW* win = MakeTextDsp(nullptr, x, y, 0, 0, initial, longest, 0, int(SYSCLR[7]),
                             TD_SIZETEXT | TD_EDITLOOK | TD_BORDER);
    if (!win) {
        SMBUF_Free(mb);
        return nullptr;
    }
    TK_TEXT_DISPLAY* td = TD_Of(win);
    // The display record is copied into the button record and the original block freed. The text
    // buffer moves with the copy and is freed on WE_DISPOSE.
    mb->td = *td;
    SMBUF_Free(td);
    mb->window = win;
    mb->data = data;
    mb->callback = callback;
    mb->selected = *initial ? selectedId : -1;
    win->userData = mb;
    win->eventFunc = EF_MenuButton;
    // The button record becomes the menu data, and MF_STAYOPEN keeps the pop-up open when the
    // pointer leaves it.
    mb->popup = MakeMenu(MT_POPUP, nullptr, items, nullptr, mb, MF_STAYOPEN);
    if (!mb->popup) {
        FreeWindow(win);
        return nullptr;
    }
    return win;
}

// [SECTION] Units menu

WINDOW* MakeUnitsMenu(WINDOW* parent, int x, int y, const char* currentUnit, int idBase, TK_CALLBACK callback,
                      void* data) {
    // The unit table is built on first use.
    if (numUnits == 0) InitUnits();
    TK_ITEM* items = nullptr;
    int selected = -1;
    for (int i = 0; i < numUnits; i++) {
        // Item data points into the unit table, and ids run from idBase.
        TK_ITEM* it = AddMenuItem(items, unitTbl[i].name, 0, nullptr, short(idBase + i), nullptr, nullptr,
                                  const_cast<UNIT_ENTRY*>(&unitTbl[i]));
        if (!items) items = it;
        // A name matching no unit leaves selected at -1.
        if (currentUnit && strcmp(currentUnit, unitTbl[i].name) == 0) selected = idBase + i;
    }
    WINDOW* win = MakeMenuButton(parent, x, y, items, selected, callback, data);
    if (!win) {
        // The items are freed when the button cannot be made.
        while (items) {
            TK_ITEM* next = items->next;
            DisposeMenuItem(items);
            items = next;
        }
    }
    return win;
}

void GetUnitsRes(const char* unitName, int* unitNum, int* decimals) {
    char name[64];
    // The name is copied into a 64-byte local buffer before the lookup.
    TK_CopyText(name, sizeof name, unitName);
    const int n = GetUnitNum(name);
    if (unitNum) *unitNum = n;
    // Unit 0 gets 4 decimals; every other result, -1 included, gets 3.
    if (decimals) *decimals = n == 0 ? 4 : 3;
}
