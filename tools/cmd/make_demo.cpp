// make_demo [--test] DIR
// Writes the demo game data into DIR/ArcFiles/ (one archive), ready for the
// game to be started in DIR. --test writes the short variant the end-to-end
// tests play: short stages, weak enemies, many lives.
#include <cstdio>
#include <cstring>
#include <string>

#include "tools/lib/demo_data.h"

int main(int argc, char** argv) {
  tools::DemoOptions opts;
  int arg = 1;
  if (argc == 3 && std::strcmp(argv[1], "--test") == 0) {
    opts.test = true;
    arg = 2;
  }
  if (argc != arg + 1) {
    std::fprintf(stderr, "usage: make_demo [--test] DIR\n");
    return 2;
  }
  std::string dir = argv[arg];
  std::string error;
  if (!tools::WriteDemo(dir, &error, opts)) {
    std::fprintf(stderr, "make_demo: %s\n", error.c_str());
    return 1;
  }
  std::printf("%s/ArcFiles/BrassWren.arc written\n", dir.c_str());
  return 0;
}
