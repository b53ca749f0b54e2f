// Shared by the view dialogs' tests.
#include "operations/tests/dlgfixture.h"

#include "base/machine.h"
#include "operations/dlgview.h"
#include "toolkit/menu.h"
#include "formats/sliced.h"
#include "formats/stl.h"
#include "formats/stlobj.h"
#include "formats/tests/cube.h"
#include "toolkit/textdisplay.h"
#include "toolkit/textlist.h"
#include "base/units.h"
#include "toolkit/window.h"

// Makes a closed cube named "cube.stl"; verified gives it the verified STL type.
STL_OBJ* NewCube(float s, bool verified) { return NewClosedCube(s, "cube.stl", verified ? STL_TYPE_VERIFIED : 0); }

// Works for any sliced record with a layerCount and a head; the layer count is narrowed to
// int32_t.
template <typename T>
static OBJ_HEADER* Layered(T* o, long layers, const char* name) {
    o->layerCount = int32_t(layers);
    SetObjectName(&o->head, name);
    return &o->head;
}

// A kind other than the four sliced ones gives null; the extents and the initial extents both
// start at e.
OBJ_HEADER* NewSliced(int kind, long layers, const EXTENTS& e) {
    OBJ_HEADER* h = nullptr;
    switch (kind) {
    case OBJ_SLC: h = Layered(NewSLCObj(), layers, "part.slc"); break;
    case OBJ_SLI: h = Layered(NewSLIObj(), layers, "part.sli"); break;
    case OBJ_VEC: h = Layered(NewVECObj(), layers, "part.v"); break;
    case OBJ_BFF: h = Layered(NewBFFObj(), layers, "part.bff"); break;
    default: return nullptr;
    }
    h->extents = h->initialExtents = e;
    return h;
}

// The test fails at once if the append fails; the bounds are updated so that "All" queries see the
// object.
void PutInView(VIEW_DATA* vd, OBJ_HEADER* obj) {
    ASSERT_EQ(DocAppendObject(vd, obj), 0);
    DocUpdateBounds(vd);
}

std::string TextOf(WINDOW* w) {
    char text[256] = "";
    TD_GetText(w, text, sizeof text);
    return text;
}

// [SECTION] Display fixture
static int TestViewFunc(int event, WINDOW* win, void*) {
    // Counts the view's draws for tests; dispose releases the record and clears userData so that
    // it is released only once.
    if (event == WE_DRAW) ViewDialogDisplay::viewDraws++;
    if (event == WE_DISPOSE) {
        ReleaseViewData(static_cast<VIEW_DATA*>(win->userData));
        win->userData = nullptr;
    }
    return 0;
}

// The test view's part of a document change, as the view window's: the view redrawn.
// (The open dialogs' refresh is the shell's dialog table; tests that need it call the
// dialog's own update.)
static void TestViewChanged(DOCUMENT* doc, uint32_t, void*) {
    // A redraw that signals the document again ends here, as the view window's
    // listener folds changes made during its own pass.
    static bool running = false;
    // The static flag ends a redraw that signals the document again while this listener is already
    // running.
    if (running) return;
    running = true;
    VIEW_DATA* vd = static_cast<VIEW_DATA*>(doc);
    RedrawDialogView(vd->window);
    running = false;
}

// Order matters: the units table and the vat sizes are set before the view config, and the view is
// made last.
void ViewDialogDisplay::SetUp() {
    WidgetDisplay::SetUp();
    if (HasFatalFailure()) return;
    SetUnitTbl("in");
    // The shipped vat sizes, in inches.
    viewConfig = VIEW_CONFIG{};
    const struct {
        int machine;
        float x, y, z;
    } vats[] = {{MACHINE_KE, 20, 20, 23.2f}, {MACHINE_KD, 20, 20, 23.2f}, {MACHINE_KC, 13.8f, 13.8f, 15.7f},
                {MACHINE_KB, 10.25f, 10.25f, 10.25f}, {MACHINE_KA, 7.87f, 7.87f, 7.87f}};
    for (const auto& v : vats) {
        // Writes x, y and z to entries 1, 3 and 5 of each machine's vat array, leaving the other
        // entries as VIEW_CONFIG{} set them.
        float* m = MachineVat(&viewConfig, v.machine);
        m[1] = v.x;
        m[3] = v.y;
        m[5] = v.z;
    }
    SetViewConfig(MACHINE_KB, UNITS_IN);
    viewDraws = 0;
    view = NewTestView();
    ASSERT_NE(view, nullptr);
    vd = static_cast<VIEW_DATA*>(view->userData);
}

// After the windows are freed, the pointers are cleared so that nothing can reach the freed view.
void ViewDialogDisplay::TearDown() {
    WidgetDisplay::TearDown();  // frees every window, the view's record with it
    view = nullptr;
    vd = nullptr;
}

// If the window cannot be made, the record is released. The pump lets the map be handled before
// the test starts.
WINDOW* ViewDialogDisplay::NewTestView() {
    VIEW_DATA* rec = AllocViewData();
    if (!rec) return nullptr;
    WINDOW* win = MakeWindow(20, 60, 400, 400, WF_NOTITLE, nullptr, 3, TestViewFunc, rec);
    if (!win) {
        ReleaseViewData(rec);
        return nullptr;
    }
    rec->window = win;
    rec->aspect = 1.0f;
    DocSetListener(rec, TestViewChanged, nullptr);
    AddWindow(win);
    MapWindow(win);
    Pump();
    return win;
}

// Does what MH_Query does for a dialog, but with no placement: the dialog is inserted, mapped and
// stored in the slot.
void ViewDialogDisplay::Show(WINDOW* v, int slot, WINDOW* dialog) {
    ASSERT_NE(dialog, nullptr);
    AddWindow(dialog);
    MapWindow(dialog);
    static_cast<VIEW_DATA*>(v->userData)->dialogs[slot] = dialog;
    Pump();
}

// Gives the middle of row i relative to the top row; for example, top 2, lineHeight 16 and i 5
// give inner.y + 48 + 8.
int ViewDialogDisplay::ListItemY(WINDOW* list, int i) {
    const TK_LIST_DISPLAY* l = TextListOf(list);
    return list->inner.y + (i - l->top) * l->lineHeight + l->lineHeight / 2;
}

// Pressing opens the pop-up, the item is found by exact text, and a move and a release at its
// centre choose it.
void ViewDialogDisplay::ChooseMenuItem(WINDOW* mb, const char* text) {
    Press(CX(mb), CY(mb));
    TK_MENU* pop = MenuOf(static_cast<TK_MENU_BUTTON*>(mb->userData)->popup);
    ASSERT_NE(pop->window->parent, nullptr) << "the pop-up opened";
    const TK_ITEM* it = pop->first;
    while (it && std::string(it->text) != text) it = it->next;
    ASSERT_NE(it, nullptr) << "no item " << text;
    const int x = pop->window->inner.x + it->rect.x + it->rect.w / 2;
    const int y = pop->window->inner.y + it->rect.y + it->rect.h / 2;
    Move(x, y);
    Release(x, y);
}
