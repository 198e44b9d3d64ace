// make_demo DIR
// Writes the demo game data into DIR/ArcFiles/ (one archive), ready for the
// game to be started in DIR.
#include <cstdio>
#include <string>

#include "tools/lib/demo_data.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_demo DIR\n");
    return 2;
  }
  std::string dir = argv[1];
  std::string error;
  if (!tools::WriteDemo(dir, &error)) {
    std::fprintf(stderr, "make_demo: %s\n", error.c_str());
    return 1;
  }
  std::printf("%s/ArcFiles/BrassWren.arc written\n", dir.c_str());
  return 0;
}
