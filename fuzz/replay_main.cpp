// replay_main.cpp - runs a fuzz target's entry over every file of its corpus folder,
// so the test suite replays the corpus without libFuzzer. Exits non-zero only by
// crashing (or by a sanitizer's report), like the fuzzer itself would.
#include <dirent.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

int main(int argc, char** argv) {
    if (argc < 2) {
        fprintf(stderr, "usage: %s CORPUS_DIR\n", argv[0]);
        return 2;
    }
    DIR* d = opendir(argv[1]);
    if (!d) {
        fprintf(stderr, "no corpus at %s\n", argv[1]);
        return 2;
    }
    int n = 0;
    while (dirent* e = readdir(d)) {
        std::string path = std::string(argv[1]) + "/" + e->d_name;
        struct stat st;
        if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        FILE* f = fopen(path.c_str(), "rb");
        if (!f) continue;
        std::vector<uint8_t> buf(size_t(st.st_size));
        size_t got = buf.empty() ? 0 : fread(buf.data(), 1, buf.size(), f);
        fclose(f);
        LLVMFuzzerTestOneInput(buf.data(), got);
        n++;
    }
    closedir(d);
    printf("replayed %d inputs from %s\n", n, argv[1]);
    return n > 0 ? 0 : 2;
}
