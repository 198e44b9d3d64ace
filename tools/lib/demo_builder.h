// The demo's builder: the files of the ArcFiles tree and the tables of its
// stage file (sprites, sounds, motions, charas, scenes, the game-flow table),
// filled by several files at once. Every registration returns the index it
// got, so no file keeps a fixed index table that another could collide with.
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/math.h"
#include "tools/lib/archive_writer.h"
#include "tools/lib/stg_writer.h"

namespace tools {

// Folders of the tree, in the game's spelling.
inline constexpr const char* kDemoTextureDir = "ArcFiles\\STGData\\texture\\";
inline constexpr const char* kDemoModelDir = "ArcFiles\\STGData\\model\\";
inline constexpr const char* kDemoMotionDir = "ArcFiles\\STGData\\motion\\";
inline constexpr const char* kDemoSoundDir = "ArcFiles\\STGData\\sound\\";
inline constexpr const char* kDemoSystemDir = "ArcFiles\\STGData\\system\\";
inline constexpr const char* kDemoStagePath = "ArcFiles\\STGData\\stg\\BrassWren.stg";

// Every loop of music plays at full volume: the files share one RMS.
inline constexpr int32_t kDemoMusicVolume = 10000;

// The background-simplification list the game starts a scene with.
enum class DemoSkip : int32_t {
  None = -1,  // the ending scenes
  Title = 0,
  Stage1 = 1,
  Stage2 = 2,
  Stage3 = 3,
  Opening = 7,
};

// What a chara needs loaded besides its own models, wherever it appears:
// the charas it creates, the sprites it draws and the motions it plays.
struct DemoNeeds {
  std::vector<int32_t> charas, sprites, motions;
};

class DemoLayer {
 public:
  DemoLayer& Place(int32_t chara, const plat::Matrix& start);
  StgLayerW& layer() { return layer_; }

 private:
  friend class DemoScene;
  friend class DemoBuilder;
  StgLayerW layer_;
};

class DemoScene {
 public:
  int32_t index() const { return index_; }
  StgSceneW& entry() { return entry_; }  // name and camera
  // A layer of actors: its index is never in the scene's skip list.
  DemoLayer& Actors(const std::string& name);
  // A layer of scenery: in the skip list while the list has a free index,
  // so background simplification drops it (otherwise an ordinary layer).
  DemoLayer& Scenery(const std::string& name);
  // A layer of scenery drawn after the backdrop layers made before it and
  // before the actor layers made after it (those take higher indices): the
  // chips draw back to front, the first backdrop first of all. Like
  // Scenery, on a skip-list index while one is free.
  DemoLayer& Backdrop(const std::string& name);
  // A backdrop layer that background simplification keeps (the sky: a
  // simpler backdrop is a plainer one, not none): like Backdrop, but on the
  // lowest free index at or above the actors' start that no skip list of
  // the game holds.
  DemoLayer& KeptBackdrop(const std::string& name);
  // The layer made here under that name, or null.
  DemoLayer* Find(const std::string& name);
  // Loads the scene needs beyond what its chips' charas need.
  DemoScene& Needs(const DemoNeeds& needs);

  // Layer index of a layer made here.
  int32_t LayerIndex(const DemoLayer& layer) const;
  const std::vector<int32_t>& skipList() const { return skip_; }

 private:
  friend class DemoBuilder;
  DemoLayer& MakeLayer(int32_t index, const std::string& name);

  int32_t index_ = -1;
  StgSceneW entry_;
  std::vector<int32_t> skip_;
  int32_t actorsFrom_ = 0;  // lowest index an actor layer may take
  std::map<int32_t, std::unique_ptr<DemoLayer>> layers_;
  DemoNeeds needs_;
};

class DemoBuilder {
 public:
  DemoBuilder();

  // Files of the tree. A name given twice keeps the first file (and Check
  // reports it).
  void File(const std::string& fullName, std::vector<uint8_t> data);
  void Texture(const std::string& name, std::vector<uint8_t> psd) { File(kDemoTextureDir + name, std::move(psd)); }
  void ModelFile(const std::string& name, std::vector<uint8_t> qob) { File(kDemoModelDir + name, std::move(qob)); }
  void MotionFile(const std::string& name, std::vector<uint8_t> qmo) { File(kDemoMotionDir + name, std::move(qmo)); }
  void SoundFile(const std::string& name, std::vector<uint8_t> ogg) { File(kDemoSoundDir + name, std::move(ogg)); }
  bool HasFile(const std::string& fullName) const { return fileIndex_.count(fullName) != 0; }

  // Sprite of one layer of an image set; an equal pair gives the same index.
  int32_t Sprite(const std::string& imageSet, const std::string& layer);
  // A picture: its image file (written once) and the sprite of one layer.
  int32_t Picture(const std::string& imageSet, std::vector<uint8_t> psd, const std::string& layer);
  // A sound and its file (written once; an equal definition gives the same index).
  int32_t Sound(const std::string& file, int32_t volume = 10000, int32_t track = -1, int32_t loops = 1);
  int32_t Sound(const std::string& file, std::vector<uint8_t> ogg, int32_t volume = 10000, int32_t track = -1,
                int32_t loops = 1);
  // Entry of the motion table by file name; the same name gives the same index.
  int32_t Motion(const std::string& name);
  int32_t Chara(StgCharaW chara, DemoNeeds needs = {});
  StgCharaW& CharaAt(int32_t index) { return charas_.at(size_t(index)); }
  void AddNeeds(int32_t chara, const DemoNeeds& needs);
  int32_t FindChara(const std::string& name) const;  // -1 when none
  DemoScene& Scene(const std::string& name, DemoSkip skip);
  DemoScene& SceneAt(int32_t index) { return *scenes_.at(size_t(index)); }

  // The game-flow table: a parameter of the "BRASSWREN_INFO" chara by key
  // ("I002", "F004"); the last value set wins.
  void Flow(const std::string& key, int32_t value);
  void FlowFloat(const std::string& key, float value);
  int32_t FlowInt(const std::string& key) const;  // -1 when unset

  int32_t spriteCount() const { return int32_t(sprites_.size()); }
  int32_t soundCount() const { return int32_t(sounds_.size()); }
  int32_t charaCount() const { return int32_t(charas_.size()); }
  int32_t sceneCount() const { return int32_t(scenes_.size()); }

  // Every reference resolves: chips, needs and flow entries name existing
  // entries, and every model, motion, image set and sound has its file.
  bool Check(std::string* error) const;
  std::vector<uint8_t> Stage() const;
  // The files and the stage file, in the order they were given.
  std::vector<ArcFile> Files() const;

  // What a scene loads: its chips' charas and their needs, closed over the
  // charas they create.
  DemoNeeds SceneLoads(int32_t scene) const;

 private:
  std::vector<ArcFile> files_;
  std::map<std::string, size_t> fileIndex_;
  std::vector<std::string> duplicates_;
  std::vector<StgSpriteW> sprites_;
  std::vector<StgSoundW> sounds_;
  std::vector<std::string> motions_;
  std::vector<StgCharaW> charas_;
  std::vector<DemoNeeds> needs_;
  std::vector<std::unique_ptr<DemoScene>> scenes_;
  std::vector<std::pair<std::string, std::string>> flow_;
};

// Scaled, turned about the model's long axis by spin (so its sides catch the
// light), tilted by 20 degrees, rolled to its heading and placed.
plat::Matrix DemoPlace(float x, float y, float z, float scale, float rollDegrees, float spinDegrees = 35.0f);
// Scaled, rolled about Z and placed; no spin or tilt.
plat::Matrix DemoAt(float x, float y, float z = 0.0f, float scale = 1.0f, float rollDegrees = 0.0f);

// A parameter key: the letter and n in three digits ("I010").
std::string DemoKey(char letter, int32_t n);

// A chara of a class with parameter pairs (motion rate 60).
StgCharaW DemoChara(const std::string& name, const std::string& className, std::vector<std::string> models,
                    std::vector<std::pair<std::string, std::string>> pairs);

}  // namespace tools
