// Archive table and entry decode: any bytes are refused or read without
// leaving the archive image.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "framework/archive.h"
#include "framework/file_manager.h"
#include "tools/lib/archive_writer.h"
#include "tools/lib/fuzz_seeds.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  File_SetDiagToStdout(false);
  tools::WriteSeedsIfEmpty(argc, argv, [] {
    std::vector<uint8_t> run(300, 'r'), mixed;
    for (int i = 0; i < 200; ++i) mixed.push_back(uint8_t(i % 7 ? i : 0));
    std::vector<tools::ArcFile> files = {
        {"ArcFiles\\STGData\\a.bin", mixed},
        {"ArcFiles\\STGData\\b.bin", run, 'R'},
        {"ArcFiles\\STGData\\c.bin", mixed, 'R'},
        {"empty", {}},
        {"packets", {3, 0, 0, 0, 0x80, 'x', 0x00, 0x83, 'y'}, 'R', true},
    };
    tools::SeedList seeds = {tools::WriteArchive(files), tools::WriteArchive({})};
    tools::ArcOptions bad;
    bad.fault = tools::ArcFault::NameLengthPastTable;
    seeds.push_back(tools::WriteArchive(files, bad));
    files[1].unpackedDelta = 1;
    seeds.push_back(tools::WriteArchive(files));
    return seeds;
  });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<File_ArcRecord> records;
  if (!File_ParseArchiveBytes(data, size, &records)) return 0;
  for (const File_ArcRecord& rec : records) {
    if (rec.offset > size || rec.size > size - rec.offset) __builtin_trap();
    if (rec.method != kArcMethodRle) continue;
    std::unique_ptr<uint8_t[]> out;
    uint32_t outSize = 0;
    if (File_DecodeRle(data + rec.offset, rec.size, &out, &outSize)) {
      volatile uint8_t sink = outSize ? out[outSize - 1] : 0;
      (void)sink;
    }
  }
  return 0;
}
