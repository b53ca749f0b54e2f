// test_layers.cpp - `kelmo -layers`: the JSON keys, the exit statuses, the cross-check
// with an STL part, the plot picture and the machine keys of the configuration.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>

#include "base/machine.h"
#include "formats/layerreport.h"
#include "formats/testing/cylinder.h"
#include "shell/layers.h"

namespace {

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
    std::string bytes(80, ' ');
    uint32_t n = uint32_t(o->vertices.size() / 3);
    bytes.append(reinterpret_cast<const char*>(&n), 4);
    for (uint32_t t = 0; t < n; t++) {
        float normal[3] = {0, 0, 0};
        bytes.append(reinterpret_cast<const char*>(normal), 12);
        bytes.append(reinterpret_cast<const char*>(&o->vertices[3 * t]), 36);
        bytes.append(2, '\0');
    }
    FreeSTLObj(o);
    std::ofstream(path, std::ios::binary) << bytes;
}

void WriteCylinderSLC(const std::string& path, const std::function<void(SLC_OBJ*)>& change) {
    SLC_OBJ* layers = NewCylinderSLCLayers(R, N, H, T);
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
        s->entries[7].vertices.resize(s->entries[7].vertices.size() - 2);
        s->entries[7].vertexCount--;
    });

    RUN r = Kelmo("-json cyl.slc cyl.stl");
    ASSERT_EQ(r.status, 0) << r.err << r.out;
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
    ASSERT_EQ(r.status, 2) << r.err;
    j = nlohmann::json::parse(r.out);
    const nlohmann::json& over = j["files"][0]["match"]["layers_over_tolerance"];
    ASSERT_EQ(over.size(), 1u);
    EXPECT_NEAR(over[0]["z"].get<double>(), 3.05, 1e-5);
    // A tolerance above the shift's difference lets it pass.
    double pct = over[0]["difference_pct"].get<double>();
    r = Kelmo("-json -layer-tolerance " + std::to_string(pct + 1) + " shifted.slc cyl.stl");
    EXPECT_EQ(r.status, 0) << r.out;
    // A tolerance that is no percentage is a usage error, not the default.
    for (const char* bad : {"x", "0", "-3"}) {
        r = Kelmo(std::string("-layer-tolerance ") + bad + " shifted.slc cyl.stl");
        EXPECT_EQ(r.status, 2) << bad;
        EXPECT_NE(r.err.find("-layer-tolerance needs a percentage"), std::string::npos) << bad << ": " << r.err;
    }

    r = Kelmo("open.slc");
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.out.find("z 0.7500: open contour 1"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Build time: "), std::string::npos) << r.out;

    r = Kelmo("cyl.slc nothere.slc");
    EXPECT_EQ(r.status, 1);
}

TEST(LayersCommand, PlotIsAPngPicture) {
    WriteCylinderSLC(kDir + "/plot.slc", [](SLC_OBJ* s) { s->entries.erase(s->entries.begin() + 50); });
    remove((kDir + "/plot.png").c_str());
    RUN r = Kelmo("-plot plot.png plot.slc");
    EXPECT_EQ(r.status, 2) << r.err;  // the missing layer
    std::string png = Slurp(kDir + "/plot.png");
    ASSERT_GT(png.size(), 8u);
    EXPECT_EQ(png.substr(1, 3), "PNG");
}

TEST(LayersCommand, MachineKeysOfTheConfiguration) {
    ApplyLayerConfiguration("speedKC_border = 250\ntimeKC_recoat = 5\nspeedKA_hatch = -3\nsliceUnitsPerInch = 500\n");
    const LAYER_MACHINE* kc = ConfiguredLayerMachine(MACHINE_KC);
    const LAYER_MACHINE d = DefaultLayerMachine();
    EXPECT_EQ(kc->borderSpeed, 250.0);
    EXPECT_EQ(kc->recoatTime, 5.0);
    EXPECT_EQ(kc->hatchSpeed, d.hatchSpeed);
    EXPECT_EQ(kc->sliceUnitsPerInch, 500.0);
    EXPECT_EQ(ConfiguredLayerMachine(MACHINE_KA)->hatchSpeed, d.hatchSpeed);  // not positive: default
    EXPECT_EQ(ConfiguredLayerMachine(MACHINE_KB)->borderSpeed, d.borderSpeed);
    ApplyLayerConfiguration("");
    EXPECT_EQ(ConfiguredLayerMachine(MACHINE_KC)->borderSpeed, d.borderSpeed);
}

}  // namespace
