/*
 * Compiles a toon effect from a file and looks up the handles that drawing uses. LoadEffect waits
 * for the file request, compiles its bytes and returns the effect without storing it, so the
 * caller sets the holder's Effect. GetEffectHandles then resolves names against that effect. The
 * holder is a single static object, and either AtExit or its destructor releases the stored
 * effect.
 */
#include "graphics/effect.h"

#include <cstdlib>

#include "framework/file_manager.h"
#include "graphics/chara_msg.h"
#include "platform/clock.h"
#include "platform/msgbox.h"
#include "platform/text.h"

// The order must match EffectHandleIndex: entry 0 is looked up as a technique, the others as
// parameters.
const char* const kEffectHandleNames[kFxHandleCount] = {
    "TechChara",  "World",        "WView",     "WVProj",         "InkSize",        "InkColor",
    "ColorBlend", "ShadeBlend",   "HighLight", "HighLightBlend", "HighLightPower", "MeshTex",
    "ToonTex",    "WorldBoneMats", "LightDir", "LightCol",       "FxLightDir",     "FxLightCol",
    "Ambient",    "Diffuse",      "Color"};

bool GetEffectHandles(gpu::Effect* effect, EffectHandles* handles) {
  if (!handles) return false;
  // Cleared before the effect is checked, so a failed call leaves no stale handles.
  for (auto& h : handles->h) h = 0;
  if (!effect) return false;
  bool ok = true;
  handles->h[kFxTechChara] = effect->GetTechniqueByName(kEffectHandleNames[kFxTechChara]);
  if (!handles->h[kFxTechChara]) {
    CharaDebugPrint(std::string("effect: no technique ") + kEffectHandleNames[kFxTechChara]);
    ok = false;
  }
  // Carries on after a missing name so that one run reports them all.
  for (int i = 1; i < kFxHandleCount; ++i) {
    handles->h[i] = effect->GetParameterByName(kEffectHandleNames[i]);
    if (!handles->h[i] && i != kFxWView) {
      CharaDebugPrint(std::string("effect: no parameter ") + kEffectHandleNames[i]);
      ok = false;
    }
  }
  return ok;
}

namespace {
EffectHolder* g_holder = nullptr;
}

EffectHolder::EffectHolder() : FileMgr(GetFileManager()) {}
EffectHolder::~EffectHolder() {
  if (Effect) gpu::ReleaseEffect(Effect);
  Effect = nullptr;
}

// Goes through g_holder so that it never creates the holder, and nulls Effect so that the
// destructor does not release it twice.
void EffectHolder::AtExit() {
  if (g_holder && g_holder->Effect) {
    gpu::ReleaseEffect(g_holder->Effect);
    g_holder->Effect = nullptr;
  }
}

EffectHolder* GetEffectHolder() {
  static EffectHolder instance;
  g_holder = &instance;
  return &instance;
}

gpu::Effect* EffectHolder::LoadEffect(const char* path) {
  if (!FileMgr) FileMgr = GetFileManager();
  File_Request* req = FileMgr->Request(0, path);
  while (!req->IsDone()) plat::SleepMs(1);
  if (!req->data) {
    plat::SetFailureCause(std::string(path) + ": " + req->error);
    CharaErrorBox("シェーダファイルの読込に失敗しました");
    req->Delete();
    return nullptr;
  }
  std::string errors;  // the compiler's text goes to the diagnostics
  gpu::Effect* effect = gpu::CreateEffect(Device, req->data.get(), req->size, &errors);
  req->Delete();
  if (!effect) {
    // The driver's words (UTF-8) among the system's text.
    std::string text = plat::Utf8ToCp932(errors);
    CharaDebugPrint("effect: " + text);
    // Keeps the first line only; without a line break, find returns npos and the whole text is
    // kept.
    plat::SetFailureCause(text.substr(0, text.find('\n')));
    CharaErrorBox(CharaFormat("Error!! : Shader Compile Error( %s )\n", path));
    return nullptr;
  }
  return effect;
}
