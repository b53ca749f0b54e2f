// Tests of the BFF reader, the attribute table and sets, and the BFF writer.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "formats/testing/writebff.h"
#include "formats/byteorder.h"
#include "formats/tests/test_sliced_reports.h"
#include "base/units.h"

namespace {

// A small build file: part section with extents and TOMILS, one layer, blocks.
struct BffFile {
    // Memory writer the helpers append to, and the attribute set they fill before each
    // WriteBFFAttribs.
    BFF_FD* fd;
    ATTRIBUTE* set;
    // The header is written at construction, so every file this builds starts with it; version
    // lets a test write a version other than BFF_VERSION.
    explicit BffFile(int bigEndian = 0, int version = BFF_VERSION) {
        fd = OpenBFFMemoryWriter(bigEndian);
        set = AllocAttribArray();
        WriteBFFHeader(fd, "test build file\r\n", version);
    }
    // Frees the set and closes the writer. Tests copy the bytes out through Bytes() before this
    // runs.
    ~BffFile() {
        FreeAttribArray(set);
        CloseBFF(fd);
    }
    void F(const char* name, float v) { SetAttribValue(set, AttribId(name), &v); }
    // Part section with the given TOMILS and extents 1..6.
    size_t Part(float tomils) {
        // A part section's value is not written, so 0 is passed only to fill the argument.
        WriteBFFSectionType(fd, BFF_SEC_PART, 0);
        size_t at = fd->out.size();
        F("TOMILS", tomils);
        const char* ext[6] = {"PMINX", "PMAXX", "PMINY", "PMAXY", "PMINZ", "PMAXZ"};
        for (int i = 0; i < 6; i++) F(ext[i], float(i + 1));
        WriteBFFAttribs(fd, set);
        // Clears the set so its values are not written again with the next section's attributes.
        ClearAttribArray(set);
        return at;  // where the attribute block starts
    }
    void Layer(float z) {
        WriteBFFSectionType(fd, BFF_SEC_LAYER, z);
        F("LTHICK", 0.1f);
        WriteBFFAttribs(fd, set);
        ClearAttribArray(set);
    }
    void Block(int code, int flag, std::vector<float> v) { WriteBFFBlock(fd, code, flag, v.data(), int(v.size())); }
    // Section type and a hand-made attribute block (length, count, records, checksum).
    void RawAttribs(int type, float value, const std::vector<uint8_t>& records, int count, int sumOffset = 0) {
        // The length and count are written low byte first whatever the writer's order, so use this
        // only with the default little-endian BffFile. A non-zero sumOffset spoils the checksum
        // byte on purpose.
        WriteBFFSectionType(fd, type, value);
        uint8_t sum = 0;
        for (uint8_t b : records) sum = uint8_t(sum + b);
        uint16_t len = uint16_t(records.size() + 3);
        fd->out.insert(fd->out.end(), {uint8_t(len), uint8_t(len >> 8), uint8_t(count), uint8_t(count >> 8)});
        fd->out.insert(fd->out.end(), records.begin(), records.end());
        fd->out.push_back(uint8_t(sum + sumOffset));
    }
    std::vector<uint8_t> Bytes() const { return fd->out; }
};

// Returns the object even when loading fails, so every caller frees it. "t.bff" is the name that
// appears in report details.
BFF_OBJ* Load(const std::vector<uint8_t>& b, int* result) {
    BFF_OBJ* o = NewBFFObj();
    *result = LoadBFFFromMemory(b.data(), b.size(), o, nullptr, "t.bff");
    return o;
}

// Same layout as a float record from WriteBFFAttribs: id, length 4, little-endian float.
std::vector<uint8_t> FloatRecord(int id, float v) {
    uint8_t le[4];
    PutLEFloat(le, v);
    return {uint8_t(id), 4, le[0], le[1], le[2], le[3]};
}

// Keeps the unit tables as they were: BFF loads switch them.
struct UnitsGuard {
    // Captures the active table and default unit when the guard is made. The destructor selects
    // the table again by its first entry's name and restores the default.
    const UNIT_ENTRY* table = unitTbl;
    int def = defaultUnit;
    ~UnitsGuard() {
        SetUnitTbl(table[0].name);
        defaultUnit = def;
    }
};

}  // namespace

TEST(BFFAttributes, TableIsSequentialWithItsNamesTypesAndSections) {
    EXPECT_EQ(VerifyAttribTable(), 0);
    // Each entry's id must equal its index in the table.
    for (int i = 0; i < ATTRIB_COUNT; i++) EXPECT_EQ(AttribTbl[i].id, i);
    struct Case {
        int id;
        const char* name;
        int type;
        uint32_t sections;
    } cases[] = {
        {0, "SKIP", ATTR_SKIP, 0},           {1, "TOMILS", ATTR_FLOAT, 0x1E0000},
        {2, "UNAME", ATTR_STRING, 0x100000}, {16, "NCOMPS", ATTR_SHORT, 0x100000},
        {23, "NPCOPY", ATTR_SHORT, 0x100000}, {24, "PROT0", ATTR_FLOAT, 0x100000},
        {83, "PYOFF9", ATTR_FLOAT, 0x100000}, {84, "CNAME", ATTR_STRING, 0xA0000},
        {92, "NCCOPY", ATTR_SHORT, 0xA0000},  {93, "CROT0", ATTR_FLOAT, 0xA0000},
        {152, "CYOFF9", ATTR_FLOAT, 0xA0000}, {153, "LTHICK", ATTR_FLOAT, 0x40000},
        {159, "NSWEEPS", ATTR_SHORT, 0x40000}, {160, "STVEL1", ATTR_FLOAT, 0x40000},
        {201, "PSDELAY7", ATTR_FLOAT, 0x40000}, {202, "NUMH", ATTR_SHORT, 0x20000},
        {226, "HPROPDIR", ATTR_CHAR, 0x20000}, {227, "PREDIPDELAY", ATTR_FLOAT, 0x40000},
    };
    for (const Case& c : cases) {
        EXPECT_STREQ(AttribTbl[c.id].name, c.name);
        EXPECT_EQ(AttribTbl[c.id].type, c.type) << c.name;
        EXPECT_EQ(AttribTbl[c.id].sections, c.sections) << c.name;
        EXPECT_EQ(AttribId(c.name), c.id);
    }
    EXPECT_EQ(AttribId("NOSUCH"), -1);
}

TEST(BFFAttributes, SetsStoreCopyAndClearValues) {
    ATTRIBUTE* set = AllocAttribArray();
    ASSERT_NE(set, nullptr);
    float f = 2.5f;
    EXPECT_EQ(SetAttribValue(set, AttribId("ZWAIT"), &f), 0);
    EXPECT_EQ(SetAttribValue(set, AttribId("TITLE"), std::string(100, 'x').c_str()), 0);
    // An id of ATTRIB_COUNT is one past the table's end and is rejected with 1.
    EXPECT_EQ(SetAttribValue(set, ATTRIB_COUNT, &f), 1);
    EXPECT_TRUE(AttribPresent(set, AttribId("ZWAIT")));
    EXPECT_FALSE(AttribPresent(set, AttribId("ZDIP")));
    char out[ATTR_STRING_MAX + 1];
    ASSERT_NE(GetAttribValue(set, AttribId("TITLE"), out), nullptr);
    EXPECT_EQ(std::string(out), std::string(80, 'x'));  // cut to the longest string
    EXPECT_EQ(AttribFloat(set, AttribId("ZWAIT")), 2.5f);
    EXPECT_EQ(GetAttribValue(set, -1, nullptr), nullptr);
    EXPECT_EQ(GetAttribValue(set, ATTRIB_COUNT, nullptr), nullptr);
    ClearAttribArray(set);
    EXPECT_FALSE(AttribPresent(set, AttribId("ZWAIT")));
    // A cleared attribute reads back as 0.
    EXPECT_EQ(AttribFloat(set, AttribId("ZWAIT")), 0.0f);
    FreeAttribArray(set);
    // Freeing a null set must be accepted.
    FreeAttribArray(nullptr);
}

TEST(BFFBlockNames, NamesCodesAndTheSLITranslation) {
    EXPECT_EQ(GetBFFBlockCode(3), 2);  // "NFUB"
    EXPECT_EQ(GetBFFBlockCode(2), 10);  // "LH"
    EXPECT_EQ(GetBFFBlockCode(0), 0);
    // Codes 0 and below come back unchanged; 23 is past the known codes and gives -1.
    EXPECT_EQ(GetBFFBlockCode(-5), -5);
    EXPECT_EQ(GetBFFBlockCode(23), -1);
    EXPECT_EQ(GetBFFBlockCodeFromName("FDF"), 18);
    EXPECT_EQ(GetBFFBlockCodeFromName("XX"), -1);
    char name[8];
    GetBFFBlockName(4, name);
    EXPECT_STREQ(name, "FUB");
    GetBFFBlockName(99, name);
    EXPECT_STREQ(name, "");
}

TEST(BFFRead, SampleGivesItsBlocksLayersExtentsAndUnits) {
    UnitsGuard units;
    ReportCapture cap;
    BFF_OBJ* o = NewBFFObj();
    ASSERT_EQ(LoadBFFObj(SamplePath("tube").c_str(), o, nullptr), 0);  // ".bff" is added
    EXPECT_TRUE(cap.reports.empty());
    EXPECT_EQ(o->layerCount, 20);
    ASSERT_EQ(o->entryCount(), 45);  // the LASER text block and 44 vector blocks
    EXPECT_EQ(o->entries[0].code, 21);
    EXPECT_EQ(o->entries[0].count, 0);
    EXPECT_EQ(o->entries[1].code, GetBFFBlockCodeFromName("LB"));
    EXPECT_EQ(o->entries[1].count, 256);
    EXPECT_FLOAT_EQ(o->entries[1].z, 0.05f);
    EXPECT_EQ(o->entries[1].number, 1);
    // This block carries the flag, so its code has BFF_FLAGGED ORed into it.
    EXPECT_EQ(o->entries[3].code, GetBFFBlockCodeFromName("FDB") | BFF_FLAGGED);
    EXPECT_FLOAT_EQ(o->entries.back().z, 1.0f);
    EXPECT_STREQ(o->head.units, "in");
    EXPECT_STREQ(unitTbl[0].name, "in");
    const EXTENTS& e = o->head.extents;
    EXPECT_EQ(e.xmin, 0.0f);
    EXPECT_EQ(e.xmax, 2.0f);
    EXPECT_FLOAT_EQ(e.zmin, 0.05f);
    EXPECT_FLOAT_EQ(e.zmax, 1.0f);
    EXPECT_EQ(o->sel.marks.size(), 45u);
    FreeBFFObj(o);
}

TEST(BFFRead, TomilsChoosesTheUnits) {
    UnitsGuard units;
    struct Case {
        float tomils;
        const char* units;
    } cases[] = {{1000.0f, "in"}, {39.37f, "mm"}, {100.0f, "mm"}};
    // Each case builds a fresh file whose only section is the part. Extents come from Part's
    // values: PMINX 1 gives xmin 1, and PMAXZ 6 gives zmax 6.
    for (const Case& c : cases) {
        BffFile f;
        f.Part(c.tomils);
        int r;
        BFF_OBJ* o = Load(f.Bytes(), &r);
        EXPECT_EQ(r, 0);
        EXPECT_STREQ(o->head.units, c.units);
        EXPECT_STREQ(unitTbl[0].name, c.units);
        EXPECT_EQ(o->head.extents.xmin, 1.0f);
        EXPECT_EQ(o->head.extents.zmax, 6.0f);
        FreeBFFObj(o);
    }
}

TEST(BFFRead, OtherVersionIsReportedAndStillLoaded) {
    ReportCapture cap;
    // Version 303 is shown as "3.03" in the report; the load still succeeds and keeps the block.
    BffFile f(0, 303);
    f.Layer(0.5f);
    f.Block(1, 0, {1, 2, 3, 4});
    int r;
    BFF_OBJ* o = Load(f.Bytes(), &r);
    EXPECT_EQ(r, 0);
    ASSERT_EQ(cap.Codes(), std::vector<int>{ERR_BFF_VERSION});
    EXPECT_EQ(cap.reports[0].detail, "file = 3.03, program = 3.04");
    EXPECT_EQ(o->entryCount(), 1);
    FreeBFFObj(o);
}

TEST(BFFRead, BigEndianWriterGivesTheSameObject) {
    std::vector<uint8_t> files[2];
    for (int be = 0; be < 2; be++) {
        BffFile f(be);
        f.Part(1000.0f);
        WriteBFFSectionType(f.fd, BFF_SEC_COMPONENT, 513);
        // 258 and 513 each have two different bytes. Read in the wrong order, 513 (0x0201) would
        // become 258 (0x0102), so a mistaken swap would change the expected number.
        int16_t cnum = 258;
        SetAttribValue(f.set, AttribId("CNUM"), &cnum);
        WriteBFFAttribs(f.fd, f.set);
        f.Layer(0.25f);
        f.Block(5, 1, {1.5f, -2.0f, 3.0f, 4.0f});
        files[be] = f.Bytes();
    }
    // The two writers must differ in their bytes yet load into the same object. Floats are
    // identical in both files; only the integer fields differ.
    EXPECT_NE(files[0], files[1]);
    UnitsGuard units;
    BFF_OBJ* o[2];
    for (int be = 0; be < 2; be++) {
        ReportCapture cap;
        int r;
        o[be] = Load(files[be], &r);
        EXPECT_EQ(r, 0);
        EXPECT_TRUE(cap.reports.empty()) << be;
        ASSERT_EQ(o[be]->entryCount(), 1);
        // The entry's number is the component section's value, 513.
        EXPECT_EQ(o[be]->entries[0].number, 513);
        EXPECT_EQ(o[be]->entries[0].code, 5 | BFF_FLAGGED);
        EXPECT_EQ(o[be]->entries[0].data, std::vector<float>({1.5f, -2.0f, 3.0f, 4.0f}));
    }
    FreeBFFObj(o[0]);
    FreeBFFObj(o[1]);
}

TEST(BFFRead, AttributeChecksumOffByOneIsReportedAndItsValuesAreNotStored) {
    UnitsGuard units;
    ReportCapture cap;
    BffFile f;
    size_t at = f.Part(1000.0f);
    std::vector<uint8_t> b = f.Bytes();
    // at is where the length field sits, read little-endian. The checksum is the block's last
    // byte: 2 length bytes, then len bytes ending with the checksum.
    size_t len = size_t(b[at] | (b[at + 1] << 8));
    uint8_t stored = b[at + 2 + len - 1];
    b[at + 2 + len - 1] = uint8_t(stored + 1);
    int r;
    BFF_OBJ* o = Load(b, &r);
    EXPECT_EQ(r, 0);
    ASSERT_EQ(cap.Codes(), std::vector<int>{ERR_BFF_ATTRSUM});
    EXPECT_EQ(cap.reports[0].detail, "file = " + std::to_string(uint8_t(stored + 1)) +
                                         ", computed = " + std::to_string(stored));
    // Because no value of the block is stored, PMAXX stays 0 and the discarded TOMILS leaves the
    // units at "mm".
    EXPECT_EQ(o->head.extents.xmax, 0.0f);
    EXPECT_STREQ(o->head.units, "mm");
    FreeBFFObj(o);
}

// Attribute blocks with one bad record: the problem is reported, the other records of
// the block are still stored.
TEST(BFFRead, BadAttributeRecordsAreReportedAndPassedOver) {
    const int pmaxx = AttribId("PMAXX");
    // Each case puts its bad record first, then a good PMAXX record and a SKIP record, with count
    // 3. An xmax of 7 shows that reading went on past the bad record.
    std::vector<uint8_t> good = FloatRecord(pmaxx, 7.0f);
    struct Case {
        const char* what;
        std::vector<uint8_t> bad;
        int code;
        const char* detail;
    } cases[] = {
        {"unknown id", {250, 1, 9}, ERR_BFF_ATTRID, "id = 250 [228]"},
        {"float of two bytes", {17, 2, 0, 0}, ERR_BFF_ATTRLEN, "id = 17, filelen = 2, type len=4"},
        {"string length off", {3, 4, 5, 'a', 'b', 'c'}, ERR_BFF_ATTRLEN, "id = 3, filelen = 4, type len=6"},
        {"string too long", [] {
             // 81 characters with count byte 81 and length byte 82. This is longer than the 80
             // characters a set keeps (see the TITLE case above).
             std::vector<uint8_t> s = {3, 82, 81};
             s.insert(s.end(), 81, 'x');
             return s;
         }(), ERR_BFF_ATTRLEN, "id = 3, filelen = 82, type len=82"},
    };
    for (const Case& c : cases) {
        UnitsGuard units;
        ReportCapture cap;
        BffFile f;
        std::vector<uint8_t> recs = c.bad;
        recs.insert(recs.end(), good.begin(), good.end());
        recs.insert(recs.end(), {0, 1, 0});  // a SKIP record
        f.RawAttribs(BFF_SEC_PART, 0, recs, 3);
        int r;
        BFF_OBJ* o = Load(f.Bytes(), &r);
        EXPECT_EQ(r, 0) << c.what;
        ASSERT_EQ(cap.Codes(), std::vector<int>{c.code}) << c.what;
        EXPECT_EQ(cap.reports[0].detail, c.detail) << c.what;
        EXPECT_EQ(o->head.extents.xmax, 7.0f) << c.what;
        FreeBFFObj(o);
    }
}

TEST(BFFRead, AttributeBlocksThatCannotBeReadAreReported) {
    struct Case {
        const char* what;
        std::vector<uint8_t> tail;  // after a layer section's type and z
        int code;
    } cases[] = {
        {"longer than the buffer", {0x01, 0x10, 0, 0}, ERR_BFF_ATTRSIZE},
        {"cut short", {0x10, 0x00, 1, 0, 5}, ERR_BFF_DATA1},
        {"length field cut", {0x10}, ERR_BFF_DATA1},
        {"too short for count and checksum", {0x02, 0x00, 0, 0}, ERR_BFF_DATA1},
        {"record running past the block", {0x06, 0x00, 1, 0, 17, 9, 1, 27}, ERR_BFF_ATTRLEN},
    };
    for (const Case& c : cases) {
        ReportCapture cap;
        BffFile f;
        f.Block(1, 0, {1, 2, 3, 4});
        WriteBFFSectionType(f.fd, BFF_SEC_LAYER, 2.0f);
        std::vector<uint8_t> b = f.Bytes();
        b.insert(b.end(), c.tail.begin(), c.tail.end());
        int r;
        BFF_OBJ* o = Load(b, &r);
        EXPECT_EQ(r, 0) << c.what;
        // In every case the block written before the layer survives and the load succeeds.
        EXPECT_EQ(o->entryCount(), 1) << c.what;
        EXPECT_EQ(cap.Codes(), std::vector<int>{c.code}) << c.what;
        FreeBFFObj(o);
    }
}

TEST(BFFRead, PropagationDirectionDefaultsToOneWithoutBeingPresent) {
    BFF_FD* w = OpenBFFMemoryWriter(0);
    WriteBFFHeader(w, "h", BFF_VERSION);
    // Type-3 section with value 4, followed by an attribute block of length 0.
    WriteBFFSectionType(w, BFF_SEC_3, 4);
    ATTRIBUTE* set = AllocAttribArray();
    WriteBFFAttribs(w, set);  // no attributes: length 0
    std::vector<uint8_t> b = w->out;
    CloseBFF(w);

    BFF_FD* fd = OpenBFFMemory(b.data(), b.size());
    std::string text;
    EXPECT_EQ(ReadBFFHeader(fd, &text), 0);
    EXPECT_EQ(text, "h");
    float value;
    EXPECT_EQ(ReadBFFSectionType(fd, &value), BFF_SEC_3);
    EXPECT_EQ(value, 4.0f);
    // This test drives the low-level reader directly, section by section, rather than through a
    // load.
    EXPECT_EQ(ReadBFFAttribs(fd, set), 0);
    const int id = AttribId("HPROPDIR");
    EXPECT_FALSE(AttribPresent(set, id));
    char v = 0;
    GetAttribValue(set, id, &v);
    // Although HPROPDIR is absent, reading it still gives 1.
    EXPECT_EQ(v, 1);
    // No end section was written; the end of the data reads as BFF_END_SECTION.
    EXPECT_EQ(ReadBFFSectionType(fd, &value), BFF_END_SECTION);
    CloseBFF(fd);
    FreeAttribArray(set);
}

TEST(BFFRead, BlocksKeepTheirFlagZNumberAndChecksumMismatchesAreReported) {
    ReportCapture cap;
    BffFile f;
    WriteBFFSectionType(f.fd, BFF_SEC_COMPONENT, 3);
    WriteBFFAttribs(f.fd, f.set);
    f.Layer(1.25f);
    f.Block(4, 1, {1, 2, 3, 4});
    f.Block(10, 0, {5, 6, 7, 8, 9, 10, 11, 12});
    // The last four bytes are the second block's checksum. Flipping bit 0 makes the file value the
    // computed value XOR 1.
    size_t sumAt = f.Bytes().size() - 4;
    std::vector<uint8_t> b = f.Bytes();  // no end section: the data's end ends the sections
    b[sumAt] ^= 1;
    int r;
    BFF_OBJ* o = Load(b, &r);
    EXPECT_EQ(r, 0);
    ASSERT_EQ(o->entryCount(), 2);
    // 0x8004 is code 4 with the flag bit. Its number comes from the component section (3) and its
    // z from the layer (1.25).
    EXPECT_EQ(o->entries[0].code, 0x8004);
    EXPECT_EQ(o->entries[0].number, 3);
    EXPECT_EQ(o->entries[0].z, 1.25f);
    EXPECT_EQ(o->entries[1].code, 10);
    EXPECT_EQ(o->entries[1].count, 8);
    EXPECT_EQ(o->entries[1].data[7], 12.0f);  // kept although its checksum is off
    ASSERT_EQ(cap.Codes(), std::vector<int>{ERR_BFF_DATASUM});
    uint32_t good = BFFDataChecksum(o->entries[1].data.data(), 8, false);
    char expect[96];
    // The reported offset equals the file's size, because the bad checksum is the last field in
    // the file.
    snprintf(expect, sizeof expect, "file = 0x%lx, comp = 0x%lx, offset = %ld", (unsigned long)(good ^ 1),
             (unsigned long)good, long(b.size()));
    EXPECT_EQ(cap.reports[0].detail, expect);
    FreeBFFObj(o);
}

TEST(BFFRead, BlockLongerThanTheFileEndsTheSections) {
    ReportCapture cap;
    BffFile f;
    f.Block(1, 0, {1, 2, 3, 4});
    std::vector<uint8_t> b = f.Bytes();
    // Appended block: type 4 (written 4 0), code 2, flag 0, count 0x7FFFFFFF, then four zero
    // bytes. That count is far beyond what remains, so the block cannot be read.
    b.insert(b.end(), {4, 0, 2, 0, 0xFF, 0xFF, 0xFF, 0x7F, 0, 0, 0, 0});
    int r;
    BFF_OBJ* o = Load(b, &r);
    EXPECT_EQ(r, 0);
    EXPECT_EQ(o->entryCount(), 1);
    EXPECT_EQ(cap.Codes(), std::vector<int>{ERR_BFF_DATA2});
    FreeBFFObj(o);
}

TEST(BFFRead, UnexpectedSectionTypeStopsTheReading) {
    BffFile f;
    f.Block(1, 0, {1, 2, 3, 4});
    // Section type 9 is not a known type. Reading stops there, so the block after it is never
    // read, yet the load still returns 0.
    WriteBFFSectionType(f.fd, 9, 0);
    f.Block(1, 0, {1, 2, 3, 4});
    ReportCapture cap;
    int r;
    BFF_OBJ* o = Load(f.Bytes(), &r);
    ASSERT_EQ(cap.Codes(), std::vector<int>{ERR_BFF_SECTION});
    EXPECT_EQ(cap.reports[0].detail.rfind("t.bff: section type 9 at byte ", 0), 0u) << cap.reports[0].detail;
    EXPECT_EQ(r, 0);
    EXPECT_EQ(o->entryCount(), 1);
    FreeBFFObj(o);
}

TEST(BFFRead, FileWithoutHeaderFailsTheLoad) {
    struct Case {
        std::string bytes;
        const char* detail;
    } cases[] = {{"", "empty file"},
                 {"no header end here", "no end of header"},
                 {"text\x1a\xff\x01\x02", "byte order mark or version missing"}};
    for (const Case& c : cases) {
        ReportCapture cap;
        int r;
        BFF_OBJ* o = Load(std::vector<uint8_t>(c.bytes.begin(), c.bytes.end()), &r);
        // A bad header, unlike the section errors above, fails the whole load with 1.
        EXPECT_EQ(r, 1);
        ASSERT_EQ(cap.Codes(), std::vector<int>{ERR_BFF_HEADER});
        EXPECT_EQ(cap.reports[0].detail, c.detail);
        FreeBFFObj(o);
    }
}

TEST(BFFRead, NonFiniteCoordinatesRefuseTheFileNamingTheLayer) {
    UnitsGuard units;
    const float nan = std::nanf(""), inf = INFINITY;
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        const char* detail;
    };
    std::vector<Case> cases;
    {
        BffFile f;
        f.Part(1000.0f);
        f.Layer(0.1f);
        f.Block(1, 0, {0, 0, 1, 1});
        f.Layer(0.2f);
        // The NaN sits in the second layer's block; the report names layer 2 by its 1-based
        // number.
        f.Block(1, 0, {0, 0, nan, 1});
        cases.push_back({"nan vector", f.Bytes(), "t.bff, vector data of layer 2"});
    }
    {
        BffFile f;
        f.Part(1000.0f);
        f.Layer(0.1f);
        f.Layer(inf);
        cases.push_back({"infinite z", f.Bytes(), "t.bff, z of layer 2"});
    }
    {
        BffFile f;
        WriteBFFSectionType(f.fd, BFF_SEC_PART, 0);
        // A part extent attribute is also checked; here it is negative infinity.
        f.F("PMAXY", -inf);
        WriteBFFAttribs(f.fd, f.set);
        cases.push_back({"infinite part extent", f.Bytes(), "t.bff, part extent PMAXY"});
    }
    for (const Case& c : cases) {
        ReportCapture cap;
        int r;
        BFF_OBJ* o = Load(c.bytes, &r);
        EXPECT_EQ(r, 1) << c.what;
        ASSERT_EQ(cap.Codes(), std::vector<int>{ERR_BFF_NONFINITE}) << c.what;
        EXPECT_EQ(cap.reports[0].detail, c.detail);
        FreeBFFObj(o);
    }
}

TEST(BFFOpen, FailuresAreReportedWithTheirCodes) {
    ReportCapture cap;
    // Mode 2 is refused. Mode 0 opens a missing file for reading, and mode 1 writes into a missing
    // directory. The details show ".bff" appended to each name.
    EXPECT_EQ(OpenBFF(OutPath("x").c_str(), 2), nullptr);
    EXPECT_EQ(OpenBFF(OutPath("missing").c_str(), 0), nullptr);
    EXPECT_EQ(OpenBFF(OutPath("no/dir/x").c_str(), 1), nullptr);
    ASSERT_EQ(cap.Codes(), std::vector<int>({ERR_BFF_MODE, ERR_BFF_OPENREAD, ERR_BFF_OPENWRITE}));
    EXPECT_EQ(cap.reports[1].detail, OutPath("missing") + ".bff: No such file or directory");
    EXPECT_EQ(cap.reports[2].detail, OutPath("no/dir/x") + ".bff: No such file or directory");

    // Loading says it once, through the open.
    cap.reports.clear();
    BFF_OBJ* o = NewBFFObj();
    // The failure is reported once, by the open, and not again by the load.
    EXPECT_EQ(LoadBFFObj(OutPath("missing").c_str(), o, nullptr), 1);
    EXPECT_EQ(cap.Codes(), std::vector<int>{ERR_BFF_OPENREAD});
    FreeBFFObj(o);
}

TEST(BFFWrite, FileWrittenByNameReadsBack) {
    UnitsGuard units;
    BFF_FD* w = OpenBFF(OutPath("written").c_str(), 1);
    ASSERT_NE(w, nullptr);
    WriteBFFHeader(w, "by name", BFF_VERSION);
    WriteBFFSectionType(w, BFF_SEC_LAYER, 0.5f);
    ATTRIBUTE* set = AllocAttribArray();
    WriteBFFAttribs(w, set);
    const char text[] = "laser text";
    // The text block's count is its byte length without the terminator. Block 22 holds four
    // floats.
    WriteBFFBlock(w, 21, 0, text, int(sizeof text - 1));
    const float v[4] = {1, 2, 3, 4};
    WriteBFFBlock(w, 22, 0, v, 4);
    WriteBFFEnd(w);
    EXPECT_EQ(CloseBFF(w), 0);
    FreeAttribArray(set);

    ReportCapture cap;
    BFF_OBJ* o = NewBFFObj();
    // The writer's open added ".bff", so that is the name read back here.
    EXPECT_EQ(LoadBFFObj(OutPath("written.bff").c_str(), o, nullptr), 0);
    EXPECT_TRUE(cap.reports.empty());
    ASSERT_EQ(o->entryCount(), 2);
    EXPECT_EQ(o->entries[1].code, 22);
    // The float block takes its z from the layer section written before it.
    EXPECT_EQ(o->entries[1].z, 0.5f);
    EXPECT_EQ(o->layerCount, 1);
    FreeBFFObj(o);
}

TEST(BFFRead, CancelEndsTheLoadAsAFailure) {
    std::vector<uint8_t> f = ReadBytes(SamplePath("tube.bff"));
    UnitsGuard units;
    FakeProgress progress;
    progress.cancel = true;
    BFF_OBJ* o = NewBFFObj();
    // With cancel already set, the load fails and no entries are kept. The dialog title still
    // names the file.
    EXPECT_NE(LoadBFFFromMemory(f.data(), f.size(), o, progress.Parent(), "tube.bff"), 0);
    EXPECT_EQ(progress.title, "Reading tube.bff");
    EXPECT_EQ(o->entryCount(), 0);
    FreeBFFObj(o);
}
