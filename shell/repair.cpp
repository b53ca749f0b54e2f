// repair.cpp - the -repair front end: load, repair, write, print.
#include "shell/repair.h"

#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

#include "document/load.h"
#include "shell/batch.h"
#include "document/repair.h"
#include "formats/byteorder.h"
#include "formats/stl.h"
#include "base/units.h"
#include "mesh/repair.h"

namespace {

enum { REPAIR_CLEAN = 0, REPAIR_FAILED = 1, REPAIR_DEFECTS = 2 };

// False also when stat fails, so a missing path is not a folder and a multi-file -repair is
// refused for it.
bool IsFolder(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The file's real path, or "" when it does not exist.
std::string RealPath(const std::string& path) {
    // realpath resolves links and "..", so two spellings of one file give the same string; an
    // output that does not exist yet gives "".
    char buf[PATH_MAX];
    return realpath(path.c_str(), buf) ? std::string(buf) : std::string();
}

// What one file gave: its exit status, its lines for standard output and error, and
// the reports raised while it was read.
struct REPAIRED {
    // Stays REPAIR_CLEAN unless a step below sets REPAIR_FAILED, or REPAIR_DEFECTS when defects
    // outlive the repair.
    int status = REPAIR_CLEAN;
    std::string out, err;
    std::vector<DOC_REPORT> reports;
};

// printf into a string.
__attribute__((format(printf, 2, 3))) void Say(std::string* to, const char* format, ...) {
    // vsnprintf cuts a longer line at 511 characters plus the terminator.
    char line[512];
    va_list ap;
    va_start(ap, format);
    vsnprintf(line, sizeof line, format, ap);
    va_end(ap);
    *to += line;
}

void PrintFigures(std::string* to, const DOC_REPAIR_FIGURES& b, const DOC_REPAIR_FIGURES& a) {
    Say(to, "  %-8s %14s %14s\n", "", "before", "after");
    Say(to, "  %-8s %14d %14d\n", "facets", b.facets, a.facets);
    Say(to, "  %-8s %14.6g %14.6g\n", "volume", double(b.volume), double(a.volume));
    Say(to, "  %-8s %14.6g %14.6g\n", "area", double(b.area), double(a.area));
    Say(to, "  %-8s %14d %14d\n", "shells", b.shells, a.shells);
    Say(to, "  %-8s %14lld %14lld\n", "defects", (long long)b.defectTotal, (long long)a.defectTotal);
}

// One input to out, on whichever thread the batch runs it; prints nothing itself.
REPAIRED RepairOne(const std::string& file, const std::string& out, const MESH_REPAIR_OPTIONS& ropt) {
    // Every failure path returns with res.err filled and status REPAIR_FAILED; nothing is printed
    // here.
    REPAIRED res;
    // Whatever is reported while this file is read, repaired or written stays with it.
    struct CAPTURE {
        // Reports go to this file's list from construction until the function returns by any path,
        // where the destructor switches capture off.
        explicit CAPTURE(std::vector<DOC_REPORT>* l) { BatchCapture(l); }
        ~CAPTURE() { BatchCapture(nullptr); }
    } capture(&res.reports);
    const DOC_FILE_ARG arg = DocResolveFileArgument(file);
    // Part files, unresolved arguments and non-STL kinds are turned away before a document is
    // allocated.
    if (arg.partFile || !arg.row || arg.row->kind != OBJ_STL) {
        Say(&res.err, "%s: not an STL file; -repair takes STL files only\n", file.c_str());
        res.status = REPAIR_FAILED;
        return res;
    }
    DOCUMENT* doc = DocNew();
    if (!doc) {
        Say(&res.err, "%s: out of memory\n", file.c_str());
        res.status = REPAIR_FAILED;
        return res;
    }
    DOC_LOAD_OPTIONS options{};  // as stored: no snapping to an origin
    options.mode = FK_CHECK;
    const DOC_LOAD_RESULT loaded = DocLoadFiles(doc, {file}, options);
    // Only a document that loaded to exactly one STL object goes on to the repair.
    STL_OBJ* obj = doc->objectCount == 1 ? AsSTL(doc->objects[0]) : nullptr;
    if (loaded.failed || !obj) {
        // The first failure's reason, when there is one, follows a colon; otherwise the message
        // ends at "cannot be read".
        const std::string why = loaded.failures.empty() ? "" : loaded.failures[0].reason;
        Say(&res.err, "%s: cannot be read%s%s\n", file.c_str(), why.empty() ? "" : ": ", why.c_str());
        DocFree(doc);
        res.status = REPAIR_FAILED;
        return res;
    }
    DOC_REPAIR_RESULT r;
    // Nonzero means the repair failed; the document is freed on this path and on each later one.
    if (DocRepairObject(doc, obj, &ropt, &r) != 0) {
        Say(&res.err, "%s: the repair failed\n", file.c_str());
        DocFree(doc);
        res.status = REPAIR_FAILED;
        return res;
    }
    const std::string written = WithFileExtension(out, ".stl");
    const std::string inPath = RealPath(DocJoinPath(arg.directory, arg.name));
    // Computed before writing: when the output does not exist yet RealPath gives "", so same stays
    // false.
    const bool same = !inPath.empty() && inPath == RealPath(written);
    // Written from the object while the document still owns it; DocFree comes only after.
    const bool failed = WriteBinarySTL(written.c_str(), obj->header, obj->vertices.data(), obj->vertexCount(),
                                       nullptr) != 0;
    DocFree(doc);
    if (failed) {
        Say(&res.err, "%s: cannot be written (%s not repaired)\n", written.c_str(), file.c_str());
        res.status = REPAIR_FAILED;
        return res;
    }
    Say(&res.out, "%s: repaired into %s%s\n", file.c_str(), written.c_str(), same ? " (the input, replaced whole)" : "");
    const std::vector<std::string> actions = MeshRepairActionLines(r.actions);
    if (actions.empty()) Say(&res.out, "  nothing to mend\n");
    for (const std::string& a : actions) Say(&res.out, "  %s\n", a.c_str());
    PrintFigures(&res.out, r.before, r.after);
    // No defects left: the status stays REPAIR_CLEAN.
    if (r.after.defectTotal == 0) return res;
    Say(&res.out, "  defects remain: %s\n", DocRepairDefectText(r.after).c_str());
    res.status = REPAIR_DEFECTS;
    return res;
}

}  // namespace

// The checks run in order and only the first failing one is reported.
int RepairAndExit(const STARTUP_OPTIONS& opt) {
    const char* usage = nullptr;
    if (opt.output.empty())
        usage = "-repair needs -o OUT";
    else if (opt.files.empty())
        usage = "-repair needs a file to repair";
    else if (opt.files.size() > 1 && !IsFolder(opt.output))
        usage = "-repair of several files: -o names an existing folder";
    else if (!(opt.tolerance >= 0.0f))
        usage = "-tolerance needs a distance >= 0";
    else if (opt.dropShellsUnder < 0)
        usage = "-drop-shells-under needs a count >= 0";
    if (usage) {
        fprintf(stderr, "Kelmo: %s\nusage: kelmo -repair IN... -o OUT [-tolerance D] [-drop-shells-under N]\n",
                usage);
        return EXIT_USAGE;
    }
    // Shared tables the readers fill on first use, filled before the workers.
    if (numUnits == 0) InitUnits();
    DetermineLowOrdering();
    const int jobs = BatchJobs(opt.jobs, opt.files.size());
    // Several files at once: each repair on one thread, so that they do not compete.
    const MESH_REPAIR_OPTIONS ropt{opt.tolerance, opt.dropShellsUnder, jobs > 1 ? 1 : 0};
    int status = REPAIR_CLEAN;
    BATCH_REPORTS capture;
    RunBatch<REPAIRED>(
        opt.files.size(), jobs,
        [&](size_t i) {
            const std::string& file = opt.files[i];
            std::string out = opt.output;
            // With several inputs each output is the folder joined with the input's own name, e.g.
            // "out" and "a/b.stl" give out/b.stl.
            if (opt.files.size() > 1) out = DocJoinPath(opt.output, DocResolveFileArgument(file).name);
            return RepairOne(file, out, ropt);
        },
        [&](size_t, REPAIRED& r) {
            // The file's captured reports are passed on, and its error lines go to stderr inside
            // that call.
            BatchPassOn(r.reports, [&] { fputs(r.err.c_str(), stderr); });
            fputs(r.out.c_str(), stdout);
            fflush(stdout);
            // A failure always wins, and defects replace only a clean status; statuses 2, 0, 1 in
            // turn end as 1.
            if (r.status == REPAIR_FAILED || (r.status == REPAIR_DEFECTS && status == REPAIR_CLEAN))
                status = r.status;
        },
        BATCH_IN_ORDER);
    return status;
}
