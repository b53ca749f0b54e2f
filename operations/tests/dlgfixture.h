// Shared by the view dialogs' tests: objects with known figures, and (for the display
// tests) the widget fixture's window manager with posted input plus a view window
// that owns a scene record.
#pragma once

#include <string>

#include "render/viewrec.h"
#include "toolkit/tests/widgets/widgetfixture.h"

// A cube of side `size` from the origin: 12 triangles, volume size^3, area 6 size^2.
STL_OBJ* NewCube(float size, bool verified = false);
// A sliced object of kind with layers layers and extents e.
OBJ_HEADER* NewSliced(int kind, long layers, const EXTENTS& e);
// Appends obj to the view's list and widens its bounds (no shell hooks).
void PutInView(VIEW_DATA* vd, OBJ_HEADER* obj);
// The text a display, edit field or menu button shows.
std::string TextOf(WINDOW* w);

class ViewDialogDisplay : public WidgetDisplay {
public:
    static inline int viewDraws = 0;  // draws of the test view since SetUp

protected:
    void SetUp() override;
    void TearDown() override;
    // A mapped top-level window at (20, 60), 400 x 400, whose userData is a fresh
    // scene record (freed with the window); its draws are counted in viewDraws.
    WINDOW* NewTestView();
    // What the menus do with a made dialog: insert, map, keep it in the view's slot.
    static void Show(WINDOW* view, int slot, WINDOW* dialog);
    // Centre of item i of a text list, root coordinates.
    static int ListItemY(WINDOW* list, int i);
    // Opens a menu button's pop-up and releases over the item showing text.
    static void ChooseMenuItem(WINDOW* menuButton, const char* text);

    WINDOW* view = nullptr;
    VIEW_DATA* vd = nullptr;
};
