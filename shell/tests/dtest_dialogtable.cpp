// The view's table of dialogs: one row per dialog, each row's menu entry opens its
// dialog, and a view left empty closes, hides or keeps each open dialog as its row
// says.
#include <gtest/gtest.h>

#include <set>

#include "operations/queryobj.h"
#include "operations/tests/dlgfixture.h"
#include "shell/dialogtable.h"
#include "shell/viewwin.h"
#include "toolkit/window.h"

namespace {

TEST(ViewDialogTable, EveryDialogHasOneRowWithItsOwnMenuEntry) {
    std::set<int> ids, menus;
    for (const VIEW_DIALOG_ROW& r : viewDialogTable) {
        SCOPED_TRACE(r.name);
        EXPECT_TRUE(ids.insert(r.id).second) << "one row per dialog";
        ASSERT_GE(r.id, 0);
        ASSERT_LT(r.id, VIEW_DIALOGS);
        EXPECT_NE(r.menuId, 0);
        EXPECT_TRUE(menus.insert(r.menuId).second) << "one dialog per menu entry";
        EXPECT_EQ(ViewDialogRowOfMenu(r.menuId), &r);
        EXPECT_EQ(ViewDialogRow(r.id), &r);
        if (r.excludes >= 0) {
            EXPECT_EQ(ViewDialogRow(r.excludes)->excludes, r.id) << "they exclude each other";
        }
    }
    EXPECT_EQ(int(ids.size()), VIEW_DIALOGS);
}

class DialogTableDisplay : public ViewDialogDisplay {
protected:
    void SetUp() override {
        ViewDialogDisplay::SetUp();
        if (HasFatalFailure()) return;
        PutInView(vd, &NewCube(10.0f)->head);
    }
    // What the row's menu entry does: the table's opening, or the Query menu's.
    WINDOW* OpenFromMenu(const VIEW_DIALOG_ROW& r) {
        if (r.make) OpenViewDialog(view, r.id);
        else MH_Query(r.menuId, view, nullptr);
        Pump();
        return vd->dialogs[r.id];
    }
};

TEST_F(DialogTableDisplay, EachRowsMenuEntryOpensItsDialogAndAnEmptyViewClosesThoseMarked) {
    for (const VIEW_DIALOG_ROW& r : viewDialogTable) {
        SCOPED_TRACE(r.name);
        WINDOW* dlg = OpenFromMenu(r);
        ASSERT_NE(dlg, nullptr);
        EXPECT_EQ(bool(dlg->state & WS_MAPPED), !(r.flags & VDF_UNMAPPED));
        if (r.flags & VDF_UNMAPPED) {
            EXPECT_EQ(OpenFromMenu(r), dlg) << "shown by the next open";
            EXPECT_TRUE(dlg->state & WS_MAPPED);
        }
        if (r.excludes >= 0) {
            EXPECT_EQ(vd->dialogs[r.excludes], nullptr) << "made way";
        }
    }
    // The colour dialog hidden by hand is kept: only shown ones are closed.
    WINDOW* colors = vd->dialogs[VDLG_COLORS];
    ASSERT_NE(colors, nullptr);
    CloseWindow(colors, 0);
    WINDOW* before[VIEW_DIALOGS];
    for (int i = 0; i < VIEW_DIALOGS; i++) before[i] = vd->dialogs[i];

    EmptyView(view);
    Pump();
    for (const VIEW_DIALOG_ROW& r : viewDialogTable) {
        SCOPED_TRACE(r.name);
        WINDOW* was = before[r.id];
        if (!was) continue;  // made way for the one it excludes
        const bool hidden = r.id == VDLG_COLORS;
        switch (r.onEmpty) {
        case VDE_KEEP:
            EXPECT_EQ(vd->dialogs[r.id], was);
            EXPECT_FALSE(WinClosed(was));
            break;
        case VDE_CLOSE: EXPECT_EQ(vd->dialogs[r.id], nullptr); break;
        case VDE_CLOSE_SHOWN: EXPECT_EQ(vd->dialogs[r.id], hidden ? was : nullptr); break;
        case VDE_HIDE_SHOWN:
            EXPECT_EQ(vd->dialogs[r.id], was);
            EXPECT_TRUE(WinClosed(was));
            break;
        default: ADD_FAILURE() << "unknown onEmpty";
        }
    }
}

}  // namespace
