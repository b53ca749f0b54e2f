// fuzz_silent.h - quiet reporting for the fuzz targets: reports are counted but not
// shown (so a fatal code can never end the run). The targets check with the count
// that a refused input was reported.
#pragma once

#include <cmath>
#include <cstdlib>

#include "base/tkerrors.h"
#include "formats/scene.h"

static int fuzzReports = 0;  // reports since the last FuzzQuiet()

static void FuzzSilentReporter(int, const char*, const char*, int) { fuzzReports++; }

static inline void FuzzQuiet() {
    static bool done = false;
    fuzzReports = 0;
    if (done) return;
    done = true;
    EMF_SetErrorHandler(FuzzSilentReporter);
}

// What every reader promises: a refusal comes with a report (nothing here cancels),
// and what loads has finite extents.
static inline void FuzzCheckOutcome(int result, const EXTENTS& e) {
    if (result != 0 && fuzzReports == 0) abort();
    if (result == 0)
        for (float f : {e.xmin, e.xmax, e.ymin, e.ymax, e.zmin, e.zmax})
            if (!std::isfinite(f)) abort();
}
