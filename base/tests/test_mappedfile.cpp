// A mapped file cut short under its reader: the read goes on over zeros and the
// shrinking is reported; a bus error elsewhere still ends the program.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "base/mappedfile.h"

namespace {

std::string MakeFile(const std::string& name, size_t size, unsigned char fill) {
    const std::string path = std::string(KELMO_TEST_OUT_DIR) + "/" + name;
    const int fd = open(path.c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0644);
    EXPECT_GE(fd, 0);
    std::vector<unsigned char> bytes(size, fill);
    EXPECT_EQ(write(fd, bytes.data(), size), ssize_t(size));
    close(fd);
    return path;
}

TEST(MappedFile, ReadsOfAFileCutShortGoOnAsZerosAndAreReported) {
    const size_t page = size_t(sysconf(_SC_PAGESIZE)), size = 4 * page;
    const std::string path = MakeFile("shrinks.bin", size, 7);
    const int fd = open(path.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    MAPPED_FILE m;
    ASSERT_TRUE(MapFileForRead(fd, size, MAP_POPULATE, &m));
    EXPECT_FALSE(MappedFileShrank(&m));
    unsigned sum = 0;
    for (size_t i = 0; i < size; i++) sum += m.data[i];
    EXPECT_EQ(sum, 7u * unsigned(size));
    EXPECT_FALSE(MappedFileShrank(&m)) << "a whole read of an unchanged file";

    ASSERT_EQ(truncate(path.c_str(), off_t(page + 10)), 0);  // another program cuts it short
    sum = 0;
    for (size_t i = 0; i < size; i++) sum += m.data[i];
    EXPECT_EQ(sum, 7u * unsigned(page + 10));  // the rest of the last page reads as 0, past it zeros
    EXPECT_TRUE(MappedFileShrank(&m));
    UnmapFile(&m);
    EXPECT_EQ(m.data, nullptr);
    close(fd);

    // The guard slots come free again: more mappings than slots, one after another.
    const int again = open(path.c_str(), O_RDONLY);
    for (int i = 0; i < 2 * kMaxGuardedMaps; i++) {
        MAPPED_FILE k;
        ASSERT_TRUE(MapFileForRead(again, page, 0, &k)) << i;
        EXPECT_FALSE(MappedFileShrank(&k));
        UnmapFile(&k);
    }
    close(again);
}

TEST(MappedFileDeathTest, ABusErrorOutsideTheGuardedMappingsStillEndsTheProgram) {
    const size_t page = size_t(sysconf(_SC_PAGESIZE));
    const std::string path = MakeFile("unguarded.bin", 2 * page, 1);
    EXPECT_DEATH(
        {
            const int fd = open(path.c_str(), O_RDONLY);
            MAPPED_FILE guarded;  // the guard is installed
            MapFileForRead(fd, page, 0, &guarded);
            auto* plain = static_cast<volatile unsigned char*>(mmap(nullptr, 2 * page, PROT_READ, MAP_SHARED, fd, 0));
            if (ftruncate(open(path.c_str(), O_WRONLY), 0) != 0) _exit(0);
            unsigned char c = plain[page];
            (void)c;
            _exit(0);  // not reached: the read above faults
        },
        "");
}

}  // namespace
