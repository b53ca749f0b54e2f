// slc.cpp - SLC contour files: reader, bounds, snap to origin, writer.
#include "formats/slc.h"

#include "base/safewrite.h"

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "formats/byteorder.h"
#include "base/progress.h"
#include "base/smallbuf.h"
#include "base/tkerrors.h"

static void BoundSLCObj(SLC_OBJ* obj);
// Moves the object so its minimum corner lies on origin; sets the modified flag.
// The initial extents keep their values.
static void SnapSLCObj(SLC_OBJ* obj, const float origin[3]);

static const uint32_t SLC_END_MARK = 0xFFFFFFFFu;

// [SECTION] Descriptor
SLC_FD* OpenBinarySLC(const char* name, int forWrite) {
    SLC_FD* fd = static_cast<SLC_FD*>(SMBUF_Allocate(int(sizeof(SLC_FD))));
    if (!fd) return nullptr;
    fd->reserved1 = 0;
    fd->reserved2 = 0;
    fd->lastZ = -1.0f;
    fd->fp = fopen(name, forWrite ? "wb" : "rb");
    if (!fd->fp) {
        const int err = errno;
        std::string detail = std::string(name) + ": " + strerror(err);
        EMF_REPORT(forWrite ? ERR_SLC_WRITE : ERR_SLC_OPEN, detail.c_str());
    }
    return fd;
}

// [SECTION] Little-endian fields
static bool TakeU32(BYTE_CURSOR* c, uint32_t* v) {
    if (CursorLeft(c) < 4) return false;
    *v = LE32(c->data + c->pos);
    c->pos += 4;
    return true;
}
static bool TakeFloat(BYTE_CURSOR* c, float* v) {
    if (CursorLeft(c) < 4) return false;
    *v = LEFloat(c->data + c->pos);
    c->pos += 4;
    return true;
}
static void PutU32(std::vector<uint8_t>* out, uint32_t v) {
    unsigned char b[4];
    PutLE32(b, v);
    out->insert(out->end(), b, b + 4);
}
static void PutFloat(std::vector<uint8_t>* out, float v) {
    unsigned char b[4];
    PutLEFloat(b, v);
    out->insert(out->end(), b, b + 4);
}

// [SECTION] Leading sections
// The three leading sections. Each returns 0, or non-zero after reporting.
// `name` is the file name used in reports.
static int read_slc_header(BYTE_CURSOR* c, SLC_OBJ* obj, const char* name) {
    size_t avail = CursorLeft(c);
    if (avail == 0) {
        EMF_REPORT(ERR_SLC_NOHEADER, name);
        return 1;
    }
    size_t limit = avail < size_t(SLC_HEADER_MAX) ? avail : size_t(SLC_HEADER_MAX);
    const uint8_t* start = c->data + c->pos;
    const void* end = memchr(start, 0x1A, limit);
    if (!end) {
        if (limit == size_t(SLC_HEADER_MAX)) EMF_REPORT(ERR_SLC_HEADERSIZE, name);
        else EMF_REPORT(ERR_SLC_NOHEADER, name);
        return 1;
    }
    size_t len = size_t(static_cast<const uint8_t*>(end) - start) + 1;
    obj->header.assign(reinterpret_cast<const char*>(start), len);
    c->pos += len;
    return 0;
}

static int read_key_section(BYTE_CURSOR* c, SLC_OBJ* obj, const char* name) {
    if (CursorLeft(c) < size_t(SLC_KEY_SECTION)) {
        EMF_REPORT(ERR_SLC_NOHEADER, (std::string(name) + ": reserved section cut short").c_str());
        return 1;
    }
    obj->keySection.assign(c->data + c->pos, c->data + c->pos + SLC_KEY_SECTION);
    c->pos += SLC_KEY_SECTION;
    return 0;
}

static int read_table_entry(BYTE_CURSOR* c, SLC_OBJ* obj, const char* name) {
    uint8_t n;
    if (!CursorTake(c, &n, 1)) {
        EMF_REPORT(ERR_SLC_SAMPLE, name);
        return 1;
    }
    // An empty table would leave the layers without thickness: refuse the file.
    if (n == 0) {
        EMF_REPORT(ERR_SLC_ZEROTABLE, name);
        return 1;
    }
    obj->sampleTableSize = n;
    obj->sampleTable.clear();
    for (int i = 0; i < n; i++) {
        SLC_SAMPLE s;
        if (!TakeFloat(c, &s.zmin) || !TakeFloat(c, &s.thickness) || !TakeFloat(c, &s.compensation) ||
            !TakeFloat(c, &s.reserved)) {
            EMF_REPORT(ERR_SLC_SAMPLE, name);
            return 1;
        }
        obj->sampleTable.push_back(s);
    }
    return 0;
}

static float TransformZ(const float m[4][4], float z) { return m[0][2] + m[1][2] + m[2][2] * z + m[3][2]; }

static void write_slc_header(std::vector<uint8_t>* out, const SLC_OBJ* obj) {
    size_t end = obj->header.find('\x1a');
    if (end == std::string::npos) {  // a header made in memory: close it
        out->insert(out->end(), obj->header.begin(), obj->header.end());
        out->push_back(0x1A);
    } else {
        out->insert(out->end(), obj->header.begin(), obj->header.begin() + long(end) + 1);
    }
}

static void write_key_section(std::vector<uint8_t>* out, const SLC_OBJ* obj) {
    size_t n = obj->keySection.size() < size_t(SLC_KEY_SECTION) ? obj->keySection.size() : SLC_KEY_SECTION;
    out->insert(out->end(), obj->keySection.begin(), obj->keySection.begin() + long(n));
    out->insert(out->end(), SLC_KEY_SECTION - n, uint8_t(0));
}

// Table entries with their minimum z moved by the matrix; 0, or non-zero (reported)
// for an empty table.
static int write_table_entry(std::vector<uint8_t>* out, const SLC_OBJ* obj, const float m[4][4]) {
    size_t n = obj->sampleTable.size();
    if (n == 0) {
        EMF_REPORT(ERR_SLC_ZEROTABLE, obj->path.c_str());
        return 1;
    }
    if (n > 255) n = 255;
    out->push_back(uint8_t(n));
    for (size_t i = 0; i < n; i++) {
        const SLC_SAMPLE& s = obj->sampleTable[i];
        PutFloat(out, TransformZ(m, s.zmin));
        PutFloat(out, s.thickness);
        PutFloat(out, s.compensation);
        PutFloat(out, s.reserved);
    }
    return 0;
}

// [SECTION] Reading
static void AppendEndEntry(SLC_OBJ* obj, float z, int32_t gaps) {
    SLC_ENTRY e{};
    e.type = 1;
    e.z = z;
    e.boundaryCount = -1;
    e.boundaryNumber = 0;
    e.vertexCount = 0;
    e.gapCount = gaps;
    obj->entries.push_back(std::move(e));
}

// Contours up to the end marker (or up to where the data stops making sense), found
// by skipping over the vertices: the entry array is then made once, at its size,
// instead of growing (and moving every entry) all through a big file.
static size_t CountContourEntries(BYTE_CURSOR c) {
    size_t n = 0;
    for (;;) {
        float z;
        uint32_t b;
        if (!TakeFloat(&c, &z) || !TakeU32(&c, &b) || b == SLC_END_MARK || b > uint32_t(INT32_MAX)) return n;
        for (uint32_t k = 1; k <= b; k++) {
            uint32_t v, g;
            if (!TakeU32(&c, &v) || !TakeU32(&c, &g) || v > CursorLeft(&c) / 8) return n;
            c.pos += size_t(v) * 8;
            n++;
        }
    }
}

// A z or vertex of the given layer (1-based; the end marker's z is the layer after
// the last) that is not a finite number.
static void ReportNonFinite(const char* name, int32_t layer, float z) {
    char detail[600];
    if (std::isfinite(z)) snprintf(detail, sizeof detail, "%s, layer %d (z = %g)", name, int(layer), double(z));
    else snprintf(detail, sizeof detail, "%s, layer %d (z = %s)", name, int(layer), std::isnan(z) ? "nan" : "inf");
    EMF_REPORT(ERR_SLC_NONFINITE, detail);
}

static bool AllFinite(const std::vector<float>& v) {
    for (float f : v)
        if (!std::isfinite(f)) return false;
    return true;
}

// Reads the layers up to the end marker. 0 at the marker, 1 on a report or Cancel.
static int ReadContourLayers(BYTE_CURSOR* c, SLC_OBJ* obj, READ_PROGRESS* rp, const char* name, float* lastZ,
                             int32_t* lastGaps) {
    for (;;) {
        float z;
        uint32_t b;
        if (!TakeFloat(c, &z)) {
            EMF_REPORT(ERR_SLC_ZLEVEL, name);
            return 1;
        }
        if (!std::isfinite(z)) {
            ReportNonFinite(name, obj->layerCount + 1, z);
            return 1;
        }
        *lastZ = z;
        if (!TakeU32(c, &b)) {
            EMF_REPORT(ERR_SLC_NCONTOURS, name);
            return 1;
        }
        if (b == SLC_END_MARK) return 0;
        // Each boundary is read (or found missing) before its entry is made, so a
        // large count costs nothing; it must only fit the entry's int.
        if (b > uint32_t(INT32_MAX)) {
            EMF_REPORT(ERR_SLC_NVERTS, name);
            return 1;
        }
        for (uint32_t k = 1; k <= b; k++) {
            uint32_t v, g;
            if (!TakeU32(c, &v)) {
                EMF_REPORT(ERR_SLC_NVERTS, name);
                return 1;
            }
            if (!TakeU32(c, &g)) {
                EMF_REPORT(ERR_SLC_NGAPS, name);
                return 1;
            }
            if (v > CursorLeft(c) / 8) {
                EMF_REPORT(ERR_SLC_CONTOUR, name);
                return 1;
            }
            SLC_ENTRY e{};
            e.type = 1;
            e.z = z;
            e.boundaryCount = int32_t(b);
            e.boundaryNumber = int32_t(k);
            e.vertexCount = int32_t(v);
            e.gapCount = int32_t(g);
            e.vertices.resize(size_t(v) * 2);
            if (v) {
                memcpy(e.vertices.data(), c->data + c->pos, size_t(v) * 8);
                FltConvToIris(e.vertices.data(), int(v) * 2);
                c->pos += size_t(v) * 8;
                if (!AllFinite(e.vertices)) {
                    ReportNonFinite(name, obj->layerCount + 1, z);
                    return 1;
                }
            }
            *lastGaps = int32_t(g);
            obj->entries.push_back(std::move(e));
            ReadProgressUpdate(rp, long(c->pos));
        }
        obj->layerCount++;
        if (ReadProgressCancelled(rp)) return 1;
    }
}

int LoadSLCFromMemory(const uint8_t* data, size_t size, SLC_OBJ* obj, WINDOW* progressParent,
                      const char* name, const LOAD_OPTIONS* options) {
    if (!name) name = "";
    BYTE_CURSOR c{data, size, 0};
    if (read_slc_header(&c, obj, name) || read_key_section(&c, obj, name) || read_table_entry(&c, obj, name))
        return 1;

    READ_PROGRESS rp;
    ReadProgressOpen(&rp, progressParent, name, long(size), 25, 10000);
    int result = 0;
    try {
        obj->entries.clear();
        obj->entries.reserve(CountContourEntries(c) + 1);
        obj->layerCount = 0;
        float lastZ = 0.0f;
        int32_t lastGaps = 0;
        result = ReadContourLayers(&c, obj, &rp, name, &lastZ, &lastGaps);
        AppendEndEntry(obj, lastZ, lastGaps);
        ResetSlicedMarks(&obj->head);
    } catch (const std::bad_alloc&) {
        EMF_REPORT(ERR_SLC_NOMEM, name);
        ReadProgressClose(&rp);
        return -1;
    }
    BoundSLCObj(obj);
    if (options && options->snapToOrigin) SnapSLCObj(obj, options->snapOrigin);
    obj->sel.layerZMin = obj->zLow;
    obj->sel.layerZMax = obj->zHigh;
    ReadProgressClose(&rp);
    return result;
}

int LoadSLCObj(const char* name, SLC_OBJ* obj, WINDOW* progressParent, const LOAD_OPTIONS* options) {
    std::vector<uint8_t> image;
    int err = ReadFileImage(name, &image);
    if (err) {
        std::string detail = std::string(name) + ": " + strerror(err);
        EMF_REPORT(err == ENOMEM ? ERR_SLC_NOMEM : ERR_SLC_OPEN, detail.c_str());
        return err == ENOMEM ? -1 : 1;
    }
    obj->path = name;
    return LoadSLCFromMemory(image.data(), image.size(), obj, progressParent, name, options);
}

// [SECTION] Bounds and snapping
static void BoundSLCObj(SLC_OBJ* obj) {
    EXTENTS e{0, 0, 0, 0, 0, 0};
    bool haveZ = false, haveXY = false;
    for (const SLC_ENTRY& en : obj->entries) {
        if (!haveZ) {
            e.zmin = e.zmax = en.z;
            haveZ = true;
        }
        if (en.z < e.zmin) e.zmin = en.z;
        if (en.z > e.zmax) e.zmax = en.z;
        for (size_t i = 0; i + 1 < en.vertices.size(); i += 2) {
            float x = en.vertices[i], y = en.vertices[i + 1];
            if (!haveXY) {
                e.xmin = e.xmax = x;
                e.ymin = e.ymax = y;
                haveXY = true;
            }
            if (x < e.xmin) e.xmin = x;
            if (x > e.xmax) e.xmax = x;
            if (y < e.ymin) e.ymin = y;
            if (y > e.ymax) e.ymax = y;
        }
    }
    obj->head.extents = e;
    obj->head.initialExtents = e;
    obj->zLow = e.zmin;
    obj->zHigh = e.zmax;
}

static void SnapSLCObj(SLC_OBJ* obj, const float origin[3]) {
    EXTENTS& e = obj->head.extents;
    float dx = origin[0] - e.xmin;
    float dy = origin[1] - e.ymin;
    float dz = origin[2] - e.zmin;
    for (SLC_ENTRY& en : obj->entries) {
        en.z += dz;
        for (size_t i = 0; i + 1 < en.vertices.size(); i += 2) {
            en.vertices[i] += dx;
            en.vertices[i + 1] += dy;
        }
    }
    // The sample table's ranges are absolute z: they move with the layers, so that
    // a save after the snap stays consistent.
    for (SLC_SAMPLE& s : obj->sampleTable) s.zmin += dz;
    e.xmin = origin[0];
    e.ymin = origin[1];
    e.zmin = origin[2];
    e.xmax += dx;
    e.ymax += dy;
    e.zmax += dz;
    obj->zLow = e.zmin;
    obj->zHigh = e.zmax;
    obj->head.flags |= OBJF_MODIFIED;
}

// [SECTION] Writing
int WriteSLCToMemory(const SLC_OBJ* obj, const float m[4][4], std::vector<uint8_t>* out,
                     WINDOW* progressParent, const char* name) {
    out->clear();
    try {
        write_slc_header(out, obj);
        write_key_section(out, obj);
        if (write_table_entry(out, obj, m)) return 1;

        long total = long(obj->entries.size()) - 1;
        long step = total / 25 >= 25 ? total / 25 : total;
        if (step < 1) step = 1;
        PROGRESS* dlg = nullptr;
        if (progressParent) {
            std::string title = std::string("Writing ") + (name ? name : "");
            dlg = ProgressOpen(progressParent, 200, 100, title.c_str(), 0, total > 0 ? total : 0, 0);
        }

        const size_t n = obj->entries.size();
        long written = 0;
        size_t i = 0;
        float lastZ = 0.0f;
        while (i < n) {
            const SLC_ENTRY& first = obj->entries[i];
            lastZ = first.z;
            if (first.boundaryCount == -1) break;
            if (first.boundaryCount <= 0) {  // an empty layer is not written
                i++;
                continue;
            }
            // The layer's boundaries are the entries that follow, at most B of them
            // and never the end entry: the count written is the count available.
            size_t b = 0;
            while (b < size_t(first.boundaryCount) && i + b < n && obj->entries[i + b].boundaryCount != -1) b++;
            PutFloat(out, TransformZ(m, first.z));
            PutU32(out, uint32_t(b));
            for (size_t k = 0; k < b; k++) {
                const SLC_ENTRY& en = obj->entries[i + k];
                size_t v = en.vertices.size() / 2;
                PutU32(out, uint32_t(v));
                PutU32(out, uint32_t(en.gapCount));
                for (size_t p = 0; p < v; p++) {
                    float x = en.vertices[2 * p], y = en.vertices[2 * p + 1], z = first.z;
                    PutFloat(out, m[0][0] * x + m[1][0] * y + m[2][0] * z + m[3][0]);
                    PutFloat(out, m[0][1] * x + m[1][1] * y + m[2][1] * z + m[3][1]);
                }
                written++;
                if (written % step == 0) ProgressSet(dlg, written);
            }
            i += b;
        }
        PutFloat(out, TransformZ(m, lastZ));
        PutU32(out, SLC_END_MARK);
        ProgressSet(dlg, written);
        ProgressClose(dlg);
    } catch (const std::bad_alloc&) {
        out->clear();
        char detail[600];  // no heap here: it has just run out
        snprintf(detail, sizeof detail, "%.500s: %s", name ? name : "", strerror(ENOMEM));
        EMF_REPORT(ERR_SLC_NOMEM, detail);
        return -1;
    }
    return 0;
}

int SaveSLCObj(const char* name, const SLC_OBJ* obj, WINDOW* progressParent, const float m[4][4]) {
    // Nothing is created for an object that cannot be written.
    if (obj->sampleTable.empty()) {
        EMF_REPORT(ERR_SLC_ZEROTABLE, name);
        return 1;
    }
    std::vector<uint8_t> image;
    int r = WriteSLCToMemory(obj, m, &image, progressParent, name);
    if (r) return r;
    // The old file stays as it was until the new one is complete and on disk.
    return SafeWriteBytes(name, image.data(), image.size()) == 0 ? 0 : 1;
}
