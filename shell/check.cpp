// check.cpp - the preflight check: figures, defects, fit and units hint per object,
// one document per file over the batch runner, "All" summed from the files.
#include "shell/check.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <vector>

#include "base/machine.h"
#include "base/tkerrors.h"
#include "base/units.h"
#include "formats/byteorder.h"
#include "mesh/mesh.h"
#include "mesh/thickness.h"
#include "mesh/vatfit.h"
#include "document/query.h"
#include "shell/batch.h"

namespace {

// Deleter that lets ReportPtr free a mesh report through FreeMeshReport when a CHECKED is
// destroyed or its report reset.
struct ReportFree {
    void operator()(MESH_REPORT* r) const { FreeMeshReport(r); }
};
typedef std::unique_ptr<MESH_REPORT, ReportFree> ReportPtr;

// Gives the "kind" string of the JSON output; kinds not listed give "unknown".
const char* KindName(int kind) {
    switch (kind) {
    case OBJ_STL: return "stl";
    case OBJ_SLC: return "slc";
    case OBJ_SLI: return "sli";
    case OBJ_VEC: return "vec";
    case OBJ_BFF: return "bff";
    default: return "unknown";
    }
}

// One object's (or "All"'s) findings.
struct CHECKED {
    // Per object from GatherQueryFigures, or for "All" summed from the files by TOTALS::All.
    QUERY_FIGURES figures;
    int kind;               // -1 for "All"
    ReportPtr report;       // STL objects only
    bool reportFailed;      // the analysis could not run (out of memory)
    bool fitApplies;        // STL and SLC geometry is in model units; slice files are not
    // Computed for every object by ComputeVatFit, but only written out when fitApplies is set.
    VATFIT fit;
    // The wall thickness (STL objects, with a minimum set).
    bool wallsChecked = false;
    float minWall = 0.0f;   // mm
    float mmPerUnit = 1.0f; // of the model units
    MESH_THIN thin{};       // in model units
};

// mm in model units: the units the user works in.
float MmPerUnit() { return viewConfig.units == UNITS_IN ? 25.4f : 1.0f; }

nlohmann::json Triple(const float v[3]) { return nlohmann::json::array({v[0], v[1], v[2]}); }

// A machine without a name becomes JSON null rather than a missing key.
nlohmann::json NameOrNull(int machine) {
    const char* n = MachineName(machine);
    return n ? nlohmann::json(n) : nlohmann::json(nullptr);
}

nlohmann::json FitJson(const VATFIT& f) {
    nlohmann::json models = nlohmann::json::object();
    for (const VATFIT_MODEL& m : f.models)
        models[MachineName(m.machine)] = {{"vat", Triple(m.vat)}, {"fits", m.fits}, {"excess", Triple(m.excess)}};
    nlohmann::json j = {
        {"size", Triple(f.size)},
        {"machine", NameOrNull(f.configured)},
        {"fits", f.fitsConfigured},
        {"smallestMachine", NameOrNull(f.smallest)},
        {"models", models},
        {"text", VatFitText(f)},
    };
    if (f.hint == UNITS_HINT_NONE) {
        j["unitsHint"] = nullptr;
    } else {
        j["unitsHint"] = {
            {"looksLike", UnitsHintName(f.hint)},
            {"convertedSize", Triple(f.convertedSize)},
            {"fitsMachine", NameOrNull(f.convertedSmallest)},
            {"text", UnitsHintText(f)},
        };
    }
    return j;
}

nlohmann::json PointJson(const VERTEX& v) { return nlohmann::json::array({v.x, v.y, v.z}); }

// The first places of each kind: edges by their ends, facet kinds by a point.
constexpr size_t CHECK_PLACES = 100;
// Counts in "defects" are complete, but each kind lists at most CHECK_PLACES (100) places; kinds
// numbered up to MESH_FLIPPED_EDGES are written as edges with ends a and b, later kinds as a
// single point at.
nlohmann::json PlacesJson(const MESH_REPORT& r) {
    nlohmann::json places = nlohmann::json::object();
    for (int k = 0; k < MESH_DEFECT_KINDS; k++) {
        nlohmann::json list = nlohmann::json::array();
        const std::vector<MESH_ITEM>& items = r.defects[k].items;
        for (size_t i = 0; i < items.size() && i < CHECK_PLACES; i++) {
            const MESH_ITEM& it = items[i];
            // A negative other facet is written as null.
            nlohmann::json p = {{"facet", it.facet}, {"other", it.other >= 0 ? nlohmann::json(it.other) : nullptr}};
            if (k <= MESH_FLIPPED_EDGES) {
                p["a"] = PointJson(it.a);
                p["b"] = PointJson(it.b);
            } else {
                p["at"] = PointJson(it.a);
            }
            list.push_back(p);
        }
        places[MeshDefectName(k)] = list;
    }
    return places;
}

// One entry per shell with its facet count, volume, area, per-axis extents and its closed and
// inside-out flags.
nlohmann::json ShellsJson(const MESH_REPORT& r) {
    nlohmann::json shells = nlohmann::json::array();
    for (const MESH_SHELL& s : r.shellList)
        shells.push_back({{"facets", s.facets},
                          {"volume", s.volume},
                          {"area", s.area},
                          {"extents", {{"x", {s.lo[0], s.hi[0]}}, {"y", {s.lo[1], s.hi[1]}}, {"z", {s.lo[2], s.hi[2]}}}},
                          {"closed", s.closed},
                          {"insideOut", s.insideOut}});
    return shells;
}

nlohmann::json ObjectJson(const CHECKED& c) {
    const QUERY_FIGURES& q = c.figures;
    const EXTENTS& e = q.extents;
    // Key order of the object is name, kind, extents, fit, then the optional figures below.
    nlohmann::json j = {
        {"name", q.name},
        {"kind", c.kind < 0 ? "all" : KindName(c.kind)},
        {"extents",
         {{"x", {e.xmin, e.xmax}}, {"y", {e.ymin, e.ymax}}, {"z", {e.zmin, e.zmax}}}},
    };
    j["fit"] = c.fitApplies ? FitJson(c.fit) : nlohmann::json(nullptr);
    // Volume, area and triangles are only present when an STL object is involved, and layers only
    // when the count is nonzero.
    if (q.stlInvolved) {
        j["volume"] = q.volume;
        j["area"] = q.area;
        j["triangles"] = q.triangles;
    }
    if (q.layers) j["layers"] = q.layers;
    if (c.report) {
        nlohmann::json defects = nlohmann::json::object();
        for (int k = 0; k < MESH_DEFECT_KINDS; k++) defects[MeshDefectName(k)] = c.report->defects[k].count;
        j["defects"] = defects;
        j["shellCount"] = c.report->shells;
        j["shells"] = ShellsJson(*c.report);
        j["places"] = PlacesJson(*c.report);
        // closed means no open edges; consistent means no defect of any kind.
        j["closed"] = c.report->defects[MESH_OPEN_EDGES].count == 0;
        j["consistent"] = c.report->defectTotal() == 0;
    } else if (c.kind == OBJ_STL) {
        // An STL object whose analysis could not run gets null defects, so a consumer can tell
        // "not checked" from "none found".
        j["defects"] = nullptr;  // the analysis could not run; reported on standard error
    }
    if (c.wallsChecked) {
        // A facet index of 0 or more means a thinnest wall was found; the thinnest value is
        // converted from model units to mm, e.g. 0.02 with inch units gives 0.508 mm.
        const bool any = c.thin.facet >= 0;
        j["thinWalls"] = {
            {"minimum", c.minWall},
            {"facets", c.thin.facets},
            {"thinnest", any ? nlohmann::json(c.thin.thinnest * c.mmPerUnit) : nlohmann::json(nullptr)},
            {"at", any ? PointJson(c.thin.at) : nlohmann::json(nullptr)},
        };
    } else if (c.kind == OBJ_STL) {
        j["thinWalls"] = nullptr;
    }
    return j;
}

void PrintText(const CHECKED& c, FILE* out) {
    for (const std::string& l : QueryFigureLines(c.figures)) fprintf(out, "%s\n", l.c_str());
    if (c.report) {
        fprintf(out, "Defects: %lld\n", static_cast<long long>(c.report->defectTotal()));
        for (int k = 0; k < MESH_DEFECT_KINDS; k++)
            fprintf(out, "  %s: %lld\n", MeshDefectName(k), static_cast<long long>(c.report->defects[k].count));
        fprintf(out, "Shells: %d\n", c.report->shells);
        // A part of thousands of loose pieces would bury the rest: the first hundred.
        const size_t listed = std::min(c.report->shellList.size(), CHECK_PLACES);
        for (size_t i = 0; i < listed; i++) {
            const MESH_SHELL& s = c.report->shellList[i];
            fprintf(out, "  Shell %zu: %d facets, volume %.4f, area %.4f, extents X %.4f %.4f Y %.4f %.4f Z %.4f %.4f, %s%s\n",
                    i + 1, s.facets, s.volume, s.area, double(s.lo[0]), double(s.hi[0]), double(s.lo[1]),
                    double(s.hi[1]), double(s.lo[2]), double(s.hi[2]), s.closed ? "closed" : "open",
                    s.insideOut ? ", inside out" : "");
        }
        if (size_t(c.report->shells) > listed)
            fprintf(out, "  (%zu of %d shells listed)\n", listed, c.report->shells);
    } else if (c.kind == OBJ_STL) {
        fprintf(out, "Defects: not checked\n");
    }
    // Text only mentions thin walls when some facet lies below the minimum; JSON also gives the
    // thinnest wall when none does.
    if (c.wallsChecked && c.thin.facets > 0)
        fprintf(out, "Thin walls: %lld facets below %g mm (thinnest %.4f mm at %.4f, %.4f, %.4f)\n",
                static_cast<long long>(c.thin.facets), double(c.minWall), double(c.thin.thinnest * c.mmPerUnit),
                double(c.thin.at.x), double(c.thin.at.y), double(c.thin.at.z));
    // Slice kinds end here, without the fit and units hint lines.
    if (!c.fitApplies) {
        fprintf(out, "Fits: not checked (slice units)\n");
        return;
    }
    fprintf(out, "%s\n", VatFitText(c.fit).c_str());
    std::string hint = UnitsHintText(c.fit);
    if (!hint.empty()) fprintf(out, "%s\n", hint.c_str());
}

bool HasFindings(const CHECKED& c) {
    // An STL object counts as a finding when its analysis failed as well as when it has defects.
    if (c.kind == OBJ_STL && (!c.report || c.report->defectTotal() > 0)) return true;
    if (c.wallsChecked && c.thin.facets > 0) return true;
    if (!c.fitApplies) return false;
    // With a machine configured, the finding is not fitting it; with none, the finding is a
    // smallest machine of 0.
    return c.fit.configured ? !c.fit.fitsConfigured : c.fit.smallest == 0;
}

// The objects of a loaded document, checked. thinnestOfAll: the thinnest wall is wanted
// when no facet is below the minimum too (JSON gives it, text does not).
std::vector<CHECKED> CheckObjects(DOCUMENT* doc, float tolerance, float minWall, int meshThreads,
                                  bool thinnestOfAll) {
    std::vector<CHECKED> checked;
    checked.reserve(size_t(doc->objectCount));
    // Options in the order tolerance, thread count for the analysis, and 0.
    const MESH_OPTIONS mesh{tolerance, meshThreads, 0};
    for (int i = 0; i < doc->objectCount; i++) {
        OBJ_HEADER* obj = doc->objects[i];
        // Aggregate order: figures, kind, no report, no failure, whether the fit applies, empty
        // fit; wall fields keep their defaults until the check below succeeds.
        CHECKED c{GatherQueryFigures(doc, obj), obj->kind, nullptr, false, VatFitApplies(obj->kind), {}};
        if (obj->kind == OBJ_STL) {
            c.report.reset(NewMeshReportOfObject(AsSTL(obj), &mesh));
            c.reportFailed = !c.report;
            const float mmPerUnit = MmPerUnit();
            // The minimum is given in mm and converted to model units: 0.5 mm with inch units
            // becomes about 0.0197; walls count as checked only when the call returns 0.
            if (minWall > 0.0f &&
                MeshThinWallsOfObject(AsSTL(obj), minWall / mmPerUnit, thinnestOfAll, meshThreads, &c.thin) == 0) {
                c.wallsChecked = true;
                c.minWall = minWall;
                c.mmPerUnit = mmPerUnit;
            }
        }
        c.fit = ComputeVatFit(obj->extents, viewConfig);
        checked.push_back(std::move(c));
    }
    return checked;
}

// What PrintText writes for c.
std::string TextOf(const CHECKED& c) {
    // PrintText is reused on a memory stream so text output and the per-file buffer match; buf and
    // len are valid only after fclose, and a failed open yields empty text.
    char* buf = nullptr;
    size_t len = 0;
    FILE* m = open_memstream(&buf, &len);
    if (!m) return "";
    PrintText(c, m);
    fclose(m);
    std::string s(buf, len);
    free(buf);
    return s;
}

// What one file gives, kept until it is written: text, JSON and figures; its meshes are
// gone by then.
struct FILE_CHECK {
    std::string name;                  // the argument as given
    bool failed = false, skipped = false;
    std::string reason;                // why it failed
    std::vector<DOC_REPORT> reports;   // what loading reported, for standard error
    std::string text;                  // the objects' text, each block with its blank line
    nlohmann::json objects = nlohmann::json::array();
    bool findings = false;
    // "All"'s part of it.
    int objectCount = 0;
    EXTENTS bounds{};                  // union of the objects' extents
    bool anyMeasured = false;
    EXTENTS measured{};                // union of those measured against the vat
    bool stlInvolved = false;
    double volume = 0.0, area = 0.0;
    long triangles = 0, layers = 0;
};

// Grows b to cover e on each axis; callers copy the first extents instead of widening, since
// zeroed extents would otherwise always include the origin.
void Widen(EXTENTS* b, const EXTENTS& e) {
    if (e.xmin < b->xmin) b->xmin = e.xmin;
    if (e.ymin < b->ymin) b->ymin = e.ymin;
    if (e.zmin < b->zmin) b->zmin = e.zmin;
    if (e.xmax > b->xmax) b->xmax = e.xmax;
    if (e.ymax > b->ymax) b->ymax = e.ymax;
    if (e.zmax > b->zmax) b->zmax = e.zmax;
}

// The objects of doc into f.
void Summarise(DOCUMENT* doc, float tolerance, float minWall, int meshThreads, CHECK_FORMAT format,
               FILE_CHECK* f) {
    // The thinnest wall of all is asked for whenever the output is JSON or JSON lines.
    for (const CHECKED& c : CheckObjects(doc, tolerance, minWall, meshThreads, format != CHECK_TEXT)) {
        if (HasFindings(c)) f->findings = true;
        // Each object's text block is followed by a blank line.
        if (format == CHECK_TEXT) f->text += TextOf(c) + "\n";
        else f->objects.push_back(ObjectJson(c));
        const QUERY_FIGURES& q = c.figures;
        // The first object's extents are copied rather than widened.
        if (f->objectCount++ == 0) f->bounds = q.extents;
        else Widen(&f->bounds, q.extents);
        if (q.stlInvolved) {
            f->stlInvolved = true;
            f->volume += q.volume;
            f->area += q.area;
            f->triangles += q.triangles;
        }
        f->layers += q.layers;
    }
    // measured covers only the objects MeasurableExtents accepts; anyMeasured is false when none
    // qualify.
    f->anyMeasured = MeasurableExtents(doc->objects, doc->objectCount, &f->measured);
}

FILE_CHECK CheckFile(const std::string& given, const CHECK_OPTIONS& o, int meshThreads) {
    FILE_CHECK f;
    f.name = given;
    // Only loading is captured; reports raised by the analysis later go straight on.
    BatchCapture(&f.reports);
    DOCUMENT* doc = DocNew();
    if (!doc) {
        // The capture is ended before returning, so later reports on this thread never go into a
        // list that has left scope.
        BatchCapture(nullptr);
        f.failed = true;
        f.reason = "out of memory";
        return f;
    }
    const DOC_LOAD_RESULT loaded = DocLoadFiles(doc, {given}, o.load);
    BatchCapture(nullptr);
    // A skipped file is marked both failed and skipped, and that takes precedence over a load
    // failure.
    if (!loaded.skipped.empty()) {
        f.failed = f.skipped = true;
        f.reason = "not a kind of file Kelmo loads";
    } else if (loaded.failed) {
        f.failed = true;
        // The first failure's reason is used, with a fallback when there is none or it is empty.
        f.reason = loaded.failures.empty() ? "" : loaded.failures[0].reason;
        if (f.reason.empty()) f.reason = "could not be read";
    }
    // Summarise runs even after a failure, so whatever did load is still counted and written.
    Summarise(doc, o.tolerance, o.minWall, meshThreads, o.format, &f);
    // The document is freed here, so only text, JSON and figures stay in memory until the file is
    // handed on.
    DocFree(doc);
    return f;
}

// "All" and the exit status, summed over the files as they are handed on.
struct TOTALS {
    FILE_CHECK all;
    int failures = 0;
    bool findings = false;
    nlohmann::json objects = nlohmann::json::array();
    nlohmann::json failed = nlohmann::json::array();

    // f is taken non-const because its JSON objects are moved out; RunBatch empties the slot right
    // after.
    void Add(FILE_CHECK& f) {
        if (f.objectCount) {
            if (all.objectCount == 0) all.bounds = f.bounds;
            else Widen(&all.bounds, f.bounds);
        }
        if (f.anyMeasured) {
            if (!all.anyMeasured) all.measured = f.measured;
            else Widen(&all.measured, f.measured);
            all.anyMeasured = true;
        }
        all.objectCount += f.objectCount;
        all.stlInvolved = all.stlInvolved || f.stlInvolved;
        all.volume += f.volume;
        all.area += f.area;
        all.triangles += f.triangles;
        all.layers += f.layers;
        findings = findings || f.findings;
        if (f.failed) {
            failures++;
            failed.push_back({{"name", f.name}, {"reason", f.reason}});
        }
        for (nlohmann::json& j : f.objects) objects.push_back(std::move(j));
    }
    // Load failures outrank findings in the exit status.
    int Status() const { return failures ? CHECK_LOAD_FAILED : findings ? CHECK_FINDINGS : CHECK_OK; }

    CHECKED All() const {
        QUERY_FIGURES q{};
        q.name = "All";
        // With no objects at all, "All" gets zero extents.
        q.extents = all.objectCount ? all.bounds : EXTENTS{0, 0, 0, 0, 0, 0};
        q.stlInvolved = all.stlInvolved;
        q.volume = all.volume;
        q.area = all.area;
        q.triangles = all.triangles;
        q.layers = all.layers;
        // The fit applies to "All" only when some object was measurable, and then only to the
        // union of those objects' extents.
        CHECKED c{q, -1, nullptr, false, all.anyMeasured, {}};
        EXTENTS measured = all.measured;
        // With nothing measured, the extents are reset before ComputeVatFit rather than using the
        // zeroed union.
        if (!all.anyMeasured) ResetExtents(&measured);
        c.fit = ComputeVatFit(measured, viewConfig);
        return c;
    }

    // After the objects: "All", and the files that failed.
    void WriteText(FILE* out) const {
        std::string text = TextOf(All());
        if (all.objectCount == 0) {
            // Nothing loaded: there was nothing to measure, whatever its units.
            static const char kSlice[] = "Fits: not checked (slice units)\n";
            // The slice-units note would be misleading when nothing loaded, so it is replaced.
            const size_t at = text.find(kSlice);
            if (at != std::string::npos)
                text.replace(at, sizeof kSlice - 1, "Fits: not checked (no part loaded)\n");
        }
        fputs(text.c_str(), out);
        for (const nlohmann::json& f : failed)
            fprintf(out, "Failed: %s: %s\n", f["name"].get<std::string>().c_str(),
                    f["reason"].get<std::string>().c_str());
    }

    // objects is moved into the output, so a second call would write an empty list.
    void WriteJson(FILE* out) {
        nlohmann::json doc = {
            {"units", viewConfig.units == UNITS_IN ? "in" : "mm"},
            {"machine", NameOrNull(viewConfig.machineType)},
            {"objects", std::move(objects)},
            {"all", ObjectJson(All())},
            {"failed", failed},
            {"loadFailures", failures},
            {"status", Status()},
        };
        fprintf(out, "%s\n", doc.dump(2).c_str());
    }
};

// A failure outranks findings, as in Status.
const char* FileStatus(const FILE_CHECK& f) { return f.failed ? "failed" : f.findings ? "findings" : "ok"; }

}  // namespace

int RunBatchCheck(const std::vector<std::string>& files, const CHECK_OPTIONS& options, FILE* out) {
    // Shared tables the readers and figures fill on first use, filled before the workers.
    if (numUnits == 0) InitUnits();
    // Also done before any worker starts.
    DetermineLowOrdering();
    const int jobs = BatchJobs(options.jobs, files.size());
    // Several files at once: each report on one thread, so that they do not compete.
    const int meshThreads = jobs > 1 ? 1 : 0;
    // The capturing reporter stays installed until RunBatch returns, and its destructor then
    // restores the previous reporter.
    BATCH_REPORTS capture;
    TOTALS totals;
    RunBatch<FILE_CHECK>(
        files.size(), jobs, [&](size_t i) { return CheckFile(files[i], options, meshThreads); },
        [&](size_t, FILE_CHECK& f) {
            // Loading reports and the skip notice go to standard error together, under the output
            // lock, before the file's result is written.
            BatchPassOn(f.reports, [&] {
                if (f.skipped) fprintf(stderr, "%s: skipped, not a kind of file Kelmo loads\n", f.name.c_str());
            });
            // JSON lines are written as each file finishes and flushed one by one; text waits for
            // file order; full JSON is only written by WriteJson at the end.
            if (options.format == CHECK_JSONL) {
                nlohmann::json line = {{"name", f.name}, {"status", FileStatus(f)}, {"objects", f.objects}};
                if (f.failed) line["reason"] = f.reason;
                fprintf(out, "%s\n", line.dump().c_str());
                fflush(out);
            } else if (options.format == CHECK_TEXT) {
                fputs(f.text.c_str(), out);
            }
            totals.Add(f);
        },
        options.format == CHECK_JSONL ? BATCH_AS_FINISHED : BATCH_IN_ORDER);
    // The "All" block and the failure lines follow all the per-file text.
    if (options.format == CHECK_TEXT) totals.WriteText(out);
    else if (options.format == CHECK_JSON) totals.WriteJson(out);
    fflush(out);
    return totals.Status();
}

int RunPreflightCheck(DOCUMENT* doc, int loadFailures, bool json, FILE* out) {
    FILE_CHECK f;
    const int m = viewConfig.machineType;
    // A minimum wall is taken only for machine types from MACHINE_KA to MACHINE_KE, whose setting
    // indexes viewConfig.minWall; any other type skips the wall check.
    const float minWall = m >= MACHINE_KA && m <= MACHINE_KE ? viewConfig.minWall[m] : 0.0f;
    Summarise(doc, 0.0f, minWall, 0, json ? CHECK_JSON : CHECK_TEXT, &f);
    TOTALS totals;
    totals.Add(f);
    // Set after Add, so the caller's count of load failures replaces the one Add counted from f.
    totals.failures = loadFailures;
    if (json) {
        totals.WriteJson(out);
    } else {
        // The objects' text comes first, then the "All" block from WriteText.
        fputs(f.text.c_str(), out);
        totals.WriteText(out);
    }
    fflush(out);
    return totals.Status();
}
