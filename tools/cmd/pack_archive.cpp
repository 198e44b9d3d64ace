// pack_archive [--stored | --rle] [--prefix NAME] FOLDER OUT
// Packs every file below FOLDER into the archive OUT. Entry names are NAME
// (default empty) followed by the file's path relative to FOLDER, with '\'
// separators, in CP932: pack "game/ArcFiles" with --prefix 'ArcFiles\' to
// serve the game's "ArcFiles\..." requests. Each entry is run-length packed
// when that makes it smaller, unless --stored or --rle says otherwise; a file
// that packed would pass the game's entry size is stored as it is. What the
// game would refuse (a file past that size, more files or longer names than
// its table may hold) is not packed: exit status 1, no archive written.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "framework/archive.h"
#include "platform/text.h"
#include "tools/lib/archive_writer.h"

int main(int argc, char** argv) {
  tools::PackMethod method = tools::PackMethod::Smaller;
  std::string prefix, folder, out, given;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--stored") {
      method = tools::PackMethod::Stored;
    } else if (a == "--rle") {
      method = tools::PackMethod::RunLength;
    } else if (a == "--prefix" && i + 1 < argc) {
      given = argv[++i];
      prefix = plat::Utf8ToCp932(given);
    } else if (folder.empty()) {
      folder = a;
    } else if (out.empty()) {
      out = a;
    } else {
      folder.clear();
      break;
    }
  }
  if (folder.empty() || out.empty()) {
    std::fprintf(stderr, "usage: pack_archive [--stored | --rle] [--prefix NAME] FOLDER OUT\n");
    return 2;
  }
  // A character CP932 cannot spell would reach the table as '?'.
  if (plat::Cp932ToUtf8(prefix) != given) {
    std::fprintf(stderr, "pack_archive: the prefix %s has no CP932 spelling\n", given.c_str());
    return 1;
  }
  std::string skip;
  if (char* real = realpath(out.c_str(), nullptr)) {
    skip = real;
    free(real);
  }
  std::vector<tools::ArcFile> files;
  std::string why;
  if (!tools::PackFolder(folder, prefix, method, &files, skip, &why)) {
    std::fprintf(stderr, "pack_archive: cannot pack %s: %s\n", folder.c_str(), why.c_str());
    return 1;
  }
  if (method == tools::PackMethod::RunLength)
    for (const tools::ArcFile& f : files)
      if (f.method != kArcMethodRle)
        std::printf("%s: stored unpacked (packed it would pass %u bytes)\n",
                    plat::Cp932ToUtf8(f.name).c_str(), unsigned(kArcMaxEntrySize));
  if (!tools::WriteArchiveFile(out, files)) {
    std::fprintf(stderr, "pack_archive: cannot write %s\n", out.c_str());
    return 1;
  }
  std::printf("%s: %zu entries\n", out.c_str(), files.size());
  return 0;
}
