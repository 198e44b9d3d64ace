// The whole stage load over arbitrary bytes: header, every section reader,
// the hand-over into the process tables, then binding and conversion of the
// charas, as the game data load does it. Every manager is emptied again
// after each input.
#include <cstddef>
#include <cstdint>

#include "graphics/chara_mgr.h"
#include "graphics/sprite_mgr.h"
#include "sound/sound_table.h"
#include "stage/act_base.h"
#include "stage/chara_param.h"
#include "stage/scene.h"
#include "stage/stg_data.h"
#include "stage/stg_loader.h"
#include "fuzz/fuzz_managers.h"
#include "tools/lib/fuzz_seeds.h"
#include "tools/lib/stg_writer.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  GetActRegistry()->CreateActClasses();
  tools::WriteSeedsIfEmpty(argc, argv, [] { return tools::StageSeeds(); });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  SoundTable sounds(nullptr);
  StgData stage;
  StgLoadTargets t = StgLoadTargets::Singletons();
  t.Sounds = &sounds;
  t.Stage = &stage;
  STG_Loader loader(data, uint32_t(size), t, false);
  if (loader.Load() == kStgLoadOk) {
    SetCharaActIndex(t.Charas, t.Classes);
    ConvAllCharaParam(t.Charas, t.Classes);
  }
  // Every manager the load filled, load queues included: the next input
  // starts from the same empty state.
  fuzzing::ResetStageManagers();
  return 0;
}
