// layerreport.h - the layer report of a sliced object (SLC contours; SLI, VEC and BFF
// vector blocks): per layer its z, contours or blocks, enclosed area, border, hatch,
// fill and jump lengths and its faults; the totals, the volume from the layers and
// the build time from the machine's speeds and recoat times.
//
// Lengths and areas are in the file's own units (SLI and VEC: their 16-bit units, z
// the layer number). Only the build time converts: lengths to millimetres by the
// file's unit (SLC header "-UNIT", BFF part units, SLI/VEC LAYER_MACHINE's
// sliceUnitsPerInch) before dividing by the speeds in mm/s.
//
// Areas. SLC: every contour's shoelace area, taken positive for contours at an even
// nesting depth (outer) and negative at an odd one (holes), the depth being how many
// other contours of the layer hold the contour's first corner. SLI/VEC/BFF: the
// shoelace sum over the border vectors of the layer border block (LB) when the layer
// has one, else over every border block (the up- and down-facing borders are pieces
// of the layer border and would count twice).
// Faults by layer: open contour (SLC: last corner differs from the first; vector
// borders: an end that no other border vector starts from), a contour whose direction
// disagrees with its nesting (SLC: outer counter-clockwise, hole clockwise), a
// self-crossing contour (SLC), an empty layer (no contour or no vector), z not
// increasing, and a gap in z over 1.5 layer thicknesses (SLC: the sample table's
// thickness at the lower layer; others: the most common z step). A layer count above
// the layers that hold data (SLC and SLI store no entry for an empty layer) is a
// fault of the file.
// Depends on: sliced.h, sli.h and bff.h (block names), scene.h, base/machine.h (units of
// the plot). No X11 or GL.
#pragma once

#include <string>
#include <vector>

#include "formats/sliced.h"

// [SECTION] Machine parameters
struct LAYER_MACHINE {
    double borderSpeed;        // mm/s drawing borders (SLC contours are borders)
    double hatchSpeed;         // mm/s drawing hatch vectors
    double fillSpeed;          // mm/s drawing fill (skin) vectors
    double jumpSpeed;          // mm/s moving between vectors, not drawing
    double recoatTime;         // s per layer
    double dipTime;            // s per layer
    double sliceUnitsPerInch;  // SLI and VEC coordinate units per inch
};
// The defaults of every machine model: 500, 1000, 2000 and 5000 mm/s, recoat 20 s,
// dip 10 s, 1000 slice units per inch.
LAYER_MACHINE DefaultLayerMachine();
// The configured parameters by machine code (MACHINE_KA .. MACHINE_KE, base/machine.h);
// defaults until the front end reads the configuration. Null for another code.
LAYER_MACHINE* ConfiguredLayerMachine(int machine);

// [SECTION] Report
enum {  // fault kinds
    LAYER_OPEN_CONTOUR, LAYER_WRONG_DIRECTION, LAYER_SELF_CROSSING, LAYER_EMPTY,
    LAYER_Z_NOT_INCREASING, LAYER_Z_GAP, LAYER_FAULT_KINDS,
};
const char* LayerFaultName(int kind);  // "open contour" ...; null for others

struct LAYER_FAULT {
    int kind;     // LAYER_...
    int contour;  // 1-based contour (SLC) or block (others) in the layer; 0 for the layer
};

struct LAYER_FIGURES {
    float z;                   // SLC, BFF: z; SLI, VEC: layer number
    int contours;              // SLC boundaries, or vector blocks (pieces of one block once)
    double area;               // enclosed area, holes subtracted
    double borderLength;       // SLC: contour perimeters; others: border blocks
    double hatchLength;
    double fillLength;
    double jumpLength;         // from each vector's (contour's) end to the next start
    double thickness;          // layer thickness the volume uses
    double buildTime;          // seconds, recoat and dip included
    long firstEntry, endEntry; // the layer's entries [firstEntry, endEntry) of the object
    std::vector<LAYER_FAULT> faults;
};

struct LAYER_TOTALS {
    long layers;                 // layers that hold data
    double volume;               // sum of area x thickness
    double borderLength, hatchLength, fillLength, jumpLength;
    double buildTime;            // seconds
};

struct LAYER_REPORT {
    int kind;                          // OBJ_SLC ...
    double thickness;                  // nominal layer thickness (file units)
    double mmPerUnit;                  // millimetres per file unit, for the build time
    std::vector<LAYER_FIGURES> layers; // in file order
    LAYER_TOTALS totals;
    long faultyLayers;                 // layers with at least one fault
    std::vector<std::string> fileFaults;  // faults of the whole file, as text
    long faultCount() const { return faultyLayers + long(fileFaults.size()); }
};

// The report of a sliced object with the machine m. 0 on success; 1 for a null or
// non-sliced object (nothing reported).
int BuildLayerReport(const OBJ_HEADER* obj, const LAYER_MACHINE& m, LAYER_REPORT* out);

// [SECTION] Pieces the cross-check shares
// The layers of an SLC object as entry ranges [first, end), the end entry left out.
void SLCLayerRanges(const SLC_OBJ* obj, std::vector<std::pair<long, long>>* ranges);
// Border, hatch or fill class of an SLI block code (+32 and BFF flags ignored).
enum { BLOCK_CLASS_OTHER, BLOCK_CLASS_BORDER, BLOCK_CLASS_HATCH, BLOCK_CLASS_FILL };
int SLIBlockClass(int sliCode);
// Twice the signed area of a polygon of n corners (x, y pairs); closing edge included.
double PolygonArea2(const float* xy, size_t n);
// Even-odd point in polygon.
bool PointInPolygon(const float* xy, size_t n, double px, double py);

// [SECTION] Plot of area against z (the -plot picture and the Layer Report dialog)
// The frame: z along x, area along y (growing upwards), each scaled to the plotting
// area inside the margins, which leave room for the tick values and the axis titles
// (z title under the z axis, area title above the area axis). z spans the layers; the
// area spans 0 to 1.1 x the largest (a tenth of the span to spare beyond the largest,
// and beyond the smallest when some are negative; -1 to 1 when all are 0), so no line
// runs along the top of the frame.
// The ranges are the data's own: the units the axes are labelled in do not move points.
struct LAYER_PLOT_MARGINS {
    int left, right, top, bottom;  // pixels
};
constexpr LAYER_PLOT_MARGINS LAYER_PLOT_MARGIN = {64, 16, 24, 44};  // the dialog's, the default

struct LAYER_PLOT_TICK {
    double pos;         // pixels: x of a z tick, y of an area tick
    std::string label;  // the round value in the shown units, "0.25"
};

struct LAYER_PLOT {
    double left, top, right, bottom;  // the plotting area, pixels (y down)
    double z0, z1, a0, a1;            // its ranges, file units
    std::vector<LAYER_PLOT_TICK> zTicks, areaTicks;  // 3 .. 6 of each at 1, 2 or 5 x 10^n; none without layers
    std::string zTitle;               // "z (mm)" or "z (in)"; "layer" for SLI and VEC
    std::string areaTitle;            // "area (mm\xb2)" or "area (in\xb2)", ISO 8859-1
};

// The frame of report r in a width x height box. The tick values are in the file's own
// unit when it names one (SLC, BFF: mm or in, the figures of the report), else (SLI,
// VEC) converted by r.mmPerUnit to units (UNITS_MM or UNITS_IN), z being the layer
// number.
void LayerPlotFrame(const LAYER_REPORT& r, int units, int width, int height, const LAYER_PLOT_MARGINS& margins,
                    LAYER_PLOT* out);
// Where layer L lies in the frame.
void LayerPlotPoint(const LAYER_PLOT& p, const LAYER_FIGURES& L, double* x, double* y);
// Where layer i of the report lies in a width x height box with the default margins.
void LayerPlotPoint(const LAYER_REPORT& r, size_t i, int width, int height, double* x, double* y);
// The layer whose point lies nearest to (x, y) and within `radius` pixels; -1 when none.
long LayerPlotHit(const LAYER_REPORT& r, int width, int height, double x, double y, double radius);
// Round tick values for [lo, hi]: a step of 1, 2 or 5 x 10^n giving 3 to 6 ticks inside
// the range (fewer only for a degenerate range); their values into out.
void LayerPlotTicks(double lo, double hi, std::vector<double>* out, double* step);
