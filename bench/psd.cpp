// Layer decode of a large PackBits document, and ImageMagick's `convert` of
// the same file in the same run; the ratio is printed as a counter.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "graphics/psd.h"
#include "platform/files.h"
#include "tools/lib/psd_writer.h"

// Builds one synthetic 2048 x 2048 single-layer document in memory, once per process, and both
// benchmarks decode it. The first times ReadPsdLayer alone. The second writes the same bytes to a
// temporary folder, then in each iteration times ReadPsdLayer on the memory copy and a spawned
// convert on the file, summing both for the averages and the ratio.
extern char** environ;

namespace {

constexpr int kSide = 2048;

// Picture-like content: flat areas, gradients and a noisy band.
std::vector<uint8_t> Document() {
  std::vector<uint32_t> px(size_t(kSide) * kSide);
  uint32_t x = 2463534242u;
  for (int yy = 0; yy < kSide; ++yy)
    for (int xx = 0; xx < kSide; ++xx) {
      // Xorshift steps for every pixel, not just the noisy ones; the state must start nonzero or
      // it would stay zero.
      x ^= x << 13;
      x ^= x >> 17;
      x ^= x << 5;
      uint32_t v;
      // Bands are 256 rows high and repeat every three, so rows 512-767 and 1280-1535 are noise.
      // In the gradient, 2047 / 8 = 255 still fits its colour byte.
      if ((yy / 256) % 3 == 0)
        v = 0xFF000000u | uint32_t(xx / 8) << 16 | uint32_t(yy / 8) << 8;
      else if ((yy / 256) % 3 == 1)
        v = 0xFF204060u;
      else
        v = 0xFF000000u | (x & 0xFFFFFF);
      px[size_t(yy) * kSide + size_t(xx)] = v;
    }
  return tools::WritePsdLayers(kSide, kSide, {tools::PsdLayerFromArgb("big", 0, 0, kSide, kSide, px, 1)});
}

const std::vector<uint8_t>& Doc() {
  static const std::vector<uint8_t> doc = Document();
  return doc;
}

double NowMs() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

bool RunConvert(const std::string& in, const std::string& out) {
  // ImageMagick counts the merged picture as image 0, so its [1] is ReadPsdLayer's layer 0.
  std::string src = in + "[1]";  // the layer, as we decode it
  std::string dst = "rgba:" + out;
  char* argv[] = {const_cast<char*>("convert"), src.data(), dst.data(), nullptr};
  pid_t pid;
  if (posix_spawnp(&pid, "convert", nullptr, nullptr, argv, environ) != 0) return false;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return false;
  // A convert that was killed or exited nonzero counts as a failure too.
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void BM_PsdLayerDecode(benchmark::State& state) {
  const auto& doc = Doc();
  for (auto _ : state) {
    auto layer = ReadPsdLayer(doc.data(), doc.size(), 0);
    if (!layer) state.SkipWithError("decode failed");
    benchmark::DoNotOptimize(layer);
  }
  // Counts decoded pixels at 4 bytes each, not the packed file size.
  state.SetBytesProcessed(int64_t(state.iterations()) * kSide * kSide * 4);
}
BENCHMARK(BM_PsdLayerDecode)->Unit(benchmark::kMillisecond);

// Both decoders on the same file, in the same run.
void BM_PsdDecodeVsImageMagick(benchmark::State& state) {
  char tmpl[] = "/tmp/bw_bench_psd_XXXXXX";
  const char* dir = mkdtemp(tmpl);
  if (!dir) {
    state.SkipWithError("no temporary folder");
    return;
  }
  const std::string in = std::string(dir) + "/big.psd", out = std::string(dir) + "/out.rgba";
  const auto& doc = Doc();
  plat::WriteWholeFile(in, doc.data(), doc.size());
  double ours = 0, theirs = 0;
  int64_t n = 0;
  for (auto _ : state) {
    double t0 = NowMs();
    auto layer = ReadPsdLayer(doc.data(), doc.size(), 0);
    benchmark::DoNotOptimize(layer);
    double t1 = NowMs();
    if (!RunConvert(in, out)) {
      state.SkipWithError("ImageMagick convert is not available");
      break;
    }
    double t2 = NowMs();
    ours += t1 - t0;
    // Includes process start, file reading and writing the raw output, none of which
    // ReadPsdLayer's time has.
    theirs += t2 - t1;
    ++n;
  }
  // A failure in the first iteration leaves n at 0, and the averages would divide by it.
  if (n > 0) {
    state.counters["ours_ms"] = ours / double(n);
    state.counters["convert_ms"] = theirs / double(n);
    state.counters["convert_over_ours"] = theirs / (ours > 0 ? ours : 1e-9);
  }
  // The files go first, because rmdir only removes an empty folder.
  plat::RemoveFile(in);
  plat::RemoveFile(out);
  rmdir(dir);
}
// Real time, because convert's work runs in a child process while this one waits.
BENCHMARK(BM_PsdDecodeVsImageMagick)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
