// Widgets and standard dialogs on the test display, driven by input posted into the
// graphics layer's queue: button press tracking, field typing and ranges, list drag
// selection with auto-scroll, slider end buttons on idle ticks, cascading menus, the
// message, file selection and status-bar dialogs, and the dialog error reporter.
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cstring>
#include <fstream>
#include <set>
#include <string>

#include "toolkit/button.h"
#include "toolkit/filesel.h"
#include "toolkit/focus.h"
#include "platform/gfx.h"
#include "toolkit/itemdefs.h"
#include "toolkit/menu.h"
#include "toolkit/stderrreport.h"
#include "toolkit/msgdlg.h"
#include "base/progress.h"
#include "toolkit/scrollbar.h"
#include "toolkit/slider.h"
#include "toolkit/statusbar.h"
#include "toolkit/textedit.h"
#include "toolkit/textlist.h"
#include "toolkit/timers.h"
#include "toolkit/tkerrdlg.h"
#include "base/tkerrors.h"
#include "toolkit/tests/widgets/widgetfixture.h"

namespace {

std::vector<int> calls;  // codes or ids callbacks were called with

// Note and NoteMenu log their first argument and return 0; the tests compare the whole logged
// sequence.
int Note(int code, WINDOW*, void*) {
    calls.push_back(code);
    return 0;
}

int NoteMenu(int id, WINDOW*, TK_ITEM*) {
    calls.push_back(id);
    return 0;
}

class Widgets : public WidgetDisplay {
protected:
    void SetUp() override {
        // calls is a namespace global, so it is emptied before each test's display is set up.
        calls.clear();
        WidgetDisplay::SetUp();
    }
};

// [SECTION] Buttons

TEST_F(Widgets, ButtonDraggedOutAndBackCallsBackOnceAndReleaseOutsideNever) {
    WINDOW* dlg = Dialog(100, 100, 300, 200);
    WINDOW* b = MakeButton(dlg, 50, 50, 120, 30, BTN_RECT, "Apply", 7, nullptr, Note);
    ASSERT_NE(b, nullptr);
    AddSubWindow(dlg, b);
    MapWindow(dlg);
    const int x = CX(b), y = CY(b), face = b->inner.x + 3;

    EXPECT_EQ(Pixel(face, y), IDEF_COLOR(ID_ButIColor));
    Press(x, y);
    EXPECT_EQ(Pixel(face, y), IDEF_COLOR(ID_ButHiColor)) << "drawn pressed";
    // Moving 200 pixels right leaves the 120-wide button, so it is drawn unpressed while the press
    // is still tracked.
    Move(x + 200, y);
    EXPECT_FALSE(ButtonOf(b)->btnState & BTN_PRESSED);
    EXPECT_EQ(Pixel(face, y), IDEF_COLOR(ID_ButIColor)) << "the face returns to normal outside";
    // Five rows below the centre is still inside the 30-high button, so the pressed state comes
    // back and the release calls back with 7.
    Move(x, y + 5);
    EXPECT_TRUE(ButtonOf(b)->btnState & BTN_PRESSED);
    Release(x, y + 5);
    EXPECT_EQ(calls, std::vector<int>{7});

    // A second press that ends off the button must leave calls unchanged and the button unpressed.
    Press(x, y);
    Move(x + 200, y);
    Release(x + 200, y);
    EXPECT_EQ(calls, std::vector<int>{7}) << "a release outside calls nothing";
    EXPECT_FALSE(ButtonOf(b)->btnState & BTN_PRESSED);
}

TEST_F(Widgets, CommitButtonFinishesTheLastFieldAndWaitsForAValidValue) {
    WINDOW* dlg = Dialog(100, 100, 400, 200);
    int32_t v = 5;
    WINDOW* field = MakeTextEdit(dlg, 20, 20, 120, 24, TE_INT, &v, 0, 3, Note);
    DefineEditRange(field, 1, 10);
    WINDOW* ok = MakeButton(dlg, 200, 20, 80, 30, BTN_ROUNDBORDER, "OK", 9, nullptr, Note);
    SetButtonCommit(ok, 1);
    AddSubWindow(dlg, field);
    AddSubWindow(dlg, ok);
    MapWindow(dlg);

    // 42 exceeds the range 1..10, so finishing the field through OK is expected to clamp it to 10,
    // report one range error and keep OK's callback from running.
    Click(CX(field), CY(field));
    Type("42");
    Click(CX(ok), CY(ok));
    EXPECT_EQ(calls, std::vector<int>{}) << "the range error keeps OK from calling back";
    EXPECT_EQ(capture->Codes(), std::vector<int>{ERR_TK_FIELD_RANGE});
    EXPECT_TRUE(IsKBFocus(field)) << "the field takes the focus again";
    char text[16];
    GetEditText(field, text, sizeof text);
    EXPECT_STREQ(text, "10");

    // Enter on a valid value calls back once with 3; the next OK click finishes the field again
    // before OK calls back with 9.
    Type("7\r");
    EXPECT_EQ(calls, std::vector<int>{3});
    Click(CX(ok), CY(ok));
    EXPECT_EQ(calls, (std::vector<int>{3, 3, 9})) << "the field finishes again, then OK calls back";
}

TEST_F(Widgets, RadioRingKeepsOneToggleOn) {
    WINDOW* dlg = Dialog(100, 100, 300, 100);
    WINDOW* t[3];
    for (int i = 0; i < 3; i++) {
        t[i] = MakeToggle(dlg, 20 + 40 * i, 20, 24, 24, TGL_RADIO, i + 1, nullptr, Note);
        AddSubWindow(dlg, t[i]);
    }
    // Linking t0 to t1 and t1 to t2 groups all three, so setting t2 clears t0; each click calls
    // back with the toggle's id.
    LinkToggle(t[0], t[1]);
    LinkToggle(t[1], t[2]);
    MapWindow(dlg);
    Click(CX(t[0]), CY(t[0]));
    Click(CX(t[2]), CY(t[2]));
    EXPECT_EQ(IsToggleSet(t[0]) + IsToggleSet(t[1]) + IsToggleSet(t[2]), 1);
    EXPECT_TRUE(IsToggleSet(t[2]));
    EXPECT_EQ(calls, (std::vector<int>{1, 3}));
}

// [SECTION] Text edit fields

TEST_F(Widgets, FieldTypesTakeOnlyTheirCharacters) {
    // Worked cases: TE_INT drops letters and a minus after the first character; TE_REAL keeps one
    // dot and one e; TE_FNAME drops the space and the asterisk; TE_TEXT drops the bytes 0x01 and
    // 0x7f.
    struct {
        int type;
        const char* typed;
        const char* shown;
    } cases[] = {
        {TE_INT, "12a-3", "123"},
        {TE_INT, "-5", "-5"},
        {TE_REAL, "1..5ee-3", "1.5e-3"},
        {TE_FNAME, "a b/c.stl*", "ab/c.stl"},
        {TE_FNPATTERN, "*.st?", "*.st?"},
        {TE_TEXT, "\x01ok \x7f!", "ok !"},
        {TE_UNITS, "25.4 mm", "25.4 mm"},
    };
    WINDOW* dlg = Dialog(100, 100, 400, 400);
    std::vector<WINDOW*> fields;
    int y = 10;
    for (auto& c : cases) {
        float zero = 0;
        // Types ordered up to TE_FNPATTERN get the string "old" as initial data, the others the
        // address of a float zero.
        const void* data = c.type <= TE_FNPATTERN ? static_cast<const void*>("old") : &zero;
        WINDOW* f = MakeTextEdit(dlg, 10, y, 300, 24, c.type, data, 20, 1, nullptr);
        ASSERT_NE(f, nullptr);
        AddSubWindow(dlg, f);
        fields.push_back(f);
        y += 30;
    }
    MapWindow(dlg);
    for (size_t i = 0; i < fields.size(); i++) {
        Click(CX(fields[i]), CY(fields[i]));
        // Each field must take the keyboard focus from the click before its keys are typed.
        ASSERT_TRUE(IsKBFocus(fields[i]));
        Type(cases[i].typed);
        char text[32];
        GetEditText(fields[i], text, sizeof text);
        EXPECT_STREQ(text, cases[i].shown) << "type " << cases[i].type << " typed \"" << cases[i].typed << "\"";
    }
}

TEST_F(Widgets, LoneSignHitsTheRangeLimits) {
    WINDOW* dlg = Dialog(100, 100, 300, 100);
    int32_t v = 5;
    WINDOW* f = MakeTextEdit(dlg, 10, 10, 150, 24, TE_INT, &v, 0, 4, Note);
    DefineEditRange(f, 1, 10);
    AddSubWindow(dlg, f);
    MapWindow(dlg);
    char text[16];
    // A lone sign is not a number: "-" with Enter is expected to become the lower limit 1 and "+"
    // the upper limit 10, each marking the field bad and reporting one range error.
    for (auto [sign, limit] : {std::pair<const char*, const char*>{"-\r", "1"}, {"+\r", "10"}}) {
        // Cleared on each pass so that every sign is checked for exactly one report.
        capture->reports.clear();
        Click(CX(f), CY(f));
        Type(sign);
        GetEditText(f, text, sizeof text);
        EXPECT_STREQ(text, limit);
        EXPECT_TRUE(f->state & WS_BADVALUE);
        EXPECT_EQ(capture->Codes(), std::vector<int>{ERR_TK_FIELD_RANGE});
    }
    EXPECT_TRUE(calls.empty()) << "no callback for a corrected value";
    Click(CX(f), CY(f));
    // A value inside 1..10 is stored and calls back with 4, the code given to MakeTextEdit.
    Type("8\r");
    int32_t out = 0;
    GetEditData(f, &out);
    EXPECT_EQ(out, 8);
    EXPECT_EQ(calls, std::vector<int>{4});
}

TEST_F(Widgets, FullFieldIgnoresTypingInBothModes) {
    WINDOW* dlg = Dialog(100, 100, 300, 100);
    WINDOW* f = MakeTextEdit(dlg, 10, 10, 150, 24, TE_TEXT, "", 4, 1, nullptr);
    AddSubWindow(dlg, f);
    MapWindow(dlg);
    Click(CX(f), CY(f));
    // Only four characters of "abcdef" are expected to stay; neither typing at Home in overwrite
    // mode nor typing after the Insert key may change them.
    Type("abcdef");
    PressKey(GFX_HOMEKEY);
    Type("x");  // overwrite mode at a full field
    PressKey(GFX_INSERTKEY);
    Type("y");
    char text[8];
    GetEditText(f, text, sizeof text);
    EXPECT_STREQ(text, "abcd");
}

// [SECTION] Lists

TEST_F(Widgets, ListDragSelectsAndAutoScrollsAtTheBottomEdge) {
    WINDOW* dlg = Dialog(100, 100, 300, 300);
    WINDOW* lw = MakeTextList(dlg, 10, 10, 250, 200, 50, 20, 0, 0, 0, 6, TL_SINGLE);
    ASSERT_NE(lw, nullptr);
    TK_LIST_DISPLAY* l = TextListOf(lw);
    // Forty items, "item 100" to "item 139", so the list has to scroll.
    for (int i = 0; i < 40; i++) AddTextItem(("item " + std::to_string(100 + i)).c_str(), l);
    AddSubWindow(dlg, lw);
    MapWindow(dlg);
    ASSERT_NE(l->vScroll, nullptr);
    const int x = lw->inner.x + 40, lh = l->lineHeight;
    const int vis = l->visLines;

    Press(x, lw->inner.y + 2 * lh + lh / 2);
    EXPECT_EQ(FindSelectedItem(lw, 0), 2);
    Move(x, lw->inner.y + 5 * lh + lh / 2);
    EXPECT_EQ(FindSelectedItem(lw, 0), 5) << "the selection follows the drag";
    // Set only now, so the selection changes made by the drag so far are not recorded.
    SetTextListUserCallFunc(lw, Note);
    Move(x, lw->inner.y + lw->inner.h - 3);  // into the bottom edge zone
    EXPECT_EQ(l->top, 0);
    // Ticks of the timer table drive the auto-scroll while the pointer stays in the edge zone.
    for (int tick = 0; tick < 5; tick++) CheckTimers();
    EXPECT_EQ(l->top, 4) << "one line per tick after a start delay of two";
    // While scrolling, the selection follows the last visible line, top + vis - 1.
    EXPECT_EQ(FindSelectedItem(lw, 0), 4 + vis - 1) << "the item entering at the edge is selected";
    EXPECT_EQ(GetThumbValue(l->vScroll), 4.0f);
    Release(x, lw->inner.y + lw->inner.h - 3);
    // The release calls back once, with the 6 given to MakeTextList.
    EXPECT_EQ(calls, std::vector<int>{6});
    // top 4 plus the line under the pointer: with an inner height of 200 and lineHeight 20, 197 /
    // 20 = 9 gives item 13.
    const int atRelease = 4 + (lw->inner.h - 3) / lh;  // the (partly shown) line under the pointer
    EXPECT_EQ(FindSelectedItem(lw, 0), atRelease);
    for (int tick = 0; tick < 3; tick++) CheckTimers();
    EXPECT_EQ(l->top, 4) << "the release stops the scrolling";

    // A letter brings the first item starting with it to the top, selection unchanged.
    TL_SetTop(lw, 0);
    ReplaceTextItem("zebra", 30, l);
    // Upper-case Z finds lower-case "zebra", the only item starting with that letter, so the match
    // is expected to ignore letter case.
    Type("Z");
    EXPECT_EQ(l->top, 30);
    EXPECT_EQ(FindSelectedItem(lw, 0), atRelease);
}

TEST_F(Widgets, RangeListExtendsWithShiftDrag) {
    WINDOW* dlg = Dialog(100, 100, 300, 300);
    WINDOW* lw = MakeTextList(dlg, 10, 10, 250, 200, 10, 20, 0, 0, 0, 1, TL_RANGE);
    TK_LIST_DISPLAY* l = TextListOf(lw);
    for (int i = 0; i < 8; i++) AddTextItem(std::to_string(i).c_str(), l);
    AddSubWindow(dlg, lw);
    MapWindow(dlg);
    const int x = lw->inner.x + 20, lh = l->lineHeight;
    PressKey(GFX_LEFTSHIFTKEY);  // press and release: sets, then clears the shift bit
    // Queues only the key-down, so shift stays held for the whole drag until the key-up below.
    gfx_qenter(GFX_LEFTSHIFTKEY, 1);
    Pump();
    Press(x, lw->inner.y + 1 * lh + 2);
    Move(x, lw->inner.y + 4 * lh + 2);
    Move(x, lw->inner.y + 3 * lh + 2);
    Release(x, lw->inner.y + 3 * lh + 2);
    gfx_qenter(GFX_LEFTSHIFTKEY, 0);
    Pump();
    std::vector<int> sel;
    // Walks the selection by searching again from one past each hit until FindSelectedItem returns
    // a negative index.
    for (int i = FindSelectedItem(lw, 0); i >= 0; i = FindSelectedItem(lw, i + 1)) sel.push_back(i);
    EXPECT_EQ(sel, (std::vector<int>{1, 2, 3})) << "the range shrinks back with the drag";
}

// [SECTION] Scroll bars

TEST_F(Widgets, ScrollArrowRepeatsOnIdleTicksIntoTheClientVariable) {
    WINDOW* dlg = Dialog(100, 100, 200, 300);
    float var = -1;
    WINDOW* sb = MakeScrollbar(dlg, 0, 0, 50, 10, &var, 3, nullptr, Note);
    ASSERT_NE(sb, nullptr);
    AddSubWindow(dlg, sb);
    MapWindow(dlg);
    // The -1 in var is replaced by the bar's initial value 10.
    EXPECT_EQ(var, 10.0f) << "the variable receives the initial value";
    TK_SCROLL_BAR* r = ScrollbarOf(sb);
    const int ax = sb->inner.x + sb->inner.w / 2;
    // down lies 5 rows into the second arrow's rectangle, up 5 rows below the bar's top, inside
    // the first arrow.
    const int down = sb->inner.y + r->arrow2Rect[1] + 5, up = sb->inner.y + 5;

    Press(ax, down);
    for (int tick = 0; tick < 3; tick++) CheckTimers();
    EXPECT_EQ(var, 10.0f) << "four idle ticks before the first repeat";
    CheckTimers();
    CheckTimers();
    // Ticks 4 and 5 each step by 1, so 10 becomes 12; each of these steps and the release calls
    // back with 3.
    EXPECT_FLOAT_EQ(var, 12.0f);
    Release(ax, down);
    EXPECT_FLOAT_EQ(var, 13.0f) << "the release over the arrow steps once more";
    EXPECT_EQ(calls, (std::vector<int>{3, 3, 3}));

    // With the right button the up arrow steps down, from 13 to 14.
    Press(ax, up, GFX_RIGHTMOUSE);
    Release(ax, up, GFX_RIGHTMOUSE);
    EXPECT_FLOAT_EQ(var, 14.0f) << "the right button reverses the arrows";
    const int thumb = sb->inner.y + r->thumbRect[1] + 5;
    Press(ax, thumb, GFX_RIGHTMOUSE);
    Release(ax, thumb, GFX_RIGHTMOUSE);
    EXPECT_FLOAT_EQ(var, 14.0f) << "a right press on the thumb does nothing";

    // Set against 0, 50, 10 above, the values 5, 5, 9 give an empty range; it is expected to widen
    // to 5..6 with the value clamped to 6, and the bar must work without a variable.
    WINDOW* empty = MakeScrollbar(dlg, SB_HORIZONTAL, 5, 5, 9, nullptr, 0, nullptr, nullptr);
    EXPECT_EQ(ScrollbarOf(empty)->min, 5.0f);
    EXPECT_EQ(ScrollbarOf(empty)->max, 6.0f);
    EXPECT_EQ(GetThumbValue(empty), 6.0f);
    FreeWindow(empty);
}

// [SECTION] Sliders

TEST_F(Widgets, SliderEndButtonStepsOnePercentPerIdleTick) {
    WINDOW* dlg = Dialog(100, 100, 300, 100);
    float var = 0;
    // The range 0..200 makes one percent a step of 2.
    WINDOW* s = MakeSlider(dlg, 10, 10, 1, 0, 200, &var, "Value", 5, nullptr, Note);
    ASSERT_NE(s, nullptr);
    AddSubWindow(dlg, s);
    MapWindow(dlg);
    TKSLB_DATA* body = SliderBodyOf(SliderOf(s)->body);
    WINDOW* up = body->maxButton;

    Press(CX(up), CY(up));
    CheckTimers();
    CheckTimers();
    // Ticks 1 and 2 do nothing, tick 3 steps to 2, ticks 4 and 5 reach 6, and the release adds one
    // more step, to 8.
    EXPECT_EQ(var, 0.0f) << "three ticks before the first step";
    CheckTimers();
    EXPECT_EQ(var, 2.0f);
    CheckTimers();
    CheckTimers();
    EXPECT_EQ(var, 6.0f);
    EXPECT_TRUE(calls.empty()) << "no client call during steps while live update is off";
    Release(CX(up), CY(up));
    EXPECT_EQ(var, 8.0f) << "the release steps once more";
    EXPECT_EQ(calls, std::vector<int>{5});
    char text[32];
    GetEditText(SliderOf(s)->field, text, sizeof text);
    EXPECT_STREQ(text, "8");

    // With the right button from 8, ticks 3 and 4 give 6 and 4, and the release gives 2.
    Press(CX(up), CY(up), GFX_RIGHTMOUSE);
    for (int tick = 0; tick < 4; tick++) CheckTimers();
    Release(CX(up), CY(up), GFX_RIGHTMOUSE);
    EXPECT_EQ(var, 2.0f) << "the right button steps the other way";
}

TEST_F(Widgets, SliderFieldClampsTypedValues) {
    WINDOW* dlg = Dialog(100, 100, 300, 100);
    float var = 1;
    WINDOW* s = MakeSlider(dlg, 10, 10, 1, -1, 1, &var, "Left/Right", 2, nullptr, Note);
    AddSubWindow(dlg, s);
    MapWindow(dlg);
    WINDOW* field = SliderOf(s)->field;
    Click(CX(field), CY(field));
    // 7.5 lies outside -1..1, so var keeps 1 and the field is expected to show the limit.
    Type("7.5\r");
    EXPECT_EQ(var, 1.0f);
    char text[32];
    GetEditText(field, text, sizeof text);
    EXPECT_STREQ(text, "1");
    Click(CX(field), CY(field));
    Type("-0.25\r");
    EXPECT_EQ(var, -0.25f);
    EXPECT_EQ(GetSliderValue(s), -0.25f);
}

// [SECTION] Menus

struct MenuFixture {
    WINDOW* bar;
    TK_ITEM* file;
    TK_ITEM* recent;
};

// AddMenuItem with nullptr starts an item list and with an item appends to that list; the seventh
// argument attaches a submenu list. The bar holds File and View, File opens Open, Recent and Quit,
// and Recent opens first.stl and the disabled second.stl.
MenuFixture MakeMenuBar(WINDOW* dlg) {
    TK_ITEM* sub = AddMenuItem(nullptr, "first.stl", 0, nullptr, 11, NoteMenu, nullptr, nullptr);
    AddMenuItem(sub, "second.stl", MI_DISABLED, nullptr, 12, NoteMenu, nullptr, nullptr);
    TK_ITEM* pull = AddMenuItem(nullptr, "Open", 0, nullptr, 1, NoteMenu, nullptr, nullptr);
    TK_ITEM* recent = AddMenuItem(pull, "Recent", 0, nullptr, 2, NoteMenu, sub, nullptr);
    AddMenuItem(pull, "Quit", 0, nullptr, 3, NoteMenu, nullptr, nullptr);
    TK_ITEM* file = AddMenuItem(nullptr, "File", MI_MAINFONT, nullptr, 0, nullptr, pull, nullptr);
    AddMenuItem(file, "View", MI_MAINFONT, nullptr, 20, NoteMenu, nullptr, nullptr);
    WINDOW* bar = MakeMenu(MT_BAR, dlg, file, nullptr, nullptr, 0);
    AddSubWindow(dlg, bar);
    return {bar, file, recent};
}

// Screen x at fraction at of the item's width, 0.5 for its middle; ItemY gives the item's vertical
// middle.
int ItemX(const TK_ITEM* it, double at) { return it->menu->window->inner.x + it->rect.x + int(it->rect.w * at); }
int ItemY(const TK_ITEM* it) { return it->menu->window->inner.y + it->rect.y + it->rect.h / 2; }

TEST_F(Widgets, CascadingMenuSelectsByPressDragRelease) {
    WINDOW* dlg = Dialog(50, 50, 600, 400);
    MenuFixture m = MakeMenuBar(dlg);
    MapWindow(dlg);
    WINDOW* pull = m.file->submenu;
    // A pop-up counts as open while its window has a parent and as closed when parent is null.
    WINDOW* sub = m.recent->submenu;

    Press(ItemX(m.file, 0.5), ItemY(m.file));
    ASSERT_NE(pull->parent, nullptr) << "the pull-down opened";
    // At 30% of Recent's width the item is current but its submenu stays closed; at 80% the
    // submenu opens.
    Move(ItemX(m.recent, 0.3), ItemY(m.recent));
    EXPECT_EQ(MenuOf(pull)->current, m.recent);
    EXPECT_EQ(sub->parent, nullptr) << "no submenu before the item's middle";
    Move(ItemX(m.recent, 0.8), ItemY(m.recent));
    ASSERT_NE(sub->parent, nullptr) << "the submenu opened past the middle";
    TK_ITEM* first = MenuOf(sub)->first;
    Move(ItemX(first, 0.5), ItemY(first));
    Release(ItemX(first, 0.5), ItemY(first));
    EXPECT_EQ(calls, std::vector<int>{11});
    EXPECT_EQ(pull->parent, nullptr) << "all pop-ups closed";
    EXPECT_EQ(sub->parent, nullptr);
    EXPECT_EQ(MenuOf(m.bar)->current, nullptr);

    // Again, releasing over the disabled item: everything closes, nothing is called.
    Press(ItemX(m.file, 0.5), ItemY(m.file));
    Move(ItemX(m.recent, 0.5), ItemY(m.recent));
    Move(ItemX(m.recent, 0.8), ItemY(m.recent));
    ASSERT_NE(sub->parent, nullptr);
    // first->next is second.stl, made with MI_DISABLED.
    TK_ITEM* disabled = first->next;
    Move(ItemX(disabled, 0.5), ItemY(disabled));
    Release(ItemX(disabled, 0.5), ItemY(disabled));
    // Still only 11: the release over the disabled item closes every pop-up and calls nothing.
    EXPECT_EQ(calls, std::vector<int>{11});
    EXPECT_EQ(pull->parent, nullptr);
    EXPECT_EQ(sub->parent, nullptr);
}

TEST_F(Widgets, MenuButtonShowsAndReportsTheChoice) {
    WINDOW* dlg = Dialog(50, 50, 300, 300);
    WINDOW* mb = MakeUnitsMenu(dlg, 20, 20, "mm", 40, Note, nullptr);
    ASSERT_NE(mb, nullptr);
    AddSubWindow(dlg, mb);
    MapWindow(dlg);
    // The units menu is expected to start on 41 for "mm" and to list the inch item, id 40, first.
    EXPECT_EQ(GetMenuBtnSelection(mb), 41);
    Press(CX(mb), CY(mb));
    // The menu button's userData holds its TK_MENU_BUTTON, whose popup window opens on the press.
    TK_MENU* pop = MenuOf(static_cast<TK_MENU_BUTTON*>(mb->userData)->popup);
    ASSERT_NE(pop->window->parent, nullptr);
    TK_ITEM* inch = pop->first;
    Move(ItemX(inch, 0.5), ItemY(inch));
    Release(ItemX(inch, 0.5), ItemY(inch));
    EXPECT_EQ(calls, std::vector<int>{40});
    EXPECT_EQ(GetMenuBtnSelection(mb), 40);
    char text[8];
    TD_GetText(mb, text, sizeof text);
    EXPECT_STREQ(text, "in");
}

// [SECTION] Message dialog and the error reporter

// Presses button `which` (1..3) of the topmost message dialog from a timer, so that the
// modal loop the test is blocked in handles the click.
int pressWhich = 0;
std::string seenMessage;

// Runs from a timer inside the modal loop: it reads the topmost root child, leaves unless that is
// a message dialog, saves its text in seenMessage and posts a press and release at the centre of
// button pressWhich.
int PressDialogButton(int, WINDOW*, void*) {
    WINDOW* dlg = rootWindow ? rootWindow->child : nullptr;
    if (!dlg || dlg->eventFunc != EF_MessageDlg) return 0;
    MSG_DLG* rec = static_cast<MSG_DLG*>(dlg->userData);
    char text[512];
    TD_GetText(rec->message, text, sizeof text);
    seenMessage = text;
    // pressWhich 1..3 maps to buttons[0..2]; an empty slot posts nothing.
    WINDOW* b = rec->buttons[pressWhich - 1];
    if (!b) return 0;
    gfx_postmouse(GFX_LEFTMOUSE, 1, b->inner.x + b->inner.w / 2, b->inner.y + b->inner.h / 2);
    gfx_postmouse(GFX_LEFTMOUSE, 0, b->inner.x + b->inner.w / 2, b->inner.y + b->inner.h / 2);
    return 0;
}

TEST_F(Widgets, MessageDialogReturnsThePressedButton) {
    // The order 2, 3, 1 keeps a result that is always the first or last button from passing by
    // chance.
    for (int which : {2, 3, 1}) {
        pressWhich = which;
        AddTimer(nullptr, PressDialogButton, nullptr, 0, 1, TM_DELETE);
        EXPECT_EQ(DoMessageDlg(100, 100, nullptr, "Pick one", "One", "Two", "Three", nullptr), which);
        EXPECT_TRUE(rootWindow->child == nullptr || rootWindow->child->eventFunc != EF_MessageDlg)
            << "the dialog is gone";
    }
    WINDOW* keep = nullptr;
    // Without buttons and with keep, the call returns 0 at once and leaves the notice mapped for
    // the caller to delete.
    EXPECT_EQ(DoMessageDlg(10, 10, nullptr, "Working", nullptr, nullptr, nullptr, &keep), 0);
    ASSERT_NE(keep, nullptr);
    EXPECT_TRUE(keep->state & WS_MAPPED) << "a notice stays up";
    // The message keeps the first text's length: "Working" has 7 characters, so the new text is
    // cut to its first 7, again "Working".
    SetMessageText(keep, "Working harder than before");
    char text[64];
    TD_GetText(static_cast<MSG_DLG*>(keep->userData)->message, text, sizeof text);
    EXPECT_STREQ(text, "Working") << "cut to the first message's length";
    DeleteWindow(keep, 1);
}

TEST_F(Widgets, ErrorsAfterStartUpAskForContinue) {
    WINDOW* view = Dialog(0, 0, 800, 600);
    MapWindow(view);
    // Errors now go to a dialog over view, which waits in a modal loop until the timer presses
    // button 1.
    TK_SetErrorWindow(view);
    pressWhich = 1;
    AddTimer(nullptr, PressDialogButton, nullptr, 0, 1, TM_DELETE);
    // EMF_REPORT returns only after the timer's click; seenMessage is then checked with rfind at
    // position 0, which matches only a prefix.
    EMF_REPORT(ERR_WM_ADDED_TWICE, nullptr);
    // The message leads, its code follows.
    EXPECT_EQ(seenMessage.rfind("Window already added, attempt to add window multiple times (error 2.16 in ", 0), 0u)
        << seenMessage;
    EXPECT_EQ(LastMessageDlgResult(), 1);
    // Restores the stderr handler so later tests do not open dialogs.
    EMF_SetErrorHandler(EMF_StdErr);
}

// [SECTION] File selection

struct FsResult {
    std::string dir, name;
    std::vector<std::string> more;
};
FsResult fsResult;

// Copies the directory and file name, then drains GetNextFile until it returns nonzero, collecting
// each name it yields into more.
int FsPicked(int code, WINDOW* dlg, void* data) {
    auto* d = static_cast<TKFS_CALLBACK_DATA*>(data);
    fsResult.dir = d->directory;
    fsResult.name = d->fileName;
    char buf[80];
    while (GetNextFile(dlg, buf, sizeof buf) == 0) fsResult.more.push_back(buf);
    calls.push_back(code);
    return 0;
}

std::set<std::string> Listed(WINDOW* list) {
    std::set<std::string> s;
    // Item texts go into a set, so the order of the listing does not matter.
    for (int i = 0; i < TL_ItemCount(list); i++) s.insert(TL_ItemText(list, i));
    return s;
}

// Index of the first item with exactly this text, or -1.
int IndexOf(WINDOW* list, const std::string& text) {
    for (int i = 0; i < TL_ItemCount(list); i++)
        if (text == TL_ItemText(list, i)) return i;
    return -1;
}

class FileDialog : public Widgets {
protected:
    void SetUp() override {
        Widgets::SetUp();
        char buf[PATH_MAX];
        ASSERT_NE(getcwd(buf, sizeof buf), nullptr);
        start = buf;
        // One folder per test: ctest runs the tests of this file side by side.
        root = std::string(KELMO_TEST_OUT_DIR) + "/" + testing::UnitTest::GetInstance()->current_test_info()->name();
        // Leftovers of an earlier run are removed so the listing holds only the files made below.
        system(("rm -rf '" + root + "'").c_str());
        mkdir(root.c_str(), 0755);
        mkdir((root + "/sub").c_str(), 0755);
        // The names cover an upper-case extension, a double extension, a file outside the pattern
        // and a subdirectory.
        for (const char* f : {"part.stl", "a.stl.stl", "X.STL", "notes.txt", "sub/inner.stl", "sub/other.stl"})
            std::ofstream(root + "/" + f) << "solid x\nendsolid x\n";
        ASSERT_EQ(chdir(root.c_str()), 0);
        // fsResult is global, so each test starts with it empty.
        fsResult = {};
    }
    void TearDown() override {
        // The working directory is restored before the base tear-down, since each set-up moved
        // into root.
        if (chdir(start.c_str()) != 0) perror(start.c_str());
        Widgets::TearDown();
    }
    // Presses and releases on list item text.
    void ClickItem(WINDOW* list, const std::string& text) {
        TK_LIST_DISPLAY* l = TextListOf(list);
        const int i = IndexOf(list, text);
        ASSERT_GE(i, 0) << text;
        // The click position is computed from top, so the item must be among the visible lines.
        ASSERT_LT(i - l->top, l->visLines);
        Click(list->inner.x + 30, list->inner.y + (i - l->top) * l->lineHeight + l->lineHeight / 2);
    }
    std::string start, root;
};

TEST_F(FileDialog, ListsByPatternWalksIntoADirectoryAndPicks) {
    WINDOW* dlg = MakeFileSelection(nullptr, 50, 50, "Select Component to View", FS_CLOSEONPICK, FsPicked,
                                    "*.stl", 18);
    ASSERT_NE(dlg, nullptr);
    AddWindow(dlg);
    MapWindow(dlg);
    FILE_SELECT* fs = FileSelectOf(dlg);
    EXPECT_EQ(Listed(fs->list), (std::set<std::string>{"../", "X.STL", "a.stl.stl", "part.stl", "sub/"}))
        << "files by the pattern in any letter case, every directory with a slash";

    // Clicking a directory entry enters it and rewrites both the list and the directory field.
    ClickItem(fs->list, "sub/");
    EXPECT_EQ(fs->dir, root + "/sub");
    EXPECT_EQ(Listed(fs->list), (std::set<std::string>{"../", "inner.stl", "other.stl"}));
    char text[PATH_MAX];
    GetEditText(fs->dirEdit, text, sizeof text);
    EXPECT_EQ(text, root + "/sub");

    ClickItem(fs->list, "other.stl");
    WINDOW* select = nullptr;
    // The Select button is found by its text among the dialog's children.
    for (WINDOW* c = dlg->child; c; c = c->next)
        if (ButtonOf(c) && std::string(ButtonOf(c)->text) == "Select") select = c;
    ASSERT_NE(select, nullptr);
    Click(CX(select), CY(select));
    EXPECT_EQ(calls, std::vector<int>{18});
    EXPECT_EQ(fsResult.dir, root + "/sub");
    EXPECT_EQ(fsResult.name, "other.stl");
    // A single pick still yields its one name through GetNextFile.
    EXPECT_EQ(fsResult.more, std::vector<std::string>{"other.stl"});
    EXPECT_NE(rootWindow->child, dlg) << "the dialog closed after the pick";
}

TEST_F(FileDialog, MultipleSelectionHandsOverEveryName) {
    WINDOW* dlg = MakeFileSelection(nullptr, 50, 50, nullptr, FS_MULTIPLE, FsPicked, "*.stl", 7);
    AddWindow(dlg);
    MapWindow(dlg);
    FILE_SELECT* fs = FileSelectOf(dlg);
    ChangeDirectory(dlg, "sub");
    ClickItem(fs->list, "inner.stl");
    ClickItem(fs->list, "other.stl");
    // The pick is processed directly with the first selected name; GetNextFile must still hand
    // over both names.
    ProcessFileSelected(dlg, TL_ItemText(fs->list, FindSelectedItem(fs->list, 0)), 0);
    EXPECT_EQ(fsResult.name, "inner.stl");
    EXPECT_EQ(fsResult.more, (std::vector<std::string>{"inner.stl", "other.stl"}));
    // Without FS_CLOSEONPICK the dialog stays up, so it is deleted here.
    DeleteWindow(dlg, 1);
}

// [SECTION] Status bar dialog

TEST_F(Widgets, ProgressDialogCancelStaysLiveDuringAnOperation) {
    WINDOW* view = Dialog(0, 0, 800, 600);
    MapWindow(view);
    // Routes the Progress calls to the status-bar dialog.
    TKSTB_InstallProgressHook();
    PROGRESS* p = ProgressOpen(view, 100, 100, "Reading part.stl", 0, 1000, 1);
    ASSERT_NE(p, nullptr);
    // A quick operation shows no dialog; one that goes on gets it.
    ProgressSet(p, 10);
    WINDOW* before = rootWindow->child;
    EXPECT_EQ(before, view);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (rootWindow->child == before && std::chrono::steady_clock::now() < deadline) ProgressSet(p, 50);
    WINDOW* dlg = rootWindow->child;
    ASSERT_NE(dlg, before);
    // The dialog's userData holds its bar window, which shows the last value, 50.
    EXPECT_EQ(StatusBarOf(static_cast<WINDOW*>(dlg->userData))->value, 50.0f);
    WINDOW* cancel = nullptr;
    // The last button child is taken as Cancel.
    for (WINDOW* c = dlg->child; c; c = c->next)
        if (ButtonOf(c)) cancel = c;
    ASSERT_NE(cancel, nullptr);
    ProgressSet(p, 100);
    EXPECT_EQ(ProgressCancelled(p), 0);

    // The click is only queued; the operation's own updates let the loop handle it.
    gfx_postmouse(GFX_LEFTMOUSE, 1, CX(cancel), CY(cancel));
    gfx_postmouse(GFX_LEFTMOUSE, 0, CX(cancel), CY(cancel));
    int steps = 0;
    // Each ProgressSet is expected to handle queued input, so the cancel is seen within a few
    // steps and the loop stops once ProgressCancelled turns 1.
    for (long v = 200; v <= 1000 && !ProgressCancelled(p); v += 100, steps++) ProgressSet(p, v);
    EXPECT_EQ(ProgressCancelled(p), 1);
    EXPECT_LT(steps, 8);
    WINDOW* bar = static_cast<WINDOW*>(dlg->userData);
    // A value above 100 shows that updates kept reaching the bar after the click was queued.
    EXPECT_GT(StatusBarOf(bar)->value, 100.0f);
    ProgressClose(p);
    EXPECT_NE(rootWindow->child, dlg);
    EXPECT_EQ(WM_EventFocus(), nullptr) << "the modal focus went with the dialog";
    // Clears the hook so later tests open no progress dialog.
    SetProgressHook(nullptr);
}

}  // namespace
