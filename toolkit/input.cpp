// input.cpp - input translation: the graphics layer's device events become toolkit
// events (mouse records through the dispatch table, keys to the keyboard focus,
// modifiers, keypad, dials, redraw and quit requests).
#include "platform/gfx.h"
#include "toolkit/evstate.h"
#include "toolkit/events.h"
#include "toolkit/focus.h"

// Redraw requests within this long of the first of a burst share one root redraw.
static const int kRedrawDelayMs = 500;

// [SECTION] Input translation

WE_MOUSE_REC WM_PointerRec() {
    // The window may have been moved by the window manager since the last redraw:
    // convert with its current placement.
    int ox = 0, oy = 0, w = 0, h = 0;
    gfx_getorigin(&ox, &oy);
    gfx_getsize(&w, &h);
    if (w > 0) {
        em.rootWinX = ox;
        em.rootWinY = oy;
    } else {
        h = em.rootWinYsz;
    }
    WE_MOUSE_REC rec;
    rec.x = int16_t(em.mouseX - em.rootWinX);
    rec.y = int16_t(em.rootWinY + h - em.mouseY);
    rec.mods = uint16_t(em.modifierBits | (em.buttonMask << 6));
    rec.where = 0;
    return rec;
}

// The valuator events tied to a button follow it in the queue.
static void ReadTiedValuators() {
    for (int i = 0; i < 2; i++) {
        const int d = gfx_qtest();
        if (d != GFX_MOUSEX && d != GFX_MOUSEY) break;
        short v;
        gfx_qread(&v);
        (d == GFX_MOUSEX ? em.mouseX : em.mouseY) = v;
    }
}

struct ButtonFuncs {
    EVENT_FUNC* down;
    EVENT_FUNC* track;
    EVENT_FUNC* up;
    int downCode;
};

static ButtonFuncs FuncsOf(int dev) {
    switch (dev) {
    case GFX_LEFTMOUSE: return {&em.dispatch.EM_LeftDownFunc, &em.dispatch.EM_LeftTrackFunc, &em.dispatch.EM_LeftUpFunc, WE_LEFT_DOWN};
    case GFX_MIDDLEMOUSE: return {&em.dispatch.EM_MiddleDownFunc, &em.dispatch.EM_MiddleTrackFunc, &em.dispatch.EM_MiddleUpFunc, WE_MIDDLE_DOWN};
    default: return {&em.dispatch.EM_RightDownFunc, &em.dispatch.EM_RightTrackFunc, &em.dispatch.EM_RightUpFunc, WE_RIGHT_DOWN};
    }
}

static void ButtonChange(int dev, int value);

static void DoButton(int dev, int value) {
    ReadTiedValuators();
    ButtonChange(dev, value);
}

// A release at the last known pointer position.
static void ReleaseButton(int dev) { ButtonChange(dev, 0); }

static void ButtonChange(int dev, int value) {
    const int bit = dev == GFX_LEFTMOUSE ? 1 : dev == GFX_MIDDLEMOUSE ? 2 : 4;
    if (value) {
        em.buttonMask |= bit;
    } else {
        if (!(em.buttonMask & bit)) return;  // release without a recorded press
        em.buttonMask &= ~bit;
    }
    WE_MOUSE_REC rec = WM_PointerRec();
    const ButtonFuncs f = FuncsOf(dev);
    if (value) {
        if (dev == GFX_LEFTMOUSE && em.animate_mouse && em.animate_window) SendEvent(WE_LEFT_UP, em.animate_window, &rec);
        if (*f.down) (*f.down)(f.downCode, em.EM_cwp, &rec);
        if (*f.track) {
            gfx_qdevice(GFX_MOUSEX);
            gfx_qdevice(GFX_MOUSEY);
        }
    } else {
        if (*f.track && em.buttonMask == 0 && !em.hoverWindow) {
            gfx_unqdevice(GFX_MOUSEX);
            gfx_unqdevice(GFX_MOUSEY);
        }
        if (*f.up) (*f.up)(f.downCode + 2, em.EM_cwp, &rec);
        if (dev == GFX_LEFTMOUSE) SetCursor(0);
    }
}

static void DoMotion(int dev, int value) {
    (dev == GFX_MOUSEX ? em.mouseX : em.mouseY) = value;
    if (em.buttonMask == 0) {
        // Hovering: only the latest position counts, however much motion is waiting
        // (what it draws takes longer than the pointer takes to move on).
        for (;;) {
            const int d = gfx_qtest();
            if (d != GFX_MOUSEX && d != GFX_MOUSEY) break;
            short v;
            gfx_qread(&v);
            (d == GFX_MOUSEX ? em.mouseX : em.mouseY) = v;
        }
        WM_Hover();
        return;
    }
    // Coalesce: up to 20 more motion events become one track event; anything else
    // waits until the track event is out.
    for (int n = 0; n < 20; n++) {
        const int d = gfx_qtest();
        if (d != GFX_MOUSEX && d != GFX_MOUSEY) break;
        short v;
        gfx_qread(&v);
        (d == GFX_MOUSEX ? em.mouseX : em.mouseY) = v;
    }
    static const int order[] = {GFX_LEFTMOUSE, GFX_MIDDLEMOUSE, GFX_RIGHTMOUSE};
    for (int b : order) {
        const int bit = b == GFX_LEFTMOUSE ? 1 : b == GFX_MIDDLEMOUSE ? 2 : 4;
        if (!(em.buttonMask & bit)) continue;
        const ButtonFuncs f = FuncsOf(b);
        if (*f.track) {
            WE_MOUSE_REC rec = WM_PointerRec();
            (*f.track)(f.downCode + 1, em.EM_cwp, &rec);
        }
        return;
    }
}

static void SendKey(int event, int key, int value) {
    WE_KEY_REC k = {int16_t(key), int16_t(value), em.modifierBits};
    SHORTCUT_FUNC shortcut = WM_EventFocus() ? nullptr : em.dispatch.EM_ShortcutFunc;
    if (shortcut && (k.mods & KM_CONTROL) && shortcut(event, &k)) return;
    if (DistributeKBEvent(event, &k)) return;
    if (shortcut && !(k.mods & KM_CONTROL)) shortcut(event, &k);
}

// Arrow 1..4 and edit keys 5..10 by device.
static int KeyNumber(int dev) {
    switch (dev) {
    case GFX_LEFTARROWKEY: return 1;
    case GFX_RIGHTARROWKEY: return 2;
    case GFX_UPARROWKEY: return 3;
    case GFX_DOWNARROWKEY: return 4;
    case GFX_INSERTKEY: return 5;
    case GFX_DELKEY: return 6;
    case GFX_HOMEKEY: return 7;
    case GFX_ENDKEY: return 8;
    case GFX_PAGEUPKEY: return 9;
    case GFX_PAGEDOWNKEY: return 10;
    default: return 0;
    }
}

static void DoKeypad(int dev, int value) {
    if ((em.modifierBits & KM_NUMLOCK) || em.keypadStart) {
        if (value) return;  // the character goes out on the release
        int c;
        if (dev >= GFX_PAD0 && dev <= GFX_PAD9) c = '0' + (dev - GFX_PAD0);
        else if (dev == GFX_PADPERIOD) c = '.';
        else if (dev == GFX_PADMINUS) c = '-';
        else if (dev == GFX_PADPLUS) c = '+';
        else c = 13;
        SendKey(WE_KEY, c, 0);
        return;
    }
    int key = 0;
    switch (dev) {
    case GFX_PAD4: key = 1; break;
    case GFX_PAD6: key = 2; break;
    case GFX_PAD8: key = 3; break;
    case GFX_PAD2: key = 4; break;
    case GFX_PAD0: key = 5; break;
    case GFX_PADPERIOD: key = 6; break;
    case GFX_PAD7: key = 7; break;
    case GFX_PAD1: key = 8; break;
    case GFX_PAD9: key = 9; break;
    case GFX_PAD3: key = 10; break;
    default: return;  // 5, minus, plus, enter
    }
    SendKey(key <= 4 ? WE_ARROW : WE_EDITKEY, key, value);
}

// Shift, alt and control are down while either key of the pair is; caps lock and num
// lock are locks and change on each press.
static void DoModifier(int dev, int value) {
    int key = 0;
    switch (dev) {
    case GFX_LEFTSHIFTKEY:
    case GFX_RIGHTSHIFTKEY:
        key = 1;
        if (value || gfx_getbutton(GFX_LEFTSHIFTKEY) || gfx_getbutton(GFX_RIGHTSHIFTKEY)) em.modifierBits |= KM_SHIFT;
        else em.modifierBits &= ~KM_SHIFT;
        break;
    case GFX_CAPSLOCKKEY:
        key = 2;
        if (value) em.modifierBits ^= KM_CAPSLOCK;
        break;
    case GFX_LEFTALTKEY:
    case GFX_RIGHTALTKEY:
        key = 3;
        if (value || gfx_getbutton(GFX_LEFTALTKEY) || gfx_getbutton(GFX_RIGHTALTKEY)) em.modifierBits |= KM_ALT;
        else em.modifierBits &= ~KM_ALT;
        break;
    case GFX_LEFTCTRLKEY:
    case GFX_RIGHTCTRLKEY:
        key = 4;
        if (value || gfx_getbutton(GFX_LEFTCTRLKEY) || gfx_getbutton(GFX_RIGHTCTRLKEY)) em.modifierBits |= KM_CONTROL;
        else em.modifierBits &= ~KM_CONTROL;
        break;
    case GFX_NUMLOCKKEY:
        key = 5;
        em.keypadStart = 0;
        if (value) em.modifierBits ^= KM_NUMLOCK;
        break;
    default: return;
    }
    SendKey(WE_MODIFIER, key, value);
}

static void DoDial(int n, int reading) {
    if (!em.dispatch.EM_DialEventFunc || n < 0 || n >= WM_NUM_DIALS) return;
    DIAL_CTRL& d = em.dialCtrl[n];
    float v = float(reading - d.last) * d.scale + d.lower;
    if (v < d.lower) v = d.lower;
    if (v > d.upper) v = d.upper;
    d.last = int16_t(reading);
    if (em.EM_dialwp) WM_SetInteriorViewport(em.EM_dialwp);
    DIAL_REC rec = {int16_t(n), v};
    em.dispatch.EM_DialEventFunc(WE_DIAL, em.EM_dialwp, &rec);
}

void TranslateInput(int dev, short value) {
    switch (dev) {
    case GFX_REDRAW:
        if (em.systemisup && !em.ontimer) {
            em.ontimer = 1;
            em.redrawDeadline = WM_NowMs() + kRedrawDelayMs;
        }
        em.systemisup = 1;
        return;
    case GFX_INPUTCHANGE: {
        // A button released while the pointer was outside our window never reports
        // its release: any that reads as up now is released here, through the same
        // handlers as a real release, so that whoever took the press ends its drag. (A
        // release still queued behind this event then finds no press and is dropped.)
        static const int bs[] = {GFX_LEFTMOUSE, GFX_MIDDLEMOUSE, GFX_RIGHTMOUSE};
        for (int i = 0; i < 3; i++)
            if ((em.buttonMask & (1 << i)) && !gfx_getbutton(bs[i])) ReleaseButton(bs[i]);
        if (em.dispatch.EM_InputChangeFunc) em.dispatch.EM_InputChangeFunc(value);
        return;
    }
    case GFX_WINQUIT:
        // The application may ask first (and stay): only without one does the loop end.
        if (em.dispatch.EM_QuitFunc) em.dispatch.EM_QuitFunc();
        else em.exitRequest = 1;
        return;
    case GFX_LEFTMOUSE:
    case GFX_MIDDLEMOUSE:
    case GFX_RIGHTMOUSE: DoButton(dev, value); return;
    case GFX_MOUSEX:
    case GFX_MOUSEY: DoMotion(dev, value); return;
    case GFX_KEYBD: SendKey(WE_KEY, value, 0); return;
    case GFX_WHEEL: {
        ReadTiedValuators();
        const WE_MOUSE_REC m = WM_PointerRec();
        WE_WHEEL_REC w = {m.x, m.y, m.mods, int16_t(value < 0 ? -1 : 1)};
        WM_MouseWheel(&w);
        return;
    }
    case GFX_PRINTSCREENKEY:
        if (value && em.dispatch.EM_PrintScreenFunc) {
            em.mouseX = gfx_getvaluator(GFX_MOUSEX);
            em.mouseY = gfx_getvaluator(GFX_MOUSEY);
            const WE_MOUSE_REC r = WM_PointerRec();
            em.dispatch.EM_PrintScreenFunc(r.x, r.y);
        }
        return;
    default: break;
    }
    if (dev >= GFX_PAD0 && dev <= GFX_PADENTER) DoKeypad(dev, value);
    else if (dev >= GFX_LEFTSHIFTKEY && dev <= GFX_RIGHTCTRLKEY) DoModifier(dev, value);
    else if (dev == GFX_NUMLOCKKEY) DoModifier(dev, value);
    else if (dev >= GFX_F1KEY && dev <= GFX_F12KEY) SendKey(WE_FKEY, dev - GFX_F1KEY, value ? 1 : 0);
    else if (dev >= GFX_DIAL0 && dev <= GFX_DIAL8) DoDial(dev - GFX_DIAL0, value);
    else if (int k = KeyNumber(dev)) SendKey(k <= 4 ? WE_ARROW : WE_EDITKEY, k, value ? 1 : 0);
}
