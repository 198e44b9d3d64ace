// make_demo DIR [EFFECT_FILE]
// Writes the demo game data into DIR/ArcFiles/ (one archive), ready for the
// game to be started in DIR. The effect file defaults to the one in the
// sources.
#include <cstdio>
#include <string>

#include "tools/lib/demo_data.h"

#ifndef BW_SOURCE_DIR
#define BW_SOURCE_DIR "."
#endif

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: make_demo DIR [EFFECT_FILE]\n");
    return 2;
  }
  std::string dir = argv[1];
  std::string fx = argc == 3 ? argv[2] : std::string(BW_SOURCE_DIR) + "/assets/FxModel.fx";
  std::string error;
  if (!tools::WriteDemo(dir, fx, &error)) {
    std::fprintf(stderr, "make_demo: %s\n", error.c_str());
    return 1;
  }
  std::printf("%s/ArcFiles/BrassWren.arc written\n", dir.c_str());
  return 0;
}
