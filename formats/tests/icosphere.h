// icosphere.h - a closed mesh for tests: its corners meet exactly, and it approaches a
// sphere whose area and volume are known in closed form. Header-only.
#pragma once

#include <cmath>
#include <vector>

#include "formats/scene.h"

// The triangles of a sphere of radius r: an icosahedron whose faces are split in
// four `levels` times, every new corner pushed out onto the sphere (in double, then
// stored as float like a file's vertices): 20 * 4^levels triangles, 3 vertices each. A
// midpoint is computed from the two ends of its edge alone, so neighbours share it
// exactly.
inline std::vector<VERTEX> Icosphere(int levels, double r) {
    const double t = (1.0 + std::sqrt(5.0)) / 2.0;
    struct P {
        double x, y, z;
    };
    auto onSphere = [r](P p) {
        double l = std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z);
        return P{p.x / l * r, p.y / l * r, p.z / l * r};
    };
    const P c[12] = {{-1, t, 0}, {1, t, 0}, {-1, -t, 0}, {1, -t, 0}, {0, -1, t}, {0, 1, t},
                     {0, -1, -t}, {0, 1, -t}, {t, 0, -1}, {t, 0, 1}, {-t, 0, -1}, {-t, 0, 1}};
    const int f[20][3] = {{0, 11, 5}, {0, 5, 1}, {0, 1, 7}, {0, 7, 10}, {0, 10, 11}, {1, 5, 9}, {5, 11, 4},
                          {11, 10, 2}, {10, 7, 6}, {7, 1, 8}, {3, 9, 4}, {3, 4, 2}, {3, 2, 6}, {3, 6, 8},
                          {3, 8, 9}, {4, 9, 5}, {2, 4, 11}, {6, 2, 10}, {8, 6, 7}, {9, 8, 1}};
    std::vector<P> tris;
    for (auto& k : f)
        for (int i : k) tris.push_back(onSphere(c[i]));
    for (int l = 0; l < levels; l++) {
        std::vector<P> next;
        next.reserve(tris.size() * 4);
        auto mid = [&](P a, P b) { return onSphere(P{(a.x + b.x) / 2, (a.y + b.y) / 2, (a.z + b.z) / 2}); };
        for (size_t i = 0; i < tris.size(); i += 3) {
            P a = tris[i], b = tris[i + 1], d = tris[i + 2];
            P ab = mid(a, b), bd = mid(b, d), da = mid(d, a);
            for (P p : {a, ab, da, ab, b, bd, da, bd, d, ab, bd, da}) next.push_back(p);
        }
        tris.swap(next);
    }
    std::vector<VERTEX> v;
    v.reserve(tris.size());
    for (const P& p : tris) v.push_back(VERTEX{float(p.x), float(p.y), float(p.z)});
    return v;
}
