// itemdefs.h - the item-default table: fonts, colours, patterns and a few sizes that
// every widget takes its look from.
//
// TK_idefTable holds 92 entries in a fixed order; widgets read values by position
// (the ID_ constants, named after the keys). InitItemDefs overrides the built-in
// values from two parameter files: the settings file maps each key to a symbolic
// name, the definitions file gives each symbolic name its value:
//     Settings.dat:  ButIColor = "ButtonFace"
//     Defines.dat:   ButtonFace = "0x505050"
// Colours and patterns are numbers (strtol base 0: decimal, octal, 0x-hex; patterns
// outside 0..10 become 0); integers likewise; a font is a list of two strings, the
// font file name under lo_res/ or hi_res/ and the X11 font it is made from:
//     LabelFont = ("helvR12.fnt", "-adobe-helvetica-medium-r-normal--12-*-75-75-p-*-iso8859-1")
// Depends on: fontman (FM_LoadFont), window (DF_title), libdir, toolkit/base
// (parameter files).
#pragma once

#include <cstdint>

enum { IDK_FONT = 1, IDK_COLOR = 2, IDK_PATTERN = 3, IDK_INT = 4 };

struct ITEM_DEF {
    int16_t index;    // equals the entry's position
    int16_t kind;     // IDK_
    const char* key;  // key name in the settings file
    int32_t value;    // font number, packed colour 0x00BBGGRR, pattern number or integer
};

constexpr int TK_NUM_IDEFS = 92;

enum {
    ID_TextFont1 = 0,  // ... ID_TextFont1 + 19 is TextFont20
    ID_MenuNmColor = 20, ID_MenuNmPat, ID_MenuNmBkgd, ID_MenuHiColor, ID_MenuHiPat, ID_MenuHiBkgd,
    ID_MenuLoColor, ID_MenuLoPat, ID_MenuLoBkgd, ID_MenuMainFont, ID_MenuSubFont, ID_MenuSubFont2,
    ID_TETextColor, ID_TECurColor, ID_TECurPat, ID_TECurTColor,
    ID_TLTextColor, ID_TLFont, ID_TLSelText, ID_TLSelBgColor, ID_TLSelBgPat,
    ID_ButBdrColor, ID_ButFont, ID_ButITextColor, ID_ButIColor, ID_ButIPat, ID_ButHiTextColor,
    ID_ButHiColor, ID_ButHiPat, ID_ButLoTextColor, ID_ButLoColor, ID_ButLoPat,
    ID_CBBdrColor, ID_CBFont, ID_CBITextColor, ID_CBIColor, ID_CBIPat, ID_CBHiTextColor, ID_CBHiColor,
    ID_CBHiPat, ID_CBLoTextColor, ID_CBLoColor, ID_CBLoPat,
    ID_SBBdrColor, ID_SBBgColor, ID_SBIColor, ID_SBIPat, ID_SBHiColor, ID_SBHiPat, ID_SBLoColor,
    ID_SBLoPat, ID_SBThumbColor, ID_SBThumbPat, ID_SBThumbHitColor, ID_SBThumbHitPat,
    ID_STColor, ID_STPat,
    ID_SPSTextColor, ID_SPSFont, ID_SPSBgColor, ID_SPSComponentColor, ID_SPSBaseColor, ID_SPSWebColor,
    ID_SPSZSpaceColor, ID_SPSRecoatColor,
    ID_TitleFont, ID_TitleFgColor, ID_TitleBgColor, ID_TitleWd, ID_TitleHt, ID_MouseColor,
    ID_MenuPullDownFont,
    ID_COUNT
};
static_assert(ID_COUNT == TK_NUM_IDEFS, "item-default ids out of step with the table");

// The value of entry id (0 for an id out of range).
int32_t IDEF(int id);
inline uint32_t IDEF_COLOR(int id) { return uint32_t(IDEF(id)); }

// Loads overrides from defsFile (key -> symbolic name) and valuesFile (symbolic name ->
// value), each opened as given or else under the library folder. Returns 0 when both
// files were read, 1 when the built-in values were kept ("Using default colors").
// table (when given) receives TK_idefTable.
int InitItemDefs(const char* defsFile, const char* valuesFile, ITEM_DEF** table);
// The same from two parameter texts in memory.
int InitItemDefsFromMemory(const char* defs, long defsLen, const char* values, long valuesLen);
// Restores the built-in values (fonts back to 0; loaded fonts are not released).
void ResetItemDefs();
