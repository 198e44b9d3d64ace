// A running scene with the player family bound to its real classes: the
// command fixture plus scripted keys, an input manager of its own and a
// sound table whose sound d plays on track d, so a test sees which sounds
// started in a frame.
#pragma once
#include <algorithm>
#include <cmath>
#include <set>
#include <string>

#include "actors/funnels.h"
#include "actors/player.h"
#include "command_fixture.h"
#include "framework/input.h"
#include "platform/input.h"

enum PlayerClassIx : int32_t {
  kPlayer00 = 13,
  kPlayer01 = 14,
  kNoDeath = 15,
  kFunnel00 = 16,
  kFunnel01 = 17,
};

class PlayerFixture : public CommandFixture {
 protected:
  static constexpr int kSounds = 24;

  void SetUp() override {
    CommandFixture::SetUp();
    player = Add<ActSTG_Player_00>(kPlayer00);
    player->m_SoundTable = &table;
    Add<ActSTG_Player_01>(kPlayer01);
    Add<ActSTG_Player_NoDeath>(kNoDeath);
    Add<ActSTG_Funnel_00>(kFunnel00)->m_SoundTable = &table;
    Add<ActSTG_Funnel_01>(kFunnel01)->m_SoundTable = &table;
    for (size_t i = 0; i < classes.size(); ++i) {
      if (classes[i]) classes[i]->m_Input = &input;
    }
    plat::SetInputSource(&keys);
    for (int d = 0; d < kSounds; ++d) {
      const std::string file = "s" + std::to_string(d) + ".ogg";
      sound.files["snd\\" + file] = ToneOgg(0.05);
      auto def = std::make_unique<SoundDef>();
      def->file = file;
      def->track = d;
      def->loops = 1;
      table.AddDef(std::move(def));
    }
    record.Shield = 0;
  }
  void TearDown() override {
    plat::SetInputSource(nullptr);
    CommandFixture::TearDown();
  }

  // One frame 100 ms after the last (past the sound start filter); played
  // holds the sounds started in it.
  bool Frame() {
    clock.clock.Advance(100);
    const bool r = Step();
    CollectPlayed();
    return r;
  }
  // The sounds started in the step just made, into played.
  void CollectPlayed() {
    played.clear();
    for (int d = 0; d < kSounds; ++d) {
      const int32_t st = sound.Track(d)->GetState();
      if (st == DS8_CSoundTrack::kStart || st == DS8_CSoundTrack::kRestart) played.insert(d);
    }
    // Stopped again at once, so the next start reads as a new one.
    for (int d = 0; d < kSounds; ++d) {
      if (sound.Track(d)->GetState() == DS8_CSoundTrack::kIdle) continue;
      sound.Track(d)->RequestStop();
      sound.Track(d)->Pass();
    }
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) Frame();
  }
  bool Played(int d) const { return played.count(d) != 0; }

  void Hold(int vk, bool down = true) { keys.SetKey(vk, down); }
  // No key held, and none remembered as held by the input manager.
  void ReleaseAll() {
    keys.ReleaseAll();
    std::fill(std::begin(input.m_KeyFlags), std::end(input.m_KeyFlags), uint8_t(0));
  }

  // A ship chara: hit points hp, one hit bone; sounds I032-I043 are 0-11.
  int32_t MakeShip(Params p = {}, int32_t hp = 3) {
    for (int k = 32; k <= 43; ++k) p.emplace("I0" + std::to_string(k), std::to_string(k - 32));
    const int32_t c = MakeChara(kPlayer00, p);
    DX9_CChara* ch = mgr.GetChara(c);
    ch->GameInt[0] = 1;
    ch->GameInt[2] = hp;
    ch->GameFlag[3] = true;
    return c;
  }
  // A do-nothing chara of attribute attr and attack power pow that hits.
  int32_t MakeHitter(int32_t attr, int32_t pow) {
    const int32_t c = MakeChara(kNon);
    DX9_CChara* ch = mgr.GetChara(c);
    ch->GameInt[0] = attr;
    ch->GameInt[3] = pow;
    ch->GameFlag[3] = true;
    return c;
  }
  // A do-nothing chara that is only marked with an attribute.
  int32_t MakeMark(int32_t attr) {
    const int32_t c = MakeChara(kNon);
    mgr.GetChara(c)->GameInt[0] = attr;
    return c;
  }

  static PlayerWork& PW(Chip* c) { return c->WorkAs<PlayerWork>(); }
  static FunnelWork& FW(Chip* c) { return c->WorkAs<FunnelWork>(); }

  // Play chips of chara c created so far (alive or not).
  std::vector<Chip*> ChipsOf(int32_t c) const {
    std::vector<Chip*> out;
    for (Chip* chip : record.ActChipList) {
      if (chip && chip->CharaIndex == c) out.push_back(chip);
    }
    return out;
  }
  int CountOf(int32_t c) const { return int(ChipsOf(c).size()); }
  int AliveOf(int32_t c) const {
    int n = 0;
    for (Chip* chip : ChipsOf(c)) n += chip->Alive ? 1 : 0;
    return n;
  }

  plat::FakeInput keys;
  InputMgr input;
  ActSTG_Player_00* player = nullptr;
  std::set<int> played;
};
