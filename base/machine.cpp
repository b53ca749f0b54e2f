// machine.cpp - machine names and codes, vat tables and the configuration texts.
#include "base/machine.h"

#include <cstdio>
#include <cstring>

// The one process-wide configuration record; SetViewConfig fills its machine, units and vat text
// fields.
VIEW_CONFIG viewConfig;

const char* MachineName(int code) {
    switch (code) {
    case MACHINE_KA: return "KA";
    case MACHINE_KB: return "KB";
    case MACHINE_KC: return "KC";
    case MACHINE_KD: return "KD";
    case MACHINE_KE: return "KE";
    default: return nullptr;
    }
}

// Tries each code from MACHINE_KA to MACHINE_KE in turn. The comparison is exact and
// case-sensitive, so "ka", an unknown name or a null name all give 0.
int MachineCode(const char* name) {
    for (int c = MACHINE_KA; c <= MACHINE_KE; c++)
        if (name && strcmp(MachineName(c), name) == 0) return c;
    return 0;
}

// Returns a pointer into cfg itself, so writes through it change that record.
float* MachineVat(VIEW_CONFIG* cfg, int code) {
    switch (code) {
    case MACHINE_KA: return cfg->vatKA;
    case MACHINE_KB: return cfg->vatKB;
    case MACHINE_KC: return cfg->vatKC;
    case MACHINE_KD: return cfg->vatKD;
    case MACHINE_KE: return cfg->vatKE;
    default: return nullptr;
    }
}

// Example: machine KB with vatKB xmin 0 and xmax 10 (inches), in mm, gives sx = 10 and vatXText
// "X:     254.0000 mm". An unknown machine code falls back to 10 for each axis.
void SetViewConfig(int machine, int units) {
    viewConfig.machineType = int16_t(machine);
    viewConfig.units = int16_t(units);
    snprintf(viewConfig.unitsText, sizeof viewConfig.unitsText, "%s", units == UNITS_IN ? "in" : "mm");
    float factor = units == UNITS_IN ? 1.0f : 25.4f;
    const float* vat = MachineVat(&viewConfig, machine);
    float sx = 10.0f, sy = 10.0f, sz = 10.0f;
    if (vat) {
        // The vat array holds min/max pairs, so each size is max minus min.
        sx = vat[1] - vat[0];
        sy = vat[3] - vat[2];
        sz = vat[5] - vat[4];
    }
    const char* u = units == UNITS_IN ? "in" : "mm";
    snprintf(viewConfig.vatXText, 80, "X: %11.4f %s", double(sx * factor), u);
    snprintf(viewConfig.vatYText, 80, "Y: %11.4f %s", double(sy * factor), u);
    snprintf(viewConfig.vatZText, 80, "Z: %11.4f %s", double(sz * factor), u);
}
