// Every file a reader refuses comes with a report the user sees (the error dialog in
// the viewer, standard error in -query): named hostile files per reader, the shipped
// samples cut at every length, and files that cannot be opened at all. A file that
// loads has finite extents.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "formats/bff.h"
#include "formats/byteorder.h"
#include "formats/slc.h"
#include "formats/sli.h"
#include "formats/stl.h"
#include "formats/stlobj.h"
#include "formats/tests/test_sliced_reports.h"
#include "formats/vec.h"

namespace {

// One reader over a file's bytes: 0 when it loaded, and the object's extents.
typedef std::function<int(const std::vector<uint8_t>&, EXTENTS*)> MEMORY_READER;

// Pairs a reader's kind, by which Reader finds it for the hostile-file cases, with the sample the
// cut test loads and a call that runs the reader over bytes held in memory.
struct READER {
    const char* kind;
    const char* sample;  // shipped sample, cut to every length below
    // Returns 0 when the bytes loaded; the cut test checks the extents it fills in only then.
    MEMORY_READER read;
};

// Runs the STL reader as a file load would: the form is chosen from the leading bytes and the
// total size, then the bytes go to either the binary or the ASCII parser. An error from the form
// check returns 1 before either parser runs, so any report for such a file has to come from
// STLFileTypeOfBytes itself.
int ReadSTL(const std::vector<uint8_t>& b, EXTENTS* e) {
    std::vector<VERTEX> v;
    std::vector<NORMAL> n;
    char header[81];
    // Caps the look-ahead at 160 so a short file is never read past its end; for a 30-byte file
    // head is 30.
    size_t head = b.size() < 160 ? b.size() : 160;
    int type = STLFileTypeOfBytes(b.data(), head, long(b.size()), "t.stl");
    if (type == STL_TYPE_ERROR) return 1;
    // The binary bit decides; every other type that is not an error is parsed as ASCII text.
    if (type & STL_TYPE_BINARY) return ParseBinarySTL(b.data(), b.size(), "t.stl", v, n, e, header);
    return ParseAsciiSTL(reinterpret_cast<const char*>(b.data()), b.size(), "t.stl", "t", v, n, e, header,
                         nullptr);
}

// The four sliced-format readers share this shape: make an empty object, load the bytes into it,
// copy its extents out whatever the result, then free it. OBJ is given explicitly; the other three
// types are deduced from the arguments.
template <typename OBJ, typename NEW, typename LOAD, typename FREE>
int ReadSliced(NEW make, LOAD load, FREE release, const std::vector<uint8_t>& b, EXTENTS* e) {
    OBJ* o = make();
    int r = load(o, b);
    *e = o->head.extents;
    release(o);
    return r;
}

// The cut test walks every row. Both SLI rows call the same loader, which picks ASCII or binary
// from the bytes, so they differ only in their sample.
const READER kReaders[] = {
    {"STL", "part.stl", ReadSTL},
    {"SLC", "tube.slc",
     [](const std::vector<uint8_t>& b, EXTENTS* e) {
         return ReadSliced<SLC_OBJ>(NewSLCObj,
                                    [](SLC_OBJ* o, const std::vector<uint8_t>& d) {
                                        // No load options are passed, so the extents are the ones
                                        // read from the bytes.
                                        return LoadSLCFromMemory(d.data(), d.size(), o, nullptr, "t.slc", nullptr);
                                    },
                                    FreeSLCObj, b, e);
     }},
    {"SLI ASCII", "tube.sli",
     [](const std::vector<uint8_t>& b, EXTENTS* e) {
         return ReadSliced<SLI_OBJ>(NewSLIObj,
                                    [](SLI_OBJ* o, const std::vector<uint8_t>& d) {
                                        return LoadSLIFromMemory(d.data(), d.size(), o, nullptr, "t.sli");
                                    },
                                    FreeSLIObj, b, e);
     }},
    {"SLI binary", "tube_bin.sli",
     [](const std::vector<uint8_t>& b, EXTENTS* e) {
         return ReadSliced<SLI_OBJ>(NewSLIObj,
                                    [](SLI_OBJ* o, const std::vector<uint8_t>& d) {
                                        return LoadSLIFromMemory(d.data(), d.size(), o, nullptr, "t.sli");
                                    },
                                    FreeSLIObj, b, e);
     }},
    {"VEC", "tube.v",
     [](const std::vector<uint8_t>& b, EXTENTS* e) {
         return ReadSliced<VEC_OBJ>(NewVECObj,
                                    [](VEC_OBJ* o, const std::vector<uint8_t>& d) {
                                        return LoadVECFromMemory(d.data(), d.size(), o, nullptr, "t.v");
                                    },
                                    FreeVECObj, b, e);
     }},
    {"BFF", "tube.bff",
     [](const std::vector<uint8_t>& b, EXTENTS* e) {
         return ReadSliced<BFF_OBJ>(NewBFFObj,
                                    [](BFF_OBJ* o, const std::vector<uint8_t>& d) {
                                        return LoadBFFFromMemory(d.data(), d.size(), o, nullptr, "t.bff");
                                    },
                                    FreeBFFObj, b, e);
     }},
};

// Exact string match; a kind that matches no row is run through the first row, the STL reader.
const READER& Reader(const char* kind) {
    for (const READER& r : kReaders)
        if (std::string(r.kind) == kind) return r;
    return kReaders[0];
}

// True only when all six bounds are neither NaN nor infinite; a load that succeeds must leave no
// such value behind.
bool Finite(const EXTENTS& e) {
    for (float f : {e.xmin, e.xmax, e.ymin, e.ymax, e.zmin, e.zmax})
        if (!std::isfinite(f)) return false;
    return true;
}

std::vector<uint8_t> Bytes(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

// The sample with a little-endian float at offset replaced.
std::vector<uint8_t> WithFloat(const char* sample, size_t offset, float v) {
    std::vector<uint8_t> b = ReadBytes(SamplePath(sample));
    // An offset too close to the end leaves the sample unchanged rather than writing past it.
    if (offset + 4 <= b.size()) PutLEFloat(b.data() + offset, v);
    return b;
}

}  // namespace

// Each case is built to be refused; a nonzero result alone does not pass, since the test also
// requires at least one captured report.
TEST(Refusals, HostileFilesOfEveryReaderComeWithAReport) {
    std::vector<uint8_t> mark;
    // With no header text, mark holds only the binary SLI end mark and the bytes that follow it.
    PutBinarySLIHeader(&mark, "");
    // The 9000 bytes of text put the end mark past the header size limit; the SLI tests show that
    // 8000 still loads.
    const std::string sliLateMark = "!" + std::string(9000, 'h') + "\n" + std::string(mark.begin(), mark.end());
    // The STL nan offset 84 + 50 * 7 + 16 passes the 80-byte header and 4-byte facet count, then
    // seven 50-byte facets, then 16 bytes into the eighth facet: past its 12-byte normal and the
    // first vertex's x, so the value replaced is that vertex's y.
    struct Case {
        const char* kind;
        const char* what;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"STL", "empty", {}},
        {"STL", "80 bytes", std::vector<uint8_t>(80, ' ')},
        {"STL", "text without solid", Bytes("facet normal 0 0 1\n" + std::string(100, ' '))},
        {"STL", "binary count past the end", WithFloat("part.stl", 80, 1e30f)},
        {"STL", "nan vertex", WithFloat("part.stl", 84 + 50 * 7 + 16, std::nanf(""))},
        {"SLC", "empty", {}},
        {"SLC", "header only", Bytes("-SLCVER 2.0\x1a")},
        {"SLC", "nan vertex", WithFloat("tube.slc", 11416 - 4 - 4 - 4, std::nanf(""))},
        {"SLI ASCII", "header end mark past the size limit", Bytes(sliLateMark)},
        {"SLI binary", "cut inside the byte order mark", Bytes("!x\n\x1a\x01\x02")},
        {"VEC", "empty", {}},
        {"VEC", "token not 0", Bytes("\x05rest")},
        {"BFF", "empty", {}},
        {"BFF", "no header end", Bytes(std::string(300, 'b'))},
        {"BFF", "header without version", Bytes("t\x1a\xff\x01\x02")},
    };
    for (const Case& c : cases) {
        // Made inside the loop so each case starts with its own capture.
        ReportCapture cap;
        EXTENTS e{};
        // Extents are zeroed but never checked here; for a refusal only the result and the reports
        // count.
        int r = Reader(c.kind).read(c.bytes, &e);
        EXPECT_NE(r, 0) << c.kind << ": " << c.what;
        EXPECT_FALSE(cap.reports.empty()) << c.kind << ": " << c.what << " was refused without a word";
    }
}

// Every reader's sample is cut to many lengths, from zero bytes upward; a cut that fails must say
// why, and a cut that loads must give finite extents.
TEST(Refusals, SamplesCutAtEveryLengthLoadOrSayWhy) {
    for (const READER& rd : kReaders) {
        std::vector<uint8_t> whole = ReadBytes(SamplePath(rd.sample));
        ASSERT_FALSE(whole.empty()) << rd.sample;
        // Every length through the headers, then a stride through the data.
        for (size_t n = 0; n <= whole.size(); n += n < 700 ? 1 : 97) {
            ReportCapture cap;
            EXTENTS e{};
            // n never passes the size, so the iterator stays in range. For a 1000-byte sample the
            // lengths are 0 to 700 one by one, then 797, 894 and 991; the next step, 1088, ends
            // the loop.
            std::vector<uint8_t> cut(whole.begin(), whole.begin() + long(n));
            int r = rd.read(cut, &e);
            // The extents of a refused cut are not checked.
            if (r != 0) {
                EXPECT_FALSE(cap.reports.empty()) << rd.kind << " cut at " << n << " was refused without a word";
            } else {
                EXPECT_TRUE(Finite(e)) << rd.kind << " cut at " << n;
            }
        }
    }
}

// Each of the five file loaders is given a missing path and a directory; each must fail, report,
// and name the file in the first report's detail.
TEST(Refusals, FilesThatCannotBeOpenedAreReportedByEveryLoader) {
    // A directory that exists but cannot be read as a file; only its existence matters, so mkdir's
    // result is not checked.
    std::string dir = OutPath("refused_dir.stl");
    mkdir(dir.c_str(), 0755);
    const std::string missing = OutPath("not_there");
    struct Case {
        const char* what;
        std::function<int(const char*)> load;  // 0 when loaded
    } cases[] = {
        {"STL", [](const char* p) {
             // This loader returns an object or null instead of a code, so null is mapped to 1;
             // after the free, o is only compared with null.
             STL_OBJ* o = LoadSTLobject(nullptr, p, "", nullptr);
             FreeSTLObj(o);
             return o ? 0 : 1;
         }},
        {"SLC", [](const char* p) {
             SLC_OBJ* o = NewSLCObj();
             int r = LoadSLCObj(p, o, nullptr, nullptr);
             FreeSLCObj(o);
             return r;
         }},
        {"SLI", [](const char* p) {
             SLI_OBJ* o = NewSLIObj();
             int r = LoadSLIObj(p, o, nullptr);
             FreeSLIObj(o);
             return r;
         }},
        {"VEC", [](const char* p) {
             VEC_OBJ* o = NewVECObj();
             int r = LoadVECObj(p, o, nullptr);
             FreeVECObj(o);
             return r;
         }},
        {"BFF", [](const char* p) {
             BFF_OBJ* o = NewBFFObj();
             int r = LoadBFFObj(p, o, nullptr);
             FreeBFFObj(o);
             return r;
         }},
    };
    for (const Case& c : cases) {
        for (const std::string& path : {missing, dir}) {
            ReportCapture cap;
            EXPECT_NE(c.load(path.c_str()), 0) << c.what << " " << path;
            ASSERT_FALSE(cap.reports.empty()) << c.what << " " << path << " was refused without a word";
            // Named by the file (each loader sets its own extension on the stem).
            std::string stem = path.substr(path.rfind('/') + 1);
            stem = stem.substr(0, stem.find('.'));
            EXPECT_NE(cap.reports[0].detail.find(stem), std::string::npos) << c.what << ": " << cap.reports[0].detail;
        }
    }
}
