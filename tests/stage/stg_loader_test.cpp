#include <gtest/gtest.h>

#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "sound/sound_table.h"
#include "stage/act_base.h"
#include "stage/chara_param.h"
#include "stage/stg_data.h"
#include "stage/stg_loader.h"
#include "tools/lib/stg_writer.h"

namespace {

using tools::StgWriter;
using Bytes = std::vector<uint8_t>;

// One load into tables of the test's own, without the thread.
struct Load {
  SoundTable sounds{nullptr};
  StgData stage;
  std::unique_ptr<STG_Loader> loader;
  int32_t result = -1;

  explicit Load(const Bytes& b) {
    GetActRegistry()->CreateActClasses();
    StgLoadTargets t;
    t.Sounds = &sounds;
    t.Stage = &stage;
    t.Classes = GetActClassList();
    loader = std::make_unique<STG_Loader>(b.data(), uint32_t(b.size()), t, false);
    result = loader->Load();
  }
  const StgParsed& P() const { return loader->Parsed(); }
};

Bytes Header(const std::string& head) { return StgWriter().Str(head).End().Take(); }

TEST(StgLoader, Header) {
  struct Case {
    std::string head;
    int32_t result;
    int32_t version;
  };
  const Case cases[] = {
      {"@STG008", 1, 8}, {"@STG000", 1, 0}, {"@STG0x8", 1, 0}, {"@STG5ab", 1, 5},
      {"@STG009", 3, 9}, {"@STG00", 3, -1}, {"@STG0080", 3, -1}, {"@stg008", 3, -1},
      {"#STG008", 3, -1}, {std::string("@STG00\0", 7), 3, -1},
  };
  for (const Case& c : cases) {
    Load l(Header(c.head));
    EXPECT_EQ(l.result, c.result) << c.head;
    EXPECT_EQ(l.loader->Version(), c.version) << c.head;
  }
  EXPECT_EQ(Load(Bytes{}).result, kStgLoadNoData);
  EXPECT_EQ(Load(StgWriter().Header(8).Take()).result, kStgLoadBadHeader);        // no "@END"
  EXPECT_EQ(Load(StgWriter().Header(8).Raw("\x05", 1).Take()).result, kStgLoadBadHeader);  // cut tag
}

TEST(StgLoader, HeaderAndEndOnlyLeavesEveryTableEmpty) {
  Load l(StgWriter().Header(8).End().Take());
  EXPECT_EQ(l.result, kStgLoadOk);
  EXPECT_TRUE(l.P().Scenes.empty());
  EXPECT_TRUE(l.P().Charas.empty());
  EXPECT_TRUE(l.P().Motions.empty());
  EXPECT_TRUE(l.P().Sprites.empty());
  EXPECT_EQ(l.sounds.GetCount(), 0);
}

TEST(StgLoader, ToolSectionByVersion) {
  tools::StgToolSlotW slot;
  slot.flag = true;
  slot.value = 5;
  slot.name = "x";
  // Every version at the edges of the three forms: 0-2 the tag alone (the
  // next string is the next tag), 3-7 the slots, 8 the slots and id groups.
  for (int v = 0; v <= 8; ++v) {
    SCOPED_TRACE(v);
    Load l(StgWriter().Header(v).Tool(v, {slot}, {{"Id_Main", {1, 2}}}).End().Take());
    EXPECT_EQ(l.result, kStgLoadOk);
    EXPECT_EQ(l.stage.ToolFlag[0], v >= 3);
    EXPECT_EQ(l.stage.ToolInt[0], v >= 3 ? 5 : 0);
    EXPECT_EQ(l.stage.ToolName[0], v >= 3 ? "x" : "");
    EXPECT_EQ(l.stage.ToolMatrix[0].m[0][0], 1.0f);  // reset to identity
    EXPECT_EQ(l.stage.IdList[0], v >= 8 ? (std::vector<int32_t>{1, 2}) : std::vector<int32_t>{});
  }

  // More than 32 slots: read and dropped; two version-8 sections empty the
  // id lists again.
  std::vector<tools::StgToolSlotW> many(40, slot);
  many[39].value = 99;
  Bytes b = StgWriter()
                .Header(8)
                .Tool(8, many, {{"Id_Main", {1, 2}}})
                .Tool(8, {}, {{"Id_Scene", {3}}, {"Id_MaxSize", {4}}, {"id_scene", {5}}})
                .End()
                .Take();
  Load v8(b);
  EXPECT_EQ(v8.result, kStgLoadOk);
  EXPECT_FALSE(v8.stage.ToolFlag[31]);
  EXPECT_TRUE(v8.stage.IdList[0].empty());
  EXPECT_EQ(v8.stage.IdList[3], std::vector<int32_t>{3});
  for (int k = 0; k < kIdKinds; ++k) EXPECT_EQ(v8.stage.IdList[k].empty(), k != 3) << k;

  // Without a "@TOOL" section the reset for the load stands.
  StgData st;
  st.ToolFlag[0] = true;
  st.ResetForLoad();
  EXPECT_FALSE(st.ToolFlag[0]);
  EXPECT_TRUE(st.ToolFlag[6]);
  EXPECT_EQ(ToIdKind("Id_Main"), 0);
  EXPECT_EQ(ToIdKind("Id_NonFrustum"), 9);
  EXPECT_EQ(ToIdKind("Id_MaxSize"), 10);
  EXPECT_EQ(ToIdKind("id_main"), -1);
  EXPECT_EQ(ToIdKind("Id_Main "), -1);
}

TEST(StgLoader, SoundFormsAndSkippedSections) {
  std::vector<tools::StgSoundW> sounds = {{"a.ogg", 500, 3, -1, 0xDEADBEEF}, {"STG_NOT_SOUND"}};
  Bytes v7 = StgWriter().Header(7).Sound(7, sounds).End().Take();
  Bytes v8 = StgWriter().Header(8).Sound(8, sounds).End().Take();
  EXPECT_EQ(v7.size(), v8.size() + 4);
  for (const Bytes* b : {&v7, &v8}) {
    Load l(*b);
    ASSERT_EQ(l.result, kStgLoadOk);
    ASSERT_EQ(l.sounds.GetCount(), 2);
    ASSERT_NE(l.sounds.GetDef(0), nullptr);
    EXPECT_EQ(l.sounds.GetDef(0)->file, "a.ogg");
    EXPECT_EQ(l.sounds.GetDef(0)->volume, 500);
    EXPECT_EQ(l.sounds.GetDef(0)->track, 3);
    EXPECT_EQ(l.sounds.GetDef(0)->loops, -1);
    EXPECT_EQ(l.sounds.GetDef(1), nullptr);
  }
  // A version-8 reader on a version-7 entry misreads it; the reverse too.
  Bytes swapped = StgWriter().Header(8).Sound(7, sounds).End().Take();
  EXPECT_NE(Load(swapped).result, kStgLoadOk);

  // Version 5 reads neither "@SPRITE" nor "@SOUND": each tag alone is consumed.
  Load v5(StgWriter().Header(5).Tag("@SPRITE").Tag("@SOUND").Motion({"m"}).End().Take());
  EXPECT_EQ(v5.result, kStgLoadOk);
  EXPECT_EQ(v5.P().Motions.size(), 1u);
  // An empty sound section still empties the table.
  Load twice(StgWriter().Header(8).Sound(8, sounds).Sound(8, {}).End().Take());
  EXPECT_EQ(twice.sounds.GetCount(), 0);
}

TEST(StgLoader, ScenesAndPerSceneSections) {
  // "@LAYER" before "@SCENE" reads nothing; the empty slot has no entries.
  tools::StgSceneLayersW one;
  one.layers.push_back({"l", true, {{3, {}}, {-1, {}}, {2048, {}}}});
  one.word2 = 9;
  std::vector<tools::StgSceneW> scenes(3);
  scenes[0].name = "a";
  scenes[1].name = "STG_NOT_SCENE";
  scenes[2].name = "b";
  scenes[2].eye = {1, 2, 3};
  Bytes b = StgWriter()
                .Header(4)
                .Layer({})
                .Scene(4, scenes, {0, 2})
                .SceneIds("@CHARAID", {{1}, {2, 3}})
                .SceneIds("@CHARAID", {{4}, {}})
                .Layer({one, one})
                .End()
                .Take();
  Load l(b);
  ASSERT_EQ(l.result, kStgLoadOk);
  const auto& s = l.P().Scenes;
  ASSERT_EQ(s.size(), 3u);
  ASSERT_TRUE(s[0] && !s[1] && s[2]);
  EXPECT_EQ(s[0]->CharaIds, (std::vector<int32_t>{1, 4}));
  EXPECT_EQ(s[2]->CharaIds, (std::vector<int32_t>{2, 3}));
  EXPECT_EQ(s[2]->EyeOffset.z, 3.0f);
  EXPECT_EQ(s[0]->EyeOffset.z, -30.0f);
  ASSERT_EQ(s[2]->Layers.size(), 1u);
  const auto& chips = s[2]->Layers[0].Chips;
  ASSERT_EQ(chips.size(), 3u);
  EXPECT_EQ(chips[0].CharaIndex, 3);
  EXPECT_EQ(chips[1].CharaIndex, -1);
  EXPECT_EQ(chips[2].CharaIndex, -1);  // no such chara slot
  EXPECT_EQ(s[2]->SceneWord2, 9u);
  EXPECT_EQ(l.P().UsedScenes, (std::vector<int32_t>{0, 2}));

  // Form A: two sections number their scenes in file order, and the used
  // list is rebuilt from the slots; the camera stays the default.
  std::vector<tools::StgSceneW> xy(2), z(1);
  xy[0].name = "x";
  xy[1].name = "y";
  z[0].name = "z";
  Load a(StgWriter().Header(0).Scene(0, xy).Scene(0, z).End().Take());
  ASSERT_EQ(a.result, kStgLoadOk);
  ASSERT_EQ(a.P().Scenes.size(), 3u);
  EXPECT_EQ(a.P().Scenes[2]->Name, "z");
  EXPECT_EQ(a.P().Scenes[2]->EyeOffset.z, -30.0f);
  EXPECT_EQ(a.P().UsedScenes, (std::vector<int32_t>{0, 1, 2}));
}

TEST(StgLoader, CharaSectionNeedsVersionFive) {
  EXPECT_EQ(Load(StgWriter().Header(4).Tag("@CHARA").End().Take()).result, kStgLoadCharaFailed);
  EXPECT_EQ(Load(StgWriter().Header(5).Chara({}).End().Take()).result, kStgLoadOk);
  // 2049 erased slots: the 2049th finds no free chara slot.
  std::vector<tools::StgCharaW> many(2049);
  for (auto& c : many) c.name = "STG_NOT_CHARA";
  EXPECT_EQ(Load(StgWriter().Header(8).Chara(many).End().Take()).result, kStgLoadCharaFailed);
  many.pop_back();
  EXPECT_EQ(Load(StgWriter().Header(8).Chara(many).End().Take()).result, kStgLoadOk);
}

TEST(StgLoader, RichStageBindsCharasToTheirClasses) {
  Load l(tools::MakeRichStage8());
  ASSERT_EQ(l.result, kStgLoadOk);
  const auto& charas = l.P().Charas;
  ASSERT_EQ(charas.size(), 7u);
  EXPECT_EQ(charas[1], nullptr);  // "STG_NOT_CHARA" keeps its index
  const ActClassList* classes = GetActClassList();

  const CharaGameDef& player = charas[0]->Def;
  ASSERT_EQ(charas[0]->Models.size(), 2u);
  EXPECT_EQ(*charas[0]->Models[0], "ship.qob");
  EXPECT_FALSE(charas[0]->Models[1]);
  EXPECT_TRUE(player.GameFlag[3]);
  EXPECT_EQ(player.GameInt[2], 10);
  EXPECT_EQ(player.GameFloat[5], 2.5f);
  EXPECT_EQ(player.GameString[7], "memo");

  // The misspelt class gets class 0's (empty) defaults: every pair dropped.
  CharaGameDef typo = charas[3]->Def;
  EXPECT_TRUE(typo.ParamValues.empty());
  BindCharaClass(&typo, classes);
  EXPECT_EQ(typo.ClassIndex, 0);

  // A key listed five times as a heading: the pair sets the last one.
  const CharaGameDef& multi = charas[5]->Def;
  const ActParamDesc* d = GetClassDesc(classes, FindClassIndexByName(classes, multi.ClassName));
  ASSERT_NE(d, nullptr);
  int seen = 0;
  for (size_t i = 0; i < d->Keys.size(); ++i) {
    if (d->Keys[i] != "A031") continue;
    ++seen;
    EXPECT_EQ(multi.ParamValues[i], seen == 5 ? "4,5" : "") << seen;
  }
  EXPECT_EQ(seen, 5);

  const auto& s = l.P().Scenes;
  ASSERT_EQ(s.size(), 3u);
  EXPECT_EQ(s[0]->CameraRotation.y, 0.5f);
  EXPECT_EQ(s[0]->CameraPosition.z, 3.0f);
  EXPECT_EQ(s[0]->EyeOffset.z, -40.0f);
  EXPECT_EQ(s[2]->SpriteIds, (std::vector<int32_t>{1, 2}));
  EXPECT_EQ(s[2]->MotionIds, (std::vector<int32_t>{0, 1}));
  ASSERT_EQ(s[0]->Layers.size(), 2u);
  EXPECT_FALSE(s[0]->Layers[1].Enabled);
  EXPECT_EQ(s[0]->Layers[0].Chips[1].Start.m[3][0], 5.0f);
  ASSERT_EQ(l.P().Motions.size(), 3u);
  EXPECT_FALSE(l.P().Motions[1]);
  ASSERT_EQ(l.P().Sprites.size(), 4u);
  EXPECT_EQ(l.P().Sprites[2]->Layer, "logo");
  EXPECT_EQ(l.sounds.GetCount(), 3);
  EXPECT_EQ(l.stage.ToolInt[0], 7);
  EXPECT_EQ(l.stage.ToolMatrix[1].m[3][1], 5.0f);
  EXPECT_EQ(l.stage.IdList[2], (std::vector<int32_t>{0, 2}));
  EXPECT_EQ(l.stage.IdList[9], (std::vector<int32_t>{1}));
}

TEST(StgLoader, EveryPrefixOfTheRichStageFailsCleanly) {
  Bytes full = tools::MakeRichStage8();
  const size_t trailer = std::strlen("trailing bytes are not read");
  for (size_t n = 0; n < full.size(); ++n) {
    Bytes cut(full.begin(), full.begin() + long(n));
    Load l(cut);
    if (n >= full.size() - trailer) {
      EXPECT_EQ(l.result, kStgLoadOk) << n;
    } else {
      EXPECT_GE(l.result, kStgLoadNoData) << n;
      EXPECT_LE(l.result, kStgLoadMotionIdFailed) << n;
      EXPECT_NE(l.result, kStgLoadOk) << n;
    }
  }
}

TEST(StgLoader, HugeCountsFailBeforeAllocating) {
  struct Case {
    Bytes bytes;
    int32_t result;
  };
  auto big = [](StgWriter w, const char* tag) { return w.Tag(tag).I32(0x7FFFFFFF).Take(); };
  std::vector<tools::StgSceneW> scenes(1);
  scenes[0].name = "s";
  const Case cases[] = {
      {big(StgWriter().Header(8), "@TOOL"), kStgLoadToolFailed},
      {big(StgWriter().Header(8), "@CHARA"), kStgLoadCharaFailed},
      {big(StgWriter().Header(8), "@SCENE"), kStgLoadSceneFailed},
      {big(StgWriter().Header(8), "@MOTION"), kStgLoadMotionFailed},
      {big(StgWriter().Header(8), "@SPRITE"), kStgLoadSpriteFailed},
      {big(StgWriter().Header(8), "@SOUND"), kStgLoadSoundFailed},
      {big(StgWriter().Header(8).Scene(8, scenes), "@LAYER"), kStgLoadLayerFailed},
      {big(StgWriter().Header(8).Scene(8, scenes), "@CHARAID"), kStgLoadCharaIdFailed},
      {big(StgWriter().Header(8).Scene(8, scenes), "@SPRITEID"), kStgLoadSpriteIdFailed},
      {big(StgWriter().Header(8).Scene(8, scenes), "@MOTIONID"), kStgLoadMotionIdFailed},
      {StgWriter().Header(8).Tag("@LAYER").Take(), kStgLoadBadHeader},  // no scene: straight to the next tag
  };
  for (const Case& c : cases) EXPECT_EQ(Load(c.bytes).result, c.result);
}

// Tables of the test's own for a load of the rich stage.
struct RichTargets {
  Bytes b = tools::MakeRichStage8();
  SoundTable sounds{nullptr};
  StgData stage;
  StgLoadTargets t;
  RichTargets() {
    GetActRegistry()->CreateActClasses();
    t.Sounds = &sounds;
    t.Stage = &stage;
    t.Classes = GetActClassList();
  }
};

TEST(StgLoader, RunsOnItsOwnThread) {
  RichTargets rich;
  Bytes& b = rich.b;
  SoundTable& sounds = rich.sounds;
  const StgLoadTargets& t = rich.t;
  auto* loader = new STG_Loader(b.data(), uint32_t(b.size()), t);
  while (loader->Result() == kStgLoadRunning) plat::SleepMs(1);
  EXPECT_EQ(loader->Result(), kStgLoadOk);
  EXPECT_EQ(loader->Parsed().Charas.size(), 7u);
  STG_Loader::WaitAndDelete(loader);
  EXPECT_EQ(sounds.GetCount(), 3);
}

// A stopped load (a game that is ending) reads nothing more and hands
// nothing over; a stop after the load has ended changes nothing.
TEST(StgLoader, AStoppedLoadHandsNothingOver) {
  RichTargets rich;
  Bytes& b = rich.b;
  SoundTable& sounds = rich.sounds;
  StgData& stage = rich.stage;
  const StgLoadTargets& t = rich.t;
  {
    STG_Loader loader(b.data(), uint32_t(b.size()), t, false);
    loader.Stop();
    EXPECT_EQ(loader.Load(), kStgLoadStopped);
    EXPECT_TRUE(loader.Parsed().Charas.empty());
    EXPECT_TRUE(loader.Parsed().Scenes.empty());
    EXPECT_EQ(sounds.GetCount(), 0);
    EXPECT_EQ(stage.ToolInt[0], StgData().ToolInt[0]);
  }
  auto* loader = new STG_Loader(b.data(), uint32_t(b.size()), t);
  while (loader->Result() == kStgLoadRunning) plat::SleepMs(1);
  loader->Stop();
  EXPECT_EQ(loader->Result(), kStgLoadOk);
  STG_Loader::WaitAndDelete(loader);
  EXPECT_EQ(sounds.GetCount(), 3);
}

// A stage's bytes in pages of their own, those from one byte on unreadable:
// the first read there faults, and the fault stops the load and lets the
// read go on. So a stop comes exactly when the parse reaches that byte, at a
// record the test knows, whatever the machine's speed.
class StopAtByte {
 public:
  StopAtByte(const Bytes& bytes, size_t at) : size_(bytes.size()) {
    const size_t page = size_t(sysconf(_SC_PAGESIZE));
    const size_t pad = (page - at % page) % page;  // `at` on a page boundary
    mapped_ = (pad + bytes.size() + page - 1) / page * page;
    void* m = mmap(nullptr, mapped_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (m == MAP_FAILED) return;
    base_ = static_cast<uint8_t*>(m);
    std::memcpy(base_ + pad, bytes.data(), bytes.size());
    data_ = base_ + pad;
    guard_ = data_ + at;
  }
  ~StopAtByte() {
    Disarm();
    if (base_) munmap(base_, mapped_);
  }
  // From now on, until the fault, the bytes from `at` on fault.
  bool Arm(STG_Loader* loader) {
    if (!base_ || active_) return false;
    loader_ = loader;
    active_ = this;
    struct sigaction sa {};
    sa.sa_sigaction = &StopAtByte::OnFault;
    sa.sa_flags = SA_SIGINFO;
    sigemptyset(&sa.sa_mask);
    if (sigaction(SIGSEGV, &sa, &old_) != 0) return false;
    return mprotect(guard_, size_t(base_ + mapped_ - guard_), PROT_NONE) == 0;
  }
  const uint8_t* data() const { return data_; }
  uint32_t size() const { return uint32_t(size_); }
  int faults() const { return faults_; }

 private:
  void Disarm() {
    if (active_ != this) return;
    sigaction(SIGSEGV, &old_, nullptr);
    active_ = nullptr;
  }
  static void OnFault(int, siginfo_t* info, void*) {
    StopAtByte* self = active_;
    const uint8_t* addr = static_cast<const uint8_t*>(info->si_addr);
    if (!self || addr < self->guard_ || addr >= self->base_ + self->mapped_) {
      // Not ours: the fault comes again, under the handler there was before.
      if (self) sigaction(SIGSEGV, &self->old_, nullptr);
      return;
    }
    ++self->faults_;
    self->loader_->Stop();
    mprotect(self->guard_, size_t(self->base_ + self->mapped_ - self->guard_), PROT_READ);
  }

  static inline StopAtByte* active_ = nullptr;
  uint8_t* base_ = nullptr;
  uint8_t* data_ = nullptr;
  uint8_t* guard_ = nullptr;
  size_t size_ = 0, mapped_ = 0;
  STG_Loader* loader_ = nullptr;
  struct sigaction old_ {};
  std::atomic<int> faults_{0};
};

// A stop while one long section is parsed ends the parse within the record
// it was reading, not at the section's end: each section's reads look at it.
TEST(StgLoader, AStopWithinALongSectionEndsTheParseInTheRecordItCameIn) {
  constexpr int kRecords = 1000, kStopAt = 500;
  auto name = [](int i) {
    char b[16];
    std::snprintf(b, sizeof b, "rec%04d", i);
    return std::string(b);
  };
  tools::StgCharaW chara;
  chara.className = "x";
  chara.pairs = {{"k", "v"}};
  std::vector<tools::StgCharaW> charas(kRecords, chara);
  tools::StgSceneLayersW layers;
  for (int i = 0; i < kRecords; ++i) {
    charas[size_t(i)].name = name(i);
    layers.layers.push_back({name(i), true, {{0, {}}}});
  }
  std::vector<tools::StgSceneW> scene(1);
  scene[0].name = "s";
  const struct {
    const char* what;
    Bytes bytes;
    size_t (*parsed)(const StgParsed&);
  } cases[] = {
      {"charas of one @CHARA section", StgWriter().Header(8).Chara(charas).End().Take(),
       [](const StgParsed& p) { return p.Charas.size(); }},
      {"layers of one scene's @LAYER entry", StgWriter().Header(8).Scene(8, scene).Layer({layers}).End().Take(),
       [](const StgParsed& p) { return p.Scenes.size() == 1 && p.Scenes[0] ? p.Scenes[0]->Layers.size() : 0; }},
  };
  GetActRegistry()->CreateActClasses();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Record kStopAt begins with its name's length.
    const std::string at = name(kStopAt);
    auto found = std::search(c.bytes.begin(), c.bytes.end(), at.begin(), at.end());
    ASSERT_NE(found, c.bytes.end());
    StopAtByte bytes(c.bytes, size_t(found - c.bytes.begin()) - 2);
    SoundTable sounds{nullptr};
    StgData stage;
    StgLoadTargets t;
    t.Sounds = &sounds;
    t.Stage = &stage;
    t.Classes = GetActClassList();
    STG_Loader loader(bytes.data(), bytes.size(), t, false);
    ASSERT_TRUE(bytes.Arm(&loader));
    EXPECT_EQ(loader.Load(), kStgLoadStopped);
    EXPECT_EQ(bytes.faults(), 1);
    const size_t parsed = c.parsed(loader.Parsed());
    EXPECT_GE(parsed, size_t(kStopAt));
    EXPECT_LE(parsed, size_t(kStopAt) + 1) << "records parsed after the stop: " << parsed - kStopAt;
  }
}

TEST(StgStrings, FindNameIndexSearchesFromTheBack) {
  std::vector<std::string> v = {"a", "b", "a", std::string("a\0", 2)};
  EXPECT_EQ(FindNameIndex(v, "a"), 2);
  EXPECT_EQ(FindNameIndex(v, "b"), 1);
  EXPECT_EQ(FindNameIndex(v, std::string_view("a\0", 2)), 3);
  EXPECT_EQ(FindNameIndex(v, "c"), -1);
  EXPECT_EQ(GetStringAt(v, 1), "b");
  EXPECT_EQ(GetStringAt(v, -1), "");
  EXPECT_EQ(GetStringAt(v, 4), "");
}

}  // namespace
