// colors.cpp - SYSCLR, the palette file, SETcolor and the fill patterns.
#include "toolkit/colors.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/gfx.h"
#include "toolkit/libdir.h"
#include "base/params.h"

// [SECTION] System colours

static const uint32_t builtinColors[SYSCLR_COUNT] = {
    0x000000, 0x0000FF, 0x00FF00, 0x00FFFF, 0xFF0000, 0xFF00FF, 0xFFFF00, 0xFFFFFF,
    // Entries 8..15 have no fixed meaning; greys and dark tones for palettes to replace.
    0x404040, 0x808080, 0xC0C0C0, 0x000080, 0x008000, 0x008080, 0x800000, 0x800080,
};

uint32_t SYSCLR[SYSCLR_COUNT] = {
    0x000000, 0x0000FF, 0x00FF00, 0x00FFFF, 0xFF0000, 0xFF00FF, 0xFFFF00, 0xFFFFFF,
    0x404040, 0x808080, 0xC0C0C0, 0x000080, 0x008000, 0x008080, 0x800000, 0x800080,
};

void ResetColors() { memcpy(SYSCLR, builtinColors, sizeof SYSCLR); }

// Each "color%d" key names a colour whose own key holds the number; the first
// missing "color%d" ends the palette.
static void ApplyPalette(const char* buf) {
    for (int i = 0; i < SYSCLR_COUNT; i++) {
        char key[16];
        snprintf(key, sizeof key, "color%d", i);
        char name[PARAM_STRLEN] = "";
        int n = PARAM_STRLEN - 1;
        if (!GetParameter(buf, key, name, PARAM_STRING, &n)) break;
        char value[PARAM_STRLEN] = "";
        n = PARAM_STRLEN - 1;
        if (!name[0] || !GetParameter(buf, name, value, PARAM_STRING, &n)) {
            fprintf(stderr, "%s not found\n", name);
            continue;
        }
        SYSCLR[i] = uint32_t(strtol(value, nullptr, 0)) & 0xFFFFFFu;
    }
}

// Applies a palette buffer (heap, released here); 1 when there was none.
static int UsePalette(char* buf) {
    if (!buf) {
        fprintf(stderr, "Using default color palette.\n");
        return 1;
    }
    ApplyPalette(buf);
    free(buf);
    return 0;
}

int InitColorsFromMemory(const char* text, long len) { return UsePalette(ParamsFromMemory(text, len)); }

int InitColors(const char* paletteFile) {
    char* buf = nullptr;
    if (paletteFile && paletteFile[0]) {
        buf = ReadParamsFile(paletteFile);
        if (!buf && paletteFile[0] != '/') buf = ReadParamsFile(TK_LibPath(paletteFile).c_str());
    }
    return UsePalette(buf);
}

void SETcolor(short r, short g, short b, int slot) {
    if (gfx_getdrawmode() == GFX_NORMALDRAW) {
        gfx_RGBcolor(r, g, b);
        return;
    }
    // Colour-index planes: three map entries, one per use, so that a fill, a line and
    // a text colour can be current at once. Black fills and lines use index 0, which
    // is transparent in real overlay planes.
    if (r + g + b == 0 && (slot == 1 || slot == 2)) {
        gfx_color(0);
        return;
    }
    const int entry = slot == 1 ? 1 : slot == 3 ? 2 : 3;
    gfx_mapcolor(entry, r, g, b);
    gfx_color(entry);
}

void SETcolorPacked(uint32_t c, int slot) {
    SETcolor(short(c & 0xFF), short((c >> 8) & 0xFF), short((c >> 16) & 0xFF), slot);
}

void ColorCursor(int color) {
    // Cursor colours live in cursor planes; without them the X server owns the cursor.
    if (gfx_getgdesc(GFX_GD_BITS_CURSOR) < 2) return;
    gfx_drawmode(GFX_CURSORDRAW);
    SETcolorPacked(uint32_t(color), 1);
    gfx_drawmode(GFX_NORMALDRAW);
}

// [SECTION] Patterns

static PATTERN patternTbl[MAX_PATTERNS];

const PATTERN* GetPattern(int n) { return n >= 0 && n < MAX_PATTERNS ? &patternTbl[n] : nullptr; }
static int numPatterns = 11;
static int sharedSlotOwner = -1;  // pattern currently defined in the shared slot

static void SetRows(PATTERN& p, int number, std::initializer_list<uint16_t> rows) {
    p.number = int16_t(number);
    p.size = 16;
    p.loaded = 0;
    const std::vector<uint16_t> r(rows);
    for (int i = 0; i < 16; i++) p.bits[i] = r[size_t(i) % r.size()];
}

void ResetPatterns() {
    memset(patternTbl, 0, sizeof patternTbl);
    SetRows(patternTbl[0], 0, {0xFFFF});
    SetRows(patternTbl[1], 1, {0xAAAA, 0x5555});
    SetRows(patternTbl[2], 2, {0x3333, 0x3333, 0xCCCC, 0xCCCC});
    SetRows(patternTbl[3], 3, {0x5555, 0x2222, 0x5555, 0x8888});
    SetRows(patternTbl[4], 4, {0x1111, 0x2222, 0x8888, 0x4444});
    SetRows(patternTbl[5], 5, {0x1111, 0x2222, 0x4444, 0x8888});
    SetRows(patternTbl[6], 6, {0x8888, 0x4444, 0x2222, 0x1111});
    SetRows(patternTbl[7], 7, {0xC00C, 0x0330, 0x3003, 0x0CC0});
    SetRows(patternTbl[8], 8, {0x8008, 0x0110, 0x2002, 0x0440});
    SetRows(patternTbl[9], 9, {0x8001, 0x0810, 0x1008, 0x0180});
    SetRows(patternTbl[10], 10, {0x8000, 0x0010, 0x0400, 0x0001, 0x1000, 0x0100, 0x0040, 0x0008,
                                 0x4000, 0x0020, 0x0200, 0x0002, 0x2000, 0x0200, 0x0020, 0x0004});
    numPatterns = 11;
    sharedSlotOwner = -1;
}

static struct PatternInit {
    PatternInit() { ResetPatterns(); }
} patternInit;

static void Define(int slot, const PATTERN& p) {
    // The library counts rows from the bottom of the screen; the table from the top.
    uint16_t rows[16];
    for (int i = 0; i < 16; i++) rows[i] = p.bits[15 - i];
    gfx_defpattern(slot, 16, rows);
}

int LoadPattern(int number) {
    if (number <= 0 || number >= MAX_PATTERNS || patternTbl[number].size == 0) {
        gfx_setpattern(0);
        return 0;
    }
    PATTERN& p = patternTbl[number];
    const int slot = number < maxLoadPatterns ? number : maxLoadPatterns;
    if (slot == number) {
        if (!(p.loaded & 1)) {
            Define(slot, p);
            p.loaded |= 1;
        }
    } else if (sharedSlotOwner != number) {
        Define(slot, p);
        sharedSlotOwner = number;
    }
    gfx_setpattern(slot);
    return slot;
}

void MakeRandomPattern(int, int size, uint16_t* bits, int density) {
    if (size <= 0 || size > 16 || !bits) return;
    const int cells = size * size;
    if (density < 0) density = 0;
    if (density > 100) density = 100;
    // A random key per cell; taking cells by ascending key is a random permutation
    // (ties keep their index order).
    std::vector<int> key(static_cast<size_t>(cells));
    for (int i = 0; i < cells; i++) key[size_t(i)] = rand() & 0x4FFF;
    std::vector<char> taken(static_cast<size_t>(cells), 0);
    for (int i = 0; i < size; i++) bits[i] = 0;
    const int set = cells * density / 100;
    for (int n = 0; n < set; n++) {
        int best = -1;
        for (int i = 0; i < cells; i++)
            if (!taken[size_t(i)] && (best < 0 || key[size_t(i)] < key[size_t(best)])) best = i;
        taken[size_t(best)] = 1;
        bits[best / size] = uint16_t(bits[best / size] | (0x8000u >> (best % size)));
    }
}

int MakePattern(int density, int size, int number) {
    if (density >= 100) return 0;
    if (size != 16) size = 16;  // the only size the fill code uses
    if (number == 0) {
        while (numPatterns < MAX_PATTERNS && patternTbl[numPatterns].size != 0) numPatterns++;
        number = numPatterns;
    }
    if (number <= 0 || number >= MAX_PATTERNS) return 0;
    PATTERN& p = patternTbl[number];
    p.number = int16_t(number);
    p.size = int16_t(size);
    p.loaded = 0;
    MakeRandomPattern(number, size, p.bits, density);
    if (sharedSlotOwner == number) sharedSlotOwner = -1;
    if (number >= numPatterns) numPatterns = number + 1;
    LoadPattern(number);
    return number;
}
