// repair.h - `kelmo -repair IN... -o OUT [-tolerance D] [-drop-shells-under N]`: each
// STL file loaded, checked, repaired (document/repair.h), written as binary STL through
// the safe writer and checked again, with what was done and the figures before and
// after printed to standard output.
//
// One input: OUT is the file written. Several inputs: OUT names an existing folder and
// each result keeps its input's file name there. OUT may be the input itself: the file
// is replaced whole once the new one is complete (the output says so). Files are loaded
// as they are (no snapping to the configured origin). Files of other kinds are refused,
// naming them.
// Exit status: 0 when every result checks clean; 2 when defects remain (named by kind
// and count) or the command line is incomplete (no -o, no file, -o not a folder with
// several inputs); 1 when a file could not be read or written (named), which outranks 2.
// Depends on: document (load, repair), formats (binary STL writer), shell/main.h.
#pragma once

#include "shell/main.h"

int RepairAndExit(const STARTUP_OPTIONS& opt);
