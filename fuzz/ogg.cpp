// Ogg Vorbis memory stream: any bytes must be refused or decoded, with every
// loop count, without reading outside them or decoding forever.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "sound/ogg_stream.h"
#include "tools/lib/fuzz_seeds.h"
#include "tools/lib/ogg_writer.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  tools::WriteSeedsIfEmpty(argc, argv, [] {
    tools::SeedList seeds;
    tools::OggSpec tone;
    tone.frames = 3000;
    tone.rate = 8000;
    seeds.push_back(tools::MakeOgg(tone));
    tools::OggSpec noise = tone;
    noise.kind = tools::OggSpec::Kind::Noise;
    noise.channels = 2;
    noise.rate = 11025;
    seeds.push_back(tools::MakeOgg(noise));
    tools::OggSpec empty = tone;
    empty.frames = 0;
    seeds.push_back(tools::MakeOgg(empty));
    return seeds;
  });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  // A copy of exactly size bytes, so a read past them is caught.
  std::vector<uint8_t> bytes(data, data + size);
  for (int32_t loops : {1, 3, -1}) {
    OggMemSource src(bytes.empty() ? nullptr : bytes.data(), static_cast<uint32_t>(bytes.size()));
    OggStream stream(&src, loops);
    if (!stream.Open()) return 0;
    if (stream.Channels() < 1 || stream.Channels() > 2) __builtin_trap();
    std::vector<char> half(8192);
    // An endless loop goes on while the data gives samples; a bounded number
    // of calls is enough.
    for (int call = 0; call < 64; ++call) {
      int n = stream.Decode(half.data(), static_cast<int>(half.size()));
      if (n < 0 || n > static_cast<int>(half.size())) __builtin_trap();
      if (n == 0) break;
    }
    stream.Clear();
  }
  return 0;
}
