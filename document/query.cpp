// query.cpp - gathering and formatting the object query's figures.
#include "document/query.h"

#include <cstdio>
#include <cstring>

#include "base/units.h"

QUERY_FIGURES GatherQueryFigures(DOCUMENT* doc, OBJ_HEADER* obj) {
    QUERY_FIGURES q{};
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
            const STL_OBJ* s = reinterpret_cast<const STL_OBJ*>(obj);
            addStl(s);
            q.verified = (obj->flags & OBJF_VERIFIED) != 0;
        } else {
            q.layers = ObjectLayerCount(obj);
        }
        if (obj->kind == OBJ_BFF) {
            q.hasUnits = true;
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
    if (doc->objectCount == 0) doc->bounds = EXTENTS{0, 0, 0, 0, 0, 0};
    q.extents = doc->bounds;
    for (int i = 0; i < doc->objectCount; i++) {
        OBJ_HEADER* o = doc->objects[i];
        if (o->kind == OBJ_STL) addStl(reinterpret_cast<const STL_OBJ*>(o));
        else q.layers += ObjectLayerCount(o);
    }
    return q;
}

int QueryUnitIndex(const char* name) {
    if (!name) return -1;
    if (numUnits == 0) InitUnits();
    for (int u = 0; u < numUnits; u++)
        if (strcmp(unitTbl[u].name, name) == 0) return u;
    return -1;
}

QUERY_TEXTS QueryFigureTexts(const QUERY_FIGURES& q, bool inUnits, int unit, int decimals) {
    QUERY_TEXTS t;
    char line[160];
    t.name = q.name;
    t.status = q.verified ? "stl verified" : std::string(15, ' ');
    static const char* const axis[3] = {"X", "Y", "Z"};
    const float mins[3] = {q.extents.xmin, q.extents.ymin, q.extents.zmin};
    const float maxs[3] = {q.extents.xmax, q.extents.ymax, q.extents.zmax};
    // FtoU writes at most 64 bytes; a length in model units goes through the same
    // buffer so both kinds of line are formatted alike.
    auto length = [&](double v, char* out) {
        if (inUnits) FtoU(v, unit, out, decimals);
        else snprintf(out, 64, "%.4f", v);
    };
    for (int i = 0; i < 3; i++) {
        char v[64];
        length(double(maxs[i] - mins[i]), v);
        snprintf(line, sizeof line, "%s: %s", axis[i], v);
        t.size[i] = line;
        length(double(mins[i]), v);
        snprintf(line, sizeof line, "min: %s", v);
        t.min[i] = line;
        length(double(maxs[i]), v);
        snprintf(line, sizeof line, "max: %s", v);
        t.max[i] = line;
    }
    if (q.stlInvolved) {
        snprintf(line, sizeof line, "Volume: %.4f", q.volume);
        t.volume = line;
        snprintf(line, sizeof line, "Surface Area: %.4f", q.area);
        t.area = line;
    }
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
    const QUERY_TEXTS plain = QueryFigureTexts(q, false, 0, 4);
    auto extentLines = [&out](const QUERY_TEXTS& t) {
        for (int i = 0; i < 3; i++) out.push_back(t.size[i] + "  " + t.min[i] + "  " + t.max[i]);
    };
    out.push_back(plain.name);
    if (q.verified) out.push_back(plain.status);
    out.push_back("Extents:");
    extentLines(plain);
    if (q.hasUnits) {
        char name[16];
        snprintf(name, sizeof name, "%s", q.unitName.c_str());
        out.push_back(std::string("Units: ") + name);
        extentLines(QueryFigureTexts(q, true, QueryUnitIndex(name), 4));
    }
    for (const std::string* s : {&plain.volume, &plain.area, &plain.triangles, &plain.layers})
        if (!s->empty()) out.push_back(*s);
    return out;
}
