// filemenu.cpp - File > Save and the Save As dialog.
#include "operations/filemenu.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "formats/slc.h"
#include "formats/sliced.h"
#include "formats/stl.h"
#include "operations/dlgview.h"
#include "document/save.h"
#include "operations/objxform.h"
#include "toolkit/button.h"
#include "toolkit/colors.h"
#include "toolkit/events.h"
#include "toolkit/focus.h"
#include "toolkit/itemdefs.h"
#include "toolkit/msgdlg.h"
#include "toolkit/notice.h"
#include "toolkit/textdisplay.h"
#include "toolkit/textedit.h"
#include "toolkit/textlist.h"
#include "toolkit/tkwidget.h"
#include "toolkit/window.h"
#include "toolkit/windraw.h"

// [SECTION] Save
int FileSave(WINDOW* view) {
    // Only the first button ("OK") goes on to save; Cancel or any other answer returns 0 without
    // writing, and 1 is returned once SaveViewObjects has run.
    if (DoMessageDlg(50, 50, view, "Overwrite existing files and modify transforms?", "OK", "Cancel", nullptr,
                     nullptr) != 1)
        return 0;
    SaveViewObjects(view, 1);
    return 1;
}

// [SECTION] Save As
// The messages of a Save As that did not write.
// An STL writer's failure has been reported by the writer itself.
static void SaveAsMessage(WINDOW* view, int r, const OBJ_HEADER* obj) {
    // Only a rotated SLC and an SLC write error get a message here; SAVE_DONE and any other result
    // are silent.
    if (r == SAVE_SLC_ROTATED)
        DoMessage(50, 50, view, SLC_ROTATION_MESSAGE);
    else if (r == SAVE_FAILED && obj->kind == OBJ_SLC)
        DoMessage(50, 50, view, "Cannot save SLC object.  Write error.");
}

// The record of the modal Save As. The three vectors run in parallel, one entry per listed STL or
// SLC object, so row n of both text lists is entry n. It is built with calloc and placement new
// and torn down by an explicit destructor and free.
struct SAVEAS_DLG_DATA {
    WINDOW* view;
    WINDOW* newNames;              // list 2
    WINDOW* objectNames;           // list 1
    WINDOW* dialog;
    WINDOW* nameField;             // "New name :"
    std::vector<int16_t> indexMap;  // per listed object: its index in the view's list
    std::vector<int16_t> changed;   // per listed object: 1 once a new name was given
    std::vector<std::string> names;  // the new names (the list shows them too)
    int chosen;                    // listed row chosen, -1 none
    bool done;
};

// The one Save As open, if any. SaveasDlg does nothing while it is set, and dispose clears it.
static SAVEAS_DLG_DATA* openSaveas = nullptr;

static int EF_SaveasDlg(int event, WINDOW* win, void*) {
    SAVEAS_DLG_DATA* sd = static_cast<SAVEAS_DLG_DATA*>(win->userData);
    if (event == WE_CLOSE) {
        // The close box is a Cancel: the modal loop must end too.
        if (sd && !sd->done) {
            sd->done = true;
            ExitGetEvents();
        }
        return 1;  // SaveasDlg deletes it
    }
    if (event == WE_DISPOSE && sd) {
        if (sd == openSaveas) openSaveas = nullptr;
        // The explicit destructor matches the placement new in SaveasDlg, and free matches its
        // calloc. Clearing userData leaves later callbacks with no record.
        sd->~SAVEAS_DLG_DATA();
        free(sd);
        win->userData = nullptr;
    }
    return 0;
}

WINDOW* SaveasDialogWindow() { return openSaveas ? openSaveas->dialog : nullptr; }

// Maps a row to its object through indexMap. For example, rows made from objects 0 and 2 give
// indexMap {0, 2}, so row 1 is objects[2], and only while objectCount is still above 2.
// Out-of-range rows give null.
static OBJ_HEADER* ListedObject(SAVEAS_DLG_DATA* sd, VIEW_DATA* vd, int row) {
    if (row < 0 || row >= int(sd->indexMap.size())) return nullptr;
    const int i = sd->indexMap[size_t(row)];
    return i < vd->objectCount ? vd->objects[i] : nullptr;
}

static void Finish(SAVEAS_DLG_DATA* sd) {
    // The done flag makes ExitGetEvents run once, even when Save, Cancel and the close box meet.
    if (sd->done) return;
    sd->done = true;
    ExitGetEvents();
}

int CB_SaveasDlg(int id, WINDOW* dialog, const char* text) {
    // The record is taken only from a window whose event function is this dialog's. When the
    // view's scene record is gone, the dialog just ends.
    SAVEAS_DLG_DATA* sd = dialog && dialog->eventFunc == EF_SaveasDlg
                              ? static_cast<SAVEAS_DLG_DATA*>(dialog->userData) : nullptr;
    VIEW_DATA* vd = sd ? DialogViewData(sd->view) : nullptr;
    if (!vd) {
        if (sd) Finish(sd);
        return 0;
    }
    switch (id) {
    case SAVEAS_OBJECTS: {
        // The text is the chosen row in decimal. An invalid row clears the choice and resets the
        // field to "newobj.stl". Focus then moves to the name field.
        sd->chosen = text ? atoi(text) : -1;
        OBJ_HEADER* obj = ListedObject(sd, vd, sd->chosen);
        if (!obj) sd->chosen = -1;
        SetEditText(sd->nameField, obj ? obj->name : "newobj.stl");
        SendEvent(WE_TAKE_FOCUS, sd->nameField, nullptr);
        break;
    }
    case SAVEAS_NAME: {
        const std::string name = CleanSaveAsName(text);
        SetEditText(sd->nameField, name.c_str());
        OBJ_HEADER* obj = ListedObject(sd, vd, sd->chosen);
        if (!obj) break;
        // Retyping the object's own name asks for confirmation. "No" leaves the row unchanged and
        // returns focus to the field.
        if (name == obj->name &&
            DoMessageDlg(50, 50, sd->view, "Overwrite existing file", "Yes", "No", nullptr, nullptr) != 1) {
            SendEvent(WE_TAKE_FOCUS, sd->nameField, nullptr);
            break;
        }
        // The cleaned name is stored, its row is marked changed, and it replaces the placeholder
        // at the same row of the second list.
        const size_t row = size_t(sd->chosen);
        sd->names[row] = name;
        sd->changed[row] = 1;
        ReplaceTextItem(name.c_str(), int(row), TextListOf(sd->newNames));
        TK_Redraw(sd->newNames);
        break;
    }
    case SAVEAS_SAVE: {
        bool any = false;
        std::string written;
        // Each changed row whose object still exists is written by the writer of its kind and
        // reported on its own. Successful paths are joined with ", " into one notice.
        for (size_t row = 0; row < sd->changed.size(); row++) {
            if (!sd->changed[row]) continue;
            OBJ_HEADER* obj = ListedObject(sd, vd, int(row));
            if (!obj) continue;
            any = true;
            const char* name = sd->names[row].c_str();
            const int r = obj->kind == OBJ_SLC ? SaveSLC_as(vd, AsSLC(obj), name)
                                               : SaveSTL_as(vd, AsSTL(obj), name);
            SaveAsMessage(sd->view, r, obj);
            if (r == SAVE_DONE) written += (written.empty() ? "" : ", ") + SaveAsPath(obj, name);
        }
        // This happens only when no changed row still maps to an object. Once anything was tried,
        // the dialog ends, even if writes failed.
        if (!any) {
            // Without a new name the dialog stays.
            TK_ShowNotice("Nothing saved: choose an object and type its new name (Enter) first");
            break;
        }
        if (!written.empty()) TK_ShowNotice(("Saved " + written).c_str());
        Finish(sd);
        break;
    }
    case SAVEAS_CANCEL: Finish(sd); break;
    default: break;
    }
    return 0;
}

static int CB_SaveasWidget(int id, WINDOW* w, void* record) {
    SAVEAS_DLG_DATA* sd = static_cast<SAVEAS_DLG_DATA*>(record);
    if (!sd) return 0;
    // Sized for a typed name or a decimal row number. The name field passes its text, and the
    // object list passes its selected row as a number.
    char text[SAVEAS_NAME_MAX + 8] = "";
    if (id == SAVEAS_NAME) GetEditText(w, text, sizeof text);
    if (id == SAVEAS_OBJECTS) snprintf(text, sizeof text, "%d", FindSelectedItem(w, 0));
    return CB_SaveasDlg(id, sd->dialog, text);
}

static const int SA_W = 400, SA_H = 420, SA_BORDER = 3;

void SaveasDlg(short x, short y, WINDOW* view) {
    VIEW_DATA* vd = DialogViewData(view);
    // The dialog opens only for a live view with objects and when no other Save As is open.
    if (!vd || vd->objectCount == 0 || openSaveas) return;
    void* mem = calloc(1, sizeof(SAVEAS_DLG_DATA));
    if (!mem) return;
    SAVEAS_DLG_DATA* sd = new (mem) SAVEAS_DLG_DATA();
    sd->view = view;
    sd->chosen = -1;
    for (int i = 0; i < vd->objectCount; i++) {
        // Only STL and SLC objects are listed. Their new names start as " ", matching the
        // placeholder rows added to the second list.
        if (vd->objects[i]->kind != OBJ_STL && vd->objects[i]->kind != OBJ_SLC) continue;
        sd->indexMap.push_back(int16_t(i));
        sd->changed.push_back(0);
        sd->names.push_back(" ");
    }
    // The record holds vectors: it is the heap's, not the small blocks', so it is
    // attached once the window exists (its dispose then releases it).
    WINDOW* dlg = BeginDesignDialog(x, y, SA_W, SA_H, WF_CLOSEBOX, " Save as", SA_BORDER, EF_SaveasDlg, nullptr);
    if (!dlg) {
        sd->~SAVEAS_DLG_DATA();
        free(sd);
        return;
    }
    dlg->userData = sd;
    sd->dialog = dlg;
    const int font = IDEF(ID_CBFont);
    const int color = int(SYSCLR[7]);
    const int rows = int(sd->indexMap.size());
    std::vector<WINDOW*> parts;
    parts.push_back(MakeLabel(dlg, 10, 8, 180, 20, " Object names", font, color));
    parts.push_back(MakeLabel(dlg, 200, 8, 180, 20, "New names", font, color));
    // Each list gets capacity for one more row than the objects listed.
    sd->objectNames = MakeTextList(dlg, 10, 32, 180, 250, rows + 1, OBJ_NAME_LEN, 0, 0, 0, SAVEAS_OBJECTS, TL_SINGLE);
    sd->newNames = MakeTextList(dlg, 200, 32, 180, 250, rows + 1, SAVEAS_NAME_MAX + 1, 0, 0, 0, SAVEAS_NEW_NAMES, 0);
    parts.push_back(sd->objectNames);
    parts.push_back(sd->newNames);
    parts.push_back(MakeLabel(dlg, 10, 296, 100, 22, "New name :", font, color));
    sd->nameField = MakeTextEdit(dlg, 112, 296, 268, 22, TE_TEXT, "newobj.stl", SAVEAS_NAME_MAX, SAVEAS_NAME,
                                 CB_SaveasWidget);
    if (sd->nameField) sd->nameField->auxData = sd;
    parts.push_back(sd->nameField);
    parts.push_back(MakePushButton(dlg, 60, 340, 110, 28, "Save", SAVEAS_SAVE, sd, CB_SaveasWidget));
    parts.push_back(MakePushButton(dlg, 220, 340, 110, 28, "Cancel", SAVEAS_CANCEL, sd, CB_SaveasWidget));
    // On failure EndDesignDialog has freed the dialog, and its dispose released sd (attached
    // above), so nothing is left to free.
    if (!EndDesignDialog(dlg, parts.data(), int(parts.size()))) return;
    // The object list's callback and rows are set only after the parts are inserted.
    sd->objectNames->auxData = sd;
    SetTextListUserCallFunc(sd->objectNames, CB_SaveasWidget);
    for (int row = 0; row < rows; row++) {
        AddTextItem(vd->objects[sd->indexMap[size_t(row)]]->name, TextListOf(sd->objectNames));
        AddTextItem(" ", TextListOf(sd->newNames));
    }
    // openSaveas is set only once the dialog is complete. GetEvents then blocks until Finish or
    // the close box calls ExitGetEvents. DeleteWindow disposes the dialog, which frees sd and
    // clears openSaveas.
    openSaveas = sd;
    AddRelWindow(view, dlg);
    MapWindow(dlg);
    PushEventFocus(dlg);
    GetEvents(0);
    DeleteWindow(dlg, 1);
    RedrawDialogView(view);
}
