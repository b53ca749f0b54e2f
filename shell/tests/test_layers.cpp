// test_layers.cpp - `kelmo -layers`: the JSON keys, the exit statuses, the cross-check
// with an STL part, the plot picture and the machine keys of the configuration.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <functional>
#include <set>
#include <nlohmann/json.hpp>
#include <string>

#include "base/machine.h"
#include "formats/layerreport.h"
#include "formats/testing/cylinder.h"
#include "shell/layers.h"
#include "shell/tests/snaprun.h"

namespace {

// With these values the expected SLC has H / T = 10 / 0.1 = 100 layers, which the JSON test
// checks.
const double R = 10.0, H = 10.0, T = 0.1;
const int N = 64;
const std::string kDir = KELMO_TEST_OUT_DIR;

struct RUN {
    int status;
    std::string out, err;
};

std::string Slurp(const std::string& p) {
    std::ifstream f(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

// Runs in kDir through the shell, so file names in args are relative to kDir. Output and errors go
// to files named after the running test, and each call overwrites them.
RUN Kelmo(const std::string& args) {
    std::string base = kDir + "/" + ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::string cmd = "cd '" + kDir + "' && ZELLIBDIR='" KELMO_SOURCE_DIR "/lib' '" KELMO_BIN "' -layers " + args +
                      " >'" + base + ".out' 2>'" + base + ".err'";
    int st = system(cmd.c_str());
    return RUN{WIFEXITED(st) ? WEXITSTATUS(st) : -1, Slurp(base + ".out"), Slurp(base + ".err")};
}

// A binary STL of the cylinder.
void WriteCylinderSTL(const std::string& path) {
    STL_OBJ* o = NewCylinderSTL(R, N, H);
    // Binary STL layout: an 80-byte header and a 4-byte triangle count. Each triangle then takes
    // 50 bytes: a 12-byte normal (left zero here), 36 bytes for three vertices and a 2-byte
    // attribute field.
    std::string bytes(80, ' ');
    uint32_t n = uint32_t(o->vertices.size() / 3);
    bytes.append(reinterpret_cast<const char*>(&n), 4);
    for (uint32_t t = 0; t < n; t++) {
        float normal[3] = {0, 0, 0};
        bytes.append(reinterpret_cast<const char*>(normal), 12);
        // Triangle t's vertices start at vertices[3 * t]. Copying 36 bytes takes each element as
        // three packed floats.
        bytes.append(reinterpret_cast<const char*>(&o->vertices[3 * t]), 36);
        bytes.append(2, '\0');
    }
    FreeSTLObj(o);
    std::ofstream(path, std::ios::binary) << bytes;
}

void WriteCylinderSLC(const std::string& path, const std::function<void(SLC_OBJ*)>& change) {
    SLC_OBJ* layers = NewCylinderSLCLayers(R, N, H, T);
    // change edits the raw layers before FinishCylinderSLC, so both the finished object and the
    // written file carry the edit.
    if (change) change(layers);
    SLC_OBJ* o = FinishCylinderSLC(layers);
    ASSERT_TRUE(o);
    const float identity[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    std::vector<uint8_t> bytes;
    ASSERT_EQ(WriteSLCToMemory(o, identity, &bytes, nullptr, nullptr), 0);
    FreeSLCObj(o);
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

TEST(LayersCommand, JsonKeysStatusesAndTheCrossCheck) {
    WriteCylinderSTL(kDir + "/cyl.stl");
    WriteCylinderSLC(kDir + "/cyl.slc", nullptr);
    WriteCylinderSLC(kDir + "/shifted.slc",
                     [](SLC_OBJ* s) { s->entries[30].vertices = CylinderRing(R, N, false, 1.0); });
    WriteCylinderSLC(kDir + "/open.slc", [](SLC_OBJ* s) {
        // Removing two values and one from vertexCount drops one vertex of entry 7, which leaves
        // its contour open.
        s->entries[7].vertices.resize(s->entries[7].vertices.size() - 2);
        s->entries[7].vertexCount--;
    });

    RUN r = Kelmo("-json cyl.slc cyl.stl");
    ASSERT_EQ(r.status, 0) << r.err << r.out;
    // cyl.stl serves only as the part to cross-check against; the report lists cyl.slc alone.
    nlohmann::json j = nlohmann::json::parse(r.out);
    ASSERT_EQ(j["files"].size(), 1u);
    const nlohmann::json& f = j["files"][0];
    EXPECT_EQ(f["name"], "cyl.slc");
    EXPECT_EQ(f["kind"], "slc");
    ASSERT_EQ(f["layers"].size(), 100u);
    for (const char* k : {"z", "contours", "area", "border_length", "hatch_length", "fill_length", "jump_length",
                          "faults"})
        EXPECT_TRUE(f["layers"][0].contains(k)) << k;
    for (const char* k : {"layers", "volume", "border_length", "hatch_length", "fill_length", "jump_length",
                          "build_time_s"})
        EXPECT_TRUE(f["totals"].contains(k)) << k;
    const double volume = CylinderPolygonArea(R, N) * H;
    EXPECT_NEAR(f["totals"]["volume"].get<double>(), volume, 0.005 * volume);
    EXPECT_TRUE(f["faults"].empty());
    EXPECT_TRUE(f["match"]["layers_over_tolerance"].empty());
    EXPECT_LT(f["match"]["max_difference_pct"].get<double>(), 1e-3);

    r = Kelmo("-json shifted.slc cyl.stl");
    // A layer over the tolerance gives status 2, as do faults and a refused -layer-tolerance
    // below. A file that cannot be read gives 1.
    ASSERT_EQ(r.status, 2) << r.err;
    j = nlohmann::json::parse(r.out);
    const nlohmann::json& over = j["files"][0]["match"]["layers_over_tolerance"];
    ASSERT_EQ(over.size(), 1u);
    // The expected heights place entry i at (i + 0.5) * T: entry 30 gives 3.05 here, and entry 7
    // gives 0.75 below.
    EXPECT_NEAR(over[0]["z"].get<double>(), 3.05, 1e-5);
    // A tolerance above the shift's difference lets it pass.
    double pct = over[0]["difference_pct"].get<double>();
    // One percentage point above the measured difference is enough for the shifted layer to pass
    // with status 0.
    r = Kelmo("-json -layer-tolerance " + std::to_string(pct + 1) + " shifted.slc cyl.stl");
    EXPECT_EQ(r.status, 0) << r.out;
    // A tolerance that is no percentage is a usage error, not the default.
    for (const char* bad : {"x", "0", "-3"}) {
        r = Kelmo(std::string("-layer-tolerance ") + bad + " shifted.slc cyl.stl");
        EXPECT_EQ(r.status, 2) << bad;
        EXPECT_NE(r.err.find("-layer-tolerance needs a percentage"), std::string::npos) << bad << ": " << r.err;
    }

    // Without -json the report is text: each fault is a "z <height>: <fault>" line, and a build
    // time follows.
    r = Kelmo("open.slc");
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.out.find("z 0.7500: open contour 1"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Build time: "), std::string::npos) << r.out;

    r = Kelmo("cyl.slc nothere.slc");
    EXPECT_EQ(r.status, 1);
}

TEST(LayersCommand, PlotIsAPngPicture) {
    // Erasing entry 50 leaves a gap in the layers. That fault gives status 2, yet the picture is
    // still written.
    WriteCylinderSLC(kDir + "/plot.slc", [](SLC_OBJ* s) { s->entries.erase(s->entries.begin() + 50); });
    remove((kDir + "/plot.png").c_str());
    RUN r = Kelmo("-plot plot.png plot.slc");
    EXPECT_EQ(r.status, 2) << r.err;  // the missing layer
    std::string png = Slurp(kDir + "/plot.png");
    ASSERT_GT(png.size(), 8u);
    // Bytes 1 to 3 of the PNG signature spell "PNG".
    EXPECT_EQ(png.substr(1, 3), "PNG");
}

// The -plot picture of a prism (the cylinder: the same area on every layer), read back:
// tick values in the bands under and left of the axes at every tick, the axis titles,
// and the area line a margin below the top of the frame (the area axis's top end).
TEST(LayersCommand, PlotHasLabelledAxesAndTheLineInsideTheFrame) {
    // The pixel checks need ImageMagick's convert; without it the test is skipped.
    if (system("command -v convert >/dev/null 2>&1") != 0) GTEST_SKIP() << "ImageMagick not installed";
    WriteCylinderSLC(kDir + "/prism.slc", nullptr);
    remove((kDir + "/prism.png").c_str());
    RUN r = Kelmo("-plot prism.png prism.slc");
    EXPECT_EQ(r.status, 0) << r.err;
    const int W = LAYER_PNG_WIDTH, Hpx = LAYER_PNG_HEIGHT;
    const std::vector<unsigned char> rgb = PictureRGB(kDir + "/prism.png");
    ASSERT_EQ(rgb.size(), size_t(W) * size_t(Hpx) * 3);
    // Three bytes per pixel with rows top to bottom, so pixel (x, y) starts at (y * W + x) * 3.
    auto px = [&](int x, int y) { return &rgb[(size_t(y) * size_t(W) + size_t(x)) * 3]; };
    auto black = [&](int x, int y) { return px(x, y)[0] < 80 && px(x, y)[1] < 80 && px(x, y)[2] < 80; };
    auto blue = [&](int x, int y) { return px(x, y)[2] > 150 && px(x, y)[0] < 60 && px(x, y)[1] < 60; };
    // Text, not an axis line: black pixels in at least two rows and two columns of the box.
    auto text = [&](int x0, int y0, int x1, int y1) {
        std::set<int> rows, cols;
        for (int y = std::max(0, y0); y <= std::min(Hpx - 1, y1); y++)
            for (int x = std::max(0, x0); x <= std::min(W - 1, x1); x++)
                if (black(x, y)) rows.insert(y), cols.insert(x);
        return rows.size() >= 2 && cols.size() >= 2;
    };

    SLC_OBJ* slc = NewSLCObj();
    ASSERT_EQ(LoadSLCObj((kDir + "/prism.slc").c_str(), slc, nullptr, nullptr), 0);
    LAYER_REPORT report;
    ASSERT_EQ(BuildLayerReport(&slc->head, DefaultLayerMachine(), &report), 0);
    FreeSLCObj(slc);
    LAYER_PLOT p;
    // The frame is laid out from the same report and sizes, which gives the tick positions and
    // plot edges to inspect in the picture.
    LayerPlotFrame(report, UNITS_MM, W, Hpx, LAYER_PNG_MARGINS, &p);
    ASSERT_GE(p.zTicks.size(), 3u);
    ASSERT_GE(p.areaTicks.size(), 3u);
    // band steps past the tick marks plus two pixels. The 16-pixel box below each z tick and the
    // 40-pixel box left of each area tick should then hold only label text.
    const int bottom = int(p.bottom), left = int(p.left), band = LAYER_PNG_TICK + 2;
    for (const LAYER_PLOT_TICK& t : p.zTicks)
        EXPECT_TRUE(text(int(t.pos) - 8, bottom + band, int(t.pos) + 8, bottom + band + 16)) << "z " << t.label;
    for (const LAYER_PLOT_TICK& t : p.areaTicks)
        EXPECT_TRUE(text(left - band - 40, int(t.pos) - 8, left - band, int(t.pos) + 8)) << "area " << t.label;
    EXPECT_TRUE(text(left, bottom + 34, int(p.right), Hpx - 1)) << "z title";
    EXPECT_TRUE(text(0, 0, left, int(p.top) - 2)) << "area title";

    // The frame as drawn: the area axis is the column with the most black pixels.
    int axisX = 0, most = 0;
    for (int x = 0; x < W; x++) {
        int n = 0;
        for (int y = 0; y < Hpx; y++) n += black(x, y);
        if (n > most) most = n, axisX = x;
    }
    int top = 0;
    while (top < Hpx && !black(axisX, top)) top++;
    int lineTop = Hpx, lineBottom = -1;
    for (int y = 0; y < Hpx; y++)
        for (int x = 0; x < W; x++)
            if (blue(x, y)) lineTop = std::min(lineTop, y), lineBottom = std::max(lineBottom, y);
    ASSERT_GE(lineBottom, 0) << "no area line";
    EXPECT_EQ(lineTop, lineBottom) << "a constant area: one row";
    // The line must lie more than a twentieth of the frame height below the top: with top 40 and
    // bottom 440, it must be below row 60.
    EXPECT_GT(lineTop, top + (bottom - top) / 20) << "the line on the top edge of the frame, at row " << top;
}

TEST(LayersCommand, MachineKeysOfTheConfiguration) {
    // A key's middle letters pick its machine, and the key applies only there, as KB's unchanged
    // border speed shows. sliceUnitsPerInch carries no letters and is expected on KC.
    ApplyLayerConfiguration("speedKC_border = 250\ntimeKC_recoat = 5\nspeedKA_hatch = -3\nsliceUnitsPerInch = 500\n");
    const LAYER_MACHINE* kc = ConfiguredLayerMachine(MACHINE_KC);
    const LAYER_MACHINE d = DefaultLayerMachine();
    EXPECT_EQ(kc->borderSpeed, 250.0);
    EXPECT_EQ(kc->recoatTime, 5.0);
    EXPECT_EQ(kc->hatchSpeed, d.hatchSpeed);
    EXPECT_EQ(kc->sliceUnitsPerInch, 500.0);
    EXPECT_EQ(ConfiguredLayerMachine(MACHINE_KA)->hatchSpeed, d.hatchSpeed);  // not positive: default
    EXPECT_EQ(ConfiguredLayerMachine(MACHINE_KB)->borderSpeed, d.borderSpeed);
    // An empty configuration restores the defaults, so each configuration replaces the earlier one
    // rather than adding to it.
    ApplyLayerConfiguration("");
    EXPECT_EQ(ConfiguredLayerMachine(MACHINE_KC)->borderSpeed, d.borderSpeed);
}

}  // namespace
