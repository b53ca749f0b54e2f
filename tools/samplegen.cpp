// samplegen.cpp - writes the sample files of the sliced formats, part files and
// drain files: a tube (outer radius 1, inner radius 0.5, height 1 inch, axis at
// x = y = 1) sliced into layers of 0.05 inch and written as SLC, ASCII and binary
// SLI, VEC and BFF; part files naming the tube's SLI files and the STL part
// "part"; a drain file for part.stl.
//
//   kelmo_samplegen OUTDIR             write the samples into OUTDIR
//   kelmo_samplegen --check DIR        compare DIR with what would be written
//   kelmo_samplegen --corpus DIR       write small seeds for the fuzz corpora
//                                      (DIR/fuzz_slc/..., one folder per target)
//   kelmo_samplegen --layers FILE [LAYERS CONTOURS POINTS]
//                                      write a big SLC part for the benchmarks:
//                                      LAYERS layers (2000) of CONTOURS closed
//                                      contours (200) of POINTS corners (4) each
//
// The output depends only on this program, so the committed samples can be checked
// against it by the test suite.
#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "base/tkerrors.h"
#include "formats/bff.h"
#include "partfiles/drains.h"
#include "formats/slc.h"
#include "formats/sli.h"
#include "formats/sliced.h"
#include "formats/testing/writebff.h"
#include "formats/vec.h"

// Maps a path relative to the output folder to the exact bytes of that file; std::map keeps the
// paths sorted, so WriteAll and Check visit files in name order.
typedef std::map<std::string, std::vector<uint8_t>> FILES;

// [SECTION] The solid
struct TUBE {
    int layers;    // layers of 0.05 inch
    int segments;  // polygon segments per circle
};
static const double CX = 1.0, CY = 1.0, R_OUT = 1.0, R_IN = 0.5, THICK = 0.05;

// Rounds to four decimals so the written numbers do not depend on the last bits of cos and sin;
// for example 1.23456 becomes 12345.6, rounds to 12346 and returns 1.2346.
static double Round4(double v) { return std::round(v * 10000.0) / 10000.0; }

// Circle polygon, closed (last point = first); counter-clockwise unless cw.
static std::vector<float> Circle(double r, int segments, bool cw) {
    // Holds x, y pairs; with 32 segments the loop gives 33 points (66 floats), the last a repeat
    // of the first.
    std::vector<float> pts;
    for (int i = 0; i <= segments; i++) {
        // i % segments makes the final angle exactly 0, so the closing point equals the first bit
        // for bit; cw negates every angle to run the circle the other way.
        double a = 2.0 * M_PI * (i % segments) / segments * (cw ? -1.0 : 1.0);
        pts.push_back(float(Round4(CX + r * std::cos(a))));
        pts.push_back(float(Round4(CY + r * std::sin(a))));
    }
    return pts;
}

// Segments (x1, y1, x2, y2) of lines across the ring, every `spacing`, along x
// (horizontal lines) or along y.
static std::vector<double> RingLines(double spacing, bool alongX) {
    std::vector<double> out;
    // Lines sit at the centres of spacing-wide strips: with spacing 0.1, t runs -0.95, -0.85, ...
    // 0.95, giving 20 lines.
    for (double t = -R_OUT + spacing / 2; t < R_OUT; t += spacing) {
        double ho = std::sqrt(R_OUT * R_OUT - t * t);
        std::vector<std::pair<double, double>> spans;
        // A line closer to the axis than the inner radius crosses the hole and is split in two;
        // for t = 0.3, ho = sqrt(1 - 0.09) ≈ 0.9539 and hi = sqrt(0.25 - 0.09) = 0.4, giving spans
        // -0.9539..-0.4 and 0.4..0.9539.
        if (std::fabs(t) < R_IN) {
            double hi = std::sqrt(R_IN * R_IN - t * t);
            spans = {{-ho, -hi}, {hi, ho}};
        } else {
            spans = {{-ho, ho}};
        }
        for (auto& s : spans) {
            // alongX draws horizontal lines at y = CY + t; otherwise vertical lines at x = CX + t,
            // with the span offsets applied to the other axis.
            if (alongX) out.insert(out.end(), {CX + s.first, CY + t, CX + s.second, CY + t});
            else out.insert(out.end(), {CX + t, CY + s.first, CX + t, CY + s.second});
        }
    }
    for (double& v : out) v = Round4(v);
    return out;
}

// Border segments of both circles (x1, y1, x2, y2).
static std::vector<double> Borders(int segments) {
    std::vector<double> out;
    for (int c = 0; c < 2; c++) {
        // The outer circle runs counter-clockwise and the inner one clockwise, matching the
        // boundary order MakeSLC uses.
        std::vector<float> p = Circle(c == 0 ? R_OUT : R_IN, segments, c == 1);
        // Consecutive points form one segment each: 33 points give 32 segments, so two circles
        // give 64 segments of four values.
        for (size_t i = 0; i + 3 < p.size(); i += 2) out.insert(out.end(), {p[i], p[i + 1], p[i + 2], p[i + 3]});
    }
    return out;
}

// Machine units of the 16-bit formats: 1000 per inch.
static std::vector<uint16_t> ToUnits(const std::vector<double>& v) {
    std::vector<uint16_t> out;
    // 1000 units per inch with rounding to the nearest unit: 1.2346 inch becomes 1234.6 and then
    // 1235; the tube's values lie in 0..2000.
    for (double d : v) out.push_back(uint16_t(std::lround(d * 1000.0)));
    return out;
}

// [SECTION] SLC
static std::vector<uint8_t> MakeSLC(const TUBE& t) {
    SLC_OBJ* o = NewSLCObj();
    char header[160];
    // The z extent is the top layer's height, layers * THICK: 20 layers print as 1.00.
    snprintf(header, sizeof header,
             "-SLCVER 2.0 -UNIT INCH -TYPE PART -PACKAGE KELMO-SAMPLEGEN -EXTENTS 0.0,2.0 0.0,2.0 0.0,%.2f\r\n\x1a",
             t.layers * THICK);
    o->header = header;
    o->keySection.assign(SLC_KEY_SECTION, 0);
    // One sample-table row whose second value is the layer thickness THICK.
    o->sampleTable.push_back(SLC_SAMPLE{0.0f, float(THICK), 0.003f, 0.0f});
    o->sampleTableSize = 1;
    // Each layer writes two entries at z = l * THICK, rounded: boundary 1 is the outer circle
    // counter-clockwise, boundary 2 the inner circle clockwise; 20 layers give 40 entries.
    for (int l = 1; l <= t.layers; l++) {
        float z = float(Round4(l * THICK));
        for (int b = 1; b <= 2; b++) {
            SLC_ENTRY e{};
            e.type = 1;
            e.z = z;
            e.boundaryCount = 2;
            e.boundaryNumber = b;
            e.vertices = Circle(b == 1 ? R_OUT : R_IN, t.segments, b == 2);
            // vertexCount counts points, two floats each, including the closing repeat.
            e.vertexCount = int32_t(e.vertices.size() / 2);
            e.gapCount = 0;
            o->entries.push_back(e);
        }
    }
    // A last entry with boundaryCount -1 at the top layer's z ends the entry list, so the object
    // holds 2 * layers + 1 entries.
    SLC_ENTRY end{};
    end.type = 1;
    end.z = float(Round4(t.layers * THICK));
    end.boundaryCount = -1;
    o->entries.push_back(end);
    const float identity[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    std::vector<uint8_t> out;
    WriteSLCToMemory(o, identity, &out, nullptr, nullptr);
    FreeSLCObj(o);
    return out;
}

// [SECTION] SLI and VEC
// Blocks of one layer, in the order a slicer writes them: (SLI code, values).
static std::vector<std::pair<int, std::vector<uint16_t>>> LayerBlocks(const TUBE& t, int l) {
    // Every layer carries border (LB) and hatch (LH) blocks; the first layer adds the FDB/FDF pair
    // and the top layer the FUB/FUF pair, and a one-layer part gets both pairs.
    std::vector<std::pair<int, std::vector<uint16_t>>> blocks;
    blocks.push_back({SLI_LB, ToUnits(Borders(t.segments))});
    blocks.push_back({SLI_LH, ToUnits(RingLines(0.1, true))});
    if (l == 1) {
        blocks.push_back({SLI_FDB, ToUnits(Borders(t.segments))});
        blocks.push_back({SLI_FDF, ToUnits(RingLines(0.05, false))});
    }
    if (l == t.layers) {
        blocks.push_back({SLI_FUB, ToUnits(Borders(t.segments))});
        blocks.push_back({SLI_FUF, ToUnits(RingLines(0.05, false))});
    }
    return blocks;
}

static std::vector<uint8_t> MakeAsciiSLI(const TUBE& t) {
    // The file opens with comment lines and a laser text block before any layer.
    std::string s = "! Kelmo sample: tube, outer radius 1.0, inner 0.5 inch\n! units 1000 per inch\n";
    PutAsciiSLIText(&s, SLI_LASER, "POWER 200\nSPEED 1200\n");
    for (int l = 1; l <= t.layers; l++) {
        // Layer levels are in machine units: l * 0.05 * 1000 = 50 * l, so layer 3 is at 150.
        PutAsciiSLILayer(&s, int(std::lround(l * THICK * 1000)));
        // The TEXT1 block of the first layer comes before that layer's vector blocks.
        if (l == 1) PutAsciiSLIText(&s, SLI_TEXT1, "first layer");
        for (auto& b : LayerBlocks(t, l)) PutAsciiSLIBlock(&s, b.first, b.second.data(), b.second.size());
    }
    return std::vector<uint8_t>(s.begin(), s.end());
}

static std::vector<uint8_t> MakeBinarySLI(const TUBE& t) {
    std::vector<uint8_t> out;
    // The binary variant writes the same layers and blocks as MakeAsciiSLI, without the laser and
    // TEXT1 texts.
    PutBinarySLIHeader(&out, "! Kelmo sample: tube, binary slice file\r\n");
    for (int l = 1; l <= t.layers; l++) {
        PutBinarySLILayer(&out, int(std::lround(l * THICK * 1000)));
        for (auto& b : LayerBlocks(t, l)) PutBinarySLIBlock(&out, b.first, b.second.data(), b.second.size());
    }
    return out;
}

static int SliToVEC(int sli) {
    // Reverse lookup: the first VEC code from 1 to 12 that mapVECtoSLI maps to this SLI code; a
    // code with no match is returned unchanged.
    for (int v = 1; v <= 12; v++)
        if (mapVECtoSLI(v) == sli) return v;
    return sli;
}

static std::vector<uint8_t> MakeVEC(const TUBE& t) {
    std::vector<uint8_t> out;
    PutVECToken(&out);
    for (int l = 1; l <= t.layers; l++) {
        int layer = int(std::lround(l * THICK * 1000));
        // A record of type 1 with no data starts each layer, followed by one record per block of
        // LayerBlocks.
        PutVECRecord(&out, 1, 0, layer, nullptr, 0);
        for (auto& b : LayerBlocks(t, l))
            PutVECRecord(&out, SliToVEC(b.first), 1, layer, b.second.data(), b.second.size() / 4);
    }
    return out;
}

// [SECTION] BFF
static void SetF(ATTRIBUTE* set, const char* name, float v) { SetAttribValue(set, AttribId(name), &v); }
static void SetS(ATTRIBUTE* set, const char* name, const char* v) { SetAttribValue(set, AttribId(name), v); }
static void SetI16(ATTRIBUTE* set, const char* name, int16_t v) { SetAttribValue(set, AttribId(name), &v); }

static std::vector<float> Floats(const std::vector<double>& v) { return std::vector<float>(v.begin(), v.end()); }

static std::vector<uint8_t> MakeBFF(const TUBE& t) {
    // Writes into memory; the bytes are taken from fd->out once the end marker is written.
    BFF_FD* fd = OpenBFFMemoryWriter(0);
    ATTRIBUTE* set = AllocAttribArray();
    WriteBFFHeader(fd, "Kelmo sample build file: tube\r\n", BFF_VERSION);

    // The part section goes first, followed by one component section and then one section per
    // layer; the attribute array is emptied between sections so no attribute carries over.
    WriteBFFSectionType(fd, BFF_SEC_PART, 0);
    SetF(set, "TOMILS", 1000.0f);
    SetS(set, "UNAME", "samplegen");
    SetS(set, "TITLE", "tube");
    SetS(set, "CDATE", "1996-05-14");
    SetI16(set, "NCOMPS", 1);
    SetF(set, "PMINX", 0.0f);
    SetF(set, "PMAXX", 2.0f);
    SetF(set, "PMINY", 0.0f);
    SetF(set, "PMAXY", 2.0f);
    SetF(set, "PMINZ", float(THICK));
    // PMINZ and PMAXZ give the bottom and top layer heights: 0.05 and 1.0 for 20 layers.
    SetF(set, "PMAXZ", float(Round4(t.layers * THICK)));
    WriteBFFAttribs(fd, set);

    ClearAttribArray(set);
    WriteBFFSectionType(fd, BFF_SEC_COMPONENT, 1);
    SetS(set, "CNAME", "tube");
    SetI16(set, "CNUM", 1);
    SetF(set, "CMINX", 0.0f);
    SetF(set, "CMAXX", 2.0f);
    WriteBFFAttribs(fd, set);

    const char* laser = "POWER 200";
    WriteBFFBlock(fd, 21, 0, laser, int(strlen(laser)));
    for (int l = 1; l <= t.layers; l++) {
        ClearAttribArray(set);
        // The layer section is given the layer's rounded z, e.g. 0.15 for layer 3.
        WriteBFFSectionType(fd, BFF_SEC_LAYER, float(Round4(l * THICK)));
        SetF(set, "LTHICK", float(THICK));
        SetF(set, "ZWAIT", 2.5f);
        // PREDIPDELAY is set on the first layer only.
        if (l == 1) SetF(set, "PREDIPDELAY", 1.0f);
        WriteBFFAttribs(fd, set);
        // The border, hatch and fill values are the same segments the SLI and VEC writers use, but
        // kept in inches as floats instead of machine units.
        std::vector<float> borders = Floats(Borders(t.segments));
        WriteBFFBlock(fd, GetBFFBlockCodeFromName("LB"), 0, borders.data(), int(borders.size()));
        std::vector<float> hatch = Floats(RingLines(0.1, true));
        WriteBFFBlock(fd, GetBFFBlockCodeFromName("LH"), 0, hatch.data(), int(hatch.size()));
        std::vector<float> fill = Floats(RingLines(0.05, false));
        if (l == 1) {
            WriteBFFBlock(fd, GetBFFBlockCodeFromName("FDB"), 1, borders.data(), int(borders.size()));
            WriteBFFBlock(fd, GetBFFBlockCodeFromName("FDF"), 0, fill.data(), int(fill.size()));
        }
        if (l == t.layers) {
            WriteBFFBlock(fd, GetBFFBlockCodeFromName("FUB"), 1, borders.data(), int(borders.size()));
            WriteBFFBlock(fd, GetBFFBlockCodeFromName("FUF"), 0, fill.data(), int(fill.size()));
        }
    }
    WriteBFFEnd(fd);
    // The bytes are copied out before CloseBFF, so the returned vector does not depend on fd after
    // it is closed.
    std::vector<uint8_t> out = fd->out;
    FreeAttribArray(set);
    CloseBFF(fd);
    return out;
}

// [SECTION] Part and drain files
struct KEYS {
    // Accumulates one line per key, "key<TAB>type<TAB>value".
    std::string text;
    void Add(const std::string& key, const char* type, const std::string& value) {
        text += key + "\t" + type + "\t" + value + "\n";
    }
    void F(const std::string& key, double v) {
        char b[64];
        // Floats always print with four decimals: 0.006 becomes "0.0060" and 1.8 becomes "1.8000".
        snprintf(b, sizeof b, "%.4f", v);
        Add(key, "FLOAT_T", b);
    }
    void I(const std::string& key, const char* type, long v) { Add(key, type, std::to_string(v)); }
};

static void BuildRange(KEYS* k, int i, int j, double z0, double z1) {
    // Every key of a build range ends in _i_j, with i the component number and j the range number:
    // component 2, range 1 gives BUILD_RANGE_NAME_2_1.
    auto key = [&](const char* base) { return std::string(base) + "_" + std::to_string(i) + "_" + std::to_string(j); };
    k->Add(key("BUILD_RANGE_NAME"), "STRING_T", "range" + std::to_string(j));
    k->Add(key("BUILD_RANGE_DESC"), "STRING_T", "EMPTY_STRING");
    k->F(key("BUILD_RANGE_START_Z"), z0);
    k->F(key("BUILD_RANGE_END_Z"), z1);
    k->F(key("BUILD_RANGE_THICKNESS"), THICK);
    k->I(key("BUILD_RANGE_HATCH_TYPE"), "SHORT_T", 1);
    k->I(key("BUILD_RANGE_NUM_HATCH"), "SHORT_T", 2);
    const char* floats[] = {"BUILD_RANGE_HANG0", "BUILD_RANGE_HANG1", "BUILD_RANGE_HANG2", "BUILD_RANGE_HANG3",
                            "BUILD_RANGE_HSPACE0", "BUILD_RANGE_HSPACE1", "BUILD_RANGE_HSPACE2",
                            "BUILD_RANGE_HSPACE3"};
    // Two hatch directions, 0 and 90 degrees, both 0.1 apart, matching NUM_HATCH 2 and the hatch
    // spacing passed to RingLines.
    const double fv[] = {0, 90, 0, 0, 0.1, 0.1, 0, 0};
    for (int a = 0; a < 8; a++) k->F(key(floats[a]), fv[a]);
    k->I(key("BUILD_RANGE_LVBORDER_TYPE"), "SHORT_T", 0);
    k->I(key("BUILD_RANGE_LVHATCH_STYLE"), "SHORT_T", 0);
    k->I(key("BUILD_RANGE_LVTHICK_SKINS"), "SHORT_T", 0);
    k->F(key("BUILD_RANGE_LVMIN_TS_WIDTH"), 0.0);
    k->I(key("BUILD_RANGE_LVVENTS_DRAINS"), "SHORT_T", 0);
    k->F(key("BUILD_RANGE_LVZTRANSITION"), 0.0);
    k->F(key("BUILD_RANGE_LVZBOND"), 0.0);
    k->I(key("BUILD_RANGE_FILL_TYPE"), "SHORT_T", 1);
    k->I(key("BUILD_RANGE_NUM_FILL"), "SHORT_T", 1);
    const char* fills[] = {"BUILD_RANGE_FANG0", "BUILD_RANGE_FANG1", "BUILD_RANGE_FANG2", "BUILD_RANGE_FANG3",
                           "BUILD_RANGE_FSPACE0", "BUILD_RANGE_FSPACE1", "BUILD_RANGE_FSPACE2",
                           "BUILD_RANGE_FSPACE3"};
    // One fill direction at 90 degrees, 0.05 apart, matching NUM_FILL 1 and the fill spacing
    // passed to RingLines.
    const double fillv[] = {90, 0, 0, 0, 0.05, 0, 0, 0};
    for (int a = 0; a < 8; a++) k->F(key(fills[a]), fillv[a]);
    const char* cures[] = {"BUILD_RANGE_MSA",     "BUILD_RANGE_BORDER_OC", "BUILD_RANGE_HATCH_OC",
                           "BUILD_RANGE_FILL_CD", "BUILD_RANGE_FUB_OC",    "BUILD_RANGE_FDB_OC",
                           "BUILD_RANGE_NFUB_OC", "BUILD_RANGE_NFDB_OC",   "BUILD_RANGE_NFDH_OC",
                           "BUILD_RANGE_FDF_CD",  "BUILD_RANGE_FUF_CD",    "BUILD_RANGE_NFUF_CD",
                           "BUILD_RANGE_NFDF_CD"};
    // Each of the 13 cure values is 0.006.
    for (const char* c : cures) k->F(key(c), 0.006);
    k->I(key("BUILD_RANGE_STAGGER"), "USHORT_T", 1);
    k->I(key("BUILD_RANGE_ALTERNATE"), "USHORT_T", 2);
    k->F(key("BUILD_RANGE_STAGGER_OFFSET"), 0.0);
    k->F(key("BUILD_RANGE_RETRACT_START"), 0.0);
    k->F(key("BUILD_RANGE_RETRACT_END"), 0.0);
    k->F(key("BUILD_RANGE_BOUNDARY_COMP"), 0.003);
    k->F(key("BUILD_RANGE_LAYER_DEPTH"), THICK);
    k->I(key("BUILD_RANGE_LAYERS_BOTTOM"), "SHORT_T", 2);
    k->I(key("BUILD_RANGE_LAYERS_TOP"), "SHORT_T", 2);
    k->I(key("BUILD_RANGE_ADD_BOUNDARIES"), "SHORT_T", 0);
    k->I(key("BUILD_RANGE_DHFLAG"), "SHORT_T", 0);
    k->I(key("BUILD_RANGE_UHFLAG"), "SHORT_T", 0);
    k->F(key("BUILD_RANGE_MIN_NS_WIDTH"), 0.0);
    k->F(key("BUILD_RANGE_MIN_NS_AREA"), 0.0);
    k->I(key("BUILD_RANGE_ZLAYERS"), "SHORT_T", 0);
    k->I(key("BUILD_RANGE_ZCALCULATE"), "SHORT_T", 0);
    k->F(key("BUILD_RANGE_MIN_OVERCURE"), 0.002);
    k->F(key("BUILD_RANGE_BMCOMP_VAL"), 0.0);
}

struct COMPONENT {
    // The name is written as COMP_NAME.
    const char* name;
    // Extents in the order min x, max x, min y, max y, min z, max z, as the PART_/COMP_EXTENTS
    // keys list them; ext[4] and ext[5] also become the build range's start and end z.
    double ext[6];
};

static std::vector<uint8_t> MakePartFile(const char* title, const char* units, const std::vector<COMPONENT>& comps) {
    KEYS k;
    k.text = std::string("# Kelmo sample part file: ") + title + "\n";
    k.F("VERSION", 1.8);
    k.Add("UNITS", "STRING_T", units);
    const char* pext[] = {"PART_EXTENTS_MIN_X", "PART_EXTENTS_MAX_X", "PART_EXTENTS_MIN_Y",
                          "PART_EXTENTS_MAX_Y", "PART_EXTENTS_MIN_Z", "PART_EXTENTS_MAX_Z"};
    // The part's extents are taken from the first component alone, so comps needs at least one
    // entry.
    for (int a = 0; a < 6; a++) k.F(pext[a], comps[0].ext[a]);
    k.F("PART_SHRINK_X", 1.0);
    k.F("PART_SHRINK_Y", 1.0);
    k.F("PART_SHRINK_Z", 1.0);
    k.I("MACHINE_TYPE", "SHORT_T", 2);  // KB
    k.F("CURE_DEPTH_MIN", 0.006);
    k.F("CURE_DEPTH_MAX", 0.012);
    k.F("SLICE_RES_SF", 1000.0);
    k.I("NUM_RECOAT_RANGES", "UINT_T", 1);
    k.Add("RECOAT_RANGE_NAME_1", "STRING_T", "standard");
    k.Add("RECOAT_RANGE_DESC_1", "STRING_T", "two sweeps");
    k.F("RECOAT_RANGE_START_Z_1", 0.0);
    k.F("RECOAT_RANGE_END_Z_1", 10.0);
    k.F("RECOAT_RANGE_Z_VEL_1", 1.0);
    k.F("RECOAT_RANGE_Z_ACC_1", 0.5);
    k.F("RECOAT_RANGE_Z_DIP_1", 0.2);
    k.F("RECOAT_RANGE_PD_1", 5.0);
    k.F("RECOAT_RANGE_PRD_1", 2.0);
    k.F("RECOAT_RANGE_ZW_1", 10.0);
    k.I("RECOAT_RANGE_NUM_SWEEP_1", "SHORT_T", 2);
    for (int s = 1; s <= 2; s++) {
        // Sweep 1 has a gap of 0.01 and sweep 2 a gap of 0.02.
        k.F("RECOAT_RANGE_SWEEP_GAP_1_" + std::to_string(s), 0.01 * s);
        k.F("RECOAT_RANGE_SWEEP_VEL_1_" + std::to_string(s), 5.0);
    }
    k.I("NUM_COMPS", "UINT_T", long(comps.size()));
    const char* cext[] = {"COMP_EXTENTS_MIN_X", "COMP_EXTENTS_MAX_X", "COMP_EXTENTS_MIN_Y",
                          "COMP_EXTENTS_MAX_Y", "COMP_EXTENTS_MIN_Z", "COMP_EXTENTS_MAX_Z"};
    for (size_t c = 0; c < comps.size(); c++) {
        // Component keys are numbered from 1: the second component's keys end in _2.
        std::string i = "_" + std::to_string(c + 1);
        k.Add("COMP_NAME" + i, "STRING_T", comps[c].name);
        k.I("COMP_MODTYPE" + i, "INT_T", 1);
        k.I("COMP_PARTTYPE" + i, "INT_T", 0);
        for (int a = 0; a < 6; a++) k.F(cext[a] + i, comps[c].ext[a]);
        k.I("COMP_FLAGS" + i, "SHORT_T", 1);
        k.I("COMP_SLICE_AXIS" + i, "SHORT_T", 2);
        k.I("NUM_BUILD_RANGES" + i, "UINT_T", 1);
        // Each component gets one build range, numbered 1, covering its own z extent.
        BuildRange(&k, int(c + 1), 1, comps[c].ext[4], comps[c].ext[5]);
    }
    return std::vector<uint8_t>(k.text.begin(), k.text.end());
}

static std::vector<uint8_t> MakeDrainFile() {
    // The list holds the drains until RemoveDrains releases them once the text has been built.
    drain* list = nullptr;
    append_drain(&list, new_drain(1.0f, 2.0f, 3.0f, 0.0f, 0.0f, 1.0f, 0.8f));
    append_drain(&list, new_drain(0.5f, 0.5f, 0.0f, 0.0f, 0.0f, -1.0f, 0.125f));
    std::string text = DrainsToText(list);
    RemoveDrains(list);
    return std::vector<uint8_t>(text.begin(), text.end());
}

// [SECTION] Output
static FILES Samples() {
    // 20 layers of 0.05 inch make the tube 1 inch high; 32 segments approximate each circle.
    TUBE t{20, 32};
    // The z extent runs from the first layer's height to the top one: 0.05 to 1.0.
    double tubeExt[6] = {0, 2, 0, 2, THICK, Round4(t.layers * THICK)};
    COMPONENT tube{"tube", {0, 2, 0, 2, tubeExt[4], tubeExt[5]}};
    COMPONENT tubeBin{"tube_bin", {0, 2, 0, 2, tubeExt[4], tubeExt[5]}};
    COMPONENT part{"part", {0, 1, 0, 1, 0, 1}};
    FILES f;
    f["tube.slc"] = MakeSLC(t);
    f["tube.sli"] = MakeAsciiSLI(t);
    f["tube_bin.sli"] = MakeBinarySLI(t);
    f["tube.v"] = MakeVEC(t);
    f["tube.bff"] = MakeBFF(t);
    // tube.prt lists two components with the same extents, one per slice file, giving COMP_*_1 and
    // COMP_*_2 keys.
    f["tube.prt"] = MakePartFile("the tube's ASCII and binary slice files", "in", {tube, tubeBin});
    f["part.prt"] = MakePartFile("the STL part", "mm", {part});
    f["part.V_D"] = MakeDrainFile();
    return f;
}

static FILES CorpusSeeds() {
    // Two layers and four segments keep the seeds small: each "circle" is a square of five points,
    // the last repeating the first.
    TUBE t{2, 4};
    // The z extent 0.05 to 0.1 is the height of the seed's two layers.
    COMPONENT tube{"tube", {0, 2, 0, 2, 0.05, 0.1}};
    FILES f;
    f["fuzz_slc/tube2.slc"] = MakeSLC(t);
    f["fuzz_sli/tube2_ascii.sli"] = MakeAsciiSLI(t);
    f["fuzz_sli/tube2_binary.sli"] = MakeBinarySLI(t);
    f["fuzz_vec/tube2.v"] = MakeVEC(t);
    f["fuzz_bff/tube2.bff"] = MakeBFF(t);
    f["fuzz_partfile/tube.prt"] = MakePartFile("seed", "in", {tube});
    f["fuzz_drain/part.V_D"] = MakeDrainFile();
    std::vector<uint8_t> dict = MakePartFile("seed", "mm", {tube});
    // resize cuts the part file at 600 bytes, or pads it with zero bytes if it were shorter.
    dict.resize(600);  // the part keys and the start of the recoat range
    f["fuzz_dict/part_keys.txt"] = dict;
    return f;
}

static bool ReadAll(const std::string& path, std::vector<uint8_t>* out) {
    FILE* f = fopen(path.c_str(), "rb");
    if (!f) return false;
    // Reads in 64 KiB pieces, appending each to out; returns false only when the file cannot be
    // opened.
    uint8_t buf[65536];
    size_t n;
    out->clear();
    while ((n = fread(buf, 1, sizeof buf, f)) > 0) out->insert(out->end(), buf, buf + n);
    fclose(f);
    return true;
}

static int WriteAll(const std::string& dir, const FILES& files) {
    for (const auto& kv : files) {
        std::string path = dir + "/" + kv.first;
        // mkdir gets the folder just above the file, e.g. DIR/fuzz_slc for DIR/fuzz_slc/tube2.slc;
        // its result is ignored, so an existing folder is fine, and only that one level is
        // created.
        size_t slash = path.rfind('/');
        mkdir(path.substr(0, slash).c_str(), 0777);
        FILE* f = fopen(path.c_str(), "wb");
        // Writing stops at the first file that cannot be opened or written in full, returning 1;
        // the files before it stay written.
        if (!f || fwrite(kv.second.data(), 1, kv.second.size(), f) != kv.second.size()) {
            fprintf(stderr, "kelmo_samplegen: cannot write %s\n", path.c_str());
            if (f) fclose(f);
            return 1;
        }
        // A failing fclose also returns 1, without a message.
        if (fclose(f) != 0) return 1;
        printf("%s (%zu bytes)\n", path.c_str(), kv.second.size());
    }
    return 0;
}

static int Check(const std::string& dir, const FILES& files) {
    int bad = 0;
    for (const auto& kv : files) {
        std::vector<uint8_t> have;
        // A file that cannot be opened counts as different; every expected file is still compared,
        // so all differing names are reported, while extra files in DIR are not looked at.
        if (!ReadAll(dir + "/" + kv.first, &have) || have != kv.second) {
            fprintf(stderr, "%s/%s differs from the generator's output\n", dir.c_str(), kv.first.c_str());
            bad = 1;
        }
    }
    return bad;
}

// [SECTION] Big SLC parts
// A grid of small closed polygons per layer (20 to a row), each turned a little from
// layer to layer so that no two layers draw the same picture. Layers of 0.005 inch.
static std::vector<uint8_t> MakeBigSLC(int layers, int contours, int points) {
    SLC_OBJ* o = NewSLCObj();
    char header[200];
    snprintf(header, sizeof header,
             "-SLCVER 2.0 -UNIT INCH -TYPE PART -PACKAGE KELMO-SAMPLEGEN -EXTENTS 0.0,4.0 0.0,4.0 0.0,%.3f\r\n\x1a",
             layers * 0.005);
    o->header = header;
    o->keySection.assign(SLC_KEY_SECTION, 0);
    o->sampleTable.push_back(SLC_SAMPLE{0.0f, 0.005f, 0.003f, 0.0f});
    o->sampleTableSize = 1;
    // One entry per contour per layer plus the closing entry, reserved up front.
    o->entries.reserve(size_t(layers) * size_t(contours) + 1);
    for (int l = 1; l <= layers; l++) {
        const float z = float(l * 0.005);
        for (int b = 1; b <= contours; b++) {
            SLC_ENTRY e{};
            e.type = 1;
            e.z = z;
            e.boundaryCount = contours;
            e.boundaryNumber = b;
            // Contours fill rows of 20, 0.2 inch apart from 0.1: contour 1 is at (0.1, 0.1),
            // contour 21 at (0.1, 0.3) and contour 200 at (3.9, 1.9).
            const double cx = 0.1 + 0.2 * ((b - 1) % 20), cy = 0.1 + 0.2 * ((b - 1) / 20);
            // Layer l starts its corners 0.01 * l radians further round: layer 100 is turned by 1
            // radian.
            const double turn = 0.01 * l;
            for (int k = 0; k <= points; k++) {  // the first corner again closes it
                // k % points brings the last corner back to angle turn, so the polygon closes
                // exactly on its first corner.
                const double a = turn + 2 * M_PI * (k % points) / points;
                e.vertices.push_back(float(cx + 0.08 * std::cos(a)));
                e.vertices.push_back(float(cy + 0.08 * std::sin(a)));
            }
            e.vertexCount = int32_t(e.vertices.size() / 2);
            o->entries.push_back(std::move(e));
        }
    }
    SLC_ENTRY end{};
    end.type = 1;
    end.z = float(layers * 0.005);
    end.boundaryCount = -1;
    o->entries.push_back(end);
    const float identity[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    std::vector<uint8_t> out;
    WriteSLCToMemory(o, identity, &out, nullptr, nullptr);
    FreeSLCObj(o);
    return out;
}

static int WriteBigSLC(int argc, char** argv) {
    int n[3] = {2000, 200, 4};
    // Arguments after FILE replace the defaults in order, so "--layers big.slc 10" gives 10 layers
    // of 200 contours of 4 corners; a non-number reads as 0 through atoi and is rejected below.
    for (int i = 0; i < 3 && 3 + i < argc; i++) n[i] = atoi(argv[3 + i]);
    // Bad counts return 2, the usage exit code; write failures return 1.
    if (n[0] < 1 || n[1] < 1 || n[2] < 3 || n[0] > 100000 || n[1] > 100000 || n[2] > 100000) {
        fprintf(stderr, "kelmo_samplegen: LAYERS and CONTOURS from 1, POINTS from 3 (each up to 100000)\n");
        return 2;
    }
    const std::vector<uint8_t> data = MakeBigSLC(n[0], n[1], n[2]);
    FILE* f = fopen(argv[2], "wb");
    if (!f || fwrite(data.data(), 1, data.size(), f) != data.size()) {
        fprintf(stderr, "kelmo_samplegen: cannot write %s\n", argv[2]);
        if (f) fclose(f);
        return 1;
    }
    if (fclose(f) != 0) return 1;
    printf("%s (%zu bytes)\n", argv[2], data.size());
    return 0;
}

// The readers and writers only report: a tool without the toolkit prints their
// reports itself.
static void PrintReport(int code, const char* text, const char* file, int line) {
    // The report is formatted into msg and printed as EMF_FormatReport returns it, one report per
    // line on stderr.
    char msg[1200];
    fprintf(stderr, "%s\n", EMF_FormatReport(code, text, file, line, msg, sizeof msg));
}

int main(int argc, char** argv) {
    // Installed first, so reports from the writers during any mode reach stderr.
    EMF_SetErrorHandler(PrintReport);
    // --layers takes FILE plus up to three counts, so 3 to 6 arguments in all.
    if (argc >= 3 && argc <= 6 && strcmp(argv[1], "--layers") == 0) return WriteBigSLC(argc, argv);
    if (argc == 3 && strcmp(argv[1], "--check") == 0) return Check(argv[2], Samples());
    if (argc == 3 && strcmp(argv[1], "--corpus") == 0) return WriteAll(argv[2], CorpusSeeds());
    // An OUTDIR starting with '-' falls through to the usage text, so a misspelt option is not
    // taken as a folder name.
    if (argc == 2 && argv[1][0] != '-') {
        // The result is ignored so that an existing folder can be written into again.
        mkdir(argv[1], 0777);
        return WriteAll(argv[1], Samples());
    }
    fprintf(stderr, "usage: %s OUTDIR | --check DIR | --corpus DIR | --layers FILE [LAYERS CONTOURS POINTS]\n", argv[0]);
    return 2;
}
