// make_system_images GAMEDIR: writes the generated system images into
// GAMEDIR/ArcFiles/STGData/texture/.
#include <cstdio>
#include <string>

#include "tools/lib/system_images.h"

// Takes the game folder as its one argument and leaves the writing to WriteSystemImages; the exit
// status is 2 for wrong usage, 1 when that call fails and 0 when it succeeds.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_system_images GAMEDIR\n");
    return 2;
  }
  const std::string folder = std::string(argv[1]) + "/ArcFiles/STGData/texture";
  if (!tools::WriteSystemImages(folder)) {
    std::fprintf(stderr, "make_system_images: cannot write %s (or no Japanese font)\n", folder.c_str());
    return 1;
  }
  std::printf("%s: font.psd fade.psd crossfade.psd capture.psd\n", folder.c_str());
  return 0;
}
