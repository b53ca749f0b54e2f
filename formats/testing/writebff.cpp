// writebff.cpp - writing BFF files: header, sections, attribute blocks, data blocks,
// in the host's order or as a big-endian machine writes them.
#include "formats/testing/writebff.h"

#include <cstring>
#include <new>

#include "formats/byteorder.h"

// Allocates with nothrow, so it returns null when memory runs out. No cursor or file descriptor
// (file -1) is attached, and everything written goes to fd->out. For a big-endian writer, perm
// becomes 3,2,1,0; otherwise it is the identity 0,1,2,3.
BFF_FD* OpenBFFMemoryWriter(int bigEndian) {
    BFF_FD* fd = new (std::nothrow) BFF_FD();
    if (!fd) return nullptr;
    fd->c = BYTE_CURSOR{nullptr, 0, 0};
    fd->file = -1;
    fd->mode = 1;
    fd->blockCode = -1;
    // A writer's "swap" flags say how its fields differ from little-endian.
    fd->swap16 = fd->swap32 = bigEndian != 0;
    for (int i = 0; i < 4; i++) fd->perm[i] = bigEndian ? 3 - i : i;
    return fd;
}

// [SECTION] Fields
static void Put16(BFF_FD* fd, uint16_t v) {
    // A big-endian writer puts the high byte first. For example, 0x0201 becomes 02 01 instead of
    // 01 02.
    if (fd->swap16) {
        fd->out.push_back(uint8_t(v >> 8));
        fd->out.push_back(uint8_t(v));
    } else {
        fd->out.push_back(uint8_t(v));
        fd->out.push_back(uint8_t(v >> 8));
    }
}
// The value is laid out little-endian first and then read back through perm. With perm 3,2,1,0,
// the value 0x04030201 comes out as 04 03 02 01. The "& 3" keeps the index inside le[4].
static void Put32(BFF_FD* fd, uint32_t v) {
    uint8_t le[4];
    PutLE32(le, v);
    for (int i = 0; i < 4; i++) fd->out.push_back(le[fd->swap32 ? fd->perm[i] & 3 : i]);
}
// Floats ignore both swap flags and always go out in little-endian byte order.
static void PutF(BFF_FD* fd, float f) {
    uint8_t le[4];
    PutLEFloat(le, f);
    fd->out.insert(fd->out.end(), le, le + 4);
}

// For text, the checksum is the plain byte sum. Otherwise data holds n floats (4n bytes), and each
// float's little-endian 32-bit pattern is added with uint32_t wraparound, so the sum is the same
// on any host.
uint32_t BFFDataChecksum(const void* data, int n, bool text) {
    const uint8_t* p = static_cast<const uint8_t*>(data);
    uint32_t sum = 0;
    if (text) {
        for (int i = 0; i < n; i++) sum += p[i];
    } else {
        for (int i = 0; i < n; i++) {
            float f;
            memcpy(&f, p + 4 * size_t(i), 4);
            uint8_t le[4];
            PutLEFloat(le, f);
            sum += LE32(le);
        }
    }
    return sum;
}

// [SECTION] Sections
int WriteBFFHeader(BFF_FD* fd, const char* text, int version) {
    // Layout: the text without its terminator, 0x1A, 0xFF, the 16-bit mark 0x0201, the 32-bit mark
    // 0x04030201, a zero byte, then the 16-bit version. Both marks are written in the writer's
    // order, which lets a reader tell which order the file uses.
    fd->out.insert(fd->out.end(), text, text + strlen(text));
    fd->out.push_back(0x1A);
    fd->out.push_back(0xFF);
    Put16(fd, 0x0201);
    Put32(fd, 0x04030201);
    fd->out.push_back(0);
    Put16(fd, uint16_t(version));
    return FlushBFF(fd);
}

int WriteBFFSectionType(BFF_FD* fd, int type, float value) {
    Put16(fd, uint16_t(type));
    // Only layer sections carry a float (their z). Component and type-3 sections carry the value
    // truncated to 16 bits, and any other type carries no value.
    if (type == BFF_SEC_LAYER) PutF(fd, value);
    else if (type == BFF_SEC_COMPONENT || type == BFF_SEC_3) Put16(fd, uint16_t(value));
    return FlushBFF(fd);
}

int WriteBFFAttribs(BFF_FD* fd, const ATTRIBUTE* set) {
    std::vector<uint8_t> recs;
    int count = 0;
    // Id 0 is never written. Each record is id byte, length byte, value.
    for (int id = 1; id < ATTRIB_COUNT; id++) {
        if (!AttribPresent(set, id)) continue;
        const uint8_t* v = static_cast<const uint8_t*>(set[id].value);
        int type = AttribTbl[id].type;
        recs.push_back(uint8_t(id));
        if (type == ATTR_STRING) {
            size_t n = strlen(reinterpret_cast<const char*>(v));
            // A string's length byte counts its own count byte plus the characters (n + 1). The
            // characters go out without a terminator.
            recs.push_back(uint8_t(n + 1));
            recs.push_back(uint8_t(n));
            recs.insert(recs.end(), v, v + n);
        } else if (type == ATTR_FLOAT) {
            float f;
            memcpy(&f, v, 4);
            uint8_t le[4];
            PutLEFloat(le, f);
            recs.push_back(4);
            recs.insert(recs.end(), le, le + 4);
        } else {
            int size = AttribTypeSize(type);
            recs.push_back(uint8_t(size));
            // Integers in the writer's order, the way Put16 / Put32 place them.
            BFF_FD tmp;
            tmp.swap16 = fd->swap16;
            tmp.swap32 = fd->swap32;
            memcpy(tmp.perm, fd->perm, sizeof tmp.perm);
            if (size == 1) {
                tmp.out.push_back(v[0]);
            } else if (size == 2) {
                uint16_t s;
                memcpy(&s, v, 2);
                Put16(&tmp, s);
            } else {
                uint32_t l;
                memcpy(&l, v, 4);
                Put32(&tmp, l);
            }
            recs.insert(recs.end(), tmp.out.begin(), tmp.out.end());
        }
        count++;
    }
    // An empty set is just a zero 16-bit length, with no count and no checksum.
    if (count == 0) {
        Put16(fd, 0);
        return FlushBFF(fd);
    }
    // The length field covers the records plus the 2-byte count and the 1-byte checksum. An
    // oversized block is refused before anything is appended to fd->out.
    if (recs.size() + 3 > size_t(BFF_ATTR_BUFFER)) return 1;
    // The checksum is the record bytes summed modulo 256; the count and length are not included.
    uint8_t sum = 0;
    for (uint8_t b : recs) sum = uint8_t(sum + b);
    Put16(fd, uint16_t(recs.size() + 3));
    Put16(fd, uint16_t(count));
    fd->out.insert(fd->out.end(), recs.begin(), recs.end());
    fd->out.push_back(sum);
    return FlushBFF(fd);
}

// Layout: section type, code byte, flag byte, the 32-bit count n, the data, then the 32-bit
// checksum. The checksum is computed from the caller's data, not from the bytes written.
int WriteBFFBlock(BFF_FD* fd, int code, int flag, const void* data, int n) {
    bool text = IsBFFTextBlock(code);
    Put16(fd, BFF_SEC_BLOCK);
    fd->out.push_back(uint8_t(code));
    fd->out.push_back(uint8_t(flag));
    Put32(fd, uint32_t(n));
    const uint8_t* p = static_cast<const uint8_t*>(data);
    if (text) {
        fd->out.insert(fd->out.end(), p, p + n);
    } else {
        for (int i = 0; i < n; i++) {
            float f;
            memcpy(&f, p + 4 * size_t(i), 4);
            PutF(fd, f);
        }
    }
    Put32(fd, BFFDataChecksum(data, n, text));
    return FlushBFF(fd);
}

int WriteBFFEnd(BFF_FD* fd) {
    Put16(fd, BFF_END_SECTION);
    return FlushBFF(fd);
}
