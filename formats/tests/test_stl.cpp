/*
 * Tests the STL reader, writer and object loader end to end: file-type detection, ASCII and binary
 * parsing with the error code each failure reports, appending binary sections, and the area,
 * volume and normals of loaded objects. Helpers build cubes in memory, render them as ASCII text
 * or binary sections, write them under the test output directory and read them back through
 * ReadAsciiSTL, which also reads the binary files. A ReportCapture collects every error report, so
 * a case can check the last code and its detail. Several inputs are made large enough that parsing
 * or figure summing is split across two threads, and the tests check the result matches one pass
 * in file order.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "formats/byteorder.h"
#include "base/safewrite.h"
#include "formats/stl.h"
#include "formats/stlobj.h"
#include "formats/tests/icosphere.h"
#include "base/tests/report_capture.h"

// [SECTION] Fixtures
namespace {

// Fixture whose ReportCapture records the reports of each test; Read wraps ReadAsciiSTL, keeps the
// extents in last and hands back the file type and header only when asked.
class StlTest : public ::testing::Test {
protected:
    ReportCapture capture;

    std::string Out(const std::string& name) {
        return std::string(KELMO_TEST_OUT_DIR) + "/" + name;
    }
    // Writes in binary mode so CR and zero bytes reach the file unchanged; the temporary stream
    // closes at the end of the statement, before the path is returned and read.
    std::string Write(const std::string& name, const std::string& bytes) {
        std::string p = Out(name);
        std::ofstream(p, std::ios::binary) << bytes;
        return p;
    }
    // Returns the reader's code, 0 on success and 1 on failure in these tests; a local 81-byte
    // buffer takes the header when the caller passes none.
    int Read(const std::string& path, std::vector<VERTEX>& v, std::vector<NORMAL>& n,
             int* type = nullptr, char* header = nullptr) {
        EXTENTS e;
        char h[81];
        int t = 0;
        int rc = ReadAsciiSTL(path.c_str(), v, n, &e, nullptr, 0, &t, header ? header : h);
        if (type) *type = t;
        last = e;
        return rc;
    }
    // Extents of the latest Read, all zero before the first.
    EXTENTS last{};
};

// The 12 outward triangles of the cube [lo, lo+1]^3.
std::vector<VERTEX> Cube(float lo = 0.0f, float size = 1.0f) {
    // a and b are the low and high coordinates: Cube(-1, 2) spans -1..1 on each axis.
    float a = lo, b = lo + size;
    // Corners 0-3 go round the face z=a counterclockwise seen from above, starting at the low
    // corner; 4-7 repeat them at z=b.
    VERTEX c[8] = {{a, a, a}, {b, a, a}, {b, b, a}, {a, b, a}, {a, a, b}, {b, a, b}, {b, b, b}, {a, b, b}};
    // Two triangles per face, wound so the right-hand normal points out: (0,2,1) gives edges
    // (1,1,0) and (1,0,0), whose cross product is (0,0,-1).
    int f[12][3] = {{0, 2, 1}, {0, 3, 2}, {4, 5, 6}, {4, 6, 7}, {0, 1, 5}, {0, 5, 4},
                    {1, 2, 6}, {1, 6, 5}, {2, 3, 7}, {2, 7, 6}, {3, 0, 4}, {3, 4, 7}};
    // Flattened to 36 vertices, three per triangle, which the tests count as 12 normals.
    std::vector<VERTEX> v;
    for (auto& t : f)
        for (int k : t) v.push_back(c[k]);
    return v;
}

// Renders the triangles as ASCII STL with zero normals under the given solid line; default stream
// formatting writes whole coordinates as 1 rather than 1.0.
std::string AsciiOf(const std::vector<VERTEX>& v, const char* solid = "solid cube") {
    std::ostringstream s;
    s << solid << "\n";
    for (size_t i = 0; i < v.size(); i += 3) {
        s << "  facet normal 0 0 0\n    outer loop\n";
        for (int k = 0; k < 3; k++) s << "      vertex " << v[i + k].x << " " << v[i + k].y << " " << v[i + k].z << "\n";
        s << "    endloop\n  endfacet\n";
    }
    s << "endsolid\n";
    return s.str();
}

// Builds one binary STL section: an 80-byte space-padded header, a little-endian triangle count,
// then 50 bytes per triangle.
std::string BinarySection(const std::vector<VERTEX>& v, const char* header = "binary part") {
    std::string s(80, ' ');
    // The header text is copied without its terminator and must fit in the 80 bytes.
    memcpy(&s[0], header, strlen(header));
    unsigned char c[4];
    // The count is vertices divided by three, 0 for an empty list.
    PutLE32(c, uint32_t(v.size() / 3));
    s.append(reinterpret_cast<char*>(c), 4);
    for (size_t i = 0; i < v.size(); i += 3) {
        // Zero-filled, so the normal in bytes 0..11 and the two attribute bytes 48..49 stay 0.
        unsigned char r[50] = {};
        for (int k = 0; k < 3; k++) {
            // Vertex k takes bytes 12+12k to 23+12k as little-endian x, y, z floats.
            PutLEFloat(r + 12 + 12 * k, v[i + k].x);
            PutLEFloat(r + 16 + 12 * k, v[i + k].y);
            PutLEFloat(r + 20 + 12 * k, v[i + k].z);
        }
        s.append(reinterpret_cast<char*>(r), 50);
    }
    return s;
}

}  // namespace

// [SECTION] File type
TEST_F(StlTest, FileTypeDecision) {
    std::string ascii = AsciiOf(Cube());
    std::string tabbed = ascii;
    tabbed[100] = '\t';  // a TAB among bytes 80..159: still ASCII by its structure
    // Tab-indented, with UTF-8 in the name line, the first facet within bytes 80..160.
    const std::string name = "solid exported " + std::string(70, 'x') + " \xc3\x84\xc3\x96";  // UTF-8 at 86
    std::string utf8 = AsciiOf(Cube(), name.c_str());
    // Each pair of spaces becomes one tab, so the indentation turns into tabs while single spaces
    // between words stay.
    for (size_t at; (at = utf8.find("  ")) != std::string::npos;) utf8.replace(at, 2, "\t");
    // A binary header that reads like the start of an ASCII file: the size decides.
    std::string binAsciiHead = BinarySection(Cube(), "solid part\nfacet normal 0 0 1\n");
    // Drops the first ten bytes, "solid cube", so the text starts with a facet line; with no solid
    // keyword the type is an error.
    std::string noSolid = "  facet" + ascii.substr(10);
    std::string verified = ascii;
    // Puts a four-byte mark into bytes 75..78, inside the first 80; the type then carries
    // STL_TYPE_VERIFIED besides ASCII.
    memcpy(&verified[75], "QMX*", 4);
    // A header that starts with the solid keyword, followed by binary data; the table below
    // expects binary.
    std::string binSolid = BinarySection(Cube(), "solid but binary");
    // Besides the cases above, 80 bytes of letters are an error, and leading spaces or mixed case
    // before the solid keyword still give ASCII.
    struct {
        const char* name;
        std::string bytes;
        int type;
    } cases[] = {
        {"a.stl", ascii, STL_TYPE_ASCII},
        {"tab.stl", tabbed, STL_TYPE_ASCII},
        {"utf8tab.stl", utf8, STL_TYPE_ASCII},
        {"binasciihead.stl", binAsciiHead, STL_TYPE_BINARY},
        {"nosolid.stl", noSolid, STL_TYPE_ERROR},
        {"ver.stl", verified, STL_TYPE_ASCII | STL_TYPE_VERIFIED},
        {"binsolid.stl", binSolid, STL_TYPE_BINARY},
        {"short.stl", std::string(80, 's'), STL_TYPE_ERROR},
        {"lower.stl", "   sOlId x" + std::string(100, ' '), STL_TYPE_ASCII},
    };
    for (auto& c : cases) EXPECT_EQ(STLFileType(Write(c.name, c.bytes).c_str()), c.type) << c.name;
    // Both read whole: tabs separate words as spaces do.
    for (const std::string& bytes : {utf8, binAsciiHead}) {
        std::vector<VERTEX> v;
        std::vector<NORMAL> n;
        EXPECT_EQ(Read(Write("typed.stl", bytes), v, n), 0);
        // 36 vertices from 12 triangles: the tab-indented text and the binary file with its
        // ASCII-looking header both load in full.
        EXPECT_EQ(v.size(), 36u);
        EXPECT_NEAR(last.xmax, 1.0f, 1e-6);
    }
    // A missing file reports ERR_STL_OPENREAD; a directory path also gives the error type.
    EXPECT_EQ(STLFileType(Out("missing.stl").c_str()), STL_TYPE_ERROR);
    EXPECT_EQ(capture.reports.back().code, ERR_STL_OPENREAD);
    EXPECT_EQ(STLFileType(KELMO_TEST_OUT_DIR), STL_TYPE_ERROR);  // a directory
}

// [SECTION] ASCII
TEST_F(StlTest, AsciiCubeReadsWithExtentsAndHeader) {
    std::vector<VERTEX> v;
    std::vector<NORMAL> n;
    char header[81];
    // Cube(-1, 2) spans -1..1, so xmin is -1 and zmax is 1.
    ASSERT_EQ(Read(Write("cube.stl", AsciiOf(Cube(-1, 2))), v, n, nullptr, header), 0);
    EXPECT_EQ(v.size(), 36u);
    EXPECT_EQ(n.size(), 12u);
    EXPECT_EQ(last.xmin, -1.0f);
    EXPECT_EQ(last.zmax, 1.0f);
    // rfind at position 0 tests for a prefix: an ASCII file is given a generated header.
    EXPECT_EQ(std::string(header).rfind("Originally an ASCII STL file: ", 0), 0u);
}

TEST_F(StlTest, AsciiKeywordsAnyCaseAndAbbreviatedSeveralSolidsFormOneObject) {
    // Two solids, the second with every keyword cut short, v and ve among them, and exponent
    // forms, read as one object of six vertices.
    std::string text =
        "SOLID one\nFACET NORMAL 0 0 1\nOUTER LOOP\nVERTEX 0 0 0\nVERTEX 1 0 0\nVERTEX 0 1 0\n"
        "ENDLOOP\nENDFACET\nENDSOLID one\n"
        "sol two\nfac normal 0 0 1\nout loop\nv 0 0 1E+000\nvert 1 0 1\nve 0 1 1.5e0\nendl\nendf\nends two\n";
    std::vector<VERTEX> v;
    std::vector<NORMAL> n;
    ASSERT_EQ(Read(Write("multi.stl", text), v, n), 0);
    ASSERT_EQ(v.size(), 6u);
    // The sixth vertex is written "ve 0 1 1.5e0", so its z is 1.5.
    EXPECT_EQ(v[5].z, 1.5f);
    // The second normal comes from the second solid's facet line.
    EXPECT_EQ(n[1].z, 1.0f);
}

TEST_F(StlTest, AsciiFailuresReportTheirCodes) {
    std::string oneFacet = "solid x\nfacet normal 0 0 1\nouter loop\nvertex 0 0 0\nvertex 1 0 0\nvertex 0 1 0\nendloop\nendfacet\n";
    // Unknown text and a 10000-byte line give ERR_STL_PARSE; vertices after the facet has closed,
    // or a solid with no facets, give ERR_STL_BOGUS.
    struct {
        const char* name;
        std::string text;
        int code;
    } cases[] = {
        {"badkw.stl", oneFacet + "garbage here\n", ERR_STL_PARSE},
        {"sixverts.stl", oneFacet + "vertex 1 1 1\nvertex 2 2 2\nvertex 3 3 3\n", ERR_STL_BOGUS},
        {"emptysolid.stl", "solid empty" + std::string(90, ' ') + "\nendsolid empty\n", ERR_STL_BOGUS},
        {"longline.stl", "solid x" + std::string(100, ' ') + "\n" + std::string(10000, 'x') + "\n", ERR_STL_PARSE},
    };
    for (auto& c : cases) {
        // Reports are cleared per case so back() is this case's code, and a failed read must leave
        // no vertices.
        capture.reports.clear();
        std::vector<VERTEX> v;
        std::vector<NORMAL> n;
        EXPECT_EQ(Read(Write(c.name, c.text), v, n), 1) << c.name;
        ASSERT_FALSE(capture.reports.empty()) << c.name;
        EXPECT_EQ(capture.reports.back().code, c.code) << c.name;
        EXPECT_TRUE(v.empty()) << c.name;
    }
}

TEST_F(StlTest, AsciiTabsSeparateWordsAsSpacesDo) {
    // Tabs before, between and after words, and one after the last number, all act as separators.
    std::string text = "solid x" + std::string(200, ' ') +
                       "\n\tfacet\tnormal\t0 0\t1\n\t\touter loop\nvertex\t0 0 0\n\tvertex 1\t0\t0\n"
                       "vertex 0 1 0\t\nendloop\nendfacet\nendsolid\n";
    std::vector<VERTEX> v;
    std::vector<NORMAL> n;
    ASSERT_EQ(Read(Write("tabline.stl", text), v, n), 0);
    ASSERT_EQ(v.size(), 3u);
    EXPECT_EQ(v[1].x, 1.0f);
    EXPECT_EQ(v[2].y, 1.0f);
    ASSERT_EQ(n.size(), 1u);
    EXPECT_EQ(n[0].z, 1.0f);
}

TEST_F(StlTest, AsciiLongLinesAreReadInPiecesAndGrowthKeepsEveryVertex) {
    // A big file whose size estimate is too small (long comment-free lines of
    // spaces) forces the arrays to grow several times.
    std::vector<VERTEX> cube = Cube();
    std::ostringstream s;
    s << "solid big\n";
    // 400 cube copies shifted r in x, so the highest x is 399 + 1 = 400.
    for (int r = 0; r < 400; r++)
        for (size_t i = 0; i < cube.size(); i += 3) {
            // These facets have no outer loop or endloop lines, and the reader accepts them.
            s << "facet normal 0 0 1\n";
            for (int k = 0; k < 3; k++) s << "vertex " << cube[i + k].x + r << " " << cube[i + k].y << " " << cube[i + k].z << "\n";
        }
    std::vector<VERTEX> v;
    std::vector<NORMAL> n;
    ASSERT_EQ(Read(Write("big.stl", s.str()), v, n), 0);
    EXPECT_EQ(v.size(), 400u * 36u);
    EXPECT_EQ(last.xmax, 400.0f);
}

// Files of several megabytes are read by two threads from a facet line near the
// middle: the object is the one the file gives in order (every facet once, extents
// from both halves), whatever the case and line ends around the split; a fault in the
// second half is reported, and only that one.
TEST_F(StlTest, AsciiReadInTwoHalvesGivesTheFileInOrder) {
    struct Case {
        const char* name;
        const char* facet;  // the facet keyword as written
        const char* eol;
        long badFacet;      // facet whose first vertex line is garbage; -1 for none
    } cases[] = {
        {"plain", "facet", "\n", -1},
        {"upper case, CRLF", "FACET", "\r\n", -1},
        {"fault in the second half", "facet", "\n", 25000},
        {"fault in the first half", "facet", "\n", 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string text = std::string("solid split") + c.eol;
        const long facets = 40000;  // about 6 MB
        for (long f = 0; f < facets; f++) {
            // The normal's z is the facet index, so order can be checked after the two halves are
            // joined.
            text += std::string("  ") + c.facet + " normal 0 0 " + std::to_string(f) + c.eol + "    outer loop" + c.eol;
            for (int k = 0; k < 3; k++) {
                if (f == c.badFacet && k == 0) {
                    // The bad line replaces the first vertex line rather than adding one, so every
                    // facet still spans seven lines.
                    text += std::string("    bogus line ") + std::to_string(f) + c.eol;
                    continue;
                }
                // Vertex k of facet f is (f+0.5, k, -f): xmin 0.5, xmax 39999.5, zmin -39999 and
                // zmax 0.
                text += "      vertex " + std::to_string(f) + ".5 " + std::to_string(k) + " " +
                        std::to_string(-f) + c.eol;
            }
            text += std::string("    endloop") + c.eol + "  endfacet" + c.eol;
        }
        text += std::string("endsolid split") + c.eol;
        // size_t(4) << 20 is 4 MiB; the text must be larger.
        ASSERT_GT(text.size(), size_t(4) << 20);  // big enough to be split
        std::vector<VERTEX> v;
        std::vector<NORMAL> n;
        EXTENTS e;
        capture.reports.clear();
        // Parses the text from memory, without the file layer; the name passed shows up in the
        // report detail.
        int rc = ParseAsciiSTL(text.data(), text.size(), "split.stl", "split.stl", v, n, &e, nullptr, nullptr);
        if (c.badFacet >= 0) {
            EXPECT_EQ(rc, 1);
            // One report only, whether the fault lies before or after the split.
            ASSERT_EQ(capture.reports.size(), 1u);
            EXPECT_EQ(capture.reports[0].code, ERR_STL_PARSE);
            // The line in the file, counted across the split: "solid", then seven a facet.
            EXPECT_EQ(capture.reports[0].detail, "    bogus line " + std::to_string(c.badFacet) + " (split.stl, line " +
                                                     std::to_string(4 + 7 * c.badFacet) + ")");
            EXPECT_TRUE(v.empty());
            continue;
        }
        ASSERT_EQ(rc, 0);
        ASSERT_EQ(v.size(), size_t(3 * facets));
        ASSERT_EQ(n.size(), size_t(facets));
        // The loop stops at the first facet out of place.
        bool inOrder = true;
        for (long f = 0; f < facets && inOrder; f++)
            inOrder = n[size_t(f)].z == float(f) && v[size_t(3 * f + 2)].y == 2.0f &&
                      v[size_t(3 * f)].x == float(f) + 0.5f;
        EXPECT_TRUE(inOrder);
        EXPECT_EQ(e.xmin, 0.5f);
        EXPECT_EQ(e.xmax, float(facets - 1) + 0.5f);
        EXPECT_EQ(e.zmin, float(-(facets - 1)));
        EXPECT_EQ(e.zmax, 0.0f);
    }
}

// [SECTION] Binary
TEST_F(StlTest, BinarySectionsJoinAndTheLastHeaderWins) {
    std::vector<VERTEX> c0 = Cube(), c5 = Cube(5);
    // The first 10 triangles of the unit cube and the first 5 of the cube at 5..6.
    std::vector<VERTEX> ten(c0.begin(), c0.begin() + 30);
    std::vector<VERTEX> five(c5.begin(), c5.begin() + 15);
    std::string bytes = BinarySection(ten, "first") + BinarySection(five, "second");
    // The mark goes only into the first header, yet the type still has the verified flag while the
    // header returned is the second.
    bytes[75] = 'Q', bytes[76] = 'M', bytes[77] = 'X', bytes[78] = '*';
    std::vector<VERTEX> v;
    std::vector<NORMAL> n;
    char header[81];
    int type = 0;
    ASSERT_EQ(Read(Write("sections.stl", bytes), v, n, &type, header), 0);
    EXPECT_EQ(type, STL_TYPE_BINARY | STL_TYPE_VERIFIED);
    // 10 + 5 triangles, 45 vertices; xmax 6 comes from the second section.
    EXPECT_EQ(v.size(), 45u);
    EXPECT_EQ(n.size(), 15u);
    EXPECT_EQ(std::string(header, 6), "second");
    EXPECT_EQ(last.xmax, 6.0f);
}

// A file decoded in steps shared by two threads reads as one: every facet in its place
// and the extents of both halves of each step.
TEST_F(StlTest, BigBinaryKeepsEveryFacetInOrderAndAllExtents) {
    std::vector<VERTEX> many;
    // 300000 triangles whose first two vertices carry the index in x and y; all their z values are
    // 0 or 1.
    for (int i = 0; i < 300000; i++) many.insert(many.end(), {{float(i), 0, 0}, {0, float(i), 0}, {0, 0, 1}});
    many[3 * 70000] = {-5.0f, 2.0f, 0.5f};  // lowest x in the upper half of the first step
    many[3 * 280000 + 2] = {1.0f, -7.0f, 9.0f};  // lowest y, highest z in the last step
    std::vector<VERTEX> v;
    std::vector<NORMAL> n;
    ASSERT_EQ(Read(Write("many.stl", BinarySection(many)), v, n), 0);
    ASSERT_EQ(v.size(), many.size());
    EXPECT_EQ(n.size(), many.size() / 3);
    // A byte-for-byte match: every vertex is in its place.
    EXPECT_EQ(memcmp(v.data(), many.data(), v.size() * sizeof(VERTEX)), 0);
    EXPECT_EQ(last.xmin, -5.0f);
    EXPECT_EQ(last.xmax, 299999.0f);
    EXPECT_EQ(last.ymin, -7.0f);
    EXPECT_EQ(last.ymax, 299999.0f);
    EXPECT_EQ(last.zmin, 0.0f);
    EXPECT_EQ(last.zmax, 9.0f);
}

TEST_F(StlTest, BinaryFailures) {
    // A section of zero triangles followed by 10 extra bytes gives ERR_STL_BOGUS.
    std::string zero = BinarySection({}, "nothing");
    std::string cube = BinarySection(Cube());
    std::string hostile = cube;
    // A count of 0xFFFFFFFF against 12 triangles of data gives ERR_STL_READTRI.
    PutLE32(reinterpret_cast<unsigned char*>(&hostile[80]), 0xFFFFFFFFu);
    // Cutting 7 bytes leaves the last triangle incomplete.
    std::string truncated = cube.substr(0, cube.size() - 7);
    struct {
        const char* name;
        std::string bytes;
        int code;
    } cases[] = {
        {"zero.stl", zero + std::string(10, '\1'), ERR_STL_BOGUS},
        {"hostile.stl", hostile, ERR_STL_READTRI},
        {"truncated.stl", truncated, ERR_STL_READTRI},
    };
    for (auto& c : cases) {
        capture.reports.clear();
        std::vector<VERTEX> v;
        std::vector<NORMAL> n;
        EXPECT_EQ(Read(Write(c.name, c.bytes), v, n), 1) << c.name;
        ASSERT_FALSE(capture.reports.empty()) << c.name;
        EXPECT_EQ(capture.reports.back().code, c.code) << c.name;
        EXPECT_TRUE(v.empty() && n.empty()) << c.name;
    }
}

// [SECTION] Writing
TEST_F(StlTest, WriteLeavesOutCollapsedTrianglesAndFixesTheCount) {
    std::vector<VERTEX> c0 = Cube();
    // The first three cube triangles, then one whose three vertices coincide.
    std::vector<VERTEX> v(c0.begin(), c0.begin() + 9);
    v.push_back({1, 1, 1});
    v.push_back({1, 1, 1});
    v.push_back({1, 1, 1});
    std::string path = Out("written");  // ".stl" is added
    long collapsed = -1;
    // As the calls here use them: a null header, 0 to create a new file, and collapsed receiving
    // the number of dropped triangles, here 1.
    ASSERT_EQ(Wrt_AppBinarySTL_ex(path.c_str(), nullptr, v.data(), int(v.size()), 0, nullptr, &collapsed), 0);
    EXPECT_EQ(collapsed, 1);

    std::ifstream f(path + ".stl", std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    // 84 bytes of header and count, then 3 triangles of 50 bytes: 234 in all.
    ASSERT_EQ(bytes.size(), 84u + 3 * 50u);
    // The header is a generated prefix, the path and a newline, padded with spaces to 80.
    std::string expectHeader = "Ardenic, Binary STL file: " + path + "\n";
    expectHeader.resize(80, ' ');
    EXPECT_EQ(bytes.substr(0, 80), expectHeader);
    // The count is 3, not 4: it is corrected for the dropped triangle.
    EXPECT_EQ(LE32(reinterpret_cast<const unsigned char*>(&bytes[80])), 3u);
    // the normal is computed, not copied: first triangle (0,2,1) of the bottom face
    EXPECT_EQ(LEFloat(reinterpret_cast<const unsigned char*>(&bytes[84 + 8])), -1.0f);

    std::vector<VERTEX> back;
    std::vector<NORMAL> n;
    ASSERT_EQ(Read(path + ".stl", back, n), 0);
    EXPECT_EQ(back.size(), 9u);
}

TEST_F(StlTest, AppendAddsASectionThatReadsBackAsOneObject) {
    std::string path = Out("appended.stl");
    std::vector<VERTEX> a = Cube(), b = Cube(3);
    long collapsed = -1;
    // Flag 0 creates the file and flag 1 appends a second section to it.
    ASSERT_EQ(Wrt_AppBinarySTL(path.c_str(), "first part", a.data(), int(a.size()), 0, nullptr), 0);
    ASSERT_EQ(Wrt_AppBinarySTL_ex(path.c_str(), "second part", b.data(), int(b.size()), 1, nullptr, &collapsed), 0);
    EXPECT_EQ(collapsed, 0);
    std::vector<VERTEX> v;
    std::vector<NORMAL> n;
    char header[81];
    ASSERT_EQ(Read(path, v, n, nullptr, header), 0);
    EXPECT_EQ(v.size(), 72u);
    // The header returned is the last section's.
    EXPECT_EQ(std::string(header, 11), "second part");
    // A new file goes through the safe replacement, which names the failure.
    EXPECT_EQ(Wrt_AppBinarySTL("/nonexistent/dir/x", nullptr, a.data(), 36, 0, nullptr), 1);
    EXPECT_EQ(capture.reports.back().code, ERR_SAFE_CREATE);
    // With the append flag the file itself is opened, and that failure reports ERR_STL_OPENWRITE.
    EXPECT_EQ(Wrt_AppBinarySTL("/nonexistent/dir/x", nullptr, a.data(), 36, 1, nullptr), 1);
    EXPECT_EQ(capture.reports.back().code, ERR_STL_OPENWRITE);
}

// [SECTION] Object figures
TEST(StlFigures, AreaVolumeAndNormals) {
    // A right triangle with legs 3 and 4: area 3 * 4 / 2 = 6.
    float right[9] = {0, 0, 0, 3, 0, 0, 0, 4, 0};
    EXPECT_FLOAT_EQ(area_triangle(right), 6.0f);
    float point[9] = {1, 1, 1, 1, 1, 1, 1, 1, 1};
    EXPECT_EQ(area_triangle(point), 0.0f);
    std::vector<VERTEX> cube = Cube();
    double vol = 0;
    // The signed volumes of the closed cube's triangles sum to 1.
    for (size_t i = 0; i < cube.size(); i += 3) vol += CalcTriVolume(&cube[i]);
    EXPECT_NEAR(vol, 1.0, 1e-12);
    VERTEX tri[3] = {{0, 0, 0}, {2, 0, 0}, {0, 2, 0}};
    float nx = 9, ny = 9, nz = 9;
    // Returns the length of the cross product, 2 * 2 = 4, and sets the unit normal (0,0,1).
    EXPECT_FLOAT_EQ(ComputeNormal(tri, &nx, &ny, &nz), 4.0f);
    EXPECT_EQ(nz, 1.0f);
    VERTEX flat[3] = {{0, 0, 0}, {1, 1, 1}, {2, 2, 2}};
    // Collinear points give 0 and leave the outputs untouched.
    EXPECT_EQ(ComputeNormal(flat, &nx, &ny, &nz), 0.0f);
    EXPECT_EQ(nz, 1.0f);  // unchanged
}

TEST(StlFigures, AreaOfAFineSphereDoesNotDriftWithTheTriangleCount) {
    const double r = 25.0;
    STL_OBJ* o = NewSTLObj();
    ASSERT_NE(o, nullptr);
    o->vertices = Icosphere(7, r);  // 327,680 triangles
    // Zero normals, one per triangle, as a reader would leave them before finishing.
    o->normals.assign(o->vertices.size() / 3, NORMAL{0, 0, 0});
    // Extents are reset, then widened by every vertex before finishing.
    ResetExtents(&o->head.extents);
    for (const VERTEX& p : o->vertices) WidenExtents(&o->head.extents, p.x, p.y, p.z);
    FinishSTLobject(o, STL_TYPE_BINARY, nullptr);

    // The polyhedron's own area, each triangle's half cross product in double.
    double exact = 0.0, volume = 0.0;
    for (size_t i = 0; i < o->vertices.size(); i += 3) {
        const VERTEX* t = &o->vertices[i];
        double ex = double(t[1].x) - t[0].x, ey = double(t[1].y) - t[0].y, ez = double(t[1].z) - t[0].z;
        double fx = double(t[2].x) - t[0].x, fy = double(t[2].y) - t[0].y, fz = double(t[2].z) - t[0].z;
        double cx = ey * fz - ez * fy, cy = ez * fx - ex * fz, cz = ex * fy - ey * fx;
        exact += 0.5 * std::sqrt(cx * cx + cy * cy + cz * cz);
        volume += CalcTriVolume(t);
    }
    // Within 1e-6 relative to a double sum, even over 327,680 terms.
    EXPECT_NEAR(o->area / exact, 1.0, 1e-6) << o->area << " against " << exact;
    EXPECT_NEAR(o->volume / volume, 1.0, 1e-6);
    // And the sphere the polyhedron approximates, within its tessellation error.
    const double sphere = 4.0 * M_PI * r * r;
    // The tessellated area lies below 4πr² and within 1e-4 of it.
    EXPECT_LT(o->area, sphere);
    EXPECT_NEAR(o->area / sphere, 1.0, 1e-4);
    FreeSTLObj(o);
}

TEST_F(StlTest, LoadedObjectSnapsAndComputesVolumeUnlessAProducerMarkSaysNot) {
    std::vector<VERTEX> cube = Cube(-1, 2);
    std::vector<VERTEX> inverted = cube;
    // Swapping two vertices reverses each triangle's winding, so the volume turns to -8.
    for (size_t i = 0; i < inverted.size(); i += 3) std::swap(inverted[i + 1], inverted[i + 2]);
    Write("obj_cube.stl", BinarySection(cube));
    Write("obj_inv.stl", BinarySection(inverted));
    // A header naming a producer the loader checks for: volume stays 0, while area is still
    // computed.
    Write("obj_magics.stl", BinarySection(cube, "exported by Magics"));

    // A 2x2x2 cube: volume 8, area 24 and 12 marks, one per triangle.
    STL_OBJ* o = LoadSTLobject(nullptr, Out("obj_cube.stl").c_str(), KELMO_TEST_OUT_DIR, nullptr);
    ASSERT_NE(o, nullptr);
    EXPECT_NEAR(o->volume, 8.0f, 1e-5);
    EXPECT_NEAR(o->area, 24.0f, 1e-5);
    EXPECT_EQ(o->marks.size(), 12u);
    EXPECT_EQ(o->normals[0].z, -1.0f);  // recomputed from the vertices
    // Without snapping the object is not flagged as modified.
    EXPECT_EQ(o->head.flags, 0u);
    FreeSTLObj(o);

    o = LoadSTLobject(nullptr, Out("obj_inv.stl").c_str(), "", nullptr);
    EXPECT_NEAR(o->volume, -8.0f, 1e-5);
    FreeSTLObj(o);

    o = LoadSTLobject(nullptr, Out("obj_magics.stl").c_str(), "", nullptr);
    EXPECT_EQ(o->volume, 0.0f);
    EXPECT_NEAR(o->area, 24.0f, 1e-5);
    FreeSTLObj(o);

    // Snapping is on with target (10,0,0): the low corner moves from (-1,-1,-1) to (10,0,0), so x
    // spans 10..12 and z spans 0..2.
    const LOAD_OPTIONS snap{1, {10.0f, 0.0f, 0.0f}};
    o = LoadSTLobject(nullptr, Out("obj_cube.stl").c_str(), "", &snap);
    EXPECT_EQ(o->head.extents.xmin, 10.0f);
    EXPECT_EQ(o->head.extents.xmax, 12.0f);
    EXPECT_EQ(o->head.extents.zmax, 2.0f);
    // The initial extents are snapped too, and the object is flagged modified.
    EXPECT_EQ(o->head.initialExtents.xmin, 10.0f);
    EXPECT_EQ(o->head.flags & OBJF_MODIFIED, unsigned(OBJF_MODIFIED));
    float lo = 1e9f;
    for (const VERTEX& v : o->vertices) lo = std::min(lo, v.x);
    EXPECT_EQ(lo, 10.0f);
    FreeSTLObj(o);

    EXPECT_EQ(LoadSTLobject(nullptr, Out("absent.stl").c_str(), "", nullptr), nullptr);
}

// [SECTION] Real-world files
TEST_F(StlTest, RealWorldFilesMatchTheirReferenceFigures) {
    std::string dir = KELMO_TESTDATA_DIR "/stl";
    struct stat st;
    // Skipped when the shared test data directory is absent.
    if (stat(dir.c_str(), &st) != 0) GTEST_SKIP() << "no shared test data";
    struct Ref {
        const char* file;
        long triangles;  // 0: the file is refused
        double volume, area, xmin, xmax, ymin, ymax, zmin, zmax;
    } refs[] = {
        {"7_8ths_cube.stl", 24, 56000, 9600, -20, 20, -20, 20, -20, 20},
        {"empty.stl", 0, 0, 0, 0, 0, 0, 0, 0, 0},
        {"emptyIO_stl_empty_ascii.stl", 0, 0, 0, 0, 0, 0, 0, 0, 0},
        {"emptyIO_stl_empty_bin.stl", 0, 0, 0, 0, 0, 0, 0, 0, 0},
        {"multibody.stl", 32, 0.00369775, 0.367239, -0.51079, 0.125242, -0.71881, 0.369622, -0.0519321, 0.287996},
        {"teapot.stl", 894, 22963, 4941.37, -28.8592, 34.3105, -19.6542, 19.6542, 0.870107, 30.3514},
        {"two_objects_mixed_case_names.stl", 24, 2, 12, 0, 6, 0, 1, 0, 1},
        {"1002_tray_bottom.STL", 4520, 347866, 224415, 0, 355.6, 0, 3.175, -355.6, 0},
        {"angle_block.STL", 704, 1.14552, 9.38734, -0.669291, 0.669291, -5.12222e-17, 1, -1.35198, 3.06162e-17},
        {"unit_cube.STL", 12, 1, 6, -0.5, 0.5, -0.5, 0.5, -0.5, 0.5},
    };
    for (const Ref& r : refs) {
        // The loader insists on a lower-case ".stl"; read the upper-case ones through a copy.
        std::ifstream in(dir + "/" + r.file, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::string path = Write(std::string("rw_") + r.file + ".stl", bytes);
        capture.reports.clear();
        // Reports are cleared so a refused file shows exactly one.
        STL_OBJ* o = LoadSTLobject(nullptr, path.c_str(), "", nullptr);
        if (r.triangles == 0) {
            EXPECT_EQ(o, nullptr) << r.file;
            EXPECT_EQ(capture.reports.size(), 1u) << r.file;
            continue;
        }
        ASSERT_NE(o, nullptr) << r.file;
        // Relative tolerance of 1e-4, absolute below 1: near(0.5, 0.50004) holds.
        auto near = [](double a, double b) { return std::fabs(a - b) <= 1e-4 * std::max(1.0, std::fabs(b)); };
        EXPECT_EQ(o->triangleCount(), r.triangles) << r.file;
        EXPECT_TRUE(near(o->volume, r.volume)) << r.file << " volume " << o->volume;
        EXPECT_TRUE(near(o->area, r.area)) << r.file << " area " << o->area;
        const EXTENTS& e = o->head.extents;
        double got[6] = {e.xmin, e.xmax, e.ymin, e.ymax, e.zmin, e.zmax};
        double want[6] = {r.xmin, r.xmax, r.ymin, r.ymax, r.zmin, r.zmax};
        for (int i = 0; i < 6; i++) EXPECT_TRUE(near(got[i], want[i])) << r.file << " extent " << i << " " << got[i];
        FreeSTLObj(o);
    }
}

TEST_F(StlTest, AsciiNumbersReadAsAtofReadsThem) {
    // Signs, exponents, hex, trailing junk, overflow, underflow and long digit strings; each must
    // equal atof narrowed to float.
    const char* words[] = {"1e-3", "+2", "-3.5E+02", "0x1p3", "1.5abc", "+-1", ".5", "-0", "abc",
                           "123456789012345678901234", "1e", "1e+400", "4.9e-324", "\t7.25",
                           "0.1", "3.4028235e38", "1.17549435e-38", "-2.5e-7", "0.000000000000000000000000001",
                           "12345678.9", "1.2.3", "inf", "1e-22", "9007199254740993", "0.0", "00012.5", "5.",
                           "0.000123", "-.", "1.500000000000000000001", "0.00001234567890123456789",
                           "-0.0000e+00", "1234567890123456789", "12345678901234567890", "7.e2"};
    // Read through the normals, which may hold what no vertex may (inf, nan).
    std::string text = "solid n" + std::string(200, ' ') + "\n";
    size_t n = sizeof words / sizeof words[0];
    for (size_t i = 0; i < n; i++) text += std::string("facet normal ") + words[i] + " 0 0\n";
    // 3n vertex lines follow all the normals, and the test expects the i-th normal to come from
    // the i-th facet line.
    for (size_t i = 0; i < 3 * n; i++) text += "vertex 0 0 0\n";
    std::vector<VERTEX> v;
    std::vector<NORMAL> nn;
    ASSERT_EQ(Read(Write("numbers.stl", text), v, nn), 0);
    for (size_t i = 0; i < n; i++) {
        float want = float(atof(words[i]));
        // NaN is matched by isnan, and signbit tells -0 from 0.
        EXPECT_TRUE(nn[i].x == want || (std::isnan(nn[i].x) && std::isnan(want))) << words[i] << " " << nn[i].x;
        EXPECT_EQ(std::signbit(nn[i].x), std::signbit(want)) << words[i];
    }
}

// [SECTION] Coordinates that are not numbers
TEST_F(StlTest, NonFiniteVertexRefusesTheFileNamingTheFirstFacet) {
    const float nan = std::nanf(""), inf = INFINITY;
    // Copies the vector and sets one vertex's y.
    auto with = [](std::vector<VERTEX> v, size_t at, float x) {
        v[at].y = x;
        return v;
    };
    std::vector<VERTEX> cube = Cube();
    // Vertex 30 of the second section lies in its 11th triangle, facet 12 + 11 = 23 of the file.
    std::string twoSections = BinarySection(cube) + BinarySection(with(cube, 30, -inf));
    std::string nanNormal = AsciiOf(cube);
    // A NaN normal alone does not refuse the file.
    nanNormal.replace(nanNormal.find("normal 0 0 0"), 12, "normal nan 0 0");
    // Big enough to be decoded in steps shared by two threads.
    std::vector<VERTEX> many;
    // 12500 cubes of 12 triangles: 150000 triangles.
    for (int i = 0; i < 12500; i++) {
        const std::vector<VERTEX> c = Cube(float(i % 50), 0.5f);
        many.insert(many.end(), c.begin(), c.end());
    }
    std::string big = AsciiOf(cube);  // a number beyond the float range
    big.replace(big.find("vertex 0 0 0"), 12, "vertex 0 1e39 0");
    struct {
        const char* file;
        std::string bytes;
        const char* facet;  // "" when the file loads
    } cases[] = {
        {"nf_ascii_nan.stl", AsciiOf(with(cube, 4, nan)), "facet 2 (line 12)"},
        {"nf_ascii_big.stl", big, "facet 1 (line 4)"},
        {"nf_binary_nan.stl", BinarySection(with(cube, 35, nan)), "facet 12"},
        {"nf_binary_inf.stl", BinarySection(with(cube, 8, inf)), "facet 3"},
        {"nf_second_section.stl", twoSections, "facet 23"},
        {"nf_many_upper_half.stl", BinarySection(with(many, 3 * 140000 + 2, nan)), "facet 140001"},
        {"nf_many_both_halves.stl", BinarySection(with(with(many, 3 * 130000, inf), 3 * 20000 + 1, nan)),
         "facet 20001"},
        {"nf_normal_only.stl", nanNormal, ""},
        {"nf_largest.stl", BinarySection(with(cube, 0, 3.4028235e38f)), ""},
    };
    for (auto& c : cases) {
        capture.reports.clear();
        std::vector<VERTEX> v;
        std::vector<NORMAL> n;
        int rc = Read(Write(c.file, c.bytes), v, n);
        if (!*c.facet) {
            EXPECT_EQ(rc, 0) << c.file;
            EXPECT_TRUE(capture.reports.empty()) << c.file;
            continue;
        }
        EXPECT_EQ(rc, 1) << c.file;
        EXPECT_TRUE(v.empty() && n.empty()) << c.file;
        ASSERT_EQ(capture.reports.size(), 1u) << c.file;
        EXPECT_EQ(capture.reports[0].code, ERR_STL_NONFINITE);
        // The detail is the path, a comma and the facet.
        EXPECT_EQ(capture.reports[0].detail, Out(c.file) + ", " + c.facet);
    }
}

// A closed box of many chunks' worth of triangles (the figures are summed per chunk,
// on two threads): every triangle counted once, moved once, its normal set.
TEST(FinishSTLObject, ManyTrianglesGiveTheBoxFiguresAndAreMovedOnce) {
    STL_OBJ* o = NewSTLObj();
    const int n = 120;  // 6 faces x n x n quads x 2 = 172800 triangles
    // Each quad adds triangles a-b-c and a-c-d, with zero normals.
    auto quad = [o](VERTEX a, VERTEX b, VERTEX c, VERTEX d) {
        o->vertices.insert(o->vertices.end(), {a, b, c, a, c, d});
        o->normals.insert(o->normals.end(), {{0, 0, 0}, {0, 0, 0}});
    };
    const float s = 1.0f / n;
    for (int i = 0; i < n; i++)
        for (int j = 0; j < n; j++) {
            const float u0 = i * s, u1 = (i + 1) * s, v0 = j * s, v1 = (j + 1) * s;
            quad({u0, v0, 1}, {u1, v0, 1}, {u1, v1, 1}, {u0, v1, 1});  // top, outward
            quad({u0, v0, 0}, {u0, v1, 0}, {u1, v1, 0}, {u1, v0, 0});  // bottom
            quad({u0, 0, v0}, {u1, 0, v0}, {u1, 0, v1}, {u0, 0, v1});  // y = 0
            quad({u0, 1, v0}, {u0, 1, v1}, {u1, 1, v1}, {u1, 1, v0});  // y = 1
            quad({0, u0, v0}, {0, u0, v1}, {0, u1, v1}, {0, u1, v0});  // x = 0
            quad({1, u0, v0}, {1, u1, v0}, {1, u1, v1}, {1, u0, v1});  // x = 1
        }
    // The unit-box extents are set by hand, as a reader would set them.
    ResetExtents(&o->head.extents);
    WidenExtents(&o->head.extents, 0, 0, 0);
    WidenExtents(&o->head.extents, 1, 1, 1);
    // Target (10,20,30) moves the box from 0..1 to 10..11, 20..21 and 30..31.
    LOAD_OPTIONS snap = {1, {10, 20, 30}};
    FinishSTLobject(o, 0, &snap);
    EXPECT_NEAR(o->area, 6.0f, 1e-4f);
    EXPECT_NEAR(o->volume, 1.0f, 1e-4f);
    float lo[3] = {1e9f, 1e9f, 1e9f}, hi[3] = {-1e9f, -1e9f, -1e9f};
    for (const VERTEX& v : o->vertices)
        for (int k = 0; k < 3; k++) {
            lo[k] = std::min(lo[k], (&v.x)[k]);
            hi[k] = std::max(hi[k], (&v.x)[k]);
        }
    EXPECT_EQ(lo[0], 10.0f);
    EXPECT_EQ(hi[2], 31.0f);
    // The x = 1 quad is pushed last, so the last normal is +x.
    EXPECT_EQ(o->normals.back().x, 1.0f);  // the last triangle, on x = 1
    // Each (i,j) adds 12 triangles, so index 86400 opens step 7200, i=60 and j=0, whose first quad
    // is on top, +z.
    EXPECT_EQ(o->normals[o->normals.size() / 2].z, 1.0f);
    // One mark per triangle.
    EXPECT_EQ(o->marks.size(), size_t(6 * n * n * 2));
    FreeSTLObj(o);
}
