// pngfile.cpp - PNG writing through libpng.
#include "formats/pngfile.h"

#include <png.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "base/safewrite.h"
#include "base/tkerrors.h"
#include "formats/tiff.h"

namespace {
struct PngFailure {
    std::string text;  // libpng's message
    int err = 0;       // errno at the failure, for a failed write
};
}  // namespace

// libpng ends every error by jumping back to Encode's setjmp; nothing with a
// destructor may be live in the frames it skips, so Encode keeps only plain locals.
static void OnError(png_structp png, png_const_charp msg) {
    PngFailure* failure = static_cast<PngFailure*>(png_get_error_ptr(png));
    failure->err = errno;
    failure->text = msg ? msg : "";
    png_longjmp(png, 1);
}

static void OnWarning(png_structp, png_const_charp) {}

static int Encode(FILE* f, const unsigned char* rgb, int width, int height, PngFailure* failure) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, failure, OnError, OnWarning);
    if (!png) {
        failure->text = "out of memory";
        return 1;
    }
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        failure->text = "out of memory";
        return 1;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return 1;
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    size_t rowBytes = size_t(width) * 3;
    for (int y = 0; y < height; y++) png_write_row(png, rgb + size_t(y) * rowBytes);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return 0;
}

int WritePng(const char* path, const unsigned char* rgb, int width, int height) {
    // libpng's own limits (a million pixels a side as built) apply when writing too.
    if (!rgb || width < 1 || height < 1 || width > PNG_USER_WIDTH_MAX || height > PNG_USER_HEIGHT_MAX) {
        char detail[512];
        snprintf(detail, sizeof detail, "%s: %d x %d pixels (a PNG side is 1 to %ld pixels)",
                 path ? path : "", width, height, long(PNG_USER_WIDTH_MAX));
        EMF_REPORT(ERR_IMG_SIZE, detail);
        return 1;
    }
    return SafeWriteFile(path, [&](FILE* f) {
        PngFailure failure;
        if (Encode(f, rgb, width, height, &failure) == 0) return int(SAFE_WRITE_OK);
        if (ferror(f)) {  // a failed write: reported with the system's reason
            errno = failure.err;
            return int(SAFE_WRITE_FAILED);
        }
        std::string detail = std::string(path) + ": " + failure.text;
        EMF_REPORT(ERR_IMG_PNG, detail.c_str());
        return int(SAFE_WRITE_SILENT);
    });
}
