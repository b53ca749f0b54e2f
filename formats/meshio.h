// meshio.h - mesh files of other programs: 3MF (lib3mf), OBJ and PLY (assimp) read into
// STL objects, and STL objects written as 3MF.
//
// Every mesh of a file becomes one STL object: three vertices per triangle in the
// file's order, normals from the winding, figures and marks as for STL
// (FinishSTLobject). A 3MF gives one object per build item, its transform (and those
// of its components) applied; its unit (micron ... meter) is converted to the
// configured one (viewConfig.units), and the object keeps the unit it was converted
// from (STL_OBJ::sourceUnits). OBJ and PLY hold no unit: their numbers are taken as
// they are, and all their meshes form one object. Polygons are cut into triangles;
// points and lines are left out. Binary PLY of triangles only is read here without
// the library (assimp took four times the binary STL load); everything else goes
// through the libraries.
// A file the libraries refuse, one without a triangle, or one with a coordinate that
// is not finite is refused, naming the file (codes 0x71xxxx). No X11 or GL.
// Depends on: scene.h, stlobj.h, base (errors, safe writing, configuration).
#pragma once

#include "base/tkerrors.h"

#include <cstddef>
#include <vector>

#include "formats/scene.h"

enum MESH_FORMAT { MESH_3MF, MESH_OBJ, MESH_PLY, MESH_NONE };

// The format a name gives by its extension (any letter case), or MESH_NONE.
MESH_FORMAT MeshFormatOfName(const char* name);

// Reads path into new STL objects appended to out (named after path, keeping
// directory). 0 when at least one object was read; 1 after reporting why (nothing
// appended).
int ReadMeshFile(const char* path, const char* directory, const LOAD_OPTIONS* options,
                 std::vector<STL_OBJ*>* out);
// The same over a file's bytes in memory; path names the file in reports.
int ReadMeshBytes(MESH_FORMAT format, const unsigned char* data, size_t len, const char* path,
                  const LOAD_OPTIONS* options, std::vector<STL_OBJ*>* out);

// One object of a 3MF file: triangles as three vertices each (file order).
struct MESH_PART {
    const VERTEX* vertices;
    size_t vertexCount;  // a multiple of 3
    const char* name;    // may be null
};
// Writes the parts as one 3MF file, one mesh and build item each, in the configured
// unit (millimetre or inch), corners shared where equal, coordinates exact. The package
// is written through the safe writer: a failed write leaves the old file. 0, or 1
// after reporting.
int Write3MF(const char* path, const std::vector<MESH_PART>& parts);

// The name of a 3MF unit code as the file spells it ("inch"), for reports.
const char* MeshUnitName(int unit);

// [SECTION] Error codes of the mesh file module (module 28)
enum {
    ERR_MESH_OPENREAD = 0x710001, ERR_MESH_PARSE = 0x710002, ERR_MESH_EMPTY = 0x710003,
    ERR_MESH_NONFINITE = 0x710004, ERR_MESH_WRITE = 0x710005, ERR_MESH_TOOBIG = 0x710006,
};
inline constexpr ERROR_ENTRY MESH_errorTable[] = {
    {0x700000, "mesh file module"},
    {0x710001, "Unable to open mesh file for read"},
    {0x710002, "Unable to read mesh file"},
    {0x710003, "Mesh file holds no triangles"},
    {0x710004, "Vertex coordinate is not a finite number"},
    {0x710005, "Unable to write 3MF file"},
    {0x710006, "Mesh too large for one object"},
    {0, nullptr},
};
inline const bool MESH_errorsRegistered = EMF_AddErrorTable(MESH_errorTable);
