// What the tests of the command-line front ends (-check, -repair, the mesh kinds)
// share: facet lists with a cube to build fixtures from, a folder of their own under
// the test output, and running a command line made by the test (fixed names and
// paths only: no outside input reaches the shell).
#pragma once

#include <sys/stat.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <string>
#include <vector>

typedef std::array<float, 3> P;
struct Tri {
    P a, b, c;
};

// A cube of side s at offset o, facets wound outwards.
inline std::vector<Tri> Cube(float s, P o = {0, 0, 0}) {
    auto v = [&](int x, int y, int z) { return P{o[0] + x * s, o[1] + y * s, o[2] + z * s}; };
    return {
        {v(0, 0, 0), v(0, 1, 0), v(1, 1, 0)}, {v(0, 0, 0), v(1, 1, 0), v(1, 0, 0)},  // bottom
        {v(0, 0, 1), v(1, 0, 1), v(1, 1, 1)}, {v(0, 0, 1), v(1, 1, 1), v(0, 1, 1)},  // top
        {v(0, 0, 0), v(1, 0, 0), v(1, 0, 1)}, {v(0, 0, 0), v(1, 0, 1), v(0, 0, 1)},  // front
        {v(0, 1, 0), v(0, 1, 1), v(1, 1, 1)}, {v(0, 1, 0), v(1, 1, 1), v(1, 1, 0)},  // back
        {v(0, 0, 0), v(0, 0, 1), v(0, 1, 1)}, {v(0, 0, 0), v(0, 1, 1), v(0, 1, 0)},  // left
        {v(1, 0, 0), v(1, 1, 0), v(1, 1, 1)}, {v(1, 0, 0), v(1, 1, 1), v(1, 0, 1)},  // right
    };
}

// The folder `name` under the test output, made when missing.
inline std::string TestOutDir(const std::string& name) {
    const std::string d = std::string(KELMO_TEST_OUT_DIR) + "/" + name;
    mkdir(KELMO_TEST_OUT_DIR, 0755);
    mkdir(d.c_str(), 0755);
    return d;
}

struct RunResult {
    int status;       // exit status, -1 when it did not exit normally
    std::string out;  // what the command line wrote to standard output
};

inline RunResult RunShell(const std::string& cmd) {
    RunResult r{-1, ""};
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return r;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
    const int st = pclose(p);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return r;
}
