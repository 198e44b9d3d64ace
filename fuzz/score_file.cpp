// "score.dat": any bytes are refused, or read and written back the same.
#include <cstddef>
#include <cstdint>

#include "game/save_data.h"
#include "tools/lib/fuzz_seeds.h"
#include "tools/lib/save_writer.h"

// Checks that a score record survives a round trip: an accepted input is decoded, encoded and
// decoded again, and both records must agree. Refused input ends the run quietly, but after
// acceptance a failure of either later step traps.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  tools::WriteSeedsIfEmpty(argc, argv, [] {
    ScoreData d;
    InitScoreData(&d);
    tools::SeedList seeds = {tools::WriteScoreFileBytes(d)};
    d.Name[0] = "\xB1\xB2\xB3  AB%";
    d.Name[9] = "        ";
    d.Spare[31] = -1;
    seeds.push_back(tools::WriteScoreFileBytes(d));
    tools::SaveFileOptions o;
    o.listCount[0] = 33;
    seeds.push_back(tools::WriteScoreFileBytes(d, o));
    return seeds;
  });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ScoreData d;
  if (!DecodeScoreFile(data, size, &d)) return 0;
  std::vector<uint8_t> again;
  if (!EncodeScoreFile(d, &again)) __builtin_trap();
  ScoreData back;
  if (!DecodeScoreFile(again.data(), again.size(), &back)) __builtin_trap();
  // Fields are compared rather than bytes, so an input that encodes to different bytes can still
  // pass.
  for (int i = 0; i < kScoreListSize; ++i)
    if (back.Name[i] != d.Name[i] || back.Score[i] != d.Score[i] || back.Spare[i] != d.Spare[i])
      __builtin_trap();
  return 0;
}
