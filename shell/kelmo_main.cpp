// kelmo_main.cpp - the program's entry; everything happens in KelmoMain (main.cpp).
int KelmoMain(int argc, char** argv);

int main(int argc, char** argv) { return KelmoMain(argc, argv); }
