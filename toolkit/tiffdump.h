// tiffdump.h - screen dumps: the print-screen key saves a window, or the whole screen,
// as a greyscale TIFF file.
//
// PrintTiffDlg reads the window's pixels at once, before anything covers them, then
// marks the window with the drag outline and opens the modal "Print tiff file" dialog
// for a file name (at most 10 characters, "windmp" to start with). Save (or Enter in the
// field) writes the pixels, converted to grey by the screen-dump rule of formats/tiff.h
// (GreyOfRGB), to the name cut to 10 characters plus ".tif" in the current directory,
// under a "Converting to Grey Scale ..." status dialog (an emptied field saves as
// "windmp" rather than as the hidden ".tif"); Cancel drops them. One dump
// dialog exists at a time. The file is written through a temporary file and a rename;
// a failure is reported and leaves any earlier file as it was.
// The pixels are read before the outline is drawn: without overlay planes the outline
// lies in the normal planes and would otherwise be part of the picture.
// Depends on: window, windraw, events (outline), focus, colors, textdisplay, textedit,
// button, statusbar, tkwidget, tkerrdlg (installs PrintTiffDlg there), platform (pixel
// reads), formats (TIFF writer).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct WINDOW;

// Pixels of a window's frame and one column and row beyond it (w + 1 by h + 1), as
// read from the screen: 0x00BBGGRR, rows from the top; pixels off the program window
// read black.
struct TK_PIXMAP {
    int width, height;
    std::vector<uint32_t> pixels;
};

// The dialog's record (its userData); owns the pixels.
struct TIFF_DLG {
    WINDOW* target;     // the window being saved (the root for the whole screen)
    WINDOW* dialog;
    WINDOW* edit;       // the file-name field
    TK_PIXMAP* pixels;  // captured when the dialog opened
    int done;           // saved or cancelled: later callbacks (the field finishing as
                        // the dialog goes) do nothing
};

enum { TIFF_NAME_LEN = 10 };  // characters of the typed name kept in the file name
enum { TIFF_DLG_W = 300, TIFF_DLG_H = 165 };  // the dialog's frame, title bar included
// The folder dump files are written to (the working directory), for the dialog's line
// and the notice after a dump.
std::string TiffDumpFolder();

// x, y: root coordinates of the key press (the dialog opens there, kept on the screen).
void PrintTiffDlg(int x, int y, WINDOW* win);
// Nonzero while a dump dialog is open.
int TiffDumpBusy();
// Codes: 1 Enter in the field, 2 Save, 3 Cancel.
int TiffCallBack(int code, WINDOW* w, void* record);
int EF_Tiff(int event, WINDOW* win, void* data);
// The window's pixels (new; free with FreePixMap), or null without memory.
TK_PIXMAP* GetWindowPixMap(WINDOW* win);
void FreePixMap(TK_PIXMAP* map);
// Converts and writes the dump of name; 0, or 1 when the file could not be written
// (reported).
int TiffDumpWindow(WINDOW* win, const TK_PIXMAP* map, const char* name);
// Makes PrintTiffDlg the print-screen key's dialog (TK_SetPrintTiffFunc).
void InstallTiffDump();
