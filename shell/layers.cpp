// layers.cpp - the layer report front end: text, JSON, the PNG plot, machine keys.
#include "shell/layers.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "base/machine.h"
#include "base/params.h"
#include "formats/layerreport.h"
#include "formats/pngfile.h"
#include "mesh/slice.h"

namespace {

// Any kind not listed, OBJ_STL included, is named "stl".
const char* KindName(int kind) {
    switch (kind) {
    case OBJ_SLC: return "slc";
    case OBJ_SLI: return "sli";
    case OBJ_VEC: return "vec";
    case OBJ_BFF: return "bff";
    default: return "stl";
    }
}

// Every kind other than STL counts as sliced and is reported on: SLC, SLI, VEC and BFF.
bool IsSliced(const OBJ_HEADER* o) { return o->kind != OBJ_STL; }

// The contour number is appended only when positive; contour 0 gives the fault name alone.
std::string FaultText(const LAYER_FAULT& f) {
    std::string s = LayerFaultName(f.kind);
    if (f.contour > 0) s += " " + std::to_string(f.contour);
    return s;
}

// Fixed decimal text, for example Fixed(4.15, 4) gives "4.1500".
std::string Fixed(double v, int decimals) {
    char buf[64];
    snprintf(buf, sizeof buf, "%.*f", decimals, v);
    return buf;
}

// The faults of a file as text lines: its own, then each layer's, "z 4.1500: z gap".
std::vector<std::string> FileFaultLines(const LAYER_REPORT& r) {
    // The file's own fault lines come first, then each layer's faults in layer order.
    std::vector<std::string> lines = r.fileFaults;
    for (const LAYER_FIGURES& L : r.layers)
        for (const LAYER_FAULT& f : L.faults) lines.push_back("z " + Fixed(L.z, 4) + ": " + FaultText(f));
    return lines;
}

// obj points into the document and lives as long as it does; match holds figures only when matched
// is true.
struct FILE_RESULT {
    const OBJ_HEADER* obj;
    LAYER_REPORT report;
    bool matched;        // a cross-check was made
    std::string part;    // the STL it was made with
    std::string matchNote;  // why none was made, when an STL was given
    MATCH_REPORT match;
};

// The "match" key holds the cross-check when one was made, null when an STL was present but no
// check was made, and is absent when the document has no STL.
nlohmann::json Json(const FILE_RESULT& f, double tolerance) {
    const LAYER_REPORT& r = f.report;
    nlohmann::json layers = nlohmann::json::array();
    for (const LAYER_FIGURES& L : r.layers) {
        nlohmann::json faults = nlohmann::json::array();
        for (const LAYER_FAULT& x : L.faults) faults.push_back(FaultText(x));
        layers.push_back({{"z", L.z},
                          {"contours", L.contours},
                          {"area", L.area},
                          {"border_length", L.borderLength},
                          {"hatch_length", L.hatchLength},
                          {"fill_length", L.fillLength},
                          {"jump_length", L.jumpLength},
                          {"faults", faults}});
    }
    const LAYER_TOTALS& t = r.totals;
    nlohmann::json j = {
        {"name", f.obj->name},
        {"kind", KindName(f.obj->kind)},
        {"layers", layers},
        {"totals",
         {{"layers", t.layers},
          {"volume", t.volume},
          {"border_length", t.borderLength},
          {"hatch_length", t.hatchLength},
          {"fill_length", t.fillLength},
          {"jump_length", t.jumpLength},
          {"build_time_s", t.buildTime}}},
        {"faults", FileFaultLines(r)},
    };
    // Only layers flagged over tolerance are listed; their count and maximum come from the match
    // report itself.
    if (f.matched) {
        nlohmann::json over = nlohmann::json::array();
        for (const LAYER_MATCH& m : f.match.layers)
            if (m.overTolerance)
                over.push_back({{"z", m.z},
                                {"difference", m.difference},
                                {"difference_pct", m.differencePct},
                                {"notes", m.notes}});
        j["match"] = {{"part", f.part},
                      {"tolerance_pct", tolerance},
                      {"layers_over_tolerance", over},
                      {"max_difference_pct", f.match.maxDifferencePct},
                      {"open_chains", f.match.openChains}};
    } else if (!f.matchNote.empty()) {
        // The reason for the missing check stays out of the JSON; only the text output prints
        // matchNote.
        j["match"] = nullptr;
    }
    return j;
}

// Writes a heading, a table row per layer, the totals, the build time on the configured machine,
// the fault list and the match result, in that order.
void PrintText(const FILE_RESULT& f, double tolerance, FILE* out) {
    const LAYER_REPORT& r = f.report;
    fprintf(out, "%s (%s): %zu layers, thickness %.4f\n", f.obj->name, KindName(f.obj->kind), r.layers.size(),
            r.thickness);
    fprintf(out, "%10s %8s %12s %12s %12s %12s %12s  %s\n", "z", "contours", "area", "border", "hatch", "fill", "jump",
            "faults");
    for (const LAYER_FIGURES& L : r.layers) {
        std::string faults;
        for (const LAYER_FAULT& x : L.faults) faults += (faults.empty() ? "" : ", ") + FaultText(x);
        fprintf(out, "%10.4f %8d %12.4f %12.4f %12.4f %12.4f %12.4f  %s\n", L.z, L.contours, L.area, L.borderLength,
                L.hatchLength, L.fillLength, L.jumpLength, faults.c_str());
    }
    const LAYER_TOTALS& t = r.totals;
    fprintf(out, "Totals: %ld layers, volume %.4f\n", t.layers, t.volume);
    fprintf(out, "Lengths: border %.4f, hatch %.4f, fill %.4f, jump %.4f\n", t.borderLength, t.hatchLength,
            t.fillLength, t.jumpLength);
    const char* machine = MachineName(viewConfig.machineType);
    // The build time is split from whole seconds: for example, 5000 s gives 5000 / 3600 = 1 h and
    // 5000 % 3600 / 60 = 23 min.
    fprintf(out, "Build time: %.1f s (%ld h %02ld min) on machine %s\n", t.buildTime, long(t.buildTime) / 3600,
            long(t.buildTime) % 3600 / 60, machine ? machine : "?");
    std::vector<std::string> faults = FileFaultLines(r);
    // Prints the count of fault lines, or "none" when there are no faults.
    fprintf(out, "Faults: %s\n", faults.empty() ? "none" : std::to_string(faults.size()).c_str());
    for (const std::string& l : faults) fprintf(out, "  %s\n", l.c_str());
    if (f.matched) {
        fprintf(out, "Match with %s: max difference %.4f %% (tolerance %g %%), %ld layers over\n", f.part.c_str(),
                f.match.maxDifferencePct, tolerance, f.match.overTolerance);
        for (const LAYER_MATCH& m : f.match.layers) {
            if (!m.overTolerance) continue;
            fprintf(out, "  z %.4f: difference %.4f (%.4f %%)", m.z, m.difference, m.differencePct);
            for (const std::string& n : m.notes) fprintf(out, "; %s", n.c_str());
            fprintf(out, "\n");
        }
        if (f.match.openChains) fprintf(out, "  the part's cut left %d open chains\n", f.match.openChains);
    } else if (!f.matchNote.empty()) {
        fprintf(out, "Match: %s\n", f.matchNote.c_str());
    }
}

// Pixels outside w x h are dropped. rgb holds rows top down at 3 bytes a pixel, so with w 10 the
// pixel (2, 1) starts at byte (1 * 10 + 2) * 3 = 36.
void SetPixel(std::vector<unsigned char>* rgb, int w, int h, int x, int y, unsigned char r, unsigned char g,
              unsigned char b) {
    if (x < 0 || y < 0 || x >= w || y >= h) return;
    unsigned char* p = &(*rgb)[(size_t(y) * size_t(w) + size_t(x)) * 3];
    p[0] = r;
    p[1] = g;
    p[2] = b;
}

void Line(std::vector<unsigned char>* rgb, int w, int h, double x0, double y0, double x1, double y1,
          unsigned char r, unsigned char g, unsigned char b) {
    // There are as many steps as the longer axis spans, plus one, so each step moves at most one
    // pixel. For example, (0, 0) to (3, 1) takes 4 steps at t 0, 0.25, ..., and a zero-length line
    // sets one pixel twice.
    int steps = int(std::max(std::fabs(x1 - x0), std::fabs(y1 - y0))) + 1;
    for (int s = 0; s <= steps; s++) {
        double t = double(s) / steps;
        SetPixel(rgb, w, h, int(std::lround(x0 + t * (x1 - x0))), int(std::lround(y0 + t * (y1 - y0))), r, g, b);
    }
}

// [SECTION] Plot text
// A 5 x 7 bitmap font of the characters the axes use (tick values and titles; 0xb2 is
// the ISO 8859-1 superscript two). Rows top down, bit 4 the leftmost column. Others are
// left blank.
struct GLYPH {
    unsigned char c;
    unsigned char rows[7];
};
const GLYPH kGlyphs[] = {
    {'0', {0x0e, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0e}}, {'1', {0x04, 0x0c, 0x04, 0x04, 0x04, 0x04, 0x0e}},
    {'2', {0x0e, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1f}}, {'3', {0x1f, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0e}},
    {'4', {0x02, 0x06, 0x0a, 0x12, 0x1f, 0x02, 0x02}}, {'5', {0x1f, 0x10, 0x1e, 0x01, 0x01, 0x11, 0x0e}},
    {'6', {0x06, 0x08, 0x10, 0x1e, 0x11, 0x11, 0x0e}}, {'7', {0x1f, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08}},
    {'8', {0x0e, 0x11, 0x11, 0x0e, 0x11, 0x11, 0x0e}}, {'9', {0x0e, 0x11, 0x11, 0x0f, 0x01, 0x02, 0x0c}},
    {'.', {0x00, 0x00, 0x00, 0x00, 0x00, 0x0c, 0x0c}}, {'-', {0x00, 0x00, 0x00, 0x1f, 0x00, 0x00, 0x00}},
    {'(', {0x02, 0x04, 0x08, 0x08, 0x08, 0x04, 0x02}}, {')', {0x08, 0x04, 0x02, 0x02, 0x02, 0x04, 0x08}},
    {'a', {0x00, 0x00, 0x0e, 0x01, 0x0f, 0x11, 0x0f}}, {'e', {0x00, 0x00, 0x0e, 0x11, 0x1f, 0x10, 0x0e}},
    {'i', {0x04, 0x00, 0x0c, 0x04, 0x04, 0x04, 0x0e}}, {'l', {0x0c, 0x04, 0x04, 0x04, 0x04, 0x04, 0x0e}},
    {'m', {0x00, 0x00, 0x1a, 0x15, 0x15, 0x11, 0x11}}, {'n', {0x00, 0x00, 0x16, 0x19, 0x11, 0x11, 0x11}},
    {'r', {0x00, 0x00, 0x16, 0x19, 0x10, 0x10, 0x10}}, {'y', {0x00, 0x00, 0x11, 0x11, 0x0f, 0x01, 0x0e}},
    {'z', {0x00, 0x00, 0x1f, 0x02, 0x04, 0x08, 0x1f}}, {0xb2, {0x0c, 0x12, 0x04, 0x08, 0x1e, 0x00, 0x00}},
};
// A glyph cell is 5 font pixels plus one of spacing, so each character advances 12 pixels and
// stands 14 high.
const int kTextScale = 2;  // each font pixel a 2 x 2 block
const int kAdvance = 6 * kTextScale, kTextHeight = 7 * kTextScale;

// The trailing gap of the last character is left out: "12" is 2 * 12 - 2 = 22 pixels wide.
int TextWidth(const std::string& text) { return text.empty() ? 0 : int(text.size()) * kAdvance - kTextScale; }

// text with its top left corner at (x, y), in black.
void Text(std::vector<unsigned char>* rgb, int w, int h, int x, int y, const std::string& text) {
    // Characters are read as unsigned so that 0xb2 can match its glyph. A character with no glyph
    // draws nothing but still advances x.
    for (unsigned char c : text) {
        for (const GLYPH& g : kGlyphs) {
            if (g.c != c) continue;
            for (int row = 0; row < 7; row++)
                for (int col = 0; col < 5; col++) {
                    // Column 0 tests bit 0x10 and column 4 tests 0x01, matching the font's
                    // leftmost-first bit order.
                    if (!(g.rows[row] & (0x10 >> col))) continue;
                    for (int dy = 0; dy < kTextScale; dy++)
                        for (int dx = 0; dx < kTextScale; dx++)
                            SetPixel(rgb, w, h, x + col * kTextScale + dx, y + row * kTextScale + dy, 0, 0, 0);
                }
        }
        x += kAdvance;
    }
}

}  // namespace

void PlotLayerAreas(const LAYER_REPORT& report, int units, int width, int height, std::vector<unsigned char>* rgb) {
    // Starts from an all-white canvas; LayerPlotFrame then gives the axis box, the ticks, the
    // titles and the scale that LayerPlotPoint uses.
    rgb->assign(size_t(width) * size_t(height) * 3, 255);
    LAYER_PLOT p;
    LayerPlotFrame(report, units, width, height, LAYER_PNG_MARGINS, &p);
    Line(rgb, width, height, p.left, p.bottom, p.right, p.bottom, 0, 0, 0);  // z axis
    Line(rgb, width, height, p.left, p.top, p.left, p.bottom, 0, 0, 0);      // area axis
    for (const LAYER_PLOT_TICK& t : p.zTicks) {
        Line(rgb, width, height, t.pos, p.bottom, t.pos, p.bottom + LAYER_PNG_TICK, 0, 0, 0);
        // Each z label is centred under its tick, 4 pixels below the tick's end.
        Text(rgb, width, height, int(std::lround(t.pos)) - TextWidth(t.label) / 2, int(p.bottom) + LAYER_PNG_TICK + 4,
             t.label);
    }
    for (const LAYER_PLOT_TICK& t : p.areaTicks) {
        Line(rgb, width, height, p.left - LAYER_PNG_TICK, t.pos, p.left, t.pos, 0, 0, 0);
        // Each area label is right-aligned 4 pixels left of its tick and centred on it vertically.
        Text(rgb, width, height, int(p.left) - LAYER_PNG_TICK - 4 - TextWidth(t.label),
             int(std::lround(t.pos)) - kTextHeight / 2, t.label);
    }
    // The z title is centred on the axis 8 pixels above the bottom edge; the area title sits at x
    // 8, centred in the space above the plot's top.
    Text(rgb, width, height, int(p.left + p.right) / 2 - TextWidth(p.zTitle) / 2, height - kTextHeight - 8, p.zTitle);
    Text(rgb, width, height, 8, (int(p.top) - kTextHeight) / 2, p.areaTitle);
    // The first layer only sets the starting point; each later layer draws a blue segment from the
    // one before it.
    double px = 0, py = 0;
    for (size_t i = 0; i < report.layers.size(); i++) {
        double x, y;
        LayerPlotPoint(p, report.layers[i], &x, &y);
        if (i) Line(rgb, width, height, px, py, x, y, 0, 0, 200);
        px = x;
        py = y;
    }
    for (const LAYER_FIGURES& L : report.layers) {
        if (L.faults.empty()) continue;
        double x, y;
        LayerPlotPoint(p, L, &x, &y);
        // Each layer with faults is marked by a red 7 x 7 square centred on its point, drawn over
        // the line.
        for (int dy = -3; dy <= 3; dy++)
            for (int dx = -3; dx <= 3; dx++) SetPixel(rgb, width, height, int(x) + dx, int(y) + dy, 220, 0, 0);
    }
}

// Every machine code from MACHINE_KA to MACHINE_KE is reset to the defaults first, so keys from a
// previous call don't linger.
void ApplyLayerConfiguration(const char* params) {
    for (int code = MACHINE_KA; code <= MACHINE_KE; code++) {
        LAYER_MACHINE* m = ConfiguredLayerMachine(code);
        *m = DefaultLayerMachine();
        const std::string x = MachineName(code);
        const struct {
            std::string key;
            double* value;
        } keys[] = {
            {"speed" + x + "_border", &m->borderSpeed}, {"speed" + x + "_hatch", &m->hatchSpeed},
            {"speed" + x + "_fill", &m->fillSpeed},     {"speed" + x + "_jump", &m->jumpSpeed},
            {"time" + x + "_recoat", &m->recoatTime},   {"time" + x + "_dip", &m->dipTime},
            {"sliceUnitsPerInch", &m->sliceUnitsPerInch},
        };
        for (const auto& k : keys) {
            float v = 0.0f;
            // Only a key that is found with a positive value replaces the default; a missing, zero
            // or negative one keeps it.
            if (GetParameter(params, k.key.c_str(), &v, PARAM_FLOAT, nullptr) && v > 0.0f) *k.value = v;
        }
    }
}

int RunLayerReport(DOCUMENT* doc, int loadFailures, const LAYERS_OPTIONS& options, FILE* out) {
    const LAYER_MACHINE* configured = ConfiguredLayerMachine(viewConfig.machineType);
    // Falls back to the defaults when the configured machine type has no entry.
    const LAYER_MACHINE machine = configured ? *configured : DefaultLayerMachine();
    const STL_OBJ* part = nullptr;
    // Only the first STL object in the document is used as the part, for every sliced file.
    for (int i = 0; i < doc->objectCount && !part; i++)
        if (doc->objects[i]->kind == OBJ_STL) part = AsSTL(doc->objects[i]);
    std::vector<FILE_RESULT> results;
    for (int i = 0; i < doc->objectCount; i++) {
        const OBJ_HEADER* o = doc->objects[i];
        if (!IsSliced(o)) continue;
        FILE_RESULT f{o, {}, false, "", "", {}};
        BuildLayerReport(o, machine, &f.report);
        // Only SLC files are checked against the part, and MatchLayers returning 0 counts as a
        // match made. Other sliced kinds, or an SLC whose cut failed, get a note instead.
        if (part && o->kind == OBJ_SLC) {
            f.part = part->head.name;
            f.matched = MatchLayers(AsSLC(o), part, options.tolerancePct, 0, &f.match) == 0;
            if (!f.matched) f.matchNote = "the part could not be cut";
        } else if (part) {
            f.matchNote = "only SLC files are compared with the part";
        }
        results.push_back(std::move(f));
    }
    // Status precedence: faults, layers over tolerance or a failed PNG write give LAYERS_FINDINGS,
    // and any load failure overrides all of them.
    int status = LAYERS_OK;
    for (const FILE_RESULT& f : results)
        if (f.report.faultCount() > 0 || (f.matched && f.match.overTolerance > 0)) status = LAYERS_FINDINGS;
    // Only the first sliced file's report is plotted, in the configured units, at the fixed PNG
    // size.
    if (!options.plot.empty() && !results.empty()) {
        std::vector<unsigned char> rgb;
        const int w = LAYER_PNG_WIDTH, h = LAYER_PNG_HEIGHT;
        PlotLayerAreas(results.front().report, viewConfig.units, w, h, &rgb);
        if (WritePng(options.plot.c_str(), rgb.data(), w, h) != 0) status = LAYERS_FINDINGS;
    }
    if (loadFailures) status = LAYERS_LOAD_FAILED;
    if (options.json) {
        nlohmann::json files = nlohmann::json::array();
        for (const FILE_RESULT& f : results) files.push_back(Json(f, options.tolerancePct));
        nlohmann::json j = {{"files", files}, {"loadFailures", loadFailures}, {"status", status}};
        fprintf(out, "%s\n", j.dump(2).c_str());
    } else {
        for (size_t i = 0; i < results.size(); i++) {
            if (i) fprintf(out, "\n");
            PrintText(results[i], options.tolerancePct, out);
        }
        // With no sliced objects the text output says so, while the JSON output gives an empty
        // "files" array.
        if (results.empty()) fprintf(out, "No sliced file to report on.\n");
    }
    fflush(out);
    return status;
}
