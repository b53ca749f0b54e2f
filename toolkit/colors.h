// colors.h - the system colour table, the colour setter and the fill patterns.
//
// Colours are packed 0x00BBGGRR. SYSCLR's first 16 entries may be redefined from a
// palette file ("Defines.dat"): entry 0 is the desktop and erase colour, 3 the
// rubber-band colour, 7 the default text and border colour. SETcolor works in RGB
// drawing and in the pop-up / overlay modes (colour indices through three map
// entries). Patterns are 16 x 16 bit masks: 11 built in, up to 80 in all; numbers
// below maxLoadPatterns keep a library slot of their own, higher ones share one.
// Depends on: platform/gfx.h, toolkit/base (parameter files), libdir.
#pragma once

#include <cstdint>

constexpr int SYSCLR_COUNT = 16;
extern uint32_t SYSCLR[SYSCLR_COUNT];

// Palette file (as given, else under the library folder). 1 when the defaults were
// kept (file missing or unreadable), 0 when it was read.
int InitColors(const char* paletteFile);
// Same from a parameters text in memory (len bytes).
int InitColorsFromMemory(const char* text, long len);
// Restores the built-in colours.
void ResetColors();
// slot: 1 fills, 2 lines and borders, 3 text (matters in the colour-index modes).
void SETcolor(short r, short g, short b, int slot);
// SETcolor with a packed colour.
void SETcolorPacked(uint32_t color, int slot);
void ColorCursor(int color);

// [SECTION] Patterns
constexpr int MAX_PATTERNS = 80;
constexpr int maxLoadPatterns = 12;

struct PATTERN {
    int16_t number;     // pattern number, 0 = solid
    int16_t size;       // 16 (0 = entry unused)
    int16_t loaded;     // bit 1: defined in the graphics library under its own number
    uint16_t bits[16];  // rows, top row first, leftmost pixel in the top bit
};

// patternTbl entry n (0..MAX_PATTERNS-1), or none.
const PATTERN* GetPattern(int n);

// Selects the pattern for fills; returns the library slot selected (0 = solid).
int LoadPattern(int number);
// Random pattern of density percent; returns its number, or 0 (solid for density 100,
// none left, or a bad number).
int MakePattern(int density, int size, int number);
// Sets density percent of the size x size cells of bits, in a random order.
void MakeRandomPattern(int number, int size, uint16_t* bits, int density);
// Restores the built-in patterns (the library's slots are defined again on use).
void ResetPatterns();
