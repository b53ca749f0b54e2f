// check.h - the preflight check of `kelmo -check`: for each object of a document the
// query figures, the mesh defects by kind (STL objects), the vat fit and the units
// hint, as text or as one JSON document.
// Depends on: document (the objects, document/query.h: the figures), mesh/ (defect
// report, vat fit), base/machine.h (viewConfig).
#pragma once

#include <cstdio>
#include <string>

#include "document/document.h"

enum { CHECK_OK = 0, CHECK_LOAD_FAILED = 1, CHECK_FINDINGS = 2 };

// Checks every object of doc against viewConfig and writes the result to out (text, or
// JSON with json set). loadFailures is the number of named files that did not load.
// Returns the exit status: CHECK_LOAD_FAILED when a file failed, else CHECK_FINDINGS
// when any object has defects or does not fit the configured machine, else CHECK_OK.
int RunPreflightCheck(DOCUMENT* doc, int loadFailures, bool json, FILE* out);
