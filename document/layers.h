// layers.h - layer selection of sliced objects (SLI, SLC, VEC, BFF): their block types
// and the colour of each, one block type shown alone, the highlight, the entries
// picked in the view and the visible layer range with its layer scale.
//
// Colours, the shown block and the picks live in the objects; scale and range in the
// document, or with the view's per-object layer mode in the object's own selection
// record. The document calls end in DOC_CHANGED_LAYERS (range, scale, block shown) or
// DOC_CHANGED_LOOK (colours, highlight).
// Depends on: document, formats (sliced records and block names). No window.
#pragma once

#include <vector>

#include "document/document.h"
#include "formats/sliced.h"

// [SECTION] Block types
// The distinct block types of obj in order of first appearance (SLI and VEC pieces
// (+32) and flagged BFF blocks counted as their type; SLC: 1).
void LayerBlockTypes(const OBJ_HEADER* obj, std::vector<int>* codes);
// A block type's name ("" when it has none) and the type of a name (-1 unknown).
void LayerBlockName(int kind, int code, char name[16]);
int LayerBlockCode(int kind, const char* name);

// [SECTION] Block colours (SLI's pair serves VEC and SLC objects too)
int FindSLIBlockColor(SLI_OBJ* obj, short code);
void SetSLIBlockColor(SLI_OBJ* obj, int code, int colour);
int FindBFFBlockColor(BFF_OBJ* obj, short code);
void SetBFFBlockColor(BFF_OBJ* obj, int code, int colour);
// By block code. A block colour is apart from the object's own colour
// (SLICED_SEL::color, given at load and by the Colors dialog), which Reset
// (ResetLayerSel) gives every block again; an SLC object is drawn in its "CB" colour.
int FindLayerBlockColor(OBJ_HEADER* obj, int code);
void SetLayerBlockColor(OBJ_HEADER* obj, int code, int colour);

// [SECTION] Picked range
// Smallest and largest level of the picked entries (SLI, VEC: layer number; BFF, SLC:
// z). Without picked entries low and high are left as they were. Returns the number of
// picked entries.
long GetLayerSel(OBJ_HEADER* obj, float* low, float* high);
void GetSLILayerSel(SLI_OBJ* obj, float* low, float* high);
void GetVECLayerSel(VEC_OBJ* obj, float* low, float* high);
void GetSLCLayerSel(SLC_OBJ* obj, float* low, float* high);
void GetBFFLayerSel(BFF_OBJ* obj, float* low, float* high);
// Clears every pick and gives every colour slot the object's own colour.
void ResetLayerSel(OBJ_HEADER* obj);
void ResetSLILayerSel(SLI_OBJ* obj);
void ResetVECLayerSel(VEC_OBJ* obj);
void ResetSLCLayerSel(SLC_OBJ* obj);
void ResetBFFLayerSel(BFF_OBJ* obj);

// [SECTION] Document calls
void DocSetLayerScale(DOCUMENT* doc, float scale);
// The visible range low..high: the document's, or perObject's own (null: the document's).
void DocSetLayerRange(DOCUMENT* doc, OBJ_HEADER* perObject, float low, float high);
// Shows only block type code of obj (-1: all types).
void DocShowBlockOnly(DOCUMENT* doc, OBJ_HEADER* obj, int code);
void DocSetBlockColor(DOCUMENT* doc, OBJ_HEADER* obj, int code, int colour);
void DocSetHighlight(DOCUMENT* doc, OBJ_HEADER* obj, int on);
// Layer scale 1, obj's picks and colours reset and all its block types shown (the
// range is DocSetLayerRange's).
void DocResetLayers(DOCUMENT* doc, OBJ_HEADER* obj);
