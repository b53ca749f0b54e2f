// loadmnu.cpp - the loaders behind the command line.
#include "shell/loadmnu.h"

#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <system_error>
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "formats/bff.h"
#include "formats/byteorder.h"
#include "toolkit/filesel.h"
#include "toolkit/focus.h"
#include "toolkit/msgdlg.h"
#include "partfiles/rprtfile.h"
#include "base/machine.h"
#include "base/progress.h"
#include "base/tkerrors.h"
#include "toolkit/toolkit.h"
#include "base/units.h"
#include "shell/viewwin.h"
#include "formats/slc.h"
#include "formats/sli.h"
#include "formats/sliced.h"
#include "formats/stlobj.h"
#include "formats/vec.h"
#include "shell/viewdata.h"

static void Loaded(WINDOW* view, int kind);
static void Redraw(WINDOW* view);

LOAD_OPTIONS ConfiguredLoadOptions() {
    LOAD_OPTIONS o{};
    o.snapToOrigin = viewConfig.snapToOrigin;
    for (int i = 0; i < 3; i++) o.snapOrigin[i] = viewConfig.snapOrigin[i];
    return o;
}

// A loaded STL object into vd with its colours: 1, or 0 when the view is full.
static int AddSTLObject(VIEW_DATA* vd, STL_OBJ* obj) {
    SetSTLColors(vd, obj);
    return AddViewObject(vd, &obj->head) == 0 ? 1 : 0;
}

int LoadSTLInto(VIEW_DATA* vd, WINDOW* progressParent, const char* path, const char* directory) {
    LOAD_OPTIONS options = ConfiguredLoadOptions();
    STL_OBJ* obj = LoadSTLobject(progressParent, path, directory, &options);
    return obj ? AddSTLObject(vd, obj) : 0;
}

// A single sliced file: colour slots from the object count, the reader, a cleared
// mark per entry, then into the view with the layer bounds recomputed.
template <typename OBJ, typename READ>
static int LoadSlicedInto(VIEW_DATA* vd, OBJ* obj, const char* path, READ read) {
    if (!obj) {
        EMF_REPORT(ERR_VIEW_NOMEM, path);
        return 0;
    }
    SetSlicedColors(&obj->head, vd->objectCount % 13);
    SetObjectName(&obj->head, path);
    if (read(obj) != 0) {
        FreeObject(&obj->head);
        return 0;
    }
    ResetSlicedMarks(&obj->head);
    if (AddViewObject(vd, &obj->head) != 0) return 0;
    DocUpdateLayerBounds(vd);
    return 1;
}

int LoadSLCInto(VIEW_DATA* vd, WINDOW* progressParent, const char* path, const char* directory) {
    SLC_OBJ* obj = NewSLCObj();
    if (obj) obj->directory = directory ? directory : "";
    LOAD_OPTIONS options = ConfiguredLoadOptions();
    return LoadSlicedInto(vd, obj, path,
                          [&](SLC_OBJ* o) { return LoadSLCObj(path, o, progressParent, &options); });
}

int LoadSLIInto(VIEW_DATA* vd, WINDOW* progressParent, const char* path) {
    return LoadSlicedInto(vd, NewSLIObj(), path, [&](SLI_OBJ* o) { return LoadSLIObj(path, o, progressParent); });
}

int LoadVECInto(VIEW_DATA* vd, WINDOW* progressParent, const char* path) {
    return LoadSlicedInto(vd, NewVECObj(), path, [&](VEC_OBJ* o) { return LoadVECObj(path, o, progressParent); });
}

int LoadBFFInto(VIEW_DATA* vd, WINDOW* progressParent, const char* path) {
    return LoadSlicedInto(vd, NewBFFObj(), path, [&](BFF_OBJ* o) { return LoadBFFObj(path, o, progressParent); });
}

int LoadInto(VIEW_DATA* vd, int kind, WINDOW* progressParent, const char* path, const char* directory) {
    switch (kind) {
    case OBJ_STL: return LoadSTLInto(vd, progressParent, path, directory);
    case OBJ_SLC: return LoadSLCInto(vd, progressParent, path, directory);
    case OBJ_SLI: return LoadSLIInto(vd, progressParent, path);
    case OBJ_VEC: return LoadVECInto(vd, progressParent, path);
    case OBJ_BFF: return LoadBFFInto(vd, progressParent, path);
    default: return 0;
    }
}

// [SECTION] Files named on the command line
int FileKindOfName(const char* name) {
    static const struct {
        const char* ext;
        int kind;
    } kinds[] = {
        {".stl", OBJ_STL}, {".slc", OBJ_SLC}, {".sli", OBJ_SLI}, {".vec", OBJ_VEC}, {".v", OBJ_VEC}, {".bff", OBJ_BFF},
    };
    for (const auto& k : kinds)
        if (HasFileExtension(name, k.ext)) return k.kind;
    return -1;
}

std::string SkippedFilesMessage(const std::vector<std::string>& skipped) {
    if (skipped.empty()) return "";
    // One line in a dialog: a long list is cut after a few names.
    const size_t shown = 4;
    std::string m = "Not a kind of file Kelmo loads, skipped: ";
    for (size_t i = 0; i < skipped.size() && i < shown; i++) m += (i ? ", " : "") + skipped[i];
    if (skipped.size() > shown) m += " and " + std::to_string(skipped.size() - shown) + " more";
    return m;
}

namespace {
// A file argument as the loaders take it: ".stl" added to a name without an
// extension, the directory part split off.
struct FILE_ARG {
    std::string arg;   // with ".stl" added where it had no extension
    std::string name;  // the last path element
    std::string dir;   // the directory part ("" when none)
    int kind;          // FileKindOfName of name
};

FILE_ARG ResolveFileArgument(const std::string& given) {
    FILE_ARG a{given, "", "", -1};
    size_t slash = a.arg.rfind('/');
    a.name = slash == std::string::npos ? a.arg : a.arg.substr(slash + 1);
    if (FileExtensionOf(a.name.c_str()).empty() && (a.name.empty() || a.name.back() != '.')) {
        a.arg += ".stl";
        a.name += ".stl";
    }
    if (slash != std::string::npos) a.dir = slash == 0 ? "/" : a.arg.substr(0, slash);
    a.kind = FileKindOfName(a.name.c_str());
    return a;
}

struct REPORT {
    int code;
    std::string text, source;
    int line;
};

// What the reading thread's progress calls leave for the thread that shows them.
struct SHARED_PROGRESS {
    std::mutex lock;
    bool opened = false;
    std::string title;
    long lo = 0, hi = 0;
    int cancelAllowed = 0;
    std::atomic<long> value{0};
    std::atomic<int> cancel{0};
};

struct READ_AHEAD {
    std::string given;       // the argument it was started for
    std::string directory;   // where the file lies, as getcwd names it there
    std::string path, name;  // the file as the thread opens it, and as the user named it
    std::thread thread;
    std::atomic<int> done{0};
    STL_OBJ* obj = nullptr;  // the loaded object, once the thread is joined
    std::vector<REPORT> reports;
    SHARED_PROGRESS progress;
    // A program that ends before it took the object (its window did not open) stops
    // the reading and lets it end first.
    ~READ_AHEAD() {
        progress.cancel = 1;
        if (thread.joinable()) thread.join();
    }
};
READ_AHEAD readAhead;
thread_local std::vector<REPORT>* reportsHere = nullptr;

void CollectReport(int code, const char* text, const char* file, int line) {
    if (reportsHere) reportsHere->push_back({code, text ? text : "", file ? file : "", line});
}

// The reading thread's progress hook: the one dialog it would open is described in
// readAhead.progress, for the main thread to show.
const PROGRESS_HOOK kSharedProgress = {
    [](WINDOW*, int, int, const char* title, long lo, long hi, int cancelAllowed) -> void* {
        SHARED_PROGRESS& p = readAhead.progress;
        std::lock_guard<std::mutex> hold(p.lock);
        p.title = title ? title : "";
        // "Reading <file>" names the file as a load in its folder does.
        const size_t at = p.title.find(readAhead.path);
        if (at != std::string::npos) p.title.replace(at, readAhead.path.size(), readAhead.name);
        p.lo = lo, p.hi = hi, p.cancelAllowed = cancelAllowed, p.opened = true;
        return &p;
    },
    [](void*, long lo, long hi) {
        SHARED_PROGRESS& p = readAhead.progress;
        std::lock_guard<std::mutex> hold(p.lock);
        p.lo = lo, p.hi = hi;
    },
    [](void*, long value) { readAhead.progress.value = value; },
    [](void*) { return readAhead.progress.cancel.load(); },
    [](void*) {},
};

// Waits for the reading thread; with a view, its progress is shown meanwhile in the
// usual dialog, whose Cancel stops the reading.
void WaitForReadAhead(WINDOW* view) {
    PROGRESS* shown = nullptr;
    SHARED_PROGRESS& p = readAhead.progress;
    while (!readAhead.done.load(std::memory_order_acquire)) {
        if (view) {
            std::unique_lock<std::mutex> hold(p.lock);
            if (p.opened) {
                const std::string title = p.title;
                const long lo = p.lo, hi = p.hi;
                const int cancelAllowed = p.cancelAllowed;
                hold.unlock();
                if (!shown) shown = ProgressOpen(view, 200, 100, title.c_str(), lo, hi, cancelAllowed);
                ProgressSetRange(shown, lo, hi);
                ProgressSet(shown, p.value.load());
                if (ProgressCancelled(shown)) p.cancel = 1;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ProgressClose(shown);
    readAhead.thread.join();
}

// The object read ahead for the argument given, or null (and its reports shown
// through the main thread's reporter) when it failed or was cancelled; false when
// nothing was read ahead for it.
bool TakeReadAhead(const std::string& given, WINDOW* view, STL_OBJ** obj) {
    if (!readAhead.thread.joinable() || readAhead.given != given) return false;
    WaitForReadAhead(view);
    *obj = readAhead.obj;
    readAhead.obj = nullptr;
    for (const REPORT& r : readAhead.reports) errorFunc(r.code, r.text.c_str(), r.source.c_str(), r.line);
    readAhead.reports.clear();
    return true;
}
}  // namespace

bool StartFileArgumentReadAhead(const std::vector<std::string>& files) {
    if (files.empty() || readAhead.thread.joinable()) return false;
    const FILE_ARG a = ResolveFileArgument(files[0]);
    if (a.kind != OBJ_STL) return false;
    // The directory as LoadFileArguments finds it after changing into it.
    char where[PATH_MAX];
    if (a.dir.empty() ? !getcwd(where, sizeof where) : !realpath(a.dir.c_str(), where)) return false;
    const std::string path = std::string(where) + "/" + a.name;
    struct stat st;
    if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    readAhead.given = files[0];
    readAhead.directory = where;
    readAhead.path = path;
    readAhead.name = a.name;
    readAhead.done = 0;
    const LOAD_OPTIONS options = ConfiguredLoadOptions();
    try {
        readAhead.thread = std::thread([options] {
            reportsHere = &readAhead.reports;
            EMF_SetThreadErrorHandler(CollectReport);
            SetThreadProgressHook(&kSharedProgress);
            // The loader opens its progress only with a parent; the hook above never
            // looks at it.
            WINDOW* parent = reinterpret_cast<WINDOW*>(&readAhead);
            STL_OBJ* obj = LoadSTLobject(parent, readAhead.path.c_str(), readAhead.directory.c_str(), &options);
            if (obj) {  // named as the loader names a file it opened in its folder
                SetObjectName(&obj->head, readAhead.name.c_str());
                obj->path = readAhead.name;
            }
            readAhead.obj = obj;
            SetThreadProgressHook(nullptr);
            EMF_SetThreadErrorHandler(nullptr);
            reportsHere = nullptr;
            readAhead.done.store(1, std::memory_order_release);
        });
    } catch (const std::system_error&) {
        readAhead.given.clear();  // no thread: the file loads as any other
        return false;
    }
    return true;
}

FILE_ARGS_RESULT LoadFileArguments(VIEW_DATA* vd, WINDOW* view, const std::vector<std::string>& files) {
    FILE_ARGS_RESULT r{0, {}};
    if (!vd) return r;
    for (size_t i = 0; i < files.size(); i++) {
        const std::string& given = files[i];
        const FILE_ARG a = ResolveFileArgument(given);
        std::string name = a.name;
        if (a.kind < 0) {
            fprintf(stderr, "%s: skipped, not a kind of file Kelmo loads\n", given.c_str());
            r.skipped.push_back(given);
            r.failed++;
            continue;
        }
        // Without its directory the name could open a file of that name here: the
        // loader gets the whole argument then, and names it when it fails.
        if (!a.dir.empty() && chdir(a.dir.c_str()) != 0) {
            perror(a.dir.c_str());
            name = a.arg;
        }
        char cwd[513];
        if (!getcwd(cwd, sizeof cwd)) cwd[0] = 0;
        int before = vd->objectCount;
        STL_OBJ* ahead = nullptr;
        if (i == 0 && TakeReadAhead(given, view, &ahead)) {
            if (ahead && AddSTLObject(vd, ahead) && view) Loaded(view, OBJ_STL);
            if (view) Redraw(view);
        } else if (view) {
            LoadComponent(view, a.kind, name.c_str(), cwd);
        } else {
            LoadInto(vd, a.kind, nullptr, name.c_str(), cwd);
        }
        if (vd->objectCount == before) r.failed++;
    }
    if (view && !r.skipped.empty())
        DoMessageDlg(100, 100, view, SkippedFilesMessage(r.skipped).c_str(), "Continue", nullptr, nullptr, nullptr);
    return r;
}

// [SECTION] The Load menu
// A part file names the machine it was prepared for; it becomes the configured one.
static void ApplyPartConfiguration(const PM_PART* part) {
    if (part->machineType) viewConfig.machineType = part->machineType;
}

static VIEW_DATA* ViewData(WINDOW* view) { return view ? static_cast<VIEW_DATA*>(view->userData) : nullptr; }

static void Redraw(WINDOW* view) {
    if (view && view->visRects) DrawWindow(view, 1, view->visRects);
}

// After objects of kind were added: menus, dialogs, layer bounds, picture.
static void Loaded(WINDOW* view, int kind) {
    VIEW_DATA* vd = ViewData(view);
    if (!vd) return;
    if (kind != OBJ_STL) DocUpdateLayerBounds(vd);
    EnableViewMenus(view, kind);
}

int LoadComponent(WINDOW* view, int kind, const char* path, const char* directory) {
    if (LoadInto(ViewData(view), kind, view, path, directory)) Loaded(view, kind);
    Redraw(view);
    return 0;
}

namespace {
struct LOAD_COMMAND {
    int code;
    const char* title;
    const char* pattern;
    bool multiple;
    bool refuseLayered;  // refused when the first object is VEC, SLI or BFF
    bool refuseSolid;    // refused when the first object is STL or SLC
    const char* message;
    TK_CALLBACK callback;
};
const LOAD_COMMAND kLoadCommands[] = {
    {MID_PARTSTL, "Select Part to View", "*.prt", false, false, false, nullptr, CB_LoadPartSTL},
    {MID_COMPSTL, "Select Component to View", "*.stl", true, true, false,
     "Cannot Mix STL files with SLI, VEC, or BFF files", CB_LoadCompSTL},
    {MID_COMPSLC, "Select Component to View", "*.slc", true, true, false,
     "Cannot Mix STL files with SLI, VEC, or BFF files", CB_LoadCompSLC},
    {MID_PARTSLI, "Select Part to View", "*.prt", false, false, true,
     "Cannot Mix SLI files with STL or SLC files", CB_LoadPartSLI},
    {MID_COMPSLI, "Select Component SLI to View", "*.sli", true, false, true,
     "Cannot Mix SLI files with STL or SLC files", CB_LoadCompSLI},
    {MID_PARTBFF, "Select a BFF to View", "*.bff", false, false, true,
     "Cannot Mix BFF files with STL or SLC files", CB_LoadBFF},
    {MID_PARTVEC, "Select a Vector file to View", "*.v", false, false, true,
     "Cannot Mix Vector files with STL or SLC files", CB_LoadVEC},
};
}  // namespace

int MH_Load(int code, WINDOW*, TK_ITEM* item) {
    WINDOW* view = ViewOfItem(item);
    VIEW_DATA* vd = ViewData(view);
    if (!vd) return 1;
    for (const LOAD_COMMAND& c : kLoadCommands) {
        if (c.code != code) continue;
        if (vd->objectCount > 0) {
            int first = vd->objects[0]->kind;
            bool solid = first == OBJ_STL || first == OBJ_SLC;
            if ((c.refuseLayered && !solid) || (c.refuseSolid && solid)) {
                DoMessageDlg(100, 100, view, c.message, "Continue", nullptr, nullptr, nullptr);
                return 1;
            }
        }
        int flags = FS_CLOSEONPICK | (c.multiple ? FS_MULTIPLE : 0);
        WINDOW* dlg = MakeFileSelection(view, 50, 50, c.title, flags, c.callback, c.pattern, short(code));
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

// The selected files of a multiple selection, each loaded by loadOne (1 when an
// object was added). A failed file is skipped, unless stopOnFailure; a full view
// ends the load. Menus and dialogs follow after every object (enableEach) or once.
template <typename LOAD_ONE>
static int LoadSelection(WINDOW* fileDialog, void* data, int kind, bool stopOnFailure, bool enableEach,
                         LOAD_ONE loadOne) {
    WINDOW* view = CallbackView(data);
    VIEW_DATA* vd = ViewData(view);
    if (!vd) return 1;
    std::vector<std::string> names = SelectedNames(fileDialog);
    if (TooMany(vd, names.size())) return 1;
    std::string dir = static_cast<TKFS_CALLBACK_DATA*>(data)->directory;
    bool any = false;
    for (const std::string& n : names) {
        if (loadOne(vd, view, n.c_str(), dir.c_str())) {
            any = true;
            if (enableEach) Loaded(view, kind);
            continue;
        }
        if (stopOnFailure || vd->objectCount >= vd->objectCapacity - 1) break;
    }
    if (any && !enableEach) Loaded(view, kind);
    Redraw(view);
    return 0;
}

int CB_LoadCompSTL(int, WINDOW* fileDialog, void* data) {
    return LoadSelection(fileDialog, data, OBJ_STL, false, true, LoadSTLInto);
}

int CB_LoadCompSLC(int, WINDOW* fileDialog, void* data) {
    return LoadSelection(fileDialog, data, OBJ_SLC, true, true, LoadSLCInto);
}

int CB_LoadCompSLI(int, WINDOW* fileDialog, void* data) {
    return LoadSelection(fileDialog, data, OBJ_SLI, false, false,
                         [](VIEW_DATA* vd, WINDOW* view, const char* name, const char*) {
                             return LoadSLIInto(vd, view, name);
                         });
}

int CB_LoadBFF(int, WINDOW*, void* data) {
    TKFS_CALLBACK_DATA* cb = static_cast<TKFS_CALLBACK_DATA*>(data);
    return LoadComponent(CallbackView(data), OBJ_BFF, cb->fileName, nullptr);
}

int CB_LoadVEC(int, WINDOW*, void* data) {
    TKFS_CALLBACK_DATA* cb = static_cast<TKFS_CALLBACK_DATA*>(data);
    return LoadComponent(CallbackView(data), OBJ_VEC, cb->fileName, nullptr);
}

int CB_LoadPartSTL(int, WINDOW*, void* data) {
    TKFS_CALLBACK_DATA* cb = static_cast<TKFS_CALLBACK_DATA*>(data);
    WINDOW* view = CallbackView(data);
    VIEW_DATA* vd = ViewData(view);
    if (!vd) return 1;
    PM_PART* part = ReadPartFile(cb->fileName);
    if (!part) return 1;
    ApplyPartConfiguration(part);
    std::string dir = cb->directory;
    int colour = vd->objectCount % 13;  // one colour for all components of the part
    bool any = false;
    LOAD_OPTIONS options = ConfiguredLoadOptions();
    for (const auto& comp : part->components) {
        std::string file = comp.name + ".stl";
        STL_OBJ* obj = LoadSTLobject(view, file.c_str(), dir.c_str(), &options);
        if (!obj) break;
        obj->color = colour;
        obj->number = vd->objectCount;
        if (AddViewObject(vd, &obj->head) == 0) any = true;
    }
    FreePart(part);
    if (any) Loaded(view, OBJ_STL);
    Redraw(view);
    return 0;
}

int CB_LoadPartSLI(int, WINDOW*, void* data) {
    TKFS_CALLBACK_DATA* cb = static_cast<TKFS_CALLBACK_DATA*>(data);
    WINDOW* view = CallbackView(data);
    VIEW_DATA* vd = ViewData(view);
    if (!vd) return 1;
    PM_PART* part = ReadPartFile(cb->fileName);
    if (!part) return 1;
    ApplyPartConfiguration(part);
    const char* units = part->units == "in" ? "in" : "mm";
    char unitName[4];
    snprintf(unitName, sizeof unitName, "%s", units);
    SetUnitTbl(units);
    SetDefaultUnit(unitName);
    bool any = false;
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
        if (LoadSLIObj(file.c_str(), obj, view) != 0) {
            FreeObject(&obj->head);
            // A failed component ends the load; what was added stays in the view.
            FreePart(part);
            if (any) Loaded(view, OBJ_SLI);
            Redraw(view);
            return 1;
        }
        ResetSlicedMarks(&obj->head);
        if (AddViewObject(vd, &obj->head) == 0) any = true;
    }
    FreePart(part);
    DocUpdateLayerBounds(vd);
    if (any) Loaded(view, OBJ_SLI);
    Redraw(view);
    return 0;
}
