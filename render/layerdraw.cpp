// layerdraw.cpp - sliced objects in the 3D view: retained per-object point buffers,
// the filtered walk over the entries, and layer picking.
#include "render/layerdraw.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "platform/gfx.h"
#include "render/drawview.h"
#include "render/viewcolor.h"

// [SECTION] Entries seen alike
namespace {

// One entry as the drawing sees it: its block code (as stored), its level (what the
// visible range is compared with), its height in the drawing and its values (x1, y1,
// x2, y2 groups; SLC: x, y pairs of one polyline).
struct ENTRY_VIEW {
    int code;
    float level;
    float height;
    size_t nvals;
    const uint16_t* u16;  // SLI, VEC
    const float* f32;     // BFF, SLC
    bool valid;           // SLC: not the end entry
};

bool GetEntry(const OBJ_HEADER* obj, size_t i, float scale, ENTRY_VIEW* ev) {
    *ev = ENTRY_VIEW{};
    ev->valid = true;
    switch (obj->kind) {
    case OBJ_SLI: {
        const SLI_ENTRY& e = AsSLI(obj)->entries[i];
        ev->code = e.type;
        ev->level = float(e.layer);
        ev->height = float(int(float(e.layer) * scale));  // integer vertices
        ev->nvals = e.data.size() < e.count ? e.data.size() : e.count;
        ev->u16 = e.data.data();
        return true;
    }
    case OBJ_VEC: {
        const VEC_ENTRY& e = AsVEC(obj)->entries[i];
        ev->code = e.type;
        ev->level = float(e.layer);
        ev->height = float(e.layer) * scale;
        ev->nvals = e.count < 0 ? 0 : (e.data.size() < size_t(e.count) ? e.data.size() : size_t(e.count));
        ev->u16 = e.data.data();
        return true;
    }
    case OBJ_BFF: {
        const BFF_ENTRY& e = AsBFF(obj)->entries[i];
        ev->code = e.code;
        ev->level = e.z;
        ev->height = e.z * scale;
        ev->nvals = e.count < 0 ? 0 : (e.data.size() < size_t(e.count) ? e.data.size() : size_t(e.count));
        ev->f32 = e.data.data();
        return true;
    }
    case OBJ_SLC: {
        const SLC_ENTRY& e = AsSLC(obj)->entries[i];
        ev->code = 1;
        ev->level = e.z;
        ev->height = e.z * scale;
        size_t n = e.vertexCount < 0 ? 0 : 2 * size_t(e.vertexCount);
        ev->nvals = e.vertices.size() < n ? e.vertices.size() : n;
        ev->f32 = e.vertices.data();
        ev->valid = e.boundaryCount != -1;
        return true;
    }
    default: return false;
    }
}

// Points an entry contributes to its object's buffer.
size_t EntryPoints(const OBJ_HEADER* obj, const ENTRY_VIEW& ev) {
    if (obj->kind == OBJ_SLC) return ev.valid ? ev.nvals / 2 : 0;
    return ev.nvals / 4 * 2;
}

void AppendPoints(const OBJ_HEADER* obj, const ENTRY_VIEW& ev, std::vector<float>* out) {
    const size_t pts = EntryPoints(obj, ev);
    for (size_t k = 0; k < pts; k++) {
        float x, y;
        if (ev.u16) {
            x = float(ev.u16[2 * k]);
            y = float(ev.u16[2 * k + 1]);
        } else {
            x = ev.f32[2 * k];
            y = ev.f32[2 * k + 1];
        }
        out->push_back(x);
        out->push_back(y);
        out->push_back(ev.height);
    }
}

}  // namespace

int LayerBlockClass(int kind, int code) {
    if (kind == OBJ_SLC) return LAYER_CLASS_ALWAYS;
    if (kind == OBJ_BFF) {
        code &= ~BFF_FLAGGED;
        if ((code >= 1 && code <= 9) || code == 22) return LAYER_CLASS_ALWAYS;
        switch (code) {
        case 10: case 11: case 13: case 15: case 17: return LAYER_CLASS_HATCH;
        case 12: case 14: case 16: case 18: return LAYER_CLASS_FILL;
        default: return LAYER_CLASS_NONE;
        }
    }
    switch (BlockColorSlot(code)) {
    case 1: case 3: case 6: case 9: case 12: case 15: case 16: case 17: case 18: case 22:
        return LAYER_CLASS_ALWAYS;
    case 2: case 4: case 7: case 10: case 13: return LAYER_CLASS_HATCH;
    case 5: case 8: case 11: case 14: return LAYER_CLASS_FILL;
    default: return LAYER_CLASS_NONE;
    }
}

// [SECTION] Filters shared by drawing and picking
namespace {

struct LAYER_FILTER {
    float lo, hi;
    int step;
    int shown;  // -1 all
    bool hatch, fill;
};

LAYER_FILTER FilterOf(const VIEW_DATA* vd, const OBJ_HEADER* obj, const SLICED_SEL* sel) {
    LAYER_FILTER f;
    if ((vd->displayFlags & DF_LAYER_PER_OBJECT) && sel) {
        f.lo = sel->layerZMin;
        f.hi = sel->layerZMax;
    } else {
        f.lo = vd->layerZMin;
        f.hi = vd->layerZMax;
    }
    f.step = (vd->displayFlags & DF_STEP) && vd->triangleStep > 1 ? vd->triangleStep : 1;
    f.shown = sel ? sel->shownBlock : -1;
    f.hatch = (vd->displayFlags & DF_HATCH) != 0;
    f.fill = (vd->displayFlags & DF_FILL) != 0;
    (void)obj;
    return f;
}

// The shown-block code is a block type: SLI and VEC pieces of a cut block (+32) and
// flagged BFF blocks belong to their type.
int TypeOf(int kind, int code) {
    return kind == OBJ_BFF ? (code & ~BFF_FLAGGED) : BlockColorSlot(code);
}

// Whether an entry of the range is considered: its type is the one shown alone (or all
// are shown) and its class is shown (hatch and fill blocks only with their bits, also
// when shown alone).
bool Considered(int kind, const LAYER_FILTER& f, int code) {
    if (kind == OBJ_SLC) return true;
    if (f.shown >= 0 && TypeOf(kind, code) != f.shown) return false;
    switch (LayerBlockClass(kind, code)) {
    case LAYER_CLASS_ALWAYS: return true;
    case LAYER_CLASS_HATCH: return f.hatch;
    case LAYER_CLASS_FILL: return f.fill;
    default: return false;
    }
}

// Colour number of an entry's block type.
int EntryColour(int kind, const SLICED_SEL* sel, int code) {
    // SLC: every contour is the one block type "CB", code 1.
    int c = sel->blockColors[BlockColorSlot(kind == OBJ_SLC ? 1 : code & ~BFF_FLAGGED)];
    if (kind == OBJ_SLC) return c < 0 || c > 65000 ? 0 : c;
    if (LayerBlockClass(kind, code) == LAYER_CLASS_ALWAYS && c > (kind == OBJ_SLI ? 6635 : 65000)) c = 0;
    return c;
}

}  // namespace

// [SECTION] Graphics-side copies
namespace {

struct LAYER_CACHE {
    const OBJ_HEADER* obj = nullptr;
    const void* entries = nullptr;  // the entry array's storage when made
    long entryCount = 0;
    uint32_t print = 0;             // a sample of the points when made
    float scale = 0.0f;
    int buf = 0;                    // line buffer, 0 = none (no points or no window)
    std::vector<int> first, count;  // per entry: its points in the buffer
    std::vector<float> level;       // per entry
    std::vector<float> points;      // kept only when the buffer could not be made
    unsigned long used = 0;
};

constexpr size_t kMaxCaches = 16;
std::vector<LAYER_CACHE> caches;
unsigned long useClock = 0;

const void* EntryStorage(const OBJ_HEADER* obj) {
    switch (obj->kind) {
    case OBJ_SLI: return AsSLI(obj)->entries.data();
    case OBJ_VEC: return AsVEC(obj)->entries.data();
    case OBJ_BFF: return AsBFF(obj)->entries.data();
    case OBJ_SLC: return AsSLC(obj)->entries.data();
    default: return nullptr;
    }
}

// A cheap fingerprint of the points: the first point of every 64th entry, so that an
// object freed and another loaded at the same address is not taken for the old one.
uint32_t Fingerprint(const OBJ_HEADER* obj, long n) {
    uint32_t h = 2166136261u;
    ENTRY_VIEW ev;
    for (long i = 0; i < n; i += 64) {
        GetEntry(obj, size_t(i), 1.0f, &ev);
        float v[3] = {ev.level, 0, 0};
        if (ev.nvals >= 2) {
            v[1] = ev.u16 ? float(ev.u16[0]) : ev.f32[0];
            v[2] = ev.u16 ? float(ev.u16[1]) : ev.f32[1];
        }
        uint32_t w[3];
        memcpy(w, v, sizeof w);
        for (uint32_t x : w) h = (h ^ x) * 16777619u;
        h = (h ^ uint32_t(ev.nvals)) * 16777619u;
    }
    return h;
}

void Release(LAYER_CACHE* c) {
    if (c->buf) gfx_linebuf_free(c->buf);
    *c = LAYER_CACHE();
}

OBJ_FREE_HOOK chainedFreeHook = nullptr;
bool freeHookInstalled = false;

// An object's points go with it, so that a new object at the same address never
// finds them.
void ForgetFreedObject(OBJ_HEADER* obj) {
    for (LAYER_CACHE& c : caches)
        if (c.obj == obj) Release(&c);
    if (chainedFreeHook) chainedFreeHook(obj);
}

LAYER_CACHE* CacheFor(const OBJ_HEADER* obj, float scale) {
    if (!freeHookInstalled) {
        chainedFreeHook = SetObjectFreeHook(ForgetFreedObject);
        freeHookInstalled = true;
    }
    const long n = SlicedEntryCount(obj);
    const void* storage = EntryStorage(obj);
    const uint32_t print = Fingerprint(obj, n);
    LAYER_CACHE* c = nullptr;
    for (LAYER_CACHE& k : caches)
        if (k.obj == obj) c = &k;
    if (c && c->entries == storage && c->entryCount == n && c->print == print && c->scale == scale &&
        (c->buf == 0 || gfx_linebuf_valid(c->buf))) {
        c->used = ++useClock;
        return c;
    }
    if (c) {
        Release(c);
    } else if (caches.size() < kMaxCaches) {
        caches.emplace_back();
        c = &caches.back();
    } else {
        c = &caches[0];
        for (LAYER_CACHE& k : caches)
            if (k.used < c->used) c = &k;
        Release(c);
    }
    c->obj = obj;
    c->entries = storage;
    c->entryCount = n;
    c->print = print;
    c->scale = scale;
    c->used = ++useClock;
    c->first.resize(size_t(n));
    c->count.resize(size_t(n));
    c->level.resize(size_t(n));
    std::vector<float> pts;
    size_t total = 0;
    ENTRY_VIEW ev;
    for (long i = 0; i < n; i++) {
        GetEntry(obj, size_t(i), scale, &ev);
        total += EntryPoints(obj, ev);
    }
    // The buffer's runs are addressed with int: a part beyond that is drawn in pieces
    // of what fits (never seen in practice: 2^31 points are 24 GB).
    if (total > size_t(0x7FFFFFFF)) total = 0x7FFFFFFF;
    pts.reserve(3 * total);
    for (long i = 0; i < n; i++) {
        GetEntry(obj, size_t(i), scale, &ev);
        size_t at = pts.size() / 3;
        if (at + EntryPoints(obj, ev) > total) ev.nvals = 0;
        c->first[size_t(i)] = int(at);
        AppendPoints(obj, ev, &pts);
        c->count[size_t(i)] = int(pts.size() / 3 - at);
        c->level[size_t(i)] = ev.level;
    }
    if (!pts.empty()) {
        c->buf = gfx_linebuf_new(long(pts.size() / 3), reinterpret_cast<const float(*)[3]>(pts.data()));
        if (!c->buf) c->points.swap(pts);  // drawn a vertex at a time instead
    }
    return c;
}

// Draws runs of the cache's buffer (or of its kept points).
void DrawRuns(const LAYER_CACHE* c, bool strips, int n, const int* first, const int* count) {
    if (n <= 0) return;
    if (c->buf) {
        gfx_linebuf_draw(c->buf, strips ? 1 : 0, n, first, count);
        return;
    }
    const float(*p)[3] = reinterpret_cast<const float(*)[3]>(c->points.data());
    for (int r = 0; r < n; r++) {
        if (strips) {
            gfx_bgnline();
            for (int k = 0; k < count[r]; k++) gfx_v3f(p[first[r] + k]);
            gfx_endline();
        } else {
            for (int k = 0; k + 1 < count[r]; k += 2) {
                gfx_bgnline();
                gfx_v3f(p[first[r] + k]);
                gfx_v3f(p[first[r] + k + 1]);
                gfx_endline();
            }
        }
    }
}

// Runs of one colour, collected during a walk; adjacent runs are merged.
struct RUN_GROUP {
    int colour;
    int hilite;
    std::vector<int> first, count;
};

void AddRun(std::vector<RUN_GROUP>* groups, size_t* used, int colour, int hilite, int first, int count) {
    if (count <= 0) return;
    RUN_GROUP* g = nullptr;
    for (size_t i = 0; i < *used; i++)
        if ((*groups)[i].colour == colour && (*groups)[i].hilite == hilite) g = &(*groups)[i];
    if (!g) {
        if (*used == groups->size()) groups->emplace_back();
        g = &(*groups)[(*used)++];
        g->colour = colour;
        g->hilite = hilite;
        g->first.clear();
        g->count.clear();
    }
    if (!g->first.empty() && g->first.back() + g->count.back() == first) {
        g->count.back() += count;
        return;
    }
    g->first.push_back(first);
    g->count.push_back(count);
}

std::vector<RUN_GROUP> groupStore;  // reused from draw to draw

}  // namespace

void InvalidateLayerDraw(const OBJ_HEADER* obj) {
    for (LAYER_CACHE& c : caches)
        if (!obj || c.obj == obj) Release(&c);
}

// [SECTION] Display drawing
// Calls visit(i, code) for each entry the filter shows (in range, of a shown type and
// class, every step-th of those), in layer order.
template <class VISIT>
static void ForShownEntries(const LAYER_CACHE* c, OBJ_HEADER* obj, const LAYER_FILTER& f, VISIT visit) {
    long considered = 0;
    for (long i = 0; i < c->entryCount; i++) {
        const float level = c->level[size_t(i)];
        if (level < f.lo) continue;
        if (level > f.hi) break;
        const int code = SlicedEntryCode(obj, i);
        if (!Considered(obj->kind, f, code)) continue;
        if (considered++ % f.step != 0) continue;
        visit(i, code);
    }
}

// Draws the first `used` colour groups of groupStore.
static void DrawGroups(LAYER_CACHE* c, size_t used) {
    for (size_t g = 0; g < used; g++) {
        const RUN_GROUP& r = groupStore[g];
        SetViewColor(r.colour, r.hilite);
        DrawRuns(c, false, int(r.first.size()), r.first.data(), r.count.data());
    }
}

// SLI, VEC and BFF: the filtered walk, entries grouped by colour; BFF draws its marked
// entries again, twice as wide.
static void DrawBlocks(VIEW_DATA* vd, OBJ_HEADER* obj) {
    SLICED_SEL* sel = SlicedSelection(obj);
    if (!sel) return;
    LAYER_CACHE* c = CacheFor(obj, vd->layerScale);
    const LAYER_FILTER f = FilterOf(vd, obj, sel);
    const int kind = obj->kind;
    const int objHilite = (obj->flags & OBJF_HILITE) ? 1 : 0;
    const bool markable = sel->marks.size() >= size_t(c->entryCount);
    size_t used = 0;
    bool anyMarked = false;
    ForShownEntries(c, obj, f, [&](long i, int code) {
        const bool marked = markable && (sel->marks[size_t(i)] & ENTRY_MARK_PICKED);
        anyMarked |= marked;
        const int hilite = objHilite || (marked && kind != OBJ_BFF) ? 1 : 0;
        AddRun(&groupStore, &used, EntryColour(kind, sel, code), hilite, c->first[size_t(i)],
               c->count[size_t(i)]);
    });
    DrawGroups(c, used);
    if (kind != OBJ_BFF || !anyMarked || sel->markedCount <= 0) return;
    used = 0;
    ForShownEntries(c, obj, f, [&](long i, int code) {
        if (sel->marks[size_t(i)] & ENTRY_MARK_PICKED)
            AddRun(&groupStore, &used, EntryColour(kind, sel, code), 1, c->first[size_t(i)], c->count[size_t(i)]);
    });
    gfx_linewidth(2);
    DrawGroups(c, used);
    gfx_linewidth(1);
}

void DrawSLIObj(WINDOW*, VIEW_DATA* vd, SLI_OBJ* obj) {
    if (vd && obj) DrawBlocks(vd, &obj->head);
}
void DrawVECObj(WINDOW*, VIEW_DATA* vd, VEC_OBJ* obj) {
    if (vd && obj) DrawBlocks(vd, &obj->head);
}
void DrawBFFObj(WINDOW*, VIEW_DATA* vd, BFF_OBJ* obj) {
    if (vd && obj) DrawBlocks(vd, &obj->head);
}

void DrawSLCObj(WINDOW*, VIEW_DATA* vd, SLC_OBJ* obj) {
    if (!vd || !obj) return;
    OBJ_HEADER* head = &obj->head;
    SLICED_SEL* sel = &obj->sel;
    LAYER_CACHE* c = CacheFor(head, vd->layerScale);
    const LAYER_FILTER f = FilterOf(vd, head, sel);
    const int hilite = (head->flags & OBJF_HILITE) ? 1 : 0;
    const bool marks = sel->markedCount > 0 && sel->marks.size() >= size_t(c->entryCount);
    // The contours in range: the entries are in layer order.
    long lo = 0, hi = c->entryCount;
    while (lo < hi && c->level[size_t(lo)] < f.lo) lo++;
    long end = lo;
    while (end < hi && !(c->level[size_t(end)] > f.hi)) end++;
    SetViewColor(EntryColour(OBJ_SLC, sel, 1), hilite);
    if (f.step == 1 && !marks) {
        // The common case straight from the kept run table (end entries have no points).
        DrawRuns(c, true, int(end - lo), c->first.data() + lo, c->count.data() + lo);
        return;
    }
    static std::vector<int> first, count, mfirst, mcount;
    first.clear();
    count.clear();
    mfirst.clear();
    mcount.clear();
    long considered = 0;
    for (long i = lo; i < end; i++) {
        if (c->count[size_t(i)] == 0) continue;  // the end entry, or no points
        if (considered++ % f.step != 0) continue;
        const bool marked = marks && (sel->marks[size_t(i)] & ENTRY_MARK_PICKED);
        (marked ? mfirst : first).push_back(c->first[size_t(i)]);
        (marked ? mcount : count).push_back(c->count[size_t(i)]);
    }
    DrawRuns(c, true, int(first.size()), first.data(), count.data());
    if (!mfirst.empty()) {
        SetViewColor(EntryColour(OBJ_SLC, sel, 1), 1);
        DrawRuns(c, true, int(mfirst.size()), mfirst.data(), mcount.data());
    }
}

void DrawSlicedObj(WINDOW* win, VIEW_DATA* vd, OBJ_HEADER* obj) {
    if (!obj) return;
    switch (obj->kind) {
    case OBJ_SLI: DrawSLIObj(win, vd, AsSLI(obj)); break;
    case OBJ_VEC: DrawVECObj(win, vd, AsVEC(obj)); break;
    case OBJ_BFF: DrawBFFObj(win, vd, AsBFF(obj)); break;
    case OBJ_SLC: DrawSLCObj(win, vd, AsSLC(obj)); break;
    default: break;
    }
}

void DrawVectors4(int count, const float* values, float z) {
    if (!values) return;
    for (int k = 0; k + 3 < count; k += 4) {
        const float a[3] = {values[k], values[k + 1], z};
        const float b[3] = {values[k + 2], values[k + 3], z};
        gfx_bgnline();
        gfx_v3f(a);
        gfx_v3f(b);
        gfx_endline();
    }
}

// [SECTION] Picking
static int layerPickChanged = 0;

int TakeLayerPickChange() {
    int c = layerPickChanged;
    layerPickChanged = 0;
    return c;
}

// Segments of an entry under its pick name, a vertex at a time (picking tests segments).
static void DrawEntrySegments(const ENTRY_VIEW& ev) {
    for (size_t k = 0; k + 3 < ev.nvals; k += 4) {
        float a[3], b[3];
        for (int j = 0; j < 2; j++) {
            a[j] = ev.u16 ? float(ev.u16[k + size_t(j)]) : ev.f32[k + size_t(j)];
            b[j] = ev.u16 ? float(ev.u16[k + 2 + size_t(j)]) : ev.f32[k + 2 + size_t(j)];
        }
        a[2] = b[2] = ev.height;
        gfx_bgnline();
        gfx_v3f(a);
        gfx_v3f(b);
        gfx_endline();
    }
}

static void PickBlocks(VIEW_DATA* vd, OBJ_HEADER* obj, int mouseX, int mouseY) {
    SLICED_SEL* sel = SlicedSelection(obj);
    if (!sel) return;
    const long n = SlicedEntryCount(obj);
    if (sel->marks.size() < size_t(n)) ResetSlicedMarks(obj);
    const LAYER_FILTER f = FilterOf(vd, obj, sel);
    float m[4][4];
    gfx_getmatrix(m);
    gfx_picksize(LAYER_PICK_SIZE, LAYER_PICK_SIZE);
    long best = -1;
    float bestDepth = 0.0f;
    short buf[LAYER_PICK_BUFFER];
    ENTRY_VIEW ev;
    bool done = false;
    for (long start = 0; start < n && !done; start += LAYER_PICK_BATCH) {
        const long count = n - start < LAYER_PICK_BATCH ? n - start : LAYER_PICK_BATCH;
        memset(buf, 0, sizeof buf);
        gfx_initnames();
        gfx_setvaluator(GFX_MOUSEX, mouseX, 0, 10000);
        gfx_setvaluator(GFX_MOUSEY, mouseY, 0, 10000);
        gfx_pick(buf, LAYER_PICK_BUFFER);
        gfx_loadmatrix(m);
        for (long j = 0; j < count; j++) {
            GetEntry(obj, size_t(start + j), vd->layerScale, &ev);
            if (ev.level < f.lo) continue;
            if (ev.level > f.hi) {
                done = true;  // the entries are in layer order
                break;
            }
            if (!Considered(obj->kind, f, ev.code)) continue;
            gfx_loadname(short(j));
            DrawEntrySegments(ev);
        }
        long hits = gfx_endpick(buf);
        if (hits < 0) hits = -hits;
        long pos = 0;
        for (long h = 0; h < hits && pos < LAYER_PICK_BUFFER; h++) {
            const int names = buf[pos];
            if (names < 1 || pos + names >= LAYER_PICK_BUFFER) break;
            const long j = uint16_t(buf[pos + names]);
            pos += 1 + names;
            if (j >= count) continue;
            const long i = start + j;
            GetEntry(obj, size_t(i), vd->layerScale, &ev);
            if (LayerBlockClass(obj->kind, ev.code) == LAYER_CLASS_NONE) continue;
            for (size_t k = 0; k + 1 < ev.nvals; k += 2) {
                const float x = ev.u16 ? float(ev.u16[k]) : ev.f32[k];
                const float y = ev.u16 ? float(ev.u16[k + 1]) : ev.f32[k + 1];
                const float depth = x * m[0][2] + y * m[1][2] + ev.height * m[2][2] + m[3][2];
                if (best < 0 || depth < bestDepth) {
                    best = i;
                    bestDepth = depth;
                }
            }
        }
    }
    gfx_loadmatrix(m);
    if (best < 0) return;
    uint8_t& mark = sel->marks[size_t(best)];
    mark ^= ENTRY_MARK_PICKED;
    if (mark & ENTRY_MARK_PICKED) sel->markedCount++;
    else if (sel->markedCount > 0) sel->markedCount--;
    layerPickChanged = 1;
}

void DrawSLILayerPick(WINDOW*, VIEW_DATA* vd, SLI_OBJ* obj, int mouseX, int mouseY) {
    if (vd && obj) PickBlocks(vd, &obj->head, mouseX, mouseY);
}
void DrawVECLayerPick(WINDOW*, VIEW_DATA* vd, VEC_OBJ* obj, int mouseX, int mouseY) {
    if (vd && obj) PickBlocks(vd, &obj->head, mouseX, mouseY);
}
void DrawBFFLayerPick(WINDOW*, VIEW_DATA* vd, BFF_OBJ* obj, int mouseX, int mouseY) {
    if (vd && obj) PickBlocks(vd, &obj->head, mouseX, mouseY);
}

void PickSlicedLayer(WINDOW* win, VIEW_DATA* vd, OBJ_HEADER* obj, int mouseX, int mouseY) {
    if (!obj) return;
    switch (obj->kind) {
    case OBJ_SLI: DrawSLILayerPick(win, vd, AsSLI(obj), mouseX, mouseY); break;
    case OBJ_VEC: DrawVECLayerPick(win, vd, AsVEC(obj), mouseX, mouseY); break;
    case OBJ_BFF: DrawBFFLayerPick(win, vd, AsBFF(obj), mouseX, mouseY); break;
    default: break;
    }
}
