// vec.h - VEC vector files ("*.v") read into a VEC object, and a byte-image encoder.
//
// Layout (little-endian): a binary token byte 0, then records: VEC block code byte,
// merge set byte, 16-bit layer number, 32-bit vector count N, and for every code but
// a layer code N vectors of four unsigned 16-bit values. VEC codes are translated to
// SLI block codes (sli.h) as they are read, so VEC and SLI objects draw alike; VEC
// codes 0 and 1 translate to the layer code 0.
// The reader works on a memory image; LoadVECObj reads the file (name with ".v",
// unless it ends in ".v" or ".vec" in any case).
// A refused load is reported through errorFunc (codes 0x6d00xx); a record cut short
// ends the load with what was read, reported as a warning (0x6c0005). Nothing here
// prints. VEC coordinates are 16-bit integers: they cannot be NaN or infinite.
// Depends on: sliced.h, sli.h (block codes), byteorder.h, toolkit/base. No X11 or GL.
#pragma once

#include <atomic>

#include "base/tkerrors.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "formats/sliced.h"

// The SLI code of a VEC block code; codes outside the table are returned unchanged.
int mapVECtoSLI(int vecCode);

struct BVEC_FD {
    BYTE_CURSOR c;
    int contCode;    // block code being continued, -1 none
    long delivered;  // values delivered so far
    std::string name;  // the file in reports; empty: not named
};
extern std::atomic<int> openVECCount;  // descriptors open now

BVEC_FD* OpenBinaryVECMemory(const uint8_t* data, size_t size);
void CloseBinaryVEC(BVEC_FD* fd);  // accepts null
// Translated code of the next record whose bit (1 << code) is set in mask (codes of 32
// and above are never wanted); 0 for a layer record when bit 0 is set; -1 at the end,
// or on a record cut short or too big for memory (reported). For a wanted vector record *data receives its
// 4 N values and *count their number.
int ReadBinaryVECBlock(BVEC_FD* fd, uint8_t* mergeSet, uint16_t* layer, int* count,
                       std::vector<uint16_t>* data, uint32_t mask);

// 0 on success; 1 when the file cannot be read or is not a vector file (reported),
// or on Cancel.
int LoadVECObj(const char* name, VEC_OBJ* obj, WINDOW* progressParent);
int LoadVECFromMemory(const uint8_t* data, size_t size, VEC_OBJ* obj, WINDOW* progressParent,
                      const char* name);

// [SECTION] Encoder (sample files and tests)
void PutVECToken(std::vector<uint8_t>* out);
// A record of VEC code vecCode; a layer record (code 1) takes no values and count 0.
void PutVECRecord(std::vector<uint8_t>* out, int vecCode, int mergeSet, int layer, const uint16_t* values,
                  size_t vectors);

// [SECTION] Error codes of the vec file access module (module 27)
enum {
    ERR_VEC_OPEN = 0x6d0001, ERR_VEC_TOKEN = 0x6d0002, ERR_VEC_NOTVEC = 0x6d0003, ERR_VEC_NOMEM = 0x6d0004,
    ERR_VEC_CUT = 0x6c0005,
};
inline constexpr ERROR_ENTRY VEC_errorTable[] = {
    {0x6c0000, "vec file access module"},
    {0x6d0001, "Unable to open vector file for read"},
    {0x6d0002, "Unable to read binary token"},
    {0x6d0003, "Not a binary vector file"},
    {0x6d0004, "Unable to allocate memory for vector data"},
    {0x6c0005, "The vector file is cut short; the records before the cut are kept"},
    {0, nullptr},
};
inline const bool VEC_errorsRegistered = EMF_AddErrorTable(VEC_errorTable);
