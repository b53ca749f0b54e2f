// main.cpp - start-up (placeholder until the spine lands).
int KelmoMain(int, char**) { return 0; }
