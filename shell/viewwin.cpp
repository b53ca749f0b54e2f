// viewwin.cpp - the view window, its menus and menu handlers.
#include "shell/viewwin.h"

#include <signal.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "shell/children.h"
#include "shell/dialogtable.h"
#include "operations/colordlg.h"
#include "operations/copyobj.h"
#include "operations/filemenu.h"
#include "operations/objxform.h"
#include "operations/layersdlg.h"
#include "operations/defectsdlg.h"
#include "platform/gfx.h"
#include "shell/loadmnu.h"
#include "shell/main.h"
#include "toolkit/menu.h"
#include "toolkit/msgdlg.h"
#include "operations/queryobj.h"
#include "operations/triangles.h"
#include "operations/vents.h"
#include "document/save.h"
#include "formats/scene.h"
#include "toolkit/textdisplay.h"
#include "toolkit/toolkit.h"
#include "base/units.h"
#include "shell/viewdata.h"
#include "shell/viewdlgs.h"
#include "shell/viewevents.h"

static int MH_Light(int id, WINDOW* menuWin, TK_ITEM* item);
static int MH_Object(int id, WINDOW* menuWin, TK_ITEM* item);
static int MH_SelObj(int id, WINDOW* menuWin, TK_ITEM* item);
static int MH_Help(int id, WINDOW* menuWin, TK_ITEM* item);
static int MH_Unix(WINDOW* view);

// [SECTION] Helpers
static VIEW_DATA* ViewDataOf(WINDOW* view) {
    return view ? static_cast<VIEW_DATA*>(view->userData) : nullptr;
}

WINDOW* ViewOfItem(TK_ITEM* item) { return item ? static_cast<WINDOW*>(GetItemData(item)) : nullptr; }

static void RedrawView(WINDOW* view) {
    if (view && view->visRects) DrawWindow(view, 1, view->visRects);
}

static void Enable(TK_ITEM* item, bool on) {
    if (!item) return;
    int flags = on ? (item->itemFlags & ~MI_DISABLED) : (item->itemFlags | MI_DISABLED);
    if (flags != item->itemFlags) SetMenuItemStatus(item, flags);
}

// [SECTION] The menu tree
static TK_ITEM* Item(TK_ITEM* list, const char* text, short flags, short id, MENU_CALLBACK cb,
                     TK_ITEM* sub, WINDOW* view) {
    return AddMenuItem(list, text, flags, nullptr, id, cb, sub, view);
}

static int MH_LoadItem(int id, WINDOW* menuWin, TK_ITEM* item) { return MH_Load(id, menuWin, item); }
static int MH_UnixItem(int, WINDOW*, TK_ITEM* item) { return MH_Unix(ViewOfItem(item)); }
static int MH_QueryItem(int id, WINDOW* menuWin, TK_ITEM* item) {
    if (id == MID_DEFECTS) {
        OpenViewDialog(ViewOfItem(item), VDLG_DEFECTS);
        return 1;
    }
    if (id == MID_MEASURE) {
        OpenViewDialog(ViewOfItem(item), VDLG_MEASURE);
        return 1;
    }
    return MH_Query(id, menuWin, item);
}

static WINDOW* BuildViewMenus(WINDOW* view, WINDOW** barOut) {
    VIEW_DATA* vd = ViewDataOf(view);
    TK_ITEM** keep = vd->menuItems;

    // The Load submenu: one item per row of the table of file kinds, in its order.
    TK_ITEM* load = nullptr;
    for (size_t k = 0; k < kFileKindCount; k++) {
        TK_ITEM* it = Item(load, kFileKinds[k].menuLabel, 0, kFileKinds[k].menuId, MH_LoadItem, nullptr, view);
        if (!load) load = it;
        if (kFileKinds[k].menuId == MID_COMPSTL) SetMenuItemShortcut(it, "Ctrl+O");
    }

    TK_ITEM* file = Item(nullptr, " Load  ", 0, 0, nullptr, load, view);
    keep[VMI_SAVE] = Item(file, " Save ", MI_DISABLED, MID_SAVE, MH_File, nullptr, view);
    SetMenuItemShortcut(keep[VMI_SAVE], "Ctrl+S");
    keep[VMI_SAVEAS] = Item(file, " SaveAs ", MI_DISABLED, MID_SAVEAS, MH_File, nullptr, view);
    keep[VMI_CLEAR] = Item(file, " Clear ", MI_DISABLED, MID_CLEAR, MH_File, nullptr, view);
    Item(file, " Unix", 0, MID_UNIX, MH_UnixItem, nullptr, view);
    SetMenuItemShortcut(Item(file, " Quit ", 0, MID_QUIT, MH_File, nullptr, view), "Ctrl+Q");

    TK_ITEM* viewMenu = Item(nullptr, " Transformation ", 0, MID_VIEW_TRANSFORM, MH_View, nullptr, view);
    keep[VMI_VIEW_TRANSFORM] = viewMenu;
    keep[VMI_CONFIG] = Item(viewMenu, " Configuration ", 0, MID_CONFIG, MH_File, nullptr, view);
    keep[VMI_LIGHT] = Item(viewMenu, " Light Position", MI_DISABLED, MID_LIGHT, MH_Light, nullptr, view);

    TK_ITEM* select = Item(nullptr, "          ", MI_DISABLED, MID_SELECT_PLACEHOLDER, MH_SelObj, nullptr, view);
    TK_ITEM* object = Item(nullptr, " Select ", MI_DISABLED, MID_SELECT, MH_Object, select, view);
    keep[VMI_SELECT] = object;
    keep[VMI_OBJECT_TRANSFORM] = Item(object, " Transformation ", MI_DISABLED, MID_OBJECT_TRANSFORM, MH_Object, nullptr, view);
    keep[VMI_COLORS] = Item(object, " Colors ", MI_DISABLED, MID_COLORS, MH_Object, nullptr, view);
    keep[VMI_COPY] = Item(object, " Copy   ", MI_DISABLED, MID_COPY, MH_Object, nullptr, view);
    keep[VMI_MODIFY] = Item(object, " Modify ", MI_DISABLED, MID_MODIFY, MH_Object, nullptr, view);
    keep[VMI_VENTS] = Item(object, " Vents & Drains ", MI_DISABLED, MID_VENTS, MH_Object, nullptr, view);
    keep[VMI_REPAIR] = Item(object, " Repair ", MI_DISABLED, MID_REPAIR, MH_Object, nullptr, view);

    TK_ITEM* query = Item(nullptr, " Objects ", MI_DISABLED, MID_QUERY_OBJECTS, MH_QueryItem, nullptr, view);
    keep[VMI_OBJECTS] = query;
    keep[VMI_CROSS_SECTION] = Item(query, " Cross Section", MI_DISABLED, MID_CROSS_SECTION, MH_QueryItem, nullptr, view);
    keep[VMI_TRIANGLES] = Item(query, " Triangles ", MI_DISABLED, MID_TRIANGLES, MH_QueryItem, nullptr, view);
    keep[VMI_LAYERS] = Item(query, " Layers ", MI_DISABLED, MID_LAYERS, MH_Object, nullptr, view);
    keep[VMI_DEFECTS] = Item(query, " Defects ", MI_DISABLED, MID_DEFECTS, MH_QueryItem, nullptr, view);
    keep[VMI_LAYER_REPORT] = Item(query, " Layer Report ", MI_DISABLED, MID_LAYER_REPORT, MH_Object, nullptr, view);
    keep[VMI_MEASURE] = Item(query, " Measure ", MI_DISABLED, MID_MEASURE, MH_QueryItem, nullptr, view);

    TK_ITEM* bar = Item(nullptr, " File", MI_MAINFONT, 0, nullptr, file, view);
    Item(bar, " View", MI_MAINFONT, 0, nullptr, viewMenu, view);
    Item(bar, " Object", MI_MAINFONT, 0, nullptr, object, view);
    Item(bar, " Query", MI_MAINFONT, 0, nullptr, query, view);
    Item(bar, " Help", MI_MAINFONT, 0, MH_Help, nullptr, view);

    WINDOW* menu = MakeMenu(MT_BAR, view, bar, nullptr, view, MF_OVERLAY);
    if (barOut) *barOut = menu;
    return menu;
}

WINDOW* ViewMenuBar(WINDOW* view) {
    for (WINDOW* c = view ? view->child : nullptr; c; c = c->next) {
        TK_MENU* m = MenuOf(c);
        if (m && m->menuType == MT_BAR) return c;
    }
    return nullptr;
}

static void BuildSelObjMenu(VIEW_DATA* vd) {
    if (!vd || !vd->window) return;
    TK_ITEM* sel = vd->menuItems[VMI_SELECT];
    if (!sel) return;
    if (vd->objectCount == 0) {
        Enable(sel, false);
        return;
    }
    Enable(sel, true);
    if (sel->submenu) FreeWindow(sel->submenu);
    sel->submenu = nullptr;
    TK_ITEM* list = nullptr;
    for (int i = 0; i < vd->objectCount; i++) {
        TK_ITEM* it = Item(list, vd->objects[i]->name, 0, short(i), MH_SelObj, nullptr, vd->window);
        if (!list) list = it;
    }
    Item(list, "All", 0, vd->objectCount, MH_SelObj, nullptr, vd->window);
    sel->submenu = MakeMenu(MT_POPUP, nullptr, list, nullptr, nullptr, 0);
    if (TK_MENU* m = MenuOf(sel->submenu)) m->parentItem = sel;
}

// The object list changed: the Select menu follows it (the open dialogs are refreshed
// through the table of dialogs after every change).
// The first object also makes the light dialog (unmapped) so that its record exists.
static void ViewChanged(VIEW_DATA* vd, int added) {
    BuildSelObjMenu(vd);
    if (added && vd->window && !vd->dialogs[VDLG_LIGHT])
        MH_Light(MID_LIGHT, nullptr, vd->menuItems[VMI_LIGHT]);
}

// The menu entries of every kind of object present.
static void EnableForObjects(WINDOW* view, VIEW_DATA* vd) {
    bool seen[8] = {};  // by kind (OBJ_STL .. OBJ_SLC)
    for (int i = 0; i < vd->objectCount; i++) {
        const int kind = vd->objects[i]->kind;
        if (kind < 0 || kind >= int(sizeof seen) || seen[kind]) continue;
        seen[kind] = true;
        EnableViewMenus(view, kind);
    }
}

// The document's one change signal: the one place where the view follows what the
// document did. Objects added or removed rebuild the Select menu and enable the menus
// of the kinds present, or, once none is left, disable them and close the object
// dialogs; every change redraws the view, and every change but one of the look alone
// refreshes the open dialogs (which only show what the document holds). A change made while this runs (a refresh that calls
// into the document) is folded into the pass under way instead of nesting.
// The program window's title names the current object ("Kelmo — part.stl").
void ShowCurrentInTitle(const VIEW_DATA* vd) {
    static std::string shown;
    const std::string title = ViewTitle(vd);
    if (title == shown) return;
    shown = title;
    gfx_wintitle(title.c_str());
}

std::string ViewTitle(const VIEW_DATA* vd) {
    if (!vd || !vd->current || !vd->current->name[0])
        return std::string("Kelmo, release ") + releaseNum + ", Ardenic Inc.";
    return std::string("Kelmo \xE2\x80\x94 ") + vd->current->name;
}

static void ViewDocChanged(DOCUMENT*, uint32_t what, void* user) {
    VIEW_DATA* vd = static_cast<VIEW_DATA*>(user);
    static VIEW_DATA* running = nullptr;  // the view whose pass is under way
    static uint32_t pending = 0;
    if (running == vd) {
        pending |= what;
        return;
    }
    VIEW_DATA* const outer = running;  // another view's pass (a change reaching two views)
    const uint32_t outerPending = pending;
    running = vd;
    pending = 0;
    while (what) {
        WINDOW* view = vd->window;
        if (what & DOC_CHANGED_OBJECTS) {
            ViewChanged(vd, vd->objectCount > 0);
            if (vd->objectCount == 0) EmptyView(view);
            else EnableForObjects(view, vd);
        }
        // The look alone (overlays, colours) changes only the picture: the dialog that
        // set it shows it already, and a refresh would reset what it is walking through.
        if (what & ~uint32_t(DOC_CHANGED_LOOK)) UpdateViewDialogs(view);
        if (what & (DOC_CHANGED_OBJECTS | DOC_CHANGED_SELECTION)) ShowCurrentInTitle(vd);
        RedrawView(view);
        what = pending;
        pending = 0;
    }
    running = outer;
    pending = outerPending;
}

// [SECTION] The window
static_assert(VIEW_WINDOW_FLAGS == (WF_CLOSEBOX | WF_ASPECT | WF_RESIZABLE | 0x800), "view window flags");

static int Round(float v) { return int(v + 0.5f); }

void ViewWindowFrame(int screenW, int screenH, int* x, int* y, int* w, int* h) {
    const float rx = float(screenW) / 1279.0f, ry = float(screenH) / 1023.0f;
    *x = Round(1 * rx);
    *y = Round(1 * ry);
    *w = Round(730 * rx);
    *h = Round(772 * ry);
}

WINDOW* MakeViewWindow(int x, int y, int w, int h) {
    VIEW_DATA* vd = NewViewData();
    if (!vd) return nullptr;
    WINDOW* win = MakeWindow(x, y, w, h, VIEW_WINDOW_FLAGS, nullptr, VIEW_BORDER_WIDTH, EF_View, vd);
    if (!win) {
        FreeViewData(vd);
        return nullptr;
    }
    vd->window = win;
    if (win->inner.h > 0) vd->aspect = float(win->inner.w) / float(win->inner.h);
    vd->progressParent = win;  // the document's writers show their progress over the view
    DocSetListener(vd, ViewDocChanged, vd);
    WINDOW* bar = nullptr;
    BuildViewMenus(win, &bar);
    if (bar) AddSubWindow(win, bar);
    return win;
}

void ResetZooms(WINDOW* view) {
    VIEW_DATA* vd = ViewDataOf(view);
    if (!vd) return;
    vd->zoomLevel = 0;
    memset(vd->zoomHistory, 0, sizeof vd->zoomHistory);
    for (int i = 0; i < 3; i++) {
        vd->zoom[i] = 1.0f;
        vd->pan[i] = 0.0f;
    }
}

// [SECTION] Enabling after loads, emptying
void EnableViewMenus(WINDOW* view, int kind) {
    VIEW_DATA* vd = ViewDataOf(view);
    if (!vd) return;
    TK_ITEM** m = vd->menuItems;
    bool stl = kind == OBJ_STL, slc = kind == OBJ_SLC, sli = kind == OBJ_SLI;
    bool layered = !stl;
    if (stl) {
        Enable(m[VMI_TRIANGLES], true);
        Enable(m[VMI_COPY], true);
        Enable(m[VMI_MODIFY], true);
        Enable(m[VMI_VENTS], true);
        Enable(m[VMI_REPAIR], true);
    }
    if (stl || sli) Enable(m[VMI_CROSS_SECTION], true);
    if (layered) Enable(m[VMI_LAYERS], true);
    if (layered) Enable(m[VMI_LAYER_REPORT], true);
    if (stl || slc) Enable(m[VMI_OBJECT_TRANSFORM], true);
    for (int e : {VMI_OBJECTS, VMI_COLORS, VMI_LIGHT, VMI_SAVE, VMI_SAVEAS, VMI_CLEAR, VMI_DEFECTS, VMI_MEASURE})
        Enable(m[e], true);

    // Open dialogs are shown again so that they show the new objects.
    auto shown = [](WINDOW* d) { return d && (d->state & WS_MAPPED) && !WinClosed(d); };
    if (shown(vd->dialogs[VDLG_LIGHT])) MH_Light(MID_LIGHT, nullptr, m[VMI_LIGHT]);
    if (shown(vd->dialogs[VDLG_COLORS])) MH_Object(MID_COLORS, nullptr, m[VMI_COLORS]);
}

// Disables the entries that need objects and closes the object dialogs (the view
// was left empty) as the dialog table says.
void EmptyView(WINDOW* view) {
    VIEW_DATA* vd = ViewDataOf(view);
    if (!vd) return;
    static const int needObjects[] = {VMI_LIGHT, VMI_COLORS, VMI_SELECT, VMI_LAYERS, VMI_TRIANGLES,
                                      VMI_OBJECT_TRANSFORM, VMI_COPY, VMI_MODIFY, VMI_OBJECTS,
                                      VMI_CROSS_SECTION, VMI_SAVE, VMI_SAVEAS, VMI_CLEAR, VMI_VENTS,
                                      VMI_DEFECTS, VMI_REPAIR, VMI_LAYER_REPORT, VMI_MEASURE};
    for (int e : needObjects) Enable(vd->menuItems[e], false);
    DocUpdateBounds(vd);
    CloseViewDialogsOnEmpty(view);
}

// [SECTION] Menu handlers
int MH_View(int id, WINDOW*, TK_ITEM* item) {
    WINDOW* view = ViewOfItem(item);
    if (id == MID_VIEW_TRANSFORM && view) OpenViewDialog(view, VDLG_VIEW_TRANSFORM);
    return 1;
}

static int MH_Light(int id, WINDOW*, TK_ITEM* item) {
    // Made unmapped (the first object makes it so that its record exists); shown
    // when chosen again.
    if (id == MID_LIGHT) OpenViewDialog(ViewOfItem(item), VDLG_LIGHT);
    return 1;
}

// Colors, Transformation, Copy, Modify, Vents & Drains, Repair and Layers: their dialogs,
// as the dialog table says (the transformation and copy dialogs exclude each other).
static int MH_Object(int id, WINDOW*, TK_ITEM* item) {
    WINDOW* view = ViewOfItem(item);
    if (const VIEW_DIALOG_ROW* row = ViewDialogRowOfMenu(id)) OpenViewDialog(view, row->id);
    return 1;
}

static int MH_SelObj(int id, WINDOW*, TK_ITEM* item) {
    WINDOW* view = ViewOfItem(item);
    VIEW_DATA* vd = ViewDataOf(view);
    if (!vd) return 1;
    OBJ_HEADER* obj = id >= 0 && id < vd->objectCount ? vd->objects[id] : nullptr;
    UnhiliteObject(vd->current);
    if (obj) {
        HiliteObject(obj);
        const char* u = strcmp(obj->units, "in") == 0 ? "in" : "mm";
        SetUnitTbl(u);
        char name[4];
        snprintf(name, sizeof name, "%s", u);
        SetDefaultUnit(name);
    }
    // The view and its dialogs follow the change signal.
    if (obj != vd->current) DocSelect(vd, obj);
    else DocChanged(vd, DOC_CHANGED_LOOK);  // chosen again: only the highlight was set
    return 1;
}

// File > Unix: opens a terminal window running a shell beside the viewer.
static int MH_Unix(WINDOW* view) {
    switch (StartShellWindow()) {
    case SHELL_STARTED: break;
    case SHELL_FORK_FAILED:
        DoMessage(100, 100, view, "Unable to fork");
        break;
    default: {
        std::string msg = "The Kelmo UNIX window requires a terminal program (" + TerminalNames() + ")";
        DoMessage(100, 100, view, msg.c_str());
        break;
    }
    }
    return 1;
}

static int MH_Help(int, WINDOW*, TK_ITEM* item) {
    WINDOW* view = ViewOfItem(item);
    std::string path = HelpPagePath();
    switch (StartHelpBrowser(path)) {
    case HELP_STARTED: return 0;
    case HELP_MISSING_FILE: {
        std::string msg = "Cannot locate " + path;
        DoMessage(100, 100, view, msg.c_str());
        return 1;
    }
    case HELP_ALREADY_RUNNING:
        DoMessage(100, 100, view, "The system indicates this process is already running");
        return 0;
    case HELP_FORK_FAILED:
        DoMessage(100, 100, view, "Unable to fork");
        return 1;
    default: {
        std::string msg = "The Kelmo help system requires access to a web browser (" + BrowserNames() + ")";
        DoMessage(100, 100, view, msg.c_str());
        return 0;
    }
    }
}

// The Quit question for the view ("Exit the Kelmo Program ?" or the stronger one).
static const char* QuitQuestion(const VIEW_DATA* vd) {
    // A transform not yet applied is lost on exit as much as a modified object.
    if (DocHasUnsaved(vd)) return "Modified components have not been saved - Exit?";
    return "Exit the Kelmo Program ?";
}

static void Quit(WINDOW* view) {
    VIEW_DATA* vd = ViewDataOf(view);
    if (DoMessageDlg(50, 50, view, QuitQuestion(vd), "Yes", "No", nullptr, nullptr) != 1) return;
    int font = FM_LoadFont("HELV14", "-*-helvetica-bold-r-*-*-14-*-100-100-*-*-*-*");
    WINDOW* note = MakeWindow(75, 75, 600, 200, 0, " Quit", 3, nullptr, nullptr);
    if (note) {
        static const char text[] = "Quitting Kelmo, please wait...";
        if (WINDOW* td = MakeTextDsp(note, 20, 80, 560, 30, text, -1, font, -1, 0)) AddSubWindow(note, td);
        AddRelWindow(view, note);
        MapWindow(note);
        gfx_gflush();
    }
    if (all_my_children[0] != 0) kill(all_my_children[0], SIGKILL);
    ExitWinMan(0);
}

void QuitView(WINDOW* view) {
    // One question at a time: a second close request while it is up is dropped.
    static bool asking = false;
    if (asking) return;
    asking = true;
    Quit(view);
    asking = false;
}

// [SECTION] Desktop: the window manager's close button and the keyboard shortcuts
static WINDOW* desktopView = nullptr;

static void CloseRequested() {
    if (desktopView) QuitView(desktopView);
}

static void WindowMoved(WINDOW* win) { RememberDialogMove(desktopView, win); }

// A resize moves every window with the program window's new size; the dialogs that
// then overlap are placed apart again.
static void RootResized(int dw, int dh) {
    WM_RootRedraw(dw, dh);
    if ((dw || dh) && desktopView) KeepViewDialogsApart(desktopView);
}

// The item of id in menu or any of its submenus, however deep.
static TK_ITEM* FindMenuIdDeep(TK_MENU* menu, short id) {
    for (TK_ITEM* it = menu ? menu->first : nullptr; it; it = it->next) {
        if (it->id == id && !it->submenu) return it;
        if (TK_ITEM* s = FindMenuIdDeep(MenuOf(it->submenu), id)) return s;
    }
    return nullptr;
}

// Ctrl+S, Ctrl+Q and Ctrl+O as their menu items; the view's own keys (Home, 1 ... 8)
// through ViewKey.
static int ViewShortcut(int event, const WE_KEY_REC* k) {
    WINDOW* view = desktopView;
    if (!view || !k) return 0;
    if (event == WE_KEY && (k->mods & KM_CONTROL)) {
        const int c = k->key >= 1 && k->key <= 26 ? k->key + 'a' - 1 : k->key | 0x20;
        WINDOW* bar = ViewMenuBar(view);
        TK_MENU* menu = MenuOf(bar);
        switch (c) {
        case 'q': QuitView(view); return 1;
        case 's': {
            TK_ITEM* it = ViewDataOf(view) ? ViewDataOf(view)->menuItems[VMI_SAVE] : nullptr;
            if (it && !(it->itemFlags & MI_DISABLED)) MH_File(MID_SAVE, bar, it);
            return 1;
        }
        case 'o': {
            TK_ITEM* it = FindMenuIdDeep(menu, MID_COMPSTL);
            if (it && !(it->itemFlags & MI_DISABLED)) MH_Load(MID_COMPSTL, bar, it);
            return 1;
        }
        default: return 0;
        }
    }
    return ViewKey(view, event, k);
}

void InstallViewDesktopHandlers(WINDOW* view) {
    desktopView = view;
    WM_Dispatch().EM_QuitFunc = view ? CloseRequested : WM_RootQuit;
    WM_Dispatch().EM_ShortcutFunc = view ? ViewShortcut : nullptr;
    WM_Dispatch().EM_MovedFunc = view ? WindowMoved : nullptr;
    WM_Dispatch().EM_RedrawFunc = view ? RootResized : WM_RootRedraw;
}

static void Clear(WINDOW* view) {
    VIEW_DATA* vd = ViewDataOf(view);
    if (!vd) return;
    if (!vd->current) {
        if (DoMessageDlg(50, 50, view, "Clear all OBJECTS from this View Window ?", "Yes", "No", nullptr, nullptr) != 1)
            return;
        DocClear(vd);  // the view follows the document's change signal
        DocUpdateBounds(vd);
    } else {
        std::string q = std::string("Clear ") + vd->current->name;
        if (DoMessageDlg(50, 50, view, q.c_str(), "Yes", "No", nullptr, nullptr) != 1) return;
        DocDeleteCurrent(vd);
    }
}

int MH_File(int id, WINDOW*, TK_ITEM* item) {
    WINDOW* view = ViewOfItem(item);
    if (!view) return 1;
    switch (id) {
    case MID_CONFIG: OpenViewDialog(view, VDLG_CONFIG); break;
    case MID_QUIT: Quit(view); break;
    case MID_CLEAR: Clear(view); break;
    case MID_SAVE: FileSave(view); break;
    case MID_SAVEAS:
        if (VIEW_DATA* vd = ViewDataOf(view); vd && vd->objectCount > 0) SaveasDlg(180, 180, view);
        break;
    case MID_NEWVIEW: {
        // Beside this one, of the same size.
        WINDOW* w = MakeViewWindow(view->frame.x + 20, view->frame.y + 20, view->frame.w, view->frame.h);
        if (w && AddWindow(w) == 0) MapWindow(w);
        else FreeWindow(w);
        break;
    }
    default: break;
    }
    return 1;
}
