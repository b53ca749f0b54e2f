// msgdlg.h - the message dialog: a message with up to three buttons.
//
// With buttons the dialog is modal: it takes the event focus and runs a nested event
// loop until one of its buttons is pressed, then (unless the caller keeps it) deletes
// itself and returns the button's number 1, 2 or 3. Without buttons it is a notice:
// it stays on the screen and the call returns 0 at once; the caller removes it
// through the window returned in keep.
// Depends on: window, windraw, events (GetEvents), focus, fontman, colors, itemdefs,
// textdisplay, button, tkwidget.
#pragma once

struct WINDOW;

struct MSG_DLG {
    WINDOW* message;      // the message display
    WINDOW* buttons[3];   // none when absent
};

// x, y relative to ref's frame (the root when ref is null). Returns the button pressed
// (1..3), or 0 without buttons. keep (when given) receives the dialog window, which is
// then not deleted.
int DoMessageDlg(int x, int y, WINDOW* ref, const char* message, const char* b1, const char* b2, const char* b3,
                 WINDOW** keep);
// Short forms of the common cases. DoMessage: the message with one "Continue" button.
// DoQuestion: the question with the two buttons (yes, no); true when yes was pressed.
int DoMessage(int x, int y, WINDOW* ref, const char* message);
bool DoQuestion(int x, int y, WINDOW* ref, const char* question, const char* yes, const char* no);
// The button pressed in the last message dialog (0 until one is pressed).
int LastMessageDlgResult();
// New message text, cut to the length of the dialog's first message.
void SetMessageText(WINDOW* dlg, const char* text);
int DC_MessageDlg(int code, WINDOW* w, void* data);
int EF_MessageDlg(int event, WINDOW* win, void* data);
