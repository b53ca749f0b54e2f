/*
 * Tests start-up in two ways: in process, by parsing switches into a STARTUP_OPTIONS record and
 * applying it and configuration text to the globals viewConfig, lotwarden_config and
 * drawWhileMovingDefault; and end to end, by running the built binary with -query and reading what
 * it prints and its exit status. The in-process tests share those globals, so each resets them
 * first. ApplySwitches and ApplyConfiguration both take the record that ParseSwitches returned.
 * The directory test reads ZELLIBDIR and ZELBINDIR through init_default_dirs.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "base/machine.h"
#include "shell/main.h"
#include "render/coarse.h"

// [SECTION] Switches and configuration
namespace {
// Resets the three globals to the default machine, millimetres and ".cnf", then puts "kelmo" in
// front as argv[0]. Applying the switches is part of it, so tests can check the globals
// afterwards. keep is static, so the char pointers handed to ParseSwitches point into strings that
// outlive this call.
STARTUP_OPTIONS Parse(std::vector<std::string> args) {
    viewConfig.machineType = 0;
    viewConfig.units = UNITS_MM;
    snprintf(lotwarden_config, sizeof lotwarden_config, ".cnf");
    std::vector<char*> argv;
    static std::vector<std::string> keep;
    keep = args;
    keep.insert(keep.begin(), "kelmo");
    // &a[0] gives each string's mutable, null-terminated buffer, which is the char* form argv
    // needs.
    for (auto& a : keep) argv.push_back(&a[0]);
    STARTUP_OPTIONS o = ParseSwitches(int(argv.size()), argv.data());
    ApplySwitches(o);
    return o;
}
}  // namespace

TEST(Switches, MachineSwitchesFixUnitsAndTheConfigurationSuffix) {
    struct {
        std::vector<std::string> args;
        int machine, units;
        const char* suffix;
    } cases[] = {
        {{"-KEin", "-mm"}, MACHINE_KE, UNITS_IN, ".KEin"},
        {{"-mm", "-KEin"}, MACHINE_KE, UNITS_IN, ".KEin"},
        {{"-in"}, 0, UNITS_IN, ".cnf"},
        {{"-KAmm", "-KCin"}, MACHINE_KC, UNITS_IN, ".KCin"},
        {{"-in", "-KDmm", "-in"}, MACHINE_KD, UNITS_MM, ".KDmm"},
    };
    // Both orders of "-mm" and "-KEin" give inches, and "-in -KDmm -in" ends in millimetres, so a
    // machine switch's units win over -mm or -in wherever they stand. Of two machine switches, the
    // later one sets the machine and the suffix.
    for (auto& c : cases) {
        STARTUP_OPTIONS o = Parse(c.args);
        EXPECT_EQ(viewConfig.machineType, c.machine) << c.args[0];
        EXPECT_EQ(viewConfig.units, c.units) << c.args[0];
        EXPECT_STREQ(lotwarden_config, c.suffix) << c.args[0];
        // machineSwitch is expected to be set exactly for the cases that name a machine, which are
        // the ones whose expected machine is non-zero.
        EXPECT_EQ(o.machineSwitch, c.machine != 0);
    }
    // "-i" is expected to take the following word, "dir/b", as a file name beside the bare
    // "a.stl".
    STARTUP_OPTIONS o = Parse({"-query", "a.stl", "-i", "dir/b"});
    EXPECT_TRUE(o.query);
    EXPECT_EQ(o.files, (std::vector<std::string>{"a.stl", "dir/b"}));
}

// Parsing only fills the record: nothing changes until it is applied.
TEST(Switches, ParsingActsOnNothingAndStopsAtAnUnknownSwitch) {
    viewConfig.machineType = 0;
    viewConfig.units = UNITS_MM;
    snprintf(lotwarden_config, sizeof lotwarden_config, ".cnf");
    std::vector<std::string> args{"kelmo", "-KAin", "-in", "part.stl"};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(&a[0]);
    // Only ParseSwitches is called here, with no ApplySwitches, so the three reset globals must
    // come through unchanged.
    STARTUP_OPTIONS o = ParseSwitches(int(argv.size()), argv.data());
    EXPECT_TRUE(o.usage.empty()) << o.usage;
    EXPECT_EQ(viewConfig.machineType, 0);
    EXPECT_EQ(viewConfig.units, UNITS_MM);
    EXPECT_STREQ(lotwarden_config, ".cnf");

    const struct {
        std::vector<std::string> args;
        const char* usage;
    } bad[] = {
        {{"-bogus", "-KDmm"}, "unknown switch -bogus"},
        {{"a.stl", "--helpme"}, "unknown switch --helpme"},
        {{"a.stl", "-view"}, "-view needs an argument"},
        {{"-KDmm", "-snapshot"}, "-snapshot needs an argument"},
    };
    // Only the first problem is reported: in "-bogus -KDmm" the parser stops at -bogus. A switch
    // that needs an argument fails when it is the last word.
    for (const auto& c : bad) EXPECT_EQ(Parse(c.args).usage, c.usage) << c.args[0];
    // Every switch of the table is known to the parser, with its argument when it takes
    // one (whether "Top" is a good value for it is the switch's own business).
    for (size_t i = 0; i < kStartupSwitchCount; i++) {
        // "Top" only fills the argument slot. A usage complaint about the value itself is
        // accepted, but not "unknown switch" or "needs an argument".
        std::vector<std::string> a{kStartupSwitches[i].name};
        if (kStartupSwitches[i].argument) a.push_back("Top");
        const std::string usage = Parse(a).usage;
        EXPECT_EQ(usage.find("unknown switch"), std::string::npos) << usage;
        EXPECT_EQ(usage.find("needs an argument"), std::string::npos) << usage;
        EXPECT_NE(kStartupSwitches[i].help, nullptr);
    }
}

TEST(Configuration, ParametersApplyOnlyWithoutAMachineSwitch) {
    // Three lines in the configuration's key = value form; unit names are quoted.
    const char* cnf = "units = \"in\"\nMachineType = 5\nvatKB_xmax = 12.5\n";
    STARTUP_OPTIONS o = Parse({});
    // The test expects MachineType 5 to map to MACHINE_KE and vatKB_xmax to land in vatKB[1].
    ApplyConfiguration(cnf, o);
    EXPECT_EQ(viewConfig.machineType, MACHINE_KE);
    EXPECT_EQ(viewConfig.units, UNITS_IN);
    EXPECT_EQ(viewConfig.vatKB[1], 12.5f);
    EXPECT_EQ(viewConfig.vatKB[3], 10.25f);  // absent key: default
    EXPECT_EQ(viewConfig.vatKE[5], 23.2f);

    // A machine switch is given, so the file's units and MachineType are ignored and the switch's
    // KA and millimetres stand.
    o = Parse({"-KAmm"});
    ApplyConfiguration(cnf, o);
    EXPECT_EQ(viewConfig.machineType, MACHINE_KA);
    EXPECT_EQ(viewConfig.units, UNITS_MM);

    // Parts drawn while moving: on unless the file or the switch says otherwise; the
    // switch outranks the file.
    struct {
        std::vector<std::string> args;
        const char* file;
        int want;
    } moving[] = {{{}, "", 1}, {{}, "drawWhileMoving = 0\n", 0}, {{}, "drawWhileMoving = 1\n", 1},
                  {{"-draw-while-moving", "on"}, "drawWhileMoving = 0\n", 1},
                  {{"-draw-while-moving", "off"}, "drawWhileMoving = 1\n", 0}};
    for (const auto& c : moving) {
        // drawWhileMovingDefault is global and carries over between cases, so each case starts
        // from 1.
        drawWhileMovingDefault = 1;
        o = Parse(c.args);
        ApplyConfiguration(c.file, o);
        EXPECT_EQ(drawWhileMovingDefault, c.want) << c.file;
    }
    // A value that is neither on nor off leaves drawWhileMoving at -1, which marks it as not set.
    EXPECT_EQ(Parse({"-draw-while-moving", "sometimes"}).drawWhileMoving, -1);
    // Restored for later tests, since the loop's last case left it at 0.
    drawWhileMovingDefault = 1;

    o = Parse({});
    ApplyConfiguration("MachineType = 77\nunits = \"furlongs\"\n", o);
    // MachineType 77 is not a known code, so it falls back to KB, and "furlongs" leaves units at
    // the millimetres Parse set.
    EXPECT_EQ(viewConfig.machineType, MACHINE_KB);  // unknown code ignored, KB by default
    EXPECT_EQ(viewConfig.units, UNITS_MM);
}

TEST(Directories, EnvironmentFirstWordWithATrailingSlash) {
    // Leading blanks are skipped, only the first word is kept and a slash is added. With ZELBINDIR
    // unset, the expected built-in value ends in two slashes.
    setenv("ZELLIBDIR", "  /opt/kelmo/lib extra", 1);
    unsetenv("ZELBINDIR");
    init_default_dirs();
    EXPECT_EQ(zel_lib_dir, "/opt/kelmo/lib/");
    EXPECT_EQ(zel_bin_dir, "/usr/zel/bin//");
}

// [SECTION] The batch query, end to end
namespace {
struct RunResult {
    int status;
    std::string out, err;
};

// cwd is where the binary starts, so relative file names resolve there. Output goes to files named
// after the running test, so cases run at the same time do not overwrite each other's output.
RunResult Kelmo(const std::string& args, const std::string& cwd = KELMO_TEST_OUT_DIR) {
    // Files of this test's own: ctest runs the cases of this file in parallel.
    std::string base = std::string(KELMO_TEST_OUT_DIR) + "/" +
                       ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::string outPath = base + ".stdout.txt";
    std::string errPath = base + ".stderr.txt";
    std::string cmd = "cd '" + cwd + "' && ZELLIBDIR='" KELMO_SOURCE_DIR "/lib' '" KELMO_BIN "' -query " + args +
                      " >'" + outPath + "' 2>'" + errPath + "'";
    int st = system(cmd.c_str());
    auto slurp = [](const std::string& p) {
        std::ifstream f(p);
        return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    };
    // If the process did not exit normally, for example because it was killed by a signal, the
    // status is -1 rather than a made-up exit code.
    return RunResult{WIFEXITED(st) ? WEXITSTATUS(st) : -1, slurp(outPath), slurp(errPath)};
}

void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}
}  // namespace

TEST(BatchQuery, SamplePartFigures) {
    RunResult r = Kelmo("'" KELMO_SOURCE_DIR "/samples/part.stl'");
    EXPECT_EQ(r.status, 0) << r.err;
    // rfind(prefix, 0) == 0 is a starts-with check: the file name line must come first, followed
    // by the X extents.
    EXPECT_EQ(r.out.rfind("part.stl\nExtents:\nX: 20.0000  min: -10.0000  max: 10.0000\n", 0), 0u) << r.out;
    EXPECT_NE(r.out.find("\nAll\n"), std::string::npos);
    // The area is summed in double (a float running sum drifted to 2354.6738).
    EXPECT_NE(r.out.find("Volume: 4704.8228\nSurface Area: 2354.6812\nTriangles: 512\n"), std::string::npos);
}

TEST(BatchQuery, BadFilesAreReportedAndTheNextFileStillLoads) {
    std::string dir = KELMO_TEST_OUT_DIR;
    mkdir((dir + "/sub").c_str(), 0755);
    WriteFile(dir + "/empty.stl", "");
    // Text that starts with "solid" but then has an unknown keyword, for the ASCII parser's
    // "UNABLE to parse line".
    WriteFile(dir + "/garbage.stl", "solid x" + std::string(200, ' ') + "\nnot a keyword\n");
    std::string hostile(80, 'h');
    // An 80-byte header, then a triangle count of 0x7fffffff with only 100 bytes after it, so
    // reading the triangles runs out.
    hostile += std::string("\xff\xff\xff\x7f", 4) + std::string(100, '\0');
    WriteFile(dir + "/hostile.stl", hostile);
    WriteFile(dir + "/long.stl", "solid x\n" + std::string(10000, 'v') + "\n");
    // A directory named like an STL file, which cannot be opened for reading.
    mkdir((dir + "/adir.stl").c_str(), 0755);
    std::ifstream part(KELMO_SOURCE_DIR "/samples/part.stl", std::ios::binary);
    WriteFile(dir + "/sub/good.stl",
              std::string((std::istreambuf_iterator<char>(part)), std::istreambuf_iterator<char>()));

    // "empty" and "good" have no extension, and the messages name them as empty.stl and good.stl.
    RunResult r = Kelmo("empty garbage.stl hostile.stl long.stl adir.stl sub/good.stl good");
    // One bad file makes the whole run exit 1, while the good file's figures are still printed.
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("Bogus file: Wrong number of vertices, empty.stl"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("UNABLE to parse line, not a keyword"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("Unable to read tri from stl file, hostile.stl"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("Unable to open stl file for read, adir.stl"), std::string::npos) << r.err;
    // Every name is relative to where Kelmo started: sub/good.stl loads, and the bare
    // "good" that follows is looked for here, not in sub/.
    EXPECT_EQ(r.out.rfind("good.stl\nExtents:", 0), 0u) << r.out;
    EXPECT_NE(r.out.find("Triangles: 512\n"), std::string::npos) << r.out;
    EXPECT_NE(r.err.find("Unable to open stl file for read, good.stl"), std::string::npos) << r.err;
}

TEST(BatchQuery, AnUnknownSwitchOrAMissingArgumentIsAUsageError) {
    RunResult r = Kelmo("-bogus part.stl");
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("unknown switch -bogus"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("usage: kelmo"), std::string::npos) << r.err;
    EXPECT_TRUE(r.out.empty()) << r.out;
    r = Kelmo("part.stl -view");
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("-view needs an argument"), std::string::npos) << r.err;
}

TEST(BatchQuery, MissingConfigurationIsReportedAndNothingLoads) {
    // ZELLIBDIR points at nothing, so lotwarden.cnf cannot be read before any part is loaded.
    std::string cmd = std::string("cd '" KELMO_TEST_OUT_DIR "' && ZELLIBDIR=/nonexistent '" KELMO_BIN
                                  "' -query x.stl >/dev/null 2>'" KELMO_TEST_OUT_DIR "/cfg.txt'");
    int st = system(cmd.c_str());
    EXPECT_EQ(WEXITSTATUS(st), 1);
    std::ifstream f(KELMO_TEST_OUT_DIR "/cfg.txt");
    std::string err((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    EXPECT_NE(err.find("Error reading configuration file, lotwarden.cnf"), std::string::npos) << err;
}

TEST(BatchQuery, SlicedKindsReportTheirLayersAndBffUnits) {
    // Run from the samples folder so the bare names resolve there.
    RunResult r = Kelmo("tube.slc tube.sli tube_bin.sli tube.bff", KELMO_SOURCE_DIR "/samples");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out.rfind("tube.slc\nExtents:\n", 0), 0u) << r.out;  // nothing before the figures
    // The BFF file's figures carry inch units.
    EXPECT_NE(r.out.find("Units: in\nX: 2.0000 in  min: 0.0000 in  max: 2.0000 in\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("All\nExtents:"), std::string::npos);
    EXPECT_NE(r.out.find("Layers: 80\n"), std::string::npos) << r.out;
    // Sliced files give layers, not a volume.
    EXPECT_EQ(r.out.find("Volume:"), std::string::npos);  // no STL geometry involved
}
