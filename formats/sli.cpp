// sli.cpp - SLI slice files: block names, the ASCII and binary readers, loading into
// an SLI object, bounds, and byte-image encoders.
#include "formats/sli.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include "formats/byteorder.h"
#include "base/tkerrors.h"

// Declared ahead for LoadSLIFromMemory, which calls it once reading ends, whatever the outcome, so
// the bounds and zLow/zHigh always match the entries actually kept.
static void BoundSLIObj(SLI_OBJ* obj);

// [SECTION] Block names
// Searched in this order; the position is the code.
static const char* const SliToBlockCodes[SLI_CODES] = {
    "L",    "LB",   "LH",    "NFUB",  "NFUH",  "NFUF", "NFDB", "NFDH", "NFDF", "FDB",   "FDH", "FDF",
    "FUB",  "FUH",  "FUF",   "NFUBC", "NFDBC", "FDBC", "FUBC", ">",    "@",    "LASER", "LBP",
};

// An out-of-range code yields an empty name instead of reading past the table, so the encoders can
// take any code without a check.
const char* SLIBlockName(int code) { return (code >= 0 && code < SLI_CODES) ? SliToBlockCodes[code] : ""; }

// Copies with strcpy, so the caller's buffer must hold the longest name: "NFUBC" and "LASER" are
// five characters, so six bytes.
void GetSLIBlockName(int code, char* name) { strcpy(name, SLIBlockName(code)); }

// Exact, case-sensitive matching: "LB" does not match "L", and "lb" matches nothing. The names are
// all distinct, so the first hit is the only one. Null or an unknown name gives -1.
int GetSLIBlockCode(const char* name) {
    if (!name) return -1;
    for (int i = 0; i < SLI_CODES; i++)
        if (strcmp(SliToBlockCodes[i], name) == 0) return i;
    return -1;
}

// True only for these six codes; the codes ending in C are not counted as borders.
bool IsSLIBorderCode(int code) {
    return code == SLI_LB || code == SLI_NFUB || code == SLI_NFDB || code == SLI_FDB || code == SLI_FUB ||
           code == SLI_LBP;
}

// [SECTION] ASCII form: lines
static const size_t SLI_LINE_MAX = 79;  // longer lines are read in pieces

// A piece of a line inside the file image.
struct LINE_VIEW {
    // Points into the file image and is not NUL-terminated; only n bytes belong to the piece.
    const char* p;
    // Never more than SLI_LINE_MAX, and never includes a line-end byte.
    size_t n;
};

// The next piece of a line, without its line end (LF, CR or CR LF).
static bool NextPiece(BYTE_CURSOR* c, LINE_VIEW* line) {
    // False only at the end of the image. A line longer than 79 bytes comes back in pieces: a
    // 100-byte line gives a 79-byte piece, then a 21-byte one.
    if (c->pos >= c->size) return false;
    const char* start = reinterpret_cast<const char*>(c->data + c->pos);
    size_t limit = c->size - c->pos < SLI_LINE_MAX ? c->size - c->pos : SLI_LINE_MAX;
    size_t n = 0;
    while (n < limit && start[n] != '\n' && start[n] != '\r') n++;
    *line = LINE_VIEW{start, n};
    c->pos += n;
    // The line end is consumed only when the piece stopped at it. A piece cut at 79 bytes leaves
    // the rest of the line for the next call. CR, CR LF and LF each count as a single line end.
    if (c->pos < c->size) {
        if (c->data[c->pos] == '\r') {
            c->pos++;
            if (c->pos < c->size && c->data[c->pos] == '\n') c->pos++;
        } else if (c->data[c->pos] == '\n') {
            c->pos++;
        }
    }
    return true;
}

// Newline and CR are left out because a piece never contains them.
static bool IsBlank(char ch) { return ch == ' ' || ch == '\t' || ch == '\v' || ch == '\f'; }

// A decimal integer as strtol reads it (blanks, sign, digits; held to the long range),
// from *p within end. False when no digit follows; *p then stays.
static bool TakeInteger(const char** p, const char* end, long* value) {
    // Works on the piece in place, so no NUL terminator is needed. All the digits are consumed
    // even when the value saturates.
    const char* q = *p;
    while (q < end && IsBlank(*q)) q++;
    bool negative = false;
    if (q < end && (*q == '+' || *q == '-')) negative = *q++ == '-';
    if (q >= end || !isdigit(static_cast<unsigned char>(*q))) return false;
    unsigned long v = 0;
    // The cap stops the value from wrapping. A long run of digits clamps to the largest positive
    // value, or to the magnitude of the most negative one.
    const unsigned long cap = negative ? 0x8000000000000000ul : 0x7FFFFFFFFFFFFFFFul;
    for (; q < end && isdigit(static_cast<unsigned char>(*q)); q++) {
        unsigned d = unsigned(*q - '0');
        // Taking the cap whenever v > (cap - d) / 10 guarantees that v * 10 + d never exceeds cap.
        v = (v > (cap - d) / 10) ? cap : v * 10 + d;
    }
    *value = negative ? long(0 - v) : long(v);
    *p = q;
    return true;
}

// What GetBlockCode found: no more input, a block name or text line, a line starting with a digit,
// a line inside a LASER block, or an unrecognised line.
enum { LK_END, LK_KEYWORD, LK_DATA, LK_TEXT, LK_OTHER };

// Reads the next significant line (leading blanks removed). A keyword sets *code
// (and, for "L", the layer; for ">" and "@", the text); inside a "LASER" block any
// other line is text.
static int GetBlockCode(ASLI_FD* fd, LINE_VIEW* line, int* code) {
    for (;;) {
        if (!NextPiece(&fd->c, line)) return LK_END;
        while (line->n > 0 && (line->p[0] == ' ' || line->p[0] == '\t')) {
            line->p++;
            line->n--;
        }
        // Lines shorter than two characters after trimming are skipped, as are comment lines, so a
        // bare "L" or a single-digit data line is passed over. Only spaces and tabs are trimmed.
        if (line->n < 2 || line->p[0] == '#') continue;
        char first = line->p[0];
        if (first == '>' || first == '@') {
            *code = first == '>' ? SLI_TEXT1 : SLI_TEXT2;
            fd->text.assign(line->p + 1, line->n - 1);
            return LK_KEYWORD;
        }
        // No name starts with a digit: data lines are told apart at once.
        if (fd->code != SLI_LASER && isdigit(static_cast<unsigned char>(first))) return LK_DATA;
        size_t w = 0;
        while (w < line->n && line->p[w] != ' ' && line->p[w] != '\t') w++;
        char word[8] = "";
        if (w < sizeof word) memcpy(word, line->p, w);
        // A word of eight or more characters cannot be a name and is treated as unrecognised.
        int k = w < sizeof word ? GetSLIBlockCode(word) : -1;
        if (k >= 0) {
            *code = k;
            if (k == SLI_L) {
                const char* q = line->p + w;
                long layer = 0;
                TakeInteger(&q, line->p + line->n, &layer);
                // The layer keeps only 16 bits: "L 70000" gives 4464. A missing number gives 0.
                fd->layer = int(uint16_t(layer));
            }
            return LK_KEYWORD;
        }
        return fd->code == SLI_LASER ? LK_TEXT : LK_OTHER;
    }
}

// Up to four integers of a data line; the values missing from a short line are 0.
static void ParseDataLine(const LINE_VIEW& line, uint16_t out[4]) {
    // Once one value is missing, all later ones are 0, because `more` stays false. Separators
    // other than blanks stop the parse: "1,2" gives 1, 0, 0, 0. Negative values wrap to 16 bits,
    // so -1 becomes 65535.
    const char* p = line.p;
    const char* end = line.p + line.n;
    bool more = true;
    for (int i = 0; i < 4; i++) {
        long v = 0;
        more = more && TakeInteger(&p, end, &v);
        out[i] = more ? uint16_t(v) : 0;
    }
}

// [SECTION] ASCII form: descriptor, header and blocks
static ASLI_FD* NewAsciiFD() {
    // Null when the allocation fails. Layer 65535 stands before any "L" line; code and pending are
    // -1 while no block is open and no keyword has been read ahead.
    ASLI_FD* fd = new (std::nothrow) ASLI_FD();
    if (!fd) return nullptr;
    fd->c = BYTE_CURSOR{nullptr, 0, 0};
    fd->code = -1;
    fd->pending = -1;
    fd->layer = 65535;
    fd->failAfterBlock = false;
    return fd;
}

// The descriptor reads data in place, so the image must outlive it.
ASLI_FD* OpenAsciiSLIMemory(const uint8_t* data, size_t size) {
    ASLI_FD* fd = NewAsciiFD();
    if (fd) fd->c = BYTE_CURSOR{data, size, 0};
    return fd;
}

// Deleting null does nothing, so LoadSLIFromMemory can close both descriptors whichever form was
// read.
void CloseAsciiSLI(ASLI_FD* fd) { delete fd; }

// Returns 0 when the image does not start with '!', -2 when a 0x1A shows the file is binary, and
// otherwise the header length. Bytes beyond SLI_HEADER_MAX are consumed but not kept.
static int ReadAsciiSLIHeader(ASLI_FD* fd, std::string* header) {
    header->clear();
    BYTE_CURSOR* c = &fd->c;
    if (c->pos >= c->size) return 0;
    uint8_t ch = c->data[c->pos];
    if (ch == 0x1A) return -2;
    if (ch != '!') return 0;
    for (;;) {
        // A header line; a 0x1A inside it can only be the end of a binary header.
        while (c->pos < c->size && c->data[c->pos] != '\n' && c->data[c->pos] != '\r') {
            if (c->data[c->pos] == 0x1A) return -2;
            if (header->size() < size_t(SLI_HEADER_MAX)) header->push_back(char(c->data[c->pos]));
            c->pos++;
        }
        // Up to two line-end bytes are kept per line, so CR LF stays whole.
        for (int n = 0; n < 2 && c->pos < c->size && (c->data[c->pos] == '\n' || c->data[c->pos] == '\r'); n++) {
            if (header->size() < size_t(SLI_HEADER_MAX)) header->push_back(char(c->data[c->pos]));
            c->pos++;
        }
        if (c->pos >= c->size) break;
        ch = c->data[c->pos];
        if (ch == 0x1A) return -2;
        // The first line not starting with '!' ends the header, and the cursor stays at its start.
        if (ch != '!') break;
    }
    return int(header->size());
}

// Opens the keyword read ahead. Layer and text blocks are whole at once.
static int OpenPending(ASLI_FD* fd, uint16_t* buf, int* count) {
    // Text fits because a piece is at most 79 bytes, so the text after its first character is at
    // most 78. Any other code becomes the open block, and -1 tells the caller to collect its
    // lines.
    int code = fd->pending;
    fd->pending = -1;
    if (code == SLI_L) {
        buf[0] = uint16_t(fd->layer);
        *count = 1;
        return code;
    }
    if (code == SLI_TEXT1 || code == SLI_TEXT2) {
        memcpy(buf, fd->text.data(), fd->text.size());
        *count = int(fd->text.size());
        return code;
    }
    fd->code = code;
    return -1;  // a block to collect
}

// Returns a block code, -3 at the end of input, or -9 for an unrecognised line. A block reaching
// SLI_CUT_VALUES is returned as code + SLI_CONTINUED, and fd->code stays set so the next call goes
// on with the same block.
int ReadAsciiSLIBlock(ASLI_FD* fd, uint16_t* buf, int* count) {
    *count = 0;
    LINE_VIEW line;
    int kw = -1;
    if (fd->code < 0) {
        // The previous call delivered the block that ended at an unrecognised line; the error is
        // reported now.
        if (fd->failAfterBlock) return -9;
        while (fd->pending < 0) {
            int kind = GetBlockCode(fd, &line, &kw);
            if (kind == LK_END) return -3;
            if (kind == LK_OTHER) return -9;
            if (kind == LK_KEYWORD) fd->pending = kw;
            // data outside a vector block belongs to no block: passed over
        }
        int whole = OpenPending(fd, buf, count);
        if (whole >= 0) return whole;
    }
    for (;;) {
        int kind = GetBlockCode(fd, &line, &kw);
        // A block ends at the next keyword, at the end of input, or at an unrecognised line. A
        // keyword is held as pending for the next call. A block with no lines comes back with
        // count 0.
        if (kind == LK_END || kind == LK_KEYWORD || kind == LK_OTHER) {
            int code = fd->code;
            fd->code = -1;
            if (kind == LK_KEYWORD) fd->pending = kw;
            // The block collected so far is delivered; the load ends at the next call.
            if (kind == LK_OTHER) fd->failAfterBlock = true;
            return code;
        }
        if (kind == LK_DATA) {
            uint16_t v[4];
            ParseDataLine(line, v);
            // Always four values per data line, so a vector block's count is a multiple of four.
            memcpy(buf + *count, v, sizeof v);
            *count += 4;
        } else {  // LK_TEXT: NUL-terminated, counted in bytes
            // Text lines are stored as bytes in the uint16_t buffer, so count is in bytes here.
            char* bytes = reinterpret_cast<char*>(buf);
            memcpy(bytes + *count, line.p, line.n);
            bytes[*count + int(line.n)] = '\0';
            *count += int(line.n) + 1;
        }
        // The check comes after each line, so the count can pass SLI_CUT_VALUES by up to one line:
        // four values, or 79 text bytes and the NUL after them.
        if (*count >= SLI_CUT_VALUES) return fd->code + SLI_CONTINUED;
    }
}

// [SECTION] Binary form
static BSLI_FD* NewBinaryFD() {
    // swap stays false until ReadBinarySLIHeader has read the byte-order marks.
    BSLI_FD* fd = new (std::nothrow) BSLI_FD();
    if (!fd) return nullptr;
    fd->c = BYTE_CURSOR{nullptr, 0, 0};
    fd->contCode = -1;
    fd->delivered = 0;
    fd->layer = 65535;
    fd->swap = false;
    return fd;
}

// Reads data in place, like the ASCII form; the image must outlive the descriptor.
BSLI_FD* OpenBinarySLIMemory(const uint8_t* data, size_t size) {
    BSLI_FD* fd = NewBinaryFD();
    if (fd) fd->c = BYTE_CURSOR{data, size, 0};
    return fd;
}

void CloseBinarySLI(BSLI_FD* fd) { delete fd; }

// Rewinds first. The header is the text before the first 0x1A in the first SLI_HEADER_MAX bytes,
// without that byte; -2 when there is none.
int ReadBinarySLIHeader(BSLI_FD* fd, std::string* header) {
    header->clear();
    BYTE_CURSOR* c = &fd->c;
    c->pos = 0;
    size_t limit = c->size < size_t(SLI_HEADER_MAX) ? c->size : size_t(SLI_HEADER_MAX);
    const void* end = memchr(c->data, 0x1A, limit);
    if (!end) return -2;
    size_t len = size_t(static_cast<const uint8_t*>(end) - c->data);
    // Six mark bytes must follow the 0x1A, or the result is -1. For a 10-byte header the marks are
    // at bytes 11 to 16, a pad byte is at 17, and blocks start at 18, which is len + 8.
    if (c->size - len - 1 < 6) return -1;
    header->assign(reinterpret_cast<const char*>(c->data), len);
    int16_t m16;
    int32_t m32;
    memcpy(&m16, c->data + len + 1, 2);
    memcpy(&m32, c->data + len + 3, 4);
    DetermineByteOrdering(m16, m32);
    fd->swap = SwapShorts() != 0;
    // A missing pad byte is tolerated: the cursor is clamped to the end.
    c->pos = len + 8 < c->size ? len + 8 : c->size;
    return int(len);
}

// A record that runs past the end of the file ends the reading (a warning: the blocks
// before it are kept). at is where the record starts.
static void ReportCut(const BSLI_FD* fd, const char* what, size_t at) {
    // %.500s bounds the name so the detail always fits in 700 bytes.
    char detail[700];
    snprintf(detail, sizeof detail, "%.500s%s%s cut short at byte %zu", fd->name.c_str(),
             fd->name.empty() ? "" : ": ", what, at);
    EMF_REPORT(ERR_SLI_CUT, detail);
}

static bool TakeU16(BSLI_FD* fd, uint16_t* v) {
    if (!CursorTake(&fd->c, v, 2)) return false;
    if (fd->swap) *v = uint16_t((*v >> 8) | (*v << 8));
    return true;
}

// Each record is a code byte, whose low five bits are the code and which may carry the
// SLI_CONTINUED flag. "L" records carry a 16-bit layer; all others carry a 16-bit count n and then
// n values. -1 means a clean end, or a cut that has already been reported.
int ReadBinarySLIBlock(BSLI_FD* fd, uint16_t* buf, int* count, uint32_t mask) {
    *count = 0;
    for (;;) {
        const size_t at = fd->c.pos;
        uint8_t raw;
        if (!CursorTake(&fd->c, &raw, 1)) return -1;
        int code = raw & 0x1F;
        bool continues = (raw & SLI_CONTINUED) != 0;
        // Codes up to 31 shift a 32-bit mask safely. Codes outside the mask are skipped, but a
        // layer is still recorded in fd->layer.
        bool wanted = (mask >> code) & 1u;
        if (code == SLI_L) {
            uint16_t layer;
            if (!TakeU16(fd, &layer)) {
                ReportCut(fd, "the layer number", at);
                return -1;
            }
            fd->layer = layer;
            buf[0] = layer;
            if (wanted) {
                *count = 1;
                return SLI_L;
            }
            continue;
        }
        uint16_t n;
        if (!TakeU16(fd, &n)) {
            ReportCut(fd, "the block length", at);
            return -1;
        }
        // The length is checked before copying, so buf must hold up to 65535 values.
        if (CursorLeft(&fd->c) < size_t(n) * 2) {
            char what[64];
            snprintf(what, sizeof what, "a block of %u values", unsigned(n));
            ReportCut(fd, what, at);
            return -1;
        }
        if (!wanted) {
            fd->c.pos += size_t(n) * 2;
            continue;
        }
        memcpy(buf, fd->c.data + fd->c.pos, size_t(n) * 2);
        fd->c.pos += size_t(n) * 2;
        if (fd->swap) DoSwapShorts(reinterpret_cast<int16_t*>(buf), n);
        // delivered adds up the pieces of one continued block: a continued piece of 65535 values
        // followed by a final piece of 10 gives 65545.
        if (fd->contCode != code) fd->delivered = 0;
        fd->delivered += n;
        fd->contCode = continues ? code : -1;
        *count = continues ? -int(n) : int(n);
        return code;
    }
}

// [SECTION] Loading
int LoadSLIFromMemory(const uint8_t* data, size_t size, SLI_OBJ* obj, WINDOW* progressParent,
                      const char* name) {
    if (!name) name = "";
    std::string header;
    ASLI_FD* afd = OpenAsciiSLIMemory(data, size);
    BSLI_FD* bfd = nullptr;
    if (!afd) {
        EMF_REPORT(ERR_SLI_NOMEM, name);
        return 1;
    }
    int h = ReadAsciiSLIHeader(afd, &header);
    if (h == -2) {
        CloseAsciiSLI(afd);
        afd = nullptr;
        bfd = OpenBinarySLIMemory(data, size);
        // hb stays 0 when the descriptor could not be made; that case is reported as out of
        // memory.
        int hb = bfd ? ReadBinarySLIHeader(bfd, &header) : 0;
        if (!bfd || hb < 0) {
            // No 0x1A within the limit gives ERR_SLI_HEADERSIZE; too few bytes after it gives
            // ERR_SLI_HEADERCUT.
            EMF_REPORT(!bfd ? ERR_SLI_NOMEM : hb == -2 ? ERR_SLI_HEADERSIZE : ERR_SLI_HEADERCUT, name);
            CloseBinarySLI(bfd);
            return 1;
        }
        // Used by ReportCut, so cut-short binary files are reported under their name.
        bfd->name = name;
    }

    // Filled by the block readers before it is read: not cleared first.
    std::unique_ptr<uint16_t[]> block(new (std::nothrow) uint16_t[SLI_BLOCK_VALUES]);
    if (!block) {
        EMF_REPORT(ERR_SLI_NOMEM, name);
        CloseAsciiSLI(afd);
        CloseBinarySLI(bfd);
        return 1;
    }

    READ_PROGRESS rp;
    ReadProgressOpen(&rp, progressParent, name, long(size), 50, 500);
    int cancelled = 0;
    int result = 0;
    try {
        obj->entries.clear();
        obj->entries.reserve(500);
        obj->layerCount = 0;
        uint16_t layer = 65535;
        // The low SLI_CODES bits: every known code is delivered, and unknown codes are skipped.
        const uint32_t everyCode = (1u << SLI_CODES) - 1;
        while (!(cancelled = ReadProgressCancelled(&rp))) {
            int count;
            int code = afd ? ReadAsciiSLIBlock(afd, block.get(), &count)
                           : ReadBinarySLIBlock(bfd, block.get(), &count, everyCode);
            // Only the ASCII reader returns -9, so afd is set here.
            if (code == -9) {
                char detail[600];
                snprintf(detail, sizeof detail, "%.500s: the line that ends at byte %zu", name, afd->c.pos);
                EMF_REPORT(ERR_SLI_LINE, detail);
            }
            // Every negative result ends the loop. A bad line or a cut binary record still leaves
            // the entries read so far, and the result stays 0.
            if (code < 0) break;
            ReadProgressUpdate(&rp, long(afd ? afd->c.pos : bfd->c.pos));
            // Each continued piece becomes its own entry, with the continued code kept in type.
            if (count < 0) count = -count;
            int plain = code >= SLI_CONTINUED ? code - SLI_CONTINUED : code;
            // Vector entries carry the latest layer number, or 65535 before any layer record.
            // Codes that are neither layers nor vectors, such as text and LASER blocks, are
            // dropped.
            if (plain == SLI_L) {
                layer = block[0];
                obj->layerCount++;
            } else if (IsSLIVectorCode(plain)) {
                SLI_ENTRY e;
                e.type = uint16_t(code);
                e.layer = layer;
                // The count is cut to 16 bits. Binary pieces never exceed 65535.
                e.count = uint16_t(count);
                e.data.assign(block.get(), block.get() + count);
                obj->entries.push_back(std::move(e));
            }
        }
        ResetSlicedMarks(&obj->head);
    } catch (const std::bad_alloc&) {
        EMF_REPORT(ERR_SLI_NOMEM, name);
        result = 1;
    }
    CloseAsciiSLI(afd);
    CloseBinarySLI(bfd);
    // Runs after a failure or Cancel too, so the selection range covers whatever was kept.
    BoundSLIObj(obj);
    obj->sel.layerZMin = obj->zLow;
    obj->sel.layerZMax = obj->zHigh;
    ReadProgressClose(&rp);
    // 1 for memory running out or Cancel, and 0 otherwise, even after a reported bad line or cut
    // record.
    return result ? result : (cancelled ? 1 : 0);
}

// The name gets the .sli extension through WithFileExtension before the read. Unlike the SLC
// loader, running out of memory returns 1 here, not -1.
int LoadSLIObj(const char* name, SLI_OBJ* obj, WINDOW* progressParent) {
    std::string path = WithFileExtension(name, ".sli");
    std::vector<uint8_t> image;
    if (int err = ReadFileImage(path.c_str(), &image)) {
        std::string detail = path + ": " + strerror(err);
        EMF_REPORT(err == ENOMEM ? ERR_SLI_NOMEM : ERR_SLI_OPEN, detail.c_str());
        return 1;
    }
    obj->path = path;
    return LoadSLIFromMemory(image.data(), image.size(), obj, progressParent, path.c_str());
}

// Only the current extents are set here; initialExtents is left untouched.
static void BoundSLIObj(SLI_OBJ* obj) {
    obj->head.extents = BoundBorderEntries(obj->entries);
    obj->zLow = obj->head.extents.zmin;
    obj->zHigh = obj->head.extents.zmax;
}

// [SECTION] Encoders
void PutAsciiSLILayer(std::string* out, int layer) { *out += "L " + std::to_string(layer) + "\n"; }

// The name goes on its own line, then values four to a line separated by single spaces. Six values
// give "a b c d" and "e f"; the reader pads the short line with zeros and reads back eight values.
void PutAsciiSLIBlock(std::string* out, int code, const uint16_t* values, size_t n) {
    *out += SLIBlockName(code);
    *out += "\n";
    for (size_t i = 0; i < n; i += 4) {
        for (size_t k = i; k < i + 4 && k < n; k++) {
            if (k > i) *out += ' ';
            *out += std::to_string(values[k]);
        }
        *out += "\n";
    }
}

// out always holds "LASER\n" by this point, so a text that is empty or already ends in a newline
// gets no extra line.
void PutAsciiSLIText(std::string* out, int code, const char* text) {
    if (code == SLI_LASER) {
        *out += "LASER\n";
        *out += text;
        if (!out->empty() && out->back() != '\n') *out += "\n";
        return;
    }
    *out += SLIBlockName(code);
    *out += text;
    *out += "\n";
}

// Little-endian whatever the host order, to match the low-first marks written in the header.
static void PutLE16v(std::vector<uint8_t>* out, uint16_t v) {
    out->push_back(uint8_t(v));
    out->push_back(uint8_t(v >> 8));
}

// Writes the text, the 0x1A, the marks from lowFirst16 and lowFirst32, and a pad byte: eight bytes
// after the text, where the reader expects the first block. A header containing 0x1A would be cut
// there on reading.
void PutBinarySLIHeader(std::vector<uint8_t>* out, const char* header) {
    out->insert(out->end(), header, header + strlen(header));
    out->push_back(0x1A);
    out->insert(out->end(), lowFirst16, lowFirst16 + 2);
    out->insert(out->end(), lowFirst32, lowFirst32 + 4);
    out->push_back(0);
}

void PutBinarySLILayer(std::vector<uint8_t>* out, int layer) {
    // One code byte with no continued flag, then the layer cut to 16 bits.
    out->push_back(uint8_t(SLI_L));
    PutLE16v(out, uint16_t(layer));
}

// Blocks longer than 65535 values are split, and every piece but the last is flagged continued:
// 70000 values give 65535 and then 4465. Because of the do-while, n = 0 still writes one empty
// record.
void PutBinarySLIBlock(std::vector<uint8_t>* out, int code, const uint16_t* values, size_t n) {
    size_t done = 0;
    do {
        size_t piece = n - done > 65535 ? 65535 : n - done;
        bool more = done + piece < n;
        out->push_back(uint8_t(code | (more ? SLI_CONTINUED : 0)));
        PutLE16v(out, uint16_t(piece));
        for (size_t i = 0; i < piece; i++) PutLE16v(out, values[done + i]);
        done += piece;
    } while (done < n);
}
