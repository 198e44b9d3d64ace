// The game definition every chara carries besides its models: 32 general
// slots, the display name of its actor class and that class's parameters,
// first as text, then converted into typed vectors the actors read by key
// number ("I011" is ParamI[11]).
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct CharaGameDef {
  static constexpr int kGameSlots = 32;
  static constexpr int kParamLists = 32;

  std::array<bool, kGameSlots> GameFlag{};
  std::array<int32_t, kGameSlots> GameInt{};
  std::array<float, kGameSlots> GameFloat{};
  std::array<std::string, kGameSlots> GameString{};
  std::string ClassName;
  // One value text per key of the class description, in key order.
  std::vector<std::string> ParamValues;
  int32_t ClassIndex = 0;
  std::vector<int32_t> ParamI;
  std::vector<float> ParamF;
  std::vector<std::string> ParamS;
  std::array<std::vector<int32_t>, kParamLists> ParamA{};
  // A creation of or by this chara was cut at the play-chip limits once
  // (said once per chara).
  bool ChipLimitReported = false;

  // Checked reads for code that may meet a chara of another class.
  int32_t ParamIOr(size_t n, int32_t fallback = 0) const {
    return n < ParamI.size() ? ParamI[n] : fallback;
  }
  float ParamFOr(size_t n, float fallback = 0.0f) const {
    return n < ParamF.size() ? ParamF[n] : fallback;
  }
};
