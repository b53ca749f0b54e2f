// prtfields.cpp - the field tables of the part-file records.
#include "partfiles/prtfields.h"

// Each accessor is a lambda without captures that converts to a function pointer returning the
// member's address. Readers cast that address by the entry's type tag.
#define PRT_FIELD_AT(R, member) [](R* r) -> void* { return &r->member; }
// BR prefixes the key, so BR("START_Z", ...) becomes "BUILD_RANGE_START_Z". Its size is 0 because
// only string fields use a size.
#define BR(key, off, off05, type, member) \
    {"BUILD_RANGE_" key, off, off05, type, 0, PRT_FIELD_AT(_sli_style_1x60, member)}
// Expands into four float entries with keys suffixed 0 to 3 at consecutive 4-byte offsets.
// BR_ANGLES("HANG", 52, hang) places HANG0 at 52 and HANG3 at 64, the same in both versions.
#define BR_ANGLES(key, off, member)                                                       \
    BR(key "0", off, off, PF_F32, member[0]), BR(key "1", off + 4, off + 4, PF_F32, member[1]), \
        BR(key "2", off + 8, off + 8, PF_F32, member[2]), BR(key "3", off + 12, off + 12, PF_F32, member[3])

// The table is ordered by key, not by offset (128 comes before 126). Its all-null last entry ends
// the scan, since DecodeFields stops at a null accessor. An offset of -1 means the field is
// missing from that image: DESC exists only in keyed files. Because the five fields from
// STAGGER_OFFSET on are missing in 0.5 images, the fields after them sit 20 bytes earlier
// (MIN_NS_WIDTH at 228 versus 208). PF_U16_OR adds bits to flags instead of replacing them.
const PRT_FIELD<_sli_style_1x60> kBuildRangeFields[] = {
    {"BUILD_RANGE_NAME", 0, 0, PF_STR, 36, PRT_FIELD_AT(_sli_style_1x60, name)},
    {"BUILD_RANGE_DESC", -1, -1, PF_STR, 0, PRT_FIELD_AT(_sli_style_1x60, desc)},
    BR("START_Z", 36, 36, PF_F32, startZ),
    BR("END_Z", 40, 40, PF_F32, endZ),
    BR("THICKNESS", 44, 44, PF_F32, thickness),
    BR("HATCH_TYPE", 48, 48, PF_I16, hatchType),
    BR("NUM_HATCH", 50, 50, PF_I16, numHatch),
    BR_ANGLES("HANG", 52, hang),
    BR_ANGLES("HSPACE", 68, hspace),
    BR("LVBORDER_TYPE", 120, 120, PF_I16, lvBorderType),
    BR("LVHATCH_STYLE", 122, 122, PF_I16, lvHatchStyle),
    BR("LVTHICK_SKINS", 124, 124, PF_I16, lvThickSkins),
    BR("LVMIN_TS_WIDTH", 128, 128, PF_F32, lvMinTsWidth),
    BR("LVVENTS_DRAINS", 126, 126, PF_I16, lvVentsDrains),
    BR("LVZTRANSITION", 132, 132, PF_F32, lvZTransition),
    BR("LVZBOND", 136, 136, PF_F32, lvZBond),
    BR("FILL_TYPE", 84, 84, PF_I16, fillType),
    BR("NUM_FILL", 86, 86, PF_I16, numFill),
    BR_ANGLES("FANG", 88, fang),
    BR_ANGLES("FSPACE", 104, fspace),
    BR("MSA", 140, 140, PF_F32, msa),
    BR("BORDER_OC", 144, 144, PF_F32, borderOC),
    BR("HATCH_OC", 148, 148, PF_F32, hatchOC),
    BR("FILL_CD", 152, 152, PF_F32, fillCD),
    BR("FUB_OC", 156, 156, PF_F32, fubOC),
    BR("FDB_OC", 160, 160, PF_F32, fdbOC),
    BR("NFUB_OC", 164, 164, PF_F32, nfubOC),
    BR("NFDB_OC", 168, 168, PF_F32, nfdbOC),
    BR("NFDH_OC", 172, 172, PF_F32, nfdhOC),
    BR("FDF_CD", 176, 176, PF_F32, fdfCD),
    BR("FUF_CD", 180, 180, PF_F32, fufCD),
    BR("NFUF_CD", 184, 184, PF_F32, nfufCD),
    BR("NFDF_CD", 188, 188, PF_F32, nfdfCD),
    // The binary form keeps the flags in one field; the keyed form as two keys.
    BR("STAGGER", 192, 192, PF_U16_OR, flags),
    BR("ALTERNATE", -1, -1, PF_U16_OR, flags),
    BR("STAGGER_OFFSET", 208, -1, PF_F32, staggerOffset),
    BR("RETRACT_START", 212, -1, PF_F32, retractStart),
    BR("RETRACT_END", 216, -1, PF_F32, retractEnd),
    BR("BOUNDARY_COMP", 220, -1, PF_F32, boundaryComp),
    BR("LAYER_DEPTH", 224, -1, PF_F32, layerDepth),
    BR("LAYERS_BOTTOM", 194, 194, PF_I16, layersBottom),
    BR("LAYERS_TOP", 196, 196, PF_I16, layersTop),
    BR("ADD_BOUNDARIES", 198, 198, PF_I16, addBoundaries),
    BR("DHFLAG", 200, 200, PF_I16, dhFlag),
    BR("UHFLAG", 202, 202, PF_I16, uhFlag),
    BR("MIN_NS_WIDTH", 228, 208, PF_F32, minNsWidth),
    BR("MIN_NS_AREA", 232, 212, PF_F32, minNsArea),
    BR("ZLAYERS", 204, 204, PF_I16, zLayers),
    BR("ZCALCULATE", 206, 206, PF_I16, zCalculate),
    BR("MIN_OVERCURE", 236, 216, PF_F32, minOvercure),
    BR("BMCOMP_VAL", 240, 220, PF_F32, bmcompVal),
    {nullptr, -1, -1, 0, 0, nullptr},
};

// The recoat image has one layout, so RC uses the same offset for both versions.
#define RC(key, off, type, size, member) \
    {"RECOAT_RANGE_" key, off, off, type, size, PRT_FIELD_AT(_rc_style_1x6, member)}

// The sweep count and the sweeps themselves follow the count: the readers take them.
const PRT_FIELD<_rc_style_1x6> kRecoatRangeFields[] = {
    RC("NAME", 0, PF_STR, 34, name),
    RC("DESC", 36, PF_STR, 128, desc),
    RC("START_Z", 164, PF_F32, 0, startZ),
    RC("END_Z", 168, PF_F32, 0, endZ),
    RC("Z_VEL", 176, PF_F32, 0, zVel),
    RC("Z_ACC", 180, PF_F32, 0, zAcc),
    RC("Z_DIP", 172, PF_F32, 0, zDip),
    RC("PD", 184, PF_F32, 0, preDipDelay),
    RC("PRD", 188, PF_F32_OPT, 0, postRecoatDelay),
    RC("ZW", 252, PF_F32, 0, zWait),
    RC("NUM_SWEEP", 192, PF_I16, 0, numSweeps),
    {nullptr, -1, -1, 0, 0, nullptr},
};

// COMP takes separate offsets because component images differ between versions.
#define COMP(key, off, off05, type, size, member) \
    {"COMP_" key, off, off05, type, size, PRT_FIELD_AT(_component_1x50, member)}

// PARTTYPE is missing from 0.5 images. The name takes up to 116 bytes, ahead of the extents at
// 116. SLICE_AXIS (140) and FLAGS (142) share one 4-byte slot. ReadBinaryPartFile clears bit 0 of
// flags after decoding.
const PRT_FIELD<_component_1x50> kComponentFields[] = {
    COMP("NAME", 0, 0, PF_STR, 116, name),
    COMP("MODTYPE", 148, 148, PF_I32, 0, modelType),
    COMP("PARTTYPE", 152, -1, PF_I32, 0, partType),
    COMP("EXTENTS_MIN_X", 116, 116, PF_F32, 0, extents[0]),
    COMP("EXTENTS_MAX_X", 120, 120, PF_F32, 0, extents[1]),
    COMP("EXTENTS_MIN_Y", 124, 124, PF_F32, 0, extents[2]),
    COMP("EXTENTS_MAX_Y", 128, 128, PF_F32, 0, extents[3]),
    COMP("EXTENTS_MIN_Z", 132, 132, PF_F32, 0, extents[4]),
    COMP("EXTENTS_MAX_Z", 136, 136, PF_F32, 0, extents[5]),
    COMP("FLAGS", 142, 142, PF_I16, 0, flags),
    COMP("SLICE_AXIS", 140, 140, PF_I16, 0, sliceAxis),
    {nullptr, -1, -1, 0, 0, nullptr},
};
