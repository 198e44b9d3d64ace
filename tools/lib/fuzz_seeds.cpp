/*
 * Fills empty folders named on the command line with files seed0, seed1 and so on, built by the
 * caller's function.
 */
#include "tools/lib/fuzz_seeds.h"

#include <string>

#include "platform/files.h"

namespace tools {

void WriteSeedsIfEmpty(int* argc, char*** argv, const std::function<SeedList()>& make) {
  if (!argc || !argv) return;
  for (int i = 1; i < *argc; ++i) {
    std::string arg = (*argv)[i];
    if (arg.empty() || arg[0] == '-') continue;
    if (!plat::IsDirectory(arg)) continue;
    std::vector<plat::DirEntry> entries;
    // A folder that cannot be listed or already has entries is left alone, and make runs only past
    // this point.
    if (!plat::ListDirectory(arg, entries) || !entries.empty()) continue;
    SeedList seeds = make();
    for (size_t n = 0; n < seeds.size(); ++n) {
      std::string path = arg + "/seed" + std::to_string(n);
      plat::WriteWholeFile(path, seeds[n].data(), seeds[n].size());
    }
  }
}

}  // namespace tools
