// smallbuf.cpp - size-class pools with a header word per block.
#include "base/smallbuf.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "base/tkerrors.h"

static int SMBUF_ChunkAllocate(int cls, int grow);

// The pools are shared by every thread (the read-ahead, the batch check's workers).
static std::recursive_mutex poolLock;

// Each block's header holds its class index, with IN_USE set while handed out. While the block is
// free, its next-free link sits at offset 8. Payloads start 16 bytes past the block.
static constexpr size_t HDR = 16;  // header size; the class word sits in its first 4 bytes
// Marks blocks too big for every class, which come from calloc and go back to free.
static constexpr uint32_t HEAP_BLOCK = 0xFFFFFFFFu;
static constexpr uint32_t IN_USE = 0x8000u;

// The first entry with size 0 ends the class list. Sizes ascend, because SMBUF_Allocate takes the
// first class that is large enough.
SMBUF_CLASS blockTable[SMBUF_MAX_CLASSES] = {
    {24, 60, 60, 0, 0, nullptr, nullptr},  {40, 30, 30, 0, 0, nullptr, nullptr},
    {80, 20, 20, 0, 0, nullptr, nullptr},  {160, 20, 10, 0, 0, nullptr, nullptr},
    {256, 20, 10, 0, 0, nullptr, nullptr}, {512, 10, 10, 0, 0, nullptr, nullptr},
    {1024, 10, 10, 0, 0, nullptr, nullptr}, {0, 0, 0, 0, 0, nullptr, nullptr},
};
int numSMBufEntries = 0;

static uint32_t& HeaderWord(char* block) { return *reinterpret_cast<uint32_t*>(block); }
static char*& NextFree(char* block) { return *reinterpret_cast<char**>(block + 8); }
// Example: size 24 rounds up to 32, plus the 16-byte header, giving a stride of 48.
static size_t Stride(const SMBUF_CLASS& c) { return HDR + ((size_t(c.size) + 15) & ~size_t(15)); }

void SMBUF_Init() {
    std::lock_guard<std::recursive_mutex> hold(poolLock);
    // A second call does nothing until SMBUF_Dispose resets the count.
    if (numSMBufEntries > 0) return;
    int n = 0;
    while (n < SMBUF_MAX_CLASSES && blockTable[n].size != 0) {
        if (blockTable[n].size < 8) blockTable[n].size = 8;
        n++;
    }
    numSMBufEntries = n;
    for (int i = 0; i < n; i++) SMBUF_ChunkAllocate(i, 0);
}

static int SMBUF_ChunkAllocate(int cls, int grow) {
    SMBUF_CLASS& c = blockTable[cls];
    int count = grow ? c.growCount : c.initCount;
    if (count < 1) count = 1;
    size_t stride = Stride(c);
    // The chunk's first HDR bytes link to the previous chunk, which is how SMBUF_Dispose finds
    // them all.
    char* chunk = static_cast<char*>(malloc(HDR + count * stride));
    if (!chunk) {
        EMF_REPORT(ERR_SMBUF_NOMEM, nullptr);
        return 1;
    }
    *reinterpret_cast<char**>(chunk) = c.chunks;
    c.chunks = chunk;
    // Pushing in reverse leaves the free list in address order, with the chunk's first block at
    // its head.
    for (int i = count - 1; i >= 0; i--) {
        char* b = chunk + HDR + i * stride;
        HeaderWord(b) = uint32_t(cls);
        NextFree(b) = c.freeList;
        c.freeList = b;
    }
    c.allocated += count;
    return 0;
}

void* SMBUF_Allocate(int size) {
    std::lock_guard<std::recursive_mutex> hold(poolLock);
    if (numSMBufEntries == 0) SMBUF_Init();
    if (size < 0) size = 0;
    int cls = 0;
    while (cls < numSMBufEntries && blockTable[cls].size < size) cls++;
    if (cls == numSMBufEntries) {
        // calloc zeroes heap blocks, matching the memset of pool blocks.
        char* b = static_cast<char*>(calloc(1, HDR + size_t(size)));
        if (!b) {
            EMF_REPORT(ERR_SMBUF_NOMEM, nullptr);
            return nullptr;
        }
        HeaderWord(b) = HEAP_BLOCK;
        return b + HDR;
    }
    SMBUF_CLASS& c = blockTable[cls];
    // An empty class grows by one chunk; failure is already reported there.
    if (!c.freeList && SMBUF_ChunkAllocate(cls, 1) != 0) return nullptr;
    char* b = c.freeList;
    c.freeList = NextFree(b);
    c.inUse++;
    HeaderWord(b) = uint32_t(cls) | IN_USE;
    // Clears the whole class size, not only the bytes requested.
    memset(b + HDR, 0, size_t(c.size));
    return b + HDR;
}

void SMBUF_Free(void* p) {
    // A null pointer is reported before the lock is taken.
    if (!p) {
        EMF_REPORT(ERR_SMBUF_NULL, nullptr);
        return;
    }
    std::lock_guard<std::recursive_mutex> hold(poolLock);
    char* b = static_cast<char*>(p) - HDR;
    uint32_t h = HeaderWord(b);
    if (h == HEAP_BLOCK) {
        free(b);
        return;
    }
    uint32_t cls = h & ~IN_USE;
    // A header whose class index is out of range is reported and the block is left alone.
    if (cls >= uint32_t(numSMBufEntries)) {
        EMF_REPORT(ERR_SMBUF_FOREIGN, nullptr);
        return;
    }
    // IN_USE is cleared on each free, so a second free of the same block is caught here.
    if (!(h & IN_USE)) {
        EMF_REPORT(ERR_SMBUF_TWICE, nullptr);
        return;
    }
    SMBUF_CLASS& c = blockTable[cls];
    HeaderWord(b) = cls;
    NextFree(b) = c.freeList;
    c.freeList = b;
    c.inUse--;
}

// Frees every chunk, blocks still handed out included. Heap blocks are not tracked and stay
// allocated. With the count back at 0, the next allocation runs SMBUF_Init again.
void SMBUF_Dispose() {
    std::lock_guard<std::recursive_mutex> hold(poolLock);
    for (int i = 0; i < numSMBufEntries; i++) {
        SMBUF_CLASS& c = blockTable[i];
        while (c.chunks) {
            char* next = *reinterpret_cast<char**>(c.chunks);
            free(c.chunks);
            c.chunks = next;
        }
        c.freeList = nullptr;
        c.inUse = c.allocated = 0;
    }
    numSMBufEntries = 0;
}
