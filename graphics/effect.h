// The toon effect: its holder (loads "FxModel.fx" once at start-up) and the
// 21 handles the chara drawing sets, resolved once by name.
#pragma once
#include <cstdint>
#include <string>

#include "platform/gpu_effect.h"

namespace gpu {
class Device;
}
class File_Manager;

enum EffectHandleIndex : int {
  kFxTechChara,
  kFxWorld,
  kFxWView,
  kFxWVProj,
  kFxInkSize,
  kFxInkColor,
  kFxColorBlend,
  kFxShadeBlend,
  kFxHighLight,
  kFxHighLightBlend,
  kFxHighLightPower,
  kFxMeshTex,
  kFxToonTex,
  kFxWorldBoneMats,
  kFxLightDir,
  kFxLightCol,
  kFxFxLightDir,
  kFxFxLightCol,
  kFxAmbient,
  kFxDiffuse,
  kFxColor,
  kFxHandleCount
};

class EffectHandles {
 public:
  gpu::EffectHandle h[kFxHandleCount] = {};
  gpu::EffectHandle operator[](int i) const { return h[i]; }
};

// Names in handle order.
extern const char* const kEffectHandleNames[kFxHandleCount];

// Resolves every handle. False when the technique or a parameter the drawing
// sets is missing ("WView" is looked up but never set, so it may be absent);
// the missing names go to the debugger output.
bool GetEffectHandles(gpu::Effect* effect, EffectHandles* handles);

class EffectHolder {
 public:
  EffectHolder();
  ~EffectHolder();
  EffectHolder(const EffectHolder&) = delete;
  EffectHolder& operator=(const EffectHolder&) = delete;

  // Reads the file on loader channel 0 and compiles it; null (after its
  // message box) when the file is missing or does not compile.
  gpu::Effect* LoadEffect(const char* path);
  static void AtExit();

  File_Manager* FileMgr = nullptr;
  gpu::Device* Device = nullptr;
  gpu::Effect* Effect = nullptr;
};

EffectHolder* GetEffectHolder();
