// Reading one file from an archive (stored and run-length entries) against a
// plain read of the same bytes as a loose file, all through a file loader.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <string>

#include "framework/archive.h"
#include "framework/file_manager.h"
#include "platform/files.h"
#include "tools/lib/archive_writer.h"

namespace {

constexpr size_t kBytes = 4 << 20;

// Image-like bytes: long runs of one value broken by noisy stretches.
std::vector<uint8_t> Payload() {
  std::vector<uint8_t> v(kBytes);
  uint32_t x = 12345;
  for (size_t i = 0; i < v.size(); ++i) {
    x = x * 1103515245u + 12345u;
    v[i] = (i / 512) % 3 == 0 ? uint8_t(x >> 24) : uint8_t(i / 4096);
  }
  return v;
}

struct Setup {
  std::string dir;
  std::atomic<int32_t> mode{kLoadArchiveOnly};
  File_ArcIndex index;
  std::unique_ptr<File_Loader> loader;
  std::vector<uint8_t> packed;

  Setup() {
    char tmpl[] = "/tmp/bw_bench_archive_XXXXXX";
    dir = mkdtemp(tmpl);
    std::vector<uint8_t> data = Payload();
    packed = tools::RlePack(data);
    tools::WriteArchiveFile(dir + "/a.arc", {{"stored.bin", data}, {"rle.bin", data, 'R'}});
    plat::WriteWholeFile(dir + "/loose.bin", data.data(), data.size());
    File_SetDiagToStdout(false);
    index.MountArchive(dir + "/a.arc");
    // The loader resolves loose names from the current folder.
    if (chdir(dir.c_str()) != 0) std::abort();
    loader = std::make_unique<File_Loader>(&mode, &index);
  }
  ~Setup() {
    loader.reset();
    plat::RemoveFile(dir + "/a.arc");
    plat::RemoveFile(dir + "/loose.bin");
    rmdir(dir.c_str());
  }
};

Setup& Get() {
  static Setup s;
  return s;
}

void Read(benchmark::State& state, int32_t mode, const char* name) {
  Setup& s = Get();
  s.mode = mode;
  for (auto _ : state) {
    File_Request req;
    req.path = name;
    s.loader->Serve(&req);
    if (req.size != kBytes) state.SkipWithError("read failed");
    benchmark::DoNotOptimize(req.data.get());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kBytes));
}

void BM_LooseFile(benchmark::State& state) { Read(state, kLoadLooseOnly, "loose.bin"); }
void BM_ArchiveStored(benchmark::State& state) { Read(state, kLoadArchiveOnly, "stored.bin"); }
void BM_ArchiveRunLength(benchmark::State& state) { Read(state, kLoadArchiveOnly, "rle.bin"); }

void BM_DecodeRleInMemory(benchmark::State& state) {
  Setup& s = Get();
  for (auto _ : state) {
    std::unique_ptr<uint8_t[]> out;
    uint32_t size = 0;
    if (!File_DecodeRle(s.packed.data(), uint32_t(s.packed.size()), &out, &size))
      state.SkipWithError("decode failed");
    benchmark::DoNotOptimize(out.get());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kBytes));
}

}  // namespace

BENCHMARK(BM_LooseFile);
BENCHMARK(BM_ArchiveStored);
BENCHMARK(BM_ArchiveRunLength);
BENCHMARK(BM_DecodeRleInMemory);
BENCHMARK_MAIN();
