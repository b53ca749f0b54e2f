// load.h - loading files into a document, without a window: one file of a kind, the
// files named on the command line, and the first of them read ahead on a thread of its
// own while a front end starts.
//
// Nothing here changes the working directory. A name on the command line is relative
// to the folder Kelmo was started in; a loaded object keeps its own folder (STL_OBJ and
// SLC_OBJ directory, absolute) and its file name without the folder (name, path), and
// whatever later resolves a name against the object uses that folder (DocObjectPath).
// Progress is shown under doc->progressParent. Reports go through the reporter; only
// front ends print.
// Depends on: document (the record), filekinds (kinds and readers), formats, base.
#pragma once

#include <string>
#include <vector>

#include "document/document.h"
#include "document/filekinds.h"

// One report raised while reading, kept to be shown later or elsewhere.
struct DOC_REPORT {
    int code;
    std::string text, source;
    int line;
};

// [SECTION] One file
// Reads path (as it is opened) with the reader of row into a new object named
// shownName (name and path fields) that keeps directory as its folder. With reports
// given, what the reading reports is kept there (a helper thread's reports, for the
// main thread to show); else it goes through the reporter when the reading ends. The
// object, or null; the further objects of a file that holds several go to more (named
// alike; freed when more is null).
OBJ_HEADER* DocReadFile(const FILE_KIND* row, const char* path, const char* shownName, const char* directory,
                        const LOAD_OPTIONS* options, void* progressParent, std::vector<DOC_REPORT>* reports,
                        std::vector<OBJ_HEADER*>* more = nullptr);
// Gives a read object its colour slot and number from the object count, appends it,
// and for the sliced kinds recomputes the layer range. 0, or 1 when the document is
// full (reported, object freed).
int DocAddLoaded(DOCUMENT* doc, OBJ_HEADER* obj);
// The file name in directory (absolute; "" for the working directory), of kind, read
// (by the row its extension names when that row is of kind, else kind's row) and
// added, every object it holds. 0 when an object was added, 1 when not (reported).
int DocLoadFile(DOCUMENT* doc, int kind, const char* directory, const char* name, const LOAD_OPTIONS* options);
// name joined to directory unless it is absolute or directory is empty.
std::string DocJoinPath(const std::string& directory, const std::string& name);
// Where name (a file name given for obj, as by Save As) lies: relative names are in
// the object's own folder.
std::string DocObjectPath(const OBJ_HEADER* obj, const char* name);

// [SECTION] Part files
// A part file names components whose files lie in its folder (directory): name +
// ".stl", or name + ".sli". It loads as the Load menu's PartSTL when its first
// component has an ".stl" file there, else as PartSLI: every component of that kind in
// the file's order, stopping at the first that fails. STL components share one colour
// slot; SLI components take the part's units. Reports go to reports (or the reporter
// when null). *kind (may be null) gets the components' kind. The objects added; failed
// is set when the part file or a component could not be read.
int DocLoadPartFile(DOCUMENT* doc, const char* path, const char* directory, const LOAD_OPTIONS* options,
                    std::vector<DOC_REPORT>* reports, int* kind, bool* failed);

// [SECTION] The command line
// A file argument as it is loaded: ".stl" added to a name without an extension.
struct DOC_FILE_ARG {
    std::string arg;        // as opened, relative to the starting folder
    std::string name;       // the last path element
    std::string directory;  // its folder, absolute ("" when it cannot be found)
    const FILE_KIND* row;   // by the name's extension; null for no kind Kelmo loads
    bool partFile;          // a part file (row null): DocLoadPartFile
};
DOC_FILE_ARG DocResolveFileArgument(const std::string& given);

struct DOC_LOAD_OPTIONS {
    LOAD_OPTIONS load;  // snapping of new STL and SLC objects
    unsigned mode;      // FK_ mode: a kind whose row lacks it is skipped
};

struct DOC_LOAD_FAILURE {
    std::string file;    // the argument as given
    std::string reason;  // the first report of its reading ("" when it said nothing)
};

struct DOC_LOAD_RESULT {
    int added;                              // objects added
    int failed;                             // arguments that gave no object, skipped ones included
    std::vector<DOC_LOAD_FAILURE> failures; // files of a kind Kelmo loads that gave no object
    std::vector<std::string> skipped;       // arguments of no kind Kelmo loads (in this mode), as given
};
// Loads every file argument into doc, in order. The first one is taken from the
// read-ahead when it was started for it (its progress shown meanwhile, with Cancel).
DOC_LOAD_RESULT DocLoadFiles(DOCUMENT* doc, const std::vector<std::string>& files, const DOC_LOAD_OPTIONS& options);

// [SECTION] Read-ahead
// Starts reading the first file argument on a thread of its own when its kind may be
// read ahead and the file exists (the window and the graphics open meanwhile);
// DocLoadFiles takes the object from there, with any reports the reading raised. True
// when the reading started. prepare (may be null) is then called on that thread for
// each object the file gave, before it is handed over: what the front end would
// otherwise build for it after taking it (the viewer: its outline edges).
typedef void (*DOC_PREPARE_FN)(const OBJ_HEADER* obj);
bool DocStartReadAhead(const std::vector<std::string>& files, const LOAD_OPTIONS& options,
                       DOC_PREPARE_FN prepare = nullptr);
