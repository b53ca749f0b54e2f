// sliced.cpp - creation and release of the sliced kinds' records, generic access by
// kind, and the helpers the sliced readers share.
#include "formats/sliced.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>

#include "base/progress.h"
#include "base/smallbuf.h"
#include "base/tkerrors.h"

// [SECTION] Records
template <typename T>
static T* NewSliced(int kind) {
    // A null from the small-block allocator is passed on. On success the record starts with one
    // reference, a cleared transform and shownBlock -1, so every block type is shown.
    T* o = SMBUF_New<T>();
    if (!o) return nullptr;
    o->head.kind = int16_t(kind);
    o->head.refCount = 1;
    ClearTransform(&o->head.transform, 0);
    o->sel.shownBlock = -1;
    return o;
}
template <typename T>
static void FreeSliced(T* o) {
    // Only the release of the last reference runs the free hook and returns the block. Null, and
    // records still shared, are left untouched.
    if (!o || --o->head.refCount > 0) return;
    RunObjectFreeHook(&o->head);
    SMBUF_Delete(o);
}

SLC_OBJ* NewSLCObj() { return NewSliced<SLC_OBJ>(OBJ_SLC); }
SLI_OBJ* NewSLIObj() { return NewSliced<SLI_OBJ>(OBJ_SLI); }
VEC_OBJ* NewVECObj() { return NewSliced<VEC_OBJ>(OBJ_VEC); }
BFF_OBJ* NewBFFObj() { return NewSliced<BFF_OBJ>(OBJ_BFF); }
void FreeSLCObj(SLC_OBJ* o) { FreeSliced(o); }
void FreeSLIObj(SLI_OBJ* o) { FreeSliced(o); }
void FreeVECObj(VEC_OBJ* o) { FreeSliced(o); }
void FreeBFFObj(BFF_OBJ* o) { FreeSliced(o); }

long ObjectLayerCount(const OBJ_HEADER* obj) {
    if (!obj) return 0;
    switch (obj->kind) {
    case OBJ_SLC: return AsSLC(obj)->layerCount;
    case OBJ_SLI: return AsSLI(obj)->layerCount;
    case OBJ_VEC: return AsVEC(obj)->layerCount;
    case OBJ_BFF: return AsBFF(obj)->layerCount;
    default: return 0;
    }
}

// [SECTION] Generic access by kind
SLICED_SEL* SlicedSelection(OBJ_HEADER* obj) {
    if (!obj) return nullptr;
    switch (obj->kind) {
    case OBJ_SLC: return &AsSLC(obj)->sel;
    case OBJ_SLI: return &AsSLI(obj)->sel;
    case OBJ_VEC: return &AsVEC(obj)->sel;
    case OBJ_BFF: return &AsBFF(obj)->sel;
    default: return nullptr;
    }
}

long SlicedEntryCount(const OBJ_HEADER* obj) {
    if (!obj) return 0;
    switch (obj->kind) {
    case OBJ_SLC: return long(AsSLC(obj)->entries.size());
    case OBJ_SLI: return long(AsSLI(obj)->entries.size());
    case OBJ_VEC: return long(AsVEC(obj)->entries.size());
    case OBJ_BFF: return long(AsBFF(obj)->entries.size());
    default: return 0;
    }
}

float SlicedEntryLevel(const OBJ_HEADER* obj, long i) {
    // SlicedEntryCount gives 0 for null or for a kind that is not sliced, so this bound check also
    // guards the use of obj below.
    if (i < 0 || i >= SlicedEntryCount(obj)) return 0.0f;
    switch (obj->kind) {
    case OBJ_SLC: return AsSLC(obj)->entries[size_t(i)].z;
    case OBJ_SLI: return float(AsSLI(obj)->entries[size_t(i)].layer);
    case OBJ_VEC: return float(AsVEC(obj)->entries[size_t(i)].layer);
    case OBJ_BFF: return AsBFF(obj)->entries[size_t(i)].z;
    default: return 0.0f;
    }
}

int SlicedEntryCode(const OBJ_HEADER* obj, long i) {
    if (i < 0 || i >= SlicedEntryCount(obj)) return -1;
    switch (obj->kind) {
    // Every SLC entry reports code 1, whatever its type field holds.
    case OBJ_SLC: return 1;
    case OBJ_SLI: return AsSLI(obj)->entries[size_t(i)].type;
    case OBJ_VEC: return AsVEC(obj)->entries[size_t(i)].type;
    case OBJ_BFF: return AsBFF(obj)->entries[size_t(i)].code;
    default: return -1;
    }
}

void SetSlicedColors(OBJ_HEADER* obj, int colour) {
    SLICED_SEL* s = SlicedSelection(obj);
    if (!s) return;
    s->color = colour;
    // Every slot is overwritten, so block colours set earlier are lost.
    for (int& c : s->blockColors) c = colour;
}

void ResetSlicedMarks(OBJ_HEADER* obj) {
    SLICED_SEL* s = SlicedSelection(obj);
    if (!s) return;
    // Sizes the marks to the current entry count and zeroes them. Call it again after the entries
    // change, so there stays one mark byte per entry.
    s->marks.assign(size_t(SlicedEntryCount(obj)), 0);
    s->markedCount = 0;
}

// [SECTION] File images and the byte cursor
int ReadFileImage(const char* path, std::vector<uint8_t>* out) {
    out->clear();
    int fd = open(path, O_RDONLY);
    // EIO is returned when errno is 0, so a failure never returns 0.
    if (fd < 0) return errno ? errno : EIO;
    struct stat st;
    // Directories are refused with EISDIR, because open can succeed on them.
    if (fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        close(fd);
        return EISDIR;
    }
    int err = 0;
    try {
        // The reserve only uses the reported size as a hint. The loop reads until end of file, so
        // a file of unknown or changing size is still read whole. A bad_alloc from reserve or
        // insert becomes ENOMEM.
        if (fstat(fd, &st) == 0 && st.st_size > 0) out->reserve(size_t(st.st_size));
        uint8_t buf[65536];
        for (;;) {
            ssize_t n = read(fd, buf, sizeof buf);
            if (n < 0) {
                // A read interrupted by a signal is retried.
                if (errno == EINTR) continue;
                err = errno ? errno : EIO;
                break;
            }
            if (n == 0) break;
            out->insert(out->end(), buf, buf + n);
        }
    } catch (const std::bad_alloc&) {
        err = ENOMEM;
    }
    close(fd);
    // On any failure out is left empty, never partly filled.
    if (err) out->clear();
    return err;
}

bool CursorTake(BYTE_CURSOR* c, void* out, size_t n) {
    // The check comes before the copy, so a short take moves neither pos nor out. An n of 0 always
    // succeeds.
    if (CursorLeft(c) < n) return false;
    if (n) memcpy(out, c->data + c->pos, n);
    c->pos += n;
    return true;
}

// [SECTION] Progress
void ReadProgressOpen(READ_PROGRESS* rp, WINDOW* parent, const char* name, long size, long divisions,
                      long first) {
    // Example: size 300000 with divisions 100 gives 400, which is not below 100, so step = 3000.
    // Size 30000 gives 40 < 100, so step = 750.
    rp->step = (size / 750 < divisions) ? 750 : size / divisions;
    if (rp->step < 1) rp->step = 1;
    rp->next = first;
    rp->dlg = nullptr;
    if (!parent) return;
    std::string title = std::string("Reading ") + (name ? name : "");
    // Without a parent no dialog is opened, and Update and Cancelled then do nothing.
    rp->dlg = ProgressOpen(parent, 200, 100, title.c_str(), 0, size, 1);
}

void ReadProgressUpdate(READ_PROGRESS* rp, long position) {
    // next advances in whole steps until it reaches position, so a jump over several steps gives
    // one update. Example: next 750, step 750, position 2000: next becomes 2250.
    if (!rp->dlg || position <= rp->next) return;
    while (rp->next < position) rp->next += rp->step;
    ProgressSet(rp->dlg, position);
}

// Gives 0 (not cancelled) when no dialog was opened.
int ReadProgressCancelled(READ_PROGRESS* rp) { return rp->dlg ? ProgressCancelled(rp->dlg) : 0; }

void ReadProgressClose(READ_PROGRESS* rp) {
    ProgressClose(rp->dlg);
    // Cleared so that a later Update or Cancelled finds no dialog.
    rp->dlg = nullptr;
}
