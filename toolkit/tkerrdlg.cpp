// tkerrdlg.cpp - the dialog error reporter and the print-screen key.
#include "toolkit/tkerrdlg.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "toolkit/events.h"
#include "toolkit/msgdlg.h"
#include "base/tkerrors.h"
#include "toolkit/stderrreport.h"
#include "toolkit/tkwidget.h"
#include "toolkit/window.h"
#include "toolkit/windraw.h"

static WINDOW* TK_errWinParent = nullptr;  // set by TK_SetErrorWindow
static PRINTTIFF_FUNC printTiffFunc = nullptr;
static PRINTTIFF_BUSY printTiffBusy = nullptr;
static int errorDepth = 0;  // error dialogs open at once

void TK_FormatError(int code, const char* text, const char* file, int line, char* out, int outSize) {
    if (!out || outSize <= 0) return;
    EMF_FormatReport(code, text, file, line, out, size_t(outSize));
}

void TK_ErrorHandler(int code, const char* text, const char* file, int line) {
    char msg[1024];
    TK_FormatError(code, text, file, line, msg, sizeof msg);
    // An error raised while error dialogs are already stacked (say, by a redraw that
    // keeps failing), or before there is a window, goes to the stream reporter's
    // stream instead of opening dialog after dialog; it does not end the process.
    if (errorDepth >= 2 || !rootWindow) {
        EMF_WriteReport(code, text, file, line);
        return;
    }
    // The reference window may have been closed since it was set.
    if (!TK_WindowInTree(TK_errWinParent)) TK_errWinParent = rootWindow;
    errorDepth++;
    DoMessage(100, 200, TK_errWinParent, msg);
    errorDepth--;
}

void TK_SetErrorWindow(WINDOW* win) {
    TK_errWinParent = win;
    EMF_SetErrorHandler(TK_ErrorHandler);
}

void TK_SetPrintTiffFunc(PRINTTIFF_FUNC f, PRINTTIFF_BUSY busy) {
    printTiffFunc = f;
    printTiffBusy = busy;
}

void EnablePrintScreen() { WM_Dispatch().EM_PrintScreenFunc = TK_PrintScreen; }

void TK_PrintScreen(int x, int y) {
    if (!rootWindow || (printTiffBusy && printTiffBusy())) return;
    short where = 0;
    WINDOW* win = FindWindow(rootWindow, x, y, &where);
    if (!win || win == rootWindow) {
        win = rootWindow;
        if (DoMessageDlg(x, y, nullptr, "Save Entire Screen ?", "Yes", nullptr, "No", nullptr) != 1) return;
    }
    if (printTiffFunc) printTiffFunc(x, y, win);
    else fprintf(stderr, "Screen dumps are not available in this build.\n");
}
