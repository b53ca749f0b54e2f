// tkerrdlg.h - errors shown in a message dialog, and the print-screen key.
//
// Once the program has its main window, TK_SetErrorWindow installs TK_ErrorHandler as
// the error reporter: every report becomes a modal message dialog with a "Continue"
// button over the reference window (the process is never ended, fatal codes
// included); without a window, or with two error dialogs already open, the report is
// written by the stream reporter (stderrreport.h) instead. EnablePrintScreen makes
// the print-screen key open the screen-dump dialog for the window under the pointer,
// after asking first when the pointer is over the desktop. The dump dialog itself lives in the TIFF module, which installs it here
// (TK_SetPrintTiffFunc); without it the key only reports that dumps are unavailable.
// Depends on: msgdlg, window, windraw (FindWindow), events (EM_PrintScreenFunc),
// stderrreport, toolkit/base (errors).
#pragma once

struct WINDOW;


void TK_ErrorHandler(int code, const char* text, const char* file, int line);
void TK_SetErrorWindow(WINDOW* win);
// The dialog text of a report: the same text standard error gets (EMF_FormatReport).
void TK_FormatError(int code, const char* text, const char* file, int line, char* out, int outSize);

// The screen-dump dialog: PrintTiffDlg(x, y, window) of the TIFF module.
// busy (optional) says whether a dump dialog is already open: the key then does
// nothing, not even ask about the whole screen.
typedef void (*PRINTTIFF_FUNC)(int x, int y, WINDOW* win);
typedef int (*PRINTTIFF_BUSY)();
void TK_SetPrintTiffFunc(PRINTTIFF_FUNC f, PRINTTIFF_BUSY busy = nullptr);
void EnablePrintScreen();
// x, y in root coordinates.
void TK_PrintScreen(int x, int y);
