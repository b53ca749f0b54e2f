// stlobj.h - one STL file into a new STL object: reading, snapping to the
// configured origin, normals, volume and surface area.
// Depends on: stl.h, scene.h.
#pragma once

#include "formats/scene.h"

// Reads path into a new STL object (progress dialog under view, cancel allowed);
// options may be null (no snapping). Null on failure, already reported.
STL_OBJ* LoadSTLobject(WINDOW* view, const char* path, const char* directory, const LOAD_OPTIONS* options);

// Snap, normals, volume, area and marks of an object whose arrays and extents are
// filled; fileType is the reader's type code (bit 8: verified); options may be null.
// Facet normals become the winding's, except a stored one pointing against the
// winding, which is kept (unit length) for the defect report and the view.
void FinishSTLobject(STL_OBJ* obj, int fileType, const LOAD_OPTIONS* options);

float area_triangle(const float* tri);        // tri: nine floats, A B C
double CalcTriVolume(const VERTEX* tri);       // signed volume with the origin
// False for headers of producers whose parts are given no volume (it stays 0).
bool STLVolumeComputed(const char* header);
