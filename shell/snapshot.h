// snapshot.h - kelmo -snapshot OUT FILE...: the view of the named files as the viewer
// shows it at start-up, drawn off screen and written as a picture, with no display.
//
// The picture is the view window's interior on the screen the viewer would lay out
// (1280 x 1024, or 1024 x 768 with -i): the same window geometry, the same drawing
// code and the same position in the program window, only in the graphics layer's
// off-screen window (gfx_offscreenopen) instead of an X window. The menu bar, which
// lies over the top of the interior on the screen, is not part of the picture.
// -view NAME turns the view to a preset of the Viewing Transformation dialog, -flat
// shades it flat. OUT ending in .tif or .tiff gives an RGB TIFF (formats/tiff.h), .png
// a PNG (formats/pngfile.h).
// Depends on: main (options, file loading), viewwin (view window frame), viewdlgs
// (presets), render (DrawView), toolkit (window geometry, palette), formats (writers),
// platform (off-screen window).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct STARTUP_OPTIONS;
struct VIEW_DATA;

// The picture of vd as the view window shows it on a screen of screenW x screenH:
// width x height pixels (the interior), rows from the top, 3 bytes (R, G, B) each.
// 0, or 1 when the off-screen window cannot be had (reported by the layer).
int RenderViewPicture(VIEW_DATA* vd, int screenW, int screenH, std::vector<unsigned char>* rgb, int* width,
                      int* height);

// Runs -snapshot: 0 when every file loaded and the picture was written, else 1 with
// a message on standard error (and no picture written).
int SnapshotAndExit(const STARTUP_OPTIONS& opt);
