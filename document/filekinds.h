// filekinds.h - the kinds of file Kelmo loads, one row each: extensions, object kind,
// reader, Load menu command, file dialog pattern, the command-line modes that take it
// and whether it may be read ahead. The command line, the Load menu, the file dialogs
// and the read-ahead all read this table; a new mesh format is one row and its reader.
//
// Part files ("*.prt") have rows of their own, in the Load menu's order, for their
// menu commands and dialogs (no extension, no reader, no modes). On the command line a
// part file is recognised by IsPartFileName and loads in every mode (kPartFileModes);
// the kind of its components decides which of the two rows it follows (document/load.h).
// Depends on: formats (object records and readers). No window.
#pragma once

#include <cstddef>
#include <vector>

#include "formats/scene.h"

// The command-line modes, for FILE_KIND::modes.
enum : unsigned {
    FK_VIEWER = 0x1,    // kelmo FILE...
    FK_QUERY = 0x2,     // kelmo -query FILE...
    FK_CHECK = 0x4,     // kelmo -check FILE...
    FK_SNAPSHOT = 0x8,  // kelmo -snapshot OUT FILE...
    FK_EVERY_MODE = 0xf,
};

// Reads the file at path (as it is opened) into a new object that keeps directory as
// its own folder; options may be null, progressParent is where progress is shown (null
// for none). The object, or null after reporting why, naming the file. A file that
// holds several objects (a 3MF's build items) returns the first and appends the others
// to more; with more null they are freed.
typedef OBJ_HEADER* (*FILE_READER)(const char* path, const char* directory, const LOAD_OPTIONS* options,
                                   void* progressParent, std::vector<OBJ_HEADER*>* more);

struct FILE_KIND {
    int kind;                    // OBJ_STL ... OBJ_SLC; of the components for a part file
                                 // (the mesh files of other programs load as OBJ_STL)
    bool partFile;               // a part file naming components of kind
    const char* extensions[3];   // without the dot, any letter case; null-ended
    FILE_READER read;            // null for part files
    int menuId;                  // the Load menu's command id
    const char* menuLabel;       // its label
    const char* dialogTitle;     // the file selection dialog's prompt
    const char* pattern;         // the dialog's filter ("*.stl")
    bool multiple;               // the dialog takes several files
    const char* mixMessage;      // refusal when the document holds the other family; null: no check
    unsigned modes;              // FK_ modes of the command line that take it
    bool readAhead;              // the first file argument may be read on a thread of its own
};

// The rows in the Load menu's order.
extern const FILE_KIND kFileKinds[];
extern const size_t kFileKindCount;

// The row of an object kind (not a part file's; for OBJ_STL the STL file row), or null.
const FILE_KIND* FileKindRow(int kind);
// The row of a Load menu command, or null.
const FILE_KIND* FileKindOfMenu(int menuId);
// The row a file name gives by its extension, the text after the last '.' of its last
// path element, compared without regard to case; null for any other name.
const FILE_KIND* FileKindRowOfName(const char* name);
// The kind (OBJ_STL ... OBJ_SLC) of that row, or -1.
int FileKindOfName(const char* name);
// A part file name: last extension "prt", any letter case.
bool IsPartFileName(const char* name);
constexpr unsigned kPartFileModes = FK_EVERY_MODE;
// STL and SLC hold solids; the others layers of vectors (the Load menu keeps the two
// families apart).
inline bool IsSolidKind(int kind) { return kind == OBJ_STL || kind == OBJ_SLC; }
