// tiff.cpp - tag list, directory and file writing for uncompressed TIFF.
#include "formats/tiff.h"

#include <algorithm>
#include <cstdio>

#include "base/safewrite.h"
#include "base/tkerrors.h"

// [SECTION] Tag list
int TTypeSize(int type) {
    // Unknown types give 0, which TPutPtrTag treats as a refusal.
    switch (type) {
    case TIFF_BYTE:
    case TIFF_ASCII: return 1;
    case TIFF_SHORT: return 2;
    case TIFF_LONG: return 4;
    case TIFF_RATIONAL: return 8;
    default: return 0;
    }
}

int TPutPtrTag(TIFF_TAGS& tags, uint16_t tag, uint16_t type, uint32_t count, const uint32_t* values) {
    int size = TTypeSize(type);
    if (size == 0 || count == 0 || !values) return 1;
    // A RATIONAL counts once but holds a numerator and a denominator, so count 1 needs 2 numbers.
    size_t n = type == TIFF_RATIONAL ? size_t(count) * 2 : count;
    // The largest number a value of the type can hold. A RATIONAL half is 32 bits, so it gets the
    // LONG limit.
    uint32_t most = size == 1 ? 0xffu : size == 2 ? 0xffffu : 0xffffffffu;
    for (size_t i = 0; i < n; i++)
        if (values[i] > most) return 1;
    TIFF_TAG entry{tag, type, count, std::vector<uint32_t>(values, values + n)};
    // Binary search for the first entry not below tag keeps the list sorted. A same-tag entry
    // found there is overwritten.
    auto at = std::lower_bound(tags.begin(), tags.end(), tag,
                               [](const TIFF_TAG& t, uint16_t want) { return t.tag < want; });
    if (at != tags.end() && at->tag == tag) *at = std::move(entry);
    else tags.insert(at, std::move(entry));
    return 0;
}

const TIFF_TAG* TFindTag(const TIFF_TAGS& tags, uint16_t tag) {
    // Linear scan. The pointer stays valid only until the list is next changed.
    for (const TIFF_TAG& t : tags)
        if (t.tag == tag) return &t;
    return nullptr;
}

// [SECTION] Bytes
static void Put16(std::vector<unsigned char>& out, uint32_t v) {
    // High byte first, as the "MM" order needs.
    out.push_back(uint8_t(v >> 8));
    out.push_back(uint8_t(v));
}

static void Put32(std::vector<unsigned char>& out, uint32_t v) {
    // For example, 0x01020304 is written as 01 02 03 04.
    Put16(out, v >> 16);
    Put16(out, v & 0xffff);
}

// The value bytes of an entry, in file order.
static std::vector<unsigned char> ValueBytes(const TIFF_TAG& t) {
    std::vector<unsigned char> b;
    for (uint32_t v : t.values) {
        switch (TTypeSize(t.type)) {
        case 1: b.push_back(uint8_t(v)); break;
        case 2: Put16(b, v); break;
        // A RATIONAL's two 32-bit halves come out as 8 bytes.
        default: Put32(b, v); break;  // LONG, and each half of a RATIONAL
        }
    }
    return b;
}

// Computed in 64 bits so a large count times the type size cannot wrap.
static uint64_t ValueSize(const TIFF_TAG& t) { return uint64_t(t.count) * TTypeSize(t.type); }

void TWriteHeader(std::vector<unsigned char>& out, uint32_t dirOffset) {
    out.push_back('M');
    out.push_back('M');
    // 42 identifies TIFF. The directory offset follows.
    Put16(out, 42);
    Put32(out, dirOffset);
}

uint64_t TTagsSize(const TIFF_TAGS& tags) {
    // 2 bytes of entry count, 12 per entry and 4 for the next-directory offset. For the 13
    // greyscale tags of a short image this is 162, plus 8 bytes for each of the two resolution
    // rationals, giving 178.
    uint64_t size = 2 + 12 * uint64_t(tags.size()) + 4;
    for (const TIFF_TAG& t : tags)
        if (ValueSize(t) > 4) size += (ValueSize(t) + 1) & ~uint64_t(1);
    return size;
}

void TWriteTags(std::vector<unsigned char>& out, const TIFF_TAGS& tags, uint32_t dirOffset) {
    std::vector<unsigned char> values;  // the out-of-line area, right after the directory
    // Out-of-line values start right after the directory, and the offsets written are absolute
    // file positions.
    uint32_t valuesAt = dirOffset + 2 + 12 * uint32_t(tags.size()) + 4;
    Put16(out, uint32_t(tags.size()));
    for (const TIFF_TAG& t : tags) {
        Put16(out, t.tag);
        Put16(out, t.type);
        Put32(out, t.count);
        std::vector<unsigned char> b = ValueBytes(t);
        // Values of up to 4 bytes sit in the entry itself, left-justified and zero-filled.
        if (b.size() <= 4) {
            b.resize(4, 0);
            out.insert(out.end(), b.begin(), b.end());
        } else {
            Put32(out, valuesAt + uint32_t(values.size()));
            values.insert(values.end(), b.begin(), b.end());
            // The padding keeps the next value on an even offset. This holds only if dirOffset is
            // even.
            if (values.size() & 1) values.push_back(0);  // offsets must be even
        }
    }
    Put32(out, 0);  // no further directory
    out.insert(out.end(), values.begin(), values.end());
}

// [SECTION] Files
int TiffFrame(int width, int height, int samples, TIFF_FRAME* frame) {
    // Width and height are written as SHORT tags.
    if (width < 1 || width > TIFF_MAX_SIDE || height < 1 || height > TIFF_MAX_SIDE) return 1;
    if (samples != 1 && samples != 3) return 1;
    uint64_t rowBytes = uint64_t(width) * samples;
    uint64_t dataBytes = rowBytes * height;
    uint32_t rowsPerStrip = std::min(height, TIFF_ROWS_PER_STRIP);
    // Rounds up. A height of 20 gives 3 strips of 8, 8 and 4 rows.
    uint32_t strips = (uint32_t(height) + TIFF_ROWS_PER_STRIP - 1) / TIFF_ROWS_PER_STRIP;
    // The pixels start at byte 8, and the directory follows them, rounded up to an even offset.
    uint64_t dirOffset = 8 + dataBytes + (dataBytes & 1);
    if (dirOffset > 0xffffffffu) return 1;

    std::vector<uint32_t> offsets, counts;
    for (uint32_t s = 0; s < strips; s++) {
        // Only the last strip can be shorter: with height 20, strip 2 gets 20 - 16 = 4 rows.
        uint32_t rows = std::min<uint32_t>(rowsPerStrip, height - s * rowsPerStrip);
        // With width 10 greyscale (rowBytes 10) the offsets are 8, 88 and 168, and the counts are
        // 80, 80 and 40.
        offsets.push_back(uint32_t(8 + uint64_t(s) * rowsPerStrip * rowBytes));
        counts.push_back(uint32_t(rows * rowBytes));
    }
    const uint32_t one[] = {1}, eight[] = {8, 8, 8}, unit[] = {1, 1};
    const uint32_t w[] = {uint32_t(width)}, h[] = {uint32_t(height)}, rps[] = {rowsPerStrip};
    // 0 for greyscale, 2 for RGB. unit is the numerator and denominator pair 1/1.
    const uint32_t none[] = {1}, photometric[] = {samples == 3 ? 2u : 0u}, spp[] = {uint32_t(samples)};
    TIFF_TAGS& tags = frame->tags;
    // Clearing lets a frame be reused. The call order does not matter because each put keeps the
    // list sorted.
    tags.clear();
    TPutPtrTag(tags, TAG_SUBFILE_TYPE, TIFF_SHORT, 1, one);
    TPutPtrTag(tags, TAG_IMAGE_WIDTH, TIFF_SHORT, 1, w);
    TPutPtrTag(tags, TAG_IMAGE_LENGTH, TIFF_SHORT, 1, h);
    TPutPtrTag(tags, TAG_BITS_PER_SAMPLE, TIFF_SHORT, uint32_t(samples), eight);
    TPutPtrTag(tags, TAG_COMPRESSION, TIFF_SHORT, 1, none);
    TPutPtrTag(tags, TAG_PHOTOMETRIC, TIFF_SHORT, 1, photometric);
    TPutPtrTag(tags, TAG_FILL_ORDER, TIFF_SHORT, 1, one);
    TPutPtrTag(tags, TAG_STRIP_OFFSETS, TIFF_LONG, strips, offsets.data());
    TPutPtrTag(tags, TAG_ORIENTATION, TIFF_SHORT, 1, one);
    TPutPtrTag(tags, TAG_ROWS_PER_STRIP, TIFF_LONG, 1, rps);
    TPutPtrTag(tags, TAG_STRIP_BYTE_COUNTS, TIFF_LONG, strips, counts.data());
    TPutPtrTag(tags, TAG_X_RESOLUTION, TIFF_RATIONAL, 1, unit);
    TPutPtrTag(tags, TAG_Y_RESOLUTION, TIFF_RATIONAL, 1, unit);
    if (samples == 3) {
        TPutPtrTag(tags, TAG_SAMPLES_PER_PIXEL, TIFF_SHORT, 1, spp);
        TPutPtrTag(tags, TAG_PLANAR_CONFIG, TIFF_SHORT, 1, one);
    }
    // The whole file, pixels and directory, must stay within 32-bit offsets.
    if (dirOffset + TTagsSize(tags) > 0xffffffffu) return 1;

    frame->header.clear();
    TWriteHeader(frame->header, uint32_t(dirOffset));
    frame->trailer.clear();
    // The pad byte is the trailer's first byte, so the directory lands on dirOffset.
    if (dataBytes & 1) frame->trailer.push_back(0);
    TWriteTags(frame->trailer, tags, uint32_t(dirOffset));
    return 0;
}

static int WriteImage(const char* path, const unsigned char* pixels, int width, int height, int samples) {
    TIFF_FRAME frame;
    // A null pixel block gets the same size report.
    if (!pixels || TiffFrame(width, height, samples, &frame) != 0) {
        char detail[512];
        snprintf(detail, sizeof detail, "%s: %d x %d pixels (a TIFF side is 1 to %d pixels, a file at most 4 GB)",
                 path ? path : "", width, height, TIFF_MAX_SIDE);
        EMF_REPORT(ERR_IMG_SIZE, detail);
        return 1;
    }
    size_t dataBytes = size_t(width) * height * samples;
    // Header, pixels and trailer are written in that order, and any short write fails the whole
    // file.
    return SafeWriteFile(path, [&](FILE* f) {
        bool ok = fwrite(frame.header.data(), 1, frame.header.size(), f) == frame.header.size() &&
                  fwrite(pixels, 1, dataBytes, f) == dataBytes &&
                  fwrite(frame.trailer.data(), 1, frame.trailer.size(), f) == frame.trailer.size();
        return ok ? SAFE_WRITE_OK : SAFE_WRITE_FAILED;
    });
}

int WriteTiff(const char* path, const unsigned char* grey, int width, int height) {
    return WriteImage(path, grey, width, height, 1);
}

int WriteRgbTiff(const char* path, const unsigned char* rgb, int width, int height) {
    return WriteImage(path, rgb, width, height, 3);
}

// [SECTION] Screen dumps
unsigned char GreyOfRGB(unsigned char r, unsigned char g, unsigned char b) {
    // This test comes first, so a colour such as (1,1,1) that passes both tests gives r. For
    // example, (200,2,2) gives 200.
    if (g + b < 5) return r;
    if (r + b <= 4) return g;
    // White (255,255,255) gives 267.75, truncated to 267, then capped at 255.
    int grey = int(redContrib * r + greenContrib * g + blueContrib * b);
    return uint8_t(std::min(grey, 255));
}

void GreyFromRGB(const unsigned char* rgb, size_t count, unsigned char* grey) {
    // rgb advances three bytes per pixel, and grey must hold count bytes.
    for (size_t i = 0; i < count; i++, rgb += 3) grey[i] = GreyOfRGB(rgb[0], rgb[1], rgb[2]);
}

std::string TiffFileName(const char* name) {
    std::string out;
    int chars = 0;
    // A null name gives ".tif".
    for (const char* p = name ? name : ""; *p; p++) {
        // UTF-8 continuation bytes have the form 10xxxxxx and are not counted.
        bool continuation = (uint8_t(*p) & 0xc0) == 0x80;
        // Stops at the 11th lead byte, so the 10th character keeps its continuation bytes. For
        // example, "abcdefghijkl" gives "abcdefghij.tif".
        if (!continuation && ++chars > 10) break;
        out += *p;
    }
    return out + ".tif";
}
