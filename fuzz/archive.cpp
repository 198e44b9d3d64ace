// Archive table and entry decode: any bytes are refused or read without
// leaving the archive image. An input that begins with 0xFF (no archive
// does) is an archive image run-length packed, so that a few bytes can make
// names as long as the table reader's chunks and records at their edges.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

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
    bad.fault = tools::ArcFault::HugeCount;
    seeds.push_back(tools::WriteArchive(files, bad));
    // Packed: a name across a chunk, and names of a chunk less one, a chunk
    // and one more starting at a chunk's edge, each with a record after it.
    const std::string edge(kArcTableChunk - 2 * 17, 'e');
    for (const auto& [first, second] :
         {std::pair<std::string, size_t>{"a", 140000}, {edge, kArcTableChunk - 1}, {edge, kArcTableChunk},
          {edge, kArcTableChunk + 1}}) {
      std::vector<uint8_t> packed = tools::RlePack(tools::WriteArchive(
          {{first, run}, {std::string(second, 'n'), mixed, 'R'}, {"c", {1, 2, 3}}}));
      packed.insert(packed.begin(), 0xFF);
      seeds.push_back(std::move(packed));
    }
    return seeds;
  });
  return 0;
}

namespace {

constexpr uint32_t kMaxUnpackedImage = 1 << 20;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::unique_ptr<uint8_t[]> image;
  if (size >= 5 && data[0] == 0xFF) {
    const uint32_t claim = uint32_t(data[1]) | uint32_t(data[2]) << 8 | uint32_t(data[3]) << 16 |
                           uint32_t(data[4]) << 24;
    uint32_t imageSize = 0;
    if (claim > kMaxUnpackedImage || size - 1 > UINT32_MAX ||
        !File_DecodeRle(data + 1, uint32_t(size - 1), &image, &imageSize))
      return 0;
    data = image.get();
    size = imageSize;
  }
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
