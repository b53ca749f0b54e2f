// attrops.h - the BFF attribute table and attribute sets.
//
// A BFF section carries a packed list of typed attributes, each named by an id into
// AttribTbl (ids 0 to 227 in order). An attribute set holds one slot per table entry
// (a present flag and a pointer to its value) plus a final slot that owns the
// storage of all values, each at the size of its type rounded up to 4 bytes.
// Depends on: toolkit/base (errors). No X11 or GL.
#pragma once

#include <cstdint>

enum {  // attribute types
    ATTR_SKIP = 0,    // one byte, passed over
    ATTR_CHAR = 1,    // one byte
    ATTR_SHORT = 2,   // 16-bit integer
    ATTR_LONG = 3,    // 32-bit integer
    ATTR_STRING = 4,  // length byte n (at most 80) and n characters; stored with a NUL
    ATTR_FLOAT = 5,   // IEEE-754 single, little-endian in files
};
constexpr int ATTR_STRING_MAX = 80;

struct ATTRIB_DEF {
    int id;             // equals its position in the table
    int type;           // ATTR_...
    const char* name;
    uint32_t sections;  // bit 0x100000 >> section type, for each section it belongs to
};

constexpr int ATTRIB_COUNT = 228;
extern const ATTRIB_DEF AttribTbl[ATTRIB_COUNT];

constexpr uint32_t ATTRIB_PRESENT = 0x1;

struct ATTRIBUTE {
    uint32_t flags;  // ATTRIB_PRESENT
    void* value;     // the value's storage (the final slot: the whole storage block)
};

// Size of a value of the type in a file record (strings: 0, they carry their length).
int AttribTypeSize(int type);
// Id of a table name, -1 when unknown.
int AttribId(const char* name);

// A set of ATTRIBUTE_COUNT + 1 slots, all values zero and absent; null without memory.
ATTRIBUTE* AllocAttribArray();
void FreeAttribArray(ATTRIBUTE* set);  // accepts null
// Clears every value and present flag.
void ClearAttribArray(ATTRIBUTE* set);
// Pointer to the stored value of id (null for an id outside the table); copies it to
// out when out is not null (a string with its NUL, at most ATTR_STRING_MAX + 1 bytes).
void* GetAttribValue(ATTRIBUTE* set, int id, char* out);
int AttribPresent(const ATTRIBUTE* set, int id);
float AttribFloat(const ATTRIBUTE* set, int id);  // 0 for a non-float or unknown id
// Stores a value given in host form (string: NUL-terminated, cut at ATTR_STRING_MAX)
// and marks it present. 0, or 1 for an id outside the table.
int SetAttribValue(ATTRIBUTE* set, int id, const void* value);

// Checks that every table entry's id is its position; reports 0x1e0001 otherwise.
// Runs once, at the first AllocAttribArray. 0 when the table is sound.
int VerifyAttribTable();
