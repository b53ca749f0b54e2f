// loadmnu.h - loading files into a view: the command-line loaders (the Load menu's
// commands come with the view window).
// Depends on: formats (readers), partfiles, viewdata.
#pragma once

#include "scene.h"

// Each loads one file into the view's object list and returns 1 when an object was
// added, 0 when not (the failure has been reported). progressParent may be null.
int LoadSTLInto(VIEW_DATA* vd, WINDOW* progressParent, const char* path, const char* directory);
int LoadSLCInto(VIEW_DATA* vd, WINDOW* progressParent, const char* path, const char* directory);
int LoadSLIInto(VIEW_DATA* vd, WINDOW* progressParent, const char* path);
int LoadVECInto(VIEW_DATA* vd, WINDOW* progressParent, const char* path);
int LoadBFFInto(VIEW_DATA* vd, WINDOW* progressParent, const char* path);
