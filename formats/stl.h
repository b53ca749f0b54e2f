// stl.h - STL files: deciding the form, reading ASCII and binary, writing binary.
//
// Reading fills flat vertex and normal arrays (three vertices and one normal per
// triangle, file order) and the extents; a binary file may hold several sections
// (header, count, facets) that form one object, and an ASCII file several solids.
// Writing always produces binary STL with freshly computed normals, leaving
// collapsed triangles out. Errors are reported through errorFunc (0x21xxxx codes).
// Depends on: scene.h (records), byteorder.h, toolkit/base (errors, progress hook).
#pragma once

#include "base/tkerrors.h"

#include <cstddef>
#include <vector>

#include "base/progress.h"
#include "formats/scene.h"

enum {  // STLFileType results (bits)
    STL_TYPE_ERROR = 1, STL_TYPE_ASCII = 2, STL_TYPE_BINARY = 4, STL_TYPE_VERIFIED = 8,
};

constexpr size_t STL_BUFFER_BYTES = 1000000;  // binary transfer buffer: 20,000 facets
constexpr size_t STL_FACET_BYTES = 50;
constexpr size_t STL_LINE_MAX = 255;          // longer ASCII lines are read in pieces

// Form of the file at path (opened exactly as passed); failures are reported.
int STLFileType(const char* path);
// The decision: binary when the count at byte 80 gives the file's size exactly (84 +
// 50 per facet), else ASCII when the file begins with "solid" (after optional white
// space) and the word after that line is "facet" or "endsolid" (the name line may hold
// any bytes: UTF-8, tabs); else binary when bytes 80 on hold anything but text, ASCII
// when that text begins with "solid", and refused otherwise.
constexpr size_t STL_TYPE_HEAD_BYTES = 512;  // what STLFileType reads for it
// The same decision over the first got bytes of a file and its size.
int STLFileTypeOfBytes(const unsigned char* head, size_t got, long fileSize, const char* path);

// Reads an STL file of either kind, ASCII or binary (the name is historical): name
// with ".stl" set first; the form is decided from the contents (STLFileType).
// 0 on success; 1 on failure (reported) or cancel (silent). header holds 81 bytes.
// A vertex coordinate that is NaN or infinite refuses the file, naming the first
// such facet (1-based): its extents, volume and area would mean nothing. Normals
// are not checked; the loader recomputes them.
int ReadAsciiSTL(const char* name, std::vector<VERTEX>& verts, std::vector<NORMAL>& normals,
                 EXTENTS* extents, WINDOW* progressParent, int cancelAllowed, int* fileType,
                 char* header);

// The parsers behind the readers, over a file's bytes in memory; path names the file
// in reports, name goes into the ASCII header text. progress may be null.
int ParseAsciiSTL(const char* data, size_t len, const char* path, const char* name,
                  std::vector<VERTEX>& verts, std::vector<NORMAL>& normals, EXTENTS* extents,
                  char* header, PROGRESS* progress);
int ParseBinarySTL(const unsigned char* data, size_t len, const char* path,
                   std::vector<VERTEX>& verts, std::vector<NORMAL>& normals, EXTENTS* extents,
                   char* header);

// Writes verts as binary STL; append adds a section at the end of an existing file.
// header may be null. 0 on success, 1 on failure (reported). collapsed (may be null)
// receives the number of triangles left out for having no area.
int Wrt_AppBinarySTL_ex(const char* name, const char* header, const VERTEX* verts, int nverts,
                        int append, WINDOW* progressParent, long* collapsed);
// Short forms: without the count; WriteBinarySTL writes a new file.
int Wrt_AppBinarySTL(const char* name, const char* header, const VERTEX* verts, int nverts,
                     int append, WINDOW* progressParent);
int WriteBinarySTL(const char* name, const char* header, const VERTEX* verts, int nverts,
                   WINDOW* progressParent);

// Unit normal of the triangle tri[0..2] into nx, ny, nz; returns the cross product's
// length, or 0 for a collapsed triangle (outputs then unchanged).
float ComputeNormal(const VERTEX* tri, float* nx, float* ny, float* nz);

// [SECTION] Error codes of the stl file acess module module (module 8)
enum {
    ERR_STL_OPENWRITE = 0x210001, ERR_STL_WRITE = 0x210002, ERR_STL_SEEK = 0x210003,
    ERR_STL_OPENREAD = 0x210004, ERR_STL_READ = 0x210005, ERR_STL_READTRI = 0x210006, ERR_STL_ATTR = 0x210007,
    ERR_STL_PARSE = 0x210008, ERR_STL_NOMEM = 0x210009, ERR_STL_REALLOC = 0x21000a, ERR_STL_BOGUS = 0x21000b,
    ERR_STL_NONFINITE = 0x21000c,
};
inline constexpr ERROR_ENTRY STL_errorTable[] = {
    {0x200000, "stl file acess module"},
    {0x210001, "Unable to open stl file for write"},
    {0x210002, "Unable to write to stl file"},
    {0x210003, "Unable to seek stl file"},
    {0x210004, "Unable to open stl file for read"},
    {0x210005, "Unable to read from stl file"},
    {0x210006, "Unable to read tri from stl file"},
    {0x210007, "NON-zero attribute byte count"},
    {0x210008, "UNABLE to parse line"},
    {0x210009, "UNABLE to allocate memory"},
    {0x21000a, "UNABLE to RE-allocate memory"},
    {0x21000b, "Bogus file: Wrong number of vertices"},
    {0x21000c, "Vertex coordinate is not a finite number"},
    {0, nullptr},
};
inline const bool STL_errorsRegistered = EMF_AddErrorTable(STL_errorTable);
