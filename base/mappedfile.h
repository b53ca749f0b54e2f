// mappedfile.h - files mapped into memory for reading, guarded against shrinking.
//
// A mapped file that another program truncates while it is read (an export still
// being written over, a copy replaced in place) makes each read past its new end fault
// with SIGBUS, which would end the program and lose whatever else it holds. Mappings
// made here are guarded: such a fault puts a page of zeros where the missing page was,
// the read goes on, and MappedFileShrank says so afterwards, so the reader can refuse
// the file instead. A SIGBUS anywhere else goes on to the handler that was there before
// (or ends the program, as without the guard). At most kMaxGuardedMaps mappings are
// guarded at a time; MapFileForRead fails beyond that and the caller reads the file
// another way. No X11 or GL.
#pragma once

#include <cstddef>

struct MAPPED_FILE {
    const unsigned char* data = nullptr;  // null: not mapped
    size_t size = 0;
    int slot = -1;  // guard slot
};

constexpr int kMaxGuardedMaps = 32;

// Maps len (> 0) bytes of the open file fd read-only, private, with extraFlags added
// (MAP_POPULATE, say); false, and m left unmapped, when it cannot.
bool MapFileForRead(int fd, size_t len, int extraFlags, MAPPED_FILE* m);
// Whether a read of m met pages the file no longer has (they read as zeros).
bool MappedFileShrank(const MAPPED_FILE* m);
// Unmaps m (nothing when not mapped).
void UnmapFile(MAPPED_FILE* m);
