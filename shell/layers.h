// layers.h - the layer report of `kelmo -layers [-json] [-plot OUT.png]
// [-layer-tolerance PCT] FILE...`: for every sliced file its layers (z, contours or
// blocks, area, border, hatch, fill and jump lengths, faults), the totals with the
// build time on the configured machine, and, when an STL file is among the files, the
// cross-check of each SLC file's layers against that part cut at their z. Text or
// one JSON document (keys in the README, "Layer report"); the plot of area per layer
// against z as a PNG picture. Also the machine keys of the configuration file.
// Depends on: document (objects), formats/layerreport.h, mesh/slice.h, formats/pngfile.h,
// base/params.h, base/machine.h.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "document/document.h"
#include "formats/layerreport.h"

enum { LAYERS_OK = 0, LAYERS_LOAD_FAILED = 1, LAYERS_FINDINGS = 2 };

struct LAYERS_OPTIONS {
    bool json;            // one JSON document instead of text
    std::string plot;     // PNG of the first sliced file's area per layer; empty: none
    double tolerancePct;  // cross-check: layers differing by more are listed
};

// Reports every sliced object of doc to out. Returns LAYERS_LOAD_FAILED when
// loadFailures is not 0, else LAYERS_FINDINGS when any layer or file has a fault or a
// layer is over the tolerance (or the plot cannot be written), else LAYERS_OK.
int RunLayerReport(DOCUMENT* doc, int loadFailures, const LAYERS_OPTIONS& options, FILE* out);

// The machine keys of the configuration file into ConfiguredLayerMachine: per model X
// (KA .. KE) speedX_border, speedX_hatch, speedX_fill, speedX_jump (mm/s), timeX_recoat,
// timeX_dip (s); and sliceUnitsPerInch. Absent or non-positive keys keep the defaults.
void ApplyLayerConfiguration(const char* params);

// The plot as width x height RGB pixels (rows from the top): area against z, faulty
// layers marked in red, in the frame of formats/layerreport.h (LayerPlotFrame) with the
// margins below; tick marks LAYER_PNG_TICK pixels long outside the axes, the tick values
// under and left of them and the axis titles (z under the z axis, area above the area
// axis) in a built-in 5 x 7 font drawn 2 x 2. units: UNITS_MM or UNITS_IN.
constexpr LAYER_PLOT_MARGINS LAYER_PNG_MARGINS = {96, 40, 40, 64};
constexpr int LAYER_PNG_TICK = 6;
constexpr int LAYER_PNG_WIDTH = 800, LAYER_PNG_HEIGHT = 500;  // the -plot picture
void PlotLayerAreas(const LAYER_REPORT& report, int units, int width, int height, std::vector<unsigned char>* rgb);
