// machine.h - the machine models, their vats and the process-wide configuration
// record (units, vat display, snapping of new objects). No X11 or GL.
#pragma once

#include <cstdint>

enum {  // machine models (numeric codes chosen here; names are what the user sees)
    MACHINE_KA = 1, MACHINE_KB = 2, MACHINE_KC = 3, MACHINE_KD = 4, MACHINE_KE = 5,
};
enum { UNITS_MM = 0, UNITS_IN = 1 };

struct VIEW_CONFIG {
    char vatXText[80];     // "X: %11.4f %s"
    char vatYText[80];     // "Y: %11.4f %s"
    char vatZText[80];     // "Z: %11.4f %s"
    char unitsText[80];    // "in" or "mm"
    float vatKE[6];        // xmin, xmax, ymin, ymax, zmin, zmax in inches
    float vatKD[6];
    float vatKC[6];
    float vatKB[6];
    float vatKA[6];
    int16_t machineType;   // MACHINE_...; 0 = not yet chosen
    int16_t units;         // UNITS_MM or UNITS_IN
    int32_t vatDisplay;    // nonzero: vat outline drawn
    int32_t snapToOrigin;  // nonzero: new STL/SLC objects are moved to snapOrigin
    float snapOrigin[3];   // each -10000 ... 10000
    float minWall[6];      // by MACHINE_ code: the thinnest wall -check passes, mm; 0: not checked
};

extern VIEW_CONFIG viewConfig;

// Name of a machine code ("KE" ...), or null; code of a name, or 0.
const char* MachineName(int code);
int MachineCode(const char* name);
// The vat maxima record of a machine code, or null.
float* MachineVat(VIEW_CONFIG* cfg, int code);
void SetViewConfig(int machine, int units);
