// libdir.h - the installation library folder where the toolkit finds its data files
// (the palette "Defines.dat", "Settings.dat", raster fonts under "lo_res/" and
// "hi_res/").
//
// The folder is taken from the environment variable ZELLIBDIR (its first word) or
// "/usr/zel/lib/" until the program sets it; it always ends in "/".
// Depends on: nothing.
#pragma once

#include <string>

void TK_SetLibDir(const char* dir);
const std::string& TK_LibDir();
// The library folder joined with name.
std::string TK_LibPath(const char* name);
