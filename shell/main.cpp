// main.cpp - the program's start-up.
#include "shell/main.h"
#include "partfiles/rprtfile.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "formats/byteorder.h"
#include "shell/check.h"
#include "shell/children.h"
#include "platform/gfx.h"
#include "toolkit/itemdefs.h"
#include "toolkit/menu.h"
#include "toolkit/statusbar.h"
#include "toolkit/tkerrdlg.h"
#include "toolkit/toolkit.h"
#include "shell/uistate.h"
#include "shell/viewwin.h"
#include "shell/loadmnu.h"
#include "base/params.h"
#include "operations/querytext.h"
#include "base/tkerrors.h"
#include "shell/viewdata.h"

const char* const releaseNum = "1.9.1";
std::string zel_bin_dir;
std::string zel_lib_dir;
char lotwarden_config[16] = ".cnf";
int all_my_children[2] = {0, 0};

// [SECTION] Directories and switches
static std::string FirstWord(const char* s) {
    while (*s == ' ' || *s == '\t' || *s == '\n') s++;
    const char* e = s;
    while (*e && *e != ' ' && *e != '\t' && *e != '\n') e++;
    return std::string(s, size_t(e - s));
}

void init_default_dirs() {
    const char* bin = getenv("ZELBINDIR");
    const char* lib = getenv("ZELLIBDIR");
    zel_bin_dir = bin ? FirstWord(bin) : "/usr/zel/bin/";
    zel_lib_dir = lib ? FirstWord(lib) : "/usr/zel/lib/";
    zel_bin_dir += "/";
    zel_lib_dir += "/";
}

STARTUP_OPTIONS ParseSwitches(int argc, char** argv) {
    STARTUP_OPTIONS opt{};
    static const struct {
        const char* sw;
        int machine;
        int units;
    } machineSwitches[] = {
        {"-KEin", MACHINE_KE, UNITS_IN}, {"-KEmm", MACHINE_KE, UNITS_MM},
        {"-KDin", MACHINE_KD, UNITS_IN}, {"-KDmm", MACHINE_KD, UNITS_MM},
        {"-KCin", MACHINE_KC, UNITS_IN}, {"-KCmm", MACHINE_KC, UNITS_MM},
        {"-KBin", MACHINE_KB, UNITS_IN}, {"-KBmm", MACHINE_KB, UNITS_MM},
        {"-KAin", MACHINE_KA, UNITS_IN}, {"-KAmm", MACHINE_KA, UNITS_MM},
    };
    for (int i = 1; i < argc; i++) {
        const char* a = argv[i];
        if (a[0] != '-') {
            opt.files.push_back(a);
            continue;
        }
        // The toolkit then lays windows out for a 1024 x 768 screen, whatever the display is.
        if (strcmp(a, "-i") == 0) WM_SetSimulateIndigo(1);
        else if (strcmp(a, "-query") == 0) opt.query = true;
        else if (strcmp(a, "-check") == 0) opt.check = true;
        else if (strcmp(a, "-json") == 0) opt.json = true;
        else if (strcmp(a, "-mm") == 0 && !opt.machineSwitch) viewConfig.units = UNITS_MM;
        else if (strcmp(a, "-in") == 0 && !opt.machineSwitch) viewConfig.units = UNITS_IN;
        for (const auto& m : machineSwitches) {
            if (strcmp(a, m.sw) != 0) continue;
            opt.machineSwitch = true;
            viewConfig.machineType = int16_t(m.machine);
            viewConfig.units = int16_t(m.units);
            snprintf(lotwarden_config, sizeof lotwarden_config, ".%s", a + 1);
        }
    }
    return opt;
}

// [SECTION] Configuration
void ApplyConfiguration(const char* params, const STARTUP_OPTIONS& opt) {
    if (!opt.machineSwitch) {
        if (viewConfig.units == UNITS_MM) {
            char units[11] = "";
            int n = 10;
            if (GetParameter(params, "units", units, PARAM_STRING, &n))
                viewConfig.units = strcmp(units, "in") == 0 ? UNITS_IN : UNITS_MM;
        }
        int16_t machine = 0;
        if (GetParameter(params, "MachineType", &machine, PARAM_INT16, nullptr) && MachineName(machine))
            viewConfig.machineType = machine;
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
    for (const auto& k : vatKeys) {
        float v = k.def;
        if (!GetParameter(params, k.key, &v, PARAM_FLOAT, nullptr)) v = k.def;
        MachineVat(&viewConfig, k.machine)[k.index] = v;
    }
}

// Configuration file (current directory, then zel_lib_dir) into viewConfig; 0 on
// success, 1 when neither can be read (reported as 0x11000E).
static int ReadConfiguration(const STARTUP_OPTIONS& opt) {
    char name[64];
    SetFileExtension(name, "lotwarden", lotwarden_config);
    char* params = ReadParamsFile(name);
    if (!params) params = ReadParamsFile((zel_lib_dir + name).c_str());
    if (!params) {
        errorFunc(ERR_CONFIG_READ, name, "main", 217);
        return 1;
    }
    ApplyConfiguration(params, opt);
    free(params);
    return 0;
}

// [SECTION] File arguments
// Second pass: loads every file argument into vd (directory changes included).
// Returns the number of arguments that did not give an object.
static int LoadFileArguments(VIEW_DATA* vd, WINDOW* view, const std::vector<std::string>& files,
                             bool reportSkipped) {
    int failed = 0;
    for (std::string arg : files) {
        if (arg.find('.') == std::string::npos) arg += ".stl";
        std::string name = arg;
        size_t slash = arg.rfind('/');
        if (slash != std::string::npos) {
            std::string dir = slash == 0 ? "/" : arg.substr(0, slash);
            if (chdir(dir.c_str()) != 0) perror(dir.c_str());
            name = arg.substr(slash + 1);
        }
        char cwd[513];
        if (!getcwd(cwd, sizeof cwd)) cwd[0] = 0;
        size_t dot = name.find('.');
        std::string ext = dot == std::string::npos ? "" : name.substr(dot + 1);
        int before = vd->objectCount;
        int kind = ext == "stl" ? OBJ_STL : ext == "bff" ? OBJ_BFF : ext == "sli" ? OBJ_SLI
                 : ext == "vec" ? OBJ_VEC : ext == "slc" ? OBJ_SLC : -1;
        if (view) {  // into the view window: menus, dialogs and picture follow
            if (kind >= 0) LoadComponent(view, kind, name.c_str(), cwd);
        } else if (kind >= 0) {
            LoadInto(vd, kind, nullptr, name.c_str(), cwd);
        } else if (reportSkipped) {
            fprintf(stderr, "%s: skipped, not a kind of file Kelmo loads (extension \"%s\")\n",
                    arg.c_str(), ext.c_str());
        }
        if (vd->objectCount == before) failed++;
    }
    return failed;
}

// [SECTION] Batch query
static void PrintQuery(VIEW_DATA* vd) {
    for (int i = 0; i < vd->objectCount; i++) {
        for (const std::string& l : QueryFigureLines(GatherQueryFigures(vd, vd->objects[i])))
            printf("%s\n", l.c_str());
        printf("\n");
    }
    for (const std::string& l : QueryFigureLines(GatherQueryFigures(vd, nullptr)))
        printf("%s\n", l.c_str());
    fflush(stdout);
}

static int QueryAndExit(const STARTUP_OPTIONS& opt) {
    VIEW_DATA* vd = NewViewData();
    if (!vd) {
        errorFunc(ERR_VIEW_NOMEM, nullptr, "main", __LINE__);
        return 1;
    }
    // The readers' own chatter goes to standard error so that standard output holds
    // the figures alone.
    fflush(stdout);
    int savedOut = dup(1);
    if (savedOut >= 0) dup2(2, 1);
    int failed = LoadFileArguments(vd, nullptr, opt.files, true);
    fflush(stdout);
    if (savedOut >= 0) {
        dup2(savedOut, 1);
        close(savedOut);
    }
    int status = 0;
    if (opt.check) {
        status = RunPreflightCheck(vd, failed, opt.json, stdout);
    } else {
        PrintQuery(vd);
        status = failed ? 1 : 0;
    }
    FreeViewData(vd);
    return status;
}

// [SECTION] The viewer
static int Round(float v) { return int(v + 0.5f); }

static int RunViewer(const STARTUP_OPTIONS& opt) {
    TK_SetLibDir(zel_lib_dir.c_str());
    InitPosition(0, 0, -1, -1);
    std::string title = std::string("Kelmo, release ") + releaseNum + ", Ardenic Inc.";
    if (InitWinMan(0x30, title.c_str()) != 0) {
        fprintf(stderr, "Kelmo: cannot open the program window (is DISPLAY set?)\n");
        return 1;
    }
    InitGL();
    InitItemDefs("Settings.dat", "Defines.dat", nullptr);
    gfx_shademodel(GFX_FLAT);
    EnablePrintScreen();
    TKSTB_InstallProgressHook();

    float rx = float(XMaxScreen) / 1279.0f, ry = float(YMaxScreen) / 1023.0f;
    WINDOW* view = MakeViewWindow(Round(1 * rx), Round(1 * ry), Round(730 * rx), Round(772 * ry));
    if (!view) {
        errorFunc(ERR_VIEW_NOMEM, nullptr, "main", __LINE__);
        ExitWinMan(1);
    }
    AddWindow(view);
    TK_SetErrorWindow(view);
    MapRootWindow();
    gfx_icontitle("Kelmo");

    LoadFileArguments(static_cast<VIEW_DATA*>(view->userData), view, opt.files, false);

    WINDOW* bar = ViewMenuBar(view);
    TK_MENU* menu = MenuOf(bar);
    if (TK_ITEM* it = FindMenuId(menu, MID_VIEW_TRANSFORM)) MH_View(MID_VIEW_TRANSFORM, bar, it);
    if (TK_ITEM* it = FindMenuId(menu, MID_CONFIG)) MH_File(MID_CONFIG, bar, it);
    InstallChildHandler();
    InstallUIStateDump(view);
    GetEvents(0);
    ExitWinMan(0);
}

// [SECTION] Start-up
int KelmoMain(int argc, char** argv) {
    InstallUIStateDump(nullptr);
    init_default_dirs();
    all_my_children[0] = all_my_children[1] = 0;
    if (argc > 0 && argv[0] && strlen(argv[0]) >= 5) {
        size_t room = strlen(argv[0]);
        memset(argv[0], 0, room);
        memcpy(argv[0], "Kelmo", 5);
    }
    snprintf(lotwarden_config, sizeof lotwarden_config, ".cnf");
    viewConfig.machineType = 0;
    viewConfig.units = UNITS_MM;
    viewConfig.vatDisplay = 0;
    viewConfig.snapToOrigin = 0;
    viewConfig.snapOrigin[0] = viewConfig.snapOrigin[1] = viewConfig.snapOrigin[2] = 0.0f;

    STARTUP_OPTIONS opt = ParseSwitches(argc, argv);
    if (ReadConfiguration(opt) != 0) return opt.query || opt.check ? 1 : 0;
    SetViewConfig(viewConfig.machineType, viewConfig.units);

    if (opt.query || opt.check) return QueryAndExit(opt);
    return RunViewer(opt);
}
