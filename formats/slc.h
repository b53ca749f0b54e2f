// slc.h - SLC contour files: reading into an SLC object, its bounds, snapping it to
// the configured origin, and writing it back out through a 4x4 matrix.
//
// Layout (all fields little-endian, floats IEEE-754 single): a text header ending
// with 0x1A (at most 2048 bytes), a 256-byte reserved key section passed through
// unchanged, a sample table (count byte N, N entries of four floats), then layers:
// float z, uint32 boundary count B, and per boundary uint32 V, uint32 G and V
// x, y float pairs; the contour data ends with a z and the count 0xFFFFFFFF.
// The reader parses a memory image; LoadSLCObj reads the file and calls it.
// Every failure of a load is reported through errorFunc (codes 0x2500xx), a file
// that cannot be read and memory that runs out included; a layer z or contour
// vertex that is NaN or infinite refuses the file, naming the layer.
// Depends on: sliced.h, byteorder.h, toolkit/base (errors, progress). No X11 or GL.
#pragma once

#include "base/tkerrors.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "formats/sliced.h"

// The open stream of an SLC file being read or written.
struct SLC_FD {
    FILE* fp;      // null when the open failed
    int reserved1;  // 0
    int reserved2;  // 0
    float lastZ;   // -1.0
};

// Opens name exactly as passed ("rb" / "wb"); the descriptor has no stream when that
// fails (reported as ERR_SLC_OPEN, or ERR_SLC_WRITE for writing, "<name>: <reason>").
// Null only when the descriptor itself cannot be allocated.
SLC_FD* OpenBinarySLC(const char* name, int forWrite);


// 0 on success; 1 on a failure (reported) or Cancel (the caller frees the object);
// -1 when memory runs out (reported). progressParent may be null (no progress bar); options
// may be null (no snapping).
int LoadSLCObj(const char* name, SLC_OBJ* obj, WINDOW* progressParent, const LOAD_OPTIONS* options);
int LoadSLCFromMemory(const uint8_t* data, size_t size, SLC_OBJ* obj, WINDOW* progressParent,
                      const char* name, const LOAD_OPTIONS* options);


// Writes obj with m applied (m[row][col], row vectors (x, y, z, 1)): layer z and the
// sample-table minimum z become m[0][2] + m[1][2] + m[2][2]*z + m[3][2], vertices
// x' = m00 x + m10 y + m20 z + m30, y' = m01 x + m11 y + m21 z + m31 with z the layer's.
// The object is not changed. 0 on success, 1 when the file cannot be opened or
// written or the object has no sample table, -1 when memory runs out (all reported).
int SaveSLCObj(const char* name, const SLC_OBJ* obj, WINDOW* progressParent, const float m[4][4]);
int WriteSLCToMemory(const SLC_OBJ* obj, const float m[4][4], std::vector<uint8_t>* out,
                     WINDOW* progressParent, const char* name);

// [SECTION] Error codes of the slc file acess module module (module 9)
enum {
    ERR_SLC_OPEN = 0x250001, ERR_SLC_NOHEADER = 0x250002, ERR_SLC_HEADERSIZE = 0x250003,
    ERR_SLC_ZEROTABLE = 0x250004, ERR_SLC_SAMPLE = 0x250005, ERR_SLC_ZLEVEL = 0x250007,
    ERR_SLC_NCONTOURS = 0x250008, ERR_SLC_NVERTS = 0x250009, ERR_SLC_NGAPS = 0x25000a,
    ERR_SLC_CONTOUR = 0x25000b, ERR_SLC_WRITE = 0x25000c, ERR_SLC_SEEK = 0x25000d,
    ERR_SLC_NOMEM = 0x25000e, ERR_SLC_NONFINITE = 0x25000f,
};
inline constexpr ERROR_ENTRY SLC_errorTable[] = {
    {0x240000, "slc file acess module"},
    {0x250001, "Unable to open slc file for read"},
    {0x250002, "slc header missing"},
    {0x250003, "slc header size exceeds 2048 byte limit"},
    {0x250004, "Zero length sample table"},
    {0x250005, "Unable to read sample talbe entry"},
    {0x250007, "Unable to read z level"},
    {0x250008, "Unable to read number of contours"},
    {0x250009, "Unable to read number of vertices"},
    {0x25000a, "Unable to read number of gaps"},
    {0x25000b, "Unable to read contour data"},
    {0x25000c, "Unable to write contour data"},
    {0x25000d, "Unable to seek contour file"},
    {0x25000e, "Unable to allocate memory for contour vertices"},
    {0x25000f, "Contour coordinate is not a finite number"},
    {0, nullptr},
};
inline const bool SLC_errorsRegistered = EMF_AddErrorTable(SLC_errorTable);
