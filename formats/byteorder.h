// byteorder.h - byte order of binary files and file-name extensions.
//
// All binary formats store little-endian integers and little-endian IEEE-754
// floats. Marked formats (SLI, VEC, BFF) begin with the writer's representation
// of 0x0201 and 0x04030201, from which a reader learns the writer's order.
// The flags and permutation tables describe the file most recently opened.
#pragma once

#include <cstdint>
#include <cstring>

extern int16_t px16;            // 0x0201 in host order
extern int32_t px32;            // 0x04030201 in host order
extern const uint8_t lowFirst16[2];
extern const uint8_t lowFirst32[4];
// Per thread: files of different byte orders may be read at once on several threads
// (read-ahead, batch jobs), each thread setting these for the file it reads. They are
// kept inside byteorder.cpp and read through these functions.
int SwapShorts();           // 16-bit fields of the file being read need swapping
int SwapLongs();            // 32-bit fields of the file being read need permuting
int FileToHost32(int i);    // host byte i = file byte FileToHost32(i)

void DetermineLowOrdering();
void DetermineByteOrdering(int16_t fileShort, int32_t fileLong);
void DoSwapShorts(int16_t* buf, int n);
void DoSwapLongs(int32_t* buf, int n);
void FltConvToIris(float* buf, int n);

// Copies in to out without its extension and appends ext (".stl"). The extension
// starts at the last '.' of the name's last path element, a dot that begins the
// element not counting. A name whose extension already is ext, compared without
// regard to case, is copied unchanged: CAD programs write "part.STL", and that is
// the file to open. out must hold strlen(in) + strlen(ext) + 1 bytes.
char* SetFileExtension(char* out, const char* in, const char* ext);
// The same into a string.
#include <string>
std::string WithFileExtension(const std::string& in, const char* ext);
// The extension of a name, without its dot ("" when it has none).
std::string FileExtensionOf(const char* name);
// True when name's extension is ext (".stl"), compared without regard to case.
bool HasFileExtension(const char* name, const char* ext);

// Little-endian field access for readers parsing from memory.
inline uint16_t LE16(const unsigned char* p) { return uint16_t(p[0] | (p[1] << 8)); }
inline uint32_t LE32(const unsigned char* p) {
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
inline float LEFloat(const unsigned char* p) {
    const uint32_t v = LE32(p);
    float f;
    memcpy(&f, &v, 4);
    return f;
}
void PutLE16(unsigned char* p, uint16_t v);
void PutLE32(unsigned char* p, uint32_t v);
void PutLEFloat(unsigned char* p, float f);
