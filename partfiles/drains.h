// drains.h - vents and drains of an STL object: list operations on the `drain`
// record (scene.h) and the drain file, a text file beside the STL file (part.stl ->
// part.V_D) with one opening per line: "x y z nx ny nz radius".
//
// Records come from malloc (the object frees its list with free); lists are in
// creation order. Reading stops at the first record that is not seven numbers and
// keeps what came before. The picked flag is not stored.
// Depends on: formats (scene.h: drain; byteorder.h: file names). No X11 or GL.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

#include "formats/scene.h"

// The drain file name of an STL path: its last extension replaced by ".V_D".
std::string DrainFileName(const char* stlPath);
// Forms the drain file name into buffer (size bytes) and opens it with mode ("r" or
// "w"). Null when the name does not fit or the file cannot be opened.
FILE* OpenDrainFile(char* buffer, size_t size, const char* stlPath, const char* mode);
// Deletes the drain file of the STL path; 0 also when there is none, else errno.
int RemoveDrainFile(const char* stlPath);

drain* new_drain(float x, float y, float z, float nx, float ny, float nz, float radius);  // null without memory
void append_drain(drain** list, drain* d);
void RemoveDrains(drain* list);  // frees every record; accepts null
void TranslateDrain(drain* d, float dx, float dy, float dz);
int CountDrains(const drain* list);

// Reads records until the end of the file and closes it.
drain* ReadDrainFile(FILE* fp);
drain* ReadDrainsFromText(const char* text, size_t length);
// Writes one line per record ("%lf %lf %lf %lf %lf %lf %lf\n") and closes the file.
// 0, or 1 when the lines could not all be written.
int WriteDrainFile(FILE* fp, const drain* list);
std::string DrainsToText(const drain* list);
