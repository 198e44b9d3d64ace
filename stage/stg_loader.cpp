/*
 * Parses a stage file, on a worker thread if asked, and then applies the records to the game's
 * managers. The file is a version string followed by tagged sections up to "@END", and the version
 * decides which reader handles a section. Most results wait in m_Parsed until ApplyTo, but the
 * tool and sound sections write straight into their targets. Id and layer sections attach to the
 * scenes read so far, so "@SCENE" has to come before them. The outcome is published through
 * m_Result, which the owner polls before deleting the loader.
 */
#include "stage/stg_loader.h"

#include "graphics/chara_mgr.h"
#include "graphics/sprite_mgr.h"
#include "platform/clock.h"
#include "sound/sound_table.h"
#include "stage/act_base.h"
#include "stage/chara_param.h"
#include "stage/scene.h"
#include "stage/stg_data.h"
#include "stage/stg_read_cursor.h"

namespace {

// Smallest encodings, for checking counts before anything is allocated.
constexpr size_t kMinString = 2;
// Flag, integer, float, shortest name, vector and matrix make 90 bytes, so 900 remaining bytes can
// hold at most 10 slots.
constexpr size_t kToolSlotBytes = 4 + 4 + 4 + kMinString + 12 + 64;
constexpr size_t kIdGroupBytes = kMinString + 4;
// Shortest name, enabled flag and chip count: 10 bytes.
constexpr size_t kLayerBytes = kMinString + 4 + 4;
// Chara index and start matrix: 68 bytes.
constexpr size_t kChipBytes = 4 + 64;
constexpr size_t kPairBytes = 2 * kMinString;
constexpr int kGameSlotCount = CharaGameDef::kGameSlots;

bool IsOnly(const std::string& s, std::string_view placeholder) { return s == placeholder; }

}  // namespace

int32_t FindNameIndex(const std::vector<std::string>& list, std::string_view text) {
  // Searches from the end, so the last duplicate wins: "a" in {"a", "b", "a"} gives 2. The
  // decrement inside the test lets the unsigned index stop at 0 and copes with an empty list.
  for (size_t i = list.size(); i-- > 0;) {
    if (list[i] == text) return int32_t(i);
  }
  return -1;
}

std::string GetStringAt(const std::vector<std::string>& list, int32_t i) {
  // The sign is tested before the cast, which would turn a negative index into a huge one.
  if (i < 0 || size_t(i) >= list.size()) return std::string();
  return list[size_t(i)];
}

STG_Loader::STG_Loader(const uint8_t* data, uint32_t size)
    : STG_Loader(data, size, StgLoadTargets::Singletons(), true) {}

// The loader keeps the caller's pointer, so the buffer must stay valid until Load has finished.
// Null data forces the size to 0 whatever was passed. Without startThread the caller has to run
// Load itself.
STG_Loader::STG_Loader(const uint8_t* data, uint32_t size, const StgLoadTargets& targets, bool startThread)
    : m_Targets(targets),
      m_Cursor(std::make_unique<StgReadCursor>(data, data ? size : 0)),
      m_Data(data),
      m_Size(data ? size : 0) {
  m_Cursor->SetStop(&m_Stop);
  // Every field is set before the thread starts.
  if (startThread) m_Thread = std::thread(&STG_Loader::ThreadProc, this);
}

STG_Loader::~STG_Loader() {
  // Blocks until Load returns; destroying a std::thread that is still joinable would end the
  // program.
  if (m_Thread.joinable()) m_Thread.join();
}

void STG_Loader::ThreadProc(STG_Loader* loader) {
  int32_t result = loader->Load();
  // Published last, after every table write.
  loader->m_Result.store(result, std::memory_order_release);
}

void STG_Loader::WaitAndDelete(STG_Loader* loader) {
  if (!loader) return;
  // A loader without a thread has nothing to wait for and is deleted at once. Otherwise the result
  // is polled until it leaves kStgLoadRunning, and the join then waits for the thread to exit.
  if (loader->m_Thread.joinable()) {
    while (loader->Result() == kStgLoadRunning) plat::SleepMs(1);
    loader->m_Thread.join();
  }
  delete loader;
}

int32_t STG_Loader::Load() {
  int32_t result = Parse();
  // A stop outranks whatever Parse returned and skips ApplyTo. Tool and sound data written during
  // the parse stay as they are.
  if (m_Stop.load(std::memory_order_relaxed)) return kStgLoadStopped;
  // What the sections before a failure filled stays filled.
  int32_t applied = ApplyTo();
  // A parse failure is reported ahead of an apply failure. kStgLoadRunning from ApplyTo means it
  // had nothing to report, so the parse result stands.
  return result == kStgLoadOk && applied != kStgLoadRunning ? applied : result;
}

int32_t STG_Loader::Parse() {
  if (!m_Data || m_Size == 0) return kStgLoadNoData;
  m_Version = ReadVersion();
  // Catches the -1 of an unreadable header as well as versions newer than the readers know.
  if (m_Version < 0 || m_Version > kStgMaxVersion) return kStgLoadBadHeader;
  const int v = m_Version;
  std::string tag;
  for (;;) {
    if (!m_Cursor->ReadString(tag)) return kStgLoadBadHeader;  // file ends without "@END"
    if (tag == "@END") return kStgLoadOk;
    if (tag == "@TOOL") {
      // Up to version 2 the tag has no data and just resets the slots. Versions 3 to 7 store
      // slots, and from 8 on id groups follow them.
      bool ok = v <= 2 ? ResetTool() : v <= 7 ? ReadTool() : ReadTool8();
      if (!ok) return kStgLoadToolFailed;
    } else if (tag == "@CHARA") {
      // In versions up to 4 this tag fails the load instead of being passed over like an unknown
      // one.
      if (v <= 4 || !ReadChara()) return kStgLoadCharaFailed;
    } else if (tag == "@SCENE") {
      // Three layouts: names with a word up to version 2, placeholders and a used list in version
      // 3, and camera values from version 4 on.
      bool ok = v <= 2 ? ReadScene() : v == 3 ? ReadScene3() : ReadScene4();
      if (!ok) return kStgLoadSceneFailed;
    } else if (tag == "@CHARAID") {
      if (!ReadCharaId()) return kStgLoadCharaIdFailed;
    } else if (tag == "@LAYER") {
      if (!ReadLayer()) return kStgLoadLayerFailed;
    } else if (tag == "@MOTION" && v >= 3) {
      if (!ReadMotion()) return kStgLoadMotionFailed;
    } else if (tag == "@MOTIONID" && v >= 3) {
      if (!ReadMotionId()) return kStgLoadMotionIdFailed;
    } else if (tag == "@SPRITE" && v >= 6) {
      if (!ReadSprite()) return kStgLoadSpriteFailed;
    } else if (tag == "@SPRITEID" && v >= 6) {
      if (!ReadSpriteId()) return kStgLoadSpriteIdFailed;
    } else if (tag == "@SOUND" && v >= 7) {
      if (!(v == 7 ? ReadSound() : ReadSound8())) return kStgLoadSoundFailed;
    }
    // Any other tag is consumed on its own.
  }
}

int32_t STG_Loader::ReadVersion() {
  std::string head;
  if (!m_Cursor->ReadString(head)) return -1;
  // Exactly "@STG" and three more characters. "@STG008" gives 8, "@STG01x" gives 1, and no digit
  // at all gives 0.
  if (head.size() != 7 || head.compare(0, 4, "@STG") != 0) return -1;
  // The leading digits of the three version characters (atoi of "0000xyz").
  int32_t v = 0;
  for (size_t i = 4; i < 7 && head[i] >= '0' && head[i] <= '9'; ++i) v = v * 10 + (head[i] - '0');
  return v;
}

bool STG_Loader::ResetTool() {
  if (m_Targets.Stage) m_Targets.Stage->ResetTools();
  return true;
}

bool STG_Loader::ReadToolSlots() {
  // The reset comes first, so slots the file does not mention hold defaults. After a failure
  // midway, the slots already read stay filled.
  ResetTool();
  StgReadCursor& c = *m_Cursor;
  int32_t n;
  if (!c.ReadCount(n, kToolSlotBytes)) return false;
  StgData* st = m_Targets.Stage;
  for (int32_t i = 0; i < n; ++i) {
    bool flag;
    int32_t value;
    float f;
    std::string name;
    plat::Vec3 vec;
    plat::Matrix m;
    // The fields must be read in file order. The entry is read completely before anything is
    // stored, so a cut-off entry leaves its slot at the defaults.
    if (!c.ReadFlag(flag) || !c.ReadI32(value) || !c.ReadF32(f) || !c.ReadString(name) || !c.ReadVec3(vec) ||
        !c.ReadMatrix(m))
      return false;
    // The store has 32 slots: further entries are read and dropped.
    if (!st || i >= kToolSlots) continue;
    st->ToolFlag[i] = flag;
    st->ToolInt[i] = value;
    st->ToolFloat[i] = f;
    st->ToolName[i] = std::move(name);
    st->ToolVector[i] = vec;
    st->ToolMatrix[i] = m;
  }
  return true;
}

bool STG_Loader::ReadTool() { return ReadToolSlots(); }

bool STG_Loader::ReadTool8() {
  if (!ReadToolSlots()) return false;
  StgReadCursor& c = *m_Cursor;
  StgData* st = m_Targets.Stage;
  if (st) st->ClearIdLists();
  int32_t g;
  if (!c.ReadCount(g, kIdGroupBytes)) return false;
  std::string kindName;
  for (int32_t i = 0; i < g; ++i) {
    int32_t m;
    if (!c.ReadString(kindName) || !c.ReadCount(m, 4)) return false;
    int kind = ToIdKind(kindName);  // -1 and "Id_MaxSize" name no list
    for (int32_t j = 0; j < m; ++j) {
      int32_t id;
      // Ids of an unknown kind, or with no store to fill, are still read so that the cursor
      // reaches the next group.
      if (!c.ReadI32(id)) return false;
      if (st) st->AppendId(kind, id);
    }
  }
  return true;
}

bool STG_Loader::ReadScene() {
  StgReadCursor& c = *m_Cursor;
  auto& scenes = m_Parsed.Scenes;
  int32_t n;
  if (!c.ReadCount(n, kMinString + 4)) return false;
  for (int32_t i = 0; i < n; ++i) {
    auto scene = std::make_unique<StgSceneRec>();
    if (!c.ReadString(scene->Name) || !c.ReadU32(scene->SceneWord)) return false;
    // The first empty slot takes the scene, else it is appended.
    bool placed = false;
    // With {A, null, B} the new scene takes slot 1. This layout has no placeholder entries, so
    // holes can only come from scenes already in m_Parsed.
    for (auto& slot : scenes) {
      if (!slot) {
        slot = std::move(scene);
        placed = true;
        break;
      }
    }
    if (!placed) scenes.push_back(std::move(scene));
  }
  // This layout stores no used list, so it is worked out from the filled slots.
  m_Parsed.UsedScenes.clear();
  for (size_t i = 0; i < scenes.size(); ++i)
    if (scenes[i]) m_Parsed.UsedScenes.push_back(int32_t(i));
  return true;
}

bool STG_Loader::ReadSceneForm(bool camera) {
  StgReadCursor& c = *m_Cursor;
  int32_t n;
  // The smallest entry is a bare string, since a placeholder is followed by no other fields.
  if (!c.ReadCount(n, kMinString)) return false;
  for (int32_t i = 0; i < n; ++i) {
    std::string name;
    if (!c.ReadString(name)) return false;
    if (IsOnly(name, "STG_NOT_SCENE")) {
      // The null entry keeps later scenes at their file positions, which the used list and other
      // sections rely on.
      m_Parsed.Scenes.push_back(nullptr);
      continue;
    }
    auto scene = std::make_unique<StgSceneRec>();
    scene->Name = std::move(name);
    if (!c.ReadU32(scene->SceneWord)) return false;
    // Version 3 stores no camera, so the record keeps its defaults there.
    if (camera && (!c.ReadQuat(scene->CameraRotation) || !c.ReadVec3(scene->CameraPosition) ||
                   !c.ReadVec3(scene->EyeOffset)))
      return false;
    m_Parsed.Scenes.push_back(std::move(scene));
  }
  int32_t k;
  if (!c.ReadCount(k, 4)) return false;
  // Here the used list comes from the file and replaces any earlier one.
  m_Parsed.UsedScenes.clear();
  for (int32_t i = 0; i < k; ++i) {
    int32_t used;
    if (!c.ReadI32(used)) return false;
    m_Parsed.UsedScenes.push_back(used);
  }
  return true;
}

bool STG_Loader::ReadScene3() { return ReadSceneForm(false); }
bool STG_Loader::ReadScene4() { return ReadSceneForm(true); }

// The member pointer chooses which id list to fill. The file holds one group per non-empty scene
// in slot order, without naming the scene: for {A, null, B} the first group goes to A and the
// second to B. A repeated section appends to the lists.
bool STG_Loader::ReadSceneIds(std::vector<int32_t> StgSceneRec::*ids) {
  StgReadCursor& c = *m_Cursor;
  for (auto& scene : m_Parsed.Scenes) {
    if (!scene) continue;
    int32_t k;
    if (!c.ReadCount(k, 4)) return false;
    std::vector<int32_t>& list = (*scene).*ids;
    list.reserve(list.size() + size_t(k));
    for (int32_t i = 0; i < k; ++i) {
      int32_t id;
      if (!c.ReadI32(id)) return false;
      list.push_back(id);
    }
  }
  return true;
}

bool STG_Loader::ReadSpriteId() { return ReadSceneIds(&StgSceneRec::SpriteIds); }
bool STG_Loader::ReadCharaId() { return ReadSceneIds(&StgSceneRec::CharaIds); }
bool STG_Loader::ReadMotionId() { return ReadSceneIds(&StgSceneRec::MotionIds); }

bool STG_Loader::ReadLayer() {
  StgReadCursor& c = *m_Cursor;
  for (auto& scene : m_Parsed.Scenes) {
    // Empty slots have no layer data in the file; reading some for them would put the cursor out
    // of step.
    if (!scene) continue;
    int32_t nl;
    if (!c.ReadCount(nl, kLayerBytes)) return false;
    for (int32_t i = 0; i < nl; ++i) {
      StgLayerRec layer;
      int32_t nc;
      if (!c.ReadString(layer.Name) || !c.ReadFlag(layer.Enabled) || !c.ReadCount(nc, kChipBytes)) return false;
      // Sized in one go. The count was read against kChipBytes first, so it has been checked
      // before this allocation.
      layer.Chips.resize(size_t(nc));
      for (StgChipRec& chip : layer.Chips) {
        if (!c.ReadI32(chip.CharaIndex) || !c.ReadMatrix(chip.Start)) return false;
        // An index that names no chara slot is refused like -1.
        if (chip.CharaIndex < 0 || chip.CharaIndex >= kStgMaxCharas) chip.CharaIndex = -1;
      }
      scene->Layers.push_back(std::move(layer));
    }
    // Follows the scene's last layer and is present even when the scene has none.
    if (!c.ReadU32(scene->SceneWord2)) return false;
  }
  return true;
}

bool STG_Loader::ReadMotion() {
  StgReadCursor& c = *m_Cursor;
  int32_t n;
  if (!c.ReadCount(n, kMinString)) return false;
  for (int32_t i = 0; i < n; ++i) {
    std::string name;
    if (!c.ReadString(name)) return false;
    // The empty entry keeps later motions at their slot numbers.
    if (IsOnly(name, "STG_NOT_MOTION"))
      m_Parsed.Motions.emplace_back();
    else
      m_Parsed.Motions.emplace_back(std::move(name));
  }
  return true;
}

bool STG_Loader::ReadSprite() {
  StgReadCursor& c = *m_Cursor;
  int32_t n;
  if (!c.ReadCount(n, kMinString)) return false;
  for (int32_t i = 0; i < n; ++i) {
    StgSpriteRec rec;
    if (!c.ReadString(rec.ImageSet)) return false;
    // A placeholder has no layer string after it, so the second read must be skipped.
    if (IsOnly(rec.ImageSet, "STG_NOT_SPRITE")) {
      m_Parsed.Sprites.emplace_back();
      continue;
    }
    if (!c.ReadString(rec.Layer)) return false;
    m_Parsed.Sprites.emplace_back(std::move(rec));
  }
  return true;
}

bool STG_Loader::ReadSoundForm(bool skipWord) {
  StgReadCursor& c = *m_Cursor;
  SoundTable* table = m_Targets.Sounds;
  // The old table is emptied before the count is read, so a failing section leaves it empty or
  // partly filled.
  if (table) table->Clear();
  int32_t n;
  if (!c.ReadCount(n, kMinString)) return false;
  for (int32_t i = 0; i < n; ++i) {
    std::string file;
    if (!c.ReadString(file)) return false;
    if (IsOnly(file, "STG_NOT_SOUND")) {
      // A null definition still takes a place, so later sounds keep their numbers.
      if (table) table->AddDef(nullptr);
      continue;
    }
    auto def = std::make_unique<SoundDef>();
    def->file = std::move(file);
    // Version 7 has an extra four-byte word between the file name and the volume; later versions
    // do not.
    if (skipWord && !c.Skip(4)) return false;
    if (!c.ReadI32(def->volume) || !c.ReadI32(def->track) || !c.ReadI32(def->loops)) return false;
    if (table) table->AddDef(std::move(def));
  }
  return true;
}

bool STG_Loader::ReadSound() { return ReadSoundForm(true); }
bool STG_Loader::ReadSound8() { return ReadSoundForm(false); }

bool STG_Loader::ReadChara() {
  StgReadCursor& c = *m_Cursor;
  int32_t n;
  if (!c.ReadCount(n, kMinString)) return false;
  for (int32_t i = 0; i < n; ++i) {
    std::string name;
    if (!c.ReadString(name)) return false;
    // Every entry takes a slot: all 2048 in use is the one reader failure.
    if (m_Parsed.Charas.size() >= size_t(kStgMaxCharas)) return false;
    if (IsOnly(name, "STG_NOT_CHARA")) {
      // The null entry counts towards the limit and keeps later charas at the indices that chips
      // refer to.
      m_Parsed.Charas.push_back(nullptr);
      continue;
    }
    auto rec = std::make_unique<StgCharaRec>();
    rec->Name = std::move(name);
    int32_t m;
    if (!c.ReadCount(m, kMinString)) return false;
    rec->Models.reserve(size_t(m));
    for (int32_t j = 0; j < m; ++j) {
      std::string model;
      if (!c.ReadString(model)) return false;
      if (IsOnly(model, "STG_NOT_MODEL"))
        rec->Models.emplace_back();
      else
        rec->Models.emplace_back(std::move(model));
    }
    CharaGameDef& def = rec->Def;
    for (int s = 0; s < kGameSlotCount; ++s) {
      // The four kinds are interleaved: flag, integer, float and string of slot 0, then those of
      // slot 1, and so on.
      if (!c.ReadFlag(def.GameFlag[s]) || !c.ReadI32(def.GameInt[s]) || !c.ReadF32(def.GameFloat[s]) ||
          !c.ReadString(def.GameString[s]))
        return false;
    }
    if (!c.ReadString(def.ClassName)) return false;
    // The class name has to be read before the parameters, because it decides which keys and
    // defaults apply. For an unknown class desc is null, and the pairs below are read and dropped.
    const ActParamDesc* desc = GetClassDesc(m_Targets.Classes, FindClassIndexByName(m_Targets.Classes, def.ClassName));
    // Copied first, so a key missing from the file keeps its default.
    if (desc) def.ParamValues = desc->Defaults;
    int32_t k;
    if (!c.ReadCount(k, kPairBytes)) return false;
    std::string key, value;
    for (int32_t j = 0; j < k; ++j) {
      if (!c.ReadString(key) || !c.ReadString(value)) return false;
      // Values are matched by key, not by position. With keys {"a", "b"} and defaults {"1", "2"},
      // the pair "b", "5" gives {"1", "5"}. If a key is repeated in the file, its last value
      // stands.
      int32_t at = desc ? FindNameIndex(desc->Keys, key) : -1;
      // The size test covers a class with fewer defaults than keys.
      if (at >= 0 && size_t(at) < def.ParamValues.size()) def.ParamValues[size_t(at)] = value;
    }
    m_Parsed.Charas.push_back(std::move(rec));
  }
  return true;
}

// The public constructor calls this before the thread starts, so the lookups run on the
// constructing thread.
StgLoadTargets StgLoadTargets::Singletons() {
  StgLoadTargets t;
  t.Sounds = GetSoundTable();
  t.Stage = GetStgData();
  t.Scenes = GetSceneList();
  t.Sprites = GetSpriteMgr();
  t.Charas = GetCharaMgr();
  t.Classes = GetActClassList();
  return t;
}
