// loadmnu.cpp - loading into a view window: the command line's window part and the
// Load menu.
#include "shell/loadmnu.h"

#include <cstdio>
#include <string>
#include <vector>

#include "base/machine.h"
#include "base/tkerrors.h"
#include "base/units.h"
#include "formats/sli.h"
#include "formats/sliced.h"
#include "partfiles/rprtfile.h"
#include "shell/viewdata.h"
#include "shell/viewwin.h"
#include "toolkit/filesel.h"
#include "toolkit/focus.h"
#include "toolkit/msgdlg.h"
#include "toolkit/toolkit.h"

// The table's menu ids are the view window's.
static_assert(MID_PARTSTL == 17 && MID_COMPSTL == 18 && MID_PARTSLI == 19 && MID_COMPSLI == 20 &&
                  MID_PARTBFF == 21 && MID_PARTVEC == 22 && MID_COMPSLC == 23,
              "document/filekinds.cpp names the Load menu's ids");


LOAD_OPTIONS ConfiguredLoadOptions() {
    LOAD_OPTIONS o{};
    o.snapToOrigin = viewConfig.snapToOrigin;
    for (int i = 0; i < 3; i++) o.snapOrigin[i] = viewConfig.snapOrigin[i];
    return o;
}

int LoadInto(VIEW_DATA* vd, int kind, WINDOW* progressParent, const char* name, const char* directory) {
    if (!vd) return 1;
    void* const before = vd->progressParent;
    vd->progressParent = progressParent;
    const LOAD_OPTIONS options = ConfiguredLoadOptions();
    const int r = DocLoadFile(vd, kind, directory, name, &options);
    vd->progressParent = before;
    return r;
}

// [SECTION] Files named on the command line
std::string SkippedFilesMessage(const std::vector<std::string>& skipped) {
    if (skipped.empty()) return "";
    // One line in a dialog: a long list is cut after a few names.
    const size_t shown = 4;
    std::string m = "Not a kind of file Kelmo loads, skipped: ";
    for (size_t i = 0; i < skipped.size() && i < shown; i++) m += (i ? ", " : "") + skipped[i];
    if (skipped.size() > shown) m += " and " + std::to_string(skipped.size() - shown) + " more";
    return m;
}

bool StartFileArgumentReadAhead(const std::vector<std::string>& files, DOC_PREPARE_FN prepare) {
    return DocStartReadAhead(files, ConfiguredLoadOptions(), prepare);
}

FILE_ARGS_RESULT LoadFileArguments(VIEW_DATA* vd, WINDOW* view, const std::vector<std::string>& files) {
    FILE_ARGS_RESULT r{0, {}};
    if (!vd) return r;
    DOC_LOAD_OPTIONS options{};
    options.load = ConfiguredLoadOptions();
    options.mode = FK_EVERY_MODE;
    void* const before = vd->progressParent;
    if (view) vd->progressParent = view;
    const DOC_LOAD_RESULT loaded = DocLoadFiles(vd, files, options);
    vd->progressParent = before;
    for (const std::string& s : loaded.skipped)
        fprintf(stderr, "%s: skipped, not a kind of file Kelmo loads\n", s.c_str());
    r.failed = loaded.failed;
    r.skipped = loaded.skipped;
    if (view && !r.skipped.empty())
        DoMessage(100, 100, view, SkippedFilesMessage(r.skipped).c_str());
    return r;
}

// [SECTION] The Load menu
// A part file names the machine it was prepared for; it becomes the configured one.
static void ApplyPartConfiguration(const PM_PART* part) {
    if (part->machineType) viewConfig.machineType = part->machineType;
}

static VIEW_DATA* ViewData(WINDOW* view) { return view ? static_cast<VIEW_DATA*>(view->userData) : nullptr; }

int LoadComponent(WINDOW* view, int kind, const char* name, const char* directory) {
    return LoadInto(ViewData(view), kind, view, name, directory);
}

namespace {
// The window part of a Load command: its file dialog's callback (the rest is the
// command's row of the table of file kinds).
struct LOAD_COMMAND {
    int code;
    TK_CALLBACK callback;
};
const LOAD_COMMAND kLoadCommands[] = {
    {MID_PARTSTL, CB_LoadPartSTL}, {MID_COMPSTL, CB_LoadCompSTL}, {MID_COMPSLC, CB_LoadCompSLC},
    {MID_PARTSLI, CB_LoadPartSLI}, {MID_COMPSLI, CB_LoadCompSLI}, {MID_PARTBFF, CB_LoadBFF},
    {MID_PARTVEC, CB_LoadVEC},
    // 3MF, OBJ and PLY (document/filekinds.cpp rows 24..26) load as STL components.
    {24, CB_LoadCompSTL}, {25, CB_LoadCompSTL}, {26, CB_LoadCompSTL},
};
}  // namespace

int MH_Load(int code, WINDOW*, TK_ITEM* item) {
    WINDOW* view = ViewOfItem(item);
    VIEW_DATA* vd = ViewData(view);
    const FILE_KIND* row = FileKindOfMenu(code);
    if (!vd || !row) return 1;
    for (const LOAD_COMMAND& c : kLoadCommands) {
        if (c.code != code) continue;
        // A command with a mix message keeps solids and layers apart.
        if (row->mixMessage && vd->objectCount > 0 &&
            IsSolidKind(vd->objects[0]->kind) != IsSolidKind(row->kind)) {
            DoMessage(100, 100, view, row->mixMessage);
            return 1;
        }
        int flags = FS_CLOSEONPICK | (row->multiple ? FS_MULTIPLE : 0);
        WINDOW* dlg = MakeFileSelection(view, 50, 50, row->dialogTitle, flags, c.callback, row->pattern, short(code));
        if (!dlg) return 1;
        FS_SetUser(dlg, view);
        AddRelWindow(view, dlg);
        MapWindow(dlg);
        PushEventFocus(dlg);
        return 0;
    }
    return 1;
}

static WINDOW* CallbackView(void* data) {
    TKFS_CALLBACK_DATA* cb = static_cast<TKFS_CALLBACK_DATA*>(data);
    return cb ? static_cast<WINDOW*>(cb->user) : nullptr;
}

// The selected names of a multiple-selection dialog (names of at most 80 characters).
static std::vector<std::string> SelectedNames(WINDOW* fileDialog) {
    std::vector<std::string> names;
    char name[81];
    while (GetNextFile(fileDialog, name, sizeof name) == 0) names.push_back(name);
    return names;
}

// Refuses a selection that would take the view past its object limit.
static bool TooMany(VIEW_DATA* vd, size_t n) {
    if (size_t(vd->objectCount) + n < size_t(DOC_MAX_OBJECTS)) return false;
    char detail[32];
    snprintf(detail, sizeof detail, " (%i Max)", DOC_MAX_OBJECTS - 1);
    errorFunc(ERR_VIEW_TOOMANY, detail, "loadmnu", __LINE__);
    return true;
}

// The selected files of a multiple selection of kind, each loaded from the dialog's
// folder. A failed file is skipped, unless stopOnFailure; a full view ends the load.
static int LoadSelection(WINDOW* fileDialog, void* data, int kind, bool stopOnFailure) {
    WINDOW* view = CallbackView(data);
    VIEW_DATA* vd = ViewData(view);
    if (!vd) return 1;
    std::vector<std::string> names = SelectedNames(fileDialog);
    if (TooMany(vd, names.size())) return 1;
    std::string dir = static_cast<TKFS_CALLBACK_DATA*>(data)->directory;
    for (const std::string& n : names) {
        if (LoadInto(vd, kind, view, n.c_str(), dir.c_str()) == 0) continue;
        if (stopOnFailure || vd->objectCount >= vd->objectCapacity - 1) break;
    }
    return 0;
}

int CB_LoadCompSTL(int, WINDOW* fileDialog, void* data) { return LoadSelection(fileDialog, data, OBJ_STL, false); }

int CB_LoadCompSLC(int, WINDOW* fileDialog, void* data) { return LoadSelection(fileDialog, data, OBJ_SLC, true); }

int CB_LoadCompSLI(int, WINDOW* fileDialog, void* data) {
    return LoadSelection(fileDialog, data, OBJ_SLI, false);
}

int CB_LoadBFF(int, WINDOW*, void* data) {
    TKFS_CALLBACK_DATA* cb = static_cast<TKFS_CALLBACK_DATA*>(data);
    LoadComponent(CallbackView(data), OBJ_BFF, cb->fileName, cb->directory);
    return 0;
}

int CB_LoadVEC(int, WINDOW*, void* data) {
    TKFS_CALLBACK_DATA* cb = static_cast<TKFS_CALLBACK_DATA*>(data);
    LoadComponent(CallbackView(data), OBJ_VEC, cb->fileName, cb->directory);
    return 0;
}

// A part file's components lie in the part file's folder.
int CB_LoadPartSTL(int, WINDOW*, void* data) {
    TKFS_CALLBACK_DATA* cb = static_cast<TKFS_CALLBACK_DATA*>(data);
    WINDOW* view = CallbackView(data);
    VIEW_DATA* vd = ViewData(view);
    if (!vd) return 1;
    const std::string dir = cb->directory ? cb->directory : "";
    PM_PART* part = ReadPartFile(DocJoinPath(dir, cb->fileName).c_str());
    if (!part) return 1;
    ApplyPartConfiguration(part);
    int colour = vd->objectCount % 13;  // one colour for all components of the part
    LOAD_OPTIONS options = ConfiguredLoadOptions();
    for (const auto& comp : part->components) {
        const std::string file = comp.name + ".stl";
        OBJ_HEADER* obj = DocReadFile(FileKindRow(OBJ_STL), DocJoinPath(dir, file).c_str(), file.c_str(),
                                      dir.c_str(), &options, view, nullptr);
        if (!obj) break;
        STL_OBJ* stl = AsSTL(obj);
        stl->color = colour;
        stl->number = vd->objectCount;
        AddViewObject(vd, obj);
    }
    FreePart(part);
    return 0;
}

int CB_LoadPartSLI(int, WINDOW*, void* data) {
    TKFS_CALLBACK_DATA* cb = static_cast<TKFS_CALLBACK_DATA*>(data);
    WINDOW* view = CallbackView(data);
    VIEW_DATA* vd = ViewData(view);
    if (!vd) return 1;
    const std::string dir = cb->directory ? cb->directory : "";
    PM_PART* part = ReadPartFile(DocJoinPath(dir, cb->fileName).c_str());
    if (!part) return 1;
    ApplyPartConfiguration(part);
    const char* units = part->units == "in" ? "in" : "mm";
    char unitName[4];
    snprintf(unitName, sizeof unitName, "%s", units);
    SetUnitTbl(units);
    SetDefaultUnit(unitName);
    for (const auto& comp : part->components) {
        SLI_OBJ* obj = NewSLIObj();
        if (!obj) {
            EMF_REPORT(ERR_VIEW_NOMEM, comp.name.c_str());
            break;
        }
        SetSlicedColors(&obj->head, vd->objectCount % 13);
        std::string file = comp.name + ".sli";
        SetObjectName(&obj->head, file.c_str());
        snprintf(obj->head.units, sizeof obj->head.units, "%s", units);
        if (LoadSLIObj(DocJoinPath(dir, file).c_str(), obj, view) != 0) {
            FreeObject(&obj->head);
            // A failed component ends the load; what was added stays in the view.
            FreePart(part);
            return 1;
        }
        obj->path = file;
        ResetSlicedMarks(&obj->head);
        AddViewObject(vd, &obj->head);
    }
    FreePart(part);
    return 0;
}
