// copyobj.cpp - the Object Copy dialog over the document's copy.
#include "operations/copyobj.h"

#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "formats/sliced.h"
#include "operations/dlgview.h"
#include "document/copy.h"
#include "document/xform.h"
#include "partfiles/drains.h"
#include "toolkit/button.h"
#include "toolkit/colors.h"
#include "toolkit/itemdefs.h"
#include "toolkit/msgdlg.h"
#include "toolkit/notice.h"
#include "toolkit/textdisplay.h"
#include "toolkit/textedit.h"
#include "toolkit/tkwidget.h"
#include "toolkit/window.h"
#include "toolkit/windraw.h"

// [SECTION] The dialog
struct COPY_DLG_DATA {
    WINDOW* dialog;
    WINDOW* view;
    WINDOW* name;      // the current object's file name, or "None"
    WINDOW* field[3];  // X, Y, Z offsets
    TRANSFORM offset;  // translation read from the fields at "Copy"
};

// The one copy dialog of the program, or null.
static COPY_DLG_DATA* copyDlg = nullptr;

static int EF_CopyObj(int event, WINDOW* win, void* data);

static COPY_DLG_DATA* CopyOf(WINDOW* dialog) {
    return dialog && dialog->eventFunc == EF_CopyObj ? static_cast<COPY_DLG_DATA*>(dialog->userData) : nullptr;
}

void UpdateCopyDlgParameters(WINDOW* dialog) {
    COPY_DLG_DATA* cd = CopyOf(dialog);
    VIEW_DATA* vd = cd ? DialogViewData(cd->view) : nullptr;
    if (!vd) return;
    TD_SetText(cd->name, vd->current ? vd->current->name : "None");
    TK_Redraw(dialog);
}

static float FieldValue(WINDOW* field) {
    char text[40] = "";
    GetEditText(field, text, sizeof text);
    char* end = nullptr;
    const double v = strtod(text, &end);
    return end != text && v >= -10000.0 && v <= 10000.0 ? float(v) : 0.0f;
}

int CB_CopyObj(int id, WINDOW* dialog, const char*) {
    COPY_DLG_DATA* cd = CopyOf(dialog);
    VIEW_DATA* vd = cd ? DialogViewData(cd->view) : nullptr;
    if (!vd) return 0;
    switch (id) {
    case COPY_X:
    case COPY_Y:
    case COPY_Z: SendEvent(WE_TAKE_FOCUS, cd->field[id % 3], nullptr); break;
    case COPY_COPY: {
        if (!vd->current) {
            TK_ShowNotice("Nothing copied: no object is selected (Object > Select)");
            break;
        }
        for (int i = 0; i < 3; i++) cd->offset.translation[i] = FieldValue(cd->field[i]);
        WINDOW* view = cd->view;
        const std::string source = vd->current->name;
        const int r = CloneCurrentObject(vd, &cd->offset);
        if (r == COPY_SLC_ROTATED)
            DoMessage(50, 50, view, SLC_ROTATION_MESSAGE);
        else if (r == COPY_NO_NAME)
            DoMessage(50, 50, view, ("No free name for a copy of " + source + ": nothing copied").c_str());
        UpdateCopyDlgParameters(dialog);
        return 0;  // the refresh may have re-made this dialog's texts; nothing more here
    }
    case COPY_RESET:
        for (WINDOW* f : cd->field) SetEditText(f, "0");
        TK_Redraw(dialog);
        break;
    case COPY_CLEAR: {
        if (!vd->current) {
            TK_ShowNotice("Nothing cleared: no object is selected (Object > Select)");
            break;
        }
        // The question File > Clear asks: the object goes with whatever was not saved.
        const std::string q = std::string("Clear ") + vd->current->name;
        if (DoMessageDlg(50, 50, cd->view, q.c_str(), "Yes", "No", nullptr, nullptr) != 1) return 0;
        // The dialog may have been closed while the question was up.
        if (copyDlg != cd || !vd->current) return 0;
        // The view follows the deletion and, when it is left empty, closes the object
        // dialogs: this one may be gone afterwards.
        DocDeleteCurrent(vd);
        return 0;
    }
    default: break;
    }
    return 0;
}

static int CB_CopyWidget(int id, WINDOW*, void* record) {
    COPY_DLG_DATA* cd = static_cast<COPY_DLG_DATA*>(record);
    return cd ? CB_CopyObj(id, cd->dialog, nullptr) : 0;
}

static int EF_CopyObj(int event, WINDOW* win, void*) {
    COPY_DLG_DATA* cd = static_cast<COPY_DLG_DATA*>(win->userData);
    if (event == WE_DISPOSE && cd == copyDlg) copyDlg = nullptr;
    return DialogEvent(event, win, cd ? cd->view : nullptr, VDLG_COPY, 0);
}

static const int CP_W = 510, CP_H = 300, CP_BORDER = 3, CP_ROW_H = 22;

WINDOW* MakeCopyDlg(WINDOW* view, int x, int y) {
    VIEW_DATA* vd = DialogViewData(view);
    if (!vd) return nullptr;
    if (vd->objectCount > 0 && vd->objects[0]->kind != OBJ_STL && vd->objects[0]->kind != OBJ_SLC) return nullptr;
    COPY_DLG_DATA* cd = static_cast<COPY_DLG_DATA*>(NewDialogRecord(sizeof(COPY_DLG_DATA)));
    if (!cd) return nullptr;
    cd->view = view;
    ClearTransform(&cd->offset, 0);
    WINDOW* dlg = BeginDesignDialog(x, y, CP_W, CP_H, WF_CLOSEBOX, " Object Copy", CP_BORDER, EF_CopyObj, cd);
    if (!dlg) return nullptr;
    cd->dialog = dlg;
    const int font = IDEF(ID_CBFont);
    const int color = int(SYSCLR[7]);
    auto label = [&](int lx, int ly, int lw, const char* s) {
        return MakeLabel(dlg, lx, ly, lw, CP_ROW_H, s, font, color);
    };
    // Made at its menu position (970, 465) the dialog reaches past a 1280-pixel screen,
    // which cuts it to its left 290 pixels or so: everything sits in that part.
    std::vector<WINDOW*> parts;
    parts.push_back(label(8, 8, 200, "Selected Object:"));
    cd->name = MakeTextDsp(dlg, 8, 32, 270, CP_ROW_H, vd->current ? vd->current->name : "None", OBJ_NAME_LEN + 8,
                           font, color, TD_BORDER);
    parts.push_back(cd->name);
    parts.push_back(label(8, 64, 150, "Translate:"));
    static const char* const axes[3] = {"X:", "Y:", "Z:"};
    for (int i = 0; i < 3; i++) {
        const int row = 90 + 28 * i;
        parts.push_back(label(20, row, 26, axes[i]));
        const float zero = 0.0f;
        cd->field[i] = MakeTextEdit(dlg, 50, row, 140, CP_ROW_H, TE_REAL, &zero, 14, COPY_X + i, CB_CopyWidget);
        if (cd->field[i]) {
            DefineEditRange(cd->field[i], -10000.0f, 10000.0f);
            cd->field[i]->auxData = cd;
            SetEditText(cd->field[i], "0");
        }
        parts.push_back(cd->field[i]);
    }
    static const struct {
        const char* text;
        int id;
    } buttons[] = {{"Copy", COPY_COPY}, {"Reset", COPY_RESET}, {"Clear", COPY_CLEAR}};
    for (int i = 0; i < 3; i++)
        parts.push_back(MakePushButton(dlg, 8 + 92 * i, 190, 84, 28, buttons[i].text, buttons[i].id, cd, CB_CopyWidget));
    if (!EndDesignDialog(dlg, parts.data(), int(parts.size()))) return nullptr;
    copyDlg = cd;
    SendEvent(WE_TAKE_FOCUS, cd->field[0], nullptr);
    return dlg;
}
