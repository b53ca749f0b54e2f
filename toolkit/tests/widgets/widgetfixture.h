// The widget display tests' fixture: the window manager on the test display with the
// built-in looks, a dialog window to put widgets in, and input posted into the graphics
// layer's queue exactly as the X11 reader posts it, handled through GetEvents.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/tests/report_capture.h"
#include "toolkit/window.h"

class WidgetDisplay : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // Codes reported while the test runs.
    std::unique_ptr<ReportCapture> capture;
    // A mapped top-level window (no title) at x, y of w x h with a 2-pixel border.
    static WINDOW* Dialog(int x, int y, int w, int h, const char* title = nullptr);
    // Handles everything queued now.
    static void Pump();
    // Left button (or another GFX_ button) down, up, and pointer motion at root
    // coordinates, each handled at once.
    static void Press(int x, int y, int button = 1);
    static void Release(int x, int y, int button = 1);
    static void Move(int x, int y);
    static void Click(int x, int y, int button = 1);
    static void Type(const std::string& text);
    static void PressKey(int device);  // a key device of the layer, pressed and released
    // Centre of a window's interior, root coordinates.
    static int CX(const WINDOW* w);
    static int CY(const WINDOW* w);
    static uint32_t Pixel(int x, int y);
};
