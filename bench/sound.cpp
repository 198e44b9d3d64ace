// Decoding through the memory stream against vorbisfile's own decode loop
// over the same file, and the mixer's cost for 32 playing tracks.
#include <benchmark/benchmark.h>
#include <vorbis/vorbisfile.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/audio.h"
#include "platform/files.h"
#include "sound/ogg_stream.h"
#include "tools/lib/ogg_writer.h"

namespace {

// The static is filled on the first call, ahead of the timed loops, so encoding is never measured
// and both decode benchmarks share one buffer.
const std::vector<uint8_t>& LongStream() {
  static const std::vector<uint8_t> bytes = [] {
    tools::OggSpec s;
    s.kind = tools::OggSpec::Kind::Noise;
    s.channels = 2;
    s.rate = 44100;
    s.frames = 44100 * 30;
    s.amplitude = 0.3f;
    return tools::MakeOgg(s);
  }();
  return bytes;
}

void BM_OggStreamDecode(benchmark::State& state) {
  const auto& bytes = LongStream();
  // 44100 frames * 2 channels * 2 bytes = 176400.
  std::vector<char> half(176400);  // one second, as a track refills it
  size_t total = 0;
  for (auto _ : state) {
    // Source and stream are rebuilt for each iteration because the loop below drains them, so the
    // cost of opening is part of the time.
    OggMemSource src(bytes.data(), static_cast<uint32_t>(bytes.size()));
    OggStream s(&src, 1);
    if (!s.Open()) state.SkipWithError("open");
    while (int n = s.Decode(half.data(), static_cast<int>(half.size()))) total += n;
  }
  // total adds up over all iterations and counts decoded PCM, not compressed input.
  state.SetBytesProcessed(static_cast<int64_t>(total));
}
BENCHMARK(BM_OggStreamDecode)->Unit(benchmark::kMillisecond);

// The same file through vorbisfile's plain file loop.
void BM_VorbisfilePlainDecode(benchmark::State& state) {
  const auto& bytes = LongStream();
  // The process id keeps runs going on at the same time from sharing a file.
  std::string path = "/tmp/bw_bench_sound_" + std::to_string(::getpid()) + ".ogg";
  plat::WriteWholeFile(path, bytes.data(), bytes.size());
  std::vector<char> buf(4096);
  size_t total = 0;
  for (auto _ : state) {
    OggVorbis_File vf;
    if (ov_fopen(path.c_str(), &vf) != 0) {
      state.SkipWithError("ov_fopen");
      break;
    }
    int section = 0;
    long n;
    // Little-endian, 2-byte, signed samples. ov_read may return less than the buffer holds, so n
    // is summed; 0 at the end or a negative error stops the loop.
    while ((n = ov_read(&vf, buf.data(), static_cast<int>(buf.size()), 0, 2, 1, &section)) > 0)
      total += static_cast<size_t>(n);
    ov_clear(&vf);
  }
  // A failed open breaks out of the loop and still gets here, so the file is removed either way.
  plat::RemoveFile(path);
  state.SetBytesProcessed(static_cast<int64_t>(total));
}
BENCHMARK(BM_VorbisfilePlainDecode)->Unit(benchmark::kMillisecond);

// One second of output with 32 two-second buffers at mixed rates playing.
void BM_Mix32Tracks(benchmark::State& state) {
  plat::AudioDevice dev(plat::AudioBackend::Fake);
  dev.SetPrimaryFormat(plat::AudioFormat{});
  std::vector<std::unique_ptr<plat::AudioBuffer>> bufs;
  const uint32_t rates[] = {22050, 44100, 48000, 32000};
  for (int i = 0; i < 32; ++i) {
    plat::AudioFormat f;
    // Channels and rates cycle together: mono 22050, stereo 44100, mono 48000, stereo 32000, then
    // again.
    f.channels = static_cast<uint16_t>(1 + i % 2);
    f.rate = rates[i % 4];
    auto b = dev.CreateBuffer(f, 2 * f.BytesPerSecond());
    b->SetVolume(-600);
    b->SetPan((i % 3 - 1) * 1000);
    b->Play(true);
    bufs.push_back(std::move(b));
  }
  std::vector<int16_t> out(2 * 1024);
  for (auto _ : state) {
    // The division truncates to 43 blocks, 44032 frames, just under a second.
    for (int block = 0; block < 44100 / 1024; ++block) dev.Mix(out.data(), 1024);
    benchmark::DoNotOptimize(out.data());
  }
  bufs.clear();
}
BENCHMARK(BM_Mix32Tracks)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
