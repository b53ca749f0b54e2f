// pngfile.h - RGB snapshots as PNG files, encoded by libpng.
//
// 8 bits per sample, no alpha, no interlacing, default compression; rows from the
// top row down, as in the TIFF writer. libpng stays behind this header.
// Files are written through SafeWriteFile: a failure leaves an existing file as it
// was and is reported through errorFunc (0x2d00xx for the file, 0x310001 for a size
// PNG cannot hold or libpng refuses, 0x310002 for any other libpng failure).
// Depends on: base (errors, safe writing), libpng. No X11 or GL.
#pragma once

// Writes width x height pixels of interleaved RGB to path. 0 on success, 1 on
// failure (reported).
int WritePng(const char* path, const unsigned char* rgb, int width, int height);
