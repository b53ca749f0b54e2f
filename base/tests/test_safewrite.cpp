/*
 * Tests SafeWriteFile and SafeWriteBytes, which replace a file's contents through a writer
 * callback. A new file gets 0666 under the umask, and a replaced file keeps its mode bits. A
 * symbolic link is written through and stays a link. Each failure leaves the old file and the
 * folder listing as they were and raises one report, or none when the writer returns
 * SAFE_WRITE_SILENT. The fixture gives every test its own fresh folder under KELMO_TEST_OUT_DIR
 * and records reports through a plain-function handler.
 */
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/safewrite.h"
#include "base/tkerrors.h"

namespace fs = std::filesystem;

// [SECTION] Fixture
namespace {

struct Report {
    int code;
    std::string detail;
};
// A global vector, because the reporter is a plain function pointer and cannot reach the fixture.
std::vector<Report> reports;
void Catch(int code, const char* text, const char*, int) { reports.push_back({code, text ? text : ""}); }

class SafeWrite : public ::testing::Test {
protected:
    void SetUp() override {
        reports.clear();
        // Catch replaces the reporter for every test; TearDown passes null, which puts the default
        // reporter back.
        EMF_SetErrorHandler(Catch);
        const ::testing::TestInfo* t = ::testing::UnitTest::GetInstance()->current_test_info();
        // The folder is named after the test, so tests never see each other's files.
        dir = std::string(KELMO_TEST_OUT_DIR) + "/" + t->name();
        Fresh(dir);
    }
    void TearDown() override { EMF_SetErrorHandler(nullptr); }

    // An empty folder, even when a failed run left it read-only.
    static void Fresh(const std::string& d) {
        if (fs::exists(d)) {
            // A folder left without write permission would stop remove_all from deleting its
            // entries, so write permission is restored first.
            chmod(d.c_str(), 0755);
            for (auto& e : fs::recursive_directory_iterator(d))
                if (e.is_directory()) chmod(e.path().c_str(), 0755);
            fs::remove_all(d);
        }
        fs::create_directories(d);
    }
    static void Put(const std::string& path, const std::string& text, mode_t mode) {
        std::ofstream(path, std::ios::binary) << text;
        chmod(path.c_str(), mode);
    }
    static std::string Get(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    static mode_t Mode(const std::string& path) {
        struct stat st;
        return stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
    }
    static std::vector<std::string> Names(const std::string& d) {
        std::vector<std::string> n;
        for (auto& e : fs::directory_iterator(d)) n.push_back(e.path().filename().string());
        std::sort(n.begin(), n.end());
        return n;
    }
    // Maps the fputs result onto the writer codes, so a one-line lambda can serve as a writer.
    static int Text(FILE* f, const char* s) { return fputs(s, f) >= 0 ? SAFE_WRITE_OK : SAFE_WRITE_FAILED; }

    std::string dir;
};

}  // namespace

// [SECTION] Success
TEST_F(SafeWrite, NewFileGetsTheContentsAndThePlainCreateModeUnderTheUmask) {
    struct Case {
        mode_t umask;
        mode_t mode;
    } cases[] = {{022, 0644}, {077, 0600}, {002, 0664}, {0, 0666}};
    for (const Case& c : cases) {
        std::string path = dir + "/new" + std::to_string(c.umask);
        mode_t old = umask(c.umask);
        int rc = SafeWriteFile(path.c_str(), [](FILE* f) { return Text(f, "fresh\n"); });
        umask(old);
        EXPECT_EQ(rc, 0);
        EXPECT_EQ(Get(path), "fresh\n");
        EXPECT_EQ(Mode(path), c.mode) << std::oct << c.umask;
    }
    // File names use the umask in decimal (022 is 18, 077 is 63), sorted as strings; no temporary
    // remains beside them.
    EXPECT_EQ(Names(dir), (std::vector<std::string>{"new0", "new18", "new2", "new63"}));
    EXPECT_TRUE(reports.empty());
}

TEST_F(SafeWrite, ReplacementKeepsThePermissionBitsAndLeavesNoTemporary) {
    // The old text is longer than "new\n", so leftover bytes would show, and 0604 is a mode no
    // umask yields.
    for (mode_t mode : {0640, 0600, 0755, 0604}) {
        std::string path = dir + "/old";
        Put(path, "old contents that are longer than the new ones\n", mode);
        ASSERT_EQ(SafeWriteBytes(path.c_str(), "new\n", 4), 0);
        EXPECT_EQ(Get(path), "new\n");
        EXPECT_EQ(Mode(path), mode) << std::oct << mode;
        EXPECT_EQ(Names(dir), std::vector<std::string>{"old"});
    }
    // A null buffer with zero bytes gives an empty file.
    ASSERT_EQ(SafeWriteBytes((dir + "/old").c_str(), nullptr, 0), 0);
    EXPECT_EQ(Get(dir + "/old"), "");
    EXPECT_TRUE(reports.empty());
}

TEST_F(SafeWrite, SymbolicLinkIsFollowedAndKept) {
    Put(dir + "/real", "old\n", 0644);
    // The link target is relative; the write must reach "real" and leave "link" a link.
    ASSERT_EQ(symlink("real", (dir + "/link").c_str()), 0);
    ASSERT_EQ(SafeWriteBytes((dir + "/link").c_str(), "new\n", 4), 0);
    EXPECT_TRUE(fs::is_symlink(dir + "/link"));
    EXPECT_EQ(Get(dir + "/real"), "new\n");
    EXPECT_EQ(Names(dir), (std::vector<std::string>{"link", "real"}));
}

// [SECTION] Failures
// Every failure leaves the old file as it was and no temporary behind, and is
// reported once (or not at all when the writer gave up silently).
TEST_F(SafeWrite, FailuresKeepTheOldFileRemoveTheTemporaryAndReportOnce) {
    enum Setup { OLD_FILE, FOLDER_TARGET, NO_FOLDER, READONLY_FILE, READONLY_FOLDER };
    struct Case {
        const char* name;
        Setup setup;
        int (*writer)(FILE*);
        int code;  // 0: no report
        const char* detailHas;
    } cases[] = {
        {"writer fails", OLD_FILE, [](FILE* f) { Text(f, "half"); return int(SAFE_WRITE_FAILED); },
         ERR_SAFE_WRITE, "target"},
        {"writer cancels", OLD_FILE, [](FILE* f) { Text(f, "half"); return int(SAFE_WRITE_SILENT); }, 0, ""},
        {"folder as target", FOLDER_TARGET, [](FILE* f) { return Text(f, "x"); }, ERR_SAFE_NOTFILE, "target"},
        {"missing folder", NO_FOLDER, [](FILE* f) { return Text(f, "x"); }, ERR_SAFE_CREATE,
         "No such file or directory"},
        {"read-only file", READONLY_FILE, [](FILE* f) { return Text(f, "x"); }, ERR_SAFE_CREATE,
         "Permission denied"},
        {"read-only folder", READONLY_FOLDER, [](FILE* f) { return Text(f, "x"); }, ERR_SAFE_CREATE,
         "Permission denied"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bool readOnly = c.setup == READONLY_FILE || c.setup == READONLY_FOLDER;
        // Root ignores mode bits, so the read-only cases cannot fail for it.
        if (readOnly && geteuid() == 0) continue;  // root writes regardless of mode bits
        // Only the first space becomes an underscore: "read-only folder" becomes
        // "read-only_folder".
        std::string sub = dir + "/" + std::string(c.name).replace(std::string(c.name).find(' '), 1, "_");
        Fresh(sub);
        std::string target = sub + "/target";
        if (c.setup == FOLDER_TARGET) fs::create_directory(target);
        else if (c.setup == NO_FOLDER) target = sub + "/absent/target";
        else Put(target, "old\n", c.setup == READONLY_FILE ? 0444 : 0644);
        // The folder is made read-only after the target is put in it, so the old file exists but
        // no temporary can be created beside it.
        if (c.setup == READONLY_FOLDER) chmod(sub.c_str(), 0555);
        std::vector<std::string> before = Names(sub);

        reports.clear();
        EXPECT_NE(SafeWriteFile(target.c_str(), c.writer), 0);
        // Write permission comes back before the checks and the next Fresh.
        chmod(sub.c_str(), 0755);

        // An unchanged listing shows that no temporary was left.
        EXPECT_EQ(Names(sub), before);
        if (c.setup == FOLDER_TARGET) {
            EXPECT_TRUE(fs::is_directory(target));
        } else if (c.setup != NO_FOLDER) {
            EXPECT_EQ(Get(target), "old\n");
        }
        if (c.code == 0) {
            EXPECT_TRUE(reports.empty());
        } else {
            ASSERT_EQ(reports.size(), 1u);
            EXPECT_EQ(reports[0].code, c.code);
            EXPECT_NE(reports[0].detail.find(c.detailHas), std::string::npos) << reports[0].detail;
            // Every reported code has text in a registered table.
            EXPECT_NE(EMF_LookupText(c.code), nullptr);
        }
    }
}

// A real short write: with the file-size limit below what the writer produces, the
// data still fits the stream's buffer and the write fails only when it is flushed,
// the way a full disk shows up.
TEST_F(SafeWrite, WriteFailingAtFlushIsCaughtAndTheOldFileKept) {
    std::string target = dir + "/target";
    Put(target, "old\n", 0644);
    struct rlimit saved;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    struct rlimit small = saved;
    // 100 bytes is below the 1000 the writer produces, yet 1000 bytes still fit the stream's
    // buffer, so fwrite succeeds and the failure shows only at flush.
    small.rlim_cur = 100;
    // Ignoring SIGXFSZ makes a write past the limit fail with EFBIG ("File too large") instead of
    // ending the process.
    void (*oldHandler)(int) = signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    bool writerSawFailure = false;
    int rc = SafeWriteFile(target.c_str(), [&](FILE* f) {
        std::string block(1000, 'x');
        writerSawFailure = fwrite(block.data(), 1, block.size(), f) != block.size();
        return int(SAFE_WRITE_OK);
    });
    // The limit and handler go back before any assertion, so the test framework's own output is
    // not limited.
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, oldHandler);

    EXPECT_FALSE(writerSawFailure);  // the failure must come from the flush
    EXPECT_NE(rc, 0);
    EXPECT_EQ(Get(target), "old\n");
    EXPECT_EQ(Names(dir), std::vector<std::string>{"target"});
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].code, ERR_SAFE_WRITE);
    EXPECT_NE(reports[0].detail.find("File too large"), std::string::npos) << reports[0].detail;
}

TEST_F(SafeWrite, EmptyOrMissingNameIsRefused) {
    // Empty and null names are both refused with ERR_SAFE_CREATE, and each raises exactly one
    // report.
    for (const char* name : {"", static_cast<const char*>(nullptr)}) {
        reports.clear();
        EXPECT_NE(SafeWriteBytes(name, "x", 1), 0);
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_EQ(reports[0].code, ERR_SAFE_CREATE);
    }
}
