// colordlg.h - the view's light dialog (direction, ambient share and intensity of
// its directional light) and its object colour dialog (one of the thirteen named
// colours for the current object).
//
// Both makers build the dialog under the design-space convert ratios and return it
// inserted nowhere and unmapped: the caller adds it (AddWindow), maps it and keeps it
// in the view's dialogs[] (VDLG_LIGHT, VDLG_COLORS). Each dialog clears its own slot
// there when it is disposed of. The light dialog answers its close box with "keep"
// (it is only hidden; its record lives as long as the window); the colour dialog
// closes and is freed.
// A colour change ends in the document's change signal (look and selection: the
// current object is let go so that the colour shows); the view's listener refreshes
// the open dialogs from it.
// A dialog may outlive its view window; its callbacks then do nothing.
// Depends on: toolkit (windows, sliders, buttons, text lists and displays),
// render (viewcolor: the colour table), formats (scene and sliced records).
#pragma once

#include "render/viewrec.h"
struct WINDOW;

// [SECTION] Light dialog
enum {
    LDLG_LEFTRIGHT = 1, LDLG_ABOVEBELOW = 2, LDLG_FRONTBACK = 3, LDLG_AMBIENT = 4, LDLG_INTENSITY = 5,
    LDLG_FRONT = 6, LDLG_BACK = 7, LDLG_ABOVE = 8, LDLG_BELOW = 9, LDLG_RIGHT = 10, LDLG_LEFT = 11,
    LDLG_RESET = 12,
};

struct LIGHT_DLG {
    WINDOW* dialog;
    WINDOW* view;         // the view whose light this sets
    WINDOW* position[3];  // sliders "Left/Right", "Above/Below", "Front/Back"
    WINDOW* intensity;    // slider "Intensity"
    WINDOW* ambient;      // slider "Ambient"
    // The sliders' own variables, copied into the view by the callbacks (a slider
    // never writes into a view that may be gone).
    float pos[3], intensityValue, ambientValue;
};

// " Light Position" at (x, y) in the 1280 x 1024 design space. Sets the view's light
// position to (0.5, 0.5, 0.5). Null on failure.
WINDOW* MakeLightDlg(WINDOW* view, int x, int y);

// [SECTION] Object colour dialog
struct COLOR_DLG {
    WINDOW* dialog;
    WINDOW* view;
    WINDOW* list;  // the colour names, single selection
    WINDOW* name;  // the current object's name, or "Not Selected"
};

// " Set Colors" at (x, y) in the design space. Null on failure.
WINDOW* MakeColorDlg(WINDOW* view, int x, int y);
// Shows the current object (name and colour), or "Not Selected" with an empty list.
void UpdateCrampsDlg(WINDOW* dialog);
