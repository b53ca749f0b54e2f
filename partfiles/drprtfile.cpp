// drprtfile.cpp - the older binary form of part files.
//
// The file holds record images as the writing machine kept them in memory, in
// big-endian order: a leading float (0.5 marks version 0.5, whose images start right
// after it); otherwise a 16-bit header length h at offset 4, the float version at h
// (at 6 when h is not above 6), then the part image, the default build range image,
// one recoat image, a 16-bit length and that many bytes of text, a 16-bit component
// count with per component its image, a 16-bit build-range count and the build-range
// images, and last a 16-bit recoat-range count with the recoat images. Pointers
// inside the images are not used; the lists are rebuilt in the order of reading.
//
// Image layouts (byte offsets; strings NUL-padded; floats IEEE-754 single):
//   part (664; 0.5: 660): name[256] at 0 (unused: the file's name is taken), extents
//     6 floats at 256, flags u16 at 280, cure depth min / max at 284 / 288, slice
//     resolution factor at 292 and units[12] at 296; version 0.5 has no factor
//     (it becomes 1.0) and its units at 292.
//   build range (264; 0.5: 244), recoat range (336), component (168; 0.5: 164):
//     the offsets of every field are in the tables of prtfields.cpp; the recoat
//     image holds its seven sweep gaps at 196 and velocities at 224.
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "base/machine.h"
#include "partfiles/prtfields.h"
#include "partfiles/rprtfile.h"
#include "formats/scene.h"
#include "formats/sliced.h"
#include "base/tkerrors.h"

// [SECTION] Big-endian fields
static uint16_t BE16(const uint8_t* p) { return uint16_t((p[0] << 8) | p[1]); }
static int32_t BE32(const uint8_t* p) {
    return int32_t((uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]));
}
static float BEF(const uint8_t* p) {
    uint32_t v = uint32_t(BE32(p));
    float f;
    memcpy(&f, &v, 4);
    return f;
}
static int16_t BEI16(const uint8_t* p) { return int16_t(BE16(p)); }
static void BEFloats(const uint8_t* p, float* out, int n) {
    for (int i = 0; i < n; i++) out[i] = BEF(p + 4 * i);
}
// A NUL-padded string of at most max bytes.
static std::string FixedString(const uint8_t* p, size_t max) {
    const void* nul = memchr(p, 0, max);
    size_t n = nul ? size_t(static_cast<const uint8_t*>(nul) - p) : max;
    return std::string(reinterpret_cast<const char*>(p), n);
}

// [SECTION] Images
static void DecodePart(const uint8_t* p, bool v05, PM_PART* part) {
    BEFloats(p + 256, part->extents, 6);
    part->flags = BE16(p + 280);
    part->cureDepthMin = BEF(p + 284);
    part->cureDepthMax = BEF(p + 288);
    if (v05) {
        part->sliceResSF = 1.0f;
        part->units = FixedString(p + 292, 12);
    } else {
        part->sliceResSF = BEF(p + 292);
        part->units = FixedString(p + 296, 12);
    }
}

// The table's fields of one record image; fields absent from the image's version
// keep their value (0 in a new record).
template <typename R>
static void DecodeFields(const uint8_t* p, bool v05, const PRT_FIELD<R>* f, R* r) {
    for (; f->at; f++) {
        int off = v05 ? f->offset05 : f->offset;
        if (off < 0) continue;
        void* d = f->at(r);
        switch (f->type) {
        case PF_F32:
        case PF_F32_OPT: *static_cast<float*>(d) = BEF(p + off); break;
        case PF_I16: *static_cast<int16_t*>(d) = BEI16(p + off); break;
        case PF_U16_OR: *static_cast<uint16_t*>(d) |= BE16(p + off); break;
        case PF_I32: *static_cast<int*>(d) = BE32(p + off); break;
        case PF_STR: *static_cast<std::string*>(d) = FixedString(p + off, size_t(f->size)); break;
        default: break;
        }
    }
}

static void DecodeRecoat(const uint8_t* p, _rc_style_1x6* r) {
    DecodeFields(p, false, kRecoatRangeFields, r);
    if (r->numSweeps < 0) r->numSweeps = 0;
    if (r->numSweeps > RC_MAX_SWEEPS) r->numSweeps = RC_MAX_SWEEPS;
    BEFloats(p + 196, r->sweepGap, RC_MAX_SWEEPS);
    BEFloats(p + 224, r->sweepVel, RC_MAX_SWEEPS);
}

// [SECTION] Reading
// The part so far is dropped and an empty one returned, after a report.
static PM_PART* Fail(PM_PART* part, int code, const char* detail) {
    EMF_REPORT(code, detail);
    FreePart(part);
    part = NewPart();
    if (part) part->machineType = MACHINE_KB;  // the binary form is of that model even when unreadable
    return part;
}

static bool Take16(BYTE_CURSOR* c, uint16_t* v) {
    if (CursorLeft(c) < 2) return false;
    *v = BE16(c->data + c->pos);
    c->pos += 2;
    return true;
}

PM_PART* ReadBinaryPartFile(const uint8_t* data, size_t size, const char* name) {
    if (!name) name = "";
    BYTE_CURSOR c{data, size, 0};
    PM_PART* part = NewPart();
    if (!part) {
        EMF_REPORT(ERR_VIEW_NOMEM, name);
        return nullptr;
    }
    part->machineType = MACHINE_KB;
    if (CursorLeft(&c) < 4) return Fail(part, ERR_PRT_READ, name);
    float first = BEF(c.data);
    c.pos = 4;
    bool v05 = first == 0.5f;
    if (!v05) {
        uint16_t h;
        if (!Take16(&c, &h)) return Fail(part, ERR_PRT_READ, name);
        if (h > 6) c.pos = h;
        if (c.pos > c.size || CursorLeft(&c) < 4) return Fail(part, ERR_PRT_READ, name);
        float version = BEF(c.data + c.pos);
        c.pos += 4;
        if (version != PART_FILE_VERSION) {
            char detail[64];
            snprintf(detail, sizeof detail, "%.2f, current version %.2f\n", double(version),
                     double(PART_FILE_VERSION));
            return Fail(part, ERR_PRT_VERSION, detail);
        }
        part->version = version;
    } else {
        part->version = 0.5f;
    }
    char cwdBuf[PATH_MAX];
    const std::string cwd = getcwd(cwdBuf, sizeof cwdBuf) ? cwdBuf : "";
    const size_t partSize = v05 ? PRT_PART_IMAGE_05 : PRT_PART_IMAGE;
    const size_t rangeSize = v05 ? PRT_RANGE_IMAGE_05 : PRT_RANGE_IMAGE;
    const size_t compSize = v05 ? PRT_COMP_IMAGE_05 : PRT_COMP_IMAGE;

    try {
        if (CursorLeft(&c) < partSize + rangeSize + PRT_RECOAT_IMAGE) return Fail(part, ERR_PRT_READ, name);
        DecodePart(c.data + c.pos, v05, part);
        c.pos += partSize;
        part->defaultRange.reset(new _sli_style_1x60());
        DecodeFields(c.data + c.pos, v05, kBuildRangeFields, part->defaultRange.get());
        c.pos += rangeSize + PRT_RECOAT_IMAGE;  // the recoat record of the old writer is not kept

        uint16_t n;
        if (!Take16(&c, &n) || CursorLeft(&c) < n) return Fail(part, ERR_PRT_READ, name);
        part->text.assign(reinterpret_cast<const char*>(c.data + c.pos), n);
        c.pos += n;

        uint16_t comps;
        if (!Take16(&c, &comps)) return Fail(part, ERR_PRT_READ, name);
        for (int i = 0; i < comps; i++) {
            if (CursorLeft(&c) < compSize) return Fail(part, ERR_PRT_READ, name);
            part->components.emplace_back();
            _component_1x50& comp = part->components.back();
            DecodeFields(c.data + c.pos, v05, kComponentFields, &comp);
            c.pos += compSize;
            comp.modelType = 1;
            comp.directory = cwd;
            comp.flags = int16_t(comp.flags & ~1);
            uint16_t ranges;
            if (!Take16(&c, &ranges) || CursorLeft(&c) / rangeSize < ranges)
                return Fail(part, ERR_PRT_READ, name);
            for (int j = 0; j < ranges; j++) {
                comp.buildRanges.emplace_back();
                DecodeFields(c.data + c.pos, v05, kBuildRangeFields, &comp.buildRanges.back());
                c.pos += rangeSize;
            }
        }
        uint16_t recoats;
        if (!Take16(&c, &recoats) || CursorLeft(&c) / PRT_RECOAT_IMAGE < recoats)
            return Fail(part, ERR_PRT_READ, name);
        for (int i = 0; i < recoats; i++) {
            part->recoatRanges.emplace_back();
            DecodeRecoat(c.data + c.pos, &part->recoatRanges.back());
            c.pos += PRT_RECOAT_IMAGE;
        }
    } catch (const std::bad_alloc&) {
        return Fail(part, ERR_VIEW_NOMEM, name);
    }
    std::string base = name;
    if (base.size() > 4 && base.compare(base.size() - 4, 4, ".prt") == 0) base.resize(base.size() - 4);
    part->name = base;
    DoPartExtentsRoundOff(part);
    part->flags |= PART_FLAG_2 | PART_FLAG_8 | PART_FLAG_READ;
    return part;
}
