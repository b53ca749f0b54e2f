// statusbar.h - the status bar (progress bar) widget and the status-bar dialog.
//
// The dialog shows a message, a bar over min..max and an optional button (usually
// "Cancel") that sets the caller's flag. It takes the event focus while it exists; each
// value update redraws the bar and lets the event loop handle one queued event
// (GetEvents(2)), so that the button and redraws stay live during a long operation.
// The module also installs the progress hook through which the file readers, which
// cannot depend on the toolkit, open such a dialog (TKSTB_InstallProgressHook); the
// hook's dialog appears only once the operation has run a quarter of a second.
// Depends on: window, windraw, events, focus, colors, itemdefs, textdisplay, button,
// tkwidget, toolkit/base (progress hook, small blocks).
#pragma once

#include <cstdint>

struct WINDOW;

struct TK_STATUS_BAR {
    uint32_t color;    // STColor: the filled part
    int16_t pattern;   // STPat
    int16_t vertical;  // 0 fills left to right, else bottom to top
    float max, min;
    float value;       // min..max
    float perPixel;    // value units per pixel of the interior
    double shownMs;    // WM_NowMs of the last redraw by SetStatbarDlgValue; 0: none yet
};

WINDOW* MakeStatusBar(WINDOW* parent, int x, int y, int w, int h, float min, float max, int vertical);
TK_STATUS_BAR* NewStatusBar();
TK_STATUS_BAR* StatusBarOf(WINDOW* win);
void SetStatusBarValue(WINDOW* win, float value);
void SetStatusBarRange(WINDOW* win, float min, float max);
void TKSTB_ColorPattern(WINDOW* win, int color, int pattern);
int EF_StatusBar(int event, WINDOW* win, void* data);

// The dialog (not inserted: the caller places and maps it). With buttonText the
// button sets *cancelled to 1 (it is cleared here).
WINDOW* StatbarDlg(int x, int y, float min, float max, const char* message, const char* buttonText, int* cancelled);
void SetStatbarDlgValue(WINDOW* dlg, float value);
void SetStatbarDlgRange(WINDOW* dlg, float min, float max);
void SetStatbarDlgMsg(WINDOW* dlg, const char* message);
int StatbarDlg_CB(int code, WINDOW* w, void* data);

// Makes the status-bar dialog the progress dialog of the file readers.
void TKSTB_InstallProgressHook();
