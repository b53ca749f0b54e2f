// cylinder.h - a cylinder for the layer tests: radius r about the z axis, height h,
// its n-gon as an STL mesh (outward winding, caps included) and sliced into an SLC
// object of layers of thickness t at the layers' middles (written and read back
// through the SLC writer and reader).
#pragma once

#include <cmath>
#include <vector>

#include "formats/scene.h"
#include "formats/slc.h"
#include "formats/sliced.h"

// Closed n-gon (first corner repeated), counter-clockwise unless cw.
inline std::vector<float> CylinderRing(double r, int n, bool cw = false, double cx = 0.0) {
    std::vector<float> xy;
    for (int i = 0; i <= n; i++) {
        double a = 2.0 * M_PI * (i % n) / n * (cw ? -1.0 : 1.0);
        xy.push_back(float(cx + r * std::cos(a)));
        xy.push_back(float(r * std::sin(a)));
    }
    return xy;
}

// Area of the n-gon of radius r.
inline double CylinderPolygonArea(double r, int n) { return 0.5 * n * r * r * std::sin(2.0 * M_PI / n); }

inline STL_OBJ* NewCylinderSTL(double r, int n, double h) {
    STL_OBJ* o = NewSTLObj();
    std::vector<float> ring = CylinderRing(r, n);
    auto add = [&](VERTEX a, VERTEX b, VERTEX c) { o->vertices.insert(o->vertices.end(), {a, b, c}); };
    const float top = float(h);
    for (int i = 0; i < n; i++) {
        VERTEX a{ring[2 * i], ring[2 * i + 1], 0}, b{ring[2 * i + 2], ring[2 * i + 3], 0};
        VERTEX at{a.x, a.y, top}, bt{b.x, b.y, top};
        add(a, b, bt);
        add(a, bt, at);
        add(VERTEX{0, 0, 0}, b, a);
        add(VERTEX{0, 0, top}, at, bt);
    }
    o->normals.resize(o->vertices.size() / 3);
    return o;
}

// One layer per entry of `rings` at z (contours as given).
inline void AddSLCLayer(SLC_OBJ* o, float z, const std::vector<std::vector<float>>& rings) {
    int b = 1;
    for (const std::vector<float>& ring : rings) {
        SLC_ENTRY e{};
        e.type = 1;
        e.z = z;
        e.boundaryCount = int32_t(rings.size());
        e.boundaryNumber = b++;
        e.vertices = ring;
        e.vertexCount = int32_t(ring.size() / 2);
        o->entries.push_back(e);
    }
}

// The cylinder's layers, before writing: the end entry is added by FinishCylinderSLC.
inline SLC_OBJ* NewCylinderSLCLayers(double r, int n, double h, double t) {
    SLC_OBJ* o = NewSLCObj();
    o->header = "-SLCVER 2.0 -UNIT MM -TYPE PART\r\n\x1a";
    o->keySection.assign(SLC_KEY_SECTION, 0);
    o->sampleTable.push_back(SLC_SAMPLE{0.0f, float(t), 0.0f, 0.0f});
    o->sampleTableSize = 1;
    int layers = int(std::lround(h / t));
    for (int l = 0; l < layers; l++) AddSLCLayer(o, float((l + 0.5) * t), {CylinderRing(r, n)});
    return o;
}

// Adds the end entry, writes o through the SLC writer and reads the bytes back into a
// new object (o is freed). Null when either fails.
inline SLC_OBJ* FinishCylinderSLC(SLC_OBJ* o) {
    SLC_ENTRY end{};
    end.type = 1;
    end.z = o->entries.empty() ? 0.0f : o->entries.back().z;
    end.boundaryCount = -1;
    o->entries.push_back(end);
    const float identity[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    std::vector<uint8_t> bytes;
    int w = WriteSLCToMemory(o, identity, &bytes, nullptr, nullptr);
    FreeSLCObj(o);
    if (w != 0) return nullptr;
    SLC_OBJ* back = NewSLCObj();
    if (LoadSLCFromMemory(bytes.data(), bytes.size(), back, nullptr, "cylinder.slc", nullptr) != 0) {
        FreeSLCObj(back);
        return nullptr;
    }
    return back;
}
