// The stage file reader: parses the bytes of a stage file on a thread of its
// own into the game's tables (charas, scenes with layers and placed chips,
// motions, sprites, sounds, tool slots and id lists). It loads no asset.
#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "graphics/chara_game_def.h"
#include "platform/math.h"

class StgReadCursor;
class SoundTable;
class StgData;
class STG_SceneList;
class DX9_CSpriteMgr;
class DX9_CCharaMgr;
class ActClassList;

enum StgLoadResult : int32_t {
  kStgLoadRunning = 0,
  kStgLoadOk = 1,
  kStgLoadNoData = 2,
  kStgLoadBadHeader = 3,
  kStgLoadToolFailed = 4,
  kStgLoadSceneFailed = 5,
  kStgLoadSpriteFailed = 6,
  kStgLoadCharaFailed = 7,
  kStgLoadMotionFailed = 8,
  kStgLoadLayerFailed = 9,
  kStgLoadSoundFailed = 10,
  kStgLoadSpriteIdFailed = 11,
  kStgLoadCharaIdFailed = 12,
  kStgLoadMotionIdFailed = 13,
  kStgLoadStopped = 14,  // Stop() came first: nothing handed over
};

constexpr int kStgMaxVersion = 8;
constexpr int32_t kStgMaxCharas = 2048;

// Index of the last element equal to text (byte for byte), -1 when none.
int32_t FindNameIndex(const std::vector<std::string>& list, std::string_view text);
// Copy of element i, empty outside the vector.
std::string GetStringAt(const std::vector<std::string>& list, int32_t i);

// What the readers fill, as plain records; ApplyTo hands them to the owning
// managers in file order (their tables are empty when a load starts, so the
// positions here are the indices the game uses).
struct StgChipRec {
  int32_t CharaIndex = -1;  // -1 also for an index outside 0..2047
  plat::Matrix Start;
};
struct StgLayerRec {
  std::string Name;
  bool Enabled = false;
  std::vector<StgChipRec> Chips;
};
struct StgSceneRec {
  std::string Name;
  uint32_t SceneWord = 0;
  uint32_t SceneWord2 = 0;
  plat::Quat CameraRotation;  // (0, 0, 0, 1)
  plat::Vec3 CameraPosition;
  plat::Vec3 EyeOffset{0, 0, -30};
  std::vector<int32_t> SpriteIds, CharaIds, MotionIds;
  std::vector<StgLayerRec> Layers;
};
struct StgCharaRec {
  std::string Name;
  std::vector<std::optional<std::string>> Models;  // empty = "STG_NOT_MODEL"
  CharaGameDef Def;
};
struct StgSpriteRec {
  std::string ImageSet;
  std::string Layer;
};
struct StgParsed {
  std::vector<std::unique_ptr<StgSceneRec>> Scenes;  // null = empty slot
  std::vector<int32_t> UsedScenes;
  std::vector<std::unique_ptr<StgCharaRec>> Charas;  // null = "STG_NOT_CHARA"
  std::vector<std::optional<std::string>> Motions;    // empty = "STG_NOT_MOTION"
  std::vector<std::optional<StgSpriteRec>> Sprites;   // empty = "STG_NOT_SPRITE"
};

// Where a load writes; the defaults are the process singletons.
struct StgLoadTargets {
  SoundTable* Sounds = nullptr;
  StgData* Stage = nullptr;
  STG_SceneList* Scenes = nullptr;
  DX9_CSpriteMgr* Sprites = nullptr;
  DX9_CCharaMgr* Charas = nullptr;
  const ActClassList* Classes = nullptr;
  static StgLoadTargets Singletons();
};

class STG_Loader {
 public:
  // Starts the parse thread at once. The data stays the caller's and must
  // outlive the loader.
  STG_Loader(const uint8_t* data, uint32_t size);
  STG_Loader(const uint8_t* data, uint32_t size, const StgLoadTargets& targets, bool startThread = true);
  ~STG_Loader();  // joins the thread
  STG_Loader(const STG_Loader&) = delete;
  STG_Loader& operator=(const STG_Loader&) = delete;

  // 0 while the parse runs, then a StgLoadResult.
  int32_t Result() const { return m_Result.load(std::memory_order_acquire); }
  // The parse ends at its next read, and nothing is handed over: for a
  // game that is ending. Any thread.
  void Stop() { m_Stop.store(true, std::memory_order_relaxed); }
  // Waits for the result (1 ms polls), joins the thread, deletes the loader.
  static void WaitAndDelete(STG_Loader* loader);
  static void ThreadProc(STG_Loader* loader);

  // The whole parse; also usable without the thread.
  int32_t Load();
  // Parse only, keeping the records (no hand-over to the managers).
  int32_t ParseOnly() { return Parse(); }
  // The records not handed over (those whose target is null).
  const StgParsed& Parsed() const { return m_Parsed; }
  int32_t Version() const { return m_Version; }

  int32_t ReadVersion();
  bool ResetTool();
  bool ReadTool();
  bool ReadTool8();
  bool ReadScene();
  bool ReadScene3();
  bool ReadScene4();
  bool ReadSpriteId();
  bool ReadCharaId();
  bool ReadMotionId();
  bool ReadLayer();
  bool ReadMotion();
  bool ReadSprite();
  bool ReadSound();
  bool ReadSound8();
  bool ReadChara();

 private:
  int32_t Parse();
  bool ReadToolSlots();
  bool ReadSceneForm(bool camera);
  bool ReadSceneIds(std::vector<int32_t> StgSceneRec::*ids);
  bool ReadSoundForm(bool skipWord);
  // Hands the parsed records to the managers (on the parse thread: plain
  // data only, nothing touches the GPU).
  // Returns 0, or the code of a failure the hand-over found.
  int32_t ApplyTo();

  StgLoadTargets m_Targets;
  std::unique_ptr<StgReadCursor> m_Cursor;
  const uint8_t* m_Data;
  uint32_t m_Size;
  int32_t m_Version = -1;
  StgParsed m_Parsed;
  std::atomic<bool> m_Stop{false};
  std::atomic<int32_t> m_Result{0};
  std::thread m_Thread;
};
