// The store for the parts of the stage file that belong to the editing tool:
// 32 tool slots and ten id lists by kind, plus the process's current folder
// and the test-play hand-off text.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/math.h"

constexpr int kToolSlots = 32;
constexpr int kIdKinds = 10;
// ToIdKind's answer for "Id_MaxSize": the number of kinds, not a list.
constexpr int kIdMaxSize = 10;

// Index of an id kind name (exact bytes): 0..9, 10 for "Id_MaxSize", else -1.
int ToIdKind(std::string_view name);

class StgData {
 public:
  StgData();

  // Before every stage parse.
  void ResetForLoad();
  void ClearIdLists();
  // All slots: false, 0, 0.0, empty, (0, 0, 0), identity.
  void ResetTools();
  // Appends to the list of a kind; kinds outside 0..9 are ignored.
  void AppendId(int kind, int32_t id);

  std::array<bool, kToolSlots> ToolFlag{};
  std::array<int32_t, kToolSlots> ToolInt{};
  std::array<float, kToolSlots> ToolFloat{};
  std::array<std::string, kToolSlots> ToolName{};
  std::array<plat::Vec3, kToolSlots> ToolVector{};
  std::array<plat::Matrix, kToolSlots> ToolMatrix{};
  std::array<std::vector<int32_t>, kIdKinds> IdList{};
  std::string CurrentDir;
  std::string HandOffText;
};

StgData* GetStgData();
