// rprtfile.cpp - part records and the keyed text form of part files.
#include "partfiles/rprtfile.h"

#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstring>
#include <new>
#include <sstream>

#include "formats/byteorder.h"
#include "partfiles/dict.h"
#include "formats/scene.h"
#include "formats/sliced.h"
#include "base/tkerrors.h"

// [SECTION] Records
PM_PART* NewPart() {
    PM_PART* p = new (std::nothrow) PM_PART();
    if (!p) return nullptr;
    try {
        p->table.assign(100, std::array<char, 20>{});
    } catch (const std::bad_alloc&) {
        delete p;
        return nullptr;
    }
    return p;
}

void FreePart(PM_PART* part) { delete part; }

void DoExtentsRoundOff(float e[6]) {
    for (int i = 0; i < 6; i++) e[i] = float(std::rint(10000.0 * double(e[i])) / 10000.0);
}

void DoPartExtentsRoundOff(PM_PART* part) {
    for (_component_1x50& c : part->components) DoExtentsRoundOff(c.extents);
}

// [SECTION] Keyed form
// Looks keys up and reports each one that is missing; the value then keeps what it had.
struct KEY_READER {
    const dct_connection* con;
    size_t entries;  // entries of the dictionary: no count can exceed it

    template <typename T>
    void Need(const char* key, T& v) const {
        if (!con->rd(key, v)) EMF_REPORT(ERR_PRT_READ, key);
    }
    template <typename T>
    void Need(const char* key, int i, T& v) const {
        if (!con->rd(key, i, v)) EMF_REPORT(ERR_PRT_READ, Concat_I(key, i).c_str());
    }
    template <typename T>
    void Need(const char* key, int i, int j, T& v) const {
        if (!con->rd(key, i, j, v)) EMF_REPORT(ERR_PRT_READ, Concat_I_J(key, i, j).c_str());
    }
    // A count of ranges or components, held to what the file can describe.
    unsigned Count(const char* key, unsigned n) const {
        if (n <= entries) return n;
        std::string detail = std::string(key) + " = " + std::to_string(n) + ", more than the file holds";
        EMF_REPORT(ERR_PRT_READ, detail.c_str());
        return unsigned(entries);
    }
};

static void ReadRecoatRange(const KEY_READER& k, int i, _rc_style_1x6* r) {
    k.Need("RECOAT_RANGE_NAME", i, r->name);
    k.Need("RECOAT_RANGE_DESC", i, r->desc);
    k.Need("RECOAT_RANGE_START_Z", i, r->startZ);
    k.Need("RECOAT_RANGE_END_Z", i, r->endZ);
    k.Need("RECOAT_RANGE_Z_VEL", i, r->zVel);
    k.Need("RECOAT_RANGE_Z_ACC", i, r->zAcc);
    k.Need("RECOAT_RANGE_Z_DIP", i, r->zDip);
    k.Need("RECOAT_RANGE_PD", i, r->preDipDelay);
    if (!k.con->rd("RECOAT_RANGE_PRD", i, r->postRecoatDelay)) r->postRecoatDelay = 0.0f;
    k.Need("RECOAT_RANGE_ZW", i, r->zWait);
    k.Need("RECOAT_RANGE_NUM_SWEEP", i, r->numSweeps);
    // The record holds seven sweeps: a larger count is reported and cut.
    if (r->numSweeps < 0 || r->numSweeps > RC_MAX_SWEEPS) {
        std::string detail = Concat_I("RECOAT_RANGE_NUM_SWEEP", i) + " = " + std::to_string(r->numSweeps);
        EMF_REPORT(ERR_PRT_READ, detail.c_str());
        r->numSweeps = int16_t(r->numSweeps < 0 ? 0 : RC_MAX_SWEEPS);
    }
    for (int s = 1; s <= r->numSweeps; s++) {
        k.Need("RECOAT_RANGE_SWEEP_GAP", i, s, r->sweepGap[s - 1]);
        k.Need("RECOAT_RANGE_SWEEP_VEL", i, s, r->sweepVel[s - 1]);
    }
}

static void ReadBuildRange(const KEY_READER& k, int i, int j, float version, _sli_style_1x60* b) {
    static const char* const hang[4] = {"BUILD_RANGE_HANG0", "BUILD_RANGE_HANG1", "BUILD_RANGE_HANG2",
                                        "BUILD_RANGE_HANG3"};
    static const char* const hspace[4] = {"BUILD_RANGE_HSPACE0", "BUILD_RANGE_HSPACE1", "BUILD_RANGE_HSPACE2",
                                          "BUILD_RANGE_HSPACE3"};
    static const char* const fang[4] = {"BUILD_RANGE_FANG0", "BUILD_RANGE_FANG1", "BUILD_RANGE_FANG2",
                                        "BUILD_RANGE_FANG3"};
    static const char* const fspace[4] = {"BUILD_RANGE_FSPACE0", "BUILD_RANGE_FSPACE1", "BUILD_RANGE_FSPACE2",
                                          "BUILD_RANGE_FSPACE3"};
    k.Need("BUILD_RANGE_NAME", i, j, b->name);
    k.Need("BUILD_RANGE_DESC", i, j, b->desc);
    k.Need("BUILD_RANGE_START_Z", i, j, b->startZ);
    k.Need("BUILD_RANGE_END_Z", i, j, b->endZ);
    k.Need("BUILD_RANGE_THICKNESS", i, j, b->thickness);
    k.Need("BUILD_RANGE_HATCH_TYPE", i, j, b->hatchType);
    k.Need("BUILD_RANGE_NUM_HATCH", i, j, b->numHatch);
    for (int a = 0; a < 4; a++) k.Need(hang[a], i, j, b->hang[a]);
    for (int a = 0; a < 4; a++) k.Need(hspace[a], i, j, b->hspace[a]);
    k.Need("BUILD_RANGE_LVBORDER_TYPE", i, j, b->lvBorderType);
    k.Need("BUILD_RANGE_LVHATCH_STYLE", i, j, b->lvHatchStyle);
    k.Need("BUILD_RANGE_LVTHICK_SKINS", i, j, b->lvThickSkins);
    k.Need("BUILD_RANGE_LVMIN_TS_WIDTH", i, j, b->lvMinTsWidth);
    k.Need("BUILD_RANGE_LVVENTS_DRAINS", i, j, b->lvVentsDrains);
    k.Need("BUILD_RANGE_LVZTRANSITION", i, j, b->lvZTransition);
    k.Need("BUILD_RANGE_LVZBOND", i, j, b->lvZBond);
    k.Need("BUILD_RANGE_FILL_TYPE", i, j, b->fillType);
    k.Need("BUILD_RANGE_NUM_FILL", i, j, b->numFill);
    for (int a = 0; a < 4; a++) k.Need(fang[a], i, j, b->fang[a]);
    for (int a = 0; a < 4; a++) k.Need(fspace[a], i, j, b->fspace[a]);
    k.Need("BUILD_RANGE_MSA", i, j, b->msa);
    k.Need("BUILD_RANGE_BORDER_OC", i, j, b->borderOC);
    k.Need("BUILD_RANGE_HATCH_OC", i, j, b->hatchOC);
    k.Need("BUILD_RANGE_FILL_CD", i, j, b->fillCD);
    k.Need("BUILD_RANGE_FUB_OC", i, j, b->fubOC);
    k.Need("BUILD_RANGE_FDB_OC", i, j, b->fdbOC);
    k.Need("BUILD_RANGE_NFUB_OC", i, j, b->nfubOC);
    k.Need("BUILD_RANGE_NFDB_OC", i, j, b->nfdbOC);
    k.Need("BUILD_RANGE_NFDH_OC", i, j, b->nfdhOC);
    k.Need("BUILD_RANGE_FDF_CD", i, j, b->fdfCD);
    k.Need("BUILD_RANGE_FUF_CD", i, j, b->fufCD);
    k.Need("BUILD_RANGE_NFUF_CD", i, j, b->nfufCD);
    k.Need("BUILD_RANGE_NFDF_CD", i, j, b->nfdfCD);
    unsigned short stagger = 0, alternate = 0;
    k.Need("BUILD_RANGE_STAGGER", i, j, stagger);
    k.Need("BUILD_RANGE_ALTERNATE", i, j, alternate);
    b->flags = uint16_t(stagger | alternate);
    k.Need("BUILD_RANGE_STAGGER_OFFSET", i, j, b->staggerOffset);
    k.Need("BUILD_RANGE_RETRACT_START", i, j, b->retractStart);
    k.Need("BUILD_RANGE_RETRACT_END", i, j, b->retractEnd);
    k.Need("BUILD_RANGE_BOUNDARY_COMP", i, j, b->boundaryComp);
    k.Need("BUILD_RANGE_LAYER_DEPTH", i, j, b->layerDepth);
    k.Need("BUILD_RANGE_LAYERS_BOTTOM", i, j, b->layersBottom);
    k.Need("BUILD_RANGE_LAYERS_TOP", i, j, b->layersTop);
    k.Need("BUILD_RANGE_ADD_BOUNDARIES", i, j, b->addBoundaries);
    k.Need("BUILD_RANGE_DHFLAG", i, j, b->dhFlag);
    k.Need("BUILD_RANGE_UHFLAG", i, j, b->uhFlag);
    k.Need("BUILD_RANGE_MIN_NS_WIDTH", i, j, b->minNsWidth);
    k.Need("BUILD_RANGE_MIN_NS_AREA", i, j, b->minNsArea);
    k.Need("BUILD_RANGE_ZLAYERS", i, j, b->zLayers);
    k.Need("BUILD_RANGE_ZCALCULATE", i, j, b->zCalculate);
    k.Need("BUILD_RANGE_MIN_OVERCURE", i, j, b->minOvercure);
    k.Need("BUILD_RANGE_BMCOMP_VAL", i, j, b->bmcompVal);
    if (version < 1.75f) {  // files before 1.75 kept these values in older places
        b->boundaryComp = b->fang[3];
        b->layerDepth = b->fang[2];
        b->layersBottom = int16_t(int(b->fspace[2]));
        b->layersTop = int16_t(int(b->fspace[3]));
        b->addBoundaries = b->lvBorderType;
    }
}

static std::string WorkingDirectory() {
    char buf[PATH_MAX];
    return getcwd(buf, sizeof buf) ? std::string(buf) : std::string();
}

static void ReadComponent(const KEY_READER& k, int i, float version, _component_1x50* c) {
    k.Need("COMP_NAME", i, c->name);
    c->directory = WorkingDirectory();
    k.Need("COMP_MODTYPE", i, c->modelType);
    k.Need("COMP_PARTTYPE", i, c->partType);
    static const char* const ext[6] = {"COMP_EXTENTS_MIN_X", "COMP_EXTENTS_MAX_X", "COMP_EXTENTS_MIN_Y",
                                       "COMP_EXTENTS_MAX_Y", "COMP_EXTENTS_MIN_Z", "COMP_EXTENTS_MAX_Z"};
    for (int a = 0; a < 6; a++) k.Need(ext[a], i, c->extents[a]);
    k.Need("COMP_FLAGS", i, c->flags);
    k.Need("COMP_SLICE_AXIS", i, c->sliceAxis);
    unsigned ranges = 0;
    k.Need("NUM_BUILD_RANGES", i, ranges);
    c->flags = int16_t(c->flags & ~1);
    ranges = k.Count(Concat_I("NUM_BUILD_RANGES", i).c_str(), ranges);
    for (unsigned j = 1; j <= ranges; j++) {
        c->buildRanges.emplace_back();
        ReadBuildRange(k, i, int(j), version, &c->buildRanges.back());
    }
}

static void ReadPartKeys(const dct_connection& con, PM_PART* part) {
    KEY_READER k{&con, con.dict->entries.size()};
    if (!con.rd("VERSION", part->version)) part->version = 1.0f;
    k.Need("UNITS", part->units);
    static const char* const ext[6] = {"PART_EXTENTS_MIN_X", "PART_EXTENTS_MAX_X", "PART_EXTENTS_MIN_Y",
                                       "PART_EXTENTS_MAX_Y", "PART_EXTENTS_MIN_Z", "PART_EXTENTS_MAX_Z"};
    for (int a = 0; a < 6; a++) k.Need(ext[a], part->extents[a]);
    k.Need("PART_SHRINK_X", part->shrink[0]);
    k.Need("PART_SHRINK_Y", part->shrink[1]);
    k.Need("PART_SHRINK_Z", part->shrink[2]);
    short machine = 0;
    k.Need("MACHINE_TYPE", machine);
    // Only a known model is passed on (as on the command line).
    if (MachineName(machine)) part->machineType = machine;
    k.Need("CURE_DEPTH_MIN", part->cureDepthMin);
    k.Need("CURE_DEPTH_MAX", part->cureDepthMax);
    k.Need("SLICE_RES_SF", part->sliceResSF);

    unsigned recoats = 0;
    k.Need("NUM_RECOAT_RANGES", recoats);
    recoats = k.Count("NUM_RECOAT_RANGES", recoats);
    for (unsigned i = 1; i <= recoats; i++) {
        part->recoatRanges.emplace_back();
        ReadRecoatRange(k, int(i), &part->recoatRanges.back());
    }
    unsigned comps = 0;
    k.Need("NUM_COMPS", comps);
    comps = k.Count("NUM_COMPS", comps);
    for (unsigned i = 1; i <= comps; i++) {
        part->components.emplace_back();
        ReadComponent(k, int(i), part->version, &part->components.back());
    }
}

// The part's name: the name as given without a ".prt" ending.
static std::string PartName(const char* name) {
    std::string n = name ? name : "";
    if (n.size() > 4 && n.compare(n.size() - 4, 4, ".prt") == 0) n.resize(n.size() - 4);
    return n;
}

PM_PART* ReadPartFileFromMemory(const uint8_t* data, size_t size, const char* name) {
    dct_connection con;
    int failed = 1;
    if (con.dict) {
        std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
        failed = con.Read(&in) || con.Error();
    }
    if (failed) return ReadBinaryPartFile(data, size, name);

    PM_PART* part = NewPart();
    if (!part) {
        EMF_REPORT(ERR_VIEW_NOMEM, name);
        return nullptr;
    }
    part->flags = PART_FLAG_2 | PART_FLAG_8;
    part->name = PartName(name);
    try {
        ReadPartKeys(con, part);
    } catch (const std::bad_alloc&) {
        EMF_REPORT(ERR_VIEW_NOMEM, name);
        FreePart(part);
        return NewPart();
    }
    DoPartExtentsRoundOff(part);
    part->flags |= PART_FLAG_READ;
    return part;
}

PM_PART* ReadPartFile(const char* name) {
    std::string base = PartName(name);
    std::string path = WithFileExtension(base, ".prt");
    std::vector<uint8_t> image;
    if (ReadFileImage(path.c_str(), &image)) return nullptr;
    return ReadPartFileFromMemory(image.data(), image.size(), base.c_str());
}
