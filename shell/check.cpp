// check.cpp - the preflight check: figures, defects, fit and units hint per object.
#include "shell/check.h"

#include <algorithm>
#include <memory>
#include <nlohmann/json.hpp>
#include <vector>

#include "base/machine.h"
#include "mesh/mesh.h"
#include "mesh/vatfit.h"
#include "document/query.h"

namespace {

struct ReportFree {
    void operator()(MESH_REPORT* r) const { FreeMeshReport(r); }
};
typedef std::unique_ptr<MESH_REPORT, ReportFree> ReportPtr;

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
    QUERY_FIGURES figures;
    int kind;               // -1 for "All"
    ReportPtr report;       // STL objects only
    bool reportFailed;      // the analysis could not run (out of memory)
    bool fitApplies;        // STL and SLC geometry is in model units; slice files are not
    VATFIT fit;
};

nlohmann::json Triple(const float v[3]) { return nlohmann::json::array({v[0], v[1], v[2]}); }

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
            {"looksLike", f.hint == UNITS_HINT_INCHES ? "inches" : "millimetres"},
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
nlohmann::json PlacesJson(const MESH_REPORT& r) {
    nlohmann::json places = nlohmann::json::object();
    for (int k = 0; k < MESH_DEFECT_KINDS; k++) {
        nlohmann::json list = nlohmann::json::array();
        const std::vector<MESH_ITEM>& items = r.defects[k].items;
        for (size_t i = 0; i < items.size() && i < CHECK_PLACES; i++) {
            const MESH_ITEM& it = items[i];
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
    nlohmann::json j = {
        {"name", q.name},
        {"kind", c.kind < 0 ? "all" : KindName(c.kind)},
        {"extents",
         {{"x", {e.xmin, e.xmax}}, {"y", {e.ymin, e.ymax}}, {"z", {e.zmin, e.zmax}}}},
    };
    j["fit"] = c.fitApplies ? FitJson(c.fit) : nlohmann::json(nullptr);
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
        j["closed"] = c.report->defects[MESH_OPEN_EDGES].count == 0;
        j["consistent"] = c.report->defectTotal() == 0;
    } else if (c.kind == OBJ_STL) {
        j["defects"] = nullptr;  // the analysis could not run; reported on standard error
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
    if (!c.fitApplies) {
        fprintf(out, "Fits: not checked (slice units)\n");
        return;
    }
    fprintf(out, "%s\n", VatFitText(c.fit).c_str());
    std::string hint = UnitsHintText(c.fit);
    if (!hint.empty()) fprintf(out, "%s\n", hint.c_str());
}

bool HasFindings(const CHECKED& c) {
    if (c.kind == OBJ_STL && (!c.report || c.report->defectTotal() > 0)) return true;
    if (!c.fitApplies) return false;
    return c.fit.configured ? !c.fit.fitsConfigured : c.fit.smallest == 0;
}

}  // namespace

int RunPreflightCheck(DOCUMENT* doc, int loadFailures, bool json, FILE* out) {
    std::vector<CHECKED> checked;
    checked.reserve(size_t(doc->objectCount) + 1);
    for (int i = 0; i < doc->objectCount; i++) {
        OBJ_HEADER* obj = doc->objects[i];
        CHECKED c{GatherQueryFigures(doc, obj), obj->kind, nullptr, false, VatFitApplies(obj->kind), {}};
        if (obj->kind == OBJ_STL) {
            c.report.reset(NewMeshReportOfObject(AsSTL(obj), nullptr));
            c.reportFailed = !c.report;
        }
        c.fit = ComputeVatFit(obj->extents, viewConfig);
        checked.push_back(std::move(c));
    }
    // "All" fits when the union of the measurable objects does.
    EXTENTS measured;
    const bool anyMeasured = MeasurableExtents(doc->objects, doc->objectCount, &measured);
    CHECKED all{GatherQueryFigures(doc, nullptr), -1, nullptr, false, anyMeasured, {}};
    all.fit = ComputeVatFit(measured, viewConfig);

    int status = CHECK_OK;
    for (const CHECKED& c : checked)
        if (HasFindings(c)) status = CHECK_FINDINGS;
    if (loadFailures) status = CHECK_LOAD_FAILED;

    if (json) {
        nlohmann::json doc = {
            {"units", viewConfig.units == UNITS_IN ? "in" : "mm"},
            {"machine", NameOrNull(viewConfig.machineType)},
            {"objects", nlohmann::json::array()},
            {"all", ObjectJson(all)},
            {"loadFailures", loadFailures},
            {"status", status},
        };
        for (const CHECKED& c : checked) doc["objects"].push_back(ObjectJson(c));
        fprintf(out, "%s\n", doc.dump(2).c_str());
    } else {
        for (const CHECKED& c : checked) {
            PrintText(c, out);
            fprintf(out, "\n");
        }
        PrintText(all, out);
    }
    fflush(out);
    return status;
}
