// bff.h - BFF build files: block names, the descriptor, the section readers, loading
// into a BFF object, and the writer (sample files and tests).
//
// Layout: header text ending with 0x1A 0xFF (within the first 256 bytes), the
// writer's byte-order mark and a mark byte, the 16-bit version 304, then sections,
// each a 16-bit type and its content: 0 part, 1 component (16-bit number), 2 layer
// (float z), 3 (16-bit number), each followed by a checksummed attribute block
// (attrops.h); 4 block: code byte, flag byte, 32-bit float count N, N floats, 32-bit
// data checksum. 32767 (or the end of the file) ends the sections. Integers are in
// the writer's order as the mark announces; floats are always little-endian.
// Reading works on a memory image; problems are reported through errorFunc (codes
// 0x1d00xx) and reading goes on where the file allows.
// Depends on: sliced.h, sli.h (names), attrops.h, byteorder.h, toolkit/base
// (errors, units, progress). No X11 or GL.
#pragma once

#include "base/tkerrors.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "formats/attrops.h"
#include "formats/sliced.h"

constexpr int BFF_VERSION = 304;         // 3.04
constexpr int BFF_HEADER_SEARCH = 256;   // the header's end mark lies in these bytes
constexpr int BFF_ATTR_BUFFER = 4096;    // largest attribute block
constexpr int BFF_END_SECTION = 32767;

enum { BFF_SEC_PART = 0, BFF_SEC_COMPONENT = 1, BFF_SEC_LAYER = 2, BFF_SEC_3 = 3, BFF_SEC_BLOCK = 4 };

// [SECTION] Block names (the SLI names in BFF code order)
void GetBFFBlockName(int code, char* name);  // name: at least 8 bytes; "" for an unknown code
int GetBFFBlockCodeFromName(const char* name);  // -1 when unknown
// The BFF code whose name is the SLI name of sliCode; -1 when none; negative inputs
// are returned unchanged.
int GetBFFBlockCode(int sliCode);
inline bool IsBFFTextBlock(int code) { return code == 19 || code == 21; }  // N bytes, not floats

// [SECTION] Descriptor
struct BFF_FD {
    std::vector<uint8_t> image;  // the file being read (mode 0, opened by name)
    BYTE_CURSOR c;               // read position
    std::vector<uint8_t> out;    // bytes written and not yet flushed (mode 1)
    int file;                    // file handle of a writer, -1 for memory
    int mode;                    // 0 read, 1 write
    int blockCode;               // code of the block being read
    long left;                   // floats (bytes for text blocks) still to read in it
    uint32_t checksum;           // running data checksum of the block
    bool headerRead;             // marks and version were read: sections follow
    bool swap16;                 // 16-bit fields of the file need swapping
    bool swap32;                 // 32-bit fields need permuting by perm
    int perm[4];                 // host byte i = file byte perm[i]
    uint8_t attrBuf[BFF_ATTR_BUFFER];
};

// name gets the extension ".bff". Mode 0 reads the file, 1 creates or truncates it
// (permissions 0666); another mode reports 0x1d0005. A failed open reports 0x1d0003 or
// 0x1d0004 with "<name>, errno = <n>" and gives null.
BFF_FD* OpenBFF(const char* name, int mode);
BFF_FD* OpenBFFMemory(const uint8_t* data, size_t size);  // reading caller-owned memory
// Flushes a writer; 0, or non-zero when bytes could not be written. Accepts null.
int CloseBFF(BFF_FD* fd);
// Writes what is pending in fd->out to the file of a writer opened with OpenBFF
// (the writing functions: formats/testing/writebff.h); 0, or non-zero on failure.
int FlushBFF(BFF_FD* fd);

// [SECTION] Reading
// 0, or 1 after a report (header missing: 0x1d0006; other version: 0x1d0007, after which
// the sections are still readable: fd->headerRead tells).
int ReadBFFHeader(BFF_FD* fd, std::string* text);
// Section type; its z (type 2) or number (types 1, 3) in value. 32767 at the end of
// the file or when the section's value is cut short.
int ReadBFFSectionType(BFF_FD* fd, float* value);
// 0, or 1 after reporting a problem; values of a block with a bad checksum are not stored.
int ReadBFFAttribs(BFF_FD* fd, ATTRIBUTE* set);

// 0 on success, also after reported attribute, checksum and version problems and
// after an unknown section type, which ends the reading (a warning); 1 when the file
// cannot be opened or holds no BFF header, when a part extent, layer z or vector
// value is NaN or infinite (reported, naming the layer), or on Cancel.
int LoadBFFObj(const char* name, BFF_OBJ* obj, WINDOW* progressParent);
int LoadBFFFromMemory(const uint8_t* data, size_t size, BFF_OBJ* obj, WINDOW* progressParent,
                      const char* name);

// [SECTION] Error codes of the bff file access module module (module 7)
enum {
    ERR_BFF_NONSEQ = 0x1e0001, ERR_BFF_ATTRID = 0x1d0002, ERR_BFF_OPENREAD = 0x1d0003,
    ERR_BFF_OPENWRITE = 0x1d0004, ERR_BFF_MODE = 0x1d0005, ERR_BFF_HEADER = 0x1d0006,
    ERR_BFF_VERSION = 0x1d0007, ERR_BFF_ATTRSUM = 0x1d0008, ERR_BFF_ATTRLEN = 0x1d0009,
    ERR_BFF_ATTRTYPE = 0x1d000a, ERR_BFF_DATASUM = 0x1d000b, ERR_BFF_ATTRSIZE = 0x1d000c,
    ERR_BFF_DATA1 = 0x1d000d, ERR_BFF_DATA2 = 0x1d000e, ERR_BFF_NONFINITE = 0x1d000f,
    ERR_BFF_SECTION = 0x1c0010,
};
inline constexpr ERROR_ENTRY BFF_errorTable[] = {
    {0x1c0000, "bff file access module"},
    {0x1e0001, "Non-Sequential Attribute in aTable"},
    {0x1d0002, "Invalid Attribute ID"},
    {0x1d0003, "UNABLE to Open for Read BFF File"},
    {0x1d0004, "UNABLE to Open for Write BFF File"},
    {0x1d0005, "BAD Mode in OpenBFF"},
    {0x1d0006, "Unable to Read BFF Header"},
    {0x1d0007, "Incompatible BFF File Versions"},
    {0x1d0008, "Attribute Checksum Mismatch"},
    {0x1d0009, "BAD Attribute Length"},
    {0x1d000a, "BAD Attribute Type"},
    {0x1d000b, "Data Checksum Mismatch"},
    {0x1d000c, "Maximum attribute size exceeded"},
    {0x1d000d, "ERROR reading BFF data block"},
    {0x1d000e, "ERROR reading BFF data block"},
    {0x1d000f, "Coordinate is not a finite number"},
    {0x1c0010, "Unknown section type ends the reading; the sections before it are kept"},
    {0, nullptr},
};
inline const bool BFF_errorsRegistered = EMF_AddErrorTable(BFF_errorTable);
