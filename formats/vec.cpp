// vec.cpp - VEC vector files: reader, loading into a VEC object, bounds, encoder.
#include "formats/vec.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "formats/byteorder.h"
#include "formats/sli.h"

// Declared ahead because the loader calls it.
static void BoundVECObj(VEC_OBJ* obj);

// Number of live descriptors: NewVECFD adds one, CloseBinaryVEC takes one away. Tests check that
// these balance.
std::atomic<int> openVECCount{0};

// [SECTION] Codes
int mapVECtoSLI(int vecCode) {
    // Indexed by VEC code, giving the SLI code the rest of the reader works with.
    static const int table[13] = {
        SLI_L,    // 0 (not written by producers; read as a layer record)
        SLI_L,    // 1
        SLI_LB,   // 2
        SLI_LH,   // 3
        SLI_FUF,  // 4
        SLI_NFUB, // 5
        SLI_NFUF, // 6
        SLI_FDF,  // 7
        SLI_NFDB, // 8
        SLI_NFDH, // 9
        SLI_NFDF, // 10
        SLI_FUB,  // 11
        SLI_FDB,  // 12
    };
    // Codes outside 0..12 pass through unchanged. The reader then leaves codes 32 and up unwanted
    // whatever the mask.
    return (vecCode >= 0 && vecCode <= 12) ? table[vecCode] : vecCode;
}

static const char* EndText() { return "unexpected end of file"; }

// A record that runs past the end of the file ends the reading (a warning: the
// records before it are kept). at is where the record starts.
static void ReportCut(const BVEC_FD* fd, const char* what, size_t at) {
    char detail[700];
    // The name is capped at 500 characters so the detail fits the buffer, and the separator is
    // left out for an empty name. For example: "t.v: the layer number cut short at byte 25".
    snprintf(detail, sizeof detail, "%.500s%s%s cut short at byte %zu", fd->name.c_str(),
             fd->name.empty() ? "" : ": ", what, at);
    EMF_REPORT(ERR_VEC_CUT, detail);
}

// [SECTION] Descriptor
static BVEC_FD* NewVECFD() {
    BVEC_FD* fd = new (std::nothrow) BVEC_FD();
    // The caller sees null; LoadVECFromMemory reports it as out of memory.
    if (!fd) return nullptr;
    fd->c = BYTE_CURSOR{nullptr, 0, 0};
    // -1 means no vector record has been delivered yet.
    fd->contCode = -1;
    fd->delivered = 0;
    openVECCount++;
    // VEC files carry no mark: their fields are little-endian. The shared flags are
    // set as for a little-endian mark, whatever the host.
    int16_t m16;
    int32_t m32;
    memcpy(&m16, lowFirst16, 2);
    memcpy(&m32, lowFirst32, 4);
    DetermineByteOrdering(m16, m32);
    return fd;
}

BVEC_FD* OpenBinaryVECMemory(const uint8_t* data, size_t size) {
    BVEC_FD* fd = NewVECFD();
    // The cursor refers to data, so data must stay valid until the descriptor is closed.
    if (fd) fd->c = BYTE_CURSOR{data, size, 0};
    return fd;
}

void CloseBinaryVEC(BVEC_FD* fd) {
    // A null descriptor is accepted, and the counter is left alone.
    if (!fd) return;
    openVECCount--;
    delete fd;
}

// 1, or -1 (no token) and -2 (not 0) after a report naming the file.
static int ReadBinaryVECHeader(BVEC_FD* fd, const char* name) {
    uint8_t token;
    // The only header is one token byte, which must be 0.
    if (!CursorTake(&fd->c, &token, 1)) {
        EMF_REPORT(ERR_VEC_TOKEN, (std::string(name) + ": " + EndText()).c_str());
        return -1;
    }
    if (token != 0) {
        EMF_REPORT(ERR_VEC_NOTVEC, name);
        return -2;
    }
    return 1;
}

// [SECTION] Records
int ReadBinaryVECBlock(BVEC_FD* fd, uint8_t* mergeSet, uint16_t* layer, int* count,
                       std::vector<uint16_t>* data, uint32_t mask) {
    // Record layout: code byte, merge-set byte, 16-bit layer, 32-bit count, then 4 values of 16
    // bits per vector (8 bytes), all little-endian. The function returns the SLI code of the next
    // wanted record, or -1 at the end or on a cut.
    BYTE_CURSOR* c = &fd->c;
    for (;;) {
        *count = 0;
        const size_t at = c->pos;
        uint8_t raw;
        // Running out exactly at a record boundary is the normal end, with no report.
        if (!CursorTake(c, &raw, 1)) return -1;
        int code = mapVECtoSLI(raw);
        // Bit code of mask selects the wanted SLI codes.
        bool wanted = code < 32 && ((mask >> code) & 1u);
        if (!CursorTake(c, mergeSet, 1)) {
            ReportCut(fd, "the merge set number", at);
            return -1;
        }
        if (CursorLeft(c) < 2) {
            ReportCut(fd, "the layer number", at);
            return -1;
        }
        *layer = LE16(c->data + c->pos);
        c->pos += 2;
        if (CursorLeft(c) < 4) {
            ReportCut(fd, code == SLI_L ? "the layer record's count" : "the vector count", at);
            return -1;
        }
        uint32_t n = LE32(c->data + c->pos);
        c->pos += 4;
        // Layer records carry no values, so n is not used to skip anything here.
        if (code == SLI_L) {
            if (wanted) return SLI_L;
            continue;
        }
        // The vectors must be in the file, and their value count must fit an int.
        if (n > CursorLeft(c) / 8 || n > uint32_t(INT_MAX / 4)) {
            char what[64];
            snprintf(what, sizeof what, "a record of %lu vectors", (unsigned long)n);
            ReportCut(fd, what, at);
            return -1;
        }
        if (!wanted) {
            c->pos += size_t(n) * 8;
            continue;
        }
        try {
            // May throw for a very large record, which is then reported as out of memory.
            data->resize(size_t(n) * 4);
        } catch (const std::bad_alloc&) {
            char detail[600];
            snprintf(detail, sizeof detail, "%.500s: %llu bytes for the record at byte %zu", fd->name.c_str(),
                     8ULL * n, at);
            EMF_REPORT(ERR_VEC_NOMEM, detail);
            return -1;
        }
        for (size_t i = 0; i < size_t(n) * 4; i++) (*data)[i] = LE16(c->data + c->pos + 2 * i);
        c->pos += size_t(n) * 8;
        // delivered totals the values of consecutive records with the same code and restarts when
        // the code changes.
        if (fd->contCode != code) fd->delivered = 0;
        fd->delivered += long(n) * 4;
        fd->contCode = code;
        *count = int(n) * 4;
        return code;
    }
}

// [SECTION] Loading
int LoadVECFromMemory(const uint8_t* data, size_t size, VEC_OBJ* obj, WINDOW* progressParent,
                      const char* name) {
    // A null name is treated as empty.
    if (!name) name = "";
    BVEC_FD* fd = OpenBinaryVECMemory(data, size);
    if (!fd) {
        EMF_REPORT(ERR_VEC_NOMEM, name);
        return 1;
    }
    // Header reports use the name argument, since fd->name is set only after the header passes. A
    // failed header leaves obj untouched.
    if (ReadBinaryVECHeader(fd, name) < 0) {
        CloseBinaryVEC(fd);
        return 1;
    }
    fd->name = name;
    READ_PROGRESS rp;
    ReadProgressOpen(&rp, progressParent, name, long(size), 50, 500);
    int cancelled = 0, result = 0;
    try {
        obj->entries.clear();
        obj->entries.reserve(500);
        obj->layerCount = 0;
        // Vector records that come before any layer record get layer 65535.
        uint16_t current = 65535;
        std::vector<uint16_t> values;
        while (!(cancelled = ReadProgressCancelled(&rp))) {
            uint8_t merge;
            uint16_t layer;
            int count;
            int code = ReadBinaryVECBlock(fd, &merge, &layer, &count, &values, 0xFFFFFFFFu);
            // A clean end, a cut record and a failed allocation all stop here. Entries already
            // read stay.
            if (code < 0) break;
            ReadProgressUpdate(&rp, long(fd->c.pos));
            if (code == SLI_L) {
                current = layer;
                obj->layerCount++;
            } else if (IsSLIVectorCode(code)) {
                VEC_ENTRY e;
                e.type = uint16_t(code);
                e.mergeSet = merge;
                e.layer = current;
                e.count = count;
                // The value buffer moves into the entry; clearing values makes the next record
                // fill an empty vector.
                e.data.swap(values);
                obj->entries.push_back(std::move(e));
                values.clear();
            }
        }
        ResetSlicedMarks(&obj->head);
    } catch (const std::bad_alloc&) {
        EMF_REPORT(ERR_VEC_NOMEM, name);
        result = 1;
    }
    // Bounds and the z selection are computed even after a cancel, a cut or a failed allocation.
    CloseBinaryVEC(fd);
    BoundVECObj(obj);
    obj->sel.layerZMin = obj->zLow;
    obj->sel.layerZMax = obj->zHigh;
    ReadProgressClose(&rp);
    // Out of memory gives 1 first, then a cancel gives 1. A cut record still gives 0.
    return result ? result : (cancelled ? 1 : 0);
}

int LoadVECObj(const char* name, VEC_OBJ* obj, WINDOW* progressParent) {
    // ".v" is the producers' extension; a name given as ".vec" is opened as named.
    std::string path = HasFileExtension(name, ".vec") ? std::string(name) : WithFileExtension(name, ".v");
    std::vector<uint8_t> image;
    if (int err = ReadFileImage(path.c_str(), &image)) {
        std::string detail = path + ": " + strerror(err);
        // The error number from reading the file selects between out of memory and a failed open.
        EMF_REPORT(err == ENOMEM ? ERR_VEC_NOMEM : ERR_VEC_OPEN, detail.c_str());
        return 1;
    }
    // Set before parsing, so the path is kept even when the load fails.
    obj->path = path;
    return LoadVECFromMemory(image.data(), image.size(), obj, progressParent, path.c_str());
}

static void BoundVECObj(VEC_OBJ* obj) {
    // The extents come from the border entries only, and the z limits are copied from them.
    obj->head.extents = BoundBorderEntries(obj->entries);
    obj->zLow = obj->head.extents.zmin;
    obj->zHigh = obj->head.extents.zmax;
}

// [SECTION] Encoder
void PutVECToken(std::vector<uint8_t>* out) { out->push_back(0); }

void PutVECRecord(std::vector<uint8_t>* out, int vecCode, int mergeSet, int layer, const uint16_t* values,
                  size_t vectors) {
    // Layer codes are written with count 0, and their values are ignored.
    bool isLayer = mapVECtoSLI(vecCode) == SLI_L;
    if (isLayer) vectors = 0;
    unsigned char b[8];
    // The code, merge set and layer are truncated to their field widths.
    out->push_back(uint8_t(vecCode));
    out->push_back(uint8_t(mergeSet));
    PutLE16(b, uint16_t(layer));
    out->insert(out->end(), b, b + 2);
    PutLE32(b, uint32_t(vectors));
    out->insert(out->end(), b, b + 4);
    // values must hold 4 numbers per vector.
    for (size_t i = 0; i < vectors * 4; i++) {
        PutLE16(b, values[i]);
        out->insert(out->end(), b, b + 2);
    }
}
