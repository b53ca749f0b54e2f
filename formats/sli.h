// sli.h - SLI slice files, ASCII and binary, read into an SLI object; the block
// name table that SLI, VEC and BFF objects share; byte-image encoders for both forms.
//
// An SLI file is a sequence of blocks: a layer block ("L", code 0) carries the layer
// number; vector blocks (codes 1 to 18 and 22) carry unsigned 16-bit values, four per
// vector; ">" and "@" carry one text line, "LASER" several (text is not kept).
// ASCII form: optional '!' header lines, then keyword, data and text lines.
// Binary form: '!' header text ending with 0x1A, the writer's byte-order mark and a
// mark byte, then block records (code byte, +32 when the block continues in the next
// record; a 16-bit layer number for code 0, else a 16-bit count N and N values).
// The readers work on a memory image; LoadSLIObj reads the file (name with ".sli")
// and calls LoadSLIFromMemory. A refused load is reported through errorFunc (codes
// 0x6900xx); a load that ends early and keeps what it read is reported as a warning
// (0x6800xx); nothing here prints or ends the program.
// SLI coordinates are 16-bit integers: they cannot be NaN or infinite.
// Depends on: sliced.h, byteorder.h, toolkit/base. No X11 or GL.
#pragma once

#include "base/tkerrors.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "formats/sliced.h"

enum {  // SLI block codes
    SLI_L = 0, SLI_LB, SLI_LH, SLI_NFUB, SLI_NFUH, SLI_NFUF, SLI_NFDB, SLI_NFDH, SLI_NFDF, SLI_FDB,
    SLI_FDH, SLI_FDF, SLI_FUB, SLI_FUH, SLI_FUF, SLI_NFUBC, SLI_NFDBC, SLI_FDBC, SLI_FUBC,
    SLI_TEXT1 /* ">" */, SLI_TEXT2 /* "@" */, SLI_LASER, SLI_LBP,
    SLI_CODES  // 23 codes in the table
};
constexpr int SLI_CONTINUED = 32;          // added to the code of a block continued in the next piece
constexpr int SLI_CUT_VALUES = 32760;      // the ASCII reader cuts blocks at this many values
constexpr int SLI_BLOCK_VALUES = 65536;    // values the block buffer of the readers must hold
constexpr int SLI_HEADER_MAX = 8192;       // header characters kept (binary: 0x1A included)

// Copies the block's name into name (at least 8 bytes), "" for a code not in the table.
void GetSLIBlockName(int code, char* name);
const char* SLIBlockName(int code);  // "" for a code not in the table
int GetSLIBlockCode(const char* name);  // -1 for a name not in the table
inline bool IsSLIVectorCode(int code) { return (code >= SLI_LB && code <= SLI_FUBC) || code == SLI_LBP; }
// Border blocks, over which SLI and VEC bounds are taken: 1, 3, 6, 9, 12, 22.
bool IsSLIBorderCode(int code);

// [SECTION] ASCII form
struct ASLI_FD {
    BYTE_CURSOR c;               // read position in the image
    int code;                    // block being collected, -1 none
    int pending;                 // keyword read ahead that opens the next block, -1 none
    int layer;                   // current layer number (65535 at start)
    std::string text;            // text of the last ">" or "@" line
    bool failAfterBlock;         // a line that is no keyword was met: -9 after this block
};

// Over caller-owned memory that must outlive the descriptor.
ASLI_FD* OpenAsciiSLIMemory(const uint8_t* data, size_t size);
void CloseAsciiSLI(ASLI_FD* fd);  // accepts null
// Next block: its code (+32 for a piece of a block cut at SLI_CUT_VALUES), -3 at the end,
// -9 for a line that is neither data nor a keyword outside a "LASER" block. Vector
// values go to buf (SLI_BLOCK_VALUES values), count their number; a layer block gives
// its number in buf[0]; text blocks give their bytes in buf and count as their length.
int ReadAsciiSLIBlock(ASLI_FD* fd, uint16_t* buf, int* count);

// [SECTION] Binary form
struct BSLI_FD {
    BYTE_CURSOR c;
    int contCode;    // block code being continued, -1 none
    long delivered;  // values delivered for the current block
    int layer;       // current layer number (65535 at start)
    bool swap;       // the file's 16-bit order differs from the host's
    std::string name;  // the file in reports; empty: not named
};

BSLI_FD* OpenBinarySLIMemory(const uint8_t* data, size_t size);
void CloseBinarySLI(BSLI_FD* fd);
// Header length (the position of the 0x1A), -1 when the file ends before the byte-order
// mark, -2 without a 0x1A in the first SLI_HEADER_MAX bytes (the caller reports
// both). Sets the swap flags.
int ReadBinarySLIHeader(BSLI_FD* fd, std::string* header);
// Code of the next block whose bit (1 << code) is set in mask, -1 at the end or on a
// record cut short (reported as ERR_SLI_CUT). count is negative when the block continues
// in the next record.
int ReadBinarySLIBlock(BSLI_FD* fd, uint16_t* buf, int* count, uint32_t mask);

// [SECTION] Objects
// 0 on success; 1 when the file cannot be read (reported) or on Cancel (the caller
// frees the object). A record cut short or a line that is no block name ends the load
// with the entries read so far, as a success (reported as a warning).
int LoadSLIObj(const char* name, SLI_OBJ* obj, WINDOW* progressParent);
int LoadSLIFromMemory(const uint8_t* data, size_t size, SLI_OBJ* obj, WINDOW* progressParent,
                      const char* name);

// [SECTION] Encoders (sample files and tests)
void PutAsciiSLILayer(std::string* out, int layer);
// The block's name line, then one data line per four values (the last may hold fewer).
void PutAsciiSLIBlock(std::string* out, int code, const uint16_t* values, size_t n);
// ">" or "@" with their line, or "LASER" with its lines (text split at '\n').
void PutAsciiSLIText(std::string* out, int code, const char* text);
// header: '!' lines (each ended by '\n'); then 0x1A, the little-endian mark and a 0 byte.
void PutBinarySLIHeader(std::vector<uint8_t>* out, const char* header);
void PutBinarySLILayer(std::vector<uint8_t>* out, int layer);
// One record per 65535 values, +32 on every record but the last.
void PutBinarySLIBlock(std::vector<uint8_t>* out, int code, const uint16_t* values, size_t n);

// Bounds over the border entries of SLI and VEC objects: x, y from the values taken
// in pairs, z from the layer numbers, all as unsigned 16-bit numbers; all zeros
// without border entries. Entries of a continued piece (type + 32) do not count.
template <typename ENTRY>
EXTENTS BoundBorderEntries(const std::vector<ENTRY>& entries) {
    EXTENTS e{0, 0, 0, 0, 0, 0};
    bool haveZ = false, haveXY = false;
    uint16_t x0 = 0, x1 = 0, y0 = 0, y1 = 0, z0 = 0, z1 = 0;
    for (const ENTRY& en : entries) {
        if (!IsSLIBorderCode(en.type)) continue;
        if (!haveZ) {
            z0 = z1 = en.layer;
            haveZ = true;
        }
        if (en.layer < z0) z0 = en.layer;
        if (en.layer > z1) z1 = en.layer;
        for (size_t i = 0; i + 1 < en.data.size(); i += 2) {
            uint16_t x = en.data[i], y = en.data[i + 1];
            if (!haveXY) {
                x0 = x1 = x;
                y0 = y1 = y;
                haveXY = true;
            }
            if (x < x0) x0 = x;
            if (x > x1) x1 = x;
            if (y < y0) y0 = y;
            if (y > y1) y1 = y;
        }
    }
    if (haveZ) e = EXTENTS{float(x0), float(x1), float(y0), float(y1), float(z0), float(z1)};
    return e;
}

// [SECTION] Error codes of the sli file access module (module 26)
enum {
    ERR_SLI_OPEN = 0x690001, ERR_SLI_HEADERSIZE = 0x690002, ERR_SLI_HEADERCUT = 0x690003,
    ERR_SLI_NOMEM = 0x690004, ERR_SLI_CUT = 0x680005, ERR_SLI_LINE = 0x680006,
};
inline constexpr ERROR_ENTRY SLI_errorTable[] = {
    {0x680000, "sli file access module"},
    {0x690001, "Unable to open sli file for read"},
    {0x690002, "No end of the sli header within 8192 bytes"},
    {0x690003, "The sli file ends inside its header"},
    {0x690004, "Unable to allocate memory for sli data"},
    {0x680005, "The sli file is cut short; the blocks before the cut are kept"},
    {0x680006, "A line that is no block name ends the reading; the blocks before it are kept"},
    {0, nullptr},
};
inline const bool SLI_errorsRegistered = EMF_AddErrorTable(SLI_errorTable);
