// smallbuf.h - the small-block allocator for toolkit and object records.
//
// Blocks come in size classes (24 to 1024 bytes as shipped) carved from chunks
// taken from the heap; a request larger than the largest class goes to the heap.
// Every block carries a header in front of the user area: the class index with
// 0x8000 set while in use, or 0xFFFFFFFF for a heap block. The header is 16 bytes
// (not 4) so that the user area is aligned for any type on 64-bit hosts.
// Errors: 0x60001 heap exhausted, 0x60002 freed twice, 0x60003 foreign block,
// 0x60004 null pointer freed - all through errorFunc.
#pragma once

#include <new>

#include "base/tkerrors.h"

#include <cstddef>

constexpr int SMBUF_MAX_CLASSES = 10;

struct SMBUF_CLASS {
    int size;          // block size in bytes (user area)
    int initCount;     // blocks in the first chunk
    int growCount;     // blocks in every later chunk
    int inUse;         // blocks handed out
    int allocated;     // blocks carved from chunks
    char* freeList;    // first free block (header address)
    char* chunks;      // chunk list, linked through each chunk's first word
};

extern SMBUF_CLASS blockTable[SMBUF_MAX_CLASSES];
extern int numSMBufEntries;

void SMBUF_Init();
// Zero-filled block of at least size bytes, or null when the heap is exhausted.
void* SMBUF_Allocate(int size);
void SMBUF_Free(void* p);
void SMBUF_Dispose();

// A record of type T made in a small block, value-initialised (so its std::vector and
// std::string members are constructed), or null; SMBUF_Delete destroys and frees it.
template <typename T>
T* SMBUF_New() {
    void* m = SMBUF_Allocate(int(sizeof(T)));
    return m ? new (m) T{} : nullptr;
}
template <typename T>
void SMBUF_Delete(T* r) {
    if (!r) return;
    r->~T();
    SMBUF_Free(r);
}

// [SECTION] Error codes of the small buffer memory management module (module 1)
enum {
    ERR_SMBUF_NOMEM = 0x60001, ERR_SMBUF_TWICE = 0x60002, ERR_SMBUF_FOREIGN = 0x60003,
    ERR_SMBUF_NULL = 0x60004, ERR_SMBUF_TOOLARGE = 0x40005,
};
inline constexpr ERROR_ENTRY SMBUF_errorTable[] = {
    {0x40000, "small buffer memory management"},
    {0x60001, "Out of memory in small buffer manager"},
    {0x60002, "Attempt to free previously freed smbuf block"},
    {0x60003, "Attempt to free block not allocated by small buffer manager"},
    {0x60004, "NULL ptr passed to SMBUF_Free"},
    {0x40005, "Block Too Large for small buffer manager configuration (malloced)"},
    {0, nullptr},
};
inline const bool SMBUF_errorsRegistered = EMF_AddErrorTable(SMBUF_errorTable);
