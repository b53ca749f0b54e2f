// gfx_font.cpp - raster font files: reading, writing, and making them from X11 fonts.
//
// The file layout is in gfx.h (GfxFontFile). Reading parses a memory buffer with every
// count and offset checked against what is left; opening the file is a thin wrapper.
// Making a font draws each character of an X11 core font into a one-bit pixmap, reads
// the pixels back and packs them into 16-bit raster rows.

#include "platform/gfx_internal.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

// [SECTION] Reading and writing
static int Fail(std::string* why, const std::string& text) {
    if (why) *why = text;
    return -1;
}

static unsigned Be16(const unsigned char* p) { return (unsigned)p[0] << 8 | p[1]; }

// Words of raster a character's bitmap takes.
static long BitmapWords(const GfxFontchar& c) { return (long)((c.w + 15) / 16) * c.h; }

// Reads an 88-byte header, then 8-byte character records, then 16-bit raster words, all
// big-endian. The name is in bytes 0..79, the two counts are at 80 and 82, and the height,
// character width, fixed width and descent are at 84..87. *out is written only when every check
// passes.
int gfx_parsefontfile(const unsigned char* data, size_t len, GfxFontFile* out,
                      std::string* why) {
    const size_t kHeader = 88;
    if (!data || !out) return Fail(why, "no data");
    if (len < kHeader) return Fail(why, "font file header cut short");
    unsigned nchars = Be16(data + 80), nraster = Be16(data + 82);
    // Both counts are at most 65535, so this sum cannot overflow. For example, 2 characters and 10
    // raster words need 88 + 16 + 20 = 124 bytes. Bytes past that are ignored.
    size_t need = kHeader + 8 * (size_t)nchars + 2 * (size_t)nraster;
    if (len < need) return Fail(why, "font file shorter than its tables");
    GfxFontFile f;
    size_t nameLen = 0;
    while (nameLen < 80 && data[nameLen]) nameLen++;
    f.name.assign((const char*)data, nameLen);
    f.height = data[84];
    f.charWidth = data[85];
    f.fixedWidth = data[86];
    f.descent = data[87];
    f.chars.resize(nchars);
    const unsigned char* p = data + kHeader;
    for (unsigned c = 0; c < nchars; c++, p += 8) {
        GfxFontchar& ch = f.chars[c];
        ch.offset = (uint16_t)Be16(p);
        ch.w = p[2];
        ch.h = p[3];
        ch.xoff = (int8_t)p[4];
        ch.yoff = (int8_t)p[5];
        ch.advance = (int16_t)Be16(p + 6);
        // A character with zero width or height skips this check, so its offset may be anything.
        // Otherwise it needs ceil(w/16) words per row over h rows. For example, w = 17 and h = 3
        // take 6 words, so offset 60 fails against 64 raster words (66 > 64).
        if (ch.w && ch.h && ch.offset + BitmapWords(ch) > (long)nraster) {
            char text[64];
            snprintf(text, sizeof text, "character %u lies outside the raster", c);
            return Fail(why, text);
        }
    }
    f.raster.resize(nraster);
    for (unsigned i = 0; i < nraster; i++, p += 2) f.raster[i] = (uint16_t)Be16(p);
    *out = std::move(f);
    return 0;
}

int gfx_readfontfile(const char* path, GfxFontFile* out, std::string* why) {
    if (!path) return Fail(why, "no file name");
    FILE* fp = fopen(path, "rb");
    if (!fp) return Fail(why, std::string("cannot open ") + path);
    std::vector<unsigned char> buf;
    unsigned char chunk[65536];
    size_t n;
    // The largest valid file is 88 + 8 * 65535 + 2 * 65535 bytes; read a little beyond.
    const size_t kMax = 88 + 10 * 65535 + 1;
    // The size test runs after each read. Once the buffer passes kMax, the chunk just read is
    // dropped and reading stops, so an oversized file ends as a buffer the parser checks as usual.
    while ((n = fread(chunk, 1, sizeof chunk, fp)) > 0 && buf.size() < kMax)
        buf.insert(buf.end(), chunk, chunk + n);
    // ferror has to be read before fclose, because the stream is gone afterwards.
    int bad = ferror(fp);
    fclose(fp);
    if (bad) return Fail(why, std::string("cannot read ") + path);
    return gfx_parsefontfile(buf.data(), buf.size(), out, why);
}

static void Put16(std::vector<unsigned char>* b, unsigned v) {
    b->push_back((unsigned char)(v >> 8));
    b->push_back((unsigned char)(v & 0xFF));
}

// Writing applies the same offset test as parsing, so any file it writes can be read back.
int gfx_writefontfile(const char* path, const GfxFontFile* f, std::string* why) {
    if (!path || !f) return Fail(why, "no file name or font");
    if (f->chars.size() > 65535 || f->raster.size() > 65535)
        return Fail(why, "font too large for the font file format");
    for (size_t c = 0; c < f->chars.size(); c++) {
        const GfxFontchar& ch = f->chars[c];
        if (ch.w && ch.h && ch.offset + BitmapWords(ch) > (long)f->raster.size())
            return Fail(why, "a character lies outside the raster");
    }
    std::vector<unsigned char> b(80, 0);
    // At most 79 bytes are copied into the zero-filled 80-byte field, so a name without zero bytes
    // stays zero-terminated.
    memcpy(b.data(), f->name.data(), f->name.size() < 79 ? f->name.size() : 79);
    Put16(&b, (unsigned)f->chars.size());
    Put16(&b, (unsigned)f->raster.size());
    b.push_back(f->height);
    b.push_back(f->charWidth);
    b.push_back(f->fixedWidth);
    b.push_back(f->descent);
    for (const GfxFontchar& ch : f->chars) {
        Put16(&b, ch.offset);
        b.push_back(ch.w);
        b.push_back(ch.h);
        b.push_back((unsigned char)ch.xoff);
        b.push_back((unsigned char)ch.yoff);
        // A negative advance is stored as its 16-bit two's complement, and parsing turns it back
        // through int16_t.
        Put16(&b, (uint16_t)ch.advance);
    }
    for (uint16_t w : f->raster) Put16(&b, w);
    FILE* fp = fopen(path, "wb");
    if (!fp) return Fail(why, std::string("cannot open ") + path);
    size_t wrote = fwrite(b.data(), 1, b.size(), fp);
    // A failed close or a short write both count as failure. The partial file is then removed.
    int bad = fclose(fp) != 0 || wrote != b.size();
    if (bad) {
        remove(path);
        return Fail(why, std::string("cannot write ") + path);
    }
    return 0;
}

// [SECTION] Rasterising X11 fonts
// Metrics of character c (one byte, so row 0 of a two-byte font), or null when the font
// has no such character.
static const XCharStruct* CharMetrics(const XFontStruct* fs, unsigned c) {
    unsigned min2 = fs->min_char_or_byte2, max2 = fs->max_char_or_byte2;
    // Only single-row fonts (min_byte1 == 0) are handled. A font without per_char gives every
    // character its max_bounds.
    if (fs->min_byte1 != 0 || c < min2 || c > max2) return nullptr;
    const XCharStruct* cs = fs->per_char ? &fs->per_char[c - min2] : &fs->max_bounds;
    // All-zero metrics mark a character the font does not have.
    if (!cs->width && !cs->lbearing && !cs->rbearing && !cs->ascent && !cs->descent)
        return nullptr;
    return cs;
}

int gfxRasterizeXFont(void* display, const char* name, GfxFontFile* out, std::string* why) {
    Display* d = (Display*)display;
    if (!d) return Fail(why, "Cannot open display");
    if (!name || !out) return Fail(why, "no font name");
    XFontStruct* fs = XLoadQueryFont(d, name);
    if (!fs) return Fail(why, std::string("Cannot load font ") + name);

    // The cell is the largest ink box over all 256 codes, at least 1 by 1. The single pixmap is
    // sized to it and reused for each character.
    int cellW = 1, cellH = 1;
    for (unsigned c = 0; c < 256; c++) {
        const XCharStruct* cs = CharMetrics(fs, c);
        if (!cs) continue;
        int w = cs->rbearing - cs->lbearing, h = cs->ascent + cs->descent;
        if (w > cellW) cellW = w;
        if (h > cellH) cellH = h;
    }
    int result = 0;
    std::string err;
    // Width and height are stored as bytes, so a cell over 255 cannot be written.
    if (cellW > 255 || cellH > 255) {
        err = "font too large for the font file format";
        result = -1;
    }
    GfxFontFile f;
    Pixmap pm = 0;
    GC gc = nullptr;
    if (result == 0) {
        pm = XCreatePixmap(d, DefaultRootWindow(d), (unsigned)cellW, (unsigned)cellH, 1);
        gc = XCreateGC(d, pm, 0, nullptr);
        XSetFont(d, gc, fs->fid);
        f.chars.resize(256);
    }
    for (unsigned c = 0; result == 0 && c < 256; c++) {
        GfxFontchar& ch = f.chars[c];
        // A code the font lacks stays all zero. A character with no ink keeps only its advance.
        memset(&ch, 0, sizeof ch);
        const XCharStruct* cs = CharMetrics(fs, c);
        if (!cs) continue;
        ch.advance = cs->width;
        int w = cs->rbearing - cs->lbearing, h = cs->ascent + cs->descent;
        if (w <= 0 || h <= 0) continue;
        // xoff holds lbearing and yoff holds -descent, both as int8. For example, a descent of 128
        // gives -128, and 129 would not fit.
        if (cs->lbearing < -128 || cs->lbearing > 127 || cs->descent > 128 ||
            cs->descent < -127) {
            err = "character offsets too large for the font file format";
            result = -1;
            break;
        }
        XSetForeground(d, gc, 0);
        XFillRectangle(d, pm, gc, 0, 0, (unsigned)cellW, (unsigned)cellH);
        XSetForeground(d, gc, 1);
        char text = (char)c;
        // Drawing at x = -lbearing with the baseline at ascent puts the ink box's top-left corner
        // at the pixmap origin. For example, lbearing -2 draws at x = 2.
        XDrawString(d, pm, gc, -cs->lbearing, cs->ascent, &text, 1);
        XImage* img = XGetImage(d, pm, 0, 0, (unsigned)w, (unsigned)h, 1, XYPixmap);
        if (!img) {
            err = "cannot read back a character";
            result = -1;
            break;
        }
        int words = (w + 15) / 16;
        // Character offsets are 16-bit, so the whole raster must stay within 65535 words.
        if (f.raster.size() + (size_t)words * h > 65535) {
            XDestroyImage(img);
            err = "font too large for the font file format";
            result = -1;
            break;
        }
        ch.offset = (uint16_t)f.raster.size();
        ch.w = (uint8_t)w;
        ch.h = (uint8_t)h;
        ch.xoff = (int8_t)cs->lbearing;
        ch.yoff = (int8_t)-cs->descent;
        // Rows from the bottom up, the leftmost pixel in the top bit of each word.
        for (int r = h - 1; r >= 0; r--) {
            for (int k = 0; k < words; k++) {
                uint16_t word = 0;
                for (int b = 0; b < 16; b++) {
                    int x = 16 * k + b;
                    if (x < w && XGetPixel(img, x, r)) word |= (uint16_t)(0x8000 >> b);
                }
                f.raster.push_back(word);
            }
        }
        XDestroyImage(img);
    }
    if (result == 0) {
        f.name.assign(name, strlen(name) < 79 ? strlen(name) : 79);
        // The font's ascent and descent are clamped to 0..255 to fit their bytes.
        f.height = (uint8_t)(fs->ascent < 0 ? 0 : fs->ascent > 255 ? 255 : fs->ascent);
        f.descent = (uint8_t)(fs->descent < 0 ? 0 : fs->descent > 255 ? 255 : fs->descent);
        // Fixed width when every printable character advances alike; the character width
        // is that width, or the average advance of a proportional font.
        int minAdv = 1 << 30, maxAdv = 0, sum = 0, count = 0;
        for (unsigned c = 32; c < 127; c++) {
            const XCharStruct* cs = CharMetrics(fs, c);
            if (!cs) continue;
            minAdv = cs->width < minAdv ? cs->width : minAdv;
            maxAdv = cs->width > maxAdv ? cs->width : maxAdv;
            sum += cs->width;
            count++;
        }
        // The average is rounded to nearest. For example, a sum of 1000 over 95 characters gives
        // (1000 + 47) / 95 = 11.
        int avg = count ? (sum + count / 2) / count : 0;
        f.charWidth = (uint8_t)(avg > 255 ? 255 : avg);
        // A proportional font, or one with no printable characters, gets 0.
        f.fixedWidth = (uint8_t)(count && minAdv == maxAdv && maxAdv <= 255 ? maxAdv : 0);
        *out = std::move(f);
    }
    // Reached on success and on every failure. When the cell was too large, the GC and pixmap were
    // never made and are still null here.
    if (gc) XFreeGC(d, gc);
    if (pm) XFreePixmap(d, pm);
    XFreeFont(d, fs);
    if (result) return Fail(why, err);
    return 0;
}

// Opens and closes its own display. A write failure is reported as "Cannot open" with the path,
// not with the writer's reason.
int FM_make3dfont(const char* xFontName, const char* path, std::string* why) {
    Display* d = XOpenDisplay(nullptr);
    if (!d) return Fail(why, "Cannot open display");
    GfxFontFile f;
    std::string reason;
    int r = gfxRasterizeXFont(d, xFontName, &f, &reason);
    XCloseDisplay(d);
    if (r) return Fail(why, reason);
    if (gfx_writefontfile(path, &f, &reason))
        return Fail(why, std::string("Cannot open ") + (path ? path : "(null)"));
    return 0;
}

// [SECTION] Sized X fonts
// XLFD fields after the leading '-': 0 foundry, 1 family, 2 weight, 3 slant, 4 set
// width, 5 add style, 6 pixel size, 7 point size, 8 x resolution, 9 y resolution,
// 10 spacing, 11 average width, 12 registry, 13 encoding.
static std::vector<std::string> XlfdFields(const std::string& xlfd) {
    // A name not starting with '-' gives no fields. Every dash splits, and empty fields are kept,
    // so "-a--b" gives "a", "", "b".
    std::vector<std::string> f;
    if (xlfd.empty() || xlfd[0] != '-') return f;
    size_t start = 1;
    for (;;) {
        const size_t dash = xlfd.find('-', start);
        f.push_back(xlfd.substr(start, dash == std::string::npos ? std::string::npos : dash - start));
        if (dash == std::string::npos) break;
        start = dash + 1;
    }
    return f;
}

// Rebuilds a name from fields split by XlfdFields, a leading dash before each.
static std::string JoinXlfd(const std::vector<std::string>& f) {
    std::string s;
    for (const std::string& x : f) s += "-" + x;
    return s;
}

int gfx_xlfdpixelsize(const std::string& xlfd) {
    const std::vector<std::string> f = XlfdFields(xlfd);
    // A name without exactly 14 fields gives 0. A "*" field also gives 0 through atoi.
    return f.size() == 14 ? atoi(f[6].c_str()) : 0;
}

std::string gfx_xlfdwithsize(const std::string& xlfd, int px) {
    std::vector<std::string> f = XlfdFields(xlfd);
    // The pixel size is set, while point size and average width become wildcards so they cannot
    // conflict with it.
    if (f.size() != 14 || px <= 0) return xlfd;
    f[6] = std::to_string(px);
    f[7] = "*";
    f[11] = "*";
    return JoinXlfd(f);
}

// The real size of the font nearest px (a larger one on a tie), or 0 when the server
// lists none: fonts named with size 0 are the server's scaled versions and are skipped.
static int NearestRealSize(Display* d, const std::string& xlfd, int px) {
    std::vector<std::string> f = XlfdFields(xlfd);
    if (f.size() != 14) return 0;
    // Sizes are wildcarded so the listing returns every size of the same face.
    f[6] = f[7] = f[11] = "*";
    const std::string pattern = JoinXlfd(f);
    int count = 0;
    char** names = XListFonts(d, pattern.c_str(), 2000, &count);
    int best = 0;
    for (int i = 0; i < count; i++) {
        const int size = gfx_xlfdpixelsize(names[i]);
        if (size <= 0) continue;
        // On a tie the larger size wins. For example, px 13 with sizes 12 and 14 picks 14.
        if (!best || std::abs(size - px) < std::abs(best - px) || (std::abs(size - px) == std::abs(best - px) && size > best))
            best = size;
    }
    if (names) XFreeFontNames(names);
    return best;
}

int gfx_rasterizexfontsized(const char* xFontName, int pixelSize, GfxFontFile* out, std::string* why) {
    if (!xFontName || !out) return Fail(why, "no font name");
    Display* d = XOpenDisplay(nullptr);
    if (!d) return Fail(why, "Cannot open display");
    std::string name = xFontName;
    if (pixelSize > 0) {
        const int real = NearestRealSize(d, name, pixelSize);
        // When the server lists no real size, the name is used as given, so the server may scale
        // it.
        if (real > 0) name = gfx_xlfdwithsize(name, real);
    }
    std::string reason;
    const int r = gfxRasterizeXFont(d, name.c_str(), out, &reason);
    XCloseDisplay(d);
    return r ? Fail(why, reason) : 0;
}

double gfx_screendpi() {
    Display* d = XOpenDisplay(nullptr);
    if (!d) return 0;
    double dpi = 0;
    // The string is null when no resources are set, and dpi then stays 0.
    if (const char* rms = XResourceManagerString(d)) {
        // Lines "name:\tvalue"; only Xft.dpi is wanted, so no resource database.
        const char* p = strstr(rms, "Xft.dpi:");
        // The key must start a line, so a longer name that merely ends in "Xft.dpi:" is not taken.
        // atof skips the tab after the colon.
        if (p && (p == rms || p[-1] == '\n')) dpi = atof(p + 8);
    }
    XCloseDisplay(d);
    // A missing, unparsable or non-positive value gives 0.
    return dpi > 0 ? dpi : 0;
}
