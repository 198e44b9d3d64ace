// The whole stage load over arbitrary bytes: header, every section reader,
// then binding and conversion of the charas it produced.
#include <cstddef>
#include <cstdint>

#include "sound/sound_table.h"
#include "stage/act_base.h"
#include "stage/chara_param.h"
#include "stage/stg_data.h"
#include "stage/stg_loader.h"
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
  StgLoadTargets t;
  t.Sounds = &sounds;
  t.Stage = &stage;
  t.Classes = GetActClassList();
  STG_Loader loader(data, uint32_t(size), t, false);
  loader.Load();
  for (const auto& rec : loader.Parsed().Charas) {
    if (!rec) continue;
    CharaGameDef def = rec->Def;
    BindCharaClass(&def, t.Classes);
    ConvCharaParam(&def, t.Classes);
  }
  return 0;
}
