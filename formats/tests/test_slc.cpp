// Tests of the SLC reader and writer.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "formats/byteorder.h"
#include "base/safewrite.h"
#include "formats/slc.h"
#include "formats/tests/test_sliced_reports.h"

namespace {

// Row-major 4x4 passed to the writers. The translation test shows that the bottom row carries the
// move, so this matrix leaves every point where it is.
const float kIdentity[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};

// Builds SLC files field by field.
struct SlcBytes {
    std::vector<uint8_t> b;
    // Appends the characters as they are, with no terminator.
    SlcBytes& Raw(const std::string& s) {
        b.insert(b.end(), s.begin(), s.end());
        return *this;
    }
    // Every numeric field is four bytes, little-endian.
    SlcBytes& U32(uint32_t v) {
        uint8_t t[4];
        PutLE32(t, v);
        b.insert(b.end(), t, t + 4);
        return *this;
    }
    SlcBytes& F(float v) {
        uint8_t t[4];
        PutLEFloat(t, v);
        b.insert(b.end(), t, t + 4);
        return *this;
    }
    // Header, key section (bytes 0..255) and a table of one entry.
    SlcBytes& Lead() {
        // The header runs up to and including 0x1A; a cut before it is reported as a missing
        // header. The 256 bytes after it are the key section.
        Raw("-SLCVER 2.0 -UNIT MM\r\n\x1a");
        for (int i = 0; i < 256; i++) b.push_back(uint8_t(i));
        // A table of one entry, whose first three floats read back as zmin 0, thickness 0.1 and
        // compensation 0.002, as the translation test shows.
        b.push_back(1);
        return F(0.0f).F(0.1f).F(0.002f).F(0.0f);
    }
    // A layer of square contours of the given half sizes around (cx, 0).
    SlcBytes& Layer(float z, std::vector<float> halves, float cx = 0.0f) {
        // Each contour is five points, the first repeated to close the square, with a gap count of
        // 0. For h = 1 and cx = 0 the points are (-1,-1), (1,-1), (1,1), (-1,1), (-1,-1): 8 bytes
        // of counts and 40 of floats after the layer's z and contour count.
        F(z).U32(uint32_t(halves.size()));
        for (float h : halves) {
            U32(5).U32(0);
            F(cx - h).F(-h).F(cx + h).F(-h).F(cx + h).F(h).F(cx - h).F(h).F(cx - h).F(-h);
        }
        return *this;
    }
    // A z followed by a contour count of 0xFFFFFFFF; the reader keeps it as an entry whose
    // boundaryCount is -1.
    SlcBytes& End(float z) { return F(z).U32(0xFFFFFFFFu); }
};

// The object is returned even when the load fails, so each caller frees it whatever the result.
SLC_OBJ* LoadBytes(const std::vector<uint8_t>& b, int* result, const LOAD_OPTIONS* options = nullptr) {
    SLC_OBJ* o = NewSLCObj();
    *result = LoadSLCFromMemory(b.data(), b.size(), o, nullptr, "test.slc", options);
    return o;
}

}  // namespace

TEST(SLCRead, SampleTubeGivesItsLayersBoundsAndSampleTable) {
    ReportCapture cap;
    SLC_OBJ* o = NewSLCObj();
    ASSERT_EQ(LoadSLCObj(SamplePath("tube.slc").c_str(), o, nullptr, nullptr), 0);
    EXPECT_TRUE(cap.reports.empty());
    EXPECT_EQ(o->layerCount, 20);
    ASSERT_EQ(o->entryCount(), 41);  // two boundaries per layer and the end entry
    const SLC_ENTRY& outer = o->entries[0];
    EXPECT_EQ(outer.type, 1);
    EXPECT_EQ(outer.boundaryCount, 2);
    EXPECT_EQ(outer.boundaryNumber, 1);
    EXPECT_EQ(outer.vertexCount, 33);
    // x and y are stored side by side, so 33 points take 66 floats.
    EXPECT_EQ(outer.vertices.size(), 66u);
    EXPECT_EQ(o->entries[1].boundaryNumber, 2);
    const SLC_ENTRY& end = o->entries.back();
    EXPECT_EQ(end.boundaryCount, -1);
    EXPECT_EQ(end.boundaryNumber, 0);
    EXPECT_TRUE(end.vertices.empty());
    const EXTENTS& e = o->head.extents;
    EXPECT_NEAR(e.xmin, 0.0f, 1e-6);
    EXPECT_NEAR(e.xmax, 2.0f, 1e-6);
    EXPECT_NEAR(e.ymin, 0.0f, 1e-6);
    EXPECT_NEAR(e.ymax, 2.0f, 1e-6);
    EXPECT_NEAR(e.zmin, 0.05f, 1e-6);
    EXPECT_NEAR(e.zmax, 1.0f, 1e-6);
    // zLow and zHigh are set from the extents' z range.
    EXPECT_EQ(o->zLow, e.zmin);
    EXPECT_EQ(o->zHigh, e.zmax);
    ASSERT_EQ(o->sampleTable.size(), 1u);
    EXPECT_EQ(o->sampleTableSize, 1);
    EXPECT_NEAR(o->sampleTable[0].thickness, 0.05f, 1e-7);
    // The header is kept with its closing 0x1A, which lets the writer reproduce the file byte for
    // byte.
    EXPECT_EQ(o->header.back(), '\x1a');
    EXPECT_EQ(o->keySection.size(), 256u);
    // One selection mark per entry, the end entry included.
    EXPECT_EQ(o->sel.marks.size(), 41u);
    FreeSLCObj(o);
}

// An empty layer is a z with a contour count of 0: it adds to layerCount but makes no entry, so
// the written file equals one built without it.
TEST(SLCRead, EmptyLayerIsCountedButHasNoEntriesAndIsNotSaved) {
    SlcBytes f;
    f.Lead().Layer(0.1f, {1.0f, 0.5f}).F(0.2f).U32(0).End(0.2f);
    int r;
    SLC_OBJ* o = LoadBytes(f.b, &r);
    ASSERT_EQ(r, 0);
    EXPECT_EQ(o->layerCount, 2);
    ASSERT_EQ(o->entryCount(), 3);
    EXPECT_EQ(o->entries[2].boundaryCount, -1);
    EXPECT_FLOAT_EQ(o->entries[2].z, 0.2f);
    EXPECT_FLOAT_EQ(o->head.extents.zmax, 0.2f);  // the end entry's z counts

    std::vector<uint8_t> out;
    ASSERT_EQ(WriteSLCToMemory(o, kIdentity, &out, nullptr, nullptr), 0);
    SlcBytes expect;
    expect.Lead().Layer(0.1f, {1.0f, 0.5f}).End(0.2f);
    EXPECT_EQ(out, expect.b);
    FreeSLCObj(o);
}

TEST(SLCRead, FileWithOnlyTheEndMarkerHasZeroXYAndTheMarkerZ) {
    SlcBytes f;
    f.Lead().End(3.5f);
    int r;
    SLC_OBJ* o = LoadBytes(f.b, &r);
    ASSERT_EQ(r, 0);
    EXPECT_EQ(o->layerCount, 0);
    EXPECT_EQ(o->entryCount(), 1);
    const EXTENTS& e = o->head.extents;
    EXPECT_EQ(e.xmin, 0.0f);
    EXPECT_EQ(e.xmax, 0.0f);
    EXPECT_EQ(e.ymax, 0.0f);
    EXPECT_EQ(e.zmin, 3.5f);
    EXPECT_EQ(e.zmax, 3.5f);
    FreeSLCObj(o);
}

// Every bad file fails with the report of the field that is missing or wrong, and
// nothing ends the program (an empty sample table included).
TEST(SLCRead, DamagedFilesFailWithTheReportOfTheirField) {
    SlcBytes good;
    good.Lead().Layer(0.1f, {1.0f});
    // lead is the size of Lead(): good adds one layer of one contour, 4 (z) + 4 (contour count) +
    // 8 (vertex and gap counts) + 40 (five points). The cuts at lead + 6, + 10 and + 14 therefore
    // fall inside the contour count, the vertex count and the gap count; lead - 17 stops just
    // before the one-byte table size, and lead - 3 stops inside the last table float.
    const size_t lead = good.b.size() - (4 + 4 + 8 + 40);
    SlcBytes zeroTable;
    // A short header, a zeroed key section and a table size of 0.
    zeroTable.Raw("head\x1a");
    zeroTable.b.resize(zeroTable.b.size() + 256);
    zeroTable.b.push_back(0);
    SlcBytes longHeader;
    // 2048 bytes with no 0x1A are reported as a header too long, not as a missing header.
    longHeader.Raw(std::string(2048, 'h'));
    SlcBytes hugeContour;
    // One boundary claims far more vertices than the one float that follows, and the reader
    // reports it as a cut contour.
    hugeContour.Lead().F(0.1f).U32(1).U32(0x7FFFFFFF).U32(0).F(1.0f);
    SlcBytes hugeCount;
    // The first boundary has no vertices, and the file ends where the second boundary's vertex
    // count should start, so that count is the field reported.
    hugeCount.Lead().F(0.1f).U32(0x7FFFFFF0).U32(0).U32(0);
    SlcBytes nanVertex, infZ, nanEnd;
    nanVertex.Lead().Layer(0.1f, {1.0f}).Layer(0.2f, {std::nanf("")}).End(0.2f);
    infZ.Lead().Layer(0.1f, {1.0f}).Layer(INFINITY, {1.0f}).End(0.2f);
    // The end marker's z is reported as layer 2, the position it takes after the one real layer.
    nanEnd.Lead().Layer(0.1f, {1.0f}).End(std::nanf(""));
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        int code;
        const char* detail = nullptr;  // the whole detail, when it names more than the file
    } cases[] = {
        {"nan vertex", nanVertex.b, ERR_SLC_NONFINITE, "test.slc, layer 2 (z = 0.2)"},
        {"infinite z", infZ.b, ERR_SLC_NONFINITE, "test.slc, layer 2 (z = inf)"},
        {"nan end marker z", nanEnd.b, ERR_SLC_NONFINITE, "test.slc, layer 2 (z = nan)"},
        {"empty", {}, ERR_SLC_NOHEADER},
        {"header without 0x1A", std::vector<uint8_t>(good.b.begin(), good.b.begin() + 10), ERR_SLC_NOHEADER},
        {"header of 2048 bytes", longHeader.b, ERR_SLC_HEADERSIZE},
        {"key section cut", std::vector<uint8_t>(good.b.begin(), good.b.begin() + 100), ERR_SLC_NOHEADER},
        {"table size missing", std::vector<uint8_t>(good.b.begin(), good.b.begin() + lead - 17), ERR_SLC_SAMPLE},
        {"zero sample table", zeroTable.b, ERR_SLC_ZEROTABLE},
        {"table entry cut", std::vector<uint8_t>(good.b.begin(), good.b.begin() + lead - 3), ERR_SLC_SAMPLE},
        {"no layers", std::vector<uint8_t>(good.b.begin(), good.b.begin() + lead), ERR_SLC_ZLEVEL},
        {"contour count cut", std::vector<uint8_t>(good.b.begin(), good.b.begin() + lead + 6), ERR_SLC_NCONTOURS},
        {"vertex count cut", std::vector<uint8_t>(good.b.begin(), good.b.begin() + lead + 10), ERR_SLC_NVERTS},
        {"gap count cut", std::vector<uint8_t>(good.b.begin(), good.b.begin() + lead + 14), ERR_SLC_NGAPS},
        {"vertices cut", std::vector<uint8_t>(good.b.begin(), good.b.end() - 4), ERR_SLC_CONTOUR},
        {"end marker missing", good.b, ERR_SLC_ZLEVEL},
        {"vertex count beyond the file", hugeContour.b, ERR_SLC_CONTOUR},
        {"boundary count beyond the file", hugeCount.b, ERR_SLC_NVERTS},
    };
    for (const Case& c : cases) {
        ReportCapture cap;
        int r;
        SLC_OBJ* o = LoadBytes(c.bytes, &r);
        EXPECT_NE(r, 0) << c.what;
        // Exactly one report per bad file, with exactly the expected code.
        EXPECT_EQ(cap.Codes(), std::vector<int>{c.code}) << c.what;
        if (!cap.reports.empty()) {
            // rfind at position 0 tests that the detail starts with the file name.
            EXPECT_EQ(cap.reports[0].detail.rfind("test.slc", 0), 0u) << c.what;
            if (c.detail) {
                EXPECT_EQ(cap.reports[0].detail, c.detail) << c.what;
            }
        }
        FreeSLCObj(o);
    }
}

TEST(SLCRead, SnapToOriginMovesTheObjectButNotItsInitialExtents) {
    // The object's lowest corner is moved to (10, 0, 0). The layers span -1..1 on every axis, so
    // each value moves by (+11, +1, +1): x 10..12, y 0..2, z 0..2, and the table's zmin goes from
    // 0 to 1.
    const LOAD_OPTIONS snap{1, {10.0f, 0.0f, 0.0f}};
    SlcBytes f;
    f.Lead().Layer(-1.0f, {1.0f}).Layer(1.0f, {1.0f}).End(1.0f);
    int r;
    SLC_OBJ* o = LoadBytes(f.b, &r, &snap);
    ASSERT_EQ(r, 0);
    const EXTENTS& e = o->head.extents;
    EXPECT_FLOAT_EQ(e.xmin, 10.0f);
    EXPECT_FLOAT_EQ(e.xmax, 12.0f);
    EXPECT_FLOAT_EQ(e.ymin, 0.0f);
    EXPECT_FLOAT_EQ(e.ymax, 2.0f);
    EXPECT_FLOAT_EQ(e.zmin, 0.0f);
    EXPECT_FLOAT_EQ(e.zmax, 2.0f);
    EXPECT_FLOAT_EQ(o->head.initialExtents.xmin, -1.0f);
    EXPECT_FLOAT_EQ(o->head.initialExtents.zmin, -1.0f);
    EXPECT_FLOAT_EQ(o->entries[0].z, 0.0f);
    EXPECT_FLOAT_EQ(o->entries[0].vertices[0], 10.0f);
    EXPECT_FLOAT_EQ(o->sampleTable[0].zmin, 1.0f);  // the table moves with the layers
    // The move counts as a change to the loaded object.
    EXPECT_TRUE(o->head.flags & OBJF_MODIFIED);
    EXPECT_FLOAT_EQ(o->zLow, 0.0f);
    FreeSLCObj(o);
}

TEST(SLCWrite, IdentityMatrixReproducesTheFileExactly) {
    std::vector<uint8_t> file = ReadBytes(SamplePath("tube.slc"));
    ASSERT_FALSE(file.empty());
    int r;
    SLC_OBJ* o = LoadBytes(file, &r);
    ASSERT_EQ(r, 0);
    std::string path = OutPath("identity.slc");
    // Saved through the file path, so the byte-for-byte check also covers the file-writing path.
    ASSERT_EQ(SaveSLCObj(path.c_str(), o, nullptr, kIdentity), 0);
    EXPECT_EQ(ReadBytes(path), file);
    FreeSLCObj(o);
}

TEST(SLCWrite, TranslationMovesLayerAndTableZAndLeavesTheObjectUnchanged) {
    SlcBytes f;
    f.Lead().Layer(0.1f, {1.0f, 0.5f}).Layer(0.2f, {1.0f}, 3.0f).End(0.2f);
    int r;
    SLC_OBJ* o = LoadBytes(f.b, &r);
    ASSERT_EQ(r, 0);
    // The bottom row (2, 0, 5) moves x by 2 and z by 5 and leaves y alone.
    float m[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {2, 0, 5, 1}};
    std::vector<uint8_t> out;
    ASSERT_EQ(WriteSLCToMemory(o, m, &out, nullptr, nullptr), 0);
    // Only the written bytes are transformed; the loaded object keeps its z and vertices.
    EXPECT_FLOAT_EQ(o->entries[0].z, 0.1f);
    EXPECT_FLOAT_EQ(o->entries[0].vertices[0], -1.0f);

    SLC_OBJ* moved = LoadBytes(out, &r);
    ASSERT_EQ(r, 0);
    ASSERT_EQ(moved->entryCount(), o->entryCount());
    for (int i = 0; i < o->entryCount(); i++) {
        EXPECT_FLOAT_EQ(moved->entries[size_t(i)].z, o->entries[size_t(i)].z + 5.0f);
        ASSERT_EQ(moved->entries[size_t(i)].vertices.size(), o->entries[size_t(i)].vertices.size());
        // Steps over x, y pairs: only x moves, and y is compared unchanged.
        for (size_t k = 0; k < o->entries[size_t(i)].vertices.size(); k += 2) {
            EXPECT_FLOAT_EQ(moved->entries[size_t(i)].vertices[k], o->entries[size_t(i)].vertices[k] + 2.0f);
            EXPECT_FLOAT_EQ(moved->entries[size_t(i)].vertices[k + 1], o->entries[size_t(i)].vertices[k + 1]);
        }
    }
    // The table's zmin moves with the layers, from 0 to 5; thickness and compensation do not.
    EXPECT_FLOAT_EQ(moved->sampleTable[0].zmin, 5.0f);
    EXPECT_FLOAT_EQ(moved->sampleTable[0].thickness, 0.1f);
    EXPECT_FLOAT_EQ(moved->sampleTable[0].compensation, 0.002f);
    EXPECT_EQ(moved->header, o->header);
    EXPECT_EQ(moved->keySection, o->keySection);
    FreeSLCObj(moved);
    FreeSLCObj(o);
}

TEST(SLCWrite, ObjectWithoutSampleTableIsRefusedAndNoFileIsMade) {
    ReportCapture cap;
    SLC_OBJ* o = NewSLCObj();
    std::string path = OutPath("never.slc");
    // Removes any leftover file, so that its absence afterwards shows the refused save made none.
    remove(path.c_str());
    EXPECT_EQ(SaveSLCObj(path.c_str(), o, nullptr, kIdentity), 1);
    EXPECT_EQ(cap.Codes(), std::vector<int>{ERR_SLC_ZEROTABLE});
    // A null from fopen shows that the refused save left no file, not even an empty one.
    EXPECT_EQ(fopen(path.c_str(), "rb"), nullptr);
    FreeSLCObj(o);
}

TEST(SLCWrite, UnwritablePathFailsWithAReport) {
    ReportCapture cap;
    int r;
    SlcBytes f;
    // The smallest valid object: the lead and an end marker, so the failure can only come from the
    // path.
    f.Lead().End(0.0f);
    SLC_OBJ* o = LoadBytes(f.b, &r);
    ASSERT_EQ(r, 0);
    // The path's directories do not exist, so creating the file fails and the save reports
    // ERR_SAFE_CREATE.
    EXPECT_EQ(SaveSLCObj(OutPath("no/such/dir/x.slc").c_str(), o, nullptr, kIdentity), 1);
    EXPECT_EQ(cap.Codes(), std::vector<int>{ERR_SAFE_CREATE});
    FreeSLCObj(o);
}

TEST(SLCRead, ProgressBarIsTitledAndCancelFailsTheLoad) {
    std::vector<uint8_t> file = ReadBytes(SamplePath("tube.slc"));
    FakeProgress progress;
    SLC_OBJ* o = NewSLCObj();
    EXPECT_EQ(LoadSLCFromMemory(file.data(), file.size(), o, progress.Parent(), "tube.slc", nullptr), 0);
    EXPECT_EQ(progress.title, "Reading tube.slc");
    // The bar's range is the file size, so progress is counted in bytes read.
    EXPECT_EQ(progress.hi, long(file.size()));
    EXPECT_EQ(progress.cancelAllowed, 1);
    EXPECT_GT(progress.sets, 0);
    EXPECT_TRUE(progress.closed);
    FreeSLCObj(o);

    progress.cancel = true;
    o = NewSLCObj();
    // A cancelled load fails but keeps what it read in the object, which FreeSLCObj then releases.
    EXPECT_NE(LoadSLCFromMemory(file.data(), file.size(), o, progress.Parent(), "tube.slc", nullptr), 0);
    EXPECT_EQ(o->layerCount, 1);  // stopped after the first layer
    FreeSLCObj(o);
}

TEST(SLCRead, MissingFileIsReported) {
    ReportCapture cap;
    SLC_OBJ* o = NewSLCObj();
    EXPECT_EQ(LoadSLCObj(OutPath("missing.slc").c_str(), o, nullptr, nullptr), 1);
    EXPECT_EQ(cap.Codes(), std::vector<int>{ERR_SLC_OPEN});
    // The detail joins the file name with the system's error text.
    EXPECT_NE(cap.reports[0].detail.find("missing.slc: No such file"), std::string::npos);
    FreeSLCObj(o);
}
