// gfx_text.cpp - raster fonts and text: the character position, font definitions as GL
// display lists of bitmaps, and the built-in font 0 from the X server.

#include "platform/gfx_internal.h"

#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

#include <cmath>
#include <cstdio>
#include <cstring>

#include "base/tkerrors.h"

using namespace gfxi;

// [SECTION] Raster text
void gfxi::FreeFontLists() {
    for (RasterFont& f : D.fonts) {
        if (f.lists && D.glReady) glDeleteLists(f.lists, (GLsizei)f.chars.size());
        f.lists = 0;
    }
}

// Takes (x, y, z) through the current matrices and viewport to GL window coordinates.
static void SetCharPos(float x, float y, float z) {
    // The composite matrix is read column-major, with c[12..14] as the translation. The point
    // counts as visible only when cw > 0 and each of |cx|, |cy| and |cz| is at most cw. Otherwise
    // chValid is cleared and chx, chy and chz keep their old values, so later text is not drawn
    // but still advances.
    const float* c = gfxCurrentComposite().m;
    float cx = x * c[0] + y * c[4] + z * c[8] + c[12];
    float cy = x * c[1] + y * c[5] + z * c[9] + c[13];
    float cz = x * c[2] + y * c[6] + z * c[10] + c[14];
    float cw = x * c[3] + y * c[7] + z * c[11] + c[15];
    D.chValid = cw > 0 && std::fabs(cx) <= cw && std::fabs(cy) <= cw && std::fabs(cz) <= cw;
    if (!D.chValid) return;
    float vx, vy, vw, vh;
    gfxCurrentViewportGL(&vx, &vy, &vw, &vh);
    // Normalised device coordinates run from -1 to 1 across the viewport. For example, with vx =
    // 0, vw = 640 and cx/cw = 0, chx = 0 + 1 * 0.5 * 640 = 320.
    D.chx = vx + (cx / cw + 1.0f) * 0.5f * vw;
    D.chy = vy + (cy / cw + 1.0f) * 0.5f * vh;
    // zNear and zFar are on the 0..0x7FFFFF scale that gfx_getgdesc reports. Dividing by 0x7FFFFF
    // gives a 0..1 window depth, so with zNear 0 and zFar 0x7FFFFF an NDC z of -1 maps to 0 and +1
    // maps to 1.
    double n = (double)D.zNear / 0x7FFFFF, f = (double)D.zFar / 0x7FFFFF;
    D.chz = (float)(n + (f - n) * (cz / cw + 1.0) * 0.5);
}

void gfx_cmov(float x, float y, float z) { SetCharPos(x, y, z); }
void gfx_cmov2i(int x, int y) { SetCharPos((float)x, (float)y, 0); }

void gfx_getcpos(int* x, int* y) {
    if (x) *x = (int)std::floor(D.chx);
    // GL rows count up from the bottom, while the returned y counts down from the top. With h =
    // 480, chy = 0 gives row 479.
    if (y) *y = gfxGeom().h - 1 - (int)std::floor(D.chy);
}

static const GLubyte kNoBits[2] = {0, 0};

static void BuildFontLists(RasterFont& f) {
    // Lists are built at most once per definition, one per character, with consecutive names.
    // Because of that, list base plus character code selects the glyph.
    if (f.lists || f.chars.empty()) return;
    f.lists = glGenLists((GLsizei)f.chars.size());
    if (!f.lists) return;
    // DefineFont stores each 16-bit raster word as a high-byte-first pair. Two-byte alignment with
    // MSB-first bit order therefore reads each row as whole words.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 2);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
    glPixelStorei(GL_UNPACK_LSB_FIRST, GL_FALSE);
    glPixelStorei(GL_UNPACK_SWAP_BYTES, GL_FALSE);
    for (size_t c = 0; c < f.chars.size(); c++) {
        const GfxFontchar& ch = f.chars[c];
        glNewList(f.lists + (GLuint)c, GL_COMPILE);
        if (ch.w && ch.h)
            glBitmap(ch.w, ch.h, (float)-ch.xoff, (float)-ch.yoff, (float)ch.advance, 0,
                     &f.bytes[2 * (size_t)ch.offset]);
        else  // a null bitmap is dropped from the list, advance and all (Mesa)
            glBitmap(0, 0, 0, 0, (float)ch.advance, 0, kNoBits);
        glEndList();
    }
}

// Codes at or past the table size add nothing. For example, "ab" with advances 8 and 8 gives 16.
int gfx_strwidth(const char* s) {
    if (!s) return 0;
    const RasterFont& f = D.fonts[D.curFont];
    int w = 0;
    for (const unsigned char* p = (const unsigned char*)s; *p; p++)
        if (*p < f.chars.size()) w += f.chars[*p].advance;
    return w;
}

void gfx_charstr(const char* s) {
    if (!s || !*s) return;
    // The width is taken before any drawing check. This lets chx advance by it even when nothing
    // is drawn: invalid position, no GL, picking, or no windowPos3f.
    int width = gfx_strwidth(s);
    RasterFont& f = D.fonts[D.curFont];
    if (D.chValid && D.glReady && !gfxPicking() && !f.chars.empty()) {
        // Pending batched geometry is flushed first so that it lands before the bitmaps.
        gfxFlushBatch();
        BuildFontLists(f);
        SyncGL();
        // Only codes inside the table are kept, so glCallLists never reaches names beyond the list
        // block.
        std::vector<unsigned char> codes;
        for (const unsigned char* p = (const unsigned char*)s; *p; p++)
            if (*p < f.chars.size()) codes.push_back(*p);
        SetGLColour(D.colour);
        MarkDrawn();
        if (D.windowPos3f && f.lists && !codes.empty()) {
            D.windowPos3f(D.chx, D.chy, D.chz);  // also takes the current colour for the text
            glListBase(f.lists);
            glCallLists((GLsizei)codes.size(), GL_UNSIGNED_BYTE, codes.data());
        }
    }
    D.chx += (float)width;
}

// [SECTION] Font definitions
// Defines font n; reports on behalf of the entry point `func`.
static int DefineFont(int n, int height, int descent, int nc, const GfxFontchar* chars, int nr,
                      const uint16_t* raster, const char* func) {
    // Every glyph is checked before the old font is touched, so a bad table leaves the font
    // unchanged. A row takes (w+15)/16 words; w = 9, h = 13 and offset 100 need 100 + 1 * 13 =
    // 113, which must not exceed nr.
    for (int c = 0; c < nc; c++) {
        const GfxFontchar& ch = chars[c];
        long need = (long)ch.offset + (long)((ch.w + 15) / 16) * ch.h;
        if (ch.w && ch.h && need > nr) {
            char detail[80];
            snprintf(detail, sizeof detail, "character %d lies outside the raster", c);
            GFX_REPORT_AS(func, ERR_GFX_FONTFILE, detail);
            return -1;
        }
    }
    gfxFlushBatch();
    RasterFont& f = D.fonts[n];
    if (f.lists && D.glReady) glDeleteLists(f.lists, (GLsizei)f.chars.size());
    f = RasterFont();
    // An empty table undefines the font, and if it was current, font 0 takes over.
    if (nc == 0) {
        if (D.curFont == n) D.curFont = 0;
        return 0;
    }
    f.defined = 1;
    f.height = height;
    f.descent = descent;
    f.chars.assign(chars, chars + nc);
    f.bytes.resize(2 * (size_t)nr);
    for (int i = 0; i < nr; i++) {
        // Each word is split high byte first, so 0x1234 becomes 0x12, 0x34.
        f.bytes[2 * (size_t)i] = (uint8_t)(raster[i] >> 8);
        f.bytes[2 * (size_t)i + 1] = (uint8_t)(raster[i] & 0xFF);
    }
    return 0;
}

int gfx_defrasterfont(int n, int height, int nc, const GfxFontchar* chars, int nr,
                      const uint16_t* raster) {
    // Font 0 is refused here; only DefineDefaultFont fills it.
    if (n < 1 || n >= GFX_MAXFONT || nc < 0 || nc > 65535 || nr < 0 || nr > 65535 ||
        (nc && !chars) || (nr && !raster)) {
        EMF_REPORT(ERR_GFX_ARG, "font 1..255 with valid tables");
        return -1;
    }
    int descent = 0;
    // The descent is the deepest drop below the baseline among glyphs with rows. A yoff of -3
    // gives 3, and the descent is 0 when no glyph drops below.
    for (int c = 0; c < nc; c++)
        if (chars[c].h && -chars[c].yoff > descent) descent = -chars[c].yoff;
    return DefineFont(n, height, descent, nc, chars, nr, raster, __func__);
}

int gfx_deffont(int n, const GfxFontFile* f) {
    if (!f || n < 1 || n >= GFX_MAXFONT || f->chars.size() > 65535 || f->raster.size() > 65535) {
        EMF_REPORT(ERR_GFX_ARG, "font 1..255 and a font record");
        return -1;
    }
    return DefineFont(n, f->height, f->descent, (int)f->chars.size(), f->chars.data(),
                      (int)f->raster.size(), f->raster.data(), __func__);
}

// RasterFont 0 comes from the X server's plain fixed font; without it, font 0 has no glyphs.
// It is made while gfx_winopen sets up the GL context, so reports name that call.
void gfxi::DefineDefaultFont() {
    // Names are tried in order and the first that rasterizes wins. If none does, font 0 is left as
    // it was and nothing is reported.
    static const char* const names[] = {"8x13", "fixed", "-misc-fixed-*"};
    GfxFontFile ff;
    std::string why;
    for (const char* name : names) {
        if (gfxRasterizeXFont(gfxDisplayHandle(), name, &ff, &why) == 0) {
            DefineFont(0, ff.height, ff.descent, (int)ff.chars.size(), ff.chars.data(),
                       (int)ff.raster.size(), ff.raster.data(), "gfx_winopen");
            return;
        }
    }
}

void gfx_font(int n) {
    // Font 0 is always accepted, even without glyphs.
    if (n < 0 || n >= GFX_MAXFONT || (n && !D.fonts[n].defined)) {
        char detail[40];
        snprintf(detail, sizeof detail, "font %d", n);
        EMF_REPORT(ERR_GFX_NOFONT, detail);
        return;
    }
    D.curFont = n;
}

int gfx_getfont() { return D.curFont; }
// The reported height includes the descent below the baseline.
int gfx_getheight() { return D.fonts[D.curFont].height + D.fonts[D.curFont].descent; }
int gfx_getdescender() { return D.fonts[D.curFont].descent; }
