// torus.h - the closed torus mesh of the reading and mesh benchmarks: 2 n m triangles
// (m tube segments, n = 2 m ring segments, about `want` in all) with exact seams and
// facet normals, written as binary or ASCII STL. Standard library only, so that the
// stand-alone mkmesh builds with it too.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <initializer_list>

// Triangles written, or -1 when the file cannot be written.
inline long WriteTorusSTL(const char* path, long want, bool ascii) {
    struct V {
        float x, y, z;
    };
    long m = long(std::sqrt(want / 4.0));
    if (m < 3) m = 3;
    const long n = 2 * m;
    const double R = 50.0, r = 15.0;
    auto P = [&](long i, long j) {
        double u = 2 * M_PI * double(i % n) / double(n), v = 2 * M_PI * double(j % m) / double(m);
        return V{float((R + r * cos(v)) * cos(u)), float((R + r * cos(v)) * sin(u)), float(r * sin(v))};
    };
    FILE* f = fopen(path, "wb");
    if (!f) return -1;
    const uint32_t count = uint32_t(2 * n * m);
    if (ascii) {
        fprintf(f, "solid torus\n");
    } else {
        char head[80];
        memset(head, ' ', 80);
        memcpy(head, "torus benchmark mesh", 20);
        fwrite(head, 1, 80, f);
        fwrite(&count, 4, 1, f);
    }
    auto emit = [&](V a, V b, V c) {
        float ex = b.x - a.x, ey = b.y - a.y, ez = b.z - a.z, fx = c.x - a.x, fy = c.y - a.y, fz = c.z - a.z;
        float nx = ey * fz - ez * fy, ny = ez * fx - ex * fz, nz = ex * fy - ey * fx;
        float l = std::sqrt(nx * nx + ny * ny + nz * nz);
        if (l > 0) nx /= l, ny /= l, nz /= l;
        if (ascii) {
            fprintf(f, "  facet normal %e %e %e\n    outer loop\n", nx, ny, nz);
            for (V p : {a, b, c}) fprintf(f, "      vertex %e %e %e\n", p.x, p.y, p.z);
            fprintf(f, "    endloop\n  endfacet\n");
        } else {
            float rec[12] = {nx, ny, nz, a.x, a.y, a.z, b.x, b.y, b.z, c.x, c.y, c.z};
            uint16_t attr = 0;
            fwrite(rec, 4, 12, f);
            fwrite(&attr, 2, 1, f);
        }
    };
    for (long i = 0; i < n; i++)
        for (long j = 0; j < m; j++) {
            V a = P(i, j), b = P(i + 1, j), c = P(i + 1, j + 1), d = P(i, j + 1);
            emit(a, b, c);
            emit(a, c, d);
        }
    if (ascii) fprintf(f, "endsolid torus\n");
    return fclose(f) == 0 ? long(count) : -1;
}
