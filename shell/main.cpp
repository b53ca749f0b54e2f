// main.cpp - the program's start-up.
#include "shell/main.h"
#include "partfiles/rprtfile.h"

#include <time.h>
#include <unistd.h>

#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "formats/byteorder.h"
#include "shell/check.h"
#include "shell/layers.h"
#include "mesh/slice.h"
#include "shell/children.h"
#include "shell/repair.h"
#include "shell/snapshot.h"
#include "platform/gfx.h"
#include "toolkit/itemdefs.h"
#include "toolkit/menu.h"
#include "toolkit/statusbar.h"
#include "toolkit/tiffdump.h"
#include "toolkit/stderrreport.h"
#include "toolkit/tkerrdlg.h"
#include "toolkit/toolkit.h"
#include "shell/uistate.h"
#include "shell/viewdlgs.h"
#include "shell/viewwin.h"
#include "shell/desktop/kelmo_icon.h"
#include "shell/loadmnu.h"
#include "base/params.h"
#include "document/query.h"
#include "base/tkerrors.h"
#include "shell/viewdata.h"
#include "render/coarse.h"
#include "render/stledges.h"
#include "document/load.h"

// Printed by --version as "Kelmo <release>".
const char* const releaseNum = "1.9.1";
// The programs folder: the first word of ZELBINDIR, or the built-in default, always followed by a
// '/' added in init_default_dirs.
std::string zel_bin_dir;
// The data folder that ReadConfiguration falls back to and that TK_SetLibDir receives.
// init_default_dirs always leaves it ending in '/'.
std::string zel_lib_dir;
// The configuration file's suffix. ApplySwitches replaces the ".cnf" default with "." plus a
// machine switch's name without its dash, e.g. "-KEin" gives ".KEin", which fits the 16 bytes.
char lotwarden_config[16] = ".cnf";
int all_my_children[2] = {0, 0};

// [SECTION] Directories and switches
static std::string FirstWord(const char* s) {
    while (*s == ' ' || *s == '\t' || *s == '\n') s++;
    // e stops at the first blank after the word: "  /opt/zel/lib more" gives "/opt/zel/lib", and
    // an all-blank string gives "".
    const char* e = s;
    while (*e && *e != ' ' && *e != '\t' && *e != '\n') e++;
    return std::string(s, size_t(e - s));
}

// Each folder looked at for data, in order and with a trailing '/'. When ZELLIBDIR is set it is
// the only entry. ReadConfiguration names them all when no configuration file is found.
std::vector<std::string> zel_lib_dirs_tried;

#ifndef KELMO_DATADIR
// Overridable when building; the install prefix's data folder, third in DataDirCandidates.
#define KELMO_DATADIR "/usr/local/share/kelmo"
#endif

// The folder of the running executable, or empty when the system does not say.
static std::string ExecutableDir() {
    std::string buf(4096, '\0');
    // readlink writes no terminating zero and returns the length, so one byte is kept spare and
    // the string is cut to n below. An error (-1) or an empty result gives "".
    ssize_t n = readlink("/proc/self/exe", &buf[0], buf.size() - 1);
    if (n <= 0) return "";
    buf.resize(size_t(n));
    // The folder is everything before the last slash: "/opt/k/bin/kelmo" gives "/opt/k/bin".
    size_t slash = buf.rfind('/');
    return slash == std::string::npos ? "" : buf.substr(0, slash);
}

// Order decides which data folder wins: init_default_dirs takes the first that holds Settings.dat.
// The last entry is the fallback when none does. With an empty exeDir only the two fixed entries
// remain.
std::vector<std::string> DataDirCandidates(const std::string& exeDir) {
    std::vector<std::string> dirs;
    if (!exeDir.empty()) {
        dirs.push_back(exeDir + "/../share/kelmo");  // installed, or the build tree's link
        dirs.push_back(exeDir + "/../../lib");        // build/bin beside the sources
    }
    dirs.push_back(KELMO_DATADIR);
    dirs.push_back("/usr/zel/lib");
    return dirs;
}

// A data folder holds the toolkit's item defaults.
static bool IsDataDir(const std::string& dir) {
    // Settings.dat is the item-defaults file RunViewer later passes to InitItemDefs, so a folder
    // without a readable one is passed over.
    return access((dir + "/Settings.dat").c_str(), R_OK) == 0;
}

void init_default_dirs() {
    const char* bin = getenv("ZELBINDIR");
    const char* lib = getenv("ZELLIBDIR");
    zel_bin_dir = bin ? FirstWord(bin) : "/usr/zel/bin/";
    zel_bin_dir += "/";
    zel_lib_dirs_tried.clear();
    if (lib) {
        // A folder named by ZELLIBDIR is taken as it stands, without the Settings.dat test.
        zel_lib_dir = FirstWord(lib) + "/";
        zel_lib_dirs_tried.push_back(zel_lib_dir);
        return;
    }
    // Not told: beside the executable, then the install prefix, then the old default.
    std::vector<std::string> dirs = DataDirCandidates(ExecutableDir());
    // Set before the search so that zel_lib_dir still ends in '/' when no candidate holds
    // Settings.dat.
    zel_lib_dir = dirs.back() + "/";
    for (const std::string& d : dirs) {
        zel_lib_dirs_tried.push_back(d + "/");
        if (IsDataDir(d)) {
            zel_lib_dir = d + "/";
            break;
        }
    }
}

// Bound only to the ten machine switches, so name always matches one row. configSuffix becomes
// e.g. ".KAmm" for "-KAmm". The third parameter is unused because these switches take no argument.
static void SetMachine(STARTUP_OPTIONS* o, const char* name, const char*) {
    static const struct {
        const char* sw;
        int machine;
        int units;
    } machines[] = {
        {"-KEin", MACHINE_KE, UNITS_IN}, {"-KEmm", MACHINE_KE, UNITS_MM},
        {"-KDin", MACHINE_KD, UNITS_IN}, {"-KDmm", MACHINE_KD, UNITS_MM},
        {"-KCin", MACHINE_KC, UNITS_IN}, {"-KCmm", MACHINE_KC, UNITS_MM},
        {"-KBin", MACHINE_KB, UNITS_IN}, {"-KBmm", MACHINE_KB, UNITS_MM},
        {"-KAin", MACHINE_KA, UNITS_IN}, {"-KAmm", MACHINE_KA, UNITS_MM},
    };
    for (const auto& m : machines) {
        if (strcmp(name, m.sw) != 0) continue;
        o->machineSwitch = true;
        o->machine = m.machine;
        o->machineUnits = m.units;
        o->configSuffix = std::string(".") + (name + 1);
    }
}

// A table row for a machine switch: no argument, SetMachine as its setter.
#define MACHINE_SWITCH(NAME, TEXT) {NAME, nullptr, TEXT, SetMachine}
// ParseSwitches finds a row by exact name and PrintHelp prints the rows in this order. A setter
// that gets an unusable value stores -1 (or a usage text), and KelmoMain turns that into a usage
// error before anything runs. Without the switch, a field keeps the zero of STARTUP_OPTIONS{}.
const STARTUP_SWITCH kStartupSwitches[] = {
    {"-query", nullptr, "print each object's figures and exit", [](STARTUP_OPTIONS* o, const char*, const char*) {
         o->query = true;
     }},
    {"-check", nullptr, "preflight check: figures, mesh defects, vat fit; exit 2 on findings",
     [](STARTUP_OPTIONS* o, const char*, const char*) { o->check = true; }},
    {"-json", nullptr, "with -check or -layers: one JSON document", [](STARTUP_OPTIONS* o, const char*, const char*) {
         o->json = true;
     }},
    {"-jsonl", nullptr, "with -check: one JSON line per file, as each file finishes",
     [](STARTUP_OPTIONS* o, const char*, const char*) { o->jsonl = true; }},
    {"-jobs", "N", "with -check and -repair: files checked or repaired at once (default: the number of cores)",
     [](STARTUP_OPTIONS* o, const char*, const char* a) {
         char* end = nullptr;
         const long n = strtol(a, &end, 10);
         // "8" gives 8. "", "8x", "0" and "2000" all give -1.
         o->jobs = *a == 0 || *end != 0 || n < 1 || n > 1024 ? -1 : int(n);  // -1: said at start-up
     }},
    {"-tolerance", "D", "with -check and -repair: join corners closer than D (model units; 0 exact)",
     [](STARTUP_OPTIONS* o, const char*, const char* a) {
         char* end = nullptr;
         const float d = strtof(a, &end);
         // !(d >= 0.0f) also refuses NaN, and isfinite refuses infinity. "-0.5" gives -1.
         o->tolerance = *a == 0 || *end != 0 || !(d >= 0.0f) || !std::isfinite(d) ? -1.0f : d;
     }},
    {"-snapshot", "OUT", "draw the start-up view into OUT (.tif, .tiff or .png) and exit",
     [](STARTUP_OPTIONS* o, const char*, const char* a) { o->snapshot = a; }},
    {"-view", "NAME", "turn the view to a preset orientation", [](STARTUP_OPTIONS* o, const char*, const char* a) {
         o->view = a;
     }},
    {"-flat", nullptr, "flat shading instead of outlines", [](STARTUP_OPTIONS* o, const char*, const char*) {
         o->flat = true;
     }},
    {"-mm", nullptr, "millimetres (without a machine switch)", [](STARTUP_OPTIONS* o, const char*, const char*) {
         o->units = UNITS_MM;
     }},
    {"-in", nullptr, "inches (without a machine switch)", [](STARTUP_OPTIONS* o, const char*, const char*) {
         o->units = UNITS_IN;
     }},
    {"-i", nullptr, "lay windows out for a 1024 x 768 screen", [](STARTUP_OPTIONS* o, const char*, const char*) {
         o->smallScreen = true;
     }},
    {"-geometry", "WxH+X+Y", "size and place of the program window (either part may be left out)",
     [](STARTUP_OPTIONS* o, const char* n, const char* a) {
         // The usage text makes KelmoMain stop with EXIT_USAGE.
         if (!ParseGeometry(a, &o->geometry)) o->usage = std::string(n) + " " + a + ": not WxH, +X+Y or WxH+X+Y";
     }},
    {"-scale", "FACTOR", "enlarge fonts and dialogs for dense screens (0.5 .. 4; else KELMO_SCALE, else Xft.dpi / 96)",
     [](STARTUP_OPTIONS* o, const char* n, const char* a) {
         char* end = nullptr;
         const double f = strtod(a, &end);
         // end == a refuses an empty or non-numeric argument; the range 0.5 .. 4 includes both
         // ends.
         if (end == a || *end || !(f >= 0.5 && f <= 4)) o->usage = std::string(n) + " " + a + ": not a number 0.5 .. 4";
         else o->scale = float(f);
     }},
    MACHINE_SWITCH("-KEin", "machine KE in inches"), MACHINE_SWITCH("-KEmm", "machine KE in millimetres"),
    MACHINE_SWITCH("-KDin", "machine KD in inches"), MACHINE_SWITCH("-KDmm", "machine KD in millimetres"),
    MACHINE_SWITCH("-KCin", "machine KC in inches"), MACHINE_SWITCH("-KCmm", "machine KC in millimetres"),
    MACHINE_SWITCH("-KBin", "machine KB in inches"), MACHINE_SWITCH("-KBmm", "machine KB in millimetres"),
    MACHINE_SWITCH("-KAin", "machine KA in inches"), MACHINE_SWITCH("-KAmm", "machine KA in millimetres"),
    {"-repair", nullptr, "mend the STL files named and write them to -o; exit 2 when defects remain",
     [](STARTUP_OPTIONS* o, const char*, const char*) { o->repair = true; }},
    {"-o", "OUT", "with -repair: the file written, or the folder for several files",
     [](STARTUP_OPTIONS* o, const char*, const char* a) { o->output = a; }},
    // The parse takes any argument; the front ends refuse one that is no count (-1).
    {"-drop-shells-under", "N", "with -repair: drop shells of fewer than N facets",
     [](STARTUP_OPTIONS* o, const char*, const char* a) {
         char* end = nullptr;
         const long v = strtol(a, &end, 10);
         // "12" gives 12; "", "abc", "-3" and values above 0x7fffffff give -1.
         o->dropShellsUnder = end != a && !*end && v >= 0 && v <= 0x7fffffffL ? int(v) : -1;
     }},
    {"-layers", nullptr, "layer report of the sliced files (with an STL: cross-check); exit 2 on findings",
     [](STARTUP_OPTIONS* o, const char*, const char*) { o->layers = true; }},
    {"-plot", "OUT", "with -layers: area per layer against z as a PNG picture",
     [](STARTUP_OPTIONS* o, const char*, const char* a) { o->plot = a; }},
    {"-layer-tolerance", "PCT", "with -layers: cross-check tolerance in % of a layer's area (1)",
     [](STARTUP_OPTIONS* o, const char*, const char* a) {
         char* end = nullptr;
         const double d = strtod(a, &end);
         // Must be above 0. Without the switch the field stays 0, and QueryAndExit then uses
         // SLICE_DEFAULT_TOLERANCE_PCT.
         o->layerTolerance = *a == 0 || *end != 0 || !(d > 0.0) || !std::isfinite(d) ? -1.0 : d;
     }},
    {"-min-wall", "D", "with -check: the thinnest wall passed, mm (0: walls not checked)",
     [](STARTUP_OPTIONS* o, const char*, const char* a) {
         char* end = nullptr;
         const float d = strtof(a, &end);
         // Set even for a bad value, which KelmoMain refuses as negative before minWall is used.
         // Without the switch, QueryAndExit takes the configured machine's wall instead.
         o->minWallSet = true;
         o->minWall = *a == 0 || *end != 0 || !(d >= 0.0f) || !std::isfinite(d) ? -1.0f : d;
     }},
    {"-draw-while-moving", "on|off", "parts (coarse as needed) instead of boxes while the view is dragged",
     [](STARTUP_OPTIONS* o, const char*, const char* a) {
         // 1 on, 2 off, -1 neither. 0 stays when the switch is absent, which lets the
         // configuration file decide.
         o->drawWhileMoving = strcmp(a, "on") == 0 ? 1 : strcmp(a, "off") == 0 ? 2 : -1;
     }},
};
#undef MACHINE_SWITCH
const size_t kStartupSwitchCount = sizeof kStartupSwitches / sizeof kStartupSwitches[0];

bool ParseGeometry(const char* s, WINDOW_GEOMETRY* g) {
    WINDOW_GEOMETRY r = *g;
    // Digits at p into *v; false when there are none or too many.
    auto number = [](const char*& p, int* v) {
        // Each number needs at least one digit. Values of 100000 or more stop the scan and fail.
        if (*p < '0' || *p > '9') return false;
        long n = 0;
        while (*p >= '0' && *p <= '9' && n < 100000) n = n * 10 + (*p++ - '0');
        *v = int(n);
        return n < 100000;
    };
    const char* p = s;
    // "800x600+10+20" fills w 800, h 600, x 10, y 20. "800x600" sets only the size and "+10+20"
    // only the place. Negative places are refused, since '-' is no digit.
    if (*p >= '0' && *p <= '9') {
        if (!number(p, &r.w) || (*p != 'x' && *p != 'X')) return false;
        ++p;
        if (!number(p, &r.h) || r.w < 1 || r.h < 1) return false;
        r.hasSize = true;
    }
    if (*p == '+') {
        ++p;
        if (!number(p, &r.x) || *p++ != '+' || !number(p, &r.y)) return false;
        r.hasPlace = true;
    }
    // Refuses trailing text and the empty string. *g changes only on success, as the parse works
    // on the copy r.
    if (*p || (!r.hasSize && !r.hasPlace)) return false;
    *g = r;
    return true;
}

void PrintHelp(FILE* out) {
    fprintf(out, "usage: kelmo [switch ...] [file ...]\n\nswitches:\n");
    for (size_t i = 0; i < kStartupSwitchCount; i++) {
        const STARTUP_SWITCH& s = kStartupSwitches[i];
        // The switch with its argument name, e.g. "-o OUT", padded to 22 columns by the format
        // below.
        std::string head = std::string(s.name) + (s.argument ? std::string(" ") + s.argument : "");
        fprintf(out, "  %-22s %s\n", head.c_str(), s.help);
    }
    fprintf(out, "  %-22s %s\n  %-22s %s\n", "--help", "print this and exit", "--version",
            "print the release and exit");
}

STARTUP_OPTIONS ParseSwitches(int argc, char** argv) {
    STARTUP_OPTIONS opt{};
    for (int i = 1; i < argc; i++) {
        const char* a = argv[i];
        // Asking for help or the release answers at once, whatever else is there.
        if (strcmp(a, "--help") == 0 || strcmp(a, "-help") == 0 || strcmp(a, "-h") == 0) {
            opt.help = true;
            break;
        }
        if (strcmp(a, "--version") == 0) {
            opt.version = true;
            break;
        }
        // Any argument not starting with '-' is a file, kept in the order given.
        if (a[0] != '-') {
            opt.files.push_back(a);
            continue;
        }
        const STARTUP_SWITCH* sw = nullptr;
        // Names are unique, so the last match is the only match.
        for (const STARTUP_SWITCH& s : kStartupSwitches)
            if (strcmp(a, s.name) == 0) sw = &s;
        // Parsing stops at the first unknown switch; KelmoMain prints the usage text and the later
        // arguments are never looked at.
        if (!sw) {
            opt.usage = std::string("unknown switch ") + a;
            break;
        }
        const char* argument = nullptr;
        if (sw->argument) {
            // The next argument, whatever it looks like (a picture may be called "-x.png").
            if (i + 1 >= argc) {
                opt.usage = std::string(a) + " needs an argument";
                break;
            }
            // Consumes the next argument so the loop does not read it as a file or switch.
            argument = argv[++i];
        }
        sw->set(&opt, a, argument);
    }
    return opt;
}

void ApplySwitches(const STARTUP_OPTIONS& opt) {
    // The toolkit then lays windows out for a 1024 x 768 screen, whatever the display is.
    if (opt.smallScreen) WM_SetSimulateIndigo(1);
    // A machine switch sets both machine and units, so -mm or -in is ignored alongside one.
    // opt.units 0 means neither was given.
    if (opt.machineSwitch) {
        viewConfig.machineType = int16_t(opt.machine);
        viewConfig.units = int16_t(opt.machineUnits);
        snprintf(lotwarden_config, sizeof lotwarden_config, "%s", opt.configSuffix.c_str());
    } else if (opt.units) {
        viewConfig.units = int16_t(opt.units);
    }
    // The switch's 1 (on) and 2 (off) become the default's 1 and 0.
    if (opt.drawWhileMoving > 0) drawWhileMovingDefault = opt.drawWhileMoving == 1 ? 1 : 0;
}

// [SECTION] Configuration
void ApplyConfiguration(const char* params, const STARTUP_OPTIONS& opt) {
    // With a machine switch, the file's units and MachineType keys are not read, so the command
    // line keeps them.
    if (!opt.machineSwitch) {
        // The units key is read only while units are still millimetres, so -in on the command line
        // is kept. n is the room for at most 10 characters before the terminating zero.
        if (viewConfig.units == UNITS_MM) {
            char units[11] = "";
            int n = 10;
            if (GetParameter(params, "units", units, PARAM_STRING, &n))
                viewConfig.units = strcmp(units, "in") == 0 ? UNITS_IN : UNITS_MM;
        }
        int16_t machine = 0;
        // MachineName refuses unknown type numbers, which keeps the previous type.
        if (GetParameter(params, "MachineType", &machine, PARAM_INT16, nullptr) && MachineName(machine))
            viewConfig.machineType = machine;
        // With no machine from switch or file, machine KB is used.
        if (viewConfig.machineType == 0) viewConfig.machineType = MACHINE_KB;
    }
    static const struct {
        const char* key;
        int machine;
        int index;  // 1 xmax, 3 ymax, 5 zmax
        float def;
    } vatKeys[] = {
        {"vatKE_xmax", MACHINE_KE, 1, 20.0f},  {"vatKE_ymax", MACHINE_KE, 3, 20.0f},
        {"vatKE_zmax", MACHINE_KE, 5, 23.2f},  {"vatKD_xmax", MACHINE_KD, 1, 20.0f},
        {"vatKD_ymax", MACHINE_KD, 3, 20.0f},  {"vatKD_zmax", MACHINE_KD, 5, 23.2f},
        {"vatKC_xmax", MACHINE_KC, 1, 13.8f},  {"vatKC_ymax", MACHINE_KC, 3, 13.8f},
        {"vatKC_zmax", MACHINE_KC, 5, 15.7f},  {"vatKB_xmax", MACHINE_KB, 1, 10.25f},
        {"vatKB_ymax", MACHINE_KB, 3, 10.25f}, {"vatKB_zmax", MACHINE_KB, 5, 10.25f},
        {"vatKA_xmax", MACHINE_KA, 1, 7.87f},  {"vatKA_ymax", MACHINE_KA, 3, 7.87f},
        {"vatKA_zmax", MACHINE_KA, 5, 7.87f},
    };
    // Each vat limit (index 1, 3 or 5 of the machine's vat) comes from its key, or else from the
    // default in the table.
    for (const auto& k : vatKeys) {
        float v = k.def;
        if (!GetParameter(params, k.key, &v, PARAM_FLOAT, nullptr)) v = k.def;
        MachineVat(&viewConfig, k.machine)[k.index] = v;
    }
    ApplyLayerConfiguration(params);
    // The thinnest wall a machine builds reliably; a key of 0 turns the check off.
    static const struct {
        const char* key;
        int machine;
    } wallKeys[] = {{"minWallKE", MACHINE_KE}, {"minWallKD", MACHINE_KD}, {"minWallKC", MACHINE_KC},
                    {"minWallKB", MACHINE_KB}, {"minWallKA", MACHINE_KA}};
    for (const auto& k : wallKeys) {
        float v = MIN_WALL_DEFAULT;
        // A missing, negative, NaN or infinite value falls back to MIN_WALL_DEFAULT; 0 stays and
        // means no wall check.
        if (!GetParameter(params, k.key, &v, PARAM_FLOAT, nullptr) || !(v >= 0.0f) || !std::isfinite(v))
            v = MIN_WALL_DEFAULT;
        viewConfig.minWall[k.machine] = v;
    }
    // Parts drawn while dragging unless the file says 0; the switch outranks the file.
    int16_t moving = 1;
    // Read only when -draw-while-moving is absent, because ApplySwitches has already set the
    // default from the switch.
    if (opt.drawWhileMoving <= 0 && GetParameter(params, "drawWhileMoving", &moving, PARAM_INT16, nullptr))
        drawWhileMovingDefault = moving != 0 ? 1 : 0;
}

// Configuration file (current directory, then zel_lib_dir) into viewConfig; 0 on
// success, 1 when neither can be read (reported as 0x11000E).
static int ReadConfiguration(const STARTUP_OPTIONS& opt) {
    char name[64];
    SetFileExtension(name, "lotwarden", lotwarden_config);
    char* params = ReadParamsFile(name);
    // Second try: the same name inside zel_lib_dir.
    if (!params) params = ReadParamsFile((zel_lib_dir + name).c_str());
    if (!params) {
        // Say where it was looked for and how to point Kelmo at it.
        std::string detail = std::string(name) + " (looked in the current directory";
        for (const std::string& d : zel_lib_dirs_tried) detail += ", " + d;
        detail += getenv("ZELLIBDIR") ? "; ZELLIBDIR names the folder that holds it)"
                                      : "; set ZELLIBDIR to the folder that holds it)";
        errorFunc(ERR_CONFIG_READ, detail.c_str(), "main", 217);
        return 1;
    }
    ApplyConfiguration(params, opt);
    // ApplyConfiguration keeps nothing of the text, so it is released here.
    free(params);
    return 0;
}

// [SECTION] Batch query
static void PrintQuery(DOCUMENT* doc) {
    // Each object's figure lines, then a blank line; the call with nullptr gathers the whole
    // document's figures last.
    for (int i = 0; i < doc->objectCount; i++) {
        for (const std::string& l : QueryFigureLines(GatherQueryFigures(doc, doc->objects[i])))
            printf("%s\n", l.c_str());
        printf("\n");
    }
    for (const std::string& l : QueryFigureLines(GatherQueryFigures(doc, nullptr)))
        printf("%s\n", l.c_str());
    fflush(stdout);
}

static int QueryAndExit(const STARTUP_OPTIONS& opt) {
    DOC_LOAD_OPTIONS options{};
    options.load = ConfiguredLoadOptions();
    // FK_CHECK for -check, else FK_QUERY, which also serves -layers.
    options.mode = opt.check ? FK_CHECK : FK_QUERY;
    if (opt.check) {
        CHECK_OPTIONS check{};
        check.format = opt.jsonl ? CHECK_JSONL : opt.json ? CHECK_JSON : CHECK_TEXT;
        check.jobs = opt.jobs;
        check.tolerance = opt.tolerance;
        const int m = viewConfig.machineType;
        // The -min-wall value wins. Otherwise the configured machine's wall applies when the type
        // is KA .. KE, else 0, which turns the wall check off.
        check.minWall = opt.minWallSet ? opt.minWall : m >= MACHINE_KA && m <= MACHINE_KE ? viewConfig.minWall[m] : 0.0f;
        check.load = options;
        // The batch check loads the files itself, so no document is made here.
        return RunBatchCheck(opt.files, check, stdout);
    }
    DOCUMENT* doc = DocNew();
    if (!doc) {
        errorFunc(ERR_VIEW_NOMEM, nullptr, "main", __LINE__);
        return 1;
    }
    const DOC_LOAD_RESULT loaded = DocLoadFiles(doc, opt.files, options);
    for (const std::string& s : loaded.skipped)
        fprintf(stderr, "%s: skipped, not a kind of file Kelmo loads\n", s.c_str());
    // 1 when any file gave no object; -layers replaces this with RunLayerReport's own result,
    // which already accounts for the load failures.
    int status = loaded.failed ? 1 : 0;
    if (opt.layers) {
        // layerTolerance is 0 when -layer-tolerance was absent; negative values were refused in
        // KelmoMain.
        const double tolerance = opt.layerTolerance > 0 ? opt.layerTolerance : SLICE_DEFAULT_TOLERANCE_PCT;
        status = RunLayerReport(doc, loaded.failed, LAYERS_OPTIONS{opt.json, opt.plot, tolerance}, stdout);
    } else {
        PrintQuery(doc);
    }
    DocFree(doc);
    return status;
}

// [SECTION] The viewer
// KELMO_TIMELINE set: the viewer's start-up steps on standard error, in milliseconds
// since the process began (its start time has the kernel's 10 ms tick).
static double timelineStartMs = -1;  // < 0: off

static double MonotonicMs() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    // Milliseconds on the monotonic clock; only differences between two readings are used.
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

static void StartTimeline() {
    const char* on = getenv("KELMO_TIMELINE");
    // Any non-empty KELMO_TIMELINE turns the timeline on.
    if (!on || !*on) return;
    timelineStartMs = MonotonicMs();
    // Field 22 of /proc/self/stat: the start in clock ticks after boot, the clock
    // CLOCK_BOOTTIME counts; the process began that long before now.
    FILE* f = fopen("/proc/self/stat", "r");
    char buf[1024];
    const size_t got = f ? fread(buf, 1, sizeof buf - 1, f) : 0;
    if (f) fclose(f);
    // got is at most sizeof buf - 1, so the terminating zero fits. A missing file leaves buf
    // empty, strrchr finds no ')' and the start stays at now.
    buf[got] = 0;
    const char* p = strrchr(buf, ')');
    unsigned long long ticks = 0;
    // Searching from the last ')' skips spaces inside the command name. Counting spaces from field
    // 2 leaves p at the start of field 22.
    for (int field = 2; p && *p && field < 22; p++)
        if (*p == ' ') field++;
    if (p && sscanf(p, "%llu", &ticks) == 1) {
        timespec boot;
        clock_gettime(CLOCK_BOOTTIME, &boot);
        const double bootMs = boot.tv_sec * 1e3 + boot.tv_nsec / 1e6;
        // Ticks into milliseconds: 1234 ticks at 100 per second is 12340 ms after boot. With the
        // boot clock at 12500 ms, timelineStartMs moves back 160 ms.
        const double startedMs = double(ticks) * 1e3 / double(sysconf(_SC_CLK_TCK));
        if (bootMs >= startedMs) timelineStartMs -= bootMs - startedMs;
    }
    fprintf(stderr, "timeline %7.1f ms  main\n", MonotonicMs() - timelineStartMs);
}

static void TimelineMark(const char* step) {
    if (timelineStartMs >= 0) fprintf(stderr, "timeline %7.1f ms  %s\n", MonotonicMs() - timelineStartMs, step);
}

// Whether the start-up parts' edges are joined before their first outline draw: not
// where the graphics layer draws short segments as pixels (gfx_getfinelines), as then
// the picture per triangle comes first sooner, and the edges are joined after it. The
// window must be open to know; the reading thread waits for the answer. Never
// destroyed: the reading thread may still wait when the program exits.
struct OUTLINE_JOIN_GATE {
    std::mutex lock;
    std::condition_variable decided;
    int join = -1;  // -1 not known yet
};
// Allocated and never freed, so the gate outlives static destruction while a reader still waits.
static OUTLINE_JOIN_GATE& outlineJoinGate = *new OUTLINE_JOIN_GATE;

// RunViewer calls this on both of its paths, the window failing included; otherwise
// PrepareOutlines would wait for ever.
static void DecideOutlineJoin(bool join) {
    std::lock_guard<std::mutex> hold(outlineJoinGate.lock);
    outlineJoinGate.join = join ? 1 : 0;
    outlineJoinGate.decided.notify_all();
}

static void PrepareOutlines(const OBJ_HEADER* obj) {
    std::unique_lock<std::mutex> hold(outlineJoinGate.lock);
    // The predicate covers a decision made before the wait and spurious wake-ups.
    outlineJoinGate.decided.wait(hold, [] { return outlineJoinGate.join >= 0; });
    const bool join = outlineJoinGate.join == 1;
    // Released before the edge work so that DecideOutlineJoin and other readers are not held up by
    // it.
    hold.unlock();
    if (join && obj->kind == OBJ_STL) PrepareSTLOutlineEdges(AsSTL(obj));
}

float StartupScale(float fromSwitch, const char* env, double dpi) {
    // Order: a positive switch value, then KELMO_SCALE when it is a plain number in 0.5 .. 4, then
    // dpi / 96, then 1.
    if (fromSwitch > 0) return fromSwitch;
    if (env && *env) {
        char* end = nullptr;
        const double f = strtod(env, &end);
        if (end != env && !*end && f >= 0.5 && f <= 4) return float(f);
    }
    if (dpi > 0) {
        // 144 dpi gives 1.5; 30 dpi gives 0.3125, out of range, so 1 is used.
        const double f = dpi / 96.0;
        if (f >= 0.5 && f <= 4) return float(f);
    }
    return 1.0f;
}

// Today's place and size unless -geometry says otherwise; a part left out keeps its
// default (8, 8 from the top left; the screen less its margins).
static void InitProgramWindowPosition(const WINDOW_GEOMETRY& g) {
    if (!g.hasSize && !g.hasPlace) {
        // -1 for width and height: the toolkit's own size.
        InitPosition(0, 0, -1, -1);
        return;
    }
    // A size without a place still puts the window at 8, 8.
    const int x = g.hasPlace ? g.x : 8, y = g.hasPlace ? g.y : 8;
    InitPosition(x, y, g.hasSize ? g.w : -1, g.hasSize ? g.h : -1);
}


static int RunViewer(const STARTUP_OPTIONS& opt) {
    StartTimeline();
    // The start-up view shows outlines unless -flat: their edges are joined on the
    // reading thread too, while the window opens.
    StartFileArgumentReadAhead(opt.files, opt.flat ? nullptr : PrepareOutlines);
    TimelineMark("read-ahead started");
    TK_SetLibDir(zel_lib_dir.c_str());
    // With -scale given, dpi 0 skips asking the screen, since StartupScale ignores dpi then.
    WM_SetScale(StartupScale(opt.scale, getenv("KELMO_SCALE"), opt.scale > 0 ? 0 : gfx_screendpi()));
    InitProgramWindowPosition(opt.geometry);
    const std::string title = ViewTitle(nullptr);
    gfx_winicon(kKelmoIcon, kKelmoIconSize, kKelmoIconSize);
    if (InitWinMan(0x30, title.c_str()) != 0) {
        // Releases a reading thread waiting in PrepareOutlines before giving up.
        DecideOutlineJoin(false);
        fprintf(stderr, "Kelmo: cannot open the program window (is DISPLAY set?)\n");
        return 1;
    }
    TimelineMark("window manager");
    InitGL();
    // Edges are joined on the reading thread only where short segments are not drawn as pixels.
    DecideOutlineJoin(!gfx_getfinelines());
    InitItemDefs("Settings.dat", "Defines.dat", nullptr);
    TimelineMark("graphics and item defaults");
    gfx_shademodel(GFX_FLAT);
    EnablePrintScreen();
    InstallTiffDump();
    TKSTB_InstallProgressHook();

    int vx, vy, vw, vh;
    // The view's design place is for a program window of the screen less its margins;
    // a window sized by -geometry lays it out as on a screen that much larger.
    if (opt.geometry.hasSize) ViewWindowFrame(opt.geometry.w + 16, opt.geometry.h + 38, &vx, &vy, &vw, &vh);
    else ViewWindowFrame(XMaxScreen, YMaxScreen, &vx, &vy, &vw, &vh);
    WINDOW* view = MakeViewWindow(vx, vy, vw, vh);
    if (!view) {
        errorFunc(ERR_VIEW_NOMEM, nullptr, "main", __LINE__);
        ExitWinMan(1);
    }
    AddWindow(view);
    TK_SetErrorWindow(view);
    InstallViewDesktopHandlers(view);
    MapRootWindow();
    gfx_icontitle("Kelmo");
    // Before the loads: their message dialogs are described too.
    InstallUIStateDump(view);
    TimelineMark("view window mapped");

    VIEW_DATA* vd = static_cast<VIEW_DATA*>(view->userData);
    // Takes the read-ahead object, then loads the rest with progress and messages under the view.
    LoadFileArguments(vd, view, opt.files);
    // Before the Viewing Transformation dialog opens, so that its boxes show them.
    if (!opt.view.empty()) ApplyPresetView(vd, opt.view.c_str());
    if (opt.flat) SetFlatShade(vd, true);
    if (!opt.view.empty() || opt.flat) DrawWindow(view, 1, view->visRects);
    // The parts on the screen now; the standing dialogs follow.
    if (!opt.files.empty() || timelineStartMs >= 0) gfx_finish();
    TimelineMark("files loaded and drawn");

    WINDOW* bar = ViewMenuBar(view);
    TK_MENU* menu = MenuOf(bar);
    // Opens the Viewing Transformation and configuration dialogs as if chosen from the menus.
    if (TK_ITEM* it = FindMenuId(menu, MID_VIEW_TRANSFORM)) MH_View(MID_VIEW_TRANSFORM, bar, it);
    if (TK_ITEM* it = FindMenuId(menu, MID_CONFIG)) MH_File(MID_CONFIG, bar, it);
    InstallChildHandler();
    TimelineMark("standing dialogs");
    // The event loop; the program lives here until the windows close.
    GetEvents(0);
    ExitWinMan(0);
}

// [SECTION] Start-up
int KelmoMain(int argc, char** argv) {
    // The libraries only report: until the view window has its dialog reporter,
    // reports (and every one in -query, -check and -snapshot) go to standard error.
    EMF_SetErrorHandler(EMF_StdErr);
    // With no window, UI state reports have no view to describe.
    InstallUIStateDump(nullptr);
    init_default_dirs();
    all_my_children[0] = all_my_children[1] = 0;
    // Overwrites the program name in place with "Kelmo" padded with zeros; only when the name has
    // at least 5 bytes, so the copy stays inside the original string.
    if (argc > 0 && argv[0] && strlen(argv[0]) >= 5) {
        size_t room = strlen(argv[0]);
        memset(argv[0], 0, room);
        memcpy(argv[0], "Kelmo", 5);
    }
    // Resets the state a machine switch or configuration file may change, so each call starts from
    // the same defaults.
    snprintf(lotwarden_config, sizeof lotwarden_config, ".cnf");
    viewConfig.machineType = 0;
    viewConfig.units = UNITS_MM;
    viewConfig.vatDisplay = 0;
    viewConfig.snapToOrigin = 0;
    viewConfig.snapOrigin[0] = viewConfig.snapOrigin[1] = viewConfig.snapOrigin[2] = 0.0f;

    STARTUP_OPTIONS opt = ParseSwitches(argc, argv);
    if (opt.help) {
        PrintHelp(stdout);
        return 0;
    }
    if (opt.version) {
        printf("Kelmo %s\n", releaseNum);
        return 0;
    }
    // The checks run in order and the first failure wins; all of them give EXIT_USAGE.
    if (opt.usage.empty() && opt.jobs < 0) opt.usage = "-jobs needs a whole number from 1 to 1024";
    if (opt.usage.empty() && opt.tolerance < 0.0f) opt.usage = "-tolerance needs a distance of 0 or more";
    if (opt.usage.empty() && opt.layerTolerance < 0.0) opt.usage = "-layer-tolerance needs a percentage above 0";
    if (opt.usage.empty() && opt.minWall < 0.0f) opt.usage = "-min-wall needs a distance of 0 or more";
    if (opt.usage.empty() && opt.drawWhileMoving < 0) opt.usage = "-draw-while-moving needs on or off";
    if (!opt.usage.empty()) {
        fprintf(stderr, "Kelmo: %s\nusage: kelmo [switch ...] [file ...]\n", opt.usage.c_str());
        return EXIT_USAGE;
    }
    // With a null view, ApplyPresetView only checks the name, so a bad -view fails before any file
    // is read.
    if (!opt.view.empty() && ApplyPresetView(nullptr, opt.view.c_str()) != 0) {
        fprintf(stderr, "Kelmo: -view %s: not one of %s\n", opt.view.c_str(), PresetViewNames());
        return 1;
    }
    ApplySwitches(opt);
    const bool batch = opt.query || opt.check || opt.repair || opt.layers || !opt.snapshot.empty();
    // A missing configuration file fails every batch mode with 1, while the viewer exits quietly
    // with 0 after the report.
    if (ReadConfiguration(opt) != 0) return batch ? 1 : 0;
    SetViewConfig(viewConfig.machineType, viewConfig.units);

    // Dispatch order: -repair wins over -query, -check and -layers, and those over -snapshot;
    // without any of them the window opens.
    if (opt.repair) return RepairAndExit(opt);
    if (opt.query || opt.check || opt.layers) return QueryAndExit(opt);
    if (!opt.snapshot.empty()) return SnapshotAndExit(opt);
    return RunViewer(opt);
}
