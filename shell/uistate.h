// uistate.h - a description of what is on the screen, for scripted runs.
//
// When the environment names a file in KELMO_STATE_FILE, SIGUSR1 makes Kelmo write
// one line per window (frame, interior, title, and what its widget shows: a text,
// a button label, list rows, menu items with their centre points in screen pixels)
// into that file at its next idle moment. Scripts and the end-to-end tests use it to
// find where to click and to check what a dialog shows; the file appears complete
// (it is written beside and renamed).
// Depends on: toolkit (window tree, widgets).
#pragma once

#include <cstdio>

struct WINDOW;

// Installs the SIGUSR1 request (when KELMO_STATE_FILE is set) and, given a window,
// the idle check on it. Called once early without a window, so that a request that
// comes before the window exists does not end the process.
void InstallUIStateDump(WINDOW* window);
