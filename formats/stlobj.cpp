// stlobj.cpp - building an STL object from a file.
#include "formats/stlobj.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <system_error>
#include <thread>
#include <vector>

#include "formats/stl.h"

bool STLVolumeComputed(const char* header) {
    return !strstr(header, "ZEL-ASG") && !strstr(header, "BWSTL") && !strstr(header, "Magics");
}

static constexpr size_t kFinishChunk = 65536;  // triangles per partial sum

float area_triangle(const float* tri) {
    const float* A = tri;
    const float* B = tri + 3;
    const float* C = tri + 6;
    auto d2 = [](const float* p, const float* q) {
        float dx = p[0] - q[0], dy = p[1] - q[1], dz = p[2] - q[2];
        return dx * dx + dy * dy + dz * dz;
    };
    float ab = d2(A, B), ac = d2(A, C), bc = d2(B, C);
    const float *P, *Q, *R;
    float base2, side2;  // squared base |PQ| and squared side |QR|
    if (ab >= ac && ab >= bc) {
        P = A, Q = B, R = C, base2 = ab, side2 = bc;
    } else if (ac >= ab && ac >= bc) {
        P = A, Q = C, R = B, base2 = ac, side2 = bc;
    } else {
        P = B, Q = C, R = A, base2 = bc, side2 = ac;
    }
    double t = 0.0, b2 = 0.0;
    for (int i = 0; i < 3; i++) {
        t += (double(Q[i]) - P[i]) * (double(Q[i]) - R[i]);
        b2 += (double(P[i]) - Q[i]) * (double(P[i]) - Q[i]);
    }
    if (b2 <= 0.0) return 0.0f;  // all three corners coincide
    double h = double(base2) * (double(side2) - t * t / b2);
    if (h < 0.0) h = 0.0;
    return float(std::sqrt(h) / 2.0);
}

double CalcTriVolume(const VERTEX* tri) {
    double ax = tri[0].x, ay = tri[0].y, az = tri[0].z;
    double bx = tri[1].x, by = tri[1].y, bz = tri[1].z;
    double cx = tri[2].x, cy = tri[2].y, cz = tri[2].z;
    return (ax * by * cz + ay * bz * cx + az * bx * cy - az * by * cx - ay * bx * cz - ax * bz * cy) / 6.0;
}

// The facet normal the object keeps: the winding's, except where the file's normal
// (finite, not zero) points against the winding; that one is kept, made unit length,
// so that the defect report counts it and the view shows the facet as the file has it.
// Everything else (drain openings' up/down test, shading) relies on exact unit
// normals, which the winding gives. A collapsed facet keeps the file's normal.
static void KeepOrComputeNormal(const VERTEX* v, NORMAL* n) {
    float c[3];
    if (ComputeNormal(v, &c[0], &c[1], &c[2]) == 0.0f) return;
    const double sx = n->x, sy = n->y, sz = n->z;
    const double len = std::sqrt(sx * sx + sy * sy + sz * sz);
    if (std::isfinite(len) && len > 0.0 && sx * c[0] + sy * c[1] + sz * c[2] < 0.0) {
        *n = NORMAL{float(sx / len), float(sy / len), float(sz / len)};
        return;
    }
    *n = NORMAL{c[0], c[1], c[2]};
}

void FinishSTLobject(STL_OBJ* obj, int fileType, const LOAD_OPTIONS* options) {
    EXTENTS& e = obj->head.extents;
    float d[3] = {0.0f, 0.0f, 0.0f};
    if (options && options->snapToOrigin) {
        const float* o = options->snapOrigin;
        d[0] = o[0] - e.xmin;
        d[1] = o[1] - e.ymin;
        d[2] = o[2] - e.zmin;
        e.xmax = o[0] + (e.xmax - e.xmin);
        e.ymax = o[1] + (e.ymax - e.ymin);
        e.zmax = o[2] + (e.zmax - e.zmin);
        e.xmin = o[0];
        e.ymin = o[1];
        e.zmin = o[2];
        obj->head.flags |= OBJF_MODIFIED;
    }
    obj->head.initialExtents = e;
    bool computeVolume = STLVolumeComputed(obj->header);
    const bool move = d[0] != 0.0f || d[1] != 0.0f || d[2] != 0.0f;
    const size_t triangles = obj->vertices.size() / 3;
    // Area and volume are summed per chunk of kFinishChunk triangles in double, then
    // the chunks in order: the same figures whether one thread or two did the work.
    const size_t chunks = (triangles + kFinishChunk - 1) / kFinishChunk;
    std::vector<double> areas(chunks, 0.0), volumes(chunks, 0.0);
    VERTEX* vs = obj->vertices.data();
    NORMAL* ns = obj->normals.data();
    auto work = [&](size_t c0, size_t c1) {
        for (size_t c = c0; c < c1; c++) {
            const size_t t1 = std::min(triangles, (c + 1) * kFinishChunk);
            double area = 0.0, volume = 0.0;
            for (size_t t = c * kFinishChunk; t < t1; t++) {
                VERTEX* v = vs + 3 * t;
                if (move)
                    for (int k = 0; k < 3; k++) {
                        v[k].x += d[0];
                        v[k].y += d[1];
                        v[k].z += d[2];
                    }
                area += area_triangle(&v[0].x);
                if (computeVolume) volume += CalcTriVolume(v);
                KeepOrComputeNormal(v, &ns[t]);
            }
            areas[c] = area;
            volumes[c] = volume;
        }
    };
    // A second thread from two chunks up; without one (none to be had) all on this one.
    bool split = chunks >= 2 && std::thread::hardware_concurrency() >= 2;
    if (split) {
        try {
            std::thread other(work, chunks / 2, chunks);
            work(0, chunks / 2);
            other.join();
        } catch (const std::system_error&) {
            split = false;
        }
    }
    if (!split) work(0, chunks);
    double area = 0.0, volume = 0.0;
    for (size_t c = 0; c < chunks; c++) {
        area += areas[c];
        volume += volumes[c];
    }
    obj->volume = float(volume);
    obj->area = float(area);
    obj->marks.assign(triangles, 0);
    if (fileType & STL_TYPE_VERIFIED) obj->head.flags = OBJF_VERIFIED;
}

STL_OBJ* LoadSTLobject(WINDOW* view, const char* path, const char* directory, const LOAD_OPTIONS* options) {
    STL_OBJ* obj = NewSTLObj();
    if (!obj) {
        EMF_REPORT(ERR_VIEW_NOMEM, path);
        return nullptr;
    }
    SetObjectName(&obj->head, path);
    obj->path = path;
    obj->directory = directory ? directory : "";
    int fileType = 0;
    if (ReadAsciiSTL(path, obj->vertices, obj->normals, &obj->head.extents, view, 1, &fileType,
                     obj->header) != 0) {
        FreeSTLObj(obj);
        return nullptr;
    }
    FinishSTLobject(obj, fileType, options);
    return obj;
}
