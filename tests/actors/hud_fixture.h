// The command scene with the HUD and settings classes bound as well.
#pragma once
#include "actors/hud.h"
#include "actors/sequence.h"
#include "command_fixture.h"

// Binds the HUD and sequence classes to fixed indices on top of the command scene, so a test can
// place their charas, step a frame and read back the sprites it queued.
enum HudClassIx : int32_t {
  kPanel = 42,
  kBossGauge = 43,
  kWarning = 44,
  kSequence = 45,
};

class HudFixture : public CommandFixture {
 protected:
  void SetUp() override {
    CommandFixture::SetUp();
    Add<ActSTG_SpriteDraw_00>(kPanel);
    Add<ActSTG_SpriteDraw_Boss_01>(kBossGauge);
    Add<ActSTG_SpriteDraw_Warning_01>(kWarning);
    Add<ActSTG_Sequence>(kSequence);
  }

  // This frame's sprite requests.
  std::vector<ReqSprite> Requests() const {
    std::vector<ReqSprite> out;
    for (int32_t i = 0; i < sprites.m_Req.Count(); ++i) out.push_back(sprites.m_Req[i]);
    return out;
  }
  // Keeps queue order and repeated ids, so comparing the list also checks draw order.
  std::vector<int32_t> RequestIds() const {
    std::vector<int32_t> out;
    for (const ReqSprite& r : Requests()) out.push_back(r.id);
    return out;
  }
};
