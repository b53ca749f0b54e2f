// params.cpp - reading, formatting and updating parameters files.
#include "base/params.h"

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <sys/stat.h>

// [SECTION] Reading the file
char* ParamsFromMemory(const char* data, long len) {
    // A negative len gives null. A zero len gives an empty string. Embedded NUL bytes are copied,
    // but GetParameter stops reading at the first one.
    if (len < 0) return nullptr;
    char* buf = static_cast<char*>(malloc(size_t(len) + 1));
    if (!buf) return nullptr;
    if (len) memcpy(buf, data, size_t(len));
    buf[len] = 0;
    return buf;
}

static bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// GetParameter reads only lines that end with a newline; a last line that holds more
// than blanks or a comment without one is lost, which the file's reader is told here.
static void WarnUnendedLastLine(const char* path, const char* text) {
    // Takes the text after the last newline, or the whole text when there is none. Blanks, a
    // comment, a lone '\r' or nothing there raise no warning. The detail shows at most 80
    // characters of the line.
    const char* last = strrchr(text, '\n');
    last = last ? last + 1 : text;
    while (IsBlank(*last)) last++;
    if (!*last || *last == '#' || *last == '\r') return;
    char detail[600];
    snprintf(detail, sizeof detail, "%s: \"%.80s\"", path, last);
    EMF_REPORT(ERR_PARAMS_NONEWLINE, detail);
}

char* ReadParamsFile(const char* path) {
    FILE* f = fopen(path, "rb");
    if (!f) return nullptr;
    // Only a regular file has a size to go by (a directory opens too, but its
    // "size" means nothing).
    struct stat st;
    // A failed fstat is treated like a file that is not regular.
    if (fstat(fileno(f), &st) != 0 || !S_ISREG(st.st_mode)) {
        fclose(f);
        return nullptr;
    }
    long size = long(st.st_size);
    // One byte more than the file size, for the terminating NUL.
    char* buf = static_cast<char*>(malloc(size_t(size) + 1));
    if (!buf) {
        char detail[600];
        snprintf(detail, sizeof detail, "%s: %ld bytes", path, size);
        EMF_REPORT(ERR_PARAMS_NOMEM, detail);
        fclose(f);
        return nullptr;
    }
    size_t got = fread(buf, 1, size_t(size), f);
    // A short read without a stream error (the file got shorter after fstat) is kept. buf[got]
    // ends the text at what was actually read.
    bool failed = got != size_t(size) && ferror(f);
    fclose(f);
    if (failed) {
        free(buf);
        return nullptr;
    }
    buf[got] = 0;
    WarnUnendedLastLine(path, buf);
    return buf;
}

// [SECTION] Values

// Reads list elements from [p, end): optional '(' ... ')', separated by ','.
template <typename T, typename Conv>
static int ReadList(const char* p, const char* end, T* out, int cap, Conv conv) {
    while (p < end && IsBlank(*p)) p++;
    // Example: "(1, 2,3)" with cap 4 passes "1", " 2" and "3" to conv and returns 3. Elements
    // beyond cap are ignored.
    if (p < end && *p == '(') p++;
    int n = 0;
    std::string item;
    while (n < cap && p < end) {
        const char* s = p;
        while (p < end && *p != ',' && *p != ')') p++;
        // The element is copied so conv sees a NUL-terminated string holding only this element.
        item.assign(s, size_t(p - s));
        out[n++] = conv(item.c_str());
        if (p >= end || *p == ')') break;
        p++;  // ','
    }
    return n;
}

// Copies a quoted string starting at p (the opening quote may be preceded by blanks).
static const char* ReadQuoted(const char* p, const char* end, char* out, int max) {
    while (p < end && *p != '"') p++;
    // Stores at most max characters, so out needs max + 1 bytes. Extra characters are skipped, but
    // the scan still runs to the closing quote, so the returned pointer lies past it. With no
    // closing quote, the copy runs to end.
    if (p < end) p++;
    int n = 0;
    while (p < end && *p != '"') {
        if (n < max) out[n++] = *p;
        p++;
    }
    out[n] = 0;
    if (p < end) p++;
    return p;
}

static void ConvertValue(const char* v, const char* end, void* out, int type, int* count) {
    // The value is copied so the numeric conversions see only the text in [v, end).
    std::string s(v, size_t(end - v));
    switch (type) {
    case PARAM_INT16: *static_cast<int16_t*>(out) = int16_t(atoi(s.c_str())); break;
    case PARAM_INT32: *static_cast<int32_t*>(out) = int32_t(atol(s.c_str())); break;
    case PARAM_FLOAT: *static_cast<float*>(out) = float(atof(s.c_str())); break;
    case PARAM_STRING:
        // Without a count, at most PARAM_STRLEN - 1 characters are stored.
        ReadQuoted(v, end, static_cast<char*>(out), count ? *count : PARAM_STRLEN - 1);
        break;
    case PARAM_INT16_LIST:
        *count = ReadList(v, end, static_cast<int16_t*>(out), *count,
                          [](const char* t) { return int16_t(atoi(t)); });
        break;
    case PARAM_INT32_LIST:
        *count = ReadList(v, end, static_cast<int32_t*>(out), *count,
                          [](const char* t) { return int32_t(atol(t)); });
        break;
    case PARAM_FLOAT_LIST:
        *count = ReadList(v, end, static_cast<float*>(out), *count,
                          [](const char* t) { return float(atof(t)); });
        break;
    // Only quoted elements count; text outside the quotes is skipped up to the next ',' or ')'.
    // Example: ("a", "b") with *count 4 fills two buffers and sets *count to 2.
    case PARAM_STRING_LIST: {
        char** bufs = static_cast<char**>(out);
        const char* p = v;
        while (p < end && IsBlank(*p)) p++;
        if (p < end && *p == '(') p++;
        int n = 0;
        while (n < *count && p < end) {
            while (p < end && *p != '"' && *p != ')') p++;
            if (p >= end || *p == ')') break;
            p = ReadQuoted(p, end, bufs[n++], PARAM_STRLEN - 1);
            while (p < end && *p != ',' && *p != ')') p++;
            if (p >= end || *p == ')') break;
            p++;
        }
        *count = n;
        break;
    }
    }
}

// Named after the function that met the type.
static void ReportType(const char* caller, const char* key, int type) {
    char detail[300];
    snprintf(detail, sizeof detail, "%.200s: type %d", key, type);
    // The line reported is this function's line; caller names the function that met the type.
    EMF_Raise(ERR_PARAMS_TYPE, detail, caller, __LINE__);
}

long GetParameter(const char* buffer, const char* key, void* out, int type, int* count) {
    if (!buffer || !key) return 0;
    // Only PARAM_INT16 through PARAM_STRING_LIST are accepted.
    if (type < PARAM_INT16 || type > PARAM_STRING_LIST) {
        ReportType(__func__, key, type);
        return 0;
    }
    // List types need count, both as capacity and to report the number read.
    if (type >= PARAM_INT16_LIST && !count) return 0;
    size_t klen = strlen(key);
    const char* p = buffer;
    while (*p) {
        const char* line = p;
        const char* nl = strchr(line, '\n');
        const char* end = nl ? nl : line + strlen(line);
        const char* q = line;
        while (q < end && IsBlank(*q)) q++;
        // Blank lines, comments and lines holding only '\r' are skipped.
        if (q == end || *q == '#' || *q == '\r') {
            p = nl ? nl + 1 : end;
            continue;
        }
        // The key must be followed by a blank or "=", and a value must follow those:
        // a half-written line ("vatKB_xmax" or "vatKB_xmax =") would otherwise read
        // as 0 and replace the caller's default.
        bool match = size_t(end - q) > klen && strncasecmp(q, key, klen) == 0 &&
                     (IsBlank(q[klen]) || q[klen] == '=');
        const char* v = q + klen;
        const char* vend = end;
        // Example: with key "units", the line "Units = 1" matches (case-insensitive), while
        // "unitsText = mm" does not, because 'T' follows the key.
        if (match) {
            while (v < end && (IsBlank(*v) || *v == '=')) v++;
            // A trailing '\r' from a CRLF file is dropped, so it does not end up in the value.
            if (vend > v && vend[-1] == '\r') vend--;
            match = v < vend;
        }
        if (!nl) return 0;  // never read (ReadParamsFile warns of such a line)
        if (match) {
            ConvertValue(v, vend, out, type, count);
            // The search stops at the first match. A later line with the same key is only reached
            // by searching again from buffer plus this offset.
            return long(nl + 1 - buffer);
        }
        p = nl + 1;
    }
    return 0;
}

// [SECTION] Writing
// Formats one parameter line into out (outSize bytes); 0 when it fits.
static int FormatParameter(char* out, int outSize, const char* key, const void* value, int type,
                           int count) {
    // The line is built in s and copied to out only when it fits, so out is left untouched on
    // failure.
    std::string s;
    char item[PARAM_STRLEN + 32];
    auto listOf = [&](auto fmtOne) {
        s += key;
        s += " = (";
        for (int i = 0; i < count; i++) {
            fmtOne(i);
            s += item;
            // Example: key "vat" with the int16 list {1, 2} gives "vat = (1, 2)\n". A count of 0
            // gives "vat = ()\n".
            s += (i + 1 < count) ? ", " : ")\n";
        }
        if (count <= 0) s += ")\n";
    };
    switch (type) {
    case PARAM_INT16:
        snprintf(item, sizeof item, " = %d\n", *static_cast<const int16_t*>(value));
        s = std::string(key) + item;
        break;
    case PARAM_INT32:
        snprintf(item, sizeof item, " = %ld\n", long(*static_cast<const int32_t*>(value)));
        s = std::string(key) + item;
        break;
    case PARAM_FLOAT:
        // %g keeps six significant digits, so 25.4 writes as "25.4" but 1234567 writes as
        // "1.23457e+06".
        snprintf(item, sizeof item, " = %g\n", double(*static_cast<const float*>(value)));
        s = std::string(key) + item;
        break;
    case PARAM_STRING:
        s = std::string(key) + " = \"" + static_cast<const char*>(value) + "\"\n";
        break;
    case PARAM_INT16_LIST:
        listOf([&](int i) { snprintf(item, sizeof item, "%d", static_cast<const int16_t*>(value)[i]); });
        break;
    case PARAM_INT32_LIST:
        listOf([&](int i) { snprintf(item, sizeof item, "%ld", long(static_cast<const int32_t*>(value)[i])); });
        break;
    case PARAM_FLOAT_LIST:
        listOf([&](int i) { snprintf(item, sizeof item, "%g", double(static_cast<const float*>(value)[i])); });
        break;
    case PARAM_STRING_LIST:
        listOf([&](int i) {
            // Each string is cut to PARAM_STRLEN characters; item has room for that plus the
            // quotes.
            snprintf(item, sizeof item, "\"%.*s\"", PARAM_STRLEN, static_cast<const char* const*>(value)[i]);
        });
        break;
    default:
        ReportType(__func__, key, type);
        return 1;
    }
    // The + 1 leaves room for the NUL.
    if (int(s.size()) + 1 > outSize) return 1;
    memcpy(out, s.c_str(), s.size() + 1);
    return 0;
}

int AddParameter(char* buffer, int capacity, const char* key, const void* value, int type,
                 int count) {
    char line[4096];
    // A formatted line longer than 4095 characters is refused.
    if (FormatParameter(line, sizeof line, key, value, type, count) != 0) return 1;
    size_t have = strlen(buffer), add = strlen(line);
    // buffer must already hold a NUL-terminated text. It is left unchanged when the line does not
    // fit.
    if (have + add + 1 > size_t(capacity)) return 1;
    memcpy(buffer + have, line, add + 1);
    return 0;
}

int UpdParameter(const char* path, const char* key, const void* value, int type, int count,
                 int lineMax) {
    // The whole file is read, rebuilt line by line in fresh, then written back.
    char* old = ReadParamsFile(path);
    if (!old) return 1;
    std::string fresh;
    // New lines are capped at 255 characters. When the formatted line does not fit in lineMax,
    // matching lines are copied unchanged.
    if (lineMax > 255) lineMax = 255;
    std::string newLine(size_t(lineMax) + 1, '\0');
    bool haveNew = FormatParameter(&newLine[0], lineMax + 1, key, value, type, count) == 0;
    // Shrinks newLine to its text, so no NUL padding is appended to the file.
    newLine.resize(strlen(newLine.c_str()));
    size_t klen = strlen(key);
    bool found = false;
    for (const char* p = old; *p;) {
        const char* nl = strchr(p, '\n');
        const char* end = nl ? nl + 1 : p + strlen(p);
        const char* q = p;
        while (q < end && IsBlank(*q)) q++;
        // Unlike GetParameter, a key followed directly by a newline also matches. Every matching
        // line is replaced, duplicates included.
        bool match = size_t(end - q) >= klen && strncasecmp(q, key, klen) == 0 &&
                     (IsBlank(q[klen]) || q[klen] == '=' || q[klen] == '\n');
        if (match) found = true;
        if (match && haveNew) fresh += newLine;
        else fresh.append(p, size_t(end - p));
        p = end;
    }
    free(old);
    if (!found) return 1;
    // Mode "w" empties the file before the new text is written.
    FILE* f = fopen(path, "w");
    if (!f) return 1;
    bool ok = fwrite(fresh.data(), 1, fresh.size(), f) == fresh.size();
    // fclose flushes the buffered text, so its failure counts as a failed write.
    ok = (fclose(f) == 0) && ok;
    return ok ? 0 : 1;
}
