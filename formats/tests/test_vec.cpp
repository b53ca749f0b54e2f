// Tests of the VEC reader.
#include <gtest/gtest.h>

#include "formats/byteorder.h"
#include "formats/sli.h"
#include "formats/tests/test_sliced_reports.h"
#include "formats/vec.h"

namespace {

// Makes a new VEC object and loads the bytes into it under the name "t.v", so any report detail
// begins with "t.v". The object is returned even when the load fails, and each test frees it.
VEC_OBJ* Load(const std::vector<uint8_t>& b, int* result) {
    VEC_OBJ* o = NewVECObj();
    *result = LoadVECFromMemory(b.data(), b.size(), o, nullptr, "t.v");
    return o;
}

}  // namespace

TEST(VECCodes, TranslationToSLICodes) {
    // Pairs of VEC code and expected SLI code. For example, {4, 14} fixes the value the reader
    // gives for a FUF record, and {0, 0} and {1, 0} show that both codes read as layer records.
    const int expect[14][2] = {{0, 0}, {1, 0}, {2, 1},  {3, 2},  {4, 14},  {5, 3},   {6, 5},
                               {7, 11}, {8, 6}, {9, 7}, {10, 8}, {11, 12}, {12, 9}, {13, 13}};
    for (const auto& e : expect) EXPECT_EQ(mapVECtoSLI(e[0]), e[1]) << e[0];
    // A code past the table comes back unchanged.
    EXPECT_EQ(mapVECtoSLI(200), 200);
}

TEST(VECRead, SampleGivesTheSameBlocksAsTheSLISample) {
    ReportCapture cap;
    VEC_OBJ* v = NewVECObj();
    SLI_OBJ* s = NewSLIObj();
    // LoadVECObj appends ".v" because the name does not end in ".vec".
    ASSERT_EQ(LoadVECObj(SamplePath("tube").c_str(), v, nullptr), 0);  // ".v" is added
    ASSERT_EQ(LoadSLIObj(SamplePath("tube.sli").c_str(), s, nullptr), 0);
    EXPECT_TRUE(cap.reports.empty());
    EXPECT_EQ(v->layerCount, 20);
    ASSERT_EQ(v->entryCount(), s->entryCount());
    for (size_t i = 0; i < v->entries.size(); i++) {
        EXPECT_EQ(v->entries[i].type, s->entries[i].type) << i;
        EXPECT_EQ(v->entries[i].layer, s->entries[i].layer) << i;
        EXPECT_EQ(v->entries[i].data, s->entries[i].data) << i;
        // count is the number of 16-bit values, four per vector.
        EXPECT_EQ(v->entries[i].count, int(v->entries[i].data.size())) << i;
        EXPECT_EQ(v->entries[i].mergeSet, 1) << i;
    }
    EXPECT_EQ(v->head.extents.xmax, s->head.extents.xmax);
    // The z range comes from the layer numbers of the border entries, so the sample's z limits are
    // fixed here rather than compared with the SLI object.
    EXPECT_EQ(v->head.extents.zmin, 50.0f);
    EXPECT_EQ(v->zHigh, 1000.0f);
    FreeVECObj(v);
    FreeSLIObj(s);
}

TEST(VECRead, RecordsTakeTheLayerOfTheLastLayerRecordAndTheirCodeTranslated) {
    std::vector<uint8_t> f;
    PutVECToken(&f);
    const uint16_t three[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    // Layer record 40. Every vector record read after it takes this layer.
    PutVECRecord(&f, 1, 0, 40, nullptr, 0);
    // Three vectors give 12 values. Merge set 2 is kept, but layer 999 is replaced by 40.
    PutVECRecord(&f, 4, 2, 999, three, 3);    // FUF, its own layer field ignored
    PutVECRecord(&f, 19, 0, 40, three, 1);    // not a vector code: dropped
    PutVECRecord(&f, 200, 0, 40, three, 2);   // beyond the mask's codes: passed over
    // Two vectors of values 5..12. Read as x,y pairs they give x 5,7,9,11 and y 6,8,10,12, hence
    // the extents below.
    PutVECRecord(&f, 5, 3, 0, three + 4, 2);  // NFUB
    int r;
    VEC_OBJ* o = Load(f, &r);
    ASSERT_EQ(r, 0);
    // Only the first record is a layer record.
    EXPECT_EQ(o->layerCount, 1);
    ASSERT_EQ(o->entryCount(), 2);
    EXPECT_EQ(o->entries[0].type, SLI_FUF);
    EXPECT_EQ(o->entries[0].layer, 40);
    EXPECT_EQ(o->entries[0].mergeSet, 2);
    EXPECT_EQ(o->entries[0].count, 12);
    EXPECT_EQ(o->entries[0].data, std::vector<uint16_t>(three, three + 12));
    EXPECT_EQ(o->entries[1].type, SLI_NFUB);
    EXPECT_EQ(o->entries[1].layer, 40);
    // Bounds from the one border entry (NFUB).
    EXPECT_EQ(o->head.extents.xmin, 5.0f);
    EXPECT_EQ(o->head.extents.xmax, 11.0f);
    EXPECT_EQ(o->head.extents.ymax, 12.0f);
    // zmin is the border entry's layer, 40.
    EXPECT_EQ(o->head.extents.zmin, 40.0f);
    FreeVECObj(o);
}

TEST(VECRead, HeaderProblemsFailTheLoadWithTheirReport) {
    struct Case {
        std::vector<uint8_t> bytes;
        int code;
    } cases[] = {
        {{}, ERR_VEC_TOKEN},
        {{1, 1, 0, 0, 0, 0, 0, 0}, ERR_VEC_NOTVEC},
    };
    for (const Case& c : cases) {
        ReportCapture cap;
        int r;
        VEC_OBJ* o = Load(c.bytes, &r);
        EXPECT_EQ(r, 1);
        EXPECT_EQ(cap.Codes(), std::vector<int>{c.code});
        if (!cap.reports.empty()) {
            // The detail starts with the name passed to the load.
            EXPECT_EQ(cap.reports[0].detail.rfind("t.v", 0), 0u);
        }
        FreeVECObj(o);
    }
}

// A record cut short ends the load; what came before stays and the load succeeds.
TEST(VECRead, RecordsCutShortEndTheLoadWithAWarning) {
    // Token (1 byte), layer record (8 bytes) and one-vector record (16 bytes), so start is 25.
    std::vector<uint8_t> good;
    PutVECToken(&good);
    const uint16_t v[4] = {1, 2, 3, 4};
    PutVECRecord(&good, 1, 0, 7, nullptr, 0);
    PutVECRecord(&good, 2, 0, 7, v, 1);
    const size_t start = good.size();
    std::vector<uint8_t> huge = good;
    // Code 2, merge set 0, layer 7, then count 0x7FFFFFFF little-endian and only 2 bytes of
    // values. The count exceeds what the bytes left can hold, so the record is reported as cut at
    // start.
    huge.insert(huge.end(), {2, 0, 7, 0, 0xFF, 0xFF, 0xFF, 0x7F, 1, 2});
    const std::string at = " cut short at byte " + std::to_string(start);
    // 25 - 16 = 9, where the one-vector record begins. Dropping the last 3 bytes cuts that record,
    // so no entry survives.
    const size_t lastRecord = start - 16;  // the one-vector record: 8 bytes of fields, 8 of values
    struct Case {
        std::vector<uint8_t> bytes;
        std::string detail;
    } cases[] = {
        {std::vector<uint8_t>(good.begin(), good.begin() + long(start) - 3),
         "t.v: a record of 1 vectors cut short at byte " + std::to_string(lastRecord)},
        {huge, "t.v: a record of 2147483647 vectors" + at},
    };
    for (const Case& c : cases) {
        ReportCapture cap;
        int r;
        VEC_OBJ* o = Load(c.bytes, &r);
        EXPECT_EQ(r, 0);
        EXPECT_EQ(o->layerCount, 1);
        // Only the huge case keeps the complete one-vector record that precedes its cut one.
        EXPECT_EQ(o->entryCount(), c.bytes.size() > start ? 1 : 0);
        ASSERT_EQ(cap.Codes(), std::vector<int>{ERR_VEC_CUT}) << c.detail;
        EXPECT_EQ(cap.reports[0].detail, c.detail);
        FreeVECObj(o);
    }
    struct Field {
        std::vector<uint8_t> tail;
        const char* what;
    } fields[] = {
        {{2}, "the merge set number"},
        {{2, 0, 7}, "the layer number"},
        {{1, 0, 7, 0, 1}, "the layer record's count"},
        {{2, 0, 7, 0, 1}, "the vector count"},
    };
    for (const Field& c : fields) {
        ReportCapture cap;
        std::vector<uint8_t> f = good;
        f.insert(f.end(), c.tail.begin(), c.tail.end());
        int r;
        VEC_OBJ* o = Load(f, &r);
        EXPECT_EQ(r, 0);
        EXPECT_EQ(o->entryCount(), 1);
        ASSERT_EQ(cap.Codes(), std::vector<int>{ERR_VEC_CUT}) << c.what;
        EXPECT_EQ(cap.reports[0].detail, std::string("t.v: ") + c.what + at);
        FreeVECObj(o);
    }
}

TEST(VECRead, DescriptorsAreCountedAndMissingFileFails) {
    // The counter goes up on open and down on close, even for an empty memory image.
    int before = openVECCount;
    BVEC_FD* fd = OpenBinaryVECMemory(nullptr, 0);
    EXPECT_EQ(openVECCount, before + 1);
    CloseBinaryVEC(fd);
    EXPECT_EQ(openVECCount, before);

    ReportCapture cap;
    VEC_OBJ* o = NewVECObj();
    // The file is never read, so no descriptor is opened. The detail is the ".v" path with the
    // system error text.
    EXPECT_EQ(LoadVECObj(OutPath("missing").c_str(), o, nullptr), 1);
    EXPECT_EQ(cap.Codes(), std::vector<int>{ERR_VEC_OPEN});
    EXPECT_NE(cap.reports[0].detail.find("missing.v: No such file"), std::string::npos);
    EXPECT_EQ(openVECCount, before);
    FreeVECObj(o);
}
