// layerreport.cpp - per-layer figures, faults and totals of the sliced kinds.
#include "formats/layerreport.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>

#include "base/machine.h"
#include "formats/bff.h"
#include "formats/sli.h"

// [SECTION] Machine parameters
LAYER_MACHINE DefaultLayerMachine() { return LAYER_MACHINE{500.0, 1000.0, 2000.0, 5000.0, 20.0, 10.0, 1000.0}; }

// A static table lives for the whole run, so a caller that changes a machine's figures through the
// pointer changes them for every later call. Numbers outside MACHINE_KA to MACHINE_KE give null.
LAYER_MACHINE* ConfiguredLayerMachine(int machine) {
    static LAYER_MACHINE machines[MACHINE_KE + 1] = {
        DefaultLayerMachine(), DefaultLayerMachine(), DefaultLayerMachine(),
        DefaultLayerMachine(), DefaultLayerMachine(), DefaultLayerMachine(),
    };
    if (machine < MACHINE_KA || machine > MACHINE_KE) return nullptr;
    return &machines[machine];
}

const char* LayerFaultName(int kind) {
    static const char* const names[LAYER_FAULT_KINDS] = {
        "open contour", "wrong direction", "self-crossing contour", "empty layer", "z not increasing", "z gap",
    };
    // Null for a kind outside the table, so callers must check before printing the name.
    return kind >= 0 && kind < LAYER_FAULT_KINDS ? names[kind] : nullptr;
}

// [SECTION] Geometry
double PolygonArea2(const float* xy, size_t n) {
    // Shoelace sum giving twice the signed area, positive for counterclockwise corners with y up;
    // the modulo adds the closing edge from the last corner to the first. For (0,0), (1,0), (1,1),
    // (0,1) the terms are 0, 1, 1, 0, giving 2, an area of 1. No corners give 0.
    double a = 0.0;
    for (size_t i = 0; i < n; i++) {
        size_t j = (i + 1) % n;
        a += double(xy[2 * i]) * xy[2 * j + 1] - double(xy[2 * j]) * xy[2 * i + 1];
    }
    return a;
}

bool PointInPolygon(const float* xy, size_t n, double px, double py) {
    bool in = false;
    for (size_t i = 0, j = n - 1; i < n; j = i++) {
        double xi = xy[2 * i], yi = xy[2 * i + 1], xj = xy[2 * j], yj = xy[2 * j + 1];
        // Even-odd test along a ray towards +x: only edges straddling py pass the first condition,
        // which also keeps horizontal edges out of the division.
        if ((yi > py) != (yj > py) && px < (xj - xi) * (py - yi) / (yj - yi) + xi) in = !in;
    }
    return in;
}

static double Cross(double ax, double ay, double bx, double by, double cx, double cy) {
    // Twice the signed area of triangle a, b, c: positive when c lies left of the line from a to
    // b, zero when the three are collinear.
    return (bx - ax) * (cy - ay) - (by - ay) * (cx - ax);
}

// Whether two edges of one contour cross properly (touching and collinear overlaps are
// not counted).
static bool EdgesCross(const float* p, const float* q, const float* r, const float* s) {
    double d1 = Cross(r[0], r[1], s[0], s[1], p[0], p[1]), d2 = Cross(r[0], r[1], s[0], s[1], q[0], q[1]);
    double d3 = Cross(p[0], p[1], q[0], q[1], r[0], r[1]), d4 = Cross(p[0], p[1], q[0], q[1], s[0], s[1]);
    // Each edge's two ends must lie strictly on opposite sides of the other edge's line.
    return ((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0));
}

// Edges i (corner i to i + 1) of the polyline xy, n corners, checked in x order so
// that only edges whose x ranges overlap are compared.
static bool SelfCrossing(const float* xy, size_t n) {
    // Edges join corner k to k + 1 and none closes back to corner 0, so the last corner is taken
    // to repeat the first; with fewer than four corners every pair of edges shares a corner.
    if (n < 4) return false;
    size_t edges = n - 1;
    if (edges <= 32) {  // few edges: every pair, without sorting
        for (size_t e = 0; e < edges; e++)
            for (size_t f = e + 2; f < edges; f++) {
                if (e == 0 && f == edges - 1) continue;  // neighbours across the closing corner
                if (EdgesCross(xy + 2 * e, xy + 2 * e + 2, xy + 2 * f, xy + 2 * f + 2)) return true;
            }
        return false;
    }
    std::vector<uint32_t> order(edges);
    for (size_t i = 0; i < edges; i++) order[i] = uint32_t(i);
    auto lo = [&](uint32_t e) { return std::min(xy[2 * e], xy[2 * e + 2]); };
    auto hi = [&](uint32_t e) { return std::max(xy[2 * e], xy[2 * e + 2]); };
    std::sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) { return lo(a) < lo(b); });
    for (size_t a = 0; a < edges; a++) {
        uint32_t e = order[a];
        float ehi = hi(e);
        // The inner loop ends at the first edge starting right of ehi; every later edge starts
        // further right, so no overlapping pair is missed.
        for (size_t b = a + 1; b < edges && lo(order[b]) <= ehi; b++) {
            uint32_t f = order[b];
            uint32_t d = e > f ? e - f : f - e;
            // d == edges - 1 is edge 0 against the last edge, joined at the repeated first corner.
            if (d <= 1 || d == edges - 1) continue;  // neighbours share a corner
            if (EdgesCross(xy + 2 * e, xy + 2 * e + 2, xy + 2 * f, xy + 2 * f + 2)) return true;
        }
    }
    return false;
}

static double Dist(double x1, double y1, double x2, double y2) { return std::hypot(x2 - x1, y2 - y1); }

// [SECTION] Block classes
int SLIBlockClass(int sliCode) {
    // Only the low five bits name the block; higher bits, such as SLI_CONTINUED, play no part in
    // the class.
    switch (sliCode & 31) {
    case SLI_LB: case SLI_NFUB: case SLI_NFDB: case SLI_FDB: case SLI_FUB: case SLI_NFUBC: case SLI_NFDBC:
    case SLI_FDBC: case SLI_FUBC: case SLI_LBP:
        return BLOCK_CLASS_BORDER;
    case SLI_LH: case SLI_NFUH: case SLI_NFDH: case SLI_FDH: case SLI_FUH: return BLOCK_CLASS_HATCH;
    case SLI_NFUF: case SLI_NFDF: case SLI_FDF: case SLI_FUF: return BLOCK_CLASS_FILL;
    default: return BLOCK_CLASS_OTHER;
    }
}

static int BFFToSLI(int code) {
    char name[16];
    // Codes are mapped by name: the low byte's BFF block name is looked up among the SLI names.
    GetBFFBlockName(code & 0xff, name);
    return GetSLIBlockCode(name);
}

// [SECTION] SLC layers
void SLCLayerRanges(const SLC_OBJ* obj, std::vector<std::pair<long, long>>* ranges) {
    ranges->clear();
    long n = long(obj->entries.size());
    long first = -1;
    for (long i = 0; i < n; i++) {
        const SLC_ENTRY& e = obj->entries[size_t(i)];
        // A negative boundary count ends the layers; no entry at or after it is reported.
        if (e.boundaryCount < 0) break;
        // A layer starts at the first entry, at a boundary numbered 1 or less, or where z differs
        // from the layer's first entry. Entries z 0.1 (#1), 0.1 (#2), 0.2 (#1) give ranges [0, 2)
        // and [2, 3).
        bool starts = first < 0 || e.boundaryNumber <= 1 || e.z != obj->entries[size_t(first)].z;
        if (starts) {
            if (first >= 0) ranges->push_back({first, i});
            first = i;
        }
    }
    // end walks from the last layer's start to the stopping entry or the end of the list.
    long end = first;
    while (end >= 0 && end < n && obj->entries[size_t(end)].boundaryCount >= 0) end++;
    if (first >= 0) ranges->push_back({first, end});
}

static double SLCThicknessAt(const SLC_OBJ* obj, double z) {
    double t = 0.0;
    float best = -1e30f;
    // The sample with the largest zmin not above z wins, a later equal zmin replacing an earlier
    // one; the 1e-6 allowance keeps a sample lying at z despite float rounding.
    for (const SLC_SAMPLE& s : obj->sampleTable)
        if (s.zmin <= z + 1e-6 && s.zmin >= best) {
            best = s.zmin;
            t = s.thickness;
        }
    // No matching sample, or a thickness of zero or less, falls back to the first sample; an empty
    // table gives 0, which turns off the z-gap test for that layer.
    if (t <= 0.0 && !obj->sampleTable.empty()) t = obj->sampleTable.front().thickness;
    return t;
}

static void SLCLayer(const SLC_OBJ* obj, long first, long end, LAYER_FIGURES* L) {
    struct C {
        const float* xy;
        size_t n;
        float x0, x1, y0, y1;
        double area2;
    };
    std::vector<C> cs;
    for (long i = first; i < end; i++) {
        const SLC_ENTRY& e = obj->entries[size_t(i)];
        // A corner needs both of its stored floats, and a negative vertex count gives no corners.
        size_t n = std::min(e.vertices.size() / 2, size_t(std::max(e.vertexCount, 0)));
        C c{e.vertices.data(), n, 0, 0, 0, 0, 0.0};
        if (n) {
            c.x0 = c.x1 = c.xy[0];
            c.y0 = c.y1 = c.xy[1];
            for (size_t k = 1; k < n; k++) {
                c.x0 = std::min(c.x0, c.xy[2 * k]);
                c.x1 = std::max(c.x1, c.xy[2 * k]);
                c.y0 = std::min(c.y0, c.xy[2 * k + 1]);
                c.y1 = std::max(c.y1, c.xy[2 * k + 1]);
            }
            c.area2 = PolygonArea2(c.xy, n);
        }
        cs.push_back(c);
    }
    L->contours = int(cs.size());
    // Nesting: contours by left edge; the candidates holding a corner at x have their
    // left edge in [x - widest, x].
    std::vector<uint32_t> byX(cs.size());
    std::vector<float> lefts(cs.size());
    float widest = 0.0f;
    for (size_t i = 0; i < cs.size(); i++) {
        byX[i] = uint32_t(i);
        widest = std::max(widest, cs[i].x1 - cs[i].x0);
    }
    std::sort(byX.begin(), byX.end(), [&](uint32_t a, uint32_t b) { return cs[a].x0 < cs[b].x0; });
    for (size_t i = 0; i < cs.size(); i++) lefts[i] = cs[byX[i]].x0;
    const float* prevEnd = nullptr;
    for (size_t i = 0; i < cs.size(); i++) {
        const C& c = cs[i];
        int number = int(i) + 1;
        if (c.n == 0) continue;
        double px = c.xy[0], py = c.xy[1];
        // depth counts the other contours holding this contour's first corner; a contour of fewer
        // than three corners encloses nothing.
        int depth = 0;
        // lefts is in byX order, so lower_bound finds the first candidate and the break below ends
        // the scan once contours start right of px.
        size_t from = size_t(std::lower_bound(lefts.begin(), lefts.end(), float(px) - widest) - lefts.begin());
        for (size_t k = from; k < byX.size(); k++) {
            const uint32_t j = byX[k];
            const C& o = cs[j];
            if (o.x0 > px) break;
            if (j == i || o.n < 3 || px > o.x1 || py < o.y0 || py > o.y1) continue;
            if (PointInPolygon(o.xy, o.n, px, py)) depth++;
        }
        double a = std::fabs(c.area2) / 2.0;
        // Even depth is solid and odd depth a hole: an outer square of area 100 around a hole of
        // 25 adds 100 and subtracts 25, giving 75.
        L->area += depth % 2 ? -a : a;
        bool closed = c.n >= 2 && c.xy[0] == c.xy[2 * c.n - 2] && c.xy[1] == c.xy[2 * c.n - 1];
        // Closed only when the last corner repeats the first exactly, with no tolerance.
        if (!closed) L->faults.push_back({LAYER_OPEN_CONTOUR, number});
        // Solid contours must run counterclockwise (positive doubled area) and holes clockwise; a
        // zero-area contour has no direction to check.
        if (c.area2 != 0.0 && (c.area2 > 0) != (depth % 2 == 0)) L->faults.push_back({LAYER_WRONG_DIRECTION, number});
        if (SelfCrossing(c.xy, c.n)) L->faults.push_back({LAYER_SELF_CROSSING, number});
        for (size_t k = 1; k < c.n; k++)
            L->borderLength += Dist(c.xy[2 * k - 2], c.xy[2 * k - 1], c.xy[2 * k], c.xy[2 * k + 1]);
        // The jump runs from the last corner of the previous non-empty contour to this contour's
        // first corner.
        if (prevEnd) L->jumpLength += Dist(prevEnd[0], prevEnd[1], px, py);
        prevEnd = c.xy + 2 * c.n - 2;
    }
    // Also raised when contours exist but all of them have fewer than two corners or zero length.
    if (cs.empty() || L->borderLength == 0.0) L->faults.push_back({LAYER_EMPTY, 0});
}

static double SLCUnitMM(const SLC_OBJ* obj) {
    std::string h = obj->header;
    for (char& ch : h) ch = char(toupper(static_cast<unsigned char>(ch)));
    size_t u = h.find("-UNIT");
    // The upper-cased header is searched for "-UNIT" followed by spaces and INCH; anything else is
    // taken as millimetres.
    if (u != std::string::npos && h.compare(h.find_first_not_of(' ', u + 5), 4, "INCH") == 0) return 25.4;
    return 1.0;
}

// [SECTION] Vector layers
// One vector block of a layer: its SLI class code and its values.
struct VBLOCK {
    int sliCode;
    bool piece;  // continues in the next entry (counted once with it)
    const void* data;
    bool isFloat;
    size_t values;
    // SLI and VEC values are read as 16-bit unsigned, BFF values as floats; data must hold values
    // items of that type.
    double v(size_t i) const {
        return isFloat ? double(static_cast<const float*>(data)[i]) : double(static_cast<const uint16_t*>(data)[i]);
    }
};

static void VectorLayer(const std::vector<VBLOCK>& blocks, LAYER_FIGURES* L) {
    bool haveLB = false;
    // When the layer has any SLI_LB block, only those blocks give area and the open-contour check;
    // otherwise every border block does.
    for (const VBLOCK& b : blocks) haveLB |= (b.sliCode & 31) == SLI_LB;
    bool prev = false;
    double px = 0, py = 0;
    long vectors = 0;
    std::map<std::pair<double, double>, int> ends;  // border corners: starts minus ends
    for (const VBLOCK& b : blocks) {
        if (!b.piece) L->contours++;
        int cls = SLIBlockClass(b.sliCode);
        bool areaBlock = cls == BLOCK_CLASS_BORDER && (!haveLB || (b.sliCode & 31) == SLI_LB);
        // Values are taken four at a time as segments x1 y1 x2 y2; one to three values left over
        // are ignored. Jumps link each segment's end to the next one's start, across blocks too.
        for (size_t i = 0; i + 3 < b.values; i += 4) {
            double x1 = b.v(i), y1 = b.v(i + 1), x2 = b.v(i + 2), y2 = b.v(i + 3);
            double len = Dist(x1, y1, x2, y2);
            vectors++;
            if (cls == BLOCK_CLASS_BORDER) L->borderLength += len;
            else if (cls == BLOCK_CLASS_HATCH) L->hatchLength += len;
            else if (cls == BLOCK_CLASS_FILL) L->fillLength += len;
            if (prev) L->jumpLength += Dist(px, py, x1, y1);
            prev = true;
            px = x2;
            py = y2;
            if (areaBlock) {
                // Per-segment shoelace term: a closed chain of border segments sums to its signed
                // area.
                L->area += (x1 * y2 - x2 * y1) / 2.0;
                // Each corner counts +1 where a segment starts and -1 where one ends; in a closed
                // chain every corner nets 0, so any non-zero count, matched by exact coordinates,
                // marks an open contour.
                ends[{x1, y1}]++;
                ends[{x2, y2}]--;
            }
        }
    }
    for (const auto& e : ends)
        if (e.second != 0) {
            L->faults.push_back({LAYER_OPEN_CONTOUR, 0});
            break;
        }
    if (vectors == 0) L->faults.push_back({LAYER_EMPTY, 0});
}

template <typename OBJ, typename LEVEL, typename CODE>
static void VectorLayers(const OBJ* obj, LEVEL level, CODE code, bool isFloat, LAYER_REPORT* out) {
    const auto& entries = obj->entries;
    size_t i = 0;
    // A layer is a run of consecutive entries at one level; the same level met again after another
    // level starts a new layer.
    while (i < entries.size()) {
        size_t j = i;
        float z = level(entries[i]);
        std::vector<VBLOCK> blocks;
        while (j < entries.size() && level(entries[j]) == z) {
            const auto& e = entries[j];
            const int raw = code(e);
            const bool bff = out->kind == OBJ_BFF;
            // BFF codes are mapped to SLI codes and text blocks dropped as -1, and any negative
            // result is skipped. Only SLI and VEC entries can be continued pieces.
            const int c = bff ? (IsBFFTextBlock(raw & 0xff) ? -1 : BFFToSLI(raw)) : raw;
            if (c >= 0)
                blocks.push_back(VBLOCK{c, !bff && (raw & SLI_CONTINUED) != 0, e.data.data(), isFloat, e.data.size()});
            j++;
        }
        // Text blocks alone (a BFF file's before its first layer section) are no layer.
        if (!blocks.empty()) {
            LAYER_FIGURES L{};
            L.z = z;
            L.firstEntry = long(i);
            L.endEntry = long(j);
            VectorLayer(blocks, &L);
            out->layers.push_back(std::move(L));
        }
        i = j;
    }
}

// [SECTION] The report
static double MostCommonStep(const std::vector<LAYER_FIGURES>& layers) {
    std::map<long long, int> steps;
    for (size_t i = 1; i < layers.size(); i++) {
        double d = double(layers[i].z) - layers[i - 1].z;
        // Positive steps are rounded to 1e-5 so float noise does not split one step into several.
        // For z 0, 0.1, 0.2, 0.35 the steps 0.1 (twice) and 0.15 give 0.1.
        if (d > 0) steps[llround(d * 1e5)]++;
    }
    long long best = 0;
    int n = 0;
    // Strictly greater keeps the first maximum, so ties go to the smaller step; with no positive
    // step the result is 0.
    for (const auto& s : steps)
        if (s.second > n) {
            n = s.second;
            best = s.first;
        }
    return double(best) / 1e5;
}

int BuildLayerReport(const OBJ_HEADER* obj, const LAYER_MACHINE& m, LAYER_REPORT* out) {
    *out = LAYER_REPORT{};
    // The report is reset first, so a null object or an unknown kind, both giving 1, leaves it
    // holding no layers.
    if (!obj) return 1;
    out->kind = obj->kind;
    long layerCount = ObjectLayerCount(obj);
    switch (obj->kind) {
    case OBJ_SLC: {
        const SLC_OBJ* slc = AsSLC(obj);
        std::vector<std::pair<long, long>> ranges;
        SLCLayerRanges(slc, &ranges);
        for (const auto& r : ranges) {
            LAYER_FIGURES L{};
            L.z = slc->entries[size_t(r.first)].z;
            L.firstEntry = r.first;
            L.endEntry = r.second;
            SLCLayer(slc, r.first, r.second, &L);
            out->layers.push_back(std::move(L));
        }
        out->mmPerUnit = SLCUnitMM(slc);
        break;
    }
    case OBJ_SLI:
        VectorLayers(
            AsSLI(obj), [](const SLI_ENTRY& e) { return float(e.layer); },
            [](const SLI_ENTRY& e) { return int(e.type); }, false, out);
        // Slice units per inch, 1000 when not set: 25.4 / 1000 gives 0.0254 mm per unit.
        out->mmPerUnit = 25.4 / (m.sliceUnitsPerInch > 0 ? m.sliceUnitsPerInch : 1000.0);
        break;
    case OBJ_VEC:
        VectorLayers(
            AsVEC(obj), [](const VEC_ENTRY& e) { return float(e.layer); },
            [](const VEC_ENTRY& e) { return int(e.type); }, false, out);
        out->mmPerUnit = 25.4 / (m.sliceUnitsPerInch > 0 ? m.sliceUnitsPerInch : 1000.0);
        break;
    case OBJ_BFF:
        VectorLayers(
            AsBFF(obj), [](const BFF_ENTRY& e) { return e.z; },
            [](const BFF_ENTRY& e) { return int(e.code); }, true, out);
        // BFF coordinates are inches when the object's units read "in", millimetres otherwise.
        out->mmPerUnit = strcmp(obj->units, "in") == 0 ? 25.4 : 1.0;
        break;
    default: return 1;
    }
    // Thickness and the z faults.
    const double common = MostCommonStep(out->layers);
    out->thickness = common;
    // SLC takes its report thickness from the sample table at the first layer; the other kinds use
    // the most common z step.
    if (obj->kind == OBJ_SLC && !out->layers.empty())
        out->thickness = SLCThicknessAt(AsSLC(obj), out->layers.front().z);
    for (size_t i = 0; i < out->layers.size(); i++) {
        LAYER_FIGURES& L = out->layers[i];
        const double t = obj->kind == OBJ_SLC ? SLCThicknessAt(AsSLC(obj), L.z) : common;
        L.thickness = t;
        if (i == 0) continue;
        const double below = out->layers[i - 1].z;
        const double step = double(L.z) - below;
        const double allowed = obj->kind == OBJ_SLC ? SLCThicknessAt(AsSLC(obj), below) : common;
        // The step is checked against the thickness of the layer below: with 0.1, a step of 0.2
        // exceeds 0.15 and is a gap, while 0.12 passes.
        if (step <= 0) L.faults.push_back({LAYER_Z_NOT_INCREASING, 0});
        else if (allowed > 0 && step > 1.5 * allowed) L.faults.push_back({LAYER_Z_GAP, 0});
    }
    // Totals and the build time.
    LAYER_TOTALS& T = out->totals;
    const double k = out->mmPerUnit;
    auto time = [](double mm, double speed) { return speed > 0 ? mm / speed : 0.0; };
    for (LAYER_FIGURES& L : out->layers) {
        T.layers++;
        T.volume += L.area * L.thickness;
        T.borderLength += L.borderLength;
        T.hatchLength += L.hatchLength;
        T.fillLength += L.fillLength;
        T.jumpLength += L.jumpLength;
        // Lengths become millimetres through k before each is divided by its speed; a speed of
        // zero or less adds no time. Recoat and dip times are added once per layer.
        L.buildTime = time(L.borderLength * k, m.borderSpeed) + time(L.hatchLength * k, m.hatchSpeed) +
                      time(L.fillLength * k, m.fillSpeed) + time(L.jumpLength * k, m.jumpSpeed) + m.recoatTime +
                      m.dipTime;
        T.buildTime += L.buildTime;
        if (!L.faults.empty()) out->faultyLayers++;
    }
    // Layers counted by ObjectLayerCount that yielded no figures are reported once for the file,
    // as a difference.
    if (layerCount > T.layers)
        out->fileFaults.push_back(std::to_string(layerCount - T.layers) + " of " + std::to_string(layerCount) +
                                  " layers hold no contour or vector");
    return 0;
}

// [SECTION] Plot
void LayerPlotTicks(double lo, double hi, std::vector<double>* out, double* step) {
    out->clear();
    *step = 0;
    // A non-finite or empty range gives no ticks and a step of 0.
    if (!std::isfinite(lo) || !std::isfinite(hi) || !(hi > lo)) return;
    // Candidate steps from a hundredth of the span to ten times it; the smallest with 3
    // to 6 ticks, else the smallest with at most 6.
    const int e0 = int(std::floor(std::log10(hi - lo))) - 2;
    long bestFirst = 0, bestCount = 0;
    double best = 0;
    bool bestInRange = false;
    for (int e = e0; e <= e0 + 3; e++) {
        for (double m : {1.0, 2.0, 5.0}) {
            const double s = m * std::pow(10.0, e);
            // The small allowance keeps ends that are multiples of s despite rounding.
            const long first = long(std::ceil(lo / s - 1e-9)), last = long(std::floor(hi / s + 1e-9));
            const long n = last - first + 1;
            const bool inRange = n >= 3 && n <= 6;
            // Steps grow, so the first step with at most six ticks is kept until a step with three
            // to six replaces it, after which none does. For 0 to 1, 0.1 gives 11 ticks and 0.2
            // gives 0, 0.2, ..., 1, six ticks, which is chosen.
            if (n > 6 || (best > 0 && (bestInRange || !inRange))) continue;
            best = s;
            bestFirst = first;
            bestCount = n;
            bestInRange = inRange;
        }
    }
    *step = best;
    for (long i = 0; i < bestCount; i++) out->push_back(double(bestFirst + i) * best);
}

namespace {

// A tick value with as many decimals as its step needs: "0.25", "1200".
std::string TickLabel(double v, double step) {
    // Decimals follow the step's leading digit: step 0.05 gives two, step 200 none.
    const int decimals = std::max(0, -int(std::floor(std::log10(step) + 1e-9)));
    if (std::fabs(v) < step * 1e-6) v = 0.0;  // no "-0.0"
    char buf[48];
    snprintf(buf, sizeof buf, "%.*f", decimals, v);
    return buf;
}

}  // namespace

void LayerPlotFrame(const LAYER_REPORT& r, int units, int width, int height, const LAYER_PLOT_MARGINS& margins,
                    LAYER_PLOT* out) {
    *out = LAYER_PLOT{};
    out->left = margins.left;
    out->top = margins.top;
    // The plot keeps at least one pixel each way even when the margins exceed the window.
    out->right = std::max(out->left + 1, double(width - margins.right));
    out->bottom = std::max(out->top + 1, double(height - margins.bottom));
    double z0 = 0, z1 = 1, amin = 0, amax = 0;
    if (!r.layers.empty()) {
        z0 = z1 = r.layers.front().z;
        amin = amax = r.layers.front().area;
        for (const LAYER_FIGURES& L : r.layers) {
            z0 = std::min(z0, double(L.z));
            z1 = std::max(z1, double(L.z));
            amin = std::min(amin, L.area);
            amax = std::max(amax, L.area);
        }
    }
    if (z1 <= z0) {  // one level: a range around it
        // A single z widens by a tenth of its size, 2.0 becoming 1.8 to 2.2, or by 0.5 either side
        // of 0.
        const double pad = z0 != 0 ? std::fabs(z0) * 0.1 : 0.5;
        z0 -= pad;
        z1 += pad;
    }
    // From 0 (or below the smallest negative area) to above the largest, with a tenth of
    // the span to spare at each end away from 0.
    double a0 = std::min(0.0, amin), a1 = std::max(0.0, amax);
    // When every area is zero, a fixed -1 to 1 keeps the scale from dividing by zero.
    if (a1 <= a0) {
        a0 = -1.0;
        a1 = 1.0;
    } else {
        const double span = a1 - a0;
        if (amax > 0) a1 += 0.1 * span;
        if (amin < 0) a0 -= 0.1 * span;
    }
    out->z0 = z0;
    out->z1 = z1;
    out->a0 = a0;
    out->a1 = a1;

    // SLC and BFF name their unit (mm or inch): the axes keep it, and their values are
    // those of the report's text. SLI and VEC coordinates are slice units, shown in the
    // configured units; their z is the layer number.
    const bool layerNumbers = r.kind == OBJ_SLI || r.kind == OBJ_VEC;
    const bool ownUnits = !layerNumbers && r.mmPerUnit > 0;
    const bool inches = ownUnits ? std::fabs(r.mmPerUnit - 25.4) < 1e-9 : units == UNITS_IN;
    // Kinds with their own units keep their values; otherwise slice units become millimetres
    // through mmPerUnit, then inches when UNITS_IN is asked. SLI at 0.0254 mm per unit shown in mm
    // has k = 0.0254, and areas scale by k squared.
    const double k = ownUnits ? 1.0 : (r.mmPerUnit > 0 ? r.mmPerUnit : 1.0) / (inches ? 25.4 : 1.0);
    const double zk = layerNumbers ? 1.0 : k, ak = k * k;
    out->zTitle = layerNumbers ? "layer" : inches ? "z (in)" : "z (mm)";
    out->areaTitle = inches ? "area (in\xb2)" : "area (mm\xb2)";
    if (r.layers.empty()) return;  // no values to mark
    std::vector<double> values;
    double step = 0;
    // Ticks are chosen in displayed units, then divided back by the scale to place them on the
    // report-unit axes; z runs left to right and area bottom to top.
    LayerPlotTicks(z0 * zk, z1 * zk, &values, &step);
    for (double v : values)
        out->zTicks.push_back(
            {out->left + (v / zk - z0) / (z1 - z0) * (out->right - out->left), TickLabel(v, step)});
    LayerPlotTicks(a0 * ak, a1 * ak, &values, &step);
    for (double v : values)
        out->areaTicks.push_back(
            {out->bottom - (v / ak - a0) / (a1 - a0) * (out->bottom - out->top), TickLabel(v, step)});
}

// The frame always has z1 > z0 and a1 > a0, so neither division is by zero.
void LayerPlotPoint(const LAYER_PLOT& p, const LAYER_FIGURES& L, double* x, double* y) {
    *x = p.left + (double(L.z) - p.z0) / (p.z1 - p.z0) * (p.right - p.left);
    *y = p.bottom - (L.area - p.a0) / (p.a1 - p.a0) * (p.bottom - p.top);
}

void LayerPlotPoint(const LAYER_REPORT& r, size_t i, int width, int height, double* x, double* y) {
    // Units change only ticks and titles, so positions from this millimetre frame match any frame
    // drawn with the default margins.
    LAYER_PLOT p;
    LayerPlotFrame(r, UNITS_MM, width, height, LAYER_PLOT_MARGIN, &p);
    LayerPlotPoint(p, r.layers[i], x, y);
}

long LayerPlotHit(const LAYER_REPORT& r, int width, int height, double x, double y, double radius) {
    LAYER_PLOT p;
    LayerPlotFrame(r, UNITS_MM, width, height, LAYER_PLOT_MARGIN, &p);
    long best = -1;
    // The nearest point within radius wins, the edge included; at equal distance the later layer
    // wins, and -1 means none is close enough.
    double bestD = radius * radius;
    for (size_t i = 0; i < r.layers.size(); i++) {
        double px, py;
        LayerPlotPoint(p, r.layers[i], &px, &py);
        double d = (px - x) * (px - x) + (py - y) * (py - y);
        if (d <= bestD) {
            bestD = d;
            best = long(i);
        }
    }
    return best;
}
