// querytext.cpp - gathering and formatting the object query's figures.
#include "querytext.h"

#include <cstdio>
#include <cstring>

#include "units.h"

// With obj, only that object's name and extents are taken: an STL object adds its volume, area,
// triangles and verified mark, any other kind gives its layer count, and a BFF object also gets a
// unit name. With obj null the figures are "All", the view's bounds and sums over every object.
QUERY_FIGURES GatherQueryFigures(VIEW_DATA* vd, OBJ_HEADER* obj) {
    QUERY_FIGURES q{};
    // stlInvolved is set by any STL object, even one whose volume and area are zero, so the volume
    // and area lines appear whenever STL geometry is present.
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
            // An empty units field falls back to the table's first unit, filling the table first
            // if it is empty; the object's own field is not written here.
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
    // This writes the view's record: with no objects the bounds become all zero, so "All" shows
    // zero extents rather than whatever the bounds last held.
    if (vd->objectCount == 0) vd->bounds = EXTENTS{0, 0, 0, 0, 0, 0};
    q.extents = vd->bounds;
    // A mixed view fills both sums; for example, two STL objects of 12 triangles each and an SLC
    // of 40 layers give 24 triangles, 40 layers and stlInvolved true.
    for (int i = 0; i < vd->objectCount; i++) {
        OBJ_HEADER* o = vd->objects[i];
        if (o->kind == OBJ_STL) addStl(reinterpret_cast<const STL_OBJ*>(o));
        else q.layers += ObjectLayerCount(o);
    }
    return q;
}

std::vector<std::string> QueryFigureLines(const QUERY_FIGURES& q) {
    std::vector<std::string> out;
    char line[256];
    out.push_back(q.name);
    if (q.verified) out.push_back("stl verified");
    out.push_back("Extents:");
    const char* axis[3] = {"X", "Y", "Z"};
    const float mins[3] = {q.extents.xmin, q.extents.ymin, q.extents.zmin};
    const float maxs[3] = {q.extents.xmax, q.extents.ymax, q.extents.zmax};
    // Each axis's size is max minus min; for example, xmin -1 and xmax 3 give "X: 4.0000  min:
    // -1.0000  max: 3.0000".
    for (int i = 0; i < 3; i++) {
        snprintf(line, sizeof line, "%s: %.4f  min: %.4f  max: %.4f", axis[i],
                 double(maxs[i] - mins[i]), double(mins[i]), double(maxs[i]));
        out.push_back(line);
    }
    if (q.hasUnits) {
        char name[16];
        // Copying into a 16-byte buffer cuts a longer unit name to 15 characters before the
        // lookup.
        snprintf(name, sizeof name, "%s", q.unitName.c_str());
        snprintf(line, sizeof line, "Units: %s", name);
        out.push_back(line);
        // unit stays -1 when no table entry matches; when names repeat, the last match wins.
        int unit = -1;
        for (int u = 0; u < numUnits; u++)
            if (strcmp(unitTbl[u].name, name) == 0) unit = u;
        for (int i = 0; i < 3; i++) {
            char a[64], b[64], c[64];
            FtoU(double(maxs[i] - mins[i]), unit, a, 4);
            FtoU(double(mins[i]), unit, b, 4);
            FtoU(double(maxs[i]), unit, c, 4);
            snprintf(line, sizeof line, "%s: %s  min: %s  max: %s", axis[i], a, b, c);
            out.push_back(line);
        }
    }
    if (q.stlInvolved) {
        snprintf(line, sizeof line, "Volume: %.4f", q.volume);
        out.push_back(line);
        snprintf(line, sizeof line, "Surface Area: %.4f", q.area);
        out.push_back(line);
    }
    // A zero count leaves its line out, so a single STL object has no Layers line and a sliced
    // object has no Triangles line.
    if (q.triangles) {
        snprintf(line, sizeof line, "Triangles: %ld", q.triangles);
        out.push_back(line);
    }
    if (q.layers) {
        snprintf(line, sizeof line, "Layers: %ld", q.layers);
        out.push_back(line);
    }
    return out;
}
