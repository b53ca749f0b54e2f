// writebff.h - writing BFF files into memory or through a file descriptor of
// OpenBFF. The program only reads BFF files: the writer makes the sample files, the
// fuzz seeds and the test fixtures, and is linked by those alone (kelmo_bffwriter).
#pragma once

#include "formats/bff.h"

// A writer into fd->out. bigEndian writes 16/32-bit fields and the mark as a
// big-endian machine would (floats stay little-endian).
BFF_FD* OpenBFFMemoryWriter(int bigEndian);

// Each returns 0, or non-zero when the bytes could not be written.
int WriteBFFHeader(BFF_FD* fd, const char* text, int version);
int WriteBFFSectionType(BFF_FD* fd, int type, float value);
// The present attributes of the set in id order, with their checksum (length 0 when
// none is present). 1 when they exceed BFF_ATTR_BUFFER.
int WriteBFFAttribs(BFF_FD* fd, const ATTRIBUTE* set);
// A block section (type 4): n floats (for text blocks 19 and 21, n bytes) and checksum.
int WriteBFFBlock(BFF_FD* fd, int code, int flag, const void* data, int n);
int WriteBFFEnd(BFF_FD* fd);
// The checksum of a block's data as the file stores it.
uint32_t BFFDataChecksum(const void* data, int n, bool text);
