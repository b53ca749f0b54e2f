// itemdefs.cpp - the item-default table and its two override files.
#include "toolkit/itemdefs.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "toolkit/events.h"
#include "toolkit/fontman.h"
#include "toolkit/libdir.h"
#include "base/params.h"
#include "toolkit/window.h"

// [SECTION] The table

#define F(i, k) {i, IDK_FONT, k, 0}
#define C(i, k, v) {i, IDK_COLOR, k, v}
#define P(i, k, v) {i, IDK_PATTERN, k, v}
#define N(i, k, v) {i, IDK_INT, k, v}

// Each entry is {position, kind, key, built-in value} and must sit at the position its first field
// names, since IDEF reads by position; every font entry starts at 0, the built-in font.
static const ITEM_DEF builtinDefs[TK_NUM_IDEFS] = {
    F(0, "TextFont1"), F(1, "TextFont2"), F(2, "TextFont3"), F(3, "TextFont4"), F(4, "TextFont5"),
    F(5, "TextFont6"), F(6, "TextFont7"), F(7, "TextFont8"), F(8, "TextFont9"), F(9, "TextFont10"),
    F(10, "TextFont11"), F(11, "TextFont12"), F(12, "TextFont13"), F(13, "TextFont14"),
    F(14, "TextFont15"), F(15, "TextFont16"), F(16, "TextFont17"), F(17, "TextFont18"),
    F(18, "TextFont19"), F(19, "TextFont20"),
    C(20, "MenuNmColor", 0xFFFF00), P(21, "MenuNmPat", 0), C(22, "MenuNmBkgd", 0x000000),
    C(23, "MenuHiColor", 0x000000), P(24, "MenuHiPat", 0), C(25, "MenuHiBkgd", 0xBFD8D8),
    C(26, "MenuLoColor", 0xFFFFFF), P(27, "MenuLoPat", 0), C(28, "MenuLoBkgd", 0x000000),
    F(29, "MenuMainFont"), F(30, "MenuSubFont"), F(31, "MenuSubFont2"),
    C(32, "TETextColor", 0xFFFFFF), C(33, "TECurColor", 0xFFFFFF), P(34, "TECurPat", 0),
    C(35, "TECurTColor", 0x000000),
    C(36, "TLTextColor", 0x0000FF), F(37, "TLFont"), C(38, "TLSelText", 0x00FFFF),
    C(39, "TLSelBgColor", 0x000000), P(40, "TLSelBgPat", 0),
    C(41, "ButBdrColor", 0xFFFFFF), F(42, "ButFont"), C(43, "ButITextColor", 0x000000),
    C(44, "ButIColor", 0xFFFF00), P(45, "ButIPat", 0), C(46, "ButHiTextColor", 0xFFFFFF),
    C(47, "ButHiColor", 0x0000FF), P(48, "ButHiPat", 0), C(49, "ButLoTextColor", 0x000000),
    C(50, "ButLoColor", 0xFFFF00), P(51, "ButLoPat", 2),
    C(52, "CBBdrColor", 0xFFFFFF), F(53, "CBFont"), C(54, "CBITextColor", 0x00FF00),
    C(55, "CBIColor", 0x0000FF), P(56, "CBIPat", 0), C(57, "CBHiTextColor", 0x00FF00),
    C(58, "CBHiColor", 0x00FF00), P(59, "CBHiPat", 0), C(60, "CBLoTextColor", 0x00FF00),
    C(61, "CBLoColor", 0x0000FF), P(62, "CBLoPat", 2),
    C(63, "SBBdrColor", 0xFFFFFF), C(64, "SBBgColor", 0xFFFF00), C(65, "SBIColor", 0xC8C8C8),
    P(66, "SBIPat", 2), C(67, "SBHiColor", 0x00FF00), P(68, "SBHiPat", 0), C(69, "SBLoColor", 0xFFFFFF),
    P(70, "SBLoPat", 0), C(71, "SBThumbColor", 0x00FFFF), P(72, "SBThumbPat", 1),
    C(73, "SBThumbHitColor", 0xFFFF00), P(74, "SBThumbHitPat", 0),
    C(75, "STColor", 0x00FFFF), P(76, "STPat", 0),
    C(77, "SPSTextColor", 0x000000), F(78, "SPSFont"), C(79, "SPSBgColor", 0xBFD8D8),
    C(80, "SPSComponentColor", 0x7093DB), C(81, "SPSBaseColor", 0xFFFF00), C(82, "SPSWebColor", 0xEAEAAD),
    C(83, "SPSZSpaceColor", 0xEAEAAD), C(84, "SPSRecoatColor", 0x93DB70),
    F(85, "TitleFont"), C(86, "TitleFgColor", 0xFFFFFF), C(87, "TitleBgColor", 0xBFD8D8),
    N(88, "TitleWd", 0), N(89, "TitleHt", 25), C(90, "MouseColor", 0x0000FF), F(91, "MenuPullDownFont"),
};

#undef F
#undef C
#undef P
#undef N

// The live table that IDEF reads and InitItemDefs hands out; overrides are written here, never
// into builtinDefs.
static ITEM_DEF TK_idefTable[TK_NUM_IDEFS];

// A plain byte copy is enough: the keys are pointers to string literals shared by both tables, so
// none are duplicated or freed.
void ResetItemDefs() { memcpy(TK_idefTable, builtinDefs, sizeof TK_idefTable); }

// Fills the live table during static initialisation, so IDEF gives the built-in values even if no
// override file is ever loaded.
static struct IdefInit {
    IdefInit() { ResetItemDefs(); }
} idefInit;

// An id outside 0..91 gives 0 rather than reading past the table.
int32_t IDEF(int id) { return id >= 0 && id < TK_NUM_IDEFS ? TK_idefTable[id].value : 0; }

// [SECTION] Loading

static void CheckOrder() {
    // Only reports misplaced entries on stderr; nothing is reordered, and the check runs on every
    // load.
    for (int i = 0; i < TK_NUM_IDEFS; i++)
        if (TK_idefTable[i].index != i) fprintf(stderr, "%s is out of order\n", TK_idefTable[i].key);
}

static void ApplyTitleDefaults() {
    // The title bar grows with its font under the dense-screen scale.
    static const int16_t unscaledHeight = DF_title.height;
    DF_title.height = int16_t(float(unscaledHeight) * WM_Scale() + 0.5f);
    DF_title.font = int16_t(IDEF(ID_TitleFont));
    DF_title.textColor = IDEF_COLOR(ID_TitleFgColor);
    DF_title.bgColor = IDEF_COLOR(ID_TitleBgColor);
}

static void ApplyEntry(ITEM_DEF& e, const char* defs, const char* values) {
    char symbol[PARAM_STRLEN] = "";
    int n = PARAM_STRLEN - 1;
    // A key missing from the settings file, or mapped to an empty name, keeps its current value;
    // only non-font entries say so on stderr.
    if (!GetParameter(defs, e.key, symbol, PARAM_STRING, &n) || !symbol[0]) {
        if (e.kind != IDK_FONT) fprintf(stderr, "Using default for: %s\n", e.key);
        return;
    }
    if (e.kind == IDK_FONT) {
        char fontFile[PARAM_STRLEN] = "", xname[PARAM_STRLEN] = "";
        char* parts[2] = {fontFile, xname};
        int count = 2;
        // The font file must be a plain name inside the resolution folder: a missing
        // file is written there.
        if (!GetParameter(values, symbol, parts, PARAM_STRING_LIST, &count) || count < 2 || !fontFile[0] ||
            !xname[0] || strchr(fontFile, '/') || fontFile[0] == '.') {
            fprintf(stderr, "Using default for: %s\n", e.key);
            return;
        }
        // A name already loaded shares its slot and raises its count.
        e.value = FM_LoadFont(fontFile, xname);  // 0 (the built-in font) when it cannot be had
        return;
    }
    char text[PARAM_STRLEN] = "";
    n = PARAM_STRLEN - 1;
    if (!GetParameter(values, symbol, text, PARAM_STRING, &n) || !text[0]) {
        fprintf(stderr, "Using default for: %s\n", e.key);
        return;
    }
    // Base 0 takes "0x505050" as hex, "017" as octal and "17" as decimal; text with no number at
    // all gives 0.
    long v = strtol(text, nullptr, 0);
    switch (e.kind) {
    // Only the low 24 bits are kept: 0x1FF0000 becomes 0xFF0000, and -1 becomes 0xFFFFFF.
    case IDK_COLOR: e.value = int32_t(v & 0xFFFFFF); break;
    // A pattern outside 0..10, such as 12 or -1, falls back to 0.
    case IDK_PATTERN: e.value = v < 0 || v > 10 ? 0 : int32_t(v); break;
    default: e.value = int32_t(v); break;
    }
}

static int Apply(const char* defs, const char* values) {
    CheckOrder();
    // With either text missing the table keeps its current values, and the title defaults are not
    // reapplied either.
    if (!defs || !values) {
        fprintf(stderr, "Using default colors\n");
        return 1;
    }
    // Entries are applied in table order, so fonts are loaded into slots in the order their keys
    // appear in the table.
    for (ITEM_DEF& e : TK_idefTable) ApplyEntry(e, defs, values);
    // Menus drawn in pop-up planes show index 0 as transparent: their backgrounds
    // must be black there.
    if (WM_HaveOverlay()) {
        // Overrides these two backgrounds even when the files chose another colour.
        TK_idefTable[ID_MenuNmBkgd].value = 0;
        TK_idefTable[ID_MenuLoBkgd].value = 0;
    }
    // Runs after the entries so that the title bar takes the overridden font and colours.
    ApplyTitleDefaults();
    return 0;
}

static char* ReadNearby(const char* name) {
    if (!name || !name[0]) return nullptr;
    char* buf = ReadParamsFile(name);
    // A relative name not found as given is tried again under the library folder; an absolute name
    // gets only the one attempt.
    if (!buf && name[0] != '/') buf = ReadParamsFile(TK_LibPath(name).c_str());
    return buf;
}

int InitItemDefs(const char* defsFile, const char* valuesFile, ITEM_DEF** table) {
    if (table) *table = TK_idefTable;
    char* defs = ReadNearby(defsFile);
    // The values file is read only when the settings file was, so Apply sees both texts or reports
    // the defaults.
    char* values = defs ? ReadNearby(valuesFile) : nullptr;
    const int r = Apply(defs, values);
    free(defs);
    free(values);
    return r;
}

int InitItemDefsFromMemory(const char* defs, long defsLen, const char* values, long valuesLen) {
    char* d = defs ? ParamsFromMemory(defs, defsLen) : nullptr;
    char* v = values ? ParamsFromMemory(values, valuesLen) : nullptr;
    const int r = Apply(d, v);
    free(d);
    free(v);
    return r;
}
