// Tests of part files: the keyed form with its version-dependent mapping, the older
// binary form, names and rounding.
#include <gtest/gtest.h>

#include <cstring>

#include "base/machine.h"
#include "formats/tests/test_sliced_reports.h"
#include "partfiles/rprtfile.h"
#include "formats/scene.h"

namespace {

std::string SampleText(const char* name) {
    std::vector<uint8_t> b = ReadBytes(SamplePath(name));
    return std::string(b.begin(), b.end());
}

// The text with the line of key replaced (or removed when line is empty).
std::string WithLine(std::string text, const std::string& key, const std::string& line) {
    // Searching for a newline, the key and a tab avoids matching a longer key that starts with the
    // same text; the key therefore cannot be on the first line.
    size_t at = text.find("\n" + key + "\t");
    EXPECT_NE(at, std::string::npos) << key;
    size_t end = text.find('\n', at + 1);
    // Replaces from the line's first character through its newline; an empty `line` removes the
    // whole line.
    text.replace(at + 1, end - at, line.empty() ? "" : line + "\n");
    return text;
}

PM_PART* ReadText(const std::string& text, const char* name = "mem.prt") {
    // The default name "mem.prt" makes the part's name "mem".
    return ReadPartFileFromMemory(reinterpret_cast<const uint8_t*>(text.data()), text.size(), name);
}

// [SECTION] Binary images, built from the documented offsets
struct BinaryPart {
    std::vector<uint8_t> b;
    bool v05;
    // A 0.5 image starts with the version float itself. Other versions start with float 0, a
    // 16-bit header length, four header bytes and then the version.
    explicit BinaryPart(float version) : v05(version == 0.5f) {
        if (v05) {
            F(0.5f);
        } else {
            F(0.0f);
            U16(10);  // header length: four bytes of header text follow
            Str("hdr!", 4);
            F(version);
        }
    }
    // Both integer writers store the high byte first, giving the big-endian order the binary form
    // uses.
    void U16(uint16_t v) { b.insert(b.end(), {uint8_t(v >> 8), uint8_t(v)}); }
    void U32(uint32_t v) { b.insert(b.end(), {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)}); }
    void F(float f) {
        uint32_t v;
        memcpy(&v, &f, 4);
        U32(v);
    }
    // Writes the string and then zeros up to `width`; callers keep names shorter than the width.
    void Str(const char* s, size_t width) {
        size_t n = strlen(s);
        b.insert(b.end(), s, s + n);
        b.insert(b.end(), width - n, 0);
    }
    // Pads with zeros until the record that began at `start` is `to` bytes long.
    void Pad(size_t to, size_t start) { b.insert(b.end(), to - (b.size() - start), 0); }
    void Part(const char* units) {
        size_t s = b.size();
        Str("ignored name", 256);
        // Part extents are i + 0.123456; the test expects extents[1] = 1.123456 unrounded, since
        // only component extents are rounded.
        for (int i = 0; i < 6; i++) F(float(i) + 0.123456f);
        U16(0x0F);
        U16(0);
        F(0.006f);
        F(0.012f);
        // The slice resolution field exists only in the 1.8 layout; the 0.5 test expects 1.0 from
        // the reader instead.
        if (!v05) F(1000.0f);
        Str(units, 12);
        Pad(v05 ? PRT_PART_IMAGE_05 : PRT_PART_IMAGE, s);
    }
    void Range(const char* name, float startZ) {
        size_t s = b.size();
        // Range layout: 36-byte name, start Z, end Z = start + 1 and thickness 0.1; "a2" at 2.0
        // therefore ends at 3.0.
        Str(name, 36);
        F(startZ);
        F(startZ + 1.0f);
        F(0.1f);
        Pad(v05 ? PRT_RANGE_IMAGE_05 : PRT_RANGE_IMAGE, s);
    }
    void Recoat(const char* name, int sweeps) {
        size_t s = b.size();
        Str(name, 34);
        // The two floats go at offset 164 of the recoat record and the sweep count at offset 192.
        Pad(164, s);
        F(0.0f);
        F(5.0f);
        Pad(192, s);
        U16(uint16_t(sweeps));
        Pad(PRT_RECOAT_IMAGE, s);
    }
    void Component(const char* name, float x) {
        size_t s = b.size();
        Str(name, 116);
        // Extents run x .. x + 5, so "beta" at 10 has extents[5] = 15.
        for (int i = 0; i < 6; i++) F(x + float(i));
        U16(2);
        // 0x0B arrives as 0x0A after bit value 1 is cleared.
        U16(0x0B);  // flag bit 1 is cleared on reading
        U32(0);
        U32(7);  // model type: becomes 1
        // The part-type word exists only in the 1.8 layout, so 0.5 images leave partType at 0.
        if (!v05) U32(3);
        Pad(v05 ? PRT_COMP_IMAGE_05 : PRT_COMP_IMAGE, s);
    }
    // The whole file: part, default range, recoat, text, two components, one recoat range.
    std::vector<uint8_t> Whole() {
        // Order: part, default range, recoat record, text length and text, component count, each
        // component with its range count and ranges, then the recoat range count and ranges.
        Part("in");
        Range("default", 0.0f);
        Recoat("old writer's", 0);
        U16(5);
        Str("notes", 5);
        U16(2);
        Component("alpha", 1.0f);
        U16(2);
        Range("a1", 0.0f);
        Range("a2", 2.0f);
        Component("beta", 10.0f);
        U16(0);
        U16(1);
        // Nine sweeps exceed the seven-slot arrays; the reader is expected to give 7.
        Recoat("standard", 9);
        return b;
    }
};

}  // namespace

TEST(PartFile, SamplePartFilesGiveTheirComponentsWithoutReports) {
    ReportCapture cap;
    PM_PART* p = ReadPartFile(SamplePath("part.prt").c_str());
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(cap.reports.empty());
    // The name keeps the directory and loses only the ".prt".
    EXPECT_EQ(p->name, SamplePath("part"));
    EXPECT_EQ(p->units, "mm");
    EXPECT_FLOAT_EQ(p->version, 1.8f);
    EXPECT_EQ(p->flags, 2 | 8 | 16);
    ASSERT_EQ(p->components.size(), 1u);
    const _component_1x50& c = p->components[0];
    EXPECT_EQ(c.name, "part");
    EXPECT_EQ(c.flags & 1, 0);
    EXPECT_FALSE(c.directory.empty());
    ASSERT_EQ(c.buildRanges.size(), 1u);
    EXPECT_EQ(c.buildRanges[0].flags, 1 | 2);  // stagger | alternate
    EXPECT_EQ(c.buildRanges[0].desc, "");
    EXPECT_FLOAT_EQ(c.buildRanges[0].layerDepth, 0.05f);
    ASSERT_EQ(p->recoatRanges.size(), 1u);
    EXPECT_EQ(p->recoatRanges[0].numSweeps, 2);
    EXPECT_FLOAT_EQ(p->recoatRanges[0].sweepGap[1], 0.02f);
    EXPECT_FLOAT_EQ(p->recoatRanges[0].postRecoatDelay, 2.0f);
    EXPECT_EQ(p->table.size(), 100u);
    EXPECT_EQ(p->tableCount, 0);
    EXPECT_EQ(p->defaultRange, nullptr);
    EXPECT_EQ(p->machineType, MACHINE_KB);
    EXPECT_EQ(p->shrink[2], 1.0f);
    FreePart(p);

    // "tube" has no ending, so "tube.prt" is opened.
    p = ReadPartFile(SamplePath("tube").c_str());
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(cap.reports.empty());
    EXPECT_EQ(p->units, "in");
    ASSERT_EQ(p->components.size(), 2u);
    EXPECT_EQ(p->components[0].name, "tube");
    EXPECT_EQ(p->components[1].name, "tube_bin");
    FreePart(p);
}

TEST(PartFile, NameWithAndWithoutExtensionOpensTheSameFileAndAMissingOneIsReported) {
    std::string text = SampleText("part.prt");
    std::string path = OutPath("box.prt");
    WriteBytes(path, text.data(), text.size());
    WriteBytes(OutPath("CAD.PRT"), text.data(), text.size());
    // An upper-case ending is opened as written, and the name still loses it because the ending
    // check ignores case.
    PM_PART* upper = ReadPartFile(OutPath("CAD.PRT").c_str());  // opened as named
    ASSERT_NE(upper, nullptr);
    EXPECT_EQ(upper->name, OutPath("CAD"));
    FreePart(upper);
    for (const std::string& name : {OutPath("box"), OutPath("box.prt")}) {
        PM_PART* p = ReadPartFile(name.c_str());
        ASSERT_NE(p, nullptr) << name;
        EXPECT_EQ(p->name, OutPath("box"));
        EXPECT_EQ(p->components.size(), 1u);
        FreePart(p);
    }
    ReportCapture cap;
    EXPECT_EQ(ReadPartFile(OutPath("nothing").c_str()), nullptr);
    ASSERT_EQ(cap.Codes(), std::vector<int>{ERR_PRT_OPEN});
    // The report carries the path with ".prt" added, not the name as given.
    EXPECT_EQ(cap.reports[0].detail, OutPath("nothing.prt") + ": No such file or directory");
}

TEST(PartFile, MissingKeysAreReportedOneByOneAndTheRestIsRead) {
    std::string text = SampleText("part.prt");
    ReportCapture cap;
    PM_PART* p = ReadText(WithLine(text, "UNITS", ""));
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(cap.Codes(), std::vector<int>{ERR_PRT_READ});
    // Only the missing key is reported; components are still read.
    EXPECT_EQ(cap.reports[0].detail, "UNITS");
    EXPECT_EQ(p->components.size(), 1u);
    FreePart(p);

    cap.reports.clear();
    // Two lines are removed but only FANG2 is reported, since PRD is an optional float that falls
    // back to 0.
    p = ReadText(WithLine(WithLine(text, "RECOAT_RANGE_PRD_1", ""), "BUILD_RANGE_FANG2_1_1", ""));
    ASSERT_EQ(cap.Codes(), std::vector<int>{ERR_PRT_READ});  // a missing PRD is not an error
    EXPECT_EQ(cap.reports[0].detail, "BUILD_RANGE_FANG2_1_1");
    EXPECT_EQ(p->recoatRanges[0].postRecoatDelay, 0.0f);
    FreePart(p);
}

TEST(PartFile, FilesBefore175TakeTheLaterValuesFromTheirOlderPlaces) {
    std::string text = SampleText("part.prt");
    // Distinct values are placed in the older locations so the version mapping can be seen in the
    // results.
    text = WithLine(text, "BUILD_RANGE_FANG2_1_1", "BUILD_RANGE_FANG2_1_1\tFLOAT_T\t0.25");
    text = WithLine(text, "BUILD_RANGE_FANG3_1_1", "BUILD_RANGE_FANG3_1_1\tFLOAT_T\t0.004");
    text = WithLine(text, "BUILD_RANGE_FSPACE2_1_1", "BUILD_RANGE_FSPACE2_1_1\tFLOAT_T\t2.9");
    text = WithLine(text, "BUILD_RANGE_FSPACE3_1_1", "BUILD_RANGE_FSPACE3_1_1\tFLOAT_T\t-3.7");
    text = WithLine(text, "BUILD_RANGE_LVBORDER_TYPE_1_1", "BUILD_RANGE_LVBORDER_TYPE_1_1\tSHORT_T\t4");
    struct Case {
        const char* versionLine;  // empty: no VERSION key (read as 1.0)
        bool older;
    } cases[] = {{"", true}, {"VERSION\tFLOAT_T\t1.7", true}, {"VERSION\tFLOAT_T\t1.75", false}};
    for (const Case& c : cases) {
        ReportCapture cap;
        PM_PART* p = ReadText(WithLine(text, "VERSION", c.versionLine));
        EXPECT_TRUE(cap.reports.empty()) << c.versionLine;
        const _sli_style_1x60& b = p->components[0].buildRanges[0];
        if (c.older) {
            EXPECT_FLOAT_EQ(b.layerDepth, 0.25f);
            EXPECT_FLOAT_EQ(b.boundaryComp, 0.004f);
            // fspace[2] = 2.9 and fspace[3] = -3.7 truncate to 2 and -3.
            EXPECT_EQ(b.layersBottom, 2);
            EXPECT_EQ(b.layersTop, -3);
            EXPECT_EQ(b.addBoundaries, 4);
        } else {
            EXPECT_FLOAT_EQ(b.layerDepth, 0.05f);
            EXPECT_FLOAT_EQ(b.boundaryComp, 0.003f);
            EXPECT_EQ(b.addBoundaries, 0);
        }
        if (c.versionLine[0] == '\0') {
            EXPECT_EQ(p->version, 1.0f);
        }
        FreePart(p);
    }
}

TEST(PartFile, ComponentExtentsAreRoundedToFourDecimals) {
    std::string text = WithLine(SampleText("part.prt"), "COMP_EXTENTS_MAX_X_1", "COMP_EXTENTS_MAX_X_1\tFLOAT_T\t1.23456");
    text = WithLine(text, "COMP_EXTENTS_MIN_Y_1", "COMP_EXTENTS_MIN_Y_1\tFLOAT_T\t-0.00004");
    PM_PART* p = ReadText(text);
    EXPECT_FLOAT_EQ(p->components[0].extents[1], 1.2346f);
    // -0.00004 rounds to -0.0, which compares equal to 0.0.
    EXPECT_EQ(p->components[0].extents[2], 0.0f);
    FreePart(p);
    float e[6] = {0.00016f, -2.00004f, 0.0f, 7.0f, 123.45678f, -0.12344f};
    DoExtentsRoundOff(e);
    // 0.00016 × 10000 = 1.6 rounds to 2, giving 0.0002; -0.12344 gives -1234.4 → -1234 → -0.1234.
    EXPECT_FLOAT_EQ(e[0], 0.0002f);
    EXPECT_FLOAT_EQ(e[1], -2.0f);
    EXPECT_EQ(e[3], 7.0f);
    EXPECT_FLOAT_EQ(e[4], 123.4568f);
    EXPECT_FLOAT_EQ(e[5], -0.1234f);
}

TEST(PartFile, CountsBeyondWhatTheFileHoldsAreReportedAndCut) {
    std::string text = SampleText("part.prt");
    {
        ReportCapture cap;
        PM_PART* p = ReadText(WithLine(text, "RECOAT_RANGE_NUM_SWEEP_1", "RECOAT_RANGE_NUM_SWEEP_1\tSHORT_T\t9"));
        ASSERT_FALSE(cap.reports.empty());
        EXPECT_EQ(cap.reports[0].detail, "RECOAT_RANGE_NUM_SWEEP_1 = 9");
        EXPECT_EQ(p->recoatRanges[0].numSweeps, RC_MAX_SWEEPS);
        FreePart(p);
    }
    {
        ReportCapture cap;
        // The text has two entries, so NUM_COMPS is cut to 2. The missing keys are reported too,
        // which is why the reports are searched for the count message rather than taken first.
        PM_PART* p = ReadText("VERSION\tFLOAT_T\t1.8\nNUM_COMPS\tUINT_T\t4000000000\n");
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->components.size(), 2u);  // no more than the file's two entries
        bool seen = false;
        for (const REPORT& r : cap.reports) seen |= r.detail == "NUM_COMPS = 4000000000, more than the file holds";
        EXPECT_TRUE(seen);
        FreePart(p);
    }
}

TEST(PartFileBinary, CurrentVersionGivesItsComponentsRangesAndRecoats) {
    ReportCapture cap;
    BinaryPart f(1.8f);
    std::vector<uint8_t> b = f.Whole();
    PM_PART* p = ReadPartFileFromMemory(b.data(), b.size(), "old.prt");
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(cap.reports.empty());
    EXPECT_EQ(p->name, "old");
    EXPECT_EQ(p->units, "in");
    EXPECT_EQ(p->text, "notes");
    EXPECT_FLOAT_EQ(p->sliceResSF, 1000.0f);
    EXPECT_FLOAT_EQ(p->extents[1], 1.123456f);
    // Only the three bits set by a successful read are checked; other bits of the flag word are
    // not asserted.
    EXPECT_EQ(p->flags & (2 | 8 | 16), 2 | 8 | 16);
    ASSERT_NE(p->defaultRange, nullptr);
    EXPECT_EQ(p->defaultRange->name, "default");
    ASSERT_EQ(p->components.size(), 2u);
    EXPECT_EQ(p->components[0].name, "alpha");
    // The file's model type 7 is expected to come back as 1.
    EXPECT_EQ(p->components[0].modelType, 1);
    EXPECT_EQ(p->components[0].partType, 3);
    EXPECT_EQ(p->components[0].flags, 0x0A);
    EXPECT_EQ(p->components[0].sliceAxis, 2);
    ASSERT_EQ(p->components[0].buildRanges.size(), 2u);
    EXPECT_EQ(p->components[0].buildRanges[1].name, "a2");
    EXPECT_FLOAT_EQ(p->components[0].buildRanges[1].endZ, 3.0f);
    EXPECT_EQ(p->components[1].name, "beta");
    EXPECT_FLOAT_EQ(p->components[1].extents[5], 15.0f);
    ASSERT_EQ(p->recoatRanges.size(), 1u);
    EXPECT_EQ(p->recoatRanges[0].name, "standard");
    // The nine sweeps written by `Recoat` are cut to seven.
    EXPECT_EQ(p->recoatRanges[0].numSweeps, RC_MAX_SWEEPS);
    EXPECT_EQ(p->machineType, MACHINE_KB);
    // Shrink factors are not part of the binary form and stay 0.
    EXPECT_EQ(p->shrink[0], 0.0f);
    FreePart(p);
}

TEST(PartFileBinary, Version05ImagesAreShorter) {
    ReportCapture cap;
    BinaryPart f(0.5f);
    std::vector<uint8_t> b = f.Whole();
    PM_PART* p = ReadPartFileFromMemory(b.data(), b.size(), "v05");
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(cap.reports.empty());
    EXPECT_EQ(p->units, "in");
    EXPECT_EQ(p->sliceResSF, 1.0f);
    ASSERT_EQ(p->components.size(), 2u);
    EXPECT_EQ(p->components[1].name, "beta");
    // The 0.5 layout has no part-type word, so it stays 0.
    EXPECT_EQ(p->components[0].partType, 0);
    EXPECT_EQ(p->components[0].buildRanges.size(), 2u);
    EXPECT_EQ(p->recoatRanges.size(), 1u);
    FreePart(p);
}

TEST(PartFileBinary, OtherVersionsAndShortFilesGiveAnEmptyPart) {
    BinaryPart v17(1.7f);
    std::vector<uint8_t> whole = BinaryPart(1.8f).Whole();
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        int code;
        const char* detail;
    } cases[] = {
        {"version 1.7", v17.Whole(), ERR_PRT_VERSION, "1.70, current version 1.80\n"},
        {"three bytes", {1, 2, 3}, ERR_PRT_READ, "x.prt"},
        {"cut in a component", std::vector<uint8_t>(whole.begin(), whole.begin() + 1500), ERR_PRT_READ, "x.prt"},
        {"cut in the last recoat", std::vector<uint8_t>(whole.begin(), whole.end() - 1), ERR_PRT_READ, "x.prt"},
        {"header length beyond the file", {0, 0, 0, 0, 0x7F, 0xFF}, ERR_PRT_READ, "x.prt"},
    };
    for (const Case& c : cases) {
            ReportCapture cap;
        PM_PART* p = ReadPartFileFromMemory(c.bytes.data(), c.bytes.size(), "x.prt");
        ASSERT_NE(p, nullptr) << c.what;
        ASSERT_EQ(cap.Codes(), std::vector<int>{c.code}) << c.what;
        EXPECT_EQ(cap.reports[0].detail, c.detail) << c.what;
        // Every failure yields an empty part with no flags, not a null.
        EXPECT_TRUE(p->components.empty()) << c.what;
        EXPECT_EQ(p->flags, 0) << c.what;
        FreePart(p);
    }
}

// Every build-range field of the documented layout lands in its member, in both
// versions of the binary form (fields the 0.5 image lacks stay 0).
TEST(PartFileBinary, BuildRangeFieldsComeFromTheirDocumentedOffsets) {
    struct Field {
        const char* what;
        int off18, off05;  // -1: absent from that version
        bool i16;
        float (*get)(const _sli_style_1x60&);
    };
    const Field fields[] = {
        {"startZ", 36, 36, false, [](const _sli_style_1x60& b) { return b.startZ; }},
        {"thickness", 44, 44, false, [](const _sli_style_1x60& b) { return b.thickness; }},
        {"hatchType", 48, 48, true, [](const _sli_style_1x60& b) { return float(b.hatchType); }},
        {"numHatch", 50, 50, true, [](const _sli_style_1x60& b) { return float(b.numHatch); }},
        {"hang[0]", 52, 52, false, [](const _sli_style_1x60& b) { return b.hang[0]; }},
        {"hspace[3]", 80, 80, false, [](const _sli_style_1x60& b) { return b.hspace[3]; }},
        {"numFill", 86, 86, true, [](const _sli_style_1x60& b) { return float(b.numFill); }},
        {"fang[1]", 92, 92, false, [](const _sli_style_1x60& b) { return b.fang[1]; }},
        {"fspace[2]", 112, 112, false, [](const _sli_style_1x60& b) { return b.fspace[2]; }},
        {"lvVentsDrains", 126, 126, true, [](const _sli_style_1x60& b) { return float(b.lvVentsDrains); }},
        {"lvMinTsWidth", 128, 128, false, [](const _sli_style_1x60& b) { return b.lvMinTsWidth; }},
        {"lvZBond", 136, 136, false, [](const _sli_style_1x60& b) { return b.lvZBond; }},
        {"msa", 140, 140, false, [](const _sli_style_1x60& b) { return b.msa; }},
        {"nfdhOC", 172, 172, false, [](const _sli_style_1x60& b) { return b.nfdhOC; }},
        {"nfdfCD", 188, 188, false, [](const _sli_style_1x60& b) { return b.nfdfCD; }},
        {"flags", 192, 192, true, [](const _sli_style_1x60& b) { return float(b.flags); }},
        {"layersBottom", 194, 194, true, [](const _sli_style_1x60& b) { return float(b.layersBottom); }},
        {"zCalculate", 206, 206, true, [](const _sli_style_1x60& b) { return float(b.zCalculate); }},
        {"staggerOffset", 208, -1, false, [](const _sli_style_1x60& b) { return b.staggerOffset; }},
        {"layerDepth", 224, -1, false, [](const _sli_style_1x60& b) { return b.layerDepth; }},
        {"minNsWidth", 228, 208, false, [](const _sli_style_1x60& b) { return b.minNsWidth; }},
        {"minOvercure", 236, 216, false, [](const _sli_style_1x60& b) { return b.minOvercure; }},
        {"bmcompVal", 240, 220, false, [](const _sli_style_1x60& b) { return b.bmcompVal; }},
    };
    for (float version : {1.8f, 0.5f}) {
        BinaryPart f(version);
        f.Part("mm");
        size_t s = f.b.size();
        // The default range image starts zeroed. Each field below gets a value that encodes its
        // own offset: 16-bit fields the offset, floats the offset + 0.5. A field read from the
        // wrong place then shows a different number; startZ at 36 must read 36.5.
        f.Pad(f.v05 ? PRT_RANGE_IMAGE_05 : PRT_RANGE_IMAGE, s);
        for (const Field& fd : fields) {
            int off = f.v05 ? fd.off05 : fd.off18;
            if (off < 0) continue;
            // This part is used only for its big-endian encoders; its header bytes are cleared.
            BinaryPart v(version);  // encodes the value big-endian
            v.b.clear();
            if (fd.i16) v.U16(uint16_t(off));
            else v.F(float(off) + 0.5f);
            std::copy(v.b.begin(), v.b.end(), f.b.begin() + long(s) + off);
        }
        // The rest of the file holds the recoat record, an empty text and zero counts, so the
        // default range is the only one read.
        f.Recoat("r", 0);
        f.U16(0);  // no text
        f.U16(0);  // no components
        f.U16(0);  // no recoat ranges
        PM_PART* p = ReadBinaryPartFile(f.b.data(), f.b.size(), "fields.prt");
        ASSERT_NE(p, nullptr);
        ASSERT_NE(p->defaultRange, nullptr) << version;
        for (const Field& fd : fields) {
            int off = f.v05 ? fd.off05 : fd.off18;
            // Fields absent from this version's layout are expected to stay 0.
            float want = off < 0 ? 0.0f : fd.i16 ? float(off) : float(off) + 0.5f;
            EXPECT_EQ(fd.get(*p->defaultRange), want) << fd.what << " in version " << version;
        }
        FreePart(p);
    }
}
