// gfx_edgebuf.cpp - retained edge buffers: a vertex buffer and an index buffer per
// handle, drawn as GL_LINES.
//
// Handles index a table of this file; a freed slot is reused. The buffers live as long
// as the GL context: gfxDrawShutdown forgets them all (the context takes them along).

#include "platform/gfx_internal.h"

#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

#include <new>
#include <vector>

#include "base/tkerrors.h"

using namespace gfxi;

namespace {
struct LineBuffer {
    GLuint vbo = 0, ibo = 0;  // 0: free slot
    size_t points = 0;        // points in vbo
    size_t indices = 0;       // indices in ibo (even)
    // Fine segments split off for one view (gfx_finelines): the other segments' index
    // pairs in longIbo (0: all of ibo), and the pixels of the fine ones.
    bool split = false;
    FineView splitView{};
    GLuint longIbo = 0;
    size_t longIndices = 0;
    std::vector<float> centres;
};
// Handle: the slot number + 1 in the low kSlotBits, the context's generation above,
// so that a handle kept across a closed window never names a later buffer.
constexpr int kSlotBits = 22;
std::vector<LineBuffer> lineBuffers;  // slot s has handle (generation << kSlotBits) | (s + 1)
int generation = 1;                   // 1..255, counts the contexts
}  // namespace

static LineBuffer* Find(int handle) {
    if (handle < 1 || (handle >> kSlotBits) != generation) return nullptr;
    const size_t slot = size_t(handle & ((1 << kSlotBits) - 1));
    if (slot < 1 || slot > lineBuffers.size()) return nullptr;
    LineBuffer* b = &lineBuffers[slot - 1];
    return b->vbo ? b : nullptr;
}

static void ForgetSplit(LineBuffer* b) {
    if (b->longIbo && D.glReady) glDeleteBuffers(1, &b->longIbo);
    b->longIbo = 0;
    b->split = false;
    std::vector<float>().swap(b->centres);
}

// Splits b's segments for view v (read back from its buffers); false when they could
// not be read, and b is drawn whole.
static bool Split(LineBuffer* b, const FineView& v) {
    ForgetSplit(b);
    glBindBuffer(GL_ARRAY_BUFFER, b->vbo);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, b->ibo);
    const float* points = static_cast<const float*>(glMapBuffer(GL_ARRAY_BUFFER, GL_READ_ONLY));
    const uint32_t* idx = static_cast<const uint32_t*>(glMapBuffer(GL_ELEMENT_ARRAY_BUFFER, GL_READ_ONLY));
    bool ok = points && idx;
    std::vector<uint32_t> longIdx;
    if (ok) {
        FinePixels pixels;
        try {
            ok = SplitIndexedLines(v, points, b->points, idx, b->indices, &longIdx, &pixels);
            if (ok) pixels.Collect(&b->centres);
        } catch (const std::bad_alloc&) {
            ok = false;
        }
    }
    if (points) glUnmapBuffer(GL_ARRAY_BUFFER);
    if (idx) glUnmapBuffer(GL_ELEMENT_ARRAY_BUFFER);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    while (glGetError() != GL_NO_ERROR) {
    }
    if (!ok) return false;
    b->longIndices = longIdx.size();
    if (longIdx.size() != b->indices) {  // else ibo serves as it is
        glGenBuffers(1, &b->longIbo);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, b->longIbo);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(longIdx.size() * sizeof(uint32_t)), longIdx.data(),
                     GL_STREAM_DRAW);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
        if (!b->longIbo || glGetError() != GL_NO_ERROR) {
            ForgetSplit(b);
            return false;
        }
    }
    b->split = true;
    b->splitView = v;
    return true;
}

static int IndicesFit(const uint32_t* indices, size_t m, size_t n) {
    if (m > 0 && !indices) return 0;
    for (size_t i = 0; i < m; i++)
        if (indices[i] >= n) return 0;
    return 1;
}

// Loads the index list into b's index buffer; 0 when GL ran out of memory.
static int LoadIndices(LineBuffer* b, const uint32_t* indices, size_t m) {
    m &= ~size_t(1);
    while (glGetError() != GL_NO_ERROR) {
    }
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, b->ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(m * sizeof(uint32_t)), m ? indices : nullptr,
                 GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    if (glGetError() != GL_NO_ERROR) return 0;
    b->indices = m;
    return 1;
}

int gfx_newlinebuffer(const float points[][3], size_t n, const uint32_t* indices, size_t m) {
    if (!D.glReady) {
        EMF_REPORT(ERR_GFX_WINDOW, "no window");
        return 0;
    }
    if ((n > 0 && !points) || n > 0xffffffffu || !IndicesFit(indices, m, n)) {
        EMF_REPORT(ERR_GFX_ARG, "points missing or an index past them");
        return 0;
    }
    gfxFlushBatch();
    size_t slot = 0;
    while (slot < lineBuffers.size() && lineBuffers[slot].vbo) slot++;
    if (slot + 1 >= (size_t(1) << kSlotBits)) {
        EMF_REPORT(ERR_GFX_ARG, "too many line buffers");
        return 0;
    }
    if (slot == lineBuffers.size()) lineBuffers.emplace_back();
    LineBuffer b;
    glGenBuffers(1, &b.vbo);
    glGenBuffers(1, &b.ibo);
    while (glGetError() != GL_NO_ERROR) {
    }
    glBindBuffer(GL_ARRAY_BUFFER, b.vbo);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(n * 3 * sizeof(float)), n ? points : nullptr,
                 GL_STATIC_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    b.points = n;
    if (!b.vbo || !b.ibo || glGetError() != GL_NO_ERROR || !LoadIndices(&b, indices, m)) {
        glDeleteBuffers(1, &b.vbo);
        glDeleteBuffers(1, &b.ibo);
        EMF_REPORT(ERR_GFX_ARG, "out of memory for the buffers");
        return 0;
    }
    lineBuffers[slot] = b;
    return generation << kSlotBits | int(slot + 1);
}

int gfx_setlinebufferindices(int handle, const uint32_t* indices, size_t m) {
    LineBuffer* b = Find(handle);
    if (!b || !IndicesFit(indices, m, b->points)) {
        EMF_REPORT(ERR_GFX_ARG, "unknown handle or an index past the points");
        return -1;
    }
    gfxFlushBatch();
    ForgetSplit(b);
    if (LoadIndices(b, indices, m)) return 0;
    b->indices = 0;  // GL dropped the old store with the failed one
    EMF_REPORT(ERR_GFX_ARG, "out of memory for the indices");
    return -1;
}

int gfx_drawlinebuffer(int handle) {
    LineBuffer* b = Find(handle);
    if (!b || gfxPicking() || D.curStyle != 0) return -1;
    if (b->indices == 0) return 0;
    BeginPlainLines();
    bool fine = FineLinesOn();
    FineView view{};
    if (fine) {
        view = CurrentFineView();
        if (!(b->split && b->splitView == view)) fine = Split(b, view);
    }
    glBindBuffer(GL_ARRAY_BUFFER, b->vbo);
    glVertexPointer(3, GL_FLOAT, 0, nullptr);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, fine && b->longIbo ? b->longIbo : b->ibo);
    const size_t lines = fine ? b->longIndices : b->indices;
    if (lines) glDrawElements(GL_LINES, GLsizei(lines), GL_UNSIGNED_INT, nullptr);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    if (fine) DrawFinePixels(view, b->centres);
    EndPlainLines();
    return 0;
}

void gfx_freelinebuffer(int handle) {
    LineBuffer* b = Find(handle);
    if (!b) return;
    if (D.glReady) {
        glDeleteBuffers(1, &b->vbo);
        glDeleteBuffers(1, &b->ibo);
    }
    ForgetSplit(b);
    *b = LineBuffer();
}

void gfxForgetLineBuffers() {
    lineBuffers.clear();
    generation = generation % 255 + 1;
}
