// vatfit.cpp - the part against the vats, and the units guard.
#include "mesh/vatfit.h"

#include <cmath>
#include <cstdio>

// Vats are stored in inches; this converts them for millimetre configurations and converts sizes
// for the inches guard.
static constexpr float kMmPerInch = 25.4f;

// Sizes that are not finite or negative (an object without geometry keeps the reset
// extents) count as 0, so they cannot make a part look as if it fits.
static float Size(float lo, float hi) {
    float s = hi - lo;
    return std::isfinite(s) && s > 0.0f ? s : 0.0f;
}

// This check is stricter than Size: one non-finite bound or one inverted axis makes the whole
// extents unusable. This matters because Size would turn them into zero sizes, and zero sizes fit
// every vat.
static bool SizesValid(const EXTENTS& e) {
    const float v[6] = {e.xmin, e.xmax, e.ymin, e.ymax, e.zmin, e.zmax};
    for (float x : v)
        if (!std::isfinite(x)) return false;
    return e.xmax >= e.xmin && e.ymax >= e.ymin && e.zmax >= e.zmin;
}

bool VatFitApplies(int kind) { return kind == OBJ_STL || kind == OBJ_SLC; }

// out starts reset and is widened by each applicable object's min and max corners; null entries
// and other kinds are skipped.
bool MeasurableExtents(OBJ_HEADER* const* objects, int count, EXTENTS* out) {
    ResetExtents(out);
    bool any = false;
    for (int i = 0; i < count; i++) {
        if (!objects[i] || !VatFitApplies(objects[i]->kind)) continue;
        const EXTENTS& e = objects[i]->extents;
        WidenExtents(out, e.xmin, e.ymin, e.zmin);
        WidenExtents(out, e.xmax, e.ymax, e.zmax);
        any = true;
    }
    return any;
}

// smallest is the fitting model with the least vat volume, 0 when none fits. The strict < keeps
// the lower model on a tie.
static void FitModels(const float size[3], const VIEW_CONFIG& cfg, VATFIT_MODEL out[VATFIT_MODELS],
                      int* smallest) {
    // Any units other than UNITS_IN are treated as millimetres.
    float factor = cfg.units == UNITS_IN ? 1.0f : kMmPerInch;
    float bestVolume = 0.0f;
    *smallest = 0;
    for (int m = 0; m < VATFIT_MODELS; m++) {
        VATFIT_MODEL& r = out[m];
        r.machine = MACHINE_KA + m;
        // A null vat gives zero sizes, so that model fits only a part whose sizes are all 0.
        const float* vat = MachineVat(const_cast<VIEW_CONFIG*>(&cfg), r.machine);
        r.fits = true;
        for (int a = 0; a < 3; a++) {
            r.vat[a] = vat ? Size(vat[2 * a], vat[2 * a + 1]) * factor : 0.0f;
            r.excess[a] = size[a] > r.vat[a] ? size[a] - r.vat[a] : 0.0f;
            if (r.excess[a] > 0.0f) r.fits = false;
        }
        float volume = r.vat[0] * r.vat[1] * r.vat[2];
        // The *smallest == 0 test takes the first fitting model whatever its volume.
        if (r.fits && (*smallest == 0 || volume < bestVolume)) {
            *smallest = r.machine;
            bestVolume = volume;
        }
    }
}

VATFIT ComputeVatFit(const EXTENTS& e, const VIEW_CONFIG& cfg) {
    VATFIT f{};
    f.units = cfg.units;
    // An unknown machine type becomes 0, so fitsConfigured stays false and VatFitText uses its
    // no-model wording.
    f.configured = MachineName(cfg.machineType) ? cfg.machineType : 0;
    bool valid = SizesValid(e);
    f.size[0] = valid ? Size(e.xmin, e.xmax) : 0.0f;
    f.size[1] = valid ? Size(e.ymin, e.ymax) : 0.0f;
    f.size[2] = valid ? Size(e.zmin, e.zmax) : 0.0f;
    FitModels(f.size, cfg, f.models, &f.smallest);
    // FitModels has already filled the vat sizes, but with zeroed sizes it marked every model as
    // fitting, so all fits are cleared here.
    if (!valid) {
        for (VATFIT_MODEL& m : f.models) m.fits = false;
        f.smallest = 0;
        return f;
    }
    f.fitsConfigured = f.configured && f.models[f.configured - MACHINE_KA].fits;

    // The units guard.
    float largest = std::fmax(f.size[0], std::fmax(f.size[1], f.size[2]));
    VATFIT_MODEL converted[VATFIT_MODELS];
    // Under inches the guard runs only when nothing fits, and it gives a hint only if the part
    // divided by 25.4 fits some vat.
    if (cfg.units == UNITS_IN && f.smallest == 0) {
        float c[3] = {f.size[0] / kMmPerInch, f.size[1] / kMmPerInch, f.size[2] / kMmPerInch};
        int smallest = 0;
        FitModels(c, cfg, converted, &smallest);
        if (smallest) {
            f.hint = UNITS_HINT_MILLIMETRES;
            for (int a = 0; a < 3; a++) f.convertedSize[a] = c[a];
            f.convertedSmallest = smallest;
        }
    } else if (cfg.units == UNITS_MM && largest > 0.0f && largest < kUnitsTinyPart) {
        int hint = UNITS_HINT_INCHES;
        float factor = kMmPerInch;
        int smallest = 0;
        // Metres are tried only below 1 unit and are chosen only if 1000 times the part fits;
        // otherwise the guard falls through to inches.
        if (largest < 1.0f) {
            const float m[3] = {f.size[0] * 1000.0f, f.size[1] * 1000.0f, f.size[2] * 1000.0f};
            FitModels(m, cfg, converted, &smallest);
            if (smallest) hint = UNITS_HINT_METRES, factor = 1000.0f;
        }
        float c[3] = {f.size[0] * factor, f.size[1] * factor, f.size[2] * factor};
        // A failed metres try leaves smallest at 0, so the inch reading is refitted here. When
        // metres were chosen, c already holds the size times 1000.
        if (hint == UNITS_HINT_INCHES) FitModels(c, cfg, converted, &smallest);
        // Under millimetres the hint is set even when the converted part fits nothing
        // (convertedSmallest 0).
        f.hint = hint;
        for (int a = 0; a < 3; a++) f.convertedSize[a] = c[a];
        f.convertedSmallest = smallest;
    }
    return f;
}

const char* UnitsHintName(int hint) {
    switch (hint) {
    case UNITS_HINT_INCHES: return "inches";
    case UNITS_HINT_MILLIMETRES: return "millimetres";
    case UNITS_HINT_METRES: return "metres";
    default: return nullptr;
    }
}

// This matches FitModels: anything but UNITS_IN reads as millimetres.
static const char* UnitName(int units) { return units == UNITS_IN ? "in" : "mm"; }

std::string VatFitText(const VATFIT& f) {
    char buf[256];
    const char* u = UnitName(f.units);
    const char* smallest = MachineName(f.smallest);
    if (!f.configured) {
        if (smallest) snprintf(buf, sizeof buf, "Fits: %s and larger", smallest);
        else snprintf(buf, sizeof buf, "Fits: no machine");
        return buf;
    }
    const char* name = MachineName(f.configured);
    if (f.fitsConfigured) {
        snprintf(buf, sizeof buf, "Fits: %s (smallest machine: %s)", name, smallest ? smallest : name);
        return buf;
    }
    const VATFIT_MODEL& m = f.models[f.configured - MACHINE_KA];
    std::string s = std::string("Does not fit ") + name + ": too big by";
    const char axis[3] = {'X', 'Y', 'Z'};
    for (int a = 0; a < 3; a++) {
        // Axes that fit are left out of the list.
        if (m.excess[a] <= 0.0f) continue;
        snprintf(buf, sizeof buf, " %c %.4f %s", axis[a], double(m.excess[a]), u);
        s += buf;
    }
    // smallest comes from the sizes as they stand, not the converted ones.
    if (smallest) s += std::string("; fits ") + smallest;
    else s += "; fits no machine";
    return s;
}

std::string UnitsHintText(const VATFIT& f) {
    if (f.hint == UNITS_HINT_NONE) return "";
    char buf[256];
    const char* u = UnitName(f.units);
    // When convertedSmallest is 0, MachineName's null result drops the ", fits" clause.
    const char* fits = MachineName(f.convertedSmallest);
    snprintf(buf, sizeof buf, "Units: looks like %s; converted size X %.4f Y %.4f Z %.4f %s%s%s",
             UnitsHintName(f.hint), double(f.convertedSize[0]),
             double(f.convertedSize[1]), double(f.convertedSize[2]), u, fits ? ", fits " : "",
             fits ? fits : "");
    return buf;
}
