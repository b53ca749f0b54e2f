// query.h - the figures of the object query: name, verified mark, extents, volume,
// surface area, triangle and layer counts, as the lines `kelmo -query` prints and as
// the texts of the query dialog's displays.
// Depends on: document (the record), formats (scene records), base (units).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "document/document.h"

struct QUERY_FIGURES {
    std::string name;         // "All" or the object's file name
    bool verified;            // an STL object with the verified mark
    bool hasUnits;            // lengths also shown in a chosen unit (BFF objects)
    std::string unitName;     // that unit
    EXTENTS extents;
    bool stlInvolved;         // volume and area lines apply
    double volume, area;
    long triangles, layers;
    std::string convertedFrom;  // an object's file unit, converted from ("" when not)
};

// Figures for obj, or for all objects of the document when obj is null ("All"; an
// empty document's bounds are zeroed first).
QUERY_FIGURES GatherQueryFigures(DOCUMENT* doc, OBJ_HEADER* obj);

// The dialog's lines as text, top to bottom; lines that do not apply are left out. An
// object converted from its file's unit says so after its triangle count.
std::vector<std::string> QueryFigureLines(const QUERY_FIGURES& q);

// The texts of the query dialog's displays, one per display. Lengths are shown in
// model units (4 decimals), or with inUnits converted to unit (an index of the current
// unit table, -1 = the default unit) with that many decimals ("X: %s"). A zero never
// shows a sign. fits (may be null: anything fits) says whether a text fits the display
// of a field; a figure that does not is shown with fewer decimals, then in exponent
// form ("Volume: 3.33e9"), the shortest form when nothing fits.
struct QUERY_TEXTS {
    std::string name;                     // "All" or the file name
    std::string status;                   // "stl verified", else 15 blanks
    std::string size[3], min[3], max[3];  // "X: ...", "min: ...", "max: ..." for x, y, z
    std::string volume, area;             // empty without STL geometry
    std::string triangles, layers;        // empty for a count of 0
};
enum QUERY_FIELD { QF_SIZE, QF_MIN, QF_MAX, QF_VOLUME, QF_AREA };
// field, axis (0..2 for the extents, 0 otherwise) and the text in question.
typedef std::function<bool(QUERY_FIELD field, int axis, const std::string& text)> QUERY_FITS;
QUERY_TEXTS QueryFigureTexts(const QUERY_FIGURES& q, bool inUnits, int unit, int decimals,
                             const QUERY_FITS& fits = nullptr);

// label, v with decimals and suffix (" mm" or ""), as above: fewer decimals, then
// exponent form, until fits (null: at once) accepts it; no sign on a zero.
std::string QueryNumberText(const char* label, double v, int decimals, const char* suffix,
                            const std::function<bool(const std::string&)>& fits);

// Index of a unit name in the current unit table, or -1; unlike GetUnitNum it reports
// nothing (a display refresh must not raise a message).
int QueryUnitIndex(const char* name);
