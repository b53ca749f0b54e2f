// check.h - the preflight check of `kelmo -check`: for each object of a view the
// query figures, the mesh defects by kind (STL objects), the vat fit and the units
// hint, as text or as one JSON document.
// Depends on: render/viewrec.h (the view), mesh/ (defect report, vat fit),
// operations/querytext.h (the figures), base/machine.h (viewConfig).
#pragma once

#include <cstdio>
#include <string>

#include "render/viewrec.h"

enum { CHECK_OK = 0, CHECK_LOAD_FAILED = 1, CHECK_FINDINGS = 2 };

// Checks every object of vd against viewConfig and writes the result to out (text, or
// JSON with json set). loadFailures is the number of named files that did not load.
// Returns the exit status: CHECK_LOAD_FAILED when a file failed, else CHECK_FINDINGS
// when any object has defects or does not fit the configured machine, else CHECK_OK.
int RunPreflightCheck(VIEW_DATA* vd, int loadFailures, bool json, FILE* out);
