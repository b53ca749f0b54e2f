// fontman.cpp - the font table, font files and text drawing.
#include "toolkit/fontman.h"
#include "toolkit/window.h"

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstring>

#include "toolkit/colors.h"
#include "toolkit/events.h"
#include "platform/gfx.h"
#include "toolkit/libdir.h"
#include "base/tkerrors.h"
#include "toolkit/windraw.h"

FONT_ENTRY fontTable[FM_MAX_FONTS];
static int curFontNum = 0;  // the font last selected through FM_SetFont

// Advance of every character code, per font (the table record keeps only metrics).
static std::array<std::array<int16_t, 256>, FM_MAX_FONTS> advances;

// The library's built-in font: fixed 8 x 13 pixels with a descent of 3.
static void SetBuiltinEntry() {
    FONT_ENTRY& e = fontTable[0];
    e.fontName = "default";
    e.flags = 0;
    e.refs = 1;
    e.charWidth = 8;
    e.height = 10;
    e.descent = 3;
    e.fixedWidth = 8;
    e.glFont = 0;
    advances[0].fill(8);
}

static struct FontInit {
    FontInit() { SetBuiltinEntry(); }
} fontInit;

static bool WindowOpen() {
    int w = 0, h = 0;
    gfx_getsize(&w, &h);
    return w > 0 && h > 0;
}

void FM_Init() {
    for (int i = 1; i < FM_MAX_FONTS; i++) {
        if (fontTable[i].refs > 0 && WindowOpen()) gfx_defrasterfont(fontTable[i].glFont, 0, 0, nullptr, 0, nullptr);
        fontTable[i] = FONT_ENTRY{};
        advances[size_t(i)].fill(0);
    }
    SetBuiltinEntry();
    if (WindowOpen()) {
        gfx_font(0);
        const int full = gfx_getheight();
        const int d = gfx_getdescender();
        const int w = gfx_strwidth("M");
        if (full > 0 && d >= 0 && full > d) {
            fontTable[0].height = int16_t(full - d);
            fontTable[0].descent = int16_t(d);
        }
        if (w > 0) {
            fontTable[0].charWidth = fontTable[0].fixedWidth = int16_t(w);
            advances[0].fill(int16_t(w));
        }
    }
    curFontNum = 0;
}

const char* FM_ResDir() {
    int w = XMaxScreen, h = YMaxScreen;
    if (w <= 0 || h <= 0) {
        w = int(gfx_getgdesc(GFX_GD_XPMAX));
        h = int(gfx_getgdesc(GFX_GD_YPMAX));
    }
    if (w > 0 && h > 0 && (w < 1024 || h < 1024)) return "lo_res/";
    return "hi_res/";
}

static bool ValidNumber(int n) { return n >= 0 && n < FM_MAX_FONTS; }
static bool Usable(int n) { return n == 0 || (fontTable[n].refs > 0 && fontTable[n].flags == 0); }

// [SECTION] Font files

int FM_get3dfontsz(const char* path, unsigned char* width, unsigned char* height, unsigned char* fixed,
                   unsigned char* descent) {
    FILE* f = path ? fopen(path, "rb") : nullptr;
    if (!f) return -1;
    unsigned char hdr[88];
    const size_t n = fread(hdr, 1, sizeof hdr, f);
    fclose(f);
    if (n != sizeof hdr) return -1;
    if (height) *height = hdr[84];
    if (width) *width = hdr[85];
    if (fixed) *fixed = hdr[86];
    if (descent) *descent = hdr[87];
    return 0;
}

int FM_load3dfont(const char* path, int slot) {
    GfxFontFile file;
    if (!path || gfx_readfontfile(path, &file) != 0) {
        EMF_REPORT(ERR_WM_FONTNOTFOUND, path);
        return -1;
    }
    if (WindowOpen() && gfx_deffont(slot, &file) != 0) {
        EMF_REPORT(ERR_WM_FONTNOTFOUND, path);
        return -1;
    }
    return 0;
}

static void MakeDirFor(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos || slash == 0) return;
    const std::string dir = path.substr(0, slash);
    struct stat st;
    if (stat(dir.c_str(), &st) != 0) mkdir(dir.c_str(), 0755);
}

int FM_LoadFont(const char* fontFile, const char* name) {
    if (!fontFile || !fontFile[0] || !name || !name[0]) {
        EMF_REPORT(ERR_WM_FONTNOTFOUND, fontFile);
        return 0;
    }
    for (int i = 1; i < FM_MAX_FONTS; i++) {
        if (fontTable[i].refs > 0 && fontTable[i].flags == 0 && fontTable[i].fontName == name) {
            fontTable[i].refs++;
            return i;
        }
    }
    int slot = 0;
    for (int i = 1; i < FM_MAX_FONTS && !slot; i++)
        if (fontTable[i].refs == 0) slot = i;
    if (!slot) {
        EMF_REPORT(ERR_WM_FONTFULL, name);
        return 0;
    }
    std::string path = TK_LibDir() + FM_ResDir() + fontFile;
    GfxFontFile file;
    const int px = gfx_xlfdpixelsize(name);
    const float scale = WM_Scale();
    if (scale != 1.0f && px > 0) {
        // Scaled: the X server's font of the nearest real size, made in memory (the
        // files hold the unscaled sizes only). Without a display, the file's size.
        if (gfx_rasterizexfontsized(name, int(float(px) * scale + 0.5f), &file) == 0) path.clear();
    }
    if (!path.empty() && access(path.c_str(), R_OK) != 0) {
        MakeDirFor(path);
        if (FM_make3dfont(name, path.c_str()) != 0) {
            EMF_REPORT(ERR_WM_FONTNOTFOUND, name);
            return 0;
        }
    }
    if (!path.empty() && gfx_readfontfile(path.c_str(), &file) != 0) {
        EMF_REPORT(ERR_WM_FONTNOTFOUND, path.c_str());
        return 0;
    }
    // Without a window the metrics still serve for measuring and layout; the library
    // font is defined when there is one to draw into.
    if (WindowOpen() && gfx_deffont(slot, &file) != 0) {
        EMF_REPORT(ERR_WM_FONTNOTFOUND, name);
        return 0;
    }
    FONT_ENTRY& e = fontTable[slot];
    e.fontName = name;
    e.flags = 0;
    e.refs = 1;
    e.charWidth = file.charWidth;
    e.height = file.height;
    e.descent = file.descent;
    e.fixedWidth = file.fixedWidth;
    e.glFont = int16_t(slot);
    auto& adv = advances[size_t(slot)];
    adv.fill(0);
    for (size_t c = 0; c < file.chars.size() && c < adv.size(); c++)
        adv[c] = file.fixedWidth ? int16_t(file.fixedWidth) : file.chars[c].advance;
    return slot;
}

void FM_DeleteFont(int n) {
    if (!ValidNumber(n)) {
        EMF_REPORT(ERR_WM_FONTNUM, nullptr);
        return;
    }
    if (n == 0 || fontTable[n].refs <= 0) return;
    if (--fontTable[n].refs > 0) return;
    if (WindowOpen()) gfx_defrasterfont(fontTable[n].glFont, 0, 0, nullptr, 0, nullptr);
    fontTable[n] = FONT_ENTRY{};
    advances[size_t(n)].fill(0);
    if (curFontNum == n) {
        curFontNum = 0;
        gfx_font(0);
    }
}

// [SECTION] Selecting and measuring

int FM_SetFont(int n) {
    if (!ValidNumber(n)) {
        EMF_REPORT(ERR_WM_FONTNUM, nullptr);
        return -1;
    }
    // Other drawing code may select library fonts directly: trust curFontNum only when
    // the library agrees.
    if (n == curFontNum && (!WindowOpen() || gfx_getfont() == fontTable[n].glFont)) return 0;
    if (!Usable(n)) {
        EMF_REPORT(ERR_WM_FONTHANDLE, nullptr);
        return 1;
    }
    gfx_font(fontTable[n].glFont);
    curFontNum = n;
    return 0;
}

static int Width(int font, const char* text) {
    int w = 0;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; p++)
        w += advances[size_t(font)][*p];
    return w;
}

int FM_GetTextSize(const char* text, int font, int* w, int* h) {
    if (!ValidNumber(font)) {
        EMF_REPORT(ERR_WM_FONTNUM, nullptr);
        return -1;
    }
    if (!Usable(font)) {
        EMF_REPORT(ERR_WM_FONTHANDLE, nullptr);
        return 1;
    }
    if (w) *w = text ? Width(font, text) : 0;
    if (h) *h = fontTable[font].height + fontTable[font].descent;
    return 0;
}

void FM_GetAvgWidth(int font, int n, int* w) {
    if (!w) return;
    if (!ValidNumber(font) || !Usable(font)) font = 0;
    const FONT_ENTRY& e = fontTable[font];
    if (e.fixedWidth) {
        *w = n * e.fixedWidth;
        return;
    }
    // The average advance of the letters, rounded up so that n average characters
    // hold n typical ones.
    static const char ref[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    const int len = int(sizeof ref - 1);
    *w = (n * Width(font, ref) + len - 1) / len;
}

int FM_GET_CHAR_WIDTH(short font, char c) {
    if (!ValidNumber(font) || !Usable(font)) font = 0;
    return advances[size_t(font)][static_cast<unsigned char>(c)];
}

// [SECTION] Drawing

// Draws s at the current character position. The graphics layer loses the advance of
// a glyph without pixels (the space of some fonts) inside a longer string, though it
// keeps it for a string of that one character; words and single spaces therefore go
// out one call each.
static void CharStr(const char* s) {
    std::string word;
    for (const char* p = s;; p++) {
        if (*p && *p != ' ') {
            word += *p;
            continue;
        }
        if (!word.empty()) gfx_charstr(word.c_str());
        word.clear();
        if (!*p) break;
        gfx_charstr(" ");
    }
}

static int DrawableFont(int font) {
    if (!ValidNumber(font)) {
        EMF_REPORT(ERR_WM_FONTNUM, nullptr);
        return 0;
    }
    if (!Usable(font)) {
        EMF_REPORT(ERR_WM_FONTHANDLE, nullptr);
        return 0;
    }
    return font;
}

void FM_DevDrawText(const char* text, int font, int color, int x, int y) {
    if (!text) return;
    font = DrawableFont(font);
    SETcolorPacked(uint32_t(color), 3);
    FM_SetFont(font);
    if (x == -1) {
        CharStr(text);
        return;
    }
    const int by = y - fontTable[font].descent;
    TK_VIEWPORT save;
    const int widened = DevWidenForText(x, by, &save);
    gfx_cmov2i(x, by);
    CharStr(text);
    if (widened) DevSetViewport(&save);
}

void FM_DevDimText(const char* text, int font, int color, int textColor, int x, int y) {
    if (!text) return;
    font = DrawableFont(font);
    if (textColor != -1) FM_DevDrawText(text, font, textColor, x, y);
    int len = Width(font, text) - 4;
    if (len > 256) len = 256;
    if (len <= 0) return;
    SETcolorPacked(uint32_t(color), 2);
    const int height = fontTable[font].height + fontTable[font].descent;
    for (int row = y; y - row < height; row -= 2) gfx_rectfi(x + 2, row, x + 2 + len, row);
}
