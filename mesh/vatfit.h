// vatfit.h - does a part fit the vat of each machine model, and are its units
// plausible.
//
// Sizes are the part's extents as they stand (in the configured units) against each
// model's vat (stored in inches in the configuration record, converted here). A part
// fits when each of its three sizes is at most the vat's size on the same axis: the
// part is not turned to make it fit, because the build orientation is the user's
// choice. "Smallest model" is the one with the smallest vat volume that fits.
//
// The units guard catches the slips technicians actually make:
//   - the configuration says inches but the numbers are millimetres: the part fits no
//     vat, but would fit one after dividing by 25.4  -> "looks like millimetres";
//   - the configuration says millimetres but the part's largest side is under
//     kUnitsTinyPart (2) units: no whole part built on these machines is that small,
//     so the numbers are in a larger unit. Under 1 unit, and when 1000 times the part
//     fits a vat, it was drawn in metres -> "looks like metres" (0.044 x 0.014 x 0.047
//     reads as 44 x 14 x 47 mm); otherwise -> "looks like inches" (times 25.4).
//     From 2 units up no hint: a part of a few millimetres is a real part, and a part
//     drawn in inches cannot be told from one in millimetres by its size alone.
// All give the converted size and the smallest model it fits. The guard is a hint,
// never a refusal.
// Depends on: base/machine.h, formats/scene.h (EXTENTS). No X11 or GL.
#pragma once

#include <string>

#include "base/machine.h"
#include "formats/scene.h"

constexpr int VATFIT_MODELS = 5;  // KA ... KE

struct VATFIT_MODEL {
    int machine;       // MACHINE_KA ...
    float vat[3];      // vat sizes x, y, z in the configured units
    bool fits;
    float excess[3];   // how much the part is too big per axis (0 where it fits)
};

enum { UNITS_HINT_NONE, UNITS_HINT_INCHES, UNITS_HINT_MILLIMETRES, UNITS_HINT_METRES };

// Under millimetres, parts whose largest side is below this are flagged.
constexpr float kUnitsTinyPart = 2.0f;
// "inches", "millimetres", "metres" (null for none).
const char* UnitsHintName(int hint);

struct VATFIT {
    int units;                           // UNITS_MM or UNITS_IN: the units of the sizes
    float size[3];                       // the part's sizes x, y, z
    int configured;                      // the configured model (0 when none)
    bool fitsConfigured;                 // fits the configured model's vat
    int smallest;                        // smallest model it fits, 0 when none
    VATFIT_MODEL models[VATFIT_MODELS];  // KA ... KE in that order
    int hint;                            // UNITS_HINT_...
    float convertedSize[3];              // sizes as the hint reads them (in the configured units)
    int convertedSmallest;               // smallest model the converted part fits, 0 when none
};

// Slice and vector files (SLI, VEC, BFF) hold coordinates in their own slice units,
// which cannot be set against a vat; STL and SLC geometry is in model units.
bool VatFitApplies(int kind);

// The union of the extents of those of the count objects that VatFitApplies to, in
// *out; false (and *out reset) when there is none.
bool MeasurableExtents(OBJ_HEADER* const* objects, int count, EXTENTS* out);

// The fit of a part with extents e against the vats of cfg, in cfg's units.
VATFIT ComputeVatFit(const EXTENTS& e, const VIEW_CONFIG& cfg);

// One line of text: "fits KB (smallest: KA)", "does not fit KB: too big by X 1.2000 mm",
// ..., and the units hint line when there is one (empty otherwise).
std::string VatFitText(const VATFIT& f);
std::string UnitsHintText(const VATFIT& f);
