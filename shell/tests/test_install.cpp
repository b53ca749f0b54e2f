// The installed program: `cmake --install` into a folder of its own, then kelmo run
// from elsewhere without ZELLIBDIR finds its data; a lone copy of the program that
// finds none says where it looked.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

// status stays -1 if fork fails. Otherwise it is the raw wait status, not the exit code, which is
// why callers apply WIFEXITED and WEXITSTATUS; a raw 0 still means a clean exit.
struct RunResult {
    int status = -1;
    std::string out, err;
};

std::string ReadAll(const std::string& path) {
    std::ifstream f(path);
    return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

// argv[0] run in dir with ZELLIBDIR and ZELBINDIR removed from the environment.
RunResult RunIn(const std::string& dir, const std::vector<std::string>& argv) {
    RunResult r;
    // The capture files live in dir itself, and the next run in the same dir overwrites them.
    std::string outFile = dir + "/.out", errFile = dir + "/.err";
    pid_t pid = fork();
    if (pid == 0) {
        // In the child, exit code 126 marks a failed setup and 127 a failed execv. _exit avoids
        // the atexit handlers and stdio buffers that fork copied from the parent.
        if (chdir(dir.c_str()) != 0) _exit(126);
        int o = open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int e = open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (o < 0 || e < 0) _exit(126);
        dup2(o, 1);
        dup2(e, 2);
        // With both variables gone, the program has to find its data from where its binary is.
        unsetenv("ZELLIBDIR");
        unsetenv("ZELBINDIR");
        std::vector<char*> args;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        // execv does not search PATH, so argv[0] must be a full path, as with /bin/rm and /bin/cp.
        execv(args[0], args.data());
        _exit(127);
    }
    if (pid > 0) waitpid(pid, &r.status, 0);
    r.out = ReadAll(outFile);
    r.err = ReadAll(errFile);
    return r;
}

bool Exists(const std::string& p) {
    struct stat st;
    return stat(p.c_str(), &st) == 0;
}

}  // namespace

TEST(Install, InstalledProgramRunsFromAnyFolderWithoutZellibdir) {
    const std::string out = std::string(KELMO_TEST_OUT_DIR) + "/install";
    const std::string prefix = out + "/prefix", elsewhere = out + "/elsewhere";
    // Clears whatever an earlier run left, so the install and the lone copy start from nothing.
    ASSERT_EQ(RunIn(KELMO_TEST_OUT_DIR, {"/bin/rm", "-rf", out}).status, 0);
    mkdir(out.c_str(), 0755);
    mkdir(elsewhere.c_str(), 0755);

    RunResult inst = RunIn(out, {KELMO_CMAKE, "--install", KELMO_BINARY_DIR, "--prefix", prefix});
    ASSERT_EQ(inst.status, 0) << inst.out << inst.err;
    for (const char* f : {"/bin/kelmo", "/share/kelmo/lotwarden.cnf", "/share/kelmo/Settings.dat",
                          "/share/kelmo/kelmo_help/kelmo.html", "/share/applications/kelmo.desktop",
                          "/share/icons/hicolor/scalable/apps/kelmo.svg"})
        EXPECT_TRUE(Exists(prefix + f)) << f;
    EXPECT_NE(ReadAll(prefix + "/share/applications/kelmo.desktop").find("Exec=kelmo"), std::string::npos);

    // The program runs from a folder outside prefix, so only the binary's own location can lead it
    // to share/kelmo.
    RunResult q = RunIn(elsewhere, {prefix + "/bin/kelmo", "-query", KELMO_SOURCE_DIR "/samples/part.stl"});
    EXPECT_TRUE(WIFEXITED(q.status) && WEXITSTATUS(q.status) == 0) << q.err;
    EXPECT_NE(q.out.find("Volume: 4704.8228"), std::string::npos) << q.out << q.err;

    // A copy of the program with no data folder near it.
    const std::string lone = out + "/lone/a/bin";
    ASSERT_EQ(RunIn(out, {"/bin/mkdir", "-p", lone}).status, 0);
    ASSERT_EQ(RunIn(out, {"/bin/cp", prefix + "/bin/kelmo", lone + "/kelmo"}).status, 0);
    // The lone copy would find an installation in the built-in data folder or in /usr/zel/lib, so
    // the failure case cannot be shown when one exists.
    if (Exists(KELMO_DATADIR "/Settings.dat") || Exists("/usr/zel/lib/Settings.dat"))
        GTEST_SKIP() << "a Kelmo installation on this machine would be found";
    RunResult bad = RunIn(elsewhere, {lone + "/kelmo", "-query", KELMO_SOURCE_DIR "/samples/part.stl"});
    EXPECT_TRUE(WIFEXITED(bad.status) && WEXITSTATUS(bad.status) == 1);
    // The message must name the missing file, the share/kelmo folder relative to the copy's bin,
    // the built-in folder and ZELLIBDIR.
    EXPECT_NE(bad.err.find("lotwarden.cnf"), std::string::npos) << bad.err;
    EXPECT_NE(bad.err.find(lone + "/../share/kelmo/"), std::string::npos) << bad.err;
    EXPECT_NE(bad.err.find(KELMO_DATADIR), std::string::npos) << bad.err;
    EXPECT_NE(bad.err.find("ZELLIBDIR"), std::string::npos) << bad.err;
}
