// Writer of stage files: every version 0-8 and every section form, plus raw
// bytes for malformed files. Tests, benchmarks and fuzz seeds build their
// stage files with it.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/math.h"

namespace tools {

struct StgToolSlotW {
  bool flag = false;
  int32_t value = 0;
  float f = 0.0f;
  std::string name;
  plat::Vec3 vec;
  plat::Matrix matrix;
};

struct StgIdGroupW {
  std::string kind;
  std::vector<int32_t> ids;
};

// A scene entry; name "STG_NOT_SCENE" writes the name alone.
struct StgSceneW {
  std::string name;
  uint32_t word = 0;
  plat::Quat rotation;
  plat::Vec3 position;
  plat::Vec3 eye{0, 0, -30};
};

struct StgChipW {
  int32_t chara = -1;
  plat::Matrix start;
};
struct StgLayerW {
  std::string name;
  bool enabled = true;
  std::vector<StgChipW> chips;
};
// The "@LAYER" entry of one non-empty scene.
struct StgSceneLayersW {
  std::vector<StgLayerW> layers;
  uint32_t word2 = 0;
};

// Image set "STG_NOT_SPRITE" writes the name alone.
struct StgSpriteW {
  std::string imageSet;
  std::string layer;
};

// File "STG_NOT_SOUND" writes the name alone.
struct StgSoundW {
  std::string file;
  int32_t volume = 10000;
  int32_t track = -1;
  int32_t loops = 1;
  uint32_t ignored = 0;  // the extra word of the older form
};

// Name "STG_NOT_CHARA" writes the name alone.
struct StgCharaW {
  std::string name;
  std::vector<std::string> models;
  std::array<bool, 32> flags{};
  std::array<int32_t, 32> ints{};
  std::array<float, 32> floats{};
  std::array<std::string, 32> strings{};
  std::string className;
  std::vector<std::pair<std::string, std::string>> pairs;
};

class StgWriter {
 public:
  // Encoding primitives.
  StgWriter& Str(std::string_view s);  // u16 length (cut at 65535), bytes
  StgWriter& I32(int32_t v);
  StgWriter& U32(uint32_t v);
  StgWriter& F32(float v);
  StgWriter& Vec3(const plat::Vec3& v);
  StgWriter& Quat(const plat::Quat& q);
  StgWriter& Matrix(const plat::Matrix& m);
  StgWriter& Raw(const void* data, size_t size);
  StgWriter& Raw(std::string_view bytes) { return Raw(bytes.data(), bytes.size()); }

  // "@STG" and the version in three digits.
  StgWriter& Header(int version);
  StgWriter& Tag(std::string_view tag) { return Str(tag); }
  StgWriter& End() { return Str("@END"); }

  // "@TOOL": versions 0-2 write the tag alone, 3-7 the slots, 8 also the groups.
  StgWriter& Tool(int version, const std::vector<StgToolSlotW>& slots, const std::vector<StgIdGroupW>& groups = {});
  // "@SCENE" in the form of the version: A (0-2), B (3), C (4-8).
  StgWriter& Scene(int version, const std::vector<StgSceneW>& scenes, const std::vector<int32_t>& used = {});
  // "@SPRITEID", "@CHARAID", "@MOTIONID": one id list per non-empty scene.
  StgWriter& SceneIds(std::string_view tag, const std::vector<std::vector<int32_t>>& perScene);
  StgWriter& Layer(const std::vector<StgSceneLayersW>& perScene);
  // Name "STG_NOT_MOTION" for an empty slot.
  StgWriter& Motion(const std::vector<std::string>& names);
  StgWriter& Sprite(const std::vector<StgSpriteW>& sprites);
  // Form A (version 7) carries the extra word, form B (8) does not.
  StgWriter& Sound(int version, const std::vector<StgSoundW>& sounds);
  StgWriter& Chara(const std::vector<StgCharaW>& charas);

  const std::vector<uint8_t>& Bytes() const { return bytes_; }
  std::vector<uint8_t> Take() { return std::move(bytes_); }

 private:
  std::vector<uint8_t> bytes_;
};

// A version-8 stage touching every section: charas bound to several classes
// (with an erased slot, a misspelt class, repeated keys), scenes with an
// empty slot, layers with chips, ids, motions, sprites, sounds, tool slots
// and id groups. Texts are the system's bytes.
std::vector<uint8_t> MakeRichStage8();
// A large version-8 stage: `charas` charas and `chips` placed chips.
std::vector<uint8_t> MakeLargeStage8(int charas, int chips);
// One small valid file per version 0-8, and the rich one.
std::vector<std::vector<uint8_t>> StageSeeds();

}  // namespace tools
