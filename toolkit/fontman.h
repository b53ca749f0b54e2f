// fontman.h - the font manager: up to 20 raster fonts with their metrics.
//
// Entry 0 is the graphics library's built-in font. Other fonts come from font files
// under the library folder, in "lo_res/" on screens narrower or lower than 1024
// pixels and "hi_res/" otherwise; a missing file is made from the named X11 font
// (FM_make3dfont of the graphics layer). A font is shared by name and counted by
// users. Text widths are computed from the font's own advance table, so measuring
// works with or without the graphics window.
// Depends on: platform/gfx.h, colors (SETcolor), libdir, toolkit/base (errors).
#pragma once

#include <cstdint>
#include <string>

constexpr int FM_MAX_FONTS = 20;

struct FONT_ENTRY {
    std::string fontName;  // the name the font was loaded under (the X11 font name)
    int16_t flags;         // 0 = usable
    int16_t refs;          // users; 0 = free slot
    int16_t charWidth;     // typical character width, pixels (margins, sizing)
    int16_t height;        // pixels above the baseline
    int16_t descent;       // pixels below the baseline
    int16_t fixedWidth;    // advance of every character, 0 = proportional
    int16_t glFont;        // the graphics library's raster font number
};

extern FONT_ENTRY fontTable[FM_MAX_FONTS];

// Resets the table to the built-in font (entry 0) and forgets all loaded fonts.
void FM_Init();
// fontFile: font file name under lo_res/ or hi_res/; name: the X11 font it is made from.
// Returns the font number, or 0 (reported) when it cannot be had.
int FM_LoadFont(const char* fontFile, const char* name);
// 0 selected, -1 bad number, 1 empty slot (both reported).
int FM_SetFont(int n);
// w = pixel width of text, h = height + descent. 0, or non-zero (reported).
int FM_GetTextSize(const char* text, int font, int* w, int* h);
void FM_GetAvgWidth(int font, int n, int* w);
// Draws text with its descender box's bottom at y (the baseline is y - descent) when
// x != -1, else at the current character position. Viewport coordinates, y down.
void FM_DevDrawText(const char* text, int font, int color, int x, int y);
// The disabled look: text in textColor (unless -1), then every second row hatched out
// in color.
void FM_DevDimText(const char* text, int font, int color, int textColor, int x, int y);
void FM_DeleteFont(int n);
int FM_GET_CHAR_WIDTH(short font, char c);

// Defines the font file at path as library font slot; 0 or -1 (reported).
int FM_load3dfont(const char* path, int slot);
// Header metrics of a font file; 0 or -1.
int FM_get3dfontsz(const char* path, unsigned char* width, unsigned char* height, unsigned char* fixed,
                   unsigned char* descent);
// The folder fonts are taken from for the current screen: "lo_res/" or "hi_res/".
const char* FM_ResDir();
