// main.h - start-up: installation directories, command line, configuration file,
// the global configuration record, loading the files named on the command line.
// Depends on: formats, toolkit (window manager, event loop), toolkit/base
// (parameters, errors), viewdata, viewwin, loadmnu, children.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "base/machine.h"
#include "render/viewrec.h"

extern const char* const releaseNum;  // "1.9.1"
extern std::string zel_bin_dir;       // installation directories, ending in "/"
extern std::string zel_lib_dir;
extern char lotwarden_config[16];     // configuration file suffix, ".cnf" by default
extern int all_my_children[2];        // [0] help browser, [1] shell window; 0 = none

// zel_bin_dir from ZELBINDIR; zel_lib_dir from ZELLIBDIR, or when that is not set the
// first of DataDirCandidates that holds the toolkit's "Settings.dat" (the last one when
// none does). zel_lib_dirs_tried lists the folders looked at, for messages.
void init_default_dirs();
extern std::vector<std::string> zel_lib_dirs_tried;
// Where the data folder may be when ZELLIBDIR is not set, in order: exeDir/../share/kelmo
// (an installation, or the build tree's link to lib/), exeDir/../../lib (a build
// folder beside the sources), the install prefix's share/kelmo, "/usr/zel/lib".
std::vector<std::string> DataDirCandidates(const std::string& exeDir);

// -geometry WxH+X+Y: the program window's size and its top-left corner (top-down
// screen pixels); either part may be missing.
struct WINDOW_GEOMETRY {
    bool hasSize, hasPlace;
    int w, h, x, y;
};
// "WxH", "+X+Y" or "WxH+X+Y" into *g (only the parts given); false, *g untouched, else.
bool ParseGeometry(const char* text, WINDOW_GEOMETRY* g);

// What the command line says, parsed before anything acts on it.
struct STARTUP_OPTIONS {
    bool machineSwitch;   // a -KXin / -KXmm switch was given (the last one counts)
    int machine;          // its MACHINE_ code
    int machineUnits;     // its UNITS_ code
    std::string configSuffix;  // its configuration file suffix (".KXin")
    int units;            // -mm / -in (UNITS_ code, the last one), 0 when neither; a
                          // machine switch outranks it
    bool smallScreen;     // -i: lay windows out for a 1024 x 768 screen, whatever the
                          // display (the toolkit's SimulateIndigo; no machine involved)
    bool query;           // -query: print the figures and exit without a window
    bool check;           // -check: the preflight check (figures, defects, fit), no window
    bool json;            // -json with -check: one JSON document instead of text
    bool jsonl;           // -jsonl with -check: one JSON line per file as it finishes
    int jobs;             // -jobs N with -check or -repair: files at once, 0 = the core count,
                          // -1 = not a whole number from 1 to 1024 (a usage error)
    float tolerance;      // -tolerance D with -check or -repair: corner join distance, model units;
                          // negative when D is not a distance (a usage error)
    bool minWallSet;      // -min-wall D with -check: the thinnest wall passed, mm, in place
    float minWall;        // of the configured one (0: walls not checked); negative when D
                          // is not a distance (a usage error)
    std::vector<std::string> files;  // arguments not starting with '-', in order
    std::string snapshot; // -snapshot OUT: draw the view into OUT (.tif/.tiff/.png) and exit
    std::string view;     // -view NAME: a preset orientation of the Viewing Transformation dialog
    bool flat;            // -flat: flat shading instead of outlines
    bool repair;          // -repair: mend the STL files named, write them to output
    std::string output;   // -o OUT: where -repair writes (a file, or a folder for several)
    int dropShellsUnder;  // -drop-shells-under N: -repair drops shells of fewer facets;
                          // -1 when N is not a count >= 0 (refused likewise)
    bool layers;          // -layers: the layer report of the sliced files, no window
    std::string plot;     // -plot OUT.png with -layers: the area per layer as a picture
    double layerTolerance;  // -layer-tolerance PCT with -layers; 0: the default (1 %);
                            // -1 when PCT is no number above 0 (a usage error)
    WINDOW_GEOMETRY geometry;  // -geometry
    float scale;          // -scale FACTOR, 0 when not given
    bool help, version;   // --help / --version: print and exit 0, nothing else runs
    int drawWhileMoving;  // -draw-while-moving: 1 on, 2 off, 0 not given, -1 neither word
    std::string usage;    // an unknown switch or one without its argument: what to say
                          // (nothing runs then; the exit status is EXIT_USAGE)
};

enum { EXIT_USAGE = 2 };  // the command line cannot be run

// The minimum wall of a machine without a minWallK? key, mm.
constexpr float MIN_WALL_DEFAULT = 0.5f;

// The switches the parser knows, in the order help lists them.
struct STARTUP_SWITCH {
    const char* name;      // "-query"
    const char* argument;  // its argument's name in help ("OUT"), or null for none
    const char* help;      // one line
    void (*set)(STARTUP_OPTIONS* opt, const char* name, const char* argument);
};
extern const STARTUP_SWITCH kStartupSwitches[];
extern const size_t kStartupSwitchCount;

// The command line into the record; nothing else changes. The first unknown switch or
// switch without its argument ends the parse with opt.usage set.
STARTUP_OPTIONS ParseSwitches(int argc, char** argv);
// The scale for dense screens: the -scale switch's (when > 0), else KELMO_SCALE's
// when it is a number 0.5 .. 4, else the screen's Xft.dpi / 96 when that is 0.5 .. 4,
// else 1.
float StartupScale(float fromSwitch, const char* env, double dpi);
// Usage and every switch of kStartupSwitches with its argument and help line.
void PrintHelp(FILE* out);
// The record's switches into viewConfig (machine, units), lotwarden_config and the
// toolkit's SimulateIndigo.
void ApplySwitches(const STARTUP_OPTIONS& opt);
// Applies a parameters buffer to viewConfig (units and machine only without a
// machine switch; vat maxima and minimum walls always).
void ApplyConfiguration(const char* params, const STARTUP_OPTIONS& opt);


int KelmoMain(int argc, char** argv);
