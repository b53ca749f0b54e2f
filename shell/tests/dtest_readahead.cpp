// The first file argument read ahead while the viewer opens: while the viewer waits
// for it, the reading's progress dialog is shown through the installed progress hook,
// and its Cancel stops the reading.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/progress.h"
#include "operations/tests/dlgfixture.h"
#include "render/viewrec.h"
#include "shell/loadmnu.h"

namespace {

struct SEEN {
    int opens = 0, asks = 0;
    std::string title;
} seen;

// A progress dialog whose user presses Cancel at once.
const PROGRESS_HOOK kCancelAtOnce = {
    [](WINDOW*, int, int, const char* title, long, long, int) -> void* {
        seen.opens++;
        seen.title = title ? title : "";
        return &seen;
    },
    [](void*, long, long) {},
    [](void*, long) {},
    [](void*) {
        seen.asks++;
        return 1;
    },
    [](void*) {},
};

// A binary STL of n copies of one facet.
void WriteFacets(const std::string& path, uint32_t n) {
    FILE* f = fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::vector<unsigned char> head(84, 0);
    for (int i = 0; i < 4; i++) head[80 + i] = uint8_t(n >> (8 * i));
    fwrite(head.data(), 1, head.size(), f);
    const float facet[12] = {0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0};
    std::vector<unsigned char> block(50 * 20000, 0);
    for (size_t k = 0; k < 20000; k++) memcpy(&block[50 * k], facet, sizeof facet);
    for (uint32_t done = 0; done < n; done += 20000) fwrite(block.data(), 50, std::min<uint32_t>(20000, n - done), f);
    fclose(f);
}

class ReadAhead : public ViewDialogDisplay {};

}  // namespace

TEST_F(ReadAhead, TheReadingsProgressIsShownAndCancelStopsIt) {
    const std::string dir = KELMO_TEST_OUT_DIR;
    WriteFacets(dir + "/readahead_big.stl", 2000000);  // 100 MB: read for a good while
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    ASSERT_EQ(chdir(dir.c_str()), 0);
    SetProgressHook(&kCancelAtOnce);
    ASSERT_TRUE(StartFileArgumentReadAhead({"readahead_big.stl"}));
    const FILE_ARGS_RESULT r = LoadFileArguments(vd, view, {"readahead_big.stl"});
    SetProgressHook(nullptr);
    ASSERT_EQ(chdir(cwd), 0);
    remove((dir + "/readahead_big.stl").c_str());
    EXPECT_EQ(seen.opens, 1);
    EXPECT_EQ(seen.title, "Reading readahead_big.stl");
    EXPECT_GT(seen.asks, 0);
    EXPECT_EQ(r.failed, 1) << "cancelled";
    EXPECT_EQ(vd->objectCount, 0);
}
