// units.cpp - the two unit tables and their conversions.
#include "base/units.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/tkerrors.h"

// Each factor is display units per base unit; the entry with an empty name ends the table, and
// InitUnits counts the entries before it.
static const UNIT_ENTRY inchTable[] = {
    {"in", 1.0, "inches"}, {"mm", 25.4, "millimeters"}, {"", 1.0, "End"}};
static const UNIT_ENTRY mmTable[] = {
    {"mm", 1.0, "millimeters"}, {"in", 0.039370079, "inches"}, {"", 1.0, "End"}};

const UNIT_ENTRY* unitTbl = inchTable;
int numUnits = 0;
int defaultUnit = 0;

void InitUnits() {
    numUnits = 0;
    while (unitTbl[numUnits].name[0]) numUnits++;
}

// Any base other than "in", null included, selects the millimetre table; defaultUnit goes back to
// 0 when it no longer indexes the new table.
int SetUnitTbl(const char* base) {
    unitTbl = (base && strcmp(base, "in") == 0) ? inchTable : mmTable;
    InitUnits();
    if (defaultUnit >= numUnits) defaultUnit = 0;
    return numUnits;
}

// The name must be writable, since it is lower-cased in place before matching.
int GetUnitNum(char* name) {
    if (!name) return -1;
    for (char* p = name; *p; p++) *p = char(tolower(static_cast<unsigned char>(*p)));
    if (numUnits == 0) InitUnits();
    for (int i = 0; i < numUnits; i++)
        if (strcmp(unitTbl[i].name, name) == 0) return i;
    EMF_REPORT(ERR_UNITS_UNKNOWN, name);
    return -1;
}

int SetDefaultUnit(char* name) {
    int u = GetUnitNum(name);
    if (u >= 0) defaultUnit = u;
    return u;
}

// An out-of-range unit falls back to defaultUnit, then to entry 0.
static double Factor(int unit) {
    if (numUnits == 0) InitUnits();
    if (unit < 0 || unit >= numUnits) unit = defaultUnit;
    if (unit < 0 || unit >= numUnits) unit = 0;
    return unitTbl[unit].factor;
}

// The text is cut in place with temporary terminators that are put back. With the millimetre
// table, "2 IN" reads 2, matches "in" (factor 0.039370079) and returns about 50.8; no unit word
// divides by the default unit's factor.
double UtoF(char* text) {
    if (!text) return 0.0;
    char* p = text;
    while (*p == ' ') p++;
    if (!*p) return 0.0;
    char* num = p;
    while (*p && strchr("0123456789.-+eE", *p)) p++;
    char save = *p;
    *p = 0;
    double v = atof(num);
    *p = save;
    while (*p == ' ') p++;
    char* word = p;
    while (isalpha(static_cast<unsigned char>(*p))) {
        *p = char(tolower(static_cast<unsigned char>(*p)));
        p++;
    }
    if (p == word) return v / Factor(defaultUnit);
    save = *p;
    *p = 0;
    int u = GetUnitNum(word);
    *p = save;
    // An unknown unit has been reported; the value is then taken in the default unit.
    return v / Factor(u < 0 ? defaultUnit : u);
}

// With the inch table, 2.0 in "mm" at two decimals gives "50.80 mm".
char* FtoU(double value, int unit, char* out, int decimals) {
    if (numUnits == 0) InitUnits();
    if (unit < 0 || unit >= numUnits) unit = defaultUnit;
    if (unit < 0 || unit >= numUnits) unit = 0;
    snprintf(out, 64, "%.*lf %s", decimals, value * unitTbl[unit].factor, unitTbl[unit].name);
    return out;
}

// The inverse of UtoF's division: base units times the unit's factor.
double ConvertToUnits(double v, int unit) { return v * Factor(unit); }
