// layerreport.h - the Layer Report dialog of the view (Query > Layer Report): for the
// view's current object when it is sliced, else its first sliced object, its number of layers, faults, volume and build time,
// and the plot of area per layer against z with faulty layers marked in red, its axes
// carrying round tick values and titles in the configured units (formats/layerreport.h,
// LayerPlotFrame; the dialog's text font). Clicking
// a point of the plot shows that layer alone in the view, as the Layer Selection
// dialog's range does (both ends of the visible range at the layer's level: z, or the
// layer number of SLI and VEC objects), and names it under the plot.
// The report is built again when the current object or its entries change.
// Depends on: toolkit (widgets, drawing), render (view record), document/layers.h,
// formats/layerreport.h.
#pragma once

#include <cstddef>

struct WINDOW;
struct LAYER_REPORT;
struct OBJ_HEADER;

struct LAYER_REPORT_DLG {
    WINDOW* dialog;
    WINDOW* view;
    WINDOW* summary;       // name, layers, faults, volume, build time
    WINDOW* plot;          // the plot, drawn by the dialog
    WINDOW* picked;        // the layer last clicked, "" before
    LAYER_REPORT* report;  // of `object` (new/delete: the record itself is a small block)
    OBJ_HEADER* object;    // whose report it is, null for none
    long entries;          // its entry count when the report was made
    long pickedLayer;      // index into report->layers, -1 none
};

// " Layer Report" at (x, y) in the design space, not inserted nor mapped; the caller
// keeps it in the view's dialogs[VDLG_LAYER_REPORT]. Null on failure.
WINDOW* MakeLayerReportDlg(WINDOW* view, int x, int y);
// Follows the view's reported object (rebuilding the report when it changed).
void UpdateLayerReportDlg(WINDOW* dialog);
LAYER_REPORT_DLG* LayerReportDlgOf(WINDOW* dialog);
// Shows layer i alone in the view and names it, as a click on its point does.
void PickReportLayer(LAYER_REPORT_DLG* d, long i);
