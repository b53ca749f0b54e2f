// mesh_fixtures.h - small meshes built in code for the mesh tests, and a plain
// reference join (std::map) to check the fast one against.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <set>
#include <tuple>
#include <utility>
#include <vector>

#include "formats/tests/icosphere.h"
#include "mesh/mesh.h"

struct TEST_MESH {
    std::vector<VERTEX> v;
    std::vector<NORMAL> n;
    std::vector<uint8_t> marks;

    int32_t tris() const { return int32_t(v.size() / 3); }
    MESH_INPUT Input() const {
        return MESH_INPUT{v.data(), tris(), n.empty() ? nullptr : n.data(), n.size(),
                          marks.empty() ? nullptr : marks.data(), marks.size()};
    }
    void Add(VERTEX a, VERTEX b, VERTEX c) {
        v.push_back(a), v.push_back(b), v.push_back(c);
        double ex = b.x - a.x, ey = b.y - a.y, ez = b.z - a.z;
        double fx = c.x - a.x, fy = c.y - a.y, fz = c.z - a.z;
        double nx = ey * fz - ez * fy, ny = ez * fx - ex * fz, nz = ex * fy - ey * fx;
        double l = std::sqrt(nx * nx + ny * ny + nz * nz);
        if (l > 0) nx /= l, ny /= l, nz /= l;
        n.push_back(NORMAL{float(nx), float(ny), float(nz)});
        marks.push_back(0);
    }
    // A copy of facet t (corners in the order given by rotate) with its stored normal.
    void Repeat(int t, int r0, int r1, int r2) {
        VERTEX a = v[3 * t + r0], b = v[3 * t + r1], c = v[3 * t + r2];
        NORMAL nm = n[t];
        v.push_back(a), v.push_back(b), v.push_back(c);
        n.push_back(nm);
        marks.push_back(0);
    }
    // Twelve outward facets, two per face, faces in the order -x +x -y +y -z +z; corner k
    // of the cube is (x + (k & 1) s, y + (k >> 1 & 1) s, z + (k >> 2 & 1) s).
    void Cube(float x = 0, float y = 0, float z = 0, float s = 1) {
        static const int quads[6][4] = {{0, 4, 6, 2}, {1, 3, 7, 5}, {0, 1, 5, 4},
                                        {2, 6, 7, 3}, {0, 2, 3, 1}, {4, 5, 7, 6}};
        auto corner = [&](int k) {
            return VERTEX{x + float(k & 1) * s, y + float(k >> 1 & 1) * s, z + float(k >> 2 & 1) * s};
        };
        for (const auto& q : quads) {
            Add(corner(q[0]), corner(q[1]), corner(q[2]));
            Add(corner(q[0]), corner(q[2]), corner(q[3]));
        }
    }
    // A closed torus of 2 * ring * tube facets; the seam repeats the exact coordinates.
    void Torus(int ring, int tube, float cx = 0) {
        auto P = [&](int i, int j) {
            double u = 2 * M_PI * double(i % ring) / ring, w = 2 * M_PI * double(j % tube) / tube;
            return VERTEX{float(cx + (50 + 15 * std::cos(w)) * std::cos(u)),
                          float((50 + 15 * std::cos(w)) * std::sin(u)), float(15 * std::sin(w))};
        };
        for (int i = 0; i < ring; i++)
            for (int j = 0; j < tube; j++) {
                Add(P(i, j), P(i + 1, j), P(i + 1, j + 1));
                Add(P(i, j), P(i + 1, j + 1), P(i, j + 1));
            }
    }
    // The closed sphere of formats/tests/icosphere.h, with its stored normals.
    void Icosphere(int levels, double r) {
        const std::vector<VERTEX> t = ::Icosphere(levels, r);
        for (size_t i = 0; i + 2 < t.size(); i += 3) Add(t[i], t[i + 1], t[i + 2]);
    }
    // An open fan of `count` facets around one centre point (a point of high valence).
    void Fan(int count, float cz) {
        auto R = [&](int i) {
            double a = 2 * M_PI * double(i) / count;
            return VERTEX{float(200 + 10 * std::cos(a)), float(10 * std::sin(a)), cz};
        };
        for (int i = 0; i < count; i++) Add(VERTEX{200, 0, cz}, R(i), R(i + 1 == count ? 0 : i + 1));
    }
    // A closed tube about the z axis, wall from radius r to R, height h, of `n` segments:
    // facets 2n outer wall, 2n inner wall, 2n top cap, 2n bottom cap, all wound outwards.
    void Tube(int n, double R, double r, double h) {
        auto P = [&](double rad, int i, double z) {
            const double a = 2 * M_PI * double(i % n) / n;
            return VERTEX{float(rad * std::cos(a)), float(rad * std::sin(a)), float(z)};
        };
        for (int i = 0; i < n; i++) Add(P(R, i, 0), P(R, i + 1, 0), P(R, i + 1, h)), Add(P(R, i, 0), P(R, i + 1, h), P(R, i, h));
        for (int i = 0; i < n; i++) Add(P(r, i, 0), P(r, i + 1, h), P(r, i + 1, 0)), Add(P(r, i, 0), P(r, i, h), P(r, i + 1, h));
        for (int i = 0; i < n; i++) Add(P(R, i, h), P(R, i + 1, h), P(r, i + 1, h)), Add(P(R, i, h), P(r, i + 1, h), P(r, i, h));
        for (int i = 0; i < n; i++) Add(P(R, i, 0), P(r, i + 1, 0), P(R, i + 1, 0)), Add(P(R, i, 0), P(r, i, 0), P(r, i + 1, 0));
    }
};

// Reference join: points by first corner through a std::map of coordinate bits
// (-0.0 as 0.0, NaN never equal), edges by first use.
struct REF_JOIN {
    std::vector<uint32_t> corners;
    uint32_t points = 0;
    std::vector<std::pair<uint32_t, uint32_t>> edges;        // lower first, by first use
    std::vector<std::vector<uint32_t>> uses;                 // per edge, ascending

    explicit REF_JOIN(const std::vector<VERTEX>& v) {
        std::map<std::tuple<uint32_t, uint32_t, uint32_t>, uint32_t> pts;
        for (const VERTEX& p : v) {
            uint32_t b[3];
            std::memcpy(b, &p, 12);
            bool nan = std::isnan(p.x) || std::isnan(p.y) || std::isnan(p.z);
            for (uint32_t& x : b)
                if (x == 0x80000000u) x = 0;
            if (nan) {
                corners.push_back(points++);
                continue;
            }
            auto it = pts.emplace(std::make_tuple(b[0], b[1], b[2]), points);
            if (it.second) points++;
            corners.push_back(it.first->second);
        }
        std::map<std::pair<uint32_t, uint32_t>, uint32_t> ed;
        for (uint32_t u = 0; u < corners.size(); u++) {
            uint32_t p = corners[u], q = corners[u % 3 == 2 ? u - 2 : u + 1];
            if (p == q) continue;
            auto key = std::make_pair(std::min(p, q), std::max(p, q));
            auto it = ed.emplace(key, uint32_t(edges.size()));
            if (it.second) {
                edges.push_back(key);
                uses.emplace_back();
            }
            uses[it.first->second].push_back(u);
        }
    }
};
