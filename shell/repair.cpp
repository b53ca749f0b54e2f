// repair.cpp - the -repair front end: load, repair, write, print.
#include "shell/repair.h"

#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <vector>

#include "document/load.h"
#include "document/repair.h"
#include "formats/byteorder.h"
#include "formats/stl.h"
#include "mesh/repair.h"

namespace {

enum { REPAIR_CLEAN = 0, REPAIR_FAILED = 1, REPAIR_DEFECTS = 2 };

bool IsFolder(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The file's real path, or "" when it does not exist.
std::string RealPath(const std::string& path) {
    char buf[PATH_MAX];
    return realpath(path.c_str(), buf) ? std::string(buf) : std::string();
}

std::string Defects(const DOC_REPAIR_FIGURES& f) {
    std::string s;
    for (int k = 0; k < MESH_DEFECT_KINDS; k++) {
        if (f.defects[k] == 0) continue;
        if (!s.empty()) s += ", ";
        s += std::to_string(f.defects[k]) + " " + MeshDefectName(k);
    }
    return s;
}

void PrintFigures(const DOC_REPAIR_FIGURES& b, const DOC_REPAIR_FIGURES& a) {
    printf("  %-8s %14s %14s\n", "", "before", "after");
    printf("  %-8s %14d %14d\n", "facets", b.facets, a.facets);
    printf("  %-8s %14.6g %14.6g\n", "volume", double(b.volume), double(a.volume));
    printf("  %-8s %14.6g %14.6g\n", "area", double(b.area), double(a.area));
    printf("  %-8s %14d %14d\n", "shells", b.shells, a.shells);
    printf("  %-8s %14lld %14lld\n", "defects", (long long)b.defectTotal, (long long)a.defectTotal);
}

// One input to out; the exit status of this file.
int RepairOne(const std::string& file, const std::string& out, const MESH_REPAIR_OPTIONS& ropt) {
    const DOC_FILE_ARG arg = DocResolveFileArgument(file);
    if (arg.partFile || !arg.row || arg.row->kind != OBJ_STL) {
        fprintf(stderr, "%s: not an STL file; -repair takes STL files only\n", file.c_str());
        return REPAIR_FAILED;
    }
    DOCUMENT* doc = DocNew();
    if (!doc) {
        fprintf(stderr, "%s: out of memory\n", file.c_str());
        return REPAIR_FAILED;
    }
    DOC_LOAD_OPTIONS options{};  // as stored: no snapping to an origin
    options.mode = FK_CHECK;
    const DOC_LOAD_RESULT loaded = DocLoadFiles(doc, {file}, options);
    STL_OBJ* obj = doc->objectCount == 1 ? AsSTL(doc->objects[0]) : nullptr;
    if (loaded.failed || !obj) {
        fprintf(stderr, "%s: cannot be read\n", file.c_str());
        DocFree(doc);
        return REPAIR_FAILED;
    }
    DOC_REPAIR_RESULT r;
    if (DocRepairObject(doc, obj, &ropt, &r) != 0) {
        fprintf(stderr, "%s: the repair failed\n", file.c_str());
        DocFree(doc);
        return REPAIR_FAILED;
    }
    const std::string written = WithFileExtension(out, ".stl");
    const std::string inPath = RealPath(DocJoinPath(arg.directory, arg.name));
    const bool same = !inPath.empty() && inPath == RealPath(written);
    const bool failed = WriteBinarySTL(written.c_str(), obj->header, obj->vertices.data(), obj->vertexCount(),
                                       nullptr) != 0;
    DocFree(doc);
    if (failed) {
        fprintf(stderr, "%s: cannot be written (%s not repaired)\n", written.c_str(), file.c_str());
        return REPAIR_FAILED;
    }
    printf("%s: repaired into %s%s\n", file.c_str(), written.c_str(), same ? " (the input, replaced whole)" : "");
    const std::vector<std::string> actions = MeshRepairActionLines(r.actions);
    if (actions.empty()) printf("  nothing to mend\n");
    for (const std::string& a : actions) printf("  %s\n", a.c_str());
    PrintFigures(r.before, r.after);
    if (r.after.defectTotal == 0) return REPAIR_CLEAN;
    printf("  defects remain: %s\n", Defects(r.after).c_str());
    return REPAIR_DEFECTS;
}

}  // namespace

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
    const MESH_REPAIR_OPTIONS ropt{opt.tolerance, opt.dropShellsUnder, 0};
    int status = REPAIR_CLEAN;
    for (const std::string& file : opt.files) {
        std::string out = opt.output;
        if (opt.files.size() > 1) out = DocJoinPath(opt.output, DocResolveFileArgument(file).name);
        const int s = RepairOne(file, out, ropt);
        if (s == REPAIR_FAILED || (s == REPAIR_DEFECTS && status == REPAIR_CLEAN)) status = s;
    }
    fflush(stdout);
    return status;
}
