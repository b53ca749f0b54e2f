// rprtfile.h - part files ("*.prt"): the part record with its components, build
// ranges and recoat ranges, and ReadPartFile for the keyed text form (dict.h) and
// the older binary form.
//
// The loader needs of a part only its component names (a component's file is its
// name with ".stl" or ".sli") and its units; the rest is read, the component extents
// rounded to four decimals, and freed after the load. The part's shrink factors and
// machine type are returned in the record; the caller decides what becomes of them.
// Failures are reported through errorFunc (codes 0x1100xx); nothing here ends the
// program.
// Depends on: dict.h, formats (byteorder.h: file names), base (errors, machine
// codes). No X11 or GL.
#pragma once

#include "base/machine.h"
#include "base/tkerrors.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

constexpr float PART_FILE_VERSION = 1.8f;

// Build range of a component.
struct _sli_style_1x60 {
    std::string name;             // at most 35 characters in the suite's files
    std::string desc;
    float startZ, endZ, thickness;
    int16_t hatchType, numHatch;
    float hang[4], hspace[4];     // hatch angles and spacings
    int16_t fillType, numFill;
    float fang[4], fspace[4];     // fill angles and spacings
    int16_t lvBorderType, lvHatchStyle, lvThickSkins;
    float lvMinTsWidth;
    int16_t lvVentsDrains;
    float lvZTransition, lvZBond;
    float msa, borderOC, hatchOC, fillCD, fubOC, fdbOC, nfubOC, nfdbOC, nfdhOC, fdfCD, fufCD, nfufCD, nfdfCD;
    uint16_t flags;               // stagger and alternate keys OR-ed together
    float staggerOffset, retractStart, retractEnd, boundaryComp, layerDepth;
    int16_t layersBottom, layersTop, addBoundaries, dhFlag, uhFlag;
    float minNsWidth, minNsArea;
    int16_t zLayers, zCalculate;
    float minOvercure, bmcompVal;
};

constexpr int RC_MAX_SWEEPS = 7;

// Recoat range of a part.
struct _rc_style_1x6 {
    std::string name;             // at most 33 characters in the suite's files
    std::string desc;
    float startZ, endZ, zDip, zVel, zAcc;
    float preDipDelay;            // "PD"
    float postRecoatDelay;        // "PRD"
    int16_t numSweeps;            // 0 .. RC_MAX_SWEEPS
    float sweepGap[RC_MAX_SWEEPS], sweepVel[RC_MAX_SWEEPS];
    float zWait;                  // "ZW"
};

struct _component_1x50 {
    std::string name;             // the component's file is name + ".stl" / ".sli"
    float extents[6];             // x min, x max, y min, y max, z min, z max
    int16_t sliceAxis;
    int16_t flags;                // bit value 1 cleared on reading
    std::vector<_sli_style_1x60> buildRanges;
    int modelType, partType;
    std::string directory;        // the working directory when the part was read
};

enum { PART_FLAG_2 = 2, PART_FLAG_8 = 8, PART_FLAG_READ = 16 };

struct PM_PART {
    std::string name;             // the part file name as given, without ".prt"
    float extents[6];
    uint16_t flags;               // 2 | 8 | 16 after a successful read
    float cureDepthMin, cureDepthMax;
    float sliceResSF;             // slice resolution scale factor
    std::string units;            // "mm" or "in"
    float version;                // version of the file read
    std::unique_ptr<_sli_style_1x60> defaultRange;  // binary form only
    std::vector<_component_1x50> components;        // file order
    std::vector<_rc_style_1x6> recoatRanges;        // file order
    std::vector<std::array<char, 20>> table;        // 100 empty entries
    int tableCount;
    std::string text;             // the text block of the binary form
    float shrink[3];              // part shrink factors x, y, z (keyed form; 0 in the binary form)
    int16_t machineType;          // MACHINE_... the part names; 0 when none or unknown
};
typedef PM_PART PM_PART_1x50;

PM_PART* NewPart();           // zero-filled; null without memory
void FreePart(PM_PART* part);  // accepts null

// Reads name (".prt" appended when missing). Null when the file cannot be opened
// (reported); an empty part after a failure of the binary form (reported); else the
// part (missing keys are reported one by one and the part is still returned).
PM_PART* ReadPartFile(const char* name);
// The same over a memory image; name gives the part's name (".prt" cut off).
PM_PART* ReadPartFileFromMemory(const uint8_t* data, size_t size, const char* name);
// The older binary form alone (ReadPartFileFromMemory falls back to it).
PM_PART* ReadBinaryPartFile(const uint8_t* data, size_t size, const char* name);

// rint(10000 v) / 10000 in double precision for each of the six values.
void DoExtentsRoundOff(float extents[6]);
void DoPartExtentsRoundOff(PM_PART* part);

// [SECTION] Binary form layout (big-endian images; sizes of version 1.8 / 0.5)
constexpr size_t PRT_PART_IMAGE = 664, PRT_PART_IMAGE_05 = 660;
constexpr size_t PRT_RANGE_IMAGE = 264, PRT_RANGE_IMAGE_05 = 244;
constexpr size_t PRT_RECOAT_IMAGE = 336;
constexpr size_t PRT_COMP_IMAGE = 168, PRT_COMP_IMAGE_05 = 164;

// [SECTION] Error codes of the part file access module module (module 4)
enum {
    ERR_PRT_OPEN = 0x110001, ERR_PRT_VERSION = 0x110002, ERR_PRT_READ = 0x110003, ERR_CONFIG_READ = 0x11000e,
};
inline constexpr ERROR_ENTRY PRT_errorTable[] = {
    {0x100000, "part file access module"},
    {0x110001, "Unable to open part file for read"},
    {0x110002, "Incompatible part file versions"},
    {0x110003, "Error reading part file"},
    {0x11000e, "Error reading configuration file"},
    {0, nullptr},
};
inline const bool PRT_errorsRegistered = EMF_AddErrorTable(PRT_errorTable);
