// rprtfile.cpp - part records and the keyed text form of part files.
#include "partfiles/rprtfile.h"

#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstring>
#include <strings.h>
#include <new>
#include <sstream>

#include "formats/byteorder.h"
#include "partfiles/dict.h"
#include "partfiles/prtfields.h"
#include "formats/scene.h"
#include "formats/sliced.h"
#include "base/tkerrors.h"

// [SECTION] Records
PM_PART* NewPart() {
    // `new (std::nothrow)` with `()` value-initializes the record, so every number, flag and count
    // starts at zero. Running out of memory gives null here instead of an exception.
    PM_PART* p = new (std::nothrow) PM_PART();
    if (!p) return nullptr;
    try {
        // The table gets 100 zeroed 20-byte entries. `assign` can throw, so the half-built record
        // is deleted and the caller sees only null, as for the first allocation.
        p->table.assign(100, std::array<char, 20>{});
    } catch (const std::bad_alloc&) {
        delete p;
        return nullptr;
    }
    return p;
}

void FreePart(PM_PART* part) { delete part; }

void DoExtentsRoundOff(float e[6]) {
    // Rounds to four decimals in double precision, e.g. 1.23456 → 12345.6 → `rint` 12346 → 1.2346.
    // A tiny negative such as -0.00004 gives -0.4 → -0.0, which compares equal to 0. `rint`
    // follows the current rounding mode, so exact halves go to the even neighbour by default.
    for (int i = 0; i < 6; i++) e[i] = float(std::rint(10000.0 * double(e[i])) / 10000.0);
}

void DoPartExtentsRoundOff(PM_PART* part) {
    // Only component extents are rounded; the part's own extents keep the values as read.
    for (_component_1x50& c : part->components) DoExtentsRoundOff(c.extents);
}

// [SECTION] Keyed form
// Looks keys up and reports each one that is missing; the value then keeps what it had.
struct KEY_READER {
    const dct_connection* con;
    size_t entries;  // entries of the dictionary: no count can exceed it

    template <typename T>
    void Need(const char* key, T& v) const {
        // On a failed lookup the key is reported and `v` keeps its previous value, so the caller's
        // initial value is what remains.
        if (!con->rd(key, v)) EMF_REPORT(ERR_PRT_READ, key);
    }
    template <typename T>
    void Need(const char* key, int i, T& v) const {
        // The reported name is the key with the index appended, e.g. "COMP_NAME" and 2 give
        // "COMP_NAME_2", the same name the lookup used.
        if (!con->rd(key, i, v)) EMF_REPORT(ERR_PRT_READ, Concat_I(key, i).c_str());
    }
    template <typename T>
    void Need(const char* key, int i, int j, T& v) const {
        if (!con->rd(key, i, j, v)) EMF_REPORT(ERR_PRT_READ, Concat_I_J(key, i, j).c_str());
    }
    // A count of ranges or components, held to what the file can describe.
    unsigned Count(const char* key, unsigned n) const {
        // A count above the dictionary's entry count is cut to that count after a report. For
        // example, NUM_COMPS = 4000000000 in a two-entry file yields two records instead of a loop
        // creating billions.
        if (n <= entries) return n;
        std::string detail = std::string(key) + " = " + std::to_string(n) + ", more than the file holds";
        EMF_REPORT(ERR_PRT_READ, detail.c_str());
        return unsigned(entries);
    }
};

// The table's fields of one record under their keys with the indices idx appended.
template <typename R, typename... I>
static void ReadFields(const KEY_READER& k, const PRT_FIELD<R>* f, R* r, I... idx) {
    // The table ends at the entry whose `at` is null. Entries without a key exist for the binary
    // form only and are skipped here.
    for (; f->at; f++) {
        if (!f->key) continue;
        void* d = f->at(r);
        switch (f->type) {
        case PF_F32: k.Need(f->key, idx..., *static_cast<float*>(d)); break;
        case PF_F32_OPT:
            // The optional float uses `rd` directly so that a missing key sets 0 silently; a
            // missing RECOAT_RANGE_PRD_1 produces no report.
            if (!k.con->rd(f->key, idx..., *static_cast<float*>(d))) *static_cast<float*>(d) = 0.0f;
            break;
        case PF_I16: k.Need(f->key, idx..., *static_cast<int16_t*>(d)); break;
        case PF_U16_OR: {
            // A local starting at 0 means a missing key ORs in nothing. OR-ing lets several keys
            // build one flag word; stagger and alternate give 1 | 2 in the sample.
            unsigned short v = 0;
            k.Need(f->key, idx..., v);
            *static_cast<uint16_t*>(d) |= v;
            break;
        }
        case PF_I32: k.Need(f->key, idx..., *static_cast<int*>(d)); break;
        case PF_STR: k.Need(f->key, idx..., *static_cast<std::string*>(d)); break;
        // Field types other than those handled are ignored.
        default: break;
        }
    }
}

static void ReadRecoatRange(const KEY_READER& k, int i, _rc_style_1x6* r) {
    ReadFields(k, kRecoatRangeFields, r, i);
    // The record holds seven sweeps: a larger count is reported and cut.
    if (r->numSweeps < 0 || r->numSweeps > RC_MAX_SWEEPS) {
        std::string detail = Concat_I("RECOAT_RANGE_NUM_SWEEP", i) + " = " + std::to_string(r->numSweeps);
        EMF_REPORT(ERR_PRT_READ, detail.c_str());
        r->numSweeps = int16_t(r->numSweeps < 0 ? 0 : RC_MAX_SWEEPS);
    }
    // Sweep keys are numbered from 1 and land one slot lower; sweep 2 of range 1 is
    // RECOAT_RANGE_SWEEP_GAP_1_2 into `sweepGap[1]`.
    for (int s = 1; s <= r->numSweeps; s++) {
        k.Need("RECOAT_RANGE_SWEEP_GAP", i, s, r->sweepGap[s - 1]);
        k.Need("RECOAT_RANGE_SWEEP_VEL", i, s, r->sweepVel[s - 1]);
    }
}

static void ReadBuildRange(const KEY_READER& k, int i, int j, float version, _sli_style_1x60* b) {
    ReadFields(k, kBuildRangeFields, b, i, j);
    // Runs after the table read, so it overwrites the values just read. A file without VERSION is
    // read as 1.0 and also takes this path. The float-to-int conversions truncate: fspace[2] = 2.9
    // gives layersBottom 2, and -3.7 gives -3.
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
    // When `getcwd` fails the directory is left empty.
    return getcwd(buf, sizeof buf) ? std::string(buf) : std::string();
}

static void ReadComponent(const KEY_READER& k, int i, float version, _component_1x50* c) {
    c->directory = WorkingDirectory();
    ReadFields(k, kComponentFields, c, i);
    unsigned ranges = 0;
    k.Need("NUM_BUILD_RANGES", i, ranges);
    // Bit value 1 is cleared after the component's fields are read, so whatever the file held for
    // it is dropped.
    c->flags = int16_t(c->flags & ~1);
    // The count check reports under the indexed key, e.g. "NUM_BUILD_RANGES_1".
    ranges = k.Count(Concat_I("NUM_BUILD_RANGES", i).c_str(), ranges);
    for (unsigned j = 1; j <= ranges; j++) {
        c->buildRanges.emplace_back();
        ReadBuildRange(k, i, int(j), version, &c->buildRanges.back());
    }
}

static void ReadPartKeys(const dct_connection& con, PM_PART* part) {
    // The dictionary's entry count becomes the cap for every count read below.
    KEY_READER k{&con, con.dict->entries.size()};
    // VERSION is optional: a missing key means 1.0 with no report, which selects the pre-1.75
    // mapping in `ReadBuildRange`.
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

    // Recoat ranges are read before components. Reports for missing keys follow the order of the
    // calls in this function.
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

// The part's name: the name as given without a ".prt" ending (in any letter case).
static std::string PartName(const char* name) {
    // A null name gives an empty string. `size() > 4` keeps a name that is only ".prt" unchanged.
    std::string n = name ? name : "";
    if (n.size() > 4 && strcasecmp(n.c_str() + n.size() - 4, ".prt") == 0) n.resize(n.size() - 4);
    return n;
}

PM_PART* ReadPartFileFromMemory(const uint8_t* data, size_t size, const char* name) {
    dct_connection con;
    int failed = 1;
    if (con.dict) {
        std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
        // `failed` stays 1 when the connection has no dictionary. A read error or an error state
        // left in the dictionary also sends the raw bytes to the binary reader.
        failed = con.Read(&in) || con.Error();
    }
    if (failed) return ReadBinaryPartFile(data, size, name);

    PM_PART* part = NewPart();
    if (!part) {
        EMF_REPORT(ERR_VIEW_NOMEM, name);
        return nullptr;
    }
    // Bits 2 and 8 are set before the keys are read; the READ bit is added only after the keys and
    // the rounding are done.
    part->flags = PART_FLAG_2 | PART_FLAG_8;
    part->name = PartName(name);
    try {
        ReadPartKeys(con, part);
    } catch (const std::bad_alloc&) {
        EMF_REPORT(ERR_VIEW_NOMEM, name);
        FreePart(part);
        // On `bad_alloc` the partly filled part is freed and a fresh empty part is returned, which
        // is itself null if memory is still short.
        return NewPart();
    }
    DoPartExtentsRoundOff(part);
    part->flags |= PART_FLAG_READ;
    return part;
}

PM_PART* ReadPartFile(const char* name) {
    std::string base = PartName(name);
    // The ending as given ("BOX.PRT" opens BOX.PRT); ".prt" when there was none.
    std::string path = name && base.size() < strlen(name) ? std::string(name) : WithFileExtension(base, ".prt");
    std::vector<uint8_t> image;
    if (int err = ReadFileImage(path.c_str(), &image)) {
        std::string detail = path + ": " + strerror(err);
        // ENOMEM is reported as a memory error; any other error as an open failure with the path
        // and the system text, e.g. "nothing.prt: No such file or directory".
        EMF_REPORT(err == ENOMEM ? int(ERR_VIEW_NOMEM) : int(ERR_PRT_OPEN), detail.c_str());
        return nullptr;
    }
    // The base name is passed on, so the part's name never carries the ending.
    return ReadPartFileFromMemory(image.data(), image.size(), base.c_str());
}
