// units.h - unit tables: lengths between a base unit and display units.
//
// Two tables exist (inch base, millimetre base); SetUnitTbl selects one. Texts are
// "value unit" with an optional unit word; an unknown unit is reported as 0x150001.
#pragma once

#include "base/tkerrors.h"

struct UNIT_ENTRY {
    const char* name;   // short name used in texts and menus; empty ends the table
    double factor;      // display units per base unit
    const char* label;  // long name
};

extern const UNIT_ENTRY* unitTbl;  // the selected table (inch base at start)
extern int numUnits;               // entries before the terminator; 0 until counted
extern int defaultUnit;            // index used when a text names no unit

void InitUnits();
int SetUnitTbl(const char* base);
int GetUnitNum(char* name);            // lower-cases name in place; -1 (reported) when unknown
int SetDefaultUnit(char* name);
double UtoF(char* text);               // text to base units; lower-cases the unit word in place
char* FtoU(double value, int unit, char* out, int decimals);  // out must hold 64 bytes
double ConvertToUnits(double v, int unit);

// [SECTION] Error codes of the units conversion routines module (module 5)
enum {
    ERR_UNITS_UNKNOWN = 0x150001,
};
inline constexpr ERROR_ENTRY UNITS_errorTable[] = {
    {0x140000, "units conversion routines"},
    {0x150001, "No such unit abbreviation"},
    {0, nullptr},
};
inline const bool UNITS_errorsRegistered = EMF_AddErrorTable(UNITS_errorTable);
