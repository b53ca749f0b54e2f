// save.h - writing objects: File > Save (every moved or modified STL and SLC object
// back to its own file, transforms baked) and Save As (one object under a new name,
// the object in memory unchanged).
//
// Files are replaced only once the new contents are complete and synced (the writers
// go through base/safewrite.h): a failed write leaves the old file as it was and the
// object modified. The writers report why through the error reporter; the front end
// says what it means for the objects. Progress goes under doc->progressParent.
// Depends on: document (xform), formats (stl, slc writers). No window.
#pragma once

#include <string>
#include <vector>

#include "document/document.h"

struct SLC_OBJ;

// An STL or SLC object is modified or has a pending transform (its own or the
// scene's): quitting now would lose something.
bool DocHasUnsaved(const DOCUMENT* doc);

// File > Save: BakeViewObjects with writing. BAKE_DONE or BAKE_SLC_ROTATED; objects
// whose write failed are added to notSaved (they stay modified).
int DocSave(DOCUMENT* doc, std::vector<OBJ_HEADER*>* notSaved);

// The Save As name rules: trailing blanks go, an empty text is "newobj.stl", leading
// blanks go, a leading '-' becomes '_', every blank inside becomes '_'.
std::string CleanSaveAsName(const char* text);

enum { SAVE_DONE = 0, SAVE_FAILED = 1, SAVE_SLC_ROTATED = 2 };
// Where Save As writes name for obj: a relative name lies in the object's own folder.
std::string SaveAsPath(const OBJ_HEADER* obj, const char* name);
// Writes obj (at SaveAsPath) under name with its transform and the scene's applied to a copy of its
// geometry; the object in memory keeps its vertices, transform and modified flag.
// A name ending ".3mf" is written as a 3MF package (formats/meshio.h), any other as
// binary STL. SAVE_DONE when written, else SAVE_FAILED.
int SaveSTL_as(DOCUMENT* doc, STL_OBJ* obj, const char* name);
// The same for SLC; SAVE_SLC_ROTATED for an X/Y rotation (nothing written), SAVE_FAILED
// when writing fails.
int SaveSLC_as(DOCUMENT* doc, SLC_OBJ* obj, const char* name);
