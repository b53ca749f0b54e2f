// layers.cpp - layer selection of sliced objects: block types, colours, the block
// shown alone, picks and the visible range.
#include "document/layers.h"

#include <cstdio>
#include <cstring>

#include "formats/bff.h"
#include "formats/sli.h"

// [SECTION] Block types and names
static int BlockType(int kind, int code) {
    // SLC objects have a single block type, 1. BFF codes lose only the BFF_FLAGGED bit, so a
    // flagged block counts as its plain type. Other kinds are mapped through BlockColorSlot.
    if (kind == OBJ_SLC) return 1;
    return kind == OBJ_BFF ? (code & ~BFF_FLAGGED) : BlockColorSlot(code);
}

void LayerBlockTypes(const OBJ_HEADER* obj, std::vector<int>* codes) {
    codes->clear();
    if (!obj || !IsSlicedKind(obj->kind)) return;
    if (obj->kind == OBJ_SLC) {
        codes->push_back(1);
        return;
    }
    // One flag per 15-bit type; the mask on the next line keeps every index inside this table. A
    // type is appended only the first time it is seen, so codes keep the order of first
    // appearance.
    std::vector<bool> seen(0x8000, false);
    const long n = SlicedEntryCount(obj);
    for (long i = 0; i < n; i++) {
        const int t = BlockType(obj->kind, SlicedEntryCode(obj, i)) & 0x7FFF;
        if (seen[t]) continue;
        seen[t] = true;
        codes->push_back(t);
    }
}

// The name is cleared first, so an SLC code other than 1, or a block the format has no name for,
// gives "". The format's name is built in a 64-byte buffer and then cut to 15 characters plus the
// terminator.
void LayerBlockName(int kind, int code, char name[16]) {
    name[0] = '\0';
    if (kind == OBJ_SLC) {
        if (code == 1) snprintf(name, 16, "CB");
        return;
    }
    char buf[64] = "";
    if (kind == OBJ_BFF) GetBFFBlockName(code, buf);
    else GetSLIBlockName(code, buf);
    snprintf(name, 16, "%s", buf);
}

int LayerBlockCode(int kind, const char* name) {
    if (!name) return -1;
    // An SLC object knows only the name "CB", which is type 1.
    if (kind == OBJ_SLC) return strcmp(name, "CB") == 0 ? 1 : -1;
    return kind == OBJ_BFF ? GetBFFBlockCodeFromName(name) : GetSLIBlockCode(name);
}

// [SECTION] Block colours
int FindLayerBlockColor(OBJ_HEADER* obj, int code) {
    SLICED_SEL* sel = SlicedSelection(obj);
    if (!sel) return 0;
    // The flag bit is removed before the slot lookup, so a flagged BFF block and its plain type
    // share one colour slot. An object without a selection record reads as colour 0.
    return sel->blockColors[BlockColorSlot(code & ~BFF_FLAGGED)];
}

void SetLayerBlockColor(OBJ_HEADER* obj, int code, int colour) {
    SLICED_SEL* sel = SlicedSelection(obj);
    if (!sel) return;
    // The object's own colour (sel->color) stays: Reset returns the blocks to it. An
    // SLC object is drawn in the colour of its one block type, "CB".
    sel->blockColors[BlockColorSlot(code & ~BFF_FLAGGED)] = colour;
}

// Each wrapper passes the embedded header; a null object reads as 0 or changes nothing.
int FindSLIBlockColor(SLI_OBJ* obj, short code) { return obj ? FindLayerBlockColor(&obj->head, code) : 0; }
void SetSLIBlockColor(SLI_OBJ* obj, int code, int colour) {
    if (obj) SetLayerBlockColor(&obj->head, code, colour);
}
int FindBFFBlockColor(BFF_OBJ* obj, short code) { return obj ? FindLayerBlockColor(&obj->head, code) : 0; }
void SetBFFBlockColor(BFF_OBJ* obj, int code, int colour) {
    if (obj) SetLayerBlockColor(&obj->head, code, colour);
}

// [SECTION] Picked range
long GetLayerSel(OBJ_HEADER* obj, float* low, float* high) {
    SLICED_SEL* sel = SlicedSelection(obj);
    if (!sel) return 0;
    const long n = SlicedEntryCount(obj);
    // lo starts at a value above any expected level and hi at 0, so the first picked entry
    // replaces both. For example, picked levels 3, 7 and 5 give low 3 and high 7, and the call
    // returns 3.
    float lo = obj->kind == OBJ_BFF ? 1.0e7f : 9999999.0f, hi = 0.0f;
    long picked = 0;
    // The loop also stops at the end of the marks array, so entries without a mark are never read.
    for (long i = 0; i < n && size_t(i) < sel->marks.size(); i++) {
        if (!(sel->marks[size_t(i)] & ENTRY_MARK_PICKED)) continue;
        const float level = SlicedEntryLevel(obj, i);
        if (level < lo) lo = level;
        if (level > hi) hi = level;
        picked++;
    }
    if (picked) {
        *low = lo;
        *high = hi;
    }
    return picked;
}

void GetSLILayerSel(SLI_OBJ* obj, float* low, float* high) {
    if (obj) GetLayerSel(&obj->head, low, high);
}
void GetVECLayerSel(VEC_OBJ* obj, float* low, float* high) {
    if (obj) GetLayerSel(&obj->head, low, high);
}
void GetSLCLayerSel(SLC_OBJ* obj, float* low, float* high) {
    if (obj) GetLayerSel(&obj->head, low, high);
}
void GetBFFLayerSel(BFF_OBJ* obj, float* low, float* high) {
    if (obj) GetLayerSel(&obj->head, low, high);
}

void ResetLayerSel(OBJ_HEADER* obj) {
    SLICED_SEL* sel = SlicedSelection(obj);
    if (!sel) return;
    // Only the picked bit is cleared; other mark bits stay. Then every colour slot is set back to
    // the object's own colour.
    for (uint8_t& m : sel->marks) m &= uint8_t(~ENTRY_MARK_PICKED);
    sel->markedCount = 0;
    SetSlicedColors(obj, sel->color);
}

void ResetSLILayerSel(SLI_OBJ* obj) {
    if (obj) ResetLayerSel(&obj->head);
}
void ResetVECLayerSel(VEC_OBJ* obj) {
    if (obj) ResetLayerSel(&obj->head);
}
void ResetSLCLayerSel(SLC_OBJ* obj) {
    if (obj) ResetLayerSel(&obj->head);
}
void ResetBFFLayerSel(BFF_OBJ* obj) {
    if (obj) ResetLayerSel(&obj->head);
}

// [SECTION] Document calls
void DocSetLayerScale(DOCUMENT* doc, float scale) {
    doc->layerScale = scale;
    DocChanged(doc, DOC_CHANGED_LAYERS);
}

void DocSetLayerRange(DOCUMENT* doc, OBJ_HEADER* perObject, float low, float high) {
    // With perObject given but lacking a selection record, nothing is written and no change is
    // signalled. With perObject null, the document's range is set.
    SLICED_SEL* sel = perObject ? SlicedSelection(perObject) : nullptr;
    if (perObject && !sel) return;
    (sel ? sel->layerZMin : doc->layerZMin) = low;
    (sel ? sel->layerZMax : doc->layerZMax) = high;
    DocChanged(doc, DOC_CHANGED_LAYERS);
}

void DocShowBlockOnly(DOCUMENT* doc, OBJ_HEADER* obj, int code) {
    SLICED_SEL* sel = SlicedSelection(obj);
    if (!sel) return;
    // Any negative code becomes -1, which shows every block type.
    sel->shownBlock = int16_t(code >= 0 ? code : -1);
    DocChanged(doc, DOC_CHANGED_LAYERS);
}

void DocSetBlockColor(DOCUMENT* doc, OBJ_HEADER* obj, int code, int colour) {
    // DOC_CHANGED_LOOK is raised even when obj had no selection record and so no colour changed.
    SetLayerBlockColor(obj, code, colour);
    DocChanged(doc, DOC_CHANGED_LOOK);
}

void DocSetHighlight(DOCUMENT* doc, OBJ_HEADER* obj, int on) {
    // A null object raises no change.
    if (!obj) return;
    if (on) HiliteObject(obj);
    else UnhiliteObject(obj);
    DocChanged(doc, DOC_CHANGED_LOOK);
}

void DocResetLayers(DOCUMENT* doc, OBJ_HEADER* obj) {
    // The scale is reset even when obj is null or has no selection record; the range is left as it
    // is.
    doc->layerScale = 1.0f;
    if (SLICED_SEL* sel = obj ? SlicedSelection(obj) : nullptr) {
        ResetLayerSel(obj);
        sel->shownBlock = -1;
    }
    DocChanged(doc, DOC_CHANGED_LAYERS | DOC_CHANGED_LOOK);
}
