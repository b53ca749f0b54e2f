// gfx_linebuf.cpp - retained line buffers: points kept in GL vertex buffer objects and
// drawn by runs with glMultiDrawArrays.

#include "platform/gfx_internal.h"

// Buffers live in the current GL context; gfx_linebuf_new refuses to make one until the window and
// its context exist.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

#include <vector>

#include "base/tkerrors.h"

using namespace gfxi;

namespace {
// One retained buffer with the number of points it holds. A vbo of 0 marks the slot free, and Find
// then treats its id as unknown until the slot is handed out again.
struct LineBuf {
    GLuint vbo = 0;  // 0: free slot, or freed with the window
    long points = 0;
};
// Slot i holds id i + 1. Freed slots are reused.
std::vector<LineBuf> bufs;

// Id i names slot i - 1. Ids below 1 or past the end give null, as do freed slots.
LineBuf* Find(int id) {
    if (id < 1 || size_t(id) > bufs.size()) return nullptr;
    LineBuf* b = &bufs[size_t(id) - 1];
    return b->vbo ? b : nullptr;
}
}  // namespace

int gfx_linebuf_new(long n, const float v[][3]) {
    if (n < 1 || !v) {
        EMF_REPORT(ERR_GFX_ARG, "no points");
        return 0;
    }
    if (!gfxWindowOpen() || !D.glReady) return 0;
    gfxFlushBatch();
    size_t slot = 0;
    while (slot < bufs.size() && bufs[slot].vbo) slot++;
    // A new slot is added only when every existing one is in use, so a freed id may be returned
    // again by a later call.
    if (slot == bufs.size()) bufs.emplace_back();
    GLuint vbo = 0;
    glGenBuffers(1, &vbo);
    if (!vbo) {
        EMF_REPORT(ERR_GFX_ARG, "no buffer object");
        return 0;
    }
    // Earlier GL errors are drained so that the check after glBufferData sees only its own
    // failure.
    while (glGetError() != GL_NO_ERROR) {
    }
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    // Each point takes 12 bytes, so 1000 points need 12000 bytes.
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(n) * GLsizeiptr(3 * sizeof(float)), v, GL_STATIC_DRAW);
    const GLenum err = glGetError();
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    if (err != GL_NO_ERROR) {
        glDeleteBuffers(1, &vbo);
        EMF_REPORT(ERR_GFX_ARG, "out of graphics memory");
        return 0;
    }
    bufs[slot].vbo = vbo;
    bufs[slot].points = n;
    // The id is slot + 1, so 0 can only mean failure.
    return int(slot + 1);
}

void gfx_linebuf_free(int id) {
    LineBuf* b = Find(id);
    if (!b) return;
    // Without a context the buffer went with it, so the slot is only reset.
    if (D.glReady) glDeleteBuffers(1, &b->vbo);
    *b = LineBuf();
}

int gfx_linebuf_valid(int id) { return Find(id) ? 1 : 0; }

// Every slot is reset, so no id stays valid across a closed window.
void gfxLineBufShutdown() {
    for (LineBuf& b : bufs) {
        if (b.vbo && D.glReady) glDeleteBuffers(1, &b.vbo);
        b = LineBuf();
    }
}

void gfx_linebuf_draw(int id, int strips, int n, const int* first, const int* count) {
    LineBuf* b = Find(id);
    if (!b || n < 1 || !first || !count || gfxPicking() || !D.glReady) return;
    if (D.prim != P_NONE) {
        EMF_REPORT(ERR_GFX_ARG, "gfx_linebuf_draw inside a primitive");
        return;
    }
    // Runs past the end would make GL read outside the buffer: they are left out.
    std::vector<GLint> f;
    std::vector<GLsizei> c;
    bool clean = true;
    // The runs are copied only when one of them is bad. Most calls pass the caller's arrays
    // straight to GL. With 100 points, a run with first 90 and count 20 reaches 110 and is
    // dropped.
    for (int i = 0; i < n; i++)
        if (first[i] < 0 || count[i] < 0 || long(first[i]) + count[i] > b->points) clean = false;
    if (!clean) {
        for (int i = 0; i < n; i++) {
            if (first[i] < 0 || count[i] < 0 || long(first[i]) + count[i] > b->points) continue;
            f.push_back(first[i]);
            c.push_back(count[i]);
        }
        if (f.empty()) return;
        first = f.data();
        count = c.data();
        n = int(f.size());
    }
    BeginPlainLines();
    glBindBuffer(GL_ARRAY_BUFFER, b->vbo);
    // With a buffer bound, the null pointer is read as offset 0 into that buffer.
    glVertexPointer(3, GL_FLOAT, 0, nullptr);
    glMultiDrawArrays(strips ? GL_LINE_STRIP : GL_LINES, first, count, n);
    // Unbinding makes later client-side vertex arrays read from memory again.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    EndPlainLines();
}
