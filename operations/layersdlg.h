// layersdlg.h - the Layer Selection dialog of the view (Query > Layers): how the
// current sliced object (SLI, SLC, VEC or BFF) is drawn - its block types with their
// colours, one block type shown alone, its highlight - and the view's layer scale and
// visible layer range, which the entries picked in the view can set ("Range Min",
// "Range Max"). It follows the view's current object through UpdateBlockDlg.
//
// Colours, the shown block and the picks live in the objects; scale and range in the
// view (or, with DF_LAYER_PER_OBJECT, in the object the dialog was made for).
// Depends on: toolkit (widgets), render (view record, colours), formats (sliced
// records and block names).
#pragma once

#include "document/layers.h"
#include "formats/sliced.h"
#include "render/viewrec.h"

struct WINDOW;

// Widget identifiers, passed to CB_BlockDlg.
enum {
    BDLG_COLOR = 1, BDLG_BLOCK = 2, BDLG_UNHILITE = 4, BDLG_SHOWONLY = 5, BDLG_SCALE = 7,
    BDLG_MIN = 8, BDLG_MAX = 9, BDLG_RANGE_MIN = 10, BDLG_RANGE_MAX = 11, BDLG_RESET = 12,
};

struct BLOCK_DLG_DATA {
    WINDOW* dialog;
    WINDOW* view;
    WINDOW* blockList;   // block type names of the current object
    WINDOW* colorList;   // the thirteen colour names
    WINDOW* name;        // the current object's file name, "No Selection", "Invalid Selection"
    WINDOW* showOnly;    // check box "Show Only"
    WINDOW* unhilite;    // check box "Unhilight"
    WINDOW* scale;       // slider "Scale" (layer scale, 0.1 .. 10)
    WINDOW* low;         // slider "Min" (visible range low)
    WINDOW* high;        // slider "Max" (visible range high)
    WINDOW* rangeMin;    // buttons
    WINDOW* rangeMax;
    WINDOW* reset;
    OBJ_HEADER* object;  // current when the dialog was made (its range in per-object mode)
    OBJ_HEADER* listed;  // whose block types the lists show (a refresh keeps their choice)
    // The sliders' own variables, copied into the view by the callbacks.
    float scaleValue, lowValue, highValue;
};

// " Layer Selection" at (x, y) in the 1280 x 1024 design space, not inserted nor
// mapped; the caller keeps it in the view's dialogs[VDLG_LAYERS] (cleared again when
// it is disposed of). Null on failure.
WINDOW* MakeBlockDlg(WINDOW* view, short x, short y);
inline WINDOW* MakeBlockDlg(WINDOW* view, int x, int y) { return MakeBlockDlg(view, short(x), short(y)); }
int CB_BlockDlg(int id, WINDOW* w, void* record);
// Shows the view's current object again (block list, name, highlight, range sliders).
void UpdateBlockDlg(WINDOW* dialog);
BLOCK_DLG_DATA* BlockDlgOf(WINDOW* dialog);

// [SECTION] Block lists
// Fill list with the names of the distinct block types of the object's entries in
// the order they first appear (types without a name are left out); SLC: "CB".
void MakeSLIBlockList(WINDOW* list, SLI_OBJ* obj);
void MakeVECBlockList(WINDOW* list, VEC_OBJ* obj);
void MakeBFFBlockList(WINDOW* list, BFF_OBJ* obj);
void MakeSLCBlockList(WINDOW* list);

