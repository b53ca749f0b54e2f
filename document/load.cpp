// load.cpp - loading files into a document: one file, the command line, the read-ahead.
#include "document/load.h"

#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <system_error>
#include <thread>

#include "base/progress.h"
#include "base/tkerrors.h"
#include "formats/byteorder.h"
#include "formats/sliced.h"
#include "partfiles/rprtfile.h"

// [SECTION] Names and folders
std::string DocJoinPath(const std::string& directory, const std::string& name) {
    // For example, "/data" and "a.stl" give "/data/a.stl"; "/data/" and "a.stl" give the same;
    // "/x/a.stl" is returned unchanged whatever the directory.
    if (directory.empty() || name.empty() || name[0] == '/') return name;
    return directory.back() == '/' ? directory + name : directory + "/" + name;
}

// Only STL and SLC objects keep a folder. For the other kinds DocObjectPath returns the name
// unchanged, so it stays relative to the working directory.
static std::string ObjectDirectory(const OBJ_HEADER* obj) {
    if (obj->kind == OBJ_STL) return AsSTL(obj)->directory;
    if (obj->kind == OBJ_SLC) return AsSLC(obj)->directory;
    return "";
}

std::string DocObjectPath(const OBJ_HEADER* obj, const char* name) {
    // A null name gives "". A null object gives the name unchanged.
    return obj && name ? DocJoinPath(ObjectDirectory(obj), name) : std::string(name ? name : "");
}

static std::string WorkingDirectory() {
    char buf[PATH_MAX];
    // If getcwd fails the result is "". DocLoadFile then passes that as the folder, and
    // DocResolveFileArgument leaves the directory unfound.
    return getcwd(buf, sizeof buf) ? std::string(buf) : std::string();
}

// The name and the file name an object keeps: the file without its folder.
static void NameObject(OBJ_HEADER* obj, const char* shownName) {
    // Every kind gets the object name; only the five kinds listed also keep it in their path
    // field.
    SetObjectName(obj, shownName);
    switch (obj->kind) {
    case OBJ_STL: AsSTL(obj)->path = shownName; break;
    case OBJ_SLC: AsSLC(obj)->path = shownName; break;
    case OBJ_SLI: AsSLI(obj)->path = shownName; break;
    case OBJ_VEC: AsVEC(obj)->path = shownName; break;
    case OBJ_BFF: AsBFF(obj)->path = shownName; break;
    default: break;
    }
}

// [SECTION] One file
namespace {
// Each thread has its own pointer. The read-ahead thread's reports therefore go to its own list,
// never to the main thread's. CollectReport drops a report when no list is set.
thread_local std::vector<DOC_REPORT>* reportsHere = nullptr;

void CollectReport(int code, const char* text, const char* file, int line) {
    if (reportsHere) reportsHere->push_back({code, text ? text : "", file ? file : "", line});
}

void Replay(const std::vector<DOC_REPORT>& reports) {
    for (const DOC_REPORT& r : reports) EMF_Raise(r.code, r.text.c_str(), r.source.c_str(), r.line);
}

// Only the first report counts: the code's looked-up text, then ": " and the report's own text.
// For example, lookup text "X" with text "Y" gives "X: Y", and with an empty text it gives "X".
std::string Reason(const std::vector<DOC_REPORT>& reports) {
    if (reports.empty()) return "";
    const DOC_REPORT& r = reports.front();
    const char* what = EMF_LookupText(r.code);
    std::string s = what ? what : "";
    if (!r.text.empty()) s += (s.empty() ? "" : ": ") + r.text;
    return s;
}
}  // namespace

OBJ_HEADER* DocReadFile(const FILE_KIND* row, const char* path, const char* shownName, const char* directory,
                        const LOAD_OPTIONS* options, void* progressParent, std::vector<DOC_REPORT>* reports,
                        std::vector<OBJ_HEADER*>* more) {
    if (!row || !row->read || !path) return nullptr;
    // Only objects that this reading appends to more are named; any already in the vector are left
    // alone.
    const size_t firstMore = more ? more->size() : 0;
    std::vector<DOC_REPORT> here;
    // The enclosing list is saved and restored, so a nested reading (a part file's components)
    // hands collection back to its caller. The handler goes back to the default (null) only when
    // no outer list exists.
    std::vector<DOC_REPORT>* const outer = reportsHere;
    reportsHere = reports ? reports : &here;
    EMF_SetThreadErrorHandler(CollectReport);
    // A null directory reaches the reader as "".
    OBJ_HEADER* obj = row->read(path, directory ? directory : "", options, progressParent, more);
    if (obj) NameObject(obj, shownName ? shownName : path);
    for (size_t i = firstMore; more && i < more->size(); i++) NameObject((*more)[i], shownName ? shownName : path);
    reportsHere = outer;
    EMF_SetThreadErrorHandler(outer ? CollectReport : nullptr);
    // Without a caller's list, the collected reports are raised again only after the handler is
    // restored, so they reach the ordinary reporter.
    if (!reports) Replay(here);
    return obj;
}

int DocAddLoaded(DOCUMENT* doc, OBJ_HEADER* obj) {
    if (!doc || !obj) return 1;
    // The colour slot cycles through 13 values by position in the document: the 14th object (count
    // 13) gets slot 0. STL objects also take their number from the count.
    const int colour = doc->objectCount % 13;
    if (obj->kind == OBJ_STL) {
        STL_OBJ* s = AsSTL(obj);
        s->color = colour;
        s->number = doc->objectCount;
    } else {
        SetSlicedColors(obj, colour);
    }
    return DocAddObject(doc, obj);
}

int DocLoadFile(DOCUMENT* doc, int kind, const char* directory, const char* name, const LOAD_OPTIONS* options) {
    const std::string dir = directory ? directory : "";
    const std::string path = DocJoinPath(dir, name ? name : "");
    const FILE_KIND* row = FileKindRowOfName(name);
    // The row named by the extension is used only when its kind is the one asked for. Otherwise
    // kind's own reader reads the file, whatever its extension.
    if (!row || row->kind != kind) row = FileKindRow(kind);
    std::vector<OBJ_HEADER*> more;
    // With no directory given, the working directory becomes the object's folder. The temporary
    // string lives until this statement ends, which covers the whole call.
    OBJ_HEADER* obj = DocReadFile(row, path.c_str(), name, dir.empty() ? WorkingDirectory().c_str() : dir.c_str(),
                                  options, doc ? doc->progressParent : nullptr, nullptr, &more);
    if (!obj) return 1;
    int r = DocAddLoaded(doc, obj);
    // Once an add fails (the document is full), each remaining object is freed instead of added,
    // and the nonzero result is kept.
    for (OBJ_HEADER* o : more)
        if (r == 0) r = DocAddLoaded(doc, o);
        else FreeObject(o);
    return r;
}

// [SECTION] Part files
static bool IsRegularFile(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

int DocLoadPartFile(DOCUMENT* doc, const char* path, const char* directory, const LOAD_OPTIONS* options,
                    std::vector<DOC_REPORT>* reports, int* kind, bool* failed) {
    // failed is set first, so every early return reports failure.
    if (failed) *failed = true;
    if (!doc || !path) return 0;
    std::vector<DOC_REPORT> here;
    std::vector<DOC_REPORT>* const outer = reportsHere;
    reportsHere = reports ? reports : &here;
    EMF_SetThreadErrorHandler(CollectReport);
    PM_PART* part = ReadPartFile(path);
    reportsHere = outer;
    EMF_SetThreadErrorHandler(outer ? CollectReport : nullptr);
    if (!reports) Replay(here);
    if (!part) return 0;

    const std::string dir = directory ? directory : "";
    // The kind is chosen from the first component alone. If its ".stl" exists as a regular file,
    // every component is read as STL; otherwise every one is read as SLI. For example, components
    // "a" and "b" with a.stl present are read as a.stl and b.stl.
    const int k = !part->components.empty() && IsRegularFile(DocJoinPath(dir, part->components[0].name + ".stl"))
                      ? OBJ_STL
                      : OBJ_SLI;
    if (kind) *kind = k;
    const char* ext = k == OBJ_STL ? ".stl" : ".sli";
    // Any unit other than "in" is taken as "mm".
    const char* units = part->units == "in" ? "in" : "mm";
    const int colour = doc->objectCount % 13;  // STL: one colour for all components of the part
    int added = 0;
    bool ok = true;
    for (const auto& comp : part->components) {
        const std::string file = comp.name + ext;
        OBJ_HEADER* obj = DocReadFile(FileKindRow(k), DocJoinPath(dir, file).c_str(), file.c_str(), dir.c_str(),
                                      options, doc->progressParent, reports);
        if (!obj) {
            ok = false;
            break;
        }
        if (k == OBJ_SLI) snprintf(obj->units, sizeof obj->units, "%s", units);
        const int before = doc->objectCount;
        DocAddLoaded(doc, obj);
        // The object count is compared instead of DocAddLoaded's result; an unchanged count means
        // the document was full, and loading stops.
        if (doc->objectCount == before) {
            ok = false;
            break;
        }
        if (k == OBJ_STL) AsSTL(obj)->color = colour;
        added++;
    }
    FreePart(part);
    // An empty part file, which adds nothing, also counts as failed.
    if (failed) *failed = !ok || added == 0;
    return added;
}

// [SECTION] The command line
DOC_FILE_ARG DocResolveFileArgument(const std::string& given) {
    DOC_FILE_ARG a{given, "", "", nullptr, false};
    const size_t slash = a.arg.rfind('/');
    a.name = slash == std::string::npos ? a.arg : a.arg.substr(slash + 1);
    // ".stl" is appended only when the name has no extension and does not end in '.'. For example,
    // "models/cube" becomes arg "models/cube.stl" with name "cube.stl", while "cube." is left as
    // it is.
    if (FileExtensionOf(a.name.c_str()).empty() && (a.name.empty() || a.name.back() != '.')) {
        a.arg += ".stl";
        a.name += ".stl";
    }
    a.row = FileKindRowOfName(a.name.c_str());
    // Only a name that matches no row can be a part file.
    a.partFile = !a.row && IsPartFileName(a.name.c_str());
    if (slash == std::string::npos) {
        a.directory = WorkingDirectory();
    } else {
        // A slash at position 0 means the root folder. realpath makes the folder absolute; if it
        // fails, directory stays "" and the reader names the whole argument.
        const std::string dir = slash == 0 ? "/" : a.arg.substr(0, slash);
        char where[PATH_MAX];
        if (realpath(dir.c_str(), where)) a.directory = where;
    }
    return a;
}

namespace {
// What the reading thread's progress calls leave for the thread that shows them.
struct SHARED_PROGRESS {
    // The lock guards opened, title, lo, hi and cancelAllowed. value and cancel are atomics, so
    // they are read and written without it.
    std::mutex lock;
    bool opened = false;
    std::string title;
    long lo = 0, hi = 0;
    int cancelAllowed = 0;
    std::atomic<long> value{0};
    std::atomic<int> cancel{0};
};

struct READ_AHEAD {
    std::string given;  // the argument it was started for
    DOC_FILE_ARG arg;
    std::thread thread;
    std::atomic<int> done{0};
    OBJ_HEADER* obj = nullptr;  // the loaded object, once the thread is joined
    std::vector<OBJ_HEADER*> more;  // the file's further objects
    std::vector<DOC_REPORT> reports;
    SHARED_PROGRESS progress;
    // A program that ends before it took the object (its window did not open) stops
    // the reading and lets it end first.
    ~READ_AHEAD() {
        progress.cancel = 1;
        if (thread.joinable()) thread.join();
        for (OBJ_HEADER* o : more) FreeObject(o);
    }
};
// There is a single read-ahead per program. Its destructor runs at exit and cancels any reading
// still in progress.
READ_AHEAD readAhead;

// The reading thread's progress hook: the one dialog it would open is described in
// readAhead.progress, for the main thread to show.
const PROGRESS_HOOK kSharedProgress = {
    [](WINDOW*, int, int, const char* title, long lo, long hi, int cancelAllowed) -> void* {
        // The open call records only its arguments and returns the shared record as its handle. A
        // later open overwrites the earlier description.
        SHARED_PROGRESS& p = readAhead.progress;
        std::lock_guard<std::mutex> hold(p.lock);
        p.title = title ? title : "";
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

// Waits for the reading thread; with a progress parent, its progress is shown
// meanwhile in the usual dialog, whose Cancel stops the reading.
void WaitForReadAhead(void* progressParent) {
    PROGRESS* shown = nullptr;
    SHARED_PROGRESS& p = readAhead.progress;
    // Polls every 5 ms. The dialog is opened the first time the reader has described one; after
    // that only its range and value are updated. Cancel sets the flag that the reader polls
    // through the hook.
    while (!readAhead.done.load(std::memory_order_acquire)) {
        if (progressParent) {
            std::unique_lock<std::mutex> hold(p.lock);
            if (p.opened) {
                const std::string title = p.title;
                const long lo = p.lo, hi = p.hi;
                const int cancelAllowed = p.cancelAllowed;
                hold.unlock();
                if (!shown)
                    shown = ProgressOpen(static_cast<WINDOW*>(progressParent), 200, 100, title.c_str(), lo, hi,
                                         cancelAllowed);
                ProgressSetRange(shown, lo, hi);
                ProgressSet(shown, p.value.load());
                if (ProgressCancelled(shown)) p.cancel = 1;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ProgressClose(shown);
    // Joining after done makes sure the thread has ended before its results are read.
    readAhead.thread.join();
}

// The object read ahead for the argument given (null when it failed or was
// cancelled), its reports into reports; false when nothing was read ahead for it.
bool TakeReadAhead(const std::string& given, void* progressParent, OBJ_HEADER** obj,
                   std::vector<DOC_REPORT>* reports, std::vector<OBJ_HEADER*>* more) {
    // Matches only the argument exactly as given, and only while a started thread has not yet been
    // taken.
    if (!readAhead.thread.joinable() || readAhead.given != given) return false;
    WaitForReadAhead(progressParent);
    *obj = readAhead.obj;
    // Each result is moved out and its field cleared, so the destructor does not free objects the
    // caller now owns.
    readAhead.obj = nullptr;
    *more = std::move(readAhead.more);
    readAhead.more.clear();
    *reports = std::move(readAhead.reports);
    readAhead.reports.clear();
    return true;
}
}  // namespace

bool DocStartReadAhead(const std::vector<std::string>& files, const LOAD_OPTIONS& options,
                       DOC_PREPARE_FN prepare) {
    // A thread already started and not yet taken refuses a second read-ahead.
    if (files.empty() || readAhead.thread.joinable()) return false;
    const DOC_FILE_ARG a = DocResolveFileArgument(files[0]);
    if (!a.row || !a.row->readAhead || !a.row->read || a.directory.empty()) return false;
    struct stat st;
    // A file that is missing, or is not a regular file, is left to the ordinary path, which
    // reports the failure.
    if (stat(a.arg.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    readAhead.given = files[0];
    readAhead.arg = a;
    // done is stored with release on the thread and loaded with acquire by the waiter, which makes
    // obj, more and reports visible to the main thread.
    readAhead.done = 0;
    readAhead.progress.cancel = 0;
    readAhead.progress.opened = false;
    try {
        // options is captured by value, so the thread reads its own copy after the caller's copy
        // is gone.
        readAhead.thread = std::thread([options, prepare] {
            SetThreadProgressHook(&kSharedProgress);
            // The readers open their progress only with a parent; the hook above never
            // looks at it.
            const DOC_FILE_ARG& arg = readAhead.arg;
            // &readAhead serves only as a non-null progress parent, so the readers open progress;
            // the hook ignores it.
            readAhead.obj = DocReadFile(arg.row, arg.arg.c_str(), arg.name.c_str(), arg.directory.c_str(), &options,
                                        &readAhead, &readAhead.reports, &readAhead.more);
            // prepare is skipped when nothing was read or the reading was cancelled.
            if (prepare && readAhead.obj && !readAhead.progress.cancel.load()) {
                prepare(readAhead.obj);
                for (const OBJ_HEADER* o : readAhead.more) prepare(o);
            }
            SetThreadProgressHook(nullptr);
            readAhead.done.store(1, std::memory_order_release);
        });
    } catch (const std::system_error&) {
        readAhead.given.clear();  // no thread: the file loads as any other
        return false;
    }
    return true;
}

DOC_LOAD_RESULT DocLoadFiles(DOCUMENT* doc, const std::vector<std::string>& files, const DOC_LOAD_OPTIONS& options) {
    DOC_LOAD_RESULT r{0, 0, {}, {}};
    if (!doc) return r;
    for (size_t i = 0; i < files.size(); i++) {
        const std::string& given = files[i];
        const DOC_FILE_ARG a = DocResolveFileArgument(given);
        // A part file is checked before the row test; its reports are raised here, after the whole
        // part file has loaded.
        if (a.partFile && (kPartFileModes & options.mode)) {
            std::vector<DOC_REPORT> reports;
            bool failed = false;
            const int added = DocLoadPartFile(doc, a.arg.c_str(), a.directory.c_str(), &options.load, &reports,
                                              nullptr, &failed);
            Replay(reports);
            r.added += added;
            if (failed) {
                r.failed++;
                r.failures.push_back({given, Reason(reports)});
            }
            continue;
        }
        // An argument of no kind, or one this mode does not take, counts as failed and is listed
        // as skipped, not among the failures.
        if (!a.row || !(a.row->modes & options.mode)) {
            r.skipped.push_back(given);
            r.failed++;
            continue;
        }
        std::vector<DOC_REPORT> reports;
        std::vector<OBJ_HEADER*> more;
        OBJ_HEADER* obj = nullptr;
        // Only the first argument can come from the read-ahead; otherwise, or when nothing was
        // read ahead for it, it is read here.
        if (i != 0 || !TakeReadAhead(given, doc->progressParent, &obj, &reports, &more)) {
            // A folder that cannot be found leaves the object none; the reader then
            // names the whole argument when it cannot open it.
            obj = DocReadFile(a.row, a.arg.c_str(), a.name.c_str(), a.directory.c_str(), &options.load,
                              doc->progressParent, &reports, &more);
        }
        Replay(reports);
        const int before = doc->objectCount;
        if (obj) DocAddLoaded(doc, obj);
        // The further objects are added only when the first one was; otherwise each is freed.
        for (OBJ_HEADER* o : more)
            if (doc->objectCount > before) DocAddLoaded(doc, o);
            else FreeObject(o);
        const bool added = doc->objectCount > before;
        if (added) {
            // Every object the file gave is counted; a file holding three objects adds 3.
            r.added += doc->objectCount - before;
        } else {
            r.failed++;
            r.failures.push_back({given, Reason(reports)});
        }
    }
    return r;
}
