// query.cpp - gathering and formatting the object query's figures.
#include "document/query.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "base/units.h"

// With obj, only that object's figures are gathered and returned at once; with none, the figures
// of "All" are summed over every object of the document.
QUERY_FIGURES GatherQueryFigures(DOCUMENT* doc, OBJ_HEADER* obj) {
    QUERY_FIGURES q{};
    // Adds an STL object's volume, area and triangle count to the totals and marks the volume and
    // area lines as applying.
    auto addStl = [&q](const STL_OBJ* s) {
        q.stlInvolved = true;
        q.volume += s->volume;
        q.area += s->area;
        q.triangles += s->triangleCount();
    };
    if (obj) {
        q.name = obj->name;
        q.extents = obj->extents;
        if (obj->kind == OBJ_STL) {
            const STL_OBJ* s = AsSTL(obj);
            addStl(s);
            q.convertedFrom = s->sourceUnits;
            q.verified = (obj->flags & OBJF_VERIFIED) != 0;
        } else {
            // Objects other than STL count layers instead of triangles.
            q.layers = ObjectLayerCount(obj);
        }
        if (obj->kind == OBJ_BFF) {
            q.hasUnits = true;
            // An object with no unit name falls back to the first unit of the table, which is
            // built on first use.
            if (obj->units[0]) {
                q.unitName = obj->units;
            } else {
                if (numUnits == 0) InitUnits();
                q.unitName = unitTbl[0].name;
            }
        }
        return q;
    }
    q.name = "All";
    // With no objects, the bounds are zeroed so "All" shows zero extents.
    if (doc->objectCount == 0) doc->bounds = EXTENTS{0, 0, 0, 0, 0, 0};
    q.extents = doc->bounds;
    for (int i = 0; i < doc->objectCount; i++) {
        OBJ_HEADER* o = doc->objects[i];
        if (o->kind == OBJ_STL) addStl(AsSTL(o));
        else q.layers += ObjectLayerCount(o);
    }
    return q;
}

// An exact, case-sensitive search of the table; null or no match gives -1.
int QueryUnitIndex(const char* name) {
    if (!name) return -1;
    if (numUnits == 0) InitUnits();
    for (int u = 0; u < numUnits; u++)
        if (strcmp(unitTbl[u].name, name) == 0) return u;
    return -1;
}

// v with d decimals; a value that shows as zero has no sign ("-0.0000" is 0.0000).
static std::string Fixed(double v, int d) {
    char buf[400];
    snprintf(buf, sizeof buf, "%.*f", d, v);
    // The sign is dropped only when everything after it is zeros and the point: "-0.0000" becomes
    // "0.0000", but "-0.0001" keeps its sign.
    if (buf[0] == '-' && strspn(buf + 1, "0.") == strlen(buf + 1)) return buf + 1;
    return buf;
}

// v in exponent form with p decimals, the exponent without "+" and leading zeros:
// "3.33e9", "-1.5e-7".
static std::string Exponent(double v, int p) {
    char buf[64];
    snprintf(buf, sizeof buf, "%.*e", p, v);
    std::string s = buf;
    const size_t e = s.find('e');
    // inf and nan have no 'e', so they are returned as printed.
    if (e == std::string::npos) return s;  // inf, nan
    std::string mant = s.substr(0, e), exp = s.substr(e + 1);
    bool neg = !exp.empty() && exp[0] == '-';
    if (!exp.empty() && (exp[0] == '-' || exp[0] == '+')) exp.erase(0, 1);
    // Leading zeros go, but at least one digit stays: "+07" gives "7", "+00" gives "0".
    exp.erase(0, std::min(exp.find_first_not_of('0'), exp.size() - 1));
    // An exponent of zero falls back to fixed form: 3.5 with p 3 is "3.500", not "3.500e0".
    if (exp == "0") return Fixed(v, p);
    return mant + "e" + (neg ? "-" : "") + exp;
}

std::string QueryNumberText(const char* label, double v, int decimals, const char* suffix,
                            const std::function<bool(const std::string&)>& fits) {
    const std::string head = label ? label : "", tail = suffix ? suffix : "";
    std::string s = head + Fixed(v, decimals) + tail;
    // A null fits accepts the first form.
    if (!fits || fits(s)) return s;
    // Fewer decimals, one at a time: 1234.5678 from 4 decimals tries "1234.568", "1234.57",
    // "1234.6", then "1235".
    for (int d = decimals - 1; d >= 0; d--) {
        s = head + Fixed(v, d) + tail;
        if (fits(s)) return s;
    }
    // Exponent form adds nothing for zero or non-finite values, so the 0-decimal form is returned.
    if (v == 0 || !std::isfinite(v)) return s;
    // If nothing fits, the p 0 exponent form is what is returned.
    for (int p = 3; p >= 0; p--) {
        s = head + Exponent(v, p) + tail;
        if (fits(s)) return s;
    }
    return s;
}

QUERY_TEXTS QueryFigureTexts(const QUERY_FIGURES& q, bool inUnits, int unit, int decimals, const QUERY_FITS& fits) {
    QUERY_TEXTS t;
    char line[160];
    t.name = q.name;
    t.status = q.verified ? "stl verified" : std::string(15, ' ');
    static const char* const axis[3] = {"X: ", "Y: ", "Z: "};
    const float mins[3] = {q.extents.xmin, q.extents.ymin, q.extents.zmin};
    const float maxs[3] = {q.extents.xmax, q.extents.ymax, q.extents.zmax};
    // A length in a unit is converted as FtoU converts it: an unknown unit is the
    // default one, else the table's first.
    double factor = 1;
    std::string suffix;
    if (inUnits) {
        if (numUnits == 0) InitUnits();
        int u = unit;
        // An index out of range falls back to the default unit, then to the first.
        if (u < 0 || u >= numUnits) u = defaultUnit;
        if (u < 0 || u >= numUnits) u = 0;
        factor = unitTbl[u].factor;
        suffix = std::string(" ") + unitTbl[u].name;
    } else {
        // Model units always use 4 decimals, whatever decimals was passed.
        decimals = 4;
    }
    auto text = [&](QUERY_FIELD field, int a, const char* label, double v, int d, const std::string& unitText) {
        std::function<bool(const std::string&)> fit;
        // Without fits, fit stays empty and QueryNumberText accepts the first form.
        if (fits) fit = [&](const std::string& s) { return fits(field, a, s); };
        return QueryNumberText(label, v, d, unitText.c_str(), fit);
    };
    for (int i = 0; i < 3; i++) {
        t.size[i] = text(QF_SIZE, i, axis[i], double(maxs[i] - mins[i]) * factor, decimals, suffix);
        t.min[i] = text(QF_MIN, i, "min: ", double(mins[i]) * factor, decimals, suffix);
        t.max[i] = text(QF_MAX, i, "max: ", double(maxs[i]) * factor, decimals, suffix);
    }
    if (q.stlInvolved) {
        // Volume and area are not converted: 4 decimals, no unit suffix.
        t.volume = text(QF_VOLUME, 0, "Volume: ", q.volume, 4, "");
        t.area = text(QF_AREA, 0, "Surface Area: ", q.area, 4, "");
    }
    // A zero count leaves its text empty, which QueryFigureLines leaves out.
    if (q.triangles) {
        snprintf(line, sizeof line, "Triangles: %ld", q.triangles);
        t.triangles = line;
    }
    if (q.layers) {
        snprintf(line, sizeof line, "Layers: %ld", q.layers);
        t.layers = line;
    }
    return t;
}

std::vector<std::string> QueryFigureLines(const QUERY_FIGURES& q) {
    std::vector<std::string> out;
    // The model-unit texts, with no fitting, give the name, status and the first extents lines.
    const QUERY_TEXTS plain = QueryFigureTexts(q, false, 0, 4);
    auto extentLines = [&out](const QUERY_TEXTS& t) {
        for (int i = 0; i < 3; i++) out.push_back(t.size[i] + "  " + t.min[i] + "  " + t.max[i]);
    };
    out.push_back(plain.name);
    if (q.verified) out.push_back(plain.status);
    out.push_back("Extents:");
    extentLines(plain);
    if (q.hasUnits) {
        // The unit name is cut to 15 characters for both the line and the lookup; a name not found
        // gives -1, which QueryFigureTexts turns into the default unit.
        char name[16];
        snprintf(name, sizeof name, "%s", q.unitName.c_str());
        out.push_back(std::string("Units: ") + name);
        extentLines(QueryFigureTexts(q, true, QueryUnitIndex(name), 4));
    }
    // Volume, area, triangles and layers follow in that order, each only when not empty.
    for (const std::string* s : {&plain.volume, &plain.area, &plain.triangles, &plain.layers})
        if (!s->empty()) out.push_back(*s);
    if (!q.convertedFrom.empty()) out.push_back("units: converted from " + q.convertedFrom);
    return out;
}
