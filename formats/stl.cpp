// stl.cpp - STL reading and writing.
#include "formats/stl.h"

#include "base/mappedfile.h"
#include "base/safewrite.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <atomic>
#include <new>
#include <string>
#include <system_error>
#include <thread>

#include "formats/byteorder.h"
#include "base/tkerrors.h"

static int ReadBinarySTL(const char* name, std::vector<VERTEX>& verts, std::vector<NORMAL>& normals,
                         EXTENTS* extents, WINDOW* progressParent, int cancelAllowed, int* fileType,
                         char* header);

// [SECTION] File type
static bool IsVerified(const unsigned char* head, size_t got) {
    return got >= 79 && memcmp(head + 75, "QMX*", 4) == 0;
}

static bool Blank(unsigned char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Whether the bytes begin as ASCII STL does: "solid" (any letter case, after optional
// white space) ending its word, the rest of that line (the name, any bytes), then
// "facet" or "endsolid" as the next word. False when the bytes end before that word.
static bool AsciiStructure(const unsigned char* head, size_t got) {
    size_t i = 0;
    while (i < got && Blank(head[i])) i++;
    auto word = [&](size_t at, const char* w) {
        const size_t n = strlen(w);
        if (got - at < n + 1) return false;  // the word and what ends it
        for (size_t k = 0; k < n; k++)
            if (toupper(head[at + k]) != w[k]) return false;
        return Blank(head[at + n]);
    };
    if (!word(i, "SOLID")) return false;
    const unsigned char* nl = static_cast<const unsigned char*>(memchr(head + i, '\n', got - i));
    if (!nl) return false;
    i = size_t(nl - head) + 1;
    while (i < got && Blank(head[i])) i++;
    return word(i, "FACET") || word(i, "ENDSOLID");
}

int STLFileTypeOfBytes(const unsigned char* head, size_t got, long fileSize, const char* path) {
    if (fileSize < 81) {
        EMF_REPORT(ERR_STL_BOGUS, path);
        return STL_TYPE_ERROR;
    }
    int verified = IsVerified(head, got) ? STL_TYPE_VERIFIED : 0;
    // A count that gives the file's size exactly is binary, whatever the header says:
    // some exporters begin binary headers with "solid" too.
    if (got >= 84 && fileSize >= 84 && uint64_t(fileSize) == 84 + uint64_t(STL_FACET_BYTES) * LE32(head + 80))
        return STL_TYPE_BINARY | verified;
    // The ASCII structure, whatever bytes the name line holds (UTF-8, tabs).
    if (AsciiStructure(head, got)) return STL_TYPE_ASCII | verified;
    // Neither: by the bytes after the header. Text there is ASCII when it begins with
    // "solid"; anything else is binary (a file of several sections, or a short one the
    // binary reader then names).
    size_t text = 0;
    for (size_t i = 80; i < got; i++) {
        unsigned char c = head[i];
        if ((c >= 0x20 && c <= 0x7e) || c == '\n' || c == '\r' || c == '\t') text++;
    }
    if (text + 80 != got) return STL_TYPE_BINARY | verified;
    size_t i = 0;
    while (i < got && Blank(head[i])) i++;
    static const char solid[] = "SOLID";
    bool match = got - i >= 5;
    for (size_t k = 0; match && k < 5; k++)
        match = toupper(head[i + k]) == solid[k];
    if (!match) {
        EMF_REPORT(ERR_STL_BOGUS, path);
        return STL_TYPE_ERROR;
    }
    return STL_TYPE_ASCII | verified;
}

// Opens path for reading; a directory or other non-file counts as unopenable.
static int OpenForRead(const char* path, struct stat* st) {
    int fd = open(path, O_RDONLY);
    if (fd < 0) return -1;
    if (fstat(fd, st) != 0 || !S_ISREG(st->st_mode)) {
        close(fd);
        return -1;
    }
    return fd;
}

static size_t ReadFully(int fd, void* buf, size_t n) {
    size_t got = 0;
    while (got < n) {
        ssize_t r = read(fd, static_cast<char*>(buf) + got, n - got);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) break;
        got += size_t(r);
    }
    return got;
}

int STLFileType(const char* path) {
    struct stat st;
    int fd = OpenForRead(path, &st);
    if (fd < 0) {
        EMF_REPORT(ERR_STL_OPENREAD, path);
        return STL_TYPE_ERROR;
    }
    unsigned char head[STL_TYPE_HEAD_BYTES];
    size_t got = st.st_size < 81 ? 0 : ReadFully(fd, head, sizeof head);
    close(fd);
    return STLFileTypeOfBytes(head, got, long(st.st_size), path);
}

// [SECTION] ASCII
static const char* const kKeywords[] = {"VERTEX", "FACET", "OUTER", "OUTERLOOP",
                                        "ENDLOOP", "ENDFACET", "ENDSOLID", "SOLID"};
enum { KW_VERTEX, KW_FACET, KW_NONE = -1 };
// ASCII files from this size up are read by two threads.
static constexpr size_t kAsciiSplitBytes = size_t(4) << 20;

static const unsigned char kKeywordLen[] = {6, 5, 5, 9, 7, 8, 8, 5};

// Index of the first keyword that the word abbreviates, or KW_NONE.
static int MatchKeyword(const char* w, size_t n) {
    // The words of nearly every line, as exporters write them, first.
    if (n == 6 && memcmp(w, "vertex", 6) == 0) return KW_VERTEX;
    if (n == 5 && memcmp(w, "facet", 5) == 0) return KW_FACET;
    char up[10];
    if (n == 0 || n > 9) return KW_NONE;
    for (size_t i = 0; i < n; i++) up[i] = (w[i] >= 'a' && w[i] <= 'z') ? char(w[i] - 32) : w[i];
    for (int k = 0; k < 8; k++)
        if (kKeywordLen[k] >= n && kKeywords[k][0] == up[0] && memcmp(kKeywords[k], up, n) == 0) return k;
    return KW_NONE;
}

// Next word of [p, e), separated by spaces or tabs: sets ws/we, returns the position after it.
static const char* NextWord(const char* p, const char* e, const char** ws, const char** we) {
    while (p < e && (*p == ' ' || *p == '\t')) p++;
    *ws = p;
    while (p < e && *p != ' ' && *p != '\t') p++;
    *we = p;
    return p;
}

// The next space-separated word of [p, e) read as a decimal number the way atof
// reads it (0 when there is none, or no word); returns the position after the word.
// Most numbers in STL files have few digits: those are converted exactly by the
// classic fast path (an integer mantissa below 2^53 scaled by an exact power of ten
// gives the correctly rounded double). Long mantissas, large exponents, hexadecimal,
// inf and nan go to strtod (the program never changes the C locale).
static const char* NumberWord(const char* p, const char* e, float* out) {
    static const double kPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                    1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                    1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    while (p < e && (*p == ' ' || *p == '\t')) p++;
    const char* s = p;
    bool neg = false;
    if (p < e && (*p == '-' || *p == '+')) neg = *p++ == '-';
    // Leading zeros carry nothing; then up to 19 digits fit the 64-bit mantissa
    // without overflow (more go to strtod below).
    const char* q = p;
    while (q < e && *q == '0') q++;
    bool any = q != p;
    p = q;
    uint64_t mant = 0;
    int digits = 0, scale = 0;
    for (; p < e && unsigned(*p - '0') < 10; p++) mant = mant * 10 + unsigned(*p - '0'), digits++;
    if (p < e && *p == '.') {
        const char* f = ++p;
        if (digits == 0)  // zeros right after the point only shift the scale
            while (p < e && *p == '0') p++;
        const char* fd = p;
        for (; p < e && unsigned(*p - '0') < 10; p++) mant = mant * 10 + unsigned(*p - '0');
        digits += int(p - fd);
        scale = -int(p - f);
        any = any || p != f;
    }
    any = any || digits > 0;
    if (any && p < e && (*p == 'e' || *p == 'E')) {
        const char* q = p + 1;
        bool eneg = false;
        if (q < e && (*q == '-' || *q == '+')) eneg = *q++ == '-';
        int ex = 0;
        bool edig = false;
        for (; q < e && unsigned(*q - '0') < 10; q++, edig = true)
            if (ex < 100000) ex = ex * 10 + (*q - '0');
        if (edig) scale += eneg ? -ex : ex, p = q;
    }
    const char* we = p;
    while (we < e && *we != ' ' && *we != '\t') we++;
    bool simple = any && digits <= 19 && mant < (uint64_t(1) << 53) && scale >= -22 && scale <= 22 &&
                  (p == we || (*p != 'x' && *p != 'X'));
    if (simple) {
        double v = double(mant);
        v = scale < 0 ? v / kPow10[-scale] : v * kPow10[scale];
        *out = float(neg ? -v : v);
    } else {
        char copy[STL_LINE_MAX + 1];
        size_t n = size_t(we - s);
        memcpy(copy, s, n);
        copy[n] = 0;
        *out = float(strtod(copy, nullptr));
    }
    return we;
}

// The first facet (0-based index) with a coordinate that is not a finite number;
// line is the zero-based line of an ASCII file, -1 for a binary one.
static void ReportNonFinite(const char* path, size_t facet, long line) {
    char detail[600];
    if (line >= 0)
        snprintf(detail, sizeof detail, "%s, facet %zu (line %ld)", path, facet + 1, line + 1);
    else
        snprintf(detail, sizeof detail, "%s, facet %zu", path, facet + 1);
    EMF_REPORT(ERR_STL_NONFINITE, detail);
}

// What parsing one range of an ASCII file gives.
namespace {
struct ASCII_PART {
    std::vector<VERTEX>* verts;
    std::vector<NORMAL>* normals;
    EXTENTS extents;
    int lines = 0;               // pieces read (the line numbers of the reports)
    int failed = 0;              // 1: parse error (errLine, errText), 2: no memory, 3: cancelled,
                                 // 4: a coordinate not a finite number (errLine, errFacet)
    int errLine = 0;             // within the range
    size_t errFacet = 0;         // within the range
    char errText[STL_LINE_MAX + 1];
};
}  // namespace

// Parses the whole lines of [begin, end) of data; reports nothing (the caller does,
// in file order). progress (may be null) is set from positions scaled by progressScale.
// stop, when non-null, is polled: non-zero ends the range as cancelled.
static void ParseAsciiRange(const char* data, size_t begin, size_t end, size_t vcap, ASCII_PART* out,
                            PROGRESS* progress, double progressScale, const std::atomic<int>* stop) {
    std::vector<VERTEX>& verts = *out->verts;
    std::vector<NORMAL>& normals = *out->normals;
    EXTENTS* extents = &out->extents;
    ResetExtents(extents);
    size_t ncap = vcap / 3 + 100;
    try {
        verts.reserve(vcap);
        normals.reserve(ncap);
    } catch (const std::bad_alloc&) {
        out->failed = 2;
        return;
    }
    size_t pos = begin, nextPoint = begin + 100000;
    int lineNo = 0;
    while (pos < end) {
        if (verts.size() >= vcap || normals.size() >= ncap) {
            try {
                if (verts.size() >= vcap) vcap += vcap / 2 > 3000 ? vcap / 2 : 3000;
                if (normals.size() >= ncap) ncap += ncap / 2 > 1000 ? ncap / 2 : 1000;
                verts.reserve(vcap);
                normals.reserve(ncap);
            } catch (const std::bad_alloc&) {
                out->failed = 2;
                return;
            }
        }
        if (pos > nextPoint) {
            nextPoint = pos + 100000;
            if (progress) {
                ProgressSet(progress, long(double(pos) * progressScale));
                if (ProgressCancelled(progress)) {
                    out->failed = 3;
                    return;
                }
            }
            if (stop && stop->load(std::memory_order_relaxed)) {
                out->failed = 3;
                return;
            }
        }
        // One line, or a piece of at most STL_LINE_MAX characters of a longer one. A
        // piece never runs past a newline, so a range that starts after one splits the
        // lines as reading from the start of the file does.
        size_t room = end - pos < STL_LINE_MAX ? end - pos : STL_LINE_MAX;
        const char* s = data + pos;
        const char* nl = static_cast<const char*>(memchr(s, '\n', room));
        size_t n = nl ? size_t(nl - s) + 1 : room;
        pos += n;
        const char* e = s + n;
        // Trailing LF and CR count as spaces.
        const char* t = e;
        while (t > s && (t[-1] == '\n' || t[-1] == '\r')) t--;
        const char *ws, *we;
        const char* p = NextWord(s, t, &ws, &we);
        if (n < 3 || ws == t) {
            lineNo++;
            continue;
        }
        int kw = MatchKeyword(ws, size_t(we - ws));
        if (kw == KW_VERTEX) {
            float c[3];
            for (float& v : c) p = NumberWord(p, t, &v);
            if (!std::isfinite(c[0]) || !std::isfinite(c[1]) || !std::isfinite(c[2])) {
                out->errFacet = verts.size() / 3;
                out->errLine = lineNo;
                out->failed = 4;
                return;
            }
            verts.push_back(VERTEX{c[0], c[1], c[2]});
            WidenExtents(extents, c[0], c[1], c[2]);
        } else if (kw == KW_FACET) {
            p = NextWord(p, t, &ws, &we);  // "normal"
            float c[3];
            for (float& v : c) p = NumberWord(p, t, &v);
            normals.push_back(NORMAL{c[0], c[1], c[2]});
        } else if (kw == KW_NONE) {
            memcpy(out->errText, s, size_t(t - s));
            out->errText[t - s] = 0;
            out->errLine = lineNo;
            out->failed = 1;
            return;
        }
        lineNo++;
    }
    out->lines = lineNo;
}

// Where the second thread starts: the beginning of the first line at or after the
// middle whose first word is a facet keyword; 0 for none (one thread reads it all).
static size_t AsciiSplitPoint(const char* data, size_t len) {
    size_t pos = len / 2;
    while (pos < len) {
        const char* nl = static_cast<const char*>(memchr(data + pos, '\n', len - pos));
        if (!nl) return 0;
        pos = size_t(nl - data) + 1;
        const char* e = data + (len - pos < STL_LINE_MAX ? len : pos + STL_LINE_MAX);
        const char* lineEnd = static_cast<const char*>(memchr(data + pos, '\n', size_t(e - (data + pos))));
        if (lineEnd) e = lineEnd;
        while (e > data + pos && e[-1] == '\r') e--;
        const char *ws, *we;
        NextWord(data + pos, e, &ws, &we);
        if (MatchKeyword(ws, size_t(we - ws)) == KW_FACET) return pos;
    }
    return 0;
}

// Vertices that bytes of ASCII text hold at most as exporters write them (three
// vertex lines and four others a facet, about 80 bytes a vertex).
static size_t VertexRoom(size_t bytes) { return bytes / 80 + 100; }

int ParseAsciiSTL(const char* data, size_t len, const char* path, const char* name,
                  std::vector<VERTEX>& verts, std::vector<NORMAL>& normals, EXTENTS* extents,
                  char* header, PROGRESS* progress) {
    if (header) snprintf(header, OBJ_HEADER_LEN, "Originally an ASCII STL file: %s", name);
    verts.clear();
    normals.clear();
    ResetExtents(extents);
    // Big files are read by two threads, the second from a facet line near the middle;
    // the halves are joined in file order, so the object is the one reading from the
    // start gives. Arrays are sized from the file so that most files never grow (a
    // facet as exporters write it takes about 250 bytes; room for more is only address
    // space until it is written); growth is geometric with at least the classic steps
    // of 3000 vertices and 1000 normals.
    const size_t mid = len >= kAsciiSplitBytes && std::thread::hardware_concurrency() >= 2
                           ? AsciiSplitPoint(data, len) : 0;
    ASCII_PART first, second;
    first.verts = &verts;
    first.normals = &normals;
    std::vector<VERTEX> verts2;
    std::vector<NORMAL> normals2;
    second.verts = &verts2;
    second.normals = &normals2;
    if (mid == 0) {
        ParseAsciiRange(data, 0, len, VertexRoom(len), &first, progress, 1.0, nullptr);
    } else {
        std::atomic<int> stop{0};
        std::thread other;
        try {
            other = std::thread(ParseAsciiRange, data, mid, len, VertexRoom(len - mid), &second,
                                nullptr, 1.0, &stop);
        } catch (const std::system_error&) {
        }
        // The whole file's room here, so that joining the second half does not move it.
        ParseAsciiRange(data, 0, mid, VertexRoom(len), &first, progress, double(len) / double(mid), nullptr);
        if (other.joinable()) {
            if (first.failed) stop.store(1);
            other.join();
        } else {
            ParseAsciiRange(data, mid, len, VertexRoom(len - mid), &second, nullptr, 1.0, nullptr);
        }
    }
    auto fail = [&](int code, const char* detail) {
        if (code) EMF_REPORT(code, detail);
        std::vector<VERTEX>().swap(verts);
        std::vector<NORMAL>().swap(normals);
        return 1;
    };
    // Reported in file order: the first half's fault comes first.
    for (ASCII_PART* part : {&first, &second}) {
        if (part->failed == 3) return fail(0, nullptr);
        if (part->failed == 2) return fail(verts.empty() ? ERR_STL_NOMEM : ERR_STL_REALLOC, path);
        if (part->failed == 4) {
            const bool later = part == &second;
            ReportNonFinite(path, part->errFacet + (later ? first.verts->size() / 3 : 0),
                            part->errLine + (later ? first.lines : 0));
            return fail(0, nullptr);
        }
        if (part->failed == 1) {
            const int lineNo = part->errLine + (part == &second ? first.lines : 0);
            // The line first: it is what the reader could not take.
            char detail[STL_LINE_MAX + 600];
            snprintf(detail, sizeof detail, "%s (%.500s, line %d)", part->errText, path, lineNo + 1);
            return fail(ERR_STL_PARSE, detail);
        }
        if (mid == 0) break;
    }
    *extents = first.extents;
    if (mid) {
        try {
            verts.insert(verts.end(), verts2.begin(), verts2.end());
            normals.insert(normals.end(), normals2.begin(), normals2.end());
        } catch (const std::bad_alloc&) {
            return fail(ERR_STL_REALLOC, path);
        }
        const EXTENTS& x = second.extents;
        if (!verts2.empty()) {
            WidenExtents(extents, x.xmin, x.ymin, x.zmin);
            WidenExtents(extents, x.xmax, x.ymax, x.zmax);
        }
    }
    if (verts.empty() || verts.size() % 3 != 0 || normals.size() != verts.size() / 3 ||
        verts.size() > size_t(INT32_MAX))
        return fail(ERR_STL_BOGUS, path);
    return 0;
}

// A file cut short by another program while it was read: what was read is dropped.
static int FailShrunk(const std::string& path, std::vector<VERTEX>& verts, std::vector<NORMAL>& normals) {
    std::vector<VERTEX>().swap(verts);
    std::vector<NORMAL>().swap(normals);
    EMF_REPORT(ERR_STL_READ, (path + ": the file was cut short while it was read").c_str());
    return 1;
}

int ReadAsciiSTL(const char* name, std::vector<VERTEX>& verts, std::vector<NORMAL>& normals,
                 EXTENTS* extents, WINDOW* progressParent, int cancelAllowed, int* fileType,
                 char* header) {
    std::string path = WithFileExtension(name, ".stl");
    int type = STLFileType(path.c_str());
    if (fileType) *fileType = type;
    if (type == STL_TYPE_ERROR) return 1;
    if (type & STL_TYPE_BINARY)
        return ReadBinarySTL(path.c_str(), verts, normals, extents, progressParent, cancelAllowed,
                             fileType, header);
    verts.clear();
    normals.clear();
    struct stat st;
    int fd = OpenForRead(path.c_str(), &st);
    if (fd < 0) {
        EMF_REPORT(ERR_STL_OPENREAD, path.c_str());
        return 1;
    }
    size_t len = size_t(st.st_size);
    MAPPED_FILE map;
    std::vector<char> copy;
    const char* data = nullptr;
    if (!MapFileForRead(fd, len, 0, &map)) {  // not mappable: read it whole
        try {
            copy.resize(len);
        } catch (const std::bad_alloc&) {
            close(fd);
            EMF_REPORT(ERR_STL_NOMEM, path.c_str());
            return 1;
        }
        len = ReadFully(fd, copy.data(), len);
        data = copy.data();
    } else {
        data = reinterpret_cast<const char*>(map.data);
        madvise(const_cast<unsigned char*>(map.data), len, MADV_SEQUENTIAL);
    }
    close(fd);
    PROGRESS* prog = nullptr;
    if (progressParent) {
        std::string title = "Reading " + path;
        prog = ProgressOpen(progressParent, 200, 100, title.c_str(), 0, long(len), cancelAllowed);
    }
    int rc = ParseAsciiSTL(data, len, path.c_str(), name, verts, normals, extents, header, prog);
    ProgressClose(prog);
    if (MappedFileShrank(&map)) rc = FailShrunk(path, verts, normals);
    UnmapFile(&map);
    return rc;
}

// [SECTION] Binary
// Where the facets come from: a file read in large blocks, or memory.
struct BYTE_SOURCE {
    int fd;                      // file, or -1 for memory
    const unsigned char* data;   // memory source
    size_t size;                 // bytes in the source
    size_t pos;                  // bytes consumed
};

static size_t SourceRead(BYTE_SOURCE* src, void* buf, size_t n) {
    size_t left = src->size - src->pos;
    if (n > left) n = left;
    size_t got = src->fd >= 0 ? ReadFully(src->fd, buf, n) : (memcpy(buf, src->data + src->pos, n), n);
    src->pos += got;
    return got;
}

// Facets [0, n) at r (STL_FACET_BYTES each) into nout and vout, widening *extents. The
// index of the first facet with a corner coordinate that is no finite number, or n
// (the facets after it are left undone).
static size_t DecodeFacets(const unsigned char* r, size_t n, NORMAL* nout, VERTEX* vout, EXTENTS* extents) {
    for (size_t i = 0; i < n; i++, r += STL_FACET_BYTES) {
        nout[i] = NORMAL{LEFloat(r), LEFloat(r + 4), LEFloat(r + 8)};
        // NaN and infinity are the floats whose exponent bits are all set.
        uint32_t special = 0;
        for (int k = 0; k < 9; k++) special |= uint32_t((LE32(r + 12 + 4 * k) & 0x7F800000u) == 0x7F800000u);
        if (special) return i;
        for (int k = 0; k < 3; k++) {
            const unsigned char* q = r + 12 + 12 * k;
            VERTEX v{LEFloat(q), LEFloat(q + 4), LEFloat(q + 8)};
            vout[3 * i + k] = v;
            WidenExtents(extents, v.x, v.y, v.z);
        }
    }
    return n;
}

// DecodeFacets with the second half on a thread of its own from kSplitFacets facets up
// (when there is a second core and a thread to be had): the same arrays, extents and
// first bad facet as on one thread.
static constexpr size_t kSplitFacets = 65536;
static size_t DecodeFacetsSplit(const unsigned char* r, size_t n, NORMAL* nout, VERTEX* vout, EXTENTS* extents) {
    static const bool twoCores = std::thread::hardware_concurrency() >= 2;
    if (n < kSplitFacets || !twoCores) return DecodeFacets(r, n, nout, vout, extents);
    const size_t half = n / 2;
    EXTENTS upper;
    ResetExtents(&upper);
    size_t badUpper = n - half;
    std::thread other;
    try {
        other = std::thread([&] {
            badUpper = DecodeFacets(r + half * STL_FACET_BYTES, n - half, nout + half, vout + 3 * half, &upper);
        });
    } catch (const std::system_error&) {
        return DecodeFacets(r, n, nout, vout, extents);
    }
    const size_t badLower = DecodeFacets(r, half, nout, vout, extents);
    other.join();
    if (badLower < half) return badLower;
    if (badUpper < n - half) return half + badUpper;
    WidenExtents(extents, upper.xmin, upper.ymin, upper.zmin);
    WidenExtents(extents, upper.xmax, upper.ymax, upper.zmax);
    return n;
}

static void ClearArrays(std::vector<VERTEX>& verts, std::vector<NORMAL>& normals) {
    std::vector<VERTEX>().swap(verts);
    std::vector<NORMAL>().swap(normals);
}

static int ReadBinarySections(BYTE_SOURCE* src, const char* path, std::vector<VERTEX>& verts,
                              std::vector<NORMAL>& normals, EXTENTS* extents, char* header,
                              PROGRESS* prog) {
    ClearArrays(verts, normals);
    ResetExtents(extents);
    char detail[600];
    std::vector<unsigned char> buffer;
    try {
        if (src->fd >= 0) buffer.resize(STL_BUFFER_BYTES);
    } catch (const std::bad_alloc&) {
        snprintf(detail, sizeof detail, "%.500s: %zu bytes for the input buffer", path, STL_BUFFER_BYTES);
        EMF_REPORT(ERR_STL_NOMEM, detail);
        return 1;
    }
    size_t total = 0;
    for (;;) {
        unsigned char head[84];
        if (SourceRead(src, head, 80) < 80) break;
        if (header) {
            memcpy(header, head, 80);
            header[80] = 0;
        }
        if (SourceRead(src, head + 80, 4) < 4) break;
        size_t count = LE32(head + 80);
        total += count;
        if (total == 0) {
            snprintf(detail, sizeof detail, "%.500s: the file holds no triangles", path);
            EMF_REPORT(ERR_STL_BOGUS, detail);
            ClearArrays(verts, normals);
            return 1;
        }
        // A count larger than what the file holds is a short file: say so before
        // allocating anything for it.
        if (count > (src->size - src->pos) / STL_FACET_BYTES) {
            snprintf(detail, sizeof detail, "%.500s: %zu triangles announced, the file holds %zu", path, count,
                     (src->size - src->pos) / STL_FACET_BYTES);
            EMF_REPORT(ERR_STL_READTRI, detail);
            ClearArrays(verts, normals);
            return 1;
        }
        bool first = verts.empty();
        size_t wanted = 3 * total;
        const char* what = "vertices";
        try {
            verts.resize(wanted);
            wanted = total;
            what = "normals";
            normals.resize(wanted);
        } catch (const std::bad_alloc&) {
            snprintf(detail, sizeof detail, "%.500s: %zu %s", path, wanted, what);
            EMF_REPORT(first ? ERR_STL_NOMEM : ERR_STL_REALLOC, detail);
            ClearArrays(verts, normals);
            return 1;
        }
        ProgressSetRange(prog, 0, long(total));
        if (ProgressCancelled(prog)) {
            ClearArrays(verts, normals);
            return 1;
        }
        size_t at = total - count;  // first triangle of this section
        size_t done = 0;
        // Memory is decoded where it lies, in bigger steps shared by two cores.
        const size_t step = src->fd >= 0 ? STL_BUFFER_BYTES / STL_FACET_BYTES : size_t(1) << 18;
        while (done < count) {
            size_t n = count - done;
            if (n > step) n = step;
            const unsigned char* r;
            if (src->fd < 0) {
                r = src->data + src->pos;  // the count check above keeps this inside
                src->pos += n * STL_FACET_BYTES;
            } else if (SourceRead(src, buffer.data(), n * STL_FACET_BYTES) == n * STL_FACET_BYTES) {
                r = buffer.data();
            } else {
                snprintf(detail, sizeof detail, "%.500s: %s", path, errno ? strerror(errno) : "the file ended early");
                EMF_REPORT(ERR_STL_READTRI, detail);
                ClearArrays(verts, normals);
                return 1;
            }
            const size_t bad = DecodeFacetsSplit(r, n, normals.data() + at + done, verts.data() + 3 * (at + done),
                                                 extents);
            if (bad < n) {
                ReportNonFinite(path, at + done + bad, -1);
                ClearArrays(verts, normals);
                return 1;
            }
            done += n;
            ProgressSet(prog, long(done));
            if (ProgressCancelled(prog)) {
                ClearArrays(verts, normals);
                return 1;
            }
        }
        if (3 * total > size_t(INT32_MAX)) {  // counts are 32-bit throughout
            EMF_REPORT(ERR_STL_REALLOC, path);
            ClearArrays(verts, normals);
            return 1;
        }
    }
    if (total == 0) {  // not even one complete section
        snprintf(detail, sizeof detail, "%.500s: no complete section", path);
        EMF_REPORT(ERR_STL_BOGUS, detail);
        return 1;
    }
    return 0;
}

int ParseBinarySTL(const unsigned char* data, size_t len, const char* path,
                   std::vector<VERTEX>& verts, std::vector<NORMAL>& normals, EXTENTS* extents,
                   char* header) {
    BYTE_SOURCE src{-1, data, len, 0};
    if (len == 0) {
        EMF_REPORT(ERR_STL_BOGUS, path);
        return 1;
    }
    return ReadBinarySections(&src, path, verts, normals, extents, header, nullptr);
}

static int ReadBinarySTL(const char* name, std::vector<VERTEX>& verts, std::vector<NORMAL>& normals,
                         EXTENTS* extents, WINDOW* progressParent, int cancelAllowed, int* fileType,
                         char* header) {
    (void)fileType;
    verts.clear();
    normals.clear();
    std::string path = WithFileExtension(name, ".stl");
    struct stat st;
    int fd = OpenForRead(path.c_str(), &st);
    if (fd < 0) {
        EMF_REPORT(ERR_STL_OPENREAD, path.c_str());
        return 1;
    }
    if (st.st_size == 0) {
        close(fd);
        EMF_REPORT(ERR_STL_BOGUS, path.c_str());
        return 1;
    }
    DetermineLowOrdering();
    PROGRESS* prog = nullptr;
    if (progressParent) {
        std::string title = "Reading " + path;
        prog = ProgressOpen(progressParent, 200, 100, title.c_str(), 0, 100, cancelAllowed);
    }
    // Mapped and decoded where it lies (no copy into a buffer), else read in blocks.
    const size_t len = size_t(st.st_size);
    MAPPED_FILE map;
    BYTE_SOURCE src{fd, nullptr, len, 0};
    if (MapFileForRead(fd, len, MAP_POPULATE, &map)) {
        src.fd = -1;
        src.data = map.data;
    }
    int rc = ReadBinarySections(&src, path.c_str(), verts, normals, extents, header, prog);
    if (MappedFileShrank(&map)) rc = FailShrunk(path, verts, normals);
    UnmapFile(&map);
    close(fd);
    ProgressClose(prog);
    return rc;
}

// [SECTION] Normals
float ComputeNormal(const VERTEX* tri, float* nx, float* ny, float* nz) {
    float ex = tri[1].x - tri[0].x, ey = tri[1].y - tri[0].y, ez = tri[1].z - tri[0].z;
    float fx = tri[2].x - tri[0].x, fy = tri[2].y - tri[0].y, fz = tri[2].z - tri[0].z;
    double cx = double(ey) * fz - double(ez) * fy;
    double cy = double(ez) * fx - double(ex) * fz;
    double cz = double(ex) * fy - double(ey) * fx;
    double l2 = cx * cx + cy * cy + cz * cz;
    if (l2 < 1.0e-20) return 0.0f;
    double l = std::sqrt(l2);
    *nx = float(cx / l);
    *ny = float(cy / l);
    *nz = float(cz / l);
    return float(l);
}

// [SECTION] Writing
static bool WriteAll(int fd, const void* buf, size_t n) {
    const char* p = static_cast<const char*>(buf);
    while (n > 0) {
        ssize_t w = write(fd, p, n);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return false;
        p += w;
        n -= size_t(w);
    }
    return true;
}

// Header, count and facets into fd from its present position; the count is
// corrected in place when collapsed triangles were left out (their number goes to
// *collapsedOut). The caller owns fd. 0, or 1 after a report.
static int WriteSTLToFd(int fd, const std::string& path, const char* name, const char* header,
                        const VERTEX* verts, int nverts, WINDOW* progressParent, long* collapsedOut) {
    char head[81];
    if (header) snprintf(head, sizeof head, "%.79s", header);
    else snprintf(head, sizeof head, "Ardenic, Binary STL file: %s\n", name);
    size_t hl = strlen(head);
    memset(head + hl, ' ', 80 - hl);
    off_t countPos = lseek(fd, 0, SEEK_CUR) + 80;
    unsigned char countBytes[4];
    int triangles = nverts / 3;
    PutLE32(countBytes, uint32_t(triangles));
    if (!WriteAll(fd, head, 80) || !WriteAll(fd, countBytes, 4)) {
        EMF_REPORT(ERR_STL_WRITE, path.c_str());
        return 1;
    }
    std::vector<unsigned char> buffer;
    try {
        buffer.resize(STL_BUFFER_BYTES);
    } catch (const std::bad_alloc&) {
        EMF_REPORT(ERR_STL_NOMEM, path.c_str());
        return 1;
    }
    PROGRESS* prog = nullptr;
    if (progressParent) {
        std::string title = std::string("Writing ") + name;
        prog = ProgressOpen(progressParent, 200, 100, title.c_str(), 0, nverts, 0);
    }
    DetermineLowOrdering();
    long written = 0, collapsed = 0;
    size_t used = 0;
    auto flush = [&]() {
        if (used && !WriteAll(fd, buffer.data(), used)) return false;
        used = 0;
        ProgressSet(prog, 3 * written);
        return true;
    };
    auto fail = [&](int code) {
        ProgressClose(prog);
        EMF_REPORT(code, path.c_str());
        return 1;
    };
    for (int t = 0; t < triangles; t++) {
        const VERTEX* tri = verts + 3 * t;
        float n[3];
        if (ComputeNormal(tri, &n[0], &n[1], &n[2]) == 0.0f) {
            collapsed++;
            continue;
        }
        unsigned char* r = buffer.data() + used;
        for (int k = 0; k < 3; k++) PutLEFloat(r + 4 * k, n[k]);
        for (int v = 0; v < 3; v++) {
            PutLEFloat(r + 12 + 12 * v, tri[v].x);
            PutLEFloat(r + 16 + 12 * v, tri[v].y);
            PutLEFloat(r + 20 + 12 * v, tri[v].z);
        }
        r[48] = r[49] = 0;
        used += STL_FACET_BYTES;
        written++;
        if (used == STL_BUFFER_BYTES && !flush()) return fail(ERR_STL_WRITE);
    }
    if (!flush()) return fail(ERR_STL_WRITE);
    *collapsedOut = collapsed;
    if (written != triangles) {
        off_t end = lseek(fd, 0, SEEK_CUR);
        if (end < 0 || lseek(fd, countPos, SEEK_SET) < 0) return fail(ERR_STL_SEEK);
        PutLE32(countBytes, uint32_t(written));
        if (!WriteAll(fd, countBytes, 4)) return fail(ERR_STL_WRITE);
        if (lseek(fd, end, SEEK_SET) < 0) return fail(ERR_STL_SEEK);
    }
    ProgressClose(prog);
    return 0;
}

int Wrt_AppBinarySTL_ex(const char* name, const char* header, const VERTEX* verts, int nverts,
                        int append, WINDOW* progressParent, long* collapsed) {
    long leftOut = 0;
    if (!collapsed) collapsed = &leftOut;
    *collapsed = 0;
    std::string path = WithFileExtension(name, ".stl");
    if (!append) {
        // A new file replaces the old one only once it is complete and on disk.
        return SafeWriteFile(path.c_str(), [&](FILE* f) {
            return WriteSTLToFd(fileno(f), path, name, header, verts, nverts, progressParent, collapsed) == 0
                       ? SAFE_WRITE_OK
                       : SAFE_WRITE_SILENT;
        });
    }
    int fd = open(path.c_str(), O_RDWR | O_CREAT, 0666);
    if (fd < 0) {
        EMF_REPORT(ERR_STL_OPENWRITE, path.c_str());
        return 1;
    }
    if (lseek(fd, 0, SEEK_END) < 0) {
        close(fd);
        EMF_REPORT(ERR_STL_SEEK, path.c_str());
        return 1;
    }
    if (WriteSTLToFd(fd, path, name, header, verts, nverts, progressParent, collapsed) != 0) {
        close(fd);
        return 1;
    }
    if (close(fd) != 0) {  // a failed close can lose buffered data
        EMF_REPORT(ERR_STL_WRITE, path.c_str());
        return 1;
    }
    return 0;
}

int Wrt_AppBinarySTL(const char* name, const char* header, const VERTEX* verts, int nverts,
                     int append, WINDOW* progressParent) {
    return Wrt_AppBinarySTL_ex(name, header, verts, nverts, append, progressParent, nullptr);
}

int WriteBinarySTL(const char* name, const char* header, const VERTEX* verts, int nverts,
                   WINDOW* progressParent) {
    return Wrt_AppBinarySTL_ex(name, header, verts, nverts, 0, progressParent, nullptr);
}
