// tkerrors.cpp - the error table, the standard reporter and the message log.
#include "base/tkerrors.h"

#include <cstdlib>
#include <cstring>

// [SECTION] The built-in table
const ERROR_ENTRY EMF_builtinTable[] = {
    {0x40000, "small buffer memory management"},
    {0x60001, "Out of memory in small buffer manager"},
    {0x60002, "Attempt to free previously freed smbuf block"},
    {0x60003, "Attempt to free block not allocated by small buffer manager"},
    {0x60004, "NULL ptr passed to SMBUF_Free"},
    {0x40005, "Block Too Large for small buffer manager configuration (malloced)"},

    {0x80000, "window manager"},
    {0x90001, "Font table is full"},
    {0x90002, "Specified font not found"},
    {0x90003, "Invalid font number, out of range"},
    {0x90004, "Bad font handle, font num in range but invalid"},
    {0x80005, "Window clipped on LEFT to parent content area"},
    {0x80006, "Window clipped on TOP to parent content area"},
    {0x80007, "Window clipped on RIGHT to parent content area"},
    {0x80008, "Window clipped on BOTTOM to parent content area"},
    {0x80009, "Current Window Stack overflow"},
    {0x8000a, "Current Window Stack empty on pop"},
    {0x8000b, "Keyboard Focus Stack overflow"},
    {0x8000c, "Keyboard Focus Stack empty on pop"},
    {0x8000d, "Event Focus Stack overflow"},
    {0x8000e, "Event Focus Stack empty on pop"},
    {0x9000f, "Window with relative coordinates in ContainWindow"},
    {0x90010, "Window already added, attempt to add window multiple times"},

    {0xc0000, "text display toolkit item"},
    {0xd0001, "Invalid Field Entry"},
    {0xd0002, "Field Entry OUT OF RANGE"},
    {0xd0003, "Unable to Stat file"},
    {0xd0004, "Unable to open help index file"},
    {0xd0005, "Unable to open help text file"},
    {0xd0006, "Help topic not found"},
    {0xd0007, "Out of memory in toolkit function"},

    {0x100000, "part file access module"},
    {0x110001, "Unable to open part file for read"},
    {0x110002, "Incompatible part file versions"},
    {0x110003, "Error reading part file"},
    {0x11000e, "Error reading configuration file"},

    {0x140000, "units conversion routines"},
    {0x150001, "No such unit abbreviation"},

    {0x180000, "Kelmo"},
    {0x190001, "TOO Many objects in view"},
    {0x190002, "OUT of Memory in Kelmo"},
    {0x190003, "Cannot read config file"},

    {0x1c0000, "bff file access module"},
    {0x1e0001, "Non-Sequential Attribute in aTable"},
    {0x1d0002, "Invalid Attribute ID"},
    {0x1d0003, "UNABLE to Open for Read BFF File"},
    {0x1d0004, "UNABLE to Open for Write BFF File"},
    {0x1d0005, "BAD Mode in OpenBFF"},
    {0x1d0006, "Unable to Read BFF Header"},
    {0x1d0007, "Incompatible BFF File Versions"},
    {0x1d0008, "Attribute Checksum Mismatch"},
    {0x1d0009, "BAD Attribute Length"},
    {0x1d000a, "BAD Attribute Type"},
    {0x1d000b, "Data Checksum Mismatch"},
    {0x1d000c, "Maximum attribute size exceeded"},
    {0x1d000d, "ERROR reading BFF data block"},
    {0x1d000e, "ERROR reading BFF data block"},

    {0x200000, "stl file acess module"},
    {0x210001, "Unable to open stl file for write"},
    {0x210002, "Unable to write to stl file"},
    {0x210003, "Unable to seek stl file"},
    {0x210004, "Unable to open stl file for read"},
    {0x210005, "Unable to read from stl file"},
    {0x210006, "Unable to read tri from stl file"},
    {0x210007, "NON-zero attribute byte count"},
    {0x210008, "UNABLE to parse line"},
    {0x210009, "UNABLE to allocate memory"},
    {0x21000a, "UNABLE to RE-allocate memory"},
    {0x21000b, "Bogus file: Wrong number of vertices"},

    {0x240000, "slc file acess module"},
    {0x250001, "Unable to open slc file for read"},
    {0x250002, "slc header missing"},
    {0x250003, "slc header size exceeds 2048 byte limit"},
    {0x250004, "Zero length sample table"},
    {0x250005, "Unable to read sample talbe entry"},
    {0x250007, "Unable to read z level"},
    {0x250008, "Unable to read number of contours"},
    {0x250009, "Unable to read number of vertices"},
    {0x25000a, "Unable to read number of gaps"},
    {0x25000b, "Unable to read contour data"},
    {0x25000c, "Unable to write contour data"},
    {0x25000d, "Unable to seek contour file"},

    {0x280000, "graphics and input layer"},
    {0x290001, "Unable to open the X display"},
    {0x290002, "Unable to open the program window"},
    {0x280003, "Bad argument to a graphics call"},
    {0x290004, "Bad or truncated font file"},
    {0x290005, "Unable to write font file"},
    {0x280006, "Matrix or name stack overflow or underflow"},
    {0x290007, "Out of memory in the graphics layer"},
    {0x280008, "Raster font not defined"},

    {0x2c0000, "safe file writing"},
    {0x2d0001, "Not a regular file, left unchanged"},
    {0x2d0002, "Unable to create file for write"},
    {0x2d0003, "Unable to write file, old contents kept"},
    {0x2d0004, "Unable to replace file, old contents kept"},

    {0x300000, "image file writers"},
    {0x310001, "Image size not possible in this file format"},
    {0x310002, "Unable to encode PNG image"},
    {0, nullptr},
};

// [SECTION] State
ERROR_FUNC errorFunc = EMF_StdErr;
const ERROR_ENTRY* eTbl = EMF_builtinTable;
char logFName[256] = "";
FILE* EMF_fp = nullptr;
static EMF_FATAL_HOOK fatalHook = nullptr;

void EMF_SetErrorHandler(ERROR_FUNC f) { errorFunc = f ? f : EMF_StdErr; }
void EMF_SetErrorTable(const ERROR_ENTRY* table) { eTbl = table; }
void EMF_SetFatalHook(EMF_FATAL_HOOK hook) { fatalHook = hook; }

const char* EMF_LookupText(int code) {
    if (!eTbl) return nullptr;
    for (const ERROR_ENTRY* e = eTbl; e->text; e++)
        if (e->code == code) return e->text;
    return nullptr;
}

const char* EMF_SeverityText(int code) {
    if (code & EMF_FATAL) return "FATAL ERROR: ";
    if (code & EMF_ERROR) return "Error: ";
    return "Warning: ";
}

// [SECTION] Log
int EMF_SetErrorLog(const char* path, char mode) {
    snprintf(logFName, sizeof logFName, "%s", path ? path : "");
    if (mode == 'w' && logFName[0]) {
        FILE* f = fopen(logFName, "w");
        if (!f) return 1;
        fclose(f);
    }
    return 0;
}

int EMF_OpenErrorLog() {
    if (!logFName[0]) {
        EMF_fp = stderr;
        return 0;
    }
    EMF_fp = fopen(logFName, "a");
    if (!EMF_fp) {
        EMF_fp = stderr;
        return 1;
    }
    return 0;
}

void EMF_CloseErrorLog() {
    if (EMF_fp && EMF_fp != stderr) fclose(EMF_fp);
    else if (EMF_fp) fflush(EMF_fp);
    EMF_fp = nullptr;
}

void EMF_LogMessage(const char* text) {
    EMF_OpenErrorLog();
    fprintf(EMF_fp, "%s\n", text ? text : "");
    EMF_CloseErrorLog();
}

// [SECTION] Standard reporter
void EMF_StdErr(int code, const char* text, const char* file, int line) {
    EMF_OpenErrorLog();
    fputs(EMF_SeverityText(code), EMF_fp);
    if (file) fprintf(EMF_fp, "[%s : %d] ", file, line);
    fprintf(EMF_fp, "module # %d, error # %d\n", EMF_Module(code), EMF_Number(code));
    if (const char* t = EMF_LookupText(code)) fputs(t, EMF_fp);
    if (text) fprintf(EMF_fp, ", %s", text);
    fputc('\n', EMF_fp);
    EMF_CloseErrorLog();
    if (code & EMF_FATAL) {
        if (fatalHook) fatalHook(code);
        else exit(code);
    }
}
