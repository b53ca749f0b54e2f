// fuzz_silent.h - quiet reporting for the fuzz targets: reports are dropped (so a
// fatal code can never end the run) and the lines of lesser conditions go nowhere.
#pragma once

#include "base/tkerrors.h"

static void FuzzSilentReporter(int, const char*, const char*, int) {}

static inline void FuzzQuiet() {
    static bool done = false;
    if (done) return;
    done = true;
    EMF_SetErrorHandler(FuzzSilentReporter);
    EMF_SetErrorLog("/dev/null", 0);
}
