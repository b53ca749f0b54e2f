// byteorder.cpp - byte-order marks, swaps and float layout.
#include "formats/byteorder.h"

#include <cstring>
#include <strings.h>

// Holds the byte-order state of the file being read, one copy per thread, and brings its fields to
// host order. DetermineByteOrdering compares the file's two marks with px16 and px32 to set the
// swap flags and a host-from-file byte permutation, which DoSwapShorts and DoSwapLongs then apply.
// Floats ignore the marks and are reversed only on a big-endian host. The extension helpers all
// find the extension through ExtensionStart, so lookup, test and replacement agree on where it
// begins.
int16_t px16 = 0x0201;
int32_t px32 = 0x04030201;
const uint8_t lowFirst16[2] = {0x01, 0x02};
const uint8_t lowFirst32[4] = {0x01, 0x02, 0x03, 0x04};
static thread_local int swapShorts = 0;
static thread_local int swapLongs = 0;
static thread_local int ftop32[4] = {0, 1, 2, 3};
static thread_local int lowShorts = 0;
static thread_local int lowLongs = 0;
static thread_local int lowto32[4] = {0, 1, 2, 3};

static bool HostIsLittle() {
    uint8_t b[2];
    memcpy(b, &px16, 2);
    return b[0] == 0x01;
}

int SwapShorts() { return swapShorts; }
int SwapLongs() { return swapLongs; }
int FileToHost32(int i) { return ftop32[i & 3]; }

void DetermineLowOrdering() {
    uint8_t h16[2], h32[4];
    memcpy(h16, &px16, 2);
    memcpy(h32, &px32, 4);
    lowShorts = h16[0] != lowFirst16[0];
    lowLongs = h32[0] != lowFirst32[0];
    if (lowLongs) {
        for (int i = 0; i < 4; i++) {
            lowto32[i] = 4;
            for (int j = 0; j < 4; j++)
                if (h32[j] == lowFirst32[i]) lowto32[i] = j;
        }
    }
}

void DetermineByteOrdering(int16_t fileShort, int32_t fileLong) {
    // Any short mark other than 0x0201 as read, a malformed one included, turns 16-bit swapping
    // on.
    swapShorts = fileShort != 0x0201;
    if (fileLong == 0x04030201) {
        swapLongs = 0;
        return;
    }
    swapLongs = 1;
    uint8_t h32[4], f32[4];
    memcpy(h32, &px32, 4);
    memcpy(f32, &fileLong, 4);
    // Each host byte is found by value in the file's mark: a little-endian host reading file bytes
    // 04 03 02 01 gets {3, 2, 1, 0}, which Permute turns into a byte reversal.
    for (int i = 0; i < 4; i++) {
        ftop32[i] = 4;
        for (int j = 0; j < 4; j++)
            if (f32[j] == h32[i]) ftop32[i] = j;
        if (ftop32[i] > 3) ftop32[i] = i;  // a malformed mark: leave that byte in place
    }
}

void DoSwapShorts(int16_t* buf, int n) {
    for (int i = 0; i < n; i++) {
        // Swapped as unsigned so the shift brings in no sign bits; the cast back keeps the low 16
        // bits.
        uint16_t v = uint16_t(buf[i]);
        buf[i] = int16_t(uint16_t((v >> 8) | (v << 8)));
    }
}

static void Permute(int32_t* buf, int n, const int* perm) {
    for (int i = 0; i < n; i++) {
        uint8_t in[4], out[4];
        memcpy(in, &buf[i], 4);
        for (int k = 0; k < 4; k++) out[k] = in[perm[k] & 3];
        memcpy(&buf[i], out, 4);
    }
}

void DoSwapLongs(int32_t* buf, int n) { Permute(buf, n, ftop32); }

static void ReverseFloats(float* buf, int n) {
    for (int i = 0; i < n; i++) {
        uint8_t b[4];
        memcpy(b, &buf[i], 4);
        uint8_t r[4] = {b[3], b[2], b[1], b[0]};
        memcpy(&buf[i], r, 4);
    }
}
void FltConvToIris(float* buf, int n) {
    // Files hold little-endian floats whatever their marks say, so only the host's own order
    // decides.
    if (!HostIsLittle()) ReverseFloats(buf, n);
}

void PutLE16(unsigned char* p, uint16_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}
void PutLE32(unsigned char* p, uint32_t v) {
    for (int i = 0; i < 4; i++) p[i] = uint8_t(v >> (8 * i));
}
void PutLEFloat(unsigned char* p, float f) {
    uint32_t v;
    memcpy(&v, &f, 4);
    PutLE32(p, v);
}

// The extension is the last '.' of the name's last path element, not counting a dot
// that begins the element (".hidden", "../part"), so that a dot in a directory name
// is never taken for an extension.
static size_t ExtensionStart(const char* in) {
    size_t len = strlen(in);
    const char* slash = strrchr(in, '/');
    size_t base = slash ? size_t(slash - in) + 1 : 0;
    // The loop stops before index base, so a dot that begins the element is never taken; with no
    // dot the result is len, the terminator. For "dir.v2/part" base is 7 and no dot follows, so
    // the name has no extension.
    for (size_t i = len; i-- > base + 1;)
        if (in[i] == '.') return i;
    return len;
}

std::string FileExtensionOf(const char* name) {
    size_t dot = ExtensionStart(name);
    return name[dot] ? std::string(name + dot + 1) : std::string();
}

bool HasFileExtension(const char* name, const char* ext) {
    const char* have = name + ExtensionStart(name);
    return *have && ext && strcasecmp(have, ext) == 0;
}

char* SetFileExtension(char* out, const char* in, const char* ext) {
    bool named = HasFileExtension(in, ext);
    size_t keep = named ? strlen(in) : ExtensionStart(in);
    // memmove lets out be the same buffer as in. With "part.txt" and ".stl", keep is 4 and out
    // becomes "part.stl".
    memmove(out, in, keep);
    strcpy(out + keep, named ? "" : ext);
    return out;
}

std::string WithFileExtension(const std::string& in, const char* ext) {
    if (HasFileExtension(in.c_str(), ext)) return in;
    return in.substr(0, ExtensionStart(in.c_str())) + ext;
}
