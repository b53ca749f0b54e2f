// copy.h - copies of objects: the current STL or SLC object duplicated, moved by an
// offset, under the next free name (part.stl -> part_1.stl, ...), baked at once so that
// it saves like any modified object.
//
// The copy is added with DocAddObject (DOC_CHANGED_OBJECTS) and made current; its
// baking ends in DOC_CHANGED_SELECTION with GEOMETRY (or TRANSFORM when it stays
// pending).
// Depends on: document (xform), partfiles (drains), formats (scene, sliced). No window.
#pragma once

#include <string>

#include "document/document.h"

struct SLC_OBJ;

// [SECTION] Names
// The next free name for a copy of obj: base + "_" + k + extension, k from the number
// the name ends in (or 1) on for 99 numbers (at least up to 99), free on disk (under
// the object's directory when the name is relative) and among the document's objects.
// Writes it into the object's name and path and returns 1; 0 when none is free (the
// name stays).
// Only the file name part is lower-cased: the folders above it are kept as they are.
int nextname(DOCUMENT* doc, OBJ_HEADER* obj, const char* extension);
// The candidate name nextname starts from: the base ("dir/part") and the first
// number; false when the name has no usable base.
bool CopyNameBase(const std::string& name, const char* extension, std::string* base, int* first);
// A file name of obj's own with extension in place of the one it has: the name itself
// ("part.3mf" -> "part.stl") when no file on disk and no other object in the view holds
// it, else nextname's. Written into the object's name and path; 1, or 0 when none is
// free (the name stays).
int OwnNameWithExtension(DOCUMENT* doc, OBJ_HEADER* obj, const char* extension);

// [SECTION] Cloning
// Each adds the copy to the document (current, baked, modified) and returns it, or
// null when the document refused it (full) or no free name was found. The source keeps
// its pending transform and its extents through it.
STL_OBJ* CloneSTLObject(DOCUMENT* doc, STL_OBJ* source, const TRANSFORM* offset);
// *refused is set when the copy stayed un-baked because of an X/Y rotation.
SLC_OBJ* CloneSLCObject(DOCUMENT* doc, SLC_OBJ* source, const TRANSFORM* offset, bool* refused);
// 0, or COPY_SLC_ROTATED when an SLC copy was refused its baking (the front end says
// so), or COPY_NO_NAME when no free name was found (no copy made: a copy never takes
// the name of an object in the view or of a file on disk, so that Save cannot write it
// over either). Nothing without a current STL or SLC object.
enum { COPY_DONE = 0, COPY_SLC_ROTATED = 1, COPY_NO_NAME = 2 };
int CloneCurrentObject(DOCUMENT* doc, const TRANSFORM* offset);
