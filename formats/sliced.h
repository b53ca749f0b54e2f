// sliced.h - records of the sliced kinds (SLC contours, SLI slices, VEC vectors,
// BFF build blocks) and the helpers their readers share: whole-file images, a
// bounded byte cursor and the reading progress bar. The readers print nothing:
// every problem, a load that ends early included, is a report (base/tkerrors.h).
//
// Every record begins with OBJ_HEADER, then its entry array, then SLICED_SEL (the
// shown-block code, the layer selection and the colour table by block code), then
// the fields of its kind. Records come from the small-block allocator (New.../
// Free... below and in scene.h); entries own their data through std::vector.
// The readers live in slc.h, sli.h, vec.h and bff.h.
// Depends on: scene.h, toolkit/base (small blocks, progress hook, errors).
// No X11 or GL.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "formats/scene.h"

struct PROGRESS;

// [SECTION] Selection, marks and colours shared by the sliced kinds

// Colour-table slots, indexed by BlockColorSlot(code): the slot of a block code
// ignores the SLI continuation value (+32) and the BFF flag bit (0x8000), so all
// pieces of one block type share one colour.
constexpr int BLOCK_COLOR_SLOTS = 32;
inline int BlockColorSlot(int code) { return code & (BLOCK_COLOR_SLOTS - 1); }

constexpr int ENTRY_MARK_PICKED = 0x1;  // entry mark bit: picked in the view

struct SLICED_SEL {
    int16_t shownBlock;                      // block code shown alone; -1 = all block types
    std::vector<uint8_t> marks;              // one byte per entry, ENTRY_MARK_...
    int32_t markedCount;                     // entries with ENTRY_MARK_PICKED
    float layerZMin, layerZMax;              // the object's own visible range (DF_LAYER_PER_OBJECT)
    int32_t blockColors[BLOCK_COLOR_SLOTS];  // colour index by block code
    int32_t color;                           // the object's own colour index
};

// [SECTION] SLC: closed contours, one entry per boundary
struct SLC_ENTRY {
    int16_t type;                 // always 1
    float z;                      // z of the layer
    int32_t boundaryCount;        // boundaries of the layer; -1 in the end entry
    int32_t boundaryNumber;       // 1-based position in its layer; 0 in the end entry
    int32_t vertexCount;          // V; 0 in the end entry
    int32_t gapCount;             // G as read (the end entry repeats the last one)
    std::vector<float> vertices;  // V pairs x, y
};

struct SLC_SAMPLE {  // one sample-table entry, as in the file
    float zmin;          // minimum z of the entry's range
    float thickness;     // layer thickness
    float compensation;  // line width compensation
    float reserved;
};

constexpr int SLC_HEADER_MAX = 2048;  // header bytes, 0x1A included
constexpr int SLC_KEY_SECTION = 256;

struct SLC_OBJ {
    OBJ_HEADER head;
    std::vector<SLC_ENTRY> entries;       // file order, the end entry last
    SLICED_SEL sel;
    int32_t layerCount;                   // layers read, empty ones included
    float zLow, zHigh;                    // z range, equal to the extents' z
    std::string header;                   // file header up to and including its 0x1A
    uint8_t sampleTableSize;              // N
    std::vector<SLC_SAMPLE> sampleTable;  // N entries
    std::vector<uint8_t> keySection;      // the reserved 256 bytes, as read
    std::string directory;                // directory the file was chosen from
    std::string path;                     // file name as given to the reader

    int32_t entryCount() const { return int32_t(entries.size()); }
};

// [SECTION] SLI: 16-bit vector blocks by layer
struct SLI_ENTRY {
    uint16_t type;                // block code; +32 on pieces of a cut ASCII block
    uint16_t layer;               // layer number the block belongs to
    uint16_t count;               // 16-bit values in data
    std::vector<uint16_t> data;   // x1, y1, x2, y2 per vector
};

struct SLI_OBJ {
    OBJ_HEADER head;
    std::vector<SLI_ENTRY> entries;  // one per vector block record, file order
    SLICED_SEL sel;
    int32_t layerCount;              // layer blocks read
    float zLow, zHigh;               // lowest and highest layer of the border entries
    std::string path;                // file name as given to the reader

    int32_t entryCount() const { return int32_t(entries.size()); }
};

// [SECTION] VEC: 16-bit vector records with merge sets
struct VEC_ENTRY {
    uint16_t type;                // SLI block code (translated from the VEC code)
    uint16_t mergeSet;            // merge set number of the record
    uint16_t layer;               // number of the last layer record before it
    int32_t count;                // 16-bit values in data (4 per vector)
    std::vector<uint16_t> data;   // x1, y1, x2, y2 per vector
};

struct VEC_OBJ {
    OBJ_HEADER head;
    std::vector<VEC_ENTRY> entries;  // one per vector record, file order
    SLICED_SEL sel;
    int32_t layerCount;              // layer records read
    float zLow, zHigh;               // lowest and highest layer of the border entries
    std::string path;

    int32_t entryCount() const { return int32_t(entries.size()); }
};

// [SECTION] BFF: float vector blocks under part, component and layer sections
constexpr int BFF_FLAGGED = 0x8000;  // added to an entry's code when its flag byte is 1

struct BFF_ENTRY {
    uint16_t code;             // BFF block code, + BFF_FLAGGED
    float z;                   // z of the last layer section
    uint16_t number;           // number of the last section of type 1 or 3
    int32_t count;             // floats in data
    std::vector<float> data;   // x1, y1, x2, y2 per vector
};

struct BFF_OBJ {
    OBJ_HEADER head;
    std::vector<BFF_ENTRY> entries;  // one per block section, file order
    SLICED_SEL sel;
    int32_t layerCount;              // layer sections read
    std::string path;

    int32_t entryCount() const { return int32_t(entries.size()); }
};

// [SECTION] Generic access by kind (null / 0 for STL objects and null)
SLICED_SEL* SlicedSelection(OBJ_HEADER* obj);
long SlicedEntryCount(const OBJ_HEADER* obj);
// Level of entry i as the layer dialog uses it: SLI and VEC the layer number,
// BFF and SLC the entry's z.
float SlicedEntryLevel(const OBJ_HEADER* obj, long i);
// Block code of entry i as stored (SLC entries are all of code 1).
int SlicedEntryCode(const OBJ_HEADER* obj, long i);
// Writes colour into the object's own colour and every slot of its block table.
void SetSlicedColors(OBJ_HEADER* obj, int colour);
// Allocates (cleared) one mark byte per entry; the marked count becomes 0.
void ResetSlicedMarks(OBJ_HEADER* obj);

// [SECTION] Reader helpers

// Reads a whole file into out. 0 on success, else the errno value of the failure.
int ReadFileImage(const char* path, std::vector<uint8_t>* out);

// A read position in a memory image; reads never pass size.
struct BYTE_CURSOR {
    const uint8_t* data;
    size_t size;
    size_t pos;
};
inline size_t CursorLeft(const BYTE_CURSOR* c) { return c->size - c->pos; }
// Copies n bytes to out and advances; false (nothing moved) when fewer are left.
bool CursorTake(BYTE_CURSOR* c, void* out, size_t n);

// The "Reading %s" progress bar of the readers: range 0 .. size, one update per
// step bytes (750, or size / divisions when that is larger), the first one once
// the position has passed `first`.
struct READ_PROGRESS {
    PROGRESS* dlg;  // null without a parent window or progress hook
    long next;      // position of the next update
    long step;
};
void ReadProgressOpen(READ_PROGRESS* rp, WINDOW* parent, const char* name, long size, long divisions,
                      long first);
void ReadProgressUpdate(READ_PROGRESS* rp, long position);
int ReadProgressCancelled(READ_PROGRESS* rp);
void ReadProgressClose(READ_PROGRESS* rp);
