// check.h - the preflight check of `kelmo -check`: for each object of each file the
// query figures, the mesh defects by kind (STL objects), the facets thinner than the
// minimum wall (mesh/thickness.h), the vat fit and the units hint, as text, as one JSON document or as JSON lines (one object per file).
// Files are checked one per document, on several threads (shell/batch.h); "All" is
// summed from the per-file figures.
// Depends on: document (loading, the objects, document/query.h: the figures), mesh/
// (defect report, vat fit), base/machine.h (viewConfig), shell/batch.h.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "document/document.h"
#include "document/load.h"

enum { CHECK_OK = 0, CHECK_LOAD_FAILED = 1, CHECK_FINDINGS = 2 };

enum CHECK_FORMAT {
    CHECK_TEXT,   // the figures and findings per object, then "All"
    CHECK_JSON,   // one JSON document, written when every file is done
    CHECK_JSONL,  // one compact JSON object per file, a line each, as each file finishes
};

struct CHECK_OPTIONS {
    CHECK_FORMAT format;
    int jobs;         // files checked at once; 0: the machine's core count
    float tolerance;  // corner join of the defect report, model units; 0 exact
    float minWall;    // facets thinner than this (mm; model units are viewConfig.units)
                      // are findings; 0: the wall thickness is not measured
    DOC_LOAD_OPTIONS load;
};

// Loads and checks every file against viewConfig, writes the result to out and what
// loading reports (and skipped names) to standard error, each file's reports together.
// Text and JSON keep the files' order; JSON lines come as the files finish.
// Returns the exit status: CHECK_LOAD_FAILED when a file failed, else CHECK_FINDINGS
// when any object has defects, facets thinner than the minimum wall or does not fit the
// configured machine, else CHECK_OK.
int RunBatchCheck(const std::vector<std::string>& files, const CHECK_OPTIONS& options, FILE* out);

// Checks every object of one document (already loaded) the same way, against the
// configured machine's minimum wall; loadFailures is the number of named files that did
// not load. Same exit status.
int RunPreflightCheck(DOCUMENT* doc, int loadFailures, bool json, FILE* out);
