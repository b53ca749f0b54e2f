// tiff.h - uncompressed big-endian TIFF files: greyscale screen dumps and RGB snapshots.
//
// File layout ("MM" byte order, every number big-endian):
//   0        "MM", 42 (uint16), offset of the image file directory (uint32)
//   8        the image strips back to back: rows of width x samples bytes from the
//            top row down, TIFF_ROWS_PER_STRIP rows per strip (the last one shorter),
//            no compression - so the strips are the caller's pixel block unchanged
//   ...      one pad byte when the strips end on an odd offset
//   dir      entry count (uint16), 12-byte entries in ascending tag order, next
//            directory offset 0 (uint32), then the values that do not fit in an
//            entry's 4-byte field, each at an even offset
// An entry holds tag, type, count and either the value itself (when count x type
// size <= 4, left-justified, rest zero) or the offset of its value.
//
// Greyscale (samples 1): SubfileType 1, ImageWidth, ImageLength (SHORT), BitsPerSample
// 8, Compression 1, PhotometricInterpretation 0 (white is zero), FillOrder 1,
// StripOffsets (LONG, one per strip), Orientation 1, RowsPerStrip (LONG,
// min(height, 8)), StripByteCounts (LONG), XResolution and YResolution 1/1.
// RGB (samples 3): the same with BitsPerSample 8,8,8, PhotometricInterpretation 2,
// SamplesPerPixel 3 and PlanarConfiguration 1 (samples interleaved).
// Width and height are stored as SHORT, so each is 1 to 65535; the file must also
// stay within the 4 GB that 32-bit offsets reach. Other sizes are refused.
//
// The tag list is a sorted std::vector (a new entry replaces one with the same tag)
// rather than a byte image in a growable block; it is built before anything is
// written, since every strip offset follows from the image size.
// Files are written through SafeWriteFile; failures are reported through errorFunc
// (0x2d00xx for the file, 0x310001 for a size that cannot be stored).
// Depends on: base (errors, safe writing). No X11 or GL.
#pragma once

#include "base/tkerrors.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

enum {  // tag types
    TIFF_BYTE = 1, TIFF_ASCII = 2, TIFF_SHORT = 3, TIFF_LONG = 4, TIFF_RATIONAL = 5,
};

enum {  // tags written here
    TAG_SUBFILE_TYPE = 255, TAG_IMAGE_WIDTH = 256, TAG_IMAGE_LENGTH = 257,
    TAG_BITS_PER_SAMPLE = 258, TAG_COMPRESSION = 259, TAG_PHOTOMETRIC = 262,
    TAG_FILL_ORDER = 266, TAG_STRIP_OFFSETS = 273, TAG_ORIENTATION = 274,
    TAG_SAMPLES_PER_PIXEL = 277, TAG_ROWS_PER_STRIP = 278, TAG_STRIP_BYTE_COUNTS = 279,
    TAG_X_RESOLUTION = 282, TAG_Y_RESOLUTION = 283, TAG_PLANAR_CONFIG = 284,
};

constexpr int TIFF_ROWS_PER_STRIP = 8;
constexpr int TIFF_MAX_SIDE = 65535;

struct TIFF_TAG {
    uint16_t tag;                  // tag number
    uint16_t type;                 // TIFF_BYTE ... TIFF_RATIONAL
    uint32_t count;                // number of values (a rational counts once)
    std::vector<uint32_t> values;  // count numbers; numerator, denominator pairs for RATIONAL
};
typedef std::vector<TIFF_TAG> TIFF_TAGS;  // ascending tag order

// Bytes one value of type takes in the file, 0 for an unknown type.
int TTypeSize(int type);

// Puts an entry into tags (values holds count numbers, 2 x count for RATIONAL),
// replacing an entry with the same tag and keeping the order. 1 (list unchanged) for
// an unknown type, a zero count or a value too large for its type.
int TPutPtrTag(TIFF_TAGS& tags, uint16_t tag, uint16_t type, uint32_t count, const uint32_t* values);
// The entry with tag, or null.
const TIFF_TAG* TFindTag(const TIFF_TAGS& tags, uint16_t tag);

// Appends the 8-byte header pointing at a directory at dirOffset.
void TWriteHeader(std::vector<unsigned char>& out, uint32_t dirOffset);
// Bytes the directory of tags takes with its out-of-line values.
uint64_t TTagsSize(const TIFF_TAGS& tags);
// Appends the directory of tags as it is to lie at dirOffset (even), its
// out-of-line values after it.
void TWriteTags(std::vector<unsigned char>& out, const TIFF_TAGS& tags, uint32_t dirOffset);

// Everything of a file but its pixels: the file is header, then the pixel block,
// then trailer (pad byte, directory, values).
struct TIFF_FRAME {
    TIFF_TAGS tags;                      // the directory's entries
    std::vector<unsigned char> header;   // bytes 0..7
    std::vector<unsigned char> trailer;  // from the end of the strips to the end of the file
};

// The frame of a width x height image of samples (1 or 3) bytes per pixel; 1 when
// that image cannot be stored (not reported).
int TiffFrame(int width, int height, int samples, TIFF_FRAME* frame);

// Writes path (greyscale: one byte per pixel; RGB: three). 0 on success, 1 on
// failure (reported; an existing file is then left as it was).
int WriteTiff(const char* path, const unsigned char* grey, int width, int height);
int WriteRgbTiff(const char* path, const unsigned char* rgb, int width, int height);

// [SECTION] Screen dumps
// Weights of the grey conversion.
constexpr float redContrib = 0.4f;
constexpr float greenContrib = 0.4f;
constexpr float blueContrib = 0.25f;

// Grey of a screen colour: r where green and blue are nearly off (g + b < 5), g
// where red and blue are (r + b <= 4), else the weighted sum, truncated; at most 255.
// The weights add up to 1.05, hence the limit.
unsigned char GreyOfRGB(unsigned char r, unsigned char g, unsigned char b);
// The same over count pixels of interleaved RGB.
void GreyFromRGB(const unsigned char* rgb, size_t count, unsigned char* grey);

// The dump file for a typed name: its first 10 characters, then ".tif". Characters
// are UTF-8 sequences, so a name is never cut inside one.
std::string TiffFileName(const char* name);

// [SECTION] Error codes of the image file writers module (module 12)
enum {
    ERR_IMG_SIZE = 0x310001, ERR_IMG_PNG = 0x310002,
};
inline constexpr ERROR_ENTRY IMG_errorTable[] = {
    {0x300000, "image file writers"},
    {0x310001, "Image size not possible in this file format"},
    {0x310002, "Unable to encode PNG image"},
    {0, nullptr},
};
inline const bool IMG_errorsRegistered = EMF_AddErrorTable(IMG_errorTable);
