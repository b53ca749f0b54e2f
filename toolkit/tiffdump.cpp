// tiffdump.cpp - the screen-dump dialog and the greyscale dump files.
#include "toolkit/tiffdump.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <new>
#include <string>

#include "base/smallbuf.h"
#include "formats/tiff.h"
#include "platform/gfx.h"
#include "toolkit/button.h"
#include "toolkit/colors.h"
#include "toolkit/events.h"
#include "toolkit/focus.h"
#include "toolkit/notice.h"
#include "toolkit/statusbar.h"
#include "toolkit/textdisplay.h"
#include "toolkit/textedit.h"
#include "toolkit/tkerrdlg.h"
#include "toolkit/tkwidget.h"
#include "toolkit/window.h"
#include "toolkit/windraw.h"

static int busy = 0;  // a dump dialog is open

int TiffDumpBusy() { return busy; }

// [SECTION] Pixels
TK_PIXMAP* GetWindowPixMap(WINDOW* win) {
    if (!win) return nullptr;
    TK_PIXMAP* map = new (std::nothrow) TK_PIXMAP;
    if (!map) return nullptr;
    map->width = win->frame.w + 1;
    map->height = win->frame.h + 1;
    try {
        map->pixels.resize(size_t(map->width) * size_t(map->height));
    } catch (const std::bad_alloc&) {
        delete map;
        return nullptr;
    }
    // Whatever was drawn must be in the buffer before it is read.
    gfx_finish();
    gfx_lrectread(win->frame.x, win->frame.y, win->frame.x + win->frame.w, win->frame.y + win->frame.h,
                  map->pixels.data());
    for (uint32_t& p : map->pixels) p &= 0xFFFFFFu;
    return map;
}

void FreePixMap(TK_PIXMAP* map) { delete map; }

int TiffDumpWindow(WINDOW* win, const TK_PIXMAP* map, const char* name) {
    if (!map || map->pixels.empty()) return 1;
    WINDOW* ref = TK_WindowInTree(win) ? win : rootWindow;
    WINDOW* status = StatbarDlg(10, 10, 0.0f, float(map->height), "Converting to Grey Scale ...", nullptr, nullptr);
    if (status) {
        if (ref) AddRelWindow(ref, status);
        else AddWindow(status);
        MapWindow(status);
    }
    std::vector<unsigned char> grey(map->pixels.size());
    const size_t w = size_t(map->width);
    for (int row = 0; row < map->height; row++) {
        const uint32_t* src = &map->pixels[size_t(row) * w];
        unsigned char* dst = &grey[size_t(row) * w];
        for (size_t c = 0; c < w; c++)
            dst[c] = GreyOfRGB((unsigned char)(src[c] & 0xFF), (unsigned char)((src[c] >> 8) & 0xFF),
                               (unsigned char)((src[c] >> 16) & 0xFF));
        if (status && row % 16 == 15) SetStatbarDlgValue(status, float(row + 1));
    }
    const std::string file = TiffFileName(name ? name : "");
    const int result = WriteTiff(file.c_str(), grey.data(), map->width, map->height);
    if (status && TK_WindowInTree(status)) DeleteWindow(status, 1);
    // The writer has said why when it failed; say where the picture went when it did not.
    if (result == 0) TK_ShowNotice(("Screen dump written to " + TiffDumpFolder() + "/" + file).c_str());
    return result;
}

std::string TiffDumpFolder() {
    std::string dir(4096, '\0');
    if (!getcwd(&dir[0], dir.size())) return ".";
    dir.resize(dir.find('\0'));
    return dir;
}

// [SECTION] The dialog
int EF_Tiff(int event, WINDOW* win, void*) {
    if (event == WE_DISPOSE) {
        TIFF_DLG* rec = static_cast<TIFF_DLG*>(win->userData);
        if (rec) {
            FreePixMap(rec->pixels);
            SMBUF_Free(rec);
        }
        win->userData = nullptr;
    }
    return 0;
}

// Takes the outline away and lets the next dump dialog open.
static void EndDump() {
    WM_EndMove(nullptr);
    busy = 0;
}

int TiffCallBack(int code, WINDOW*, void* record) {
    TIFF_DLG* rec = static_cast<TIFF_DLG*>(record);
    if (!rec || rec->done || code < 1 || code > 3 || !TK_WindowInTree(rec->dialog)) return 0;
    rec->done = 1;
    WINDOW* dlg = rec->dialog;
    switch (code) {
    case 1:
    case 2: {
        char name[TIFF_NAME_LEN * 4 + 1] = "";
        if (rec->edit) GetEditText(rec->edit, name, sizeof name);
        // An emptied field would give the hidden file ".tif": keep the default name.
        if (!name[0]) snprintf(name, sizeof name, "windmp");
        EndDump();
        // Off the screen first, so that what it covered is drawn again; the pixels
        // (the dialog's) go with it afterwards.
        DeleteWindow(dlg, 0);
        TiffDumpWindow(rec->target, rec->pixels, name);
        FreeWindow(dlg);
        break;
    }
    default:
        EndDump();
        DeleteWindow(dlg, 1);
        break;
    }
    return 0;
}

// Moves a w x h dialog at (x, y) so that it lies on the screen.
static void KeepOnScreen(int w, int h, int* x, int* y) {
    if (!rootWindow) return;
    *x = std::max(0, std::min(*x, rootWindow->inner.w - w));
    *y = std::max(0, std::min(*y, rootWindow->inner.h - h));
}

void PrintTiffDlg(int x, int y, WINDOW* win) {
    if (busy || !win || !rootWindow) return;
    TIFF_DLG* rec = static_cast<TIFF_DLG*>(SMBUF_Allocate(sizeof(TIFF_DLG)));
    if (!rec) return;
    rec->target = win;
    // The pixels before the outline and the dialog are drawn over them.
    rec->pixels = GetWindowPixMap(win);
    if (!rec->pixels) {
        SMBUF_Free(rec);
        EMF_REPORT(ERR_TK_NOMEM, "screen dump");
        return;
    }
    KeepOnScreen(TIFF_DLG_W, TIFF_DLG_H, &x, &y);
    WINDOW* dlg = MakeWindow(x, y, TIFF_DLG_W, TIFF_DLG_H, 0, "Print tiff file", 3, EF_Tiff, rec);
    if (!dlg) {
        FreePixMap(rec->pixels);
        SMBUF_Free(rec);
        return;
    }
    busy = 1;
    rec->dialog = dlg;
    SetWinBorderAttribs(dlg, 3, -1, int(SYSCLR[7]));
    WINDOW* label = MakeLabel(dlg, 25, 30, 110, 30, "File name :", 0, int(SYSCLR[7]));
    if (label) AddSubWindow(dlg, label);
    rec->edit = MakeTextEdit(dlg, 145, 30, 100, 30, TE_FNAME, "windmp", TIFF_NAME_LEN, 1, TiffCallBack);
    if (rec->edit) {
        rec->edit->auxData = rec;
        AddSubWindow(dlg, rec->edit);
    }
    // Where the file goes: the folder Kelmo runs in, its tail when it is long.
    std::string folder = TiffDumpFolder();
    if (folder.size() > 36) folder = "..." + folder.substr(folder.size() - 33);
    if (WINDOW* where = MakeLabel(dlg, 25, 68, 250, 22, ("in " + folder).c_str(), 0, int(SYSCLR[7])))
        AddSubWindow(dlg, where);
    const struct {
        int x;
        const char* text;
        short code;
    } buttons[] = {{50, "Save", 2}, {175, "Cancel", 3}};
    for (const auto& b : buttons)
        if (WINDOW* bw = MakePushButton(dlg, b.x, 100, 75, 25, b.text, b.code, rec, TiffCallBack))
            AddSubWindow(dlg, bw);

    // The outline marks the window being saved, in root coordinates.
    WE_MOUSE_REC at = {int16_t(x), int16_t(y), 0, 0};
    WM_StartMove(&at, win->frame.x - rootWindow->inner.x, win->frame.y - rootWindow->inner.y, win->frame.w,
                 win->frame.h, rootWindow);
    AddWindow(dlg);
    MapWindow(dlg);
    if (rec->edit) SendEvent(WE_TAKE_FOCUS, rec->edit, nullptr);
    PushEventFocus(dlg);
}

void InstallTiffDump() { TK_SetPrintTiffFunc(PrintTiffDlg, TiffDumpBusy); }
