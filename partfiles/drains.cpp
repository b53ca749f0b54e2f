// drains.cpp - drain records, lists and drain files.
#include "partfiles/drains.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "formats/byteorder.h"

// [SECTION] Names and files
std::string DrainFileName(const char* stlPath) { return WithFileExtension(stlPath ? stlPath : "", ".V_D"); }

// The buffer must hold the name and its NUL: "a.V_D" needs 6 bytes. The name stays in the buffer
// for the caller after the call.
FILE* OpenDrainFile(char* buffer, size_t size, const char* stlPath, const char* mode) {
    std::string name = DrainFileName(stlPath);
    if (!buffer || name.size() + 1 > size) return nullptr;
    memcpy(buffer, name.c_str(), name.size() + 1);
    return fopen(buffer, mode);
}

int RemoveDrainFile(const char* stlPath) {
    std::string name = DrainFileName(stlPath);
    // A missing file counts as success. errno is read right after remove fails, before any other
    // call can change it.
    if (remove(name.c_str()) == 0 || errno == ENOENT) return 0;
    return errno;
}

// [SECTION] Lists
drain* new_drain(float x, float y, float z, float nx, float ny, float nz, float radius) {
    // The record comes from malloc so that RemoveDrains and the owning object can release it with
    // free. picked starts at 0 and next at null.
    drain* d = static_cast<drain*>(malloc(sizeof(drain)));
    if (!d) return nullptr;
    *d = drain{x, y, z, nx, ny, nz, radius, 0, nullptr};
    return d;
}

void append_drain(drain** list, drain* d) {
    if (!list || !d) return;
    // Clearing next means only d is appended; any records chained behind it are cut off.
    d->next = nullptr;
    drain** at = list;
    while (*at) at = &(*at)->next;
    *at = d;
}

void RemoveDrains(drain* list) {
    while (list) {
        drain* next = list->next;
        free(list);
        list = next;
    }
}

void TranslateDrain(drain* d, float dx, float dy, float dz) {
    if (!d) return;
    d->x += dx;
    d->y += dy;
    d->z += dz;
}

int CountDrains(const drain* list) {
    int n = 0;
    for (; list; list = list->next) n++;
    return n;
}

// [SECTION] Reading and writing
drain* ReadDrainsFromText(const char* text, size_t length) {
    // The input may lack a terminator, and strtof needs one, so the text is copied into a string,
    // which provides it.
    std::string s(text ? text : "", text ? length : 0);  // NUL-terminated for strtof
    const char* p = s.c_str();
    drain* list = nullptr;
    drain** tail = &list;
    for (;;) {
        float v[7];
        int got = 0;
        // The seven numbers of a record may be split by any whitespace, including line ends. "1 2
        // 3 0 0 1 0.5 9" gives one drain, and the lone 9 is dropped.
        for (; got < 7; got++) {
            char* end;
            v[got] = strtof(p, &end);
            if (end == p) break;
            p = end;
        }
        if (got < 7) break;
        drain* d = new_drain(v[0], v[1], v[2], v[3], v[4], v[5], v[6]);
        // If memory runs out, the records read so far are returned.
        if (!d) break;
        *tail = d;
        // Tracking the last next pointer keeps each append constant-time.
        tail = &d->next;
    }
    return list;
}

drain* ReadDrainFile(FILE* fp) {
    if (!fp) return nullptr;
    std::string text;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, fp)) > 0) text.append(buf, n);
    // The file is closed whether fread stopped at the end or on an error.
    fclose(fp);
    return ReadDrainsFromText(text.data(), text.size());
}

std::string DrainsToText(const drain* list) {
    std::string out;
    char line[512];
    for (; list; list = list->next) {
        // In printf, %lf is the same as %f, six decimals: a radius of 0.25 is written as 0.250000.
        snprintf(line, sizeof line, "%lf %lf %lf %lf %lf %lf %lf\n", double(list->x), double(list->y),
                 double(list->z), double(list->nx), double(list->ny), double(list->nz), double(list->radius));
        out += line;
    }
    return out;
}

int WriteDrainFile(FILE* fp, const drain* list) {
    if (!fp) return 1;
    std::string text = DrainsToText(list);
    bool ok = fwrite(text.data(), 1, text.size(), fp) == text.size();
    // fclose flushes buffered output, so its failure also makes the result 1.
    if (fclose(fp) != 0) ok = false;
    return ok ? 0 : 1;
}
