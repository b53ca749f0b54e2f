// mkmesh.cpp - writes a closed torus mesh of about N triangles as binary or ASCII STL,
// for reading benchmarks:  mkmesh TRIANGLES binary|ascii OUT.stl
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "bench/torus.h"

int main(int argc, char** argv) {
    if (argc != 4) {
        fprintf(stderr, "usage: mkmesh TRIANGLES binary|ascii OUT.stl\n");
        return 2;
    }
    const long written = WriteTorusSTL(argv[3], atol(argv[1]), strcmp(argv[2], "ascii") == 0);
    if (written < 0) {
        perror(argv[3]);
        return 1;
    }
    printf("%s: %ld triangles\n", argv[3], written);
    return 0;
}
