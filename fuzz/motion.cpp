// Motion files: any bytes are refused or read into frames that pose a
// chara through a bone map without leaving any frame.
#include <cstddef>
#include <cstdint>

#include "graphics/chara.h"
#include "tools/lib/fuzz_seeds.h"
#include "tools/lib/model_writer.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  tools::WriteSeedsIfEmpty(argc, argv, [] {
    tools::SeedList seeds;
    for (const auto& kind : tools::DemoModelKinds()) seeds.push_back(tools::WriteMotion(tools::MakeDemoMotion(kind, 3)));
    tools::MotionSpec ragged = tools::MakeDemoMotion("enemy", 2);
    ragged.frames[1].pop_back();
    seeds.push_back(tools::WriteMotion(ragged));
    tools::MotionSpec none;
    seeds.push_back(tools::WriteMotion(none));
    return seeds;
  });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  DX9_CMotion motion("fuzz.qmo");
  if (!motion.ReadImage(data, size)) {
    if (motion.Frames) __builtin_trap();
    return 0;
  }
  // A chara whose bones are the motion's own names, each once.
  DX9_CChara chara;
  for (const auto& name : motion.BoneNames) {
    if (chara.GetBoneIndex(name) >= 0 || chara.Bones.size() >= 64) continue;
    DX9_CBone b;
    b.Name = name;
    b.Parent = int32_t(chara.Bones.size()) - 1;
    chara.Bones.push_back(b);
  }
  if (!motion.BuildBoneMap(chara.GetBoneNames())) __builtin_trap();
  std::vector<plat::Matrix> pose;
  for (const auto& frame : *motion.Frames) {
    pose.clear();
    bool inside = true;
    for (int32_t index : motion.BoneMap) {
      if (index < 0 || size_t(index) >= frame.size()) {
        inside = false;
        break;
      }
      pose.push_back(frame[size_t(index)]);
    }
    if (inside && !chara.SetMotionFrame(pose)) __builtin_trap();
  }
  return 0;
}
