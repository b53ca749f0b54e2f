// querytext.h - the figures of the object query: name, verified mark, extents,
// volume, surface area, triangle and layer counts, as the lines the query dialog
// shows and the batch query prints.
// Depends on: formats (scene records), toolkit/base (units).
#pragma once

#include <string>
#include <vector>

#include "scene.h"

struct QUERY_FIGURES {
    std::string name;         // "All" or the object's file name
    bool verified;            // an STL object with the verified mark
    bool hasUnits;            // lengths also shown in a chosen unit (BFF objects)
    std::string unitName;     // that unit
    EXTENTS extents;
    bool stlInvolved;         // volume and area lines apply
    double volume, area;
    long triangles, layers;
};

// Figures for obj, or for all objects of the view when obj is null ("All"; an
// empty view's bounds are zeroed first).
QUERY_FIGURES GatherQueryFigures(VIEW_DATA* vd, OBJ_HEADER* obj);

// The dialog's lines as text, top to bottom; lines that do not apply are left out.
std::vector<std::string> QueryFigureLines(const QUERY_FIGURES& q);
