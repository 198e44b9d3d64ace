/*
 * Holds the editing tool's slots and id lists in one shared store, which the stage loader resets
 * and fills.
 */
#include "stage/stg_data.h"

#include "platform/files.h"

namespace {

// The order is the index into IdList; the last name yields kIdMaxSize.
constexpr std::string_view kIdKindNames[kIdKinds + 1] = {
    "Id_Main",  "Id_Arrange", "Id_Chara", "Id_Scene", "Id_Layer",      "Id_Sprite",
    "Id_Sound", "Id_TaConv",  "Id_Genre", "Id_NonFrustum", "Id_MaxSize",
};

}  // namespace

int ToIdKind(std::string_view name) {
  for (int i = 0; i <= kIdKinds; ++i) {
    if (name == kIdKindNames[i]) return i;
  }
  return -1;
}

StgData::StgData() : CurrentDir(plat::CurrentDirectory()) {
  // The matrices start as all zeros; ResetTools later makes them identity.
  for (plat::Matrix& m : ToolMatrix) m = plat::Matrix{{{0}}};
}

void StgData::ResetForLoad() {
  HandOffText.clear();
  // Just these few slots are reset; the others keep their values from the previous load.
  for (int i = 0; i <= 5; ++i) ToolFlag[i] = false;
  ToolFlag[6] = true;
  ToolInt[0] = 0;
  ToolVector[0] = plat::Vec3{};
}

void StgData::ClearIdLists() {
  for (auto& list : IdList) list.clear();
}

void StgData::ResetTools() {
  ToolFlag.fill(false);
  ToolInt.fill(0);
  ToolFloat.fill(0.0f);
  for (auto& name : ToolName) name.clear();
  ToolVector.fill(plat::Vec3{});
  ToolMatrix.fill(plat::Matrix{});
}

void StgData::AppendId(int kind, int32_t id) {
  // Drops both ToIdKind answers that name no list, -1 and 10.
  if (kind >= 0 && kind < kIdKinds) IdList[kind].push_back(id);
}

StgData* GetStgData() {
  static StgData instance;
  return &instance;
}
