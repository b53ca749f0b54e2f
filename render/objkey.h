// objkey.h - cheap fingerprints of an STL object's vertices and marks, for the caches
// of drawing data built from them (outline edges, coarse levels): a cache entry is
// used only while the fingerprints it was made from still match.
// The vertex fingerprint samples at most maxSamples evenly spaced vertices: it tells
// meshes apart cheaply, not every edit of one (the callers pair it with the array's
// address and size, as they did before this was shared).
// The marks fingerprint reads the mark array a word at a time (it runs on redraws:
// about half a millisecond for five million triangles) and looks only at the bits
// given; 0 when no triangle has one, never 0 otherwise. A mark array shorter than the
// triangles counts as no marks (as the per-triangle drawing does).
// Depends on: formats/scene.h.
#pragma once

#include <cstdint>
#include <cstring>

#include "formats/scene.h"

inline uint64_t ObjKeyMix(uint64_t h, uint64_t w) {
    h ^= w;
    h *= 0x100000001b3ull;
    return h ^ (h >> 29);
}

inline uint64_t ObjVertexSampleHash(const STL_OBJ* obj, size_t maxSamples) {
    uint64_t h = 0xcbf29ce484222325ull;
    const size_t n = obj->vertices.size(), samples = n < maxSamples ? n : maxSamples;
    for (size_t i = 0; i < samples; i++) {
        const VERTEX& v = obj->vertices[samples == n ? i : i * (n - 1) / (samples - 1)];
        uint32_t w[3];
        memcpy(w, &v, sizeof w);
        h = ObjKeyMix(h, uint64_t(w[0]) | uint64_t(w[1]) << 32);
        h = ObjKeyMix(h, w[2]);
    }
    return h;
}

inline uint64_t ObjMarksHash(const STL_OBJ* obj, size_t triangles, uint8_t bits) {
    if (obj->marks.size() < triangles) return 0;
    const uint8_t* m = obj->marks.data();
    const uint64_t mask = 0x0101010101010101ull * bits;
    uint64_t h = ObjKeyMix(0x84222325cbf29ce4ull, triangles), any = 0;
    size_t i = 0;
    for (; i + 8 <= triangles; i += 8) {
        uint64_t w;
        memcpy(&w, m + i, 8);
        w &= mask;
        if (w) {
            any = 1;
            h = ObjKeyMix(h, w ^ i);
        }
    }
    for (; i < triangles; i++)
        if (m[i] & bits) {
            any = 1;
            h = ObjKeyMix(h, uint64_t(m[i] & bits) << 40 ^ i);
        }
    return any ? (h | 1) : 0;
}
