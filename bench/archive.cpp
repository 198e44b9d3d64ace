// Reading one file from an archive (stored and run-length entries) against a
// plain read of the same bytes as a loose file, all through a file loader;
// and the mount of archives of many entries: where its time goes, what a
// stopped mount takes to give back, and what the index's freeing takes.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <map>
#include <string>
#include <tuple>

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
  const pid_t owner = getpid();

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
    if (getpid() != owner) return;  // a forked child's exit leaves them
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

double NowMs() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

// A folder of `archives` archives of `entries` entries each (no data, names
// of a game's length, distinct across the archives), in the sorted order
// the packer writes or shuffled, as another tool may. Made once per shape.
class LargeFolders {
 public:
  ~LargeFolders() {
    if (getpid() != owner_) return;
    for (const auto& [shape, dir] : made_) (void)!std::system(("rm -rf '" + dir + "'").c_str());
  }
  const std::string& Get(int entries, bool shuffled, int archives) {
    auto key = std::make_tuple(entries, shuffled, archives);
    auto it = made_.find(key);
    if (it != made_.end()) return it->second;
    char tmpl[] = "/tmp/bw_bench_mount_XXXXXX";
    std::string dir = mkdtemp(tmpl);
    plat::CreateDirectories(dir + "/ArcFiles");
    for (int a = 0; a < archives; ++a) {
      std::vector<tools::ArcFile> files(static_cast<size_t>(entries));
      char name[64];
      for (int i = 0; i < entries; ++i) {
        std::snprintf(name, sizeof name, "ArcFiles\\STGData\\texture%d\\t%07d.psd", a, i);
        files[size_t(i)].name = name;
      }
      uint32_t x = 12345;
      for (size_t i = files.size() - 1; shuffled && i > 0; --i) {
        x = x * 1103515245u + 12345u;
        std::swap(files[i], files[(x >> 4) % (i + 1)]);
      }
      char arc[32];
      std::snprintf(arc, sizeof arc, "/ArcFiles/%02d.arc", a);
      if (!tools::WriteArchiveFile(dir + arc, files)) std::abort();
    }
    File_SetDiagToStdout(false);
    return made_[key] = dir;
  }

 private:
  const pid_t owner_ = getpid();
  std::map<std::tuple<int, bool, int>, std::string> made_;
};

LargeFolders& Large() {
  static LargeFolders folders;
  return folders;
}

// The looks of a mount's stop test, timed; it turns true at look `stopAt`
// (-1: never). The looks come before the listing, then for each archive one
// before it, one every 4096 records as its table is read and again as its
// records are put in order; its merge into the index runs after its last.
struct Looks {
  int stopAt = -1;
  std::vector<double> at;
  bool operator()() {
    at.push_back(NowMs());
    return int(at.size()) - 1 == stopAt;
  }
};

int LooksPerTable(int entries) { return (entries + 4095) / 4096; }
// The look before archive a (0-based).
int LookBefore(int a, int entries) { return 1 + a * (1 + 2 * LooksPerTable(entries)); }

// Args: entries per archive, shuffled (0/1), archives. The last archive's
// steps, in ms: its table's read (open to its records held), their putting
// in order (to within one step of 4096 records, estimated as the mean one),
// and the merge into the index with what follows it.
void BM_MountLargeArchives(benchmark::State& state) {
  const int entries = int(state.range(0)), archives = int(state.range(2));
  const std::string& dir = Large().Get(entries, state.range(1) != 0, archives);
  const int r = LooksPerTable(entries), before = LookBefore(archives - 1, entries);
  File_ArcIndex index;
  double read = 0, order = 0, merge = 0;
  for (auto _ : state) {
    Looks looks;
    File_StopTest stop = std::ref(looks);
    if (!index.MountDirectory("ArcFiles\\", dir, stop)) state.SkipWithError("mount failed");
    const double end = NowMs();
    if (int(looks.at.size()) != before + 2 * r + 1) {
      state.SkipWithError("the looks are not where this benchmark expects them");
      break;
    }
    const double* t = looks.at.data();
    const double ordering = (t[before + 2 * r] - t[before + r + 1]) * r / std::max(1, r - 1);
    read += t[before + r + 1] - t[before];
    order += ordering;
    merge += end - t[before + r + 1] - ordering;
    state.PauseTiming();
    index.Clear();
    state.ResumeTiming();
  }
  state.counters["read_ms"] = benchmark::Counter(read, benchmark::Counter::kAvgIterations);
  state.counters["order_ms"] = benchmark::Counter(order, benchmark::Counter::kAvgIterations);
  state.counters["merge_ms"] = benchmark::Counter(merge, benchmark::Counter::kAvgIterations);
}

// Args: entries, shuffled, and where the stop comes in the one archive: 0 at
// the last look of its read (its records held), 1 at the last look as they
// are put in order (nearly all of them in the archive's own entries). Time:
// from that look to the mount's end.
void BM_StoppedMountGivesBack(benchmark::State& state) {
  const int entries = int(state.range(0));
  const std::string& dir = Large().Get(entries, state.range(1) != 0, 1);
  const int r = LooksPerTable(entries);
  File_ArcIndex index;
  for (auto _ : state) {
    Looks looks;
    looks.stopAt = LookBefore(0, entries) + (state.range(2) ? 2 * r : r);
    File_StopTest stop = std::ref(looks);
    const bool mounted = index.MountDirectory("ArcFiles\\", dir, stop);
    const double end = NowMs();
    if (mounted || index.Count() != 0 || int(looks.at.size()) != looks.stopAt + 1) {
      state.SkipWithError("the stop did not come where this benchmark expects it");
      break;
    }
    state.SetIterationTime((end - looks.at.back()) / 1e3);
  }
}

// Args: entries, shuffled, archives. Time: emptying the index they fill.
void BM_ClearLargeIndex(benchmark::State& state) {
  const int archives = int(state.range(2));
  const std::string& dir = Large().Get(int(state.range(0)), state.range(1) != 0, archives);
  File_ArcIndex index;
  for (auto _ : state) {
    state.PauseTiming();
    if (!index.MountDirectory("ArcFiles\\", dir)) state.SkipWithError("mount failed");
    state.ResumeTiming();
    index.Clear();
  }
}

// Args: entries, shuffled, archives, and how a child that filled the
// process-wide index ends: 1 by exit() (its exit handlers free the index,
// as the game's do), 0 by _exit() (the system takes the memory back alone).
// Time: from the child's word that it is ending to its reaping.
void BM_ExitWithLargeIndex(benchmark::State& state) {
  const std::string& dir = Large().Get(int(state.range(0)), state.range(1) != 0, int(state.range(2)));
  const bool handlers = state.range(3) != 0;
  for (auto _ : state) {
    int fds[2];
    if (pipe(fds) != 0) std::abort();
    const pid_t pid = fork();
    if (pid < 0) std::abort();
    if (pid == 0) {
      close(fds[0]);
      const bool mounted = GetArcIndex()->MountDirectory("ArcFiles\\", dir);
      const char word = mounted ? 'y' : 'n';
      if (write(fds[1], &word, 1) != 1) _exit(2);
      if (handlers) std::exit(0);
      _exit(0);
    }
    close(fds[1]);
    char word = 0;
    const bool told = read(fds[0], &word, 1) == 1;
    const double start = NowMs();
    int status = 0;
    waitpid(pid, &status, 0);
    const double end = NowMs();
    close(fds[0]);
    if (!told || word != 'y' || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      state.SkipWithError("the child did not mount and end as asked");
      break;
    }
    state.SetIterationTime((end - start) / 1e3);
  }
}

void LargeShapes(benchmark::internal::Benchmark* b, std::vector<int64_t> last = {}) {
  for (int64_t entries : {500000, 1000000})
    for (int64_t shuffled : {0, 1}) {
      std::vector<int64_t> args = {entries, shuffled};
      args.insert(args.end(), last.begin(), last.end());
      b->Args(args);
    }
}

}  // namespace

BENCHMARK(BM_LooseFile);
BENCHMARK(BM_ArchiveStored);
BENCHMARK(BM_ArchiveRunLength);
BENCHMARK(BM_DecodeRleInMemory);
BENCHMARK(BM_MountLargeArchives)
    ->Apply([](auto* b) { LargeShapes(b, {1}); })
    ->Args({1000000, 1, 4})
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StoppedMountGivesBack)
    ->Apply([](auto* b) {
      LargeShapes(b, {0});
      LargeShapes(b, {1});
    })
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ClearLargeIndex)
    ->Apply([](auto* b) { LargeShapes(b, {1}); })
    ->Args({1000000, 1, 4})
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExitWithLargeIndex)
    ->Args({1000000, 1, 1, 0})
    ->Args({1000000, 1, 1, 1})
    ->Args({1000000, 1, 4, 0})
    ->Args({1000000, 1, 4, 1})
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
