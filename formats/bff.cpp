// bff.cpp - BFF build files: block names, descriptor, section readers, loading.
#include "formats/bff.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

#include "formats/byteorder.h"
#include "base/progress.h"
#include "formats/sli.h"
#include "base/tkerrors.h"
#include "base/units.h"

// [SECTION] Block names
static const char* const BffToBlockCodes[] = {
    "L",    "LB",   "NFUB", "NFDB", "FUB",  "FDB",  "NFUBC", "NFDBC", "FUBC", "FDBC",  "LH",  "NFDH",
    "NFDF", "NFUH", "NFUF", "FUH",  "FUF",  "FDH",  "FDF",   ">",     "@",    "LASER", "LBP",
};
// 23 names, so the valid codes run from 0 to 22 in the order of the array.
static const int BFF_CODES = int(sizeof BffToBlockCodes / sizeof BffToBlockCodes[0]);

// A code out of range gives an empty string rather than an index past the array.
static const char* BFFBlockName(int code) { return (code >= 0 && code < BFF_CODES) ? BffToBlockCodes[code] : ""; }

// name must hold the longest entry, "LASER", with its NUL (6 bytes); an unknown code writes only a
// NUL.
void GetBFFBlockName(int code, char* name) { strcpy(name, BFFBlockName(code)); }

// Exact, case-sensitive match on the first equal name; for example "FUB" gives 4, and null or an
// unknown name gives -1.
int GetBFFBlockCodeFromName(const char* name) {
    if (!name) return -1;
    for (int i = 0; i < BFF_CODES; i++)
        if (strcmp(BffToBlockCodes[i], name) == 0) return i;
    return -1;
}

// Translates through the shared block name. A negative SLI code is passed back unchanged, and an
// SLI code with no name, or a name missing from the BFF list, gives -1.
int GetBFFBlockCode(int sliCode) {
    if (sliCode < 0) return sliCode;
    const char* name = SLIBlockName(sliCode);
    return name[0] ? GetBFFBlockCodeFromName(name) : -1;
}

// [SECTION] Descriptor
static BFF_FD* NewBFFFD(int mode) {
    // nothrow new gives null instead of throwing when memory runs out, and the
    // value-initialisation leaves the swap flags false and the buffers empty.
    BFF_FD* fd = new (std::nothrow) BFF_FD();
    if (!fd) return nullptr;
    // An empty cursor and file -1 mark a descriptor with nothing open, so FlushBFF and CloseBFF
    // skip write and close on it.
    fd->c = BYTE_CURSOR{nullptr, 0, 0};
    fd->file = -1;
    fd->mode = mode;
    fd->blockCode = -1;
    // The identity permutation leaves 32-bit fields in file order until ReadBFFHeader sets the
    // real one.
    for (int i = 0; i < 4; i++) fd->perm[i] = i;
    return fd;
}

BFF_FD* OpenBFF(const char* name, int mode) {
    // Only 0 (read) and 1 (write) are accepted.
    if (mode != 0 && mode != 1) {
        EMF_REPORT(ERR_BFF_MODE, name);
        return nullptr;
    }
    std::string path = WithFileExtension(name, ".bff");
    char detail[600];
    BFF_FD* fd = NewBFFFD(mode);
    if (!fd) return nullptr;
    if (mode == 0) {
        // In read mode the whole file is loaded into fd->image and every later read walks that
        // memory through the cursor. err is an errno value, given to strerror. The path is cut to
        // 500 characters so that the detail fits its 600-byte buffer.
        int err = ReadFileImage(path.c_str(), &fd->image);
        if (err) {
            snprintf(detail, sizeof detail, "%.500s: %s", path.c_str(), strerror(err));
            EMF_REPORT(ERR_BFF_OPENREAD, detail);
            delete fd;
            return nullptr;
        }
        fd->c = BYTE_CURSOR{fd->image.data(), fd->image.size(), 0};
    } else {
        // In write mode an existing file is truncated; nothing reaches it until FlushBFF writes
        // the out buffer.
        fd->file = open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0666);
        if (fd->file < 0) {
            snprintf(detail, sizeof detail, "%.500s: %s", path.c_str(), strerror(errno));
            EMF_REPORT(ERR_BFF_OPENWRITE, detail);
            delete fd;
            return nullptr;
        }
    }
    return fd;
}

// The descriptor does not copy data: the caller's buffer must outlive it. It is a read descriptor
// with no file, so closing it only deletes the struct.
BFF_FD* OpenBFFMemory(const uint8_t* data, size_t size) {
    BFF_FD* fd = NewBFFFD(0);
    if (fd) fd->c = BYTE_CURSOR{data, size, 0};
    return fd;
}

int FlushBFF(BFF_FD* fd) {
    // Read and memory descriptors have no file, so there is nothing to write and the result is
    // success.
    if (fd->file < 0) return 0;
    size_t done = 0;
    while (done < fd->out.size()) {
        ssize_t n = write(fd->file, fd->out.data() + done, fd->out.size() - done);
        // A write interrupted by a signal is retried; a short write loops for the rest.
        if (n < 0 && errno == EINTR) continue;
        // A failure or a zero-byte write returns 1 and leaves out as it is, so the unwritten bytes
        // are not lost from the buffer.
        if (n <= 0) return 1;
        done += size_t(n);
    }
    fd->out.clear();
    return 0;
}

int CloseBFF(BFF_FD* fd) {
    if (!fd) return 0;
    int r = 0;
    // Write mode flushes before closing, and a failed close also gives 1. fd is deleted on every
    // path, so the caller must not use it afterwards.
    if (fd->mode == 1) r = FlushBFF(fd);
    if (fd->file >= 0 && close(fd->file) != 0) r = 1;
    delete fd;
    return r;
}

// [SECTION] Fields in the file's order
static bool Take16(BFF_FD* fd, uint16_t* v) {
    // Reads the two bytes in host order and swaps them when the file's short order differs; for
    // example, bytes 01 02 read as 0x0201 on a little-endian host become 0x0102 after the swap.
    if (!CursorTake(&fd->c, v, 2)) return false;
    if (fd->swap16) *v = uint16_t((*v >> 8) | (*v << 8));
    return true;
}

static uint32_t Order32(const BFF_FD* fd, const uint8_t* p) {
    uint8_t out[4];
    // When the file's long order differs, each host byte i is taken from file byte perm[i]; the
    // mask keeps the index within the four bytes.
    for (int i = 0; i < 4; i++) out[i] = fd->swap32 ? p[fd->perm[i] & 3] : p[i];
    uint32_t v;
    memcpy(&v, out, 4);
    return v;
}

static bool Take32(BFF_FD* fd, uint32_t* v) {
    // The length is checked before the read, so on a short file the cursor stays where it was.
    if (CursorLeft(&fd->c) < 4) return false;
    *v = Order32(fd, fd->c.data + fd->c.pos);
    fd->c.pos += 4;
    return true;
}

static bool TakeFloat(BFF_FD* fd, float* v) {
    if (CursorLeft(&fd->c) < 4) return false;
    *v = LEFloat(fd->c.data + fd->c.pos);
    fd->c.pos += 4;
    return true;
}

// [SECTION] Header and sections
int ReadBFFHeader(BFF_FD* fd, std::string* text) {
    text->clear();
    fd->headerRead = false;
    BYTE_CURSOR* c = &fd->c;
    // The end of the header text is only searched for within the first BFF_HEADER_SEARCH bytes, or
    // fewer when the data is shorter.
    size_t n = CursorLeft(c) < size_t(BFF_HEADER_SEARCH) ? CursorLeft(c) : size_t(BFF_HEADER_SEARCH);
    if (n == 0) {
        EMF_REPORT(ERR_BFF_HEADER, "empty file");
        return 1;
    }
    const uint8_t* p = c->data + c->pos;
    size_t end = n;
    // i + 1 < n keeps both marker bytes inside the searched window.
    for (size_t i = 0; i + 1 < n; i++)
        if (p[i] == 0x1A && p[i + 1] == 0xFF) {
            end = i;
            break;
        }
    // end still equal to n means no 0x1A 0xFF pair was found in the window.
    if (end == n) {
        EMF_REPORT(ERR_BFF_HEADER, "no end of header");
        return 1;
    }
    // The text excludes the marker, and the cursor then moves past the text and both marker bytes.
    text->assign(reinterpret_cast<const char*>(p), end);
    c->pos += end + 2;
    uint8_t mark[7];
    // The check also requires the two bytes of the version, so the Take16 below cannot fail.
    if (!CursorTake(c, mark, 7) || CursorLeft(c) < 2) {
        EMF_REPORT(ERR_BFF_HEADER, "byte order mark or version missing");
        return 1;
    }
    int16_t m16;
    int32_t m32;
    memcpy(&m16, mark, 2);
    memcpy(&m32, mark + 2, 4);
    // The marks are given to DetermineByteOrdering, and what SwapShorts, SwapLongs and
    // FileToHost32 then report is copied into fd; all later field reads use fd's copy.
    DetermineByteOrdering(m16, m32);
    fd->swap16 = SwapShorts() != 0;
    fd->swap32 = SwapLongs() != 0;
    for (int i = 0; i < 4; i++) fd->perm[i] = FileToHost32(i);
    uint16_t version;
    Take16(fd, &version);
    // headerRead is set before the version check, so a version mismatch returns 1 but still lets
    // LoadBFFFromMemory read the sections. The versions are shown divided by 100, so a file value
    // of 150 prints as 1.50.
    fd->headerRead = true;
    if (version != BFF_VERSION) {
        char detail[80];
        snprintf(detail, sizeof detail, "file = %3.2f, program = %3.2f", version / 100.0, BFF_VERSION / 100.0);
        EMF_REPORT(ERR_BFF_VERSION, detail);
        return 1;
    }
    return 0;
}

int ReadBFFSectionType(BFF_FD* fd, float* value) {
    uint16_t type;
    *value = 0.0f;
    // Running out of data gives BFF_END_SECTION, so a truncated file ends the section loop the
    // same way as a clean end.
    if (!Take16(fd, &type)) return BFF_END_SECTION;
    if (type == BFF_SEC_LAYER) {
        if (!TakeFloat(fd, value)) return BFF_END_SECTION;
    } else if (type == BFF_SEC_COMPONENT || type == BFF_SEC_3) {
        uint16_t number;
        if (!Take16(fd, &number)) return BFF_END_SECTION;
        *value = float(number);
    }
    return type;
}

// Stores one record's value; 0, or 1 after a report.
static int StoreAttrib(BFF_FD* fd, ATTRIBUTE* set, int id, const uint8_t* v, int len) {
    char detail[96];
    // The id comes from a single byte, so it can reach 255 while the table holds 228 entries.
    if (id >= ATTRIB_COUNT) {
        snprintf(detail, sizeof detail, "id = %d [%d]", id, ATTRIB_COUNT);
        EMF_REPORT(ERR_BFF_ATTRID, detail);
        return 1;
    }
    // Skip records are accepted and dropped without being stored or marked present.
    if (id == 0) return 0;
    int type = AttribTbl[id].type;
    if (type < ATTR_SKIP || type > ATTR_FLOAT) {
        snprintf(detail, sizeof detail, "= %d", type);
        EMF_REPORT(ERR_BFF_ATTRTYPE, detail);
        return 1;
    }
    // A string record's length includes its length byte, so "abc" arrives as len 4 with v[0] = 3;
    // an empty record (len 0) wants 1 and is refused. A string longer than 80 characters is
    // refused because its slot holds at most 80 and a NUL.
    int want = type == ATTR_STRING ? (len > 0 ? v[0] + 1 : 1) : AttribTypeSize(type);
    if (len != want || (type == ATTR_STRING && v[0] > ATTR_STRING_MAX)) {
        snprintf(detail, sizeof detail, "id = %d, filelen = %d, type len=%d", id, len, want);
        EMF_REPORT(ERR_BFF_ATTRLEN, detail);
        return 1;
    }
    void* dst = set[id].value;
    // Each value is stored in host form: shorts and longs in the file's order as set by the
    // header, floats little-endian, chars as they are.
    switch (type) {
    case ATTR_SKIP:
    case ATTR_CHAR: memcpy(dst, v, 1); break;
    case ATTR_SHORT: {
        uint16_t s;
        memcpy(&s, v, 2);
        if (fd->swap16) s = uint16_t((s >> 8) | (s << 8));
        memcpy(dst, &s, 2);
        break;
    }
    case ATTR_LONG: {
        uint32_t l = Order32(fd, v);
        memcpy(dst, &l, 4);
        break;
    }
    case ATTR_FLOAT: {
        float f = LEFloat(v);
        memcpy(dst, &f, 4);
        break;
    }
    case ATTR_STRING:
        memcpy(dst, v + 1, v[0]);
        static_cast<char*>(dst)[v[0]] = '\0';
        break;
    }
    set[id].flags |= ATTRIB_PRESENT;
    return 0;
}

// The id is looked up once. When HPROPDIR is absent its byte is set to 1 without marking it
// present, so each later section gets the default again until a record supplies a value, which
// then stays present in the shared set.
static void DefaultPropDir(ATTRIBUTE* set) {
    static const int hpropdir = AttribId("HPROPDIR");
    if (!AttribPresent(set, hpropdir)) *static_cast<uint8_t*>(set[hpropdir].value) = 1;
}

// The block is a 2-byte length, then len bytes holding a 2-byte record count, the records (id
// byte, length byte, value) and a final checksum byte. Every return after a length has been read
// applies the HPROPDIR default.
int ReadBFFAttribs(BFF_FD* fd, ATTRIBUTE* set) {
    char detail[96];
    BYTE_CURSOR* c = &fd->c;
    uint16_t len;
    if (!Take16(fd, &len)) {
        snprintf(detail, sizeof detail, "read returns %d, errno = %d", int(CursorLeft(c)), 0);
        EMF_REPORT(ERR_BFF_DATA1, detail);
        // With no length to read, the cursor is moved to the end so the caller's next section read
        // finds no data and stops.
        c->pos = c->size;
        return 1;
    }
    if (len == 0) {
        DefaultPropDir(set);
        return 0;
    }
    if (len > BFF_ATTR_BUFFER) {
        EMF_REPORT(ERR_BFF_ATTRSIZE, nullptr);
        // A block too big for attrBuf is skipped whole, or up to the end of the data, so the next
        // section read starts after it.
        c->pos += CursorLeft(c) < len ? CursorLeft(c) : len;
        DefaultPropDir(set);
        return 1;
    }
    if (CursorLeft(c) < len) {
        snprintf(detail, sizeof detail, "read returns %d, errno = %d", int(CursorLeft(c)), 0);
        EMF_REPORT(ERR_BFF_DATA1, detail);
        c->pos = c->size;
        DefaultPropDir(set);
        return 1;
    }
    uint8_t* buf = fd->attrBuf;
    CursorTake(c, buf, len);
    // The count (2 bytes) and the checksum (1 byte) need room before any record.
    if (len < 3) {
        snprintf(detail, sizeof detail, "read returns %d, errno = %d", int(len), 0);
        EMF_REPORT(ERR_BFF_DATA1, detail);
        DefaultPropDir(set);
        return 1;
    }
    // The checksum is the byte sum modulo 256 of the records alone, without the count. For
    // example, one float record 05 04 00 00 80 3F (id 5, value 1.0) sums to 0xC8.
    const int recEnd = len - 1;
    uint8_t sum = 0;
    for (int i = 2; i < recEnd; i++) sum = uint8_t(sum + buf[i]);
    // On a checksum mismatch nothing from this block is stored.
    if (sum != buf[recEnd]) {
        snprintf(detail, sizeof detail, "file = %lu, computed = %lu", (unsigned long)buf[recEnd],
                 (unsigned long)sum);
        EMF_REPORT(ERR_BFF_ATTRSUM, detail);
        DefaultPropDir(set);
        return 1;
    }
    uint16_t count;
    memcpy(&count, buf, 2);
    if (fd->swap16) count = uint16_t((count >> 8) | (count << 8));
    int result = 0;
    int p = 2;
    // The loop stops after count records or when the record area is used up, whichever comes
    // first, so a count larger than the records present ends quietly at recEnd.
    for (int r = 0; r < count && p < recEnd; r++) {
        // A single remaining byte cannot hold both the id and the length.
        if (recEnd - p < 2) {
            snprintf(detail, sizeof detail, "id = %d, filelen = %d, type len=%d", int(buf[p]), recEnd - p, 2);
            EMF_REPORT(ERR_BFF_ATTRLEN, detail);
            result = 1;
            break;
        }
        int id = buf[p], vlen = buf[p + 1];
        if (vlen > recEnd - p - 2) {  // the value runs past the block: nothing after it can be trusted
            int want = id < ATTRIB_COUNT ? AttribTypeSize(AttribTbl[id].type) : 0;
            snprintf(detail, sizeof detail, "id = %d, filelen = %d, type len=%d", id, vlen, want);
            EMF_REPORT(ERR_BFF_ATTRLEN, detail);
            result = 1;
            break;
        }
        // A record StoreAttrib refuses is reported and passed over by its stated length; the
        // records after it are still stored, and the result becomes 1.
        if (StoreAttrib(fd, set, id, buf + p + 2, vlen)) result = 1;
        p += 2 + vlen;
    }
    DefaultPropDir(set);
    return result;
}

static int ReadBFFBlockHeader(BFF_FD* fd, char* flag, int* count, ATTRIBUTE* /*set*/) {
    uint8_t head[2];
    uint32_t n;
    *count = 0;
    // The block header is a code byte, a flag byte and a 32-bit count of values.
    if (!CursorTake(&fd->c, head, 2) || !Take32(fd, &n)) return -1;
    int code = head[0];
    *flag = char(head[1]);
    // The count is in bytes for text blocks and in 4-byte values for all others.
    size_t unit = IsBFFTextBlock(code) ? 1 : 4;
    size_t left = CursorLeft(&fd->c);
    // The data and its checksum must be in the file; the count must fit an int.
    if (left < 4 || n > (left - 4) / unit || n > uint32_t(INT_MAX)) {
        char detail[96];
        snprintf(detail, sizeof detail, "read returns %d, errno = %d", int(left < INT_MAX ? left : INT_MAX), 0);
        EMF_REPORT(ERR_BFF_DATA2, detail);
        fd->c.pos = fd->c.size;
        return -1;
    }
    // This is the block state ReadBFFBlockData works through: the values still to come and their
    // running checksum.
    fd->blockCode = code;
    fd->left = long(n);
    fd->checksum = 0;
    *count = int(n);
    return code;
}

static int ReadBFFBlockData(BFF_FD* fd, float* buf, int count) {
    if (fd->blockCode < 0 || count < 0) return 0;
    bool text = IsBFFTextBlock(fd->blockCode);
    size_t unit = text ? 1 : 4;
    // Reads at most count values, limited by what is left of the block and then by what is left of
    // the data.
    long n = count < fd->left ? count : fd->left;
    if (CursorLeft(&fd->c) < size_t(n) * unit) n = long(CursorLeft(&fd->c) / unit);
    const uint8_t* p = fd->c.data + fd->c.pos;
    if (text) {
        // Text goes into the float buffer as raw bytes, so the buffer must hold at least n bytes.
        if (n > 0) memcpy(buf, p, size_t(n));
        for (long i = 0; i < n; i++) fd->checksum += p[i];
    } else {
        for (long i = 0; i < n; i++) {
            // The checksum sums the raw little-endian 32-bit words of a numeric block, or the
            // bytes of a text block.
            fd->checksum += LE32(p + 4 * i);
            buf[i] = LEFloat(p + 4 * i);
        }
    }
    fd->c.pos += size_t(n) * unit;
    fd->left -= n;
    // Once the block is used up, its stored checksum is read and compared. A mismatch is only
    // reported, and the data already read is kept. blockCode returns to -1, so further calls
    // return 0 until the next block header.
    if (fd->left == 0) {
        uint32_t stored;
        if (!Take32(fd, &stored)) {
            EMF_REPORT(ERR_BFF_DATA2, "read returns 0, errno = 0");
        } else if (stored != fd->checksum) {
            char detail[96];
            snprintf(detail, sizeof detail, "file = 0x%lx, comp = 0x%lx, offset = %ld", (unsigned long)stored,
                     (unsigned long)fd->checksum, long(fd->c.pos));
            EMF_REPORT(ERR_BFF_DATASUM, detail);
        }
        fd->blockCode = -1;
    }
    return int(n);
}

// [SECTION] Loading
static void ReportNonFinite(const char* name, const char* what, int layer) {
    char detail[600];
    // The layer number is added only when it is positive; part-extent reports pass 0.
    if (layer > 0) snprintf(detail, sizeof detail, "%s, %s of layer %d", name, what, layer);
    else snprintf(detail, sizeof detail, "%s, %s", name, what);
    EMF_REPORT(ERR_BFF_NONFINITE, detail);
}

// Extents and units of the object from a part section's attributes; 1 (reported)
// when an extent is not a finite number, and then nothing changes.
static int TakePartAttributes(BFF_OBJ* obj, const ATTRIBUTE* set, const char* name) {
    // The ids are looked up once. Only the six extents are checked for finite values, not TOMILS.
    static const int ids[7] = {AttribId("PMINX"), AttribId("PMAXX"), AttribId("PMINY"), AttribId("PMAXY"),
                               AttribId("PMINZ"), AttribId("PMAXZ"), AttribId("TOMILS")};
    for (int i = 0; i < 6; i++)
        if (!std::isfinite(AttribFloat(set, ids[i]))) {
            ReportNonFinite(name, (std::string("part extent ") + AttribTbl[ids[i]].name).c_str(), 0);
            return 1;
        }
    EXTENTS& e = obj->head.extents;
    e.xmin = AttribFloat(set, ids[0]);
    e.xmax = AttribFloat(set, ids[1]);
    e.ymin = AttribFloat(set, ids[2]);
    e.ymax = AttribFloat(set, ids[3]);
    e.zmin = AttribFloat(set, ids[4]);
    e.zmax = AttribFloat(set, ids[5]);
    // initialExtents keeps the extents as loaded.
    obj->head.initialExtents = e;
    char units[4];
    // A TOMILS value above 100 selects inches and anything else, including an absent 0, selects
    // millimetres; for example 250 gives "in" and 100 gives "mm". The choice also becomes the unit
    // table and default unit.
    snprintf(units, sizeof units, "%s", AttribFloat(set, ids[6]) > 100.0f ? "in" : "mm");
    snprintf(obj->head.units, sizeof obj->head.units, "%s", units);
    SetUnitTbl(units);
    SetDefaultUnit(units);
    return 0;
}

static int ReadBlockSection(BFF_FD* fd, BFF_OBJ* obj, ATTRIBUTE* set, float z, int number) {
    char flag;
    int n;
    int code = ReadBFFBlockHeader(fd, &flag, &n, set);
    // Only a block header that cannot be read returns 1; short data and checksum errors within the
    // block still add an entry.
    if (code < 0) return 1;
    BFF_ENTRY e;
    // A flag byte of 1 is kept by adding BFF_FLAGGED to the stored code. Each entry is tagged with
    // the current layer z and component number.
    e.code = uint16_t(code + (flag == 1 ? BFF_FLAGGED : 0));
    e.z = z;
    e.number = uint16_t(number);
    if (IsBFFTextBlock(code)) {  // text is checked but not kept
        // The buffer is sized in floats that together hold n bytes; for example 10 bytes need 3
        // floats.
        std::vector<float> bytes((size_t(n) + 3) / 4);
        ReadBFFBlockData(fd, bytes.data(), n);
        e.count = 0;
    } else {
        e.data.resize(size_t(n));
        e.count = ReadBFFBlockData(fd, e.data.data(), n);
        // Shrinks the data to the values actually read when the file ran out early.
        e.data.resize(size_t(e.count));
    }
    obj->entries.push_back(std::move(e));
    return 0;
}

int LoadBFFFromMemory(const uint8_t* data, size_t size, BFF_OBJ* obj, WINDOW* progressParent,
                      const char* name) {
    if (!name) name = "";
    // One set serves every section and is never cleared, so a value read in one section stays
    // present in later ones until another record overwrites it.
    ATTRIBUTE* set = AllocAttribArray();
    BFF_FD* fd = OpenBFFMemory(data, size);
    if (!set || !fd) {
        FreeAttribArray(set);
        CloseBFF(fd);
        EMF_REPORT(ERR_VIEW_NOMEM, name);
        return 1;
    }
    READ_PROGRESS rp;
    ReadProgressOpen(&rp, progressParent, name, long(size), 50, 500);
    std::string text;
    // The return value is not used: headerRead alone decides whether the sections can be read.
    ReadBFFHeader(fd, &text);
    // Without a header nothing of the file can be read: the load fails (a version
    // problem has been reported and the sections are read all the same).
    int result = fd->headerRead ? 0 : 1;
    int cancelled = 0;
    // Growth of the entries and their data may throw bad_alloc, which is reported as out of memory
    // and fails the load.
    try {
        obj->entries.clear();
        obj->entries.reserve(500);
        obj->layerCount = 0;
        float z = 0.0f;
        int number = 0;
        while (fd->headerRead && !(cancelled = ReadProgressCancelled(&rp))) {
            float value;
            // The offset where the section starts, kept for the message about an unknown section
            // type.
            const size_t at = fd->c.pos;
            int type = ReadBFFSectionType(fd, &value);
            if (type == BFF_SEC_PART) {
                ReadBFFAttribs(fd, set);
                if ((result = TakePartAttributes(obj, set, name))) break;
            } else if (type == BFF_SEC_COMPONENT || type == BFF_SEC_3) {
                number = int(value);
                ReadBFFAttribs(fd, set);
            } else if (type == BFF_SEC_LAYER) {
                z = value;
                // The layer is counted before its z is checked, so the report names the layer that
                // carried the bad value.
                obj->layerCount++;
                if (!std::isfinite(z)) {
                    ReportNonFinite(name, "z", obj->layerCount);
                    result = 1;
                    break;
                }
                ReadBFFAttribs(fd, set);
            } else if (type == BFF_SEC_BLOCK) {
                // A block header that cannot be read ends the load and leaves result as it was.
                if (ReadBlockSection(fd, obj, set, z, number)) break;
                const std::vector<float>& data = obj->entries.back().data;
                for (float v : data)
                    if (!std::isfinite(v)) {
                        ReportNonFinite(name, "vector data", obj->layerCount);
                        result = 1;
                        // This break leaves only the scan of values; the check below leaves the
                        // section loop.
                        break;
                    }
                if (result) break;
            } else if (type == BFF_END_SECTION) {
                break;
            } else {
                char detail[600];
                snprintf(detail, sizeof detail, "%.500s: section type %d at byte %zu", name, type, at);
                EMF_REPORT(ERR_BFF_SECTION, detail);
                break;
            }
            ReadProgressUpdate(&rp, long(fd->c.pos));
        }
        // The marks are reset on every path that does not throw, including a load stopped early.
        ResetSlicedMarks(&obj->head);
    } catch (const std::bad_alloc&) {
        EMF_REPORT(ERR_VIEW_NOMEM, name);
        result = 1;
    }
    // The layer range is set to the full z extent as read, on success or failure alike.
    obj->sel.layerZMin = obj->head.extents.zmin;
    obj->sel.layerZMax = obj->head.extents.zmax;
    CloseBFF(fd);
    FreeAttribArray(set);
    ReadProgressClose(&rp);
    // Any error gives that result; otherwise a cancel gives 1, and only a load that was neither
    // failed nor cancelled gives 0.
    return result ? result : (cancelled ? 1 : 0);
}

int LoadBFFObj(const char* name, BFF_OBJ* obj, WINDOW* progressParent) {
    std::string path = WithFileExtension(name, ".bff");
    BFF_FD* fd = OpenBFF(name, 0);  // reports why it cannot
    if (!fd) return 1;
    // The path is recorded before the load, so it stays set even when the load fails.
    obj->path = path;
    // The file image belongs to fd and is freed by CloseBFF below; the entries hold their own
    // copies of the data.
    int r = LoadBFFFromMemory(fd->image.data(), fd->image.size(), obj, progressParent, path.c_str());
    CloseBFF(fd);
    return r;
}
