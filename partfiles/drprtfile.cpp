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
//   build range (264; 0.5: 244): name[36] 0, start z 36, end z 40, thickness 44,
//     hatch type i16 48, hatches i16 50, hatch angles 4 f 52, spacings 4 f 68, fill
//     type i16 84, fills i16 86, fill angles 4 f 88, spacings 4 f 104, border type
//     i16 120, hatch style i16 122, thick skins i16 124, vents/drains i16 126, min
//     width 128, z transition 132, z bond 136, msa 140, then the thirteen overcure and
//     cure depth values 144 .. 188, flags u16 192, layers bottom / top, add boundaries,
//     dh flag, uh flag, z layers, z calculate i16 194 .. 206; version 1.8 only: stagger
//     offset, retract start, retract end, boundary compensation, layer depth 208 .. 224;
//     then min ns width, min ns area, min overcure, bm compensation at o .. o + 12 with
//     o = 228 (0.5: 208, the five missing values being 0).
//   recoat range (336): name[34] 0, description[128] 36, start z 164, end z 168,
//     z dip 172, z velocity 176, z acceleration 180, pre-dip delay 184, post-recoat
//     delay 188, sweeps i16 192, gaps 7 f 196, velocities 7 f 224, z wait 252.
//   component (168; 0.5: 164): name[116] 0, extents 6 f 116, slice axis i16 140,
//     flags i16 142, model type i32 148, part type i32 152 (absent in 0.5: 0).
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "base/machine.h"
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

static void DecodeRange(const uint8_t* p, bool v05, _sli_style_1x60* b) {
    b->name = FixedString(p, 36);
    b->startZ = BEF(p + 36);
    b->endZ = BEF(p + 40);
    b->thickness = BEF(p + 44);
    b->hatchType = BEI16(p + 48);
    b->numHatch = BEI16(p + 50);
    BEFloats(p + 52, b->hang, 4);
    BEFloats(p + 68, b->hspace, 4);
    b->fillType = BEI16(p + 84);
    b->numFill = BEI16(p + 86);
    BEFloats(p + 88, b->fang, 4);
    BEFloats(p + 104, b->fspace, 4);
    b->lvBorderType = BEI16(p + 120);
    b->lvHatchStyle = BEI16(p + 122);
    b->lvThickSkins = BEI16(p + 124);
    b->lvVentsDrains = BEI16(p + 126);
    b->lvMinTsWidth = BEF(p + 128);
    b->lvZTransition = BEF(p + 132);
    b->lvZBond = BEF(p + 136);
    float* oc[14] = {&b->msa,    &b->borderOC, &b->hatchOC, &b->fillCD, &b->fubOC,  &b->fdbOC,  &b->nfubOC,
                     &b->nfdbOC, &b->nfdhOC,   &b->fdfCD,   &b->fufCD,  &b->nfufCD, &b->nfdfCD, nullptr};
    for (int i = 0; oc[i]; i++) *oc[i] = BEF(p + 140 + 4 * i);
    b->flags = BE16(p + 192);
    b->layersBottom = BEI16(p + 194);
    b->layersTop = BEI16(p + 196);
    b->addBoundaries = BEI16(p + 198);
    b->dhFlag = BEI16(p + 200);
    b->uhFlag = BEI16(p + 202);
    b->zLayers = BEI16(p + 204);
    b->zCalculate = BEI16(p + 206);
    size_t o = 208;
    if (!v05) {
        b->staggerOffset = BEF(p + 208);
        b->retractStart = BEF(p + 212);
        b->retractEnd = BEF(p + 216);
        b->boundaryComp = BEF(p + 220);
        b->layerDepth = BEF(p + 224);
        o = 228;
    }
    b->minNsWidth = BEF(p + o);
    b->minNsArea = BEF(p + o + 4);
    b->minOvercure = BEF(p + o + 8);
    b->bmcompVal = BEF(p + o + 12);
}

static void DecodeRecoat(const uint8_t* p, _rc_style_1x6* r) {
    r->name = FixedString(p, 34);
    r->desc = FixedString(p + 36, 128);
    r->startZ = BEF(p + 164);
    r->endZ = BEF(p + 168);
    r->zDip = BEF(p + 172);
    r->zVel = BEF(p + 176);
    r->zAcc = BEF(p + 180);
    r->preDipDelay = BEF(p + 184);
    r->postRecoatDelay = BEF(p + 188);
    r->numSweeps = BEI16(p + 192);
    if (r->numSweeps < 0) r->numSweeps = 0;
    if (r->numSweeps > RC_MAX_SWEEPS) r->numSweeps = RC_MAX_SWEEPS;
    BEFloats(p + 196, r->sweepGap, RC_MAX_SWEEPS);
    BEFloats(p + 224, r->sweepVel, RC_MAX_SWEEPS);
    r->zWait = BEF(p + 252);
}

static void DecodeComponent(const uint8_t* p, bool v05, _component_1x50* c) {
    c->name = FixedString(p, 116);
    BEFloats(p + 116, c->extents, 6);
    c->sliceAxis = BEI16(p + 140);
    c->flags = BEI16(p + 142);
    c->modelType = BE32(p + 148);
    c->partType = v05 ? 0 : BE32(p + 152);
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
    if (!part) return nullptr;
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
        DecodeRange(c.data + c.pos, v05, part->defaultRange.get());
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
            DecodeComponent(c.data + c.pos, v05, &comp);
            c.pos += compSize;
            comp.modelType = 1;
            comp.directory = cwd;
            comp.flags = int16_t(comp.flags & ~1);
            uint16_t ranges;
            if (!Take16(&c, &ranges) || CursorLeft(&c) / rangeSize < ranges)
                return Fail(part, ERR_PRT_READ, name);
            for (int j = 0; j < ranges; j++) {
                comp.buildRanges.emplace_back();
                DecodeRange(c.data + c.pos, v05, &comp.buildRanges.back());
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
