// A shared library that is no scenario module: no entry point.
extern "C" int tessara_autre_chose() { return 1; }
