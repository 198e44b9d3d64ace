/*
 * Composes stage files section by section: the StgWriter methods append to bytes_ and return the
 * writer, so calls can be chained. Numbers are little-endian and strings carry a 16-bit length.
 * Methods whose layout depends on the format take the version, which must match the one given to
 * Header. The Make functions and StageSeeds use the writer to build whole stages; nothing here
 * checks that ids in one section exist in another, so callers keep the sections consistent.
 */
#include "tools/lib/stg_writer.h"

#include <cstdio>
#include <cstring>

namespace tools {

StgWriter& StgWriter::Str(std::string_view s) {
  // The length field has 16 bits, so a longer string is cut to 65535 bytes and prefix and content
  // still agree. A length of 300 is stored as 2C 01.
  size_t n = s.size() > 0xFFFF ? 0xFFFF : s.size();
  bytes_.push_back(uint8_t(n));
  bytes_.push_back(uint8_t(n >> 8));
  return Raw(s.data(), n);
}

StgWriter& StgWriter::U32(uint32_t v) {
  for (int i = 0; i < 4; ++i) bytes_.push_back(uint8_t(v >> (8 * i)));
  return *this;
}

StgWriter& StgWriter::I32(int32_t v) { return U32(uint32_t(v)); }

StgWriter& StgWriter::F32(float v) {
  uint32_t u;
  // Copies the bit pattern instead of converting the value: 1.0f is written as 00 00 80 3F.
  std::memcpy(&u, &v, 4);
  return U32(u);
}

StgWriter& StgWriter::Vec3(const plat::Vec3& v) { return F32(v.x).F32(v.y).F32(v.z); }
StgWriter& StgWriter::Quat(const plat::Quat& q) { return F32(q.x).F32(q.y).F32(q.z).F32(q.w); }

// Goes row by row, so the translation that At puts in row 3 comes out as the 13th to 15th floats.
StgWriter& StgWriter::Matrix(const plat::Matrix& m) {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) F32(m.m[r][c]);
  return *this;
}

StgWriter& StgWriter::Raw(const void* data, size_t size) {
  const uint8_t* p = static_cast<const uint8_t*>(data);
  bytes_.insert(bytes_.end(), p, p + size);
  return *this;
}

StgWriter& StgWriter::Header(int version) {
  char head[16];
  // The version is padded to three digits, so 8 gives "@STG008", written with a length prefix like
  // other strings.
  std::snprintf(head, sizeof head, "@STG%03d", version);
  return Str(head);
}

StgWriter& StgWriter::Tool(int version, const std::vector<StgToolSlotW>& slots,
                           const std::vector<StgIdGroupW>& groups) {
  Tag("@TOOL");
  // Up to version 2 the section is its tag alone, and the slots and groups passed in are dropped.
  if (version <= 2) return *this;
  I32(int32_t(slots.size()));
  for (const StgToolSlotW& s : slots) {
    U32(s.flag ? 1 : 0).I32(s.value).F32(s.f).Str(s.name).Vec3(s.vec).Matrix(s.matrix);
  }
  if (version >= 8) {
    I32(int32_t(groups.size()));
    for (const StgIdGroupW& g : groups) {
      Str(g.kind).I32(int32_t(g.ids.size()));
      for (int32_t id : g.ids) I32(id);
    }
  }
  return *this;
}

StgWriter& StgWriter::Scene(int version, const std::vector<StgSceneW>& scenes, const std::vector<int32_t>& used) {
  Tag("@SCENE");
  I32(int32_t(scenes.size()));
  for (const StgSceneW& s : scenes) {
    Str(s.name);
    // From version 3 on, a placeholder scene is only its name. It still counts in the total above,
    // so the indices of later scenes do not shift; in older versions the same name is followed by
    // the normal fields.
    if (version >= 3 && s.name == "STG_NOT_SCENE") continue;
    U32(s.word);
    if (version >= 4) Quat(s.rotation).Vec3(s.position).Vec3(s.eye);
  }
  if (version >= 3) {
    I32(int32_t(used.size()));
    for (int32_t u : used) I32(u);
  }
  return *this;
}

// No count of the outer list is written, so the number of inner lists must follow from the scenes:
// StageSeeds passes one per used scene from version 3 on, and one per scene before that.
StgWriter& StgWriter::SceneIds(std::string_view tag, const std::vector<std::vector<int32_t>>& perScene) {
  Tag(tag);
  for (const auto& ids : perScene) {
    I32(int32_t(ids.size()));
    for (int32_t id : ids) I32(id);
  }
  return *this;
}

// As in SceneIds, the number of scenes is not stored, but each scene's layers and each layer's
// chips are preceded by their counts. A scene without layers still takes a zero count and word2.
StgWriter& StgWriter::Layer(const std::vector<StgSceneLayersW>& perScene) {
  Tag("@LAYER");
  for (const StgSceneLayersW& s : perScene) {
    I32(int32_t(s.layers.size()));
    for (const StgLayerW& l : s.layers) {
      Str(l.name).U32(l.enabled ? 1 : 0).I32(int32_t(l.chips.size()));
      for (const StgChipW& c : l.chips) I32(c.chara).Matrix(c.start);
    }
    U32(s.word2);
  }
  return *this;
}

StgWriter& StgWriter::Motion(const std::vector<std::string>& names) {
  Tag("@MOTION").I32(int32_t(names.size()));
  for (const std::string& n : names) Str(n);
  return *this;
}

StgWriter& StgWriter::Sprite(const std::vector<StgSpriteW>& sprites) {
  Tag("@SPRITE").I32(int32_t(sprites.size()));
  for (const StgSpriteW& s : sprites) {
    Str(s.imageSet);
    // A placeholder sprite has no layer string; writing one would shift all that follows.
    if (s.imageSet != "STG_NOT_SPRITE") Str(s.layer);
  }
  return *this;
}

StgWriter& StgWriter::Sound(int version, const std::vector<StgSoundW>& sounds) {
  Tag("@SOUND").I32(int32_t(sounds.size()));
  for (const StgSoundW& s : sounds) {
    Str(s.file);
    if (s.file == "STG_NOT_SOUND") continue;
    // Versions up to 7 have one more word between the file name and the volume.
    if (version <= 7) U32(s.ignored);
    I32(s.volume).I32(s.track).I32(s.loops);
  }
  return *this;
}

StgWriter& StgWriter::Chara(const std::vector<StgCharaW>& charas) {
  Tag("@CHARA").I32(int32_t(charas.size()));
  for (const StgCharaW& c : charas) {
    Str(c.name);
    if (c.name == "STG_NOT_CHARA") continue;
    I32(int32_t(c.models.size()));
    for (const std::string& m : c.models) Str(m);
    // The four arrays are interleaved, one flag, int, float and string per slot, and all 32 slots
    // are written without a count.
    for (int i = 0; i < 32; ++i) U32(c.flags[i] ? 1 : 0).I32(c.ints[i]).F32(c.floats[i]).Str(c.strings[i]);
    Str(c.className).I32(int32_t(c.pairs.size()));
    for (const auto& [k, v] : c.pairs) Str(k).Str(v);
  }
  return *this;
}

namespace {

// Sets only the translation; the other elements stay as the default Matrix has them.
plat::Matrix At(float x, float y, float z) {
  plat::Matrix m;
  m.m[3][0] = x;
  m.m[3][1] = y;
  m.m[3][2] = z;
  return m;
}

std::string Named(const char* prefix, int i, const char* suffix = "") {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%s%d%s", prefix, i, suffix);
  return buf;
}

StgSceneW SceneNamed(std::string name) {
  StgSceneW s;
  s.name = std::move(name);
  return s;
}

StgCharaW MakeChara(const char* name, const char* cls, std::vector<std::pair<std::string, std::string>> pairs,
                    std::vector<std::string> models = {"ship.qob"}) {
  StgCharaW c;
  c.name = name;
  c.className = cls;
  c.pairs = std::move(pairs);
  c.models = std::move(models);
  return c;
}

}  // namespace

// Builds a version 8 stage that mixes ordinary entries with placeholders, repeated entries and ids
// that match nothing. The order of the characters matters, because the scene lists and chips
// further down refer to them by number.
std::vector<uint8_t> MakeRichStage8() {
  StgWriter w;
  w.Header(8);

  std::vector<StgToolSlotW> slots(3);
  slots[0].flag = true;
  slots[0].value = 7;
  slots[0].f = 1.5f;
  slots[0].name = "tool0";
  slots[0].vec = {1, 2, 3};
  slots[1].matrix = At(4, 5, 6);
  w.Tool(8, slots, {{"Id_Chara", {0, 2}}, {"Id_MaxSize", {9}}, {"Id_Unknown", {8, 8}}, {"Id_NonFrustum", {1}}});

  std::vector<StgCharaW> charas;
  StgCharaW player = MakeChara("player", "自機_00", {{"F004", "0.3"}, {"I017", "3"}}, {"ship.qob", "STG_NOT_MODEL"});
  // The arrays are filled at different slots, so a reader that mixes up the interleaved order gets
  // visibly wrong values.
  player.flags[3] = true;
  player.ints[0] = 1;
  player.ints[1] = 60;
  player.ints[2] = 10;
  player.floats[5] = 2.5f;
  player.strings[7] = "memo";
  charas.push_back(player);
  // Written as a name only, yet it takes number 1, so "mover" is 2, "boss" is 4 and "multi" is 5.
  charas.push_back(MakeChara("STG_NOT_CHARA", "", {}));
  charas.push_back(MakeChara("mover", "移動", {{"F000", "0.5"}, {"I011", "2"}, {"Q999", "dropped"}}));
  charas.push_back(MakeChara("typo", "移動X", {{"F000", "9"}}));
  charas.push_back(MakeChara("boss", "ボス_01A", {{"A001", "1,2,,3"}, {"I012", "750"}}));
  charas.push_back(MakeChara("multi", "チップ複数作成", {{"A031", "4,5"}, {"I002", "7"}}));
  charas.push_back(MakeChara("BRASSWREN_INFO", "BRASSWREN(設定)", {{"I000", "1"}, {"I002", "2"}, {"F002", "1.5"}}, {}));
  w.Chara(charas);

  std::vector<StgSceneW> scenes(3);
  scenes[0].name = "opening";
  scenes[0].word = 11;
  scenes[0].rotation = {0, 0.5f, 0, 0.5f};
  scenes[0].position = {1, 2, 3};
  scenes[0].eye = {0, 0, -40};
  scenes[1].name = "STG_NOT_SCENE";
  scenes[2].name = "stage1";
  w.Scene(8, scenes, {0, 2});
  // Two inner lists for the two used scenes, 0 and 2; the placeholder at index 1 gets none. The
  // same holds for the sprite and motion ids and for the layers.
  w.SceneIds("@CHARAID", {{0, 2}, {2, 4, 5}});
  w.SceneIds("@SPRITEID", {{0}, {1, 2}});
  w.SceneIds("@MOTIONID", {{}, {0, 1}});

  StgSceneLayersW l0;
  l0.layers.push_back({"back", true, {{0, At(0, 0, 0)}, {2, At(5, 0, 0)}}});
  l0.layers.push_back({"off", false, {{6, At(0, 1, 0)}}});
  l0.word2 = 21;
  StgSceneLayersW l2;
  // The chips with -1 and 5000 lie outside the seven characters above, while those with 4 and 5 on
  // either side are in range.
  l2.layers.push_back({"main", true, {{4, At(10, 0, 0)}, {-1, At(0, 0, 0)}, {5000, At(0, 0, 0)}, {5, At(1, 1, 1)}}});
  l2.word2 = 22;
  w.Layer({l0, l2});

  w.Motion({"walk.qmo", "STG_NOT_MOTION", "boom.qmo"});
  w.Sprite({{"hud.psd", "gauge"}, {"STG_NOT_SPRITE", ""}, {"title.psd", "logo"}, {"hud.psd", "gauge"}});
  w.Sound(8, {{"bgm.ogg", 8000, 0, -1}, {"STG_NOT_SOUND"}, {"shot.ogg", 10000, -1, 1}});
  w.Tag("@UNKNOWN");
  w.End();
  w.Raw("trailing bytes are not read");
  return w.Take();
}

// Builds a version 8 stage whose size grows with the two counts, while scenes, motions, sprites
// and sounds stay fixed in number. Names and values derive from the loop index, so equal arguments
// give equal bytes.
std::vector<uint8_t> MakeLargeStage8(int charaCount, int chipCount) {
  StgWriter w;
  w.Header(8);
  w.Tool(8, std::vector<StgToolSlotW>(32), {{"Id_Main", {1, 2, 3}}});
  std::vector<StgCharaW> charas;
  const char* classes[] = {"移動", "ザコ_00(直進)", "ショット_通常", "ボス_01A", "ｽﾌﾟﾗｲﾄ描画_00"};
  for (int i = 0; i < charaCount; ++i) {
    StgCharaW c = MakeChara(Named("chara", i).c_str(), classes[i % 5],
                            {{"F000", "0.25"}, {"I011", Named("", i % 7)}, {"I001", "3"}}, {"a.qob", "b.qob"});
    charas.push_back(std::move(c));
  }
  w.Chara(charas);
  std::vector<StgSceneW> scenes(4);
  for (int i = 0; i < 4; ++i) scenes[size_t(i)].name = Named("scene", i);
  w.Scene(8, scenes, {0, 1, 2, 3});
  std::vector<StgSceneLayersW> layers(4);
  for (int i = 0; i < chipCount; ++i) {
    auto& scene = layers[size_t(i % 4)];
    // Each visit to a scene adds one layer until it has four. Chip i is visit i / 4 of scene i %
    // 4, so the layer indexed on the next line already exists: chip 21 is visit 5 of scene 1 and
    // goes to layer 1.
    if (scene.layers.size() < 4) scene.layers.push_back({"layer", true, {}});
    // With no characters the divisor becomes 1, which avoids a division by zero and gives every
    // chip number 0.
    scene.layers[size_t((i / 4) % 4)].chips.push_back({i % (charaCount > 0 ? charaCount : 1), At(float(i), 0, 0)});
  }
  w.Layer(layers);
  std::vector<std::string> motions;
  for (int i = 0; i < 64; ++i) motions.push_back(Named("m", i, ".qmo"));
  w.Motion(motions);
  w.Sprite({{"hud.psd", "a"}, {"hud.psd", "b"}});
  w.Sound(8, {{"a.ogg", 100, 1, 1}});
  w.End();
  return w.Take();
}

// Returns ten stages: one small stage for each version from 0 to 8, then the rich one. Each small
// stage holds only the sections its version is given below, and its per-scene lists change shape
// at version 3.
std::vector<std::vector<uint8_t>> StageSeeds() {
  std::vector<std::vector<uint8_t>> seeds;
  for (int v = 0; v <= 8; ++v) {
    StgWriter w;
    w.Header(v);
    StgToolSlotW slot;
    slot.name = "t";
    w.Tool(v, {slot}, {{"Id_Main", {1}}});
    // From version 3 on the middle scene is a placeholder and the used list names 0 and 2. Before
    // that it is an ordinary scene and Scene leaves the used list out.
    w.Scene(v, {SceneNamed("s0"), SceneNamed(v >= 3 ? "STG_NOT_SCENE" : "s1"), SceneNamed("s2")}, {0, 2});
    w.SceneIds("@CHARAID", v >= 3 ? std::vector<std::vector<int32_t>>{{0}, {0}}
                                  : std::vector<std::vector<int32_t>>{{0}, {}, {0}});
    if (v >= 5) w.Chara({MakeChara("c", "移動", {{"F000", "1"}})});
    if (v >= 3) w.Motion({"m.qmo"}).SceneIds("@MOTIONID", {{0}, {}});
    if (v >= 6) w.Sprite({{"a.psd", "l"}}).SceneIds("@SPRITEID", {{0}, {0}});
    if (v >= 7) w.Sound(v, {{"s.ogg", 5000, 2, 1}});
    StgSceneLayersW layer;
    layer.layers.push_back({"l", true, {{0, At(1, 2, 3)}}});
    // Two layer entries for the two used scenes, or three when every scene has its own, matching
    // the character lists above.
    if (v >= 3)
      w.Layer({layer, layer});
    else
      w.Layer({layer, layer, layer});
    w.End();
    seeds.push_back(w.Take());
  }
  seeds.push_back(MakeRichStage8());
  return seeds;
}

}  // namespace tools
