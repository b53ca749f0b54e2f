/*
 * Records each event delivered to a test window into the global evLog and answers the toolkit from
 * the WinRec kept in the window's userData. MakeRecWindow pairs a new WinRec with RecFunc, and
 * RecFunc deletes it on WE_DISPOSE, so the window owns its record. EventsOf and DrawnArea filter
 * the log by the name copied into each entry. HeadlessTree::SetUp resets the log, error capture,
 * focus and small buffers before building and mapping the root; TearDown calls FreeAllWindows
 * before dropping the capture.
 */
#include "toolkit/tests/tkfixture.h"

std::vector<EV> evLog;

int RecFunc(int event, WINDOW* win, void* data) {
    WinRec* rec = static_cast<WinRec*>(win->userData);
    // A window without a record, such as one already past WE_DISPOSE, is logged under the name
    // "?".
    EV e = {win, rec ? rec->name : "?", event, 0, 0, 0, 0};
    if (event == WE_DRAW && data) {
        const RECT_LIST* r = static_cast<const RECT_LIST*>(data);
        e.x = r->x;
        e.y = r->y;
        e.w = r->w;
        e.h = r->h;
    } else if (event >= WE_LEFT_DOWN && event <= WE_RIGHT_UP && data) {
        const WE_MOUSE_REC* m = static_cast<const WE_MOUSE_REC*>(data);
        e.x = m->x;
        e.y = m->y;
        e.w = m->where;
        e.h = m->mods;
    } else if (event == WE_HOVER) {
        const WE_MOUSE_REC* m = static_cast<const WE_MOUSE_REC*>(data);
        e.x = m ? m->x : -1;
        e.y = m ? m->y : -1;
        e.w = m != nullptr;  // 0: the pointer left
    } else if (event == WE_UP_OUTSIDE && data) {
        const WE_MOUSE_REC* m = static_cast<const WE_MOUSE_REC*>(data);
        e.x = m->x;
        e.y = m->y;
    } else if (event >= WE_KEY && event <= WE_MODIFIER && data) {
        const WE_KEY_REC* k = static_cast<const WE_KEY_REC*>(data);
        e.x = k->key;
        e.y = k->value;
        e.h = k->mods;
    }
    evLog.push_back(e);
    // Logging comes first, so the dispose entry still carries the name; any later event for this
    // window returns 0.
    if (event == WE_DISPOSE) {
        delete rec;
        win->userData = nullptr;
        return 0;
    }
    if (!rec) return 0;
    if (event == WE_LEFT_DOWN || event == WE_MIDDLE_DOWN || event == WE_RIGHT_DOWN) return rec->takeButtons;
    if (event == WE_CLOSE) return rec->closeResult;
    if (event >= WE_KEY && event <= WE_MODIFIER) return rec->takeKeys;
    return 0;
}

WINDOW* MakeRecWindow(const char* name, int x, int y, int w, int h, int flags, int border, const char* title) {
    WinRec* r = new WinRec;
    r->name = name;
    WINDOW* win = MakeWindow(x, y, w, h, flags, title, border, RecFunc, r);
    // No window took ownership of the record, so it is freed here.
    if (!win) delete r;
    return win;
}

const WinRec* RecOf(const WINDOW* w) { return static_cast<const WinRec*>(w->userData); }

std::vector<EV> EventsOf(const std::string& name, int event) {
    std::vector<EV> v;
    for (const EV& e : evLog)
        if (e.name == name && e.event == event) v.push_back(e);
    return v;
}

long DrawnArea(const std::string& name) {
    long a = 0;
    // Each logged draw rectangle counts in full, repeats included: two 100 x 50 draws give 10000.
    for (const EV& e : EventsOf(name, WE_DRAW)) a += long(e.w) * e.h;
    return a;
}

void HeadlessTree::SetUp() {
    evLog.clear();
    capture.reset(new ReportCapture());
    WM_ResetFocus();
    SMBUF_Init();
    WINDOW* root = MakeRecWindow("root", 0, 0, 1280, 1024, WF_NOTITLE, 0);
    ASSERT_NE(root, nullptr);
    SetRootWindow(root);
    MapRootWindow();
    // Drops the events the root logged while being created and mapped, so a test sees only its
    // own.
    evLog.clear();
}

void HeadlessTree::TearDown() {
    FreeAllWindows();
    WM_ResetFocus();
    capture.reset();
}
