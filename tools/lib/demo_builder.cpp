/*
 * Collects the files, charas, sprites, sounds, motions and scenes of a demo game and turns them
 * into a stage and a list of archive entries. Ids are positions in the builder's vectors, so the
 * order of adding fixes them. Scenes put charas on numbered layers, and each layer picks its index
 * with regard to the scene's skip list. Files builds the stage, which asks SceneLoads what each
 * scene pulls in; Check finds broken references and has to be called separately.
 */
#include "tools/lib/demo_builder.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "game/game_data.h"
#include "game/game_main.h"

namespace tools {

namespace {
constexpr float kPi = 3.1415927f;

bool Contains(const std::vector<int32_t>& v, int32_t x) { return std::find(v.begin(), v.end(), x) != v.end(); }
void AddUnique(std::vector<int32_t>& v, int32_t x) {
  // Negative ids are dropped silently, so the -1 of a failed FindChara can be passed on as a need
  // and adds nothing.
  if (x >= 0 && !Contains(v, x)) v.push_back(x);
}

// A parameter key is a letter and three digits ("I010"); the game matches
// keys as text, so any other spelling is a value no class reads. -1 when
// the key is not of that form, else its number.
int32_t KeyNumber(const std::string& key) {
  // "I010" gives 10, while "i010", "I10" and "I0100" all give -1.
  if (key.size() != 4 || key[0] < 'A' || key[0] > 'Z') return -1;
  int32_t n = 0;
  for (size_t i = 1; i < 4; ++i) {
    if (key[i] < '0' || key[i] > '9') return -1;
    n = n * 10 + (key[i] - '0');
  }
  return n;
}

// An entry the game-flow table has.
bool IsFlowKey(const std::string& key) {
  const int32_t n = KeyNumber(key);
  return n >= 0 && ((key[0] == 'I' && n < kFlowIntCount) || (key[0] == 'F' && n < kFlowFloatCount));
}
}  // namespace

DemoLayer& DemoLayer::Place(int32_t chara, const plat::Matrix& start) {
  layer_.chips.push_back({chara, start});
  return *this;
}

// Callers must pass a free index, since a layer already there would be destroyed. The reference
// stays good after the move and after later insertions because the map owns the layer through a
// pointer.
DemoLayer& DemoScene::MakeLayer(int32_t index, const std::string& name) {
  auto layer = std::make_unique<DemoLayer>();
  layer->layer_.name = name;
  DemoLayer& ref = *layer;
  layers_[index] = std::move(layer);
  return ref;
}

DemoLayer& DemoScene::Actors(const std::string& name) {
  int32_t i = actorsFrom_;
  while (layers_.count(i) || Contains(skip_, i)) ++i;
  return MakeLayer(i, name);
}

// Skip-list indices are used first, in list order, then the lowest free index from 0. With a skip
// list of {3, 4}, three calls in a new scene get 3, 4 and 0.
DemoLayer& DemoScene::Scenery(const std::string& name) {
  for (int32_t i : skip_)
    if (!layers_.count(i)) return MakeLayer(i, name);
  int32_t i = 0;
  while (layers_.count(i) || Contains(skip_, i)) ++i;
  return MakeLayer(i, name);
}

DemoLayer& DemoScene::Backdrop(const std::string& name) {
  // Above the backdrop layers made before, on a skip-list index while one
  // is free there.
  int32_t i = -1;
  // Takes the lowest free skip index not below actorsFrom_, whatever order the list has. With
  // actorsFrom_ at 3 and a skip list of {2, 5} this gives 5, and later actors start at 6.
  for (int32_t k : skip_)
    if (k >= actorsFrom_ && !layers_.count(k) && (i < 0 || k < i)) i = k;
  if (i < 0) {
    i = actorsFrom_;
    while (layers_.count(i) || Contains(skip_, i)) ++i;
  }
  actorsFrom_ = i + 1;
  return MakeLayer(i, name);
}

DemoLayer& DemoScene::KeptBackdrop(const std::string& name) {
  // Tests against every default list, not just the one this scene was made with, so the layer
  // lands on an index that none of them names.
  const std::vector<std::vector<int32_t>> lists = Game_Main::DefaultSkipLayerLists();
  auto skipped = [&](int32_t k) {
    return std::any_of(lists.begin(), lists.end(), [k](const std::vector<int32_t>& l) { return Contains(l, k); });
  };
  int32_t i = actorsFrom_;
  while (layers_.count(i) || skipped(i)) ++i;
  actorsFrom_ = i + 1;
  return MakeLayer(i, name);
}

DemoLayer* DemoScene::Find(const std::string& name) {
  for (const auto& [i, l] : layers_)
    if (l->layer_.name == name) return l.get();
  return nullptr;
}

DemoScene& DemoScene::Needs(const DemoNeeds& needs) {
  for (int32_t c : needs.charas) AddUnique(needs_.charas, c);
  for (int32_t s : needs.sprites) AddUnique(needs_.sprites, s);
  for (int32_t m : needs.motions) AddUnique(needs_.motions, m);
  return *this;
}

int32_t DemoScene::LayerIndex(const DemoLayer& layer) const {
  for (const auto& [i, l] : layers_)
    if (l.get() == &layer) return i;
  return -1;
}

// Has to come before any other chara, because Stage puts the flow pairs into entry 0.
DemoBuilder::DemoBuilder() {
  // Chara 0 is the game-flow table; its pairs are written with the stage.
  Chara(DemoChara(kInfoCharaName, kFlowClassName, {}, {}));
}

// The first data given under a name wins; a repeat is only noted, and Check turns it into an
// error.
void DemoBuilder::File(const std::string& fullName, std::vector<uint8_t> data) {
  if (fileIndex_.count(fullName)) {
    duplicates_.push_back(fullName);
    return;
  }
  ArcFile f;
  f.name = fullName;
  // The packed bytes serve only for their size: data is kept unpacked, and 'R' is set when packing
  // makes it smaller. The test has to come before the move, which takes the bytes away.
  f.method = RlePack(data).size() < data.size() ? 'R' : 0;
  f.data = std::move(data);
  fileIndex_[fullName] = files_.size();
  files_.push_back(std::move(f));
}

int32_t DemoBuilder::Sprite(const std::string& imageSet, const std::string& layer) {
  for (size_t i = 0; i < sprites_.size(); ++i)
    if (sprites_[i].imageSet == imageSet && sprites_[i].layer == layer) return int32_t(i);
  sprites_.push_back({imageSet, layer});
  return int32_t(sprites_.size() - 1);
}

int32_t DemoBuilder::Picture(const std::string& imageSet, std::vector<uint8_t> psd, const std::string& layer) {
  // When the name is known already, psd is dropped and the earlier picture is used.
  if (!HasFile(kDemoTextureDir + imageSet)) Texture(imageSet, std::move(psd));
  return Sprite(imageSet, layer);
}

int32_t DemoBuilder::Sound(const std::string& file, int32_t volume, int32_t track, int32_t loops) {
  for (size_t i = 0; i < sounds_.size(); ++i) {
    const StgSoundW& s = sounds_[i];
    // All four values have to match, so one file played at two volumes gets two ids.
    if (s.file == file && s.volume == volume && s.track == track && s.loops == loops) return int32_t(i);
  }
  StgSoundW s;
  s.file = file;
  s.volume = volume;
  s.track = track;
  s.loops = loops;
  sounds_.push_back(s);
  return int32_t(sounds_.size() - 1);
}

int32_t DemoBuilder::Sound(const std::string& file, std::vector<uint8_t> ogg, int32_t volume, int32_t track,
                           int32_t loops) {
  if (!HasFile(kDemoSoundDir + file)) SoundFile(file, std::move(ogg));
  return Sound(file, volume, track, loops);
}

int32_t DemoBuilder::Motion(const std::string& name) {
  for (size_t i = 0; i < motions_.size(); ++i)
    if (motions_[i] == name) return int32_t(i);
  motions_.push_back(name);
  return int32_t(motions_.size() - 1);
}

int32_t DemoBuilder::Chara(StgCharaW chara, DemoNeeds needs) {
  charas_.push_back(std::move(chara));
  // needs_ runs parallel to charas_, so both must grow together. Starting empty and going through
  // AddNeeds filters out negative and repeated ids.
  needs_.push_back({});
  AddNeeds(int32_t(charas_.size() - 1), needs);
  return int32_t(charas_.size() - 1);
}

void DemoBuilder::AddNeeds(int32_t chara, const DemoNeeds& needs) {
  DemoNeeds& n = needs_.at(size_t(chara));
  for (int32_t c : needs.charas) AddUnique(n.charas, c);
  for (int32_t s : needs.sprites) AddUnique(n.sprites, s);
  for (int32_t m : needs.motions) AddUnique(n.motions, m);
}

int32_t DemoBuilder::FindChara(const std::string& name) const {
  for (size_t i = 0; i < charas_.size(); ++i)
    if (charas_[i].name == name) return int32_t(i);
  return -1;
}

DemoScene& DemoBuilder::Scene(const std::string& name, DemoSkip skip) {
  auto scene = std::make_unique<DemoScene>();
  scene->index_ = int32_t(scenes_.size());
  scene->entry_.name = name;
  if (skip != DemoSkip::None) {
    std::vector<std::vector<int32_t>> lists = Game_Main::DefaultSkipLayerLists();
    // The enum value is itself the position in the lists, so DemoSkip and DefaultSkipLayerLists
    // have to agree in order; at throws past the end. None leaves skip_ empty.
    scene->skip_ = lists.at(size_t(skip));
  }
  scenes_.push_back(std::move(scene));
  return *scenes_.back();
}

void DemoBuilder::Flow(const std::string& key, int32_t value) {
  for (auto& [k, v] : flow_)
    if (k == key) {
      v = std::to_string(value);
      return;
    }
  flow_.push_back({key, std::to_string(value)});
}

void DemoBuilder::FlowFloat(const std::string& key, float value) {
  // to_string writes six decimals, so 0.1 becomes "0.100000" and anything smaller than half a
  // millionth becomes zero.
  std::string text = std::to_string(value);
  for (auto& [k, v] : flow_)
    if (k == key) {
      v = text;
      return;
    }
  flow_.push_back({key, text});
}

int32_t DemoBuilder::FlowInt(const std::string& key) const {
  // Text written by FlowFloat is cut at the point, "1.500000" giving 1. A stored -1 cannot be told
  // from a missing key.
  for (const auto& [k, v] : flow_)
    if (k == key) return int32_t(std::atoi(v.c_str()));
  return -1;
}

DemoNeeds DemoBuilder::SceneLoads(int32_t sceneIndex) const {
  const DemoScene& scene = *scenes_.at(size_t(sceneIndex));
  DemoNeeds out;
  std::vector<int32_t> todo;
  for (const auto& [i, layer] : scene.layers_)
    for (const StgChipW& chip : layer->layer_.chips) todo.push_back(chip.chara);
  for (int32_t c : scene.needs_.charas) todo.push_back(c);
  while (!todo.empty()) {
    int32_t c = todo.back();
    todo.pop_back();
    // Skipping charas already in out ends the walk even when two need each other: a chip of 5,
    // with 5 needing 7 and 7 needing 5, gives {5, 7}. Ids out of range are dropped here; Check is
    // what reports a bad chip.
    if (c < 0 || c >= charaCount() || Contains(out.charas, c)) continue;
    out.charas.push_back(c);
    const DemoNeeds& n = needs_[size_t(c)];
    for (int32_t d : n.charas) todo.push_back(d);
    for (int32_t s : n.sprites) AddUnique(out.sprites, s);
    for (int32_t m : n.motions) AddUnique(out.motions, m);
  }
  std::sort(out.charas.begin(), out.charas.end());
  for (int32_t s : scene.needs_.sprites) AddUnique(out.sprites, s);
  for (int32_t m : scene.needs_.motions) AddUnique(out.motions, m);
  std::sort(out.sprites.begin(), out.sprites.end());
  std::sort(out.motions.begin(), out.motions.end());
  return out;
}

// Stops at the first problem, and error may be null. References are tested here and not when they
// are added, so a chara may name a file or another chara that comes later.
bool DemoBuilder::Check(std::string* error) const {
  auto fail = [&](const std::string& what) {
    if (error) *error = what;
    return false;
  };
  if (!duplicates_.empty()) return fail("file given twice: " + duplicates_.front());
  for (const auto& [key, value] : flow_)
    if (!IsFlowKey(key)) return fail("no game-flow entry " + key);
  for (size_t c = 0; c < charas_.size(); ++c) {
    for (const auto& [key, value] : charas_[c].pairs)
      if (KeyNumber(key) < 0) return fail("chara " + charas_[c].name + ": no parameter key " + key);
    for (const std::string& m : charas_[c].models)
      if (!m.empty() && !HasFile(kDemoModelDir + m)) return fail("chara " + charas_[c].name + ": no model " + m);
    const DemoNeeds& n = needs_[c];
    for (int32_t d : n.charas)
      if (d < 0 || d >= charaCount()) return fail("chara " + charas_[c].name + " needs a missing chara");
    for (int32_t s : n.sprites)
      if (s < 0 || s >= spriteCount()) return fail("chara " + charas_[c].name + " needs a missing sprite");
    for (int32_t m : n.motions)
      if (m < 0 || m >= int32_t(motions_.size())) return fail("chara " + charas_[c].name + " needs a missing motion");
  }
  for (const StgSpriteW& s : sprites_)
    if (!HasFile(kDemoTextureDir + s.imageSet)) return fail("sprite without its image " + s.imageSet);
  for (const StgSoundW& s : sounds_)
    if (!HasFile(kDemoSoundDir + s.file)) return fail("sound without its file " + s.file);
  for (const std::string& m : motions_)
    if (!HasFile(kDemoMotionDir + m)) return fail("motion without its file " + m);
  for (const auto& scene : scenes_) {
    for (const auto& [i, layer] : scene->layers_)
      for (const StgChipW& chip : layer->layer_.chips)
        if (chip.chara < 0 || chip.chara >= charaCount())
          return fail("scene " + scene->entry_.name + ": chip of a missing chara");
  }
  return true;
}

std::vector<uint8_t> DemoBuilder::Stage() const {
  StgWriter w;
  w.Header(8);
  w.Tool(8, {}, {});

  std::vector<StgCharaW> charas = charas_;
  charas[0].pairs = flow_;
  w.Chara(charas);

  std::vector<StgSceneW> scenes;
  std::vector<int32_t> used;
  std::vector<std::vector<int32_t>> charaIds, spriteIds, motionIds;
  std::vector<StgSceneLayersW> layers;
  for (const auto& scene : scenes_) {
    scenes.push_back(scene->entry_);
    used.push_back(scene->index_);
    DemoNeeds loads = SceneLoads(scene->index_);
    charaIds.push_back(loads.charas);
    spriteIds.push_back(loads.sprites);
    motionIds.push_back(loads.motions);
    // Layer indices are fixed by the skip lists: the gaps are empty layers.
    StgSceneLayersW l;
    // The map is ordered, so its last key is the highest index. Layers at 0 and 3 give a count of
    // 4, with empty layers written at 1 and 2.
    int32_t count = scene->layers_.empty() ? 0 : scene->layers_.rbegin()->first + 1;
    for (int32_t i = 0; i < count; ++i) {
      auto it = scene->layers_.find(i);
      if (it != scene->layers_.end())
        l.layers.push_back(it->second->layer_);
      else
        l.layers.push_back({"-", true, {}});
    }
    layers.push_back(std::move(l));
  }
  w.Scene(8, scenes, used);
  w.SceneIds("@CHARAID", charaIds);
  w.SceneIds("@SPRITEID", spriteIds);
  w.SceneIds("@MOTIONID", motionIds);
  w.Layer(layers);
  w.Motion(motions_);
  w.Sprite(sprites_);
  w.Sound(8, sounds_);
  w.End();
  return w.Take();
}

std::vector<ArcFile> DemoBuilder::Files() const {
  // The stage goes into a copy, so a second call builds it anew instead of adding it twice.
  std::vector<ArcFile> out = files_;
  ArcFile stage;
  stage.name = kDemoStagePath;
  stage.data = Stage();
  stage.method = RlePack(stage.data).size() < stage.data.size() ? 'R' : 0;
  out.push_back(std::move(stage));
  return out;
}

plat::Matrix DemoPlace(float x, float y, float z, float scale, float rollDegrees, float spinDegrees) {
  plat::Matrix s, spin, tilt, r, t, m;
  plat::MatrixScaling(&s, scale, scale, scale);
  plat::MatrixRotationX(&spin, spinDegrees * kPi / 180.0f);
  plat::MatrixRotationY(&tilt, 20.0f * kPi / 180.0f);
  plat::MatrixRotationZ(&r, rollDegrees * kPi / 180.0f);
  plat::MatrixTranslation(&t, x, y, z);
  // Each product appends a step on the right: scale, spin about x, the fixed 20 degree tilt about
  // y, roll about z, then the move. Moving last keeps x, y and z from being scaled or turned.
  plat::MatrixMultiply(&m, &s, &spin);
  plat::MatrixMultiply(&m, &m, &tilt);
  plat::MatrixMultiply(&m, &m, &r);
  plat::MatrixMultiply(&m, &m, &t);
  return m;
}

plat::Matrix DemoAt(float x, float y, float z, float scale, float rollDegrees) {
  plat::Matrix s, r, t, m;
  plat::MatrixScaling(&s, scale, scale, scale);
  plat::MatrixRotationZ(&r, rollDegrees * kPi / 180.0f);
  plat::MatrixTranslation(&t, x, y, z);
  plat::MatrixMultiply(&m, &s, &r);
  plat::MatrixMultiply(&m, &m, &t);
  return m;
}

std::string DemoKey(char letter, int32_t n) {
  char key[16];
  // Pads to three digits, so 'I' and 10 give "I010". From 1000 on the key grows to five
  // characters, which KeyNumber rejects.
  std::snprintf(key, sizeof key, "%c%03d", letter, int(n));
  return key;
}

StgCharaW DemoChara(const std::string& name, const std::string& className, std::vector<std::string> models,
                    std::vector<std::pair<std::string, std::string>> pairs) {
  StgCharaW c;
  c.name = name;
  c.className = className;
  c.models = std::move(models);
  c.pairs = std::move(pairs);
  c.ints[1] = 60;  // motion frames per second
  return c;
}

}  // namespace tools
