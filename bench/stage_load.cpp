// Parse speed of a large version-8 stage from memory, next to a plain copy
// of the same bytes.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "sound/sound_table.h"
#include "stage/act_base.h"
#include "stage/chara_param.h"
#include "stage/stg_data.h"
#include "stage/stg_loader.h"
#include "tools/lib/stg_writer.h"

namespace {

const std::vector<uint8_t>& Stage() {
  // Built on the first call and kept for the rest of the run, so the benchmarks share the same
  // bytes; each calls this before its loop, which keeps the building out of the timing.
  static const std::vector<uint8_t> bytes = tools::MakeLargeStage8(400, 8000);
  return bytes;
}

void BM_StageLoad(benchmark::State& state) {
  GetActRegistry()->CreateActClasses();
  const std::vector<uint8_t>& b = Stage();
  for (auto _ : state) {
    // Every pass loads into new, empty targets, so making and destroying them is timed along with
    // the parse.
    SoundTable sounds(nullptr);
    StgData stage;
    StgLoadTargets t;
    t.Sounds = &sounds;
    t.Stage = &stage;
    t.Classes = GetActClassList();
    STG_Loader loader(b.data(), uint32_t(b.size()), t, false);
    int32_t r = loader.Load();
    benchmark::DoNotOptimize(r);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(b.size()));
}
BENCHMARK(BM_StageLoad)->Unit(benchmark::kMillisecond);

void BM_StageConvert(benchmark::State& state) {
  GetActRegistry()->CreateActClasses();
  const std::vector<uint8_t>& b = Stage();
  // One load before the timed loop supplies the records; apart from the class list, no targets are
  // given.
  STG_Loader loader(b.data(), uint32_t(b.size()), StgLoadTargets{nullptr, nullptr, nullptr, nullptr, nullptr,
                                                                 GetActClassList()},
                    false);
  loader.Load();
  for (auto _ : state) {
    for (const auto& rec : loader.Parsed().Charas) {
      // Binding and converting work on a copy, so the parsed record stays unconverted for the next
      // pass; the copying is timed too.
      CharaGameDef def = rec->Def;
      BindCharaClass(&def, GetActClassList());
      ConvCharaParam(&def, GetActClassList());
      benchmark::DoNotOptimize(def.ParamI.data());
    }
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(loader.Parsed().Charas.size()));
}
BENCHMARK(BM_StageConvert)->Unit(benchmark::kMillisecond);

void BM_PlainCopy(benchmark::State& state) {
  const std::vector<uint8_t>& b = Stage();
  // Allocated once outside the loop, so the timed part holds only the copy.
  std::vector<uint8_t> out(b.size());
  for (auto _ : state) {
    std::memcpy(out.data(), b.data(), b.size());
    benchmark::ClobberMemory();
  }
  // Counted the same way as in BM_StageLoad, so the two bytes-per-second figures compare directly.
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(b.size()));
}
BENCHMARK(BM_PlainCopy);

}  // namespace

BENCHMARK_MAIN();
