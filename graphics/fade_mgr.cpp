/*
 * Runs screen and sound transitions as records that Update advances by one state per call. The
 * starting methods fill a record and pass it to Add, which places it in a slot and returns a
 * handle; IsFinished and Abort use that handle later. Update reads the speed factor once, lets
 * UpdateOne choose each record's next state, then frees those marked for removal. Drawing is only
 * requested from the sprite manager, and the records share general fields whose meaning depends on
 * the kind.
 */
#include "graphics/fade_mgr.h"

#include "framework/frame_timer.h"
#include "framework/framework.h"
#include "graphics/capture.h"
#include "framework/error_box.h"
#include "graphics/image_set.h"
#include "graphics/sprite_mgr.h"
#include "platform/clock.h"
#include "platform/gpu_texture.h"
#include "sound/sound_mgr.h"

namespace {
// Generation 3 in slot 5 gives the handle 3 x 4096 + 5 = 12293.
constexpr int32_t kSlotBits = 12;  // handles: generation above, slot below
constexpr int32_t kSlotMask = (1 << kSlotBits) - 1;
// The highest generation, 524287, still leaves the handle a positive int32_t.
constexpr uint32_t kGenLimit = uint32_t(INT32_MAX >> kSlotBits);

// Drops the fraction towards zero: speed 5 at factor 0.5 steps by 2.
int32_t Trunc(float v) { return int32_t(v); }
}  // namespace

DX9_CFadeMgr::DX9_CFadeMgr() = default;

// A supplied function takes precedence over the frame timer; with neither, steps run unscaled.
float DX9_CFadeMgr::Factor() const {
  if (m_SpeedFactor) return m_SpeedFactor();
  return m_FrameTimer ? m_FrameTimer->SpeedFactor() : 1.0f;
}
DX9_CFadeMgr::~DX9_CFadeMgr() = default;

DX9_CFadeMgr* GetFadeMgr() {
  static DX9_CFadeMgr* const instance = [] {
    static DX9_CFadeMgr mgr;
    mgr.m_FrameTimer = GetFrameTimer();
    mgr.m_SpriteMgr = GetSpriteMgr();
    mgr.m_SoundMgr = GetSoundMgr();
    mgr.m_ScreenShot = GetScreenShotHolder();
    return &mgr;
  }();
  return instance;
}

// The generation must match as well as the slot, so an old handle does not reach a newer record in
// the same place.
FadeReq* DX9_CFadeMgr::Find(int32_t handle) const {
  if (handle <= 0) return nullptr;
  const size_t slot = size_t(handle & kSlotMask);
  const uint32_t gen = uint32_t(handle) >> kSlotBits;
  if (slot >= m_Reqs.size() || !m_Reqs[slot] || m_Reqs[slot]->generation != gen) return nullptr;
  return m_Reqs[slot].get();
}

// Reuses the first empty slot before growing the table, up to 4096 records. A full table destroys
// the new record and returns kFadeNone.
int32_t DX9_CFadeMgr::Add(std::unique_ptr<FadeReq> r) {
  size_t slot = m_Reqs.size();
  for (size_t i = 0; i < m_Reqs.size(); ++i)
    if (!m_Reqs[i]) {
      slot = i;
      break;
    }
  if (slot > size_t(kSlotMask)) return kFadeNone;
  r->generation = m_NextGen;
  // Wraps to 1, not 0, because generation 0 in slot 0 would produce the handle kFadeNone.
  m_NextGen = m_NextGen >= kGenLimit ? 1 : m_NextGen + 1;
  const int32_t handle = int32_t(r->generation << kSlotBits) | int32_t(slot);
  if (slot == m_Reqs.size())
    m_Reqs.push_back(std::move(r));
  else
    m_Reqs[slot] = std::move(r);
  return handle;
}

// The layer starts opaque and thins out. At speed 8 and factor 1, 31 steps leave alpha at 7 and
// the 32nd ends the fade.
int32_t DX9_CFadeMgr::FadeIn(int32_t spriteId, int32_t speed) {
  DX9_CSprite* s = m_SpriteMgr ? m_SpriteMgr->GetSprite(spriteId) : nullptr;
  if (!s || !s->m_Texture) return kFadeNone;
  auto r = std::make_unique<FadeReq>();
  r->kind = kFadeKindIn;
  r->spriteId = spriteId;
  r->speed = speed;
  r->colour = 0;
  r->alpha = 255;
  // Tiles step by the drawn part of the layer, so a layer smaller than its
  // power-of-two texture leaves no gaps.
  r->tileW = s->m_Src.right - s->m_Src.left;
  r->tileH = s->m_Src.bottom - s->m_Src.top;
  return Add(std::move(r));
}

// The layer starts transparent and gains 4 x factor per step, so at factor 1 the 64th step reaches
// full cover.
int32_t DX9_CFadeMgr::FadeOut(int32_t spriteId) {
  DX9_CSprite* s = m_SpriteMgr ? m_SpriteMgr->GetSprite(spriteId) : nullptr;
  if (!s || !s->m_Texture) return kFadeNone;
  auto r = std::make_unique<FadeReq>();
  r->kind = kFadeKindOut;
  r->spriteId = spriteId;
  r->speed = 4;
  r->alpha = 0;
  r->tileW = s->m_Src.right - s->m_Src.left;
  r->tileH = s->m_Src.bottom - s->m_Src.top;
  return Add(std::move(r));
}

bool DX9_CFadeMgr::HasCrossFade() const {
  for (const auto& r : m_Reqs)
    if (r && r->kind == kFadeKindCross) return true;
  return false;
}

int32_t DX9_CFadeMgr::CrossFadeOut(int32_t spriteId, int32_t speed) {
  // Refused until the earlier record has been removed, not merely finished.
  if (HasCrossFade()) return kFadeNone;
  DX9_CSprite* s = m_SpriteMgr ? m_SpriteMgr->GetSprite(spriteId) : nullptr;
  if (!s) return kFadeNone;
  if (s->m_Kind == kSpriteCaptured)
    s->DropTexture();
  else
    s->m_Texture = nullptr;
  // Taken during this call, so the captured picture is whatever the back buffer holds now.
  gpu::Texture* tex = CaptureBackBuffer(m_ScreenShot);
  MakeCapturedSprite(s, tex);
  if (!tex) {
    ErrorBox("CrossFadeOut失敗!!");
    return kFadeNone;
  }
  auto r = std::make_unique<FadeReq>();
  r->kind = kFadeKindCross;
  r->spriteId = spriteId;
  r->speed = speed;
  r->colour = 0xFFFFFF;
  r->alpha = 255;
  return Add(std::move(r));
}

// Here spriteId is the level lost per update, speed the divisor that turns level back into a
// volume, and value the volume to restore. From volume 1.0 at factor 1, level falls from 1000 by 8
// and reaches 0 after 125 updates.
int32_t DX9_CFadeMgr::SoundFadeOut() {
  auto r = std::make_unique<FadeReq>();
  r->kind = kFadeKindSound;
  const float master = m_SoundMgr ? m_SoundMgr->GetMasterVolume() : 0.0f;
  r->spriteId = 8;
  r->speed = 1000;
  r->value = master;
  r->level = Trunc(master * 1000.0f);
  return Add(std::move(r));
}

// Here colour is the count between flips, alpha the on/off phase, speed the colour of the second
// phase and value the running count.
int32_t DX9_CFadeMgr::Blink(int32_t spriteId, float x, float y, float z) {
  auto r = std::make_unique<FadeReq>();
  r->kind = kFadeKindBlink;
  r->spriteId = spriteId;
  r->speed = 0;
  r->colour = 5;
  r->alpha = 0;
  r->value = 0;
  r->duration = 1000;
  r->x = x;
  r->y = y;
  r->z = z;
  return Add(std::move(r));
}

// Kfade handles below zero and slots beyond the table read as unfinished; kFadeNone reads as
// finished.
bool DX9_CFadeMgr::IsFinished(int32_t handle) const {
  if (handle == kFadeNone) return true;
  if (handle < 0) return false;
  const size_t slot = size_t(handle & kSlotMask);
  if (slot >= m_Reqs.size()) return false;
  const FadeReq* r = Find(handle);
  return !r || r->state == kFadeStateDone;  // a removed record is finished
}

// Only marks the record; the next Update frees it.
bool DX9_CFadeMgr::Abort(int32_t handle) {
  FadeReq* r = Find(handle);
  if (!r) return false;
  r->state = kFadeStateRemove;
  return true;
}

void DX9_CFadeMgr::Update() {
  const float f = Factor();
  for (auto& r : m_Reqs)
    if (r) r->state = UpdateOne(*r, f);
  // The slot is emptied, not erased, because live handles hold the positions of the others.
  for (auto& r : m_Reqs)
    if (r && r->state == kFadeStateRemove) r.reset();
}

void DX9_CFadeMgr::DrawTiled(const FadeReq& r) {
  if (!m_SpriteMgr || r.tileW <= 0 || r.tileH <= 0) return;
  // Rounds up so the edge is covered: a 640 wide screen with 256 wide tiles needs (640 + 255) /
  // 256 = 3 columns.
  const int32_t cols = (m_ScreenW + r.tileW - 1) / r.tileW;
  const int32_t rows = (m_ScreenH + r.tileH - 1) / r.tileH;
  const uint32_t colour = (uint32_t(r.alpha) << 24) | (r.colour & 0xFFFFFF);
  for (int32_t y = 0; y < rows; ++y)
    for (int32_t x = 0; x < cols; ++x)
      if (!m_SpriteMgr->AddReqSpritePos(r.spriteId, float(x * r.tileW), float(y * r.tileH), 1.0f, colour))
        return;  // the list is full
}

int32_t DX9_CFadeMgr::UpdateOne(FadeReq& r, float f) {
  switch (r.kind) {
    case kFadeKindIn:
      if (r.state == kFadeStateStart) return kFadeStateRun;
      // Done lasts until the next Update, which gives callers a chance to see it before the record
      // goes.
      if (r.state == kFadeStateDone) return kFadeStateRemove;
      if (r.state == kFadeStateRun) {
        int32_t next = kFadeStateRun;
        r.alpha -= Trunc(float(r.speed) * f);
        if (r.alpha <= 0) {
          r.alpha = 0;
          next = kFadeStateDone;
        }
        DrawTiled(r);
        return next;
      }
      DrawTiled(r);
      return r.state;
    case kFadeKindOut:
      if (r.state == kFadeStateStart) return kFadeStateRun;
      if (r.state == kFadeStateRun) {
        int32_t next = kFadeStateRun;
        r.alpha += Trunc(4.0f * f);
        if (r.alpha >= 255) {
          r.alpha = 255;
          next = kFadeStateDone;
        }
        DrawTiled(r);
        return next;
      }
      // A finished fade-out keeps drawing its full cover and stays until Abort is called.
      DrawTiled(r);
      return r.state;
    case kFadeKindCross:
      if (r.state == kFadeStateStart) return kFadeStateRun;
      // The texture is let go one Update after the last sprite request that used it, not in the
      // same one.
      if (r.state == kFadeStateRelease) {
        if (DX9_CSprite* s = m_SpriteMgr ? m_SpriteMgr->GetSprite(r.spriteId) : nullptr) {
          if (s->m_Kind == kSpriteCaptured)
            s->DropTexture();
          else
            s->m_Texture = nullptr;
        }
        return kFadeStateDone;
      }
      if (r.state == kFadeStateDone) return kFadeStateRemove;
      {
        int32_t next = r.state;
        if (r.state == kFadeStateRun) {
          r.alpha -= Trunc(float(r.speed) * f);
          if (r.alpha <= 0) {
            r.alpha = 0;
            next = kFadeStateRelease;
          }
        }
        if (m_SpriteMgr)
          m_SpriteMgr->AddReqSpritePos(r.spriteId, 0, 0, 1.0f, (uint32_t(r.alpha) << 24) | 0xFFFFFFu);
        return next;
      }
    case kFadeKindSound: {
      // The volume falls while the state is still Start; Run is entered once it has reached zero.
      if (r.state == kFadeStateStart) {
        r.level -= Trunc(float(r.spriteId) * f);
        const float v = float(r.level) / float(r.speed);
        if (v > 0.0f) {
          if (m_SoundMgr) m_SoundMgr->SetMasterVolume(v);
          return kFadeStateStart;
        }
        if (m_SoundMgr) m_SoundMgr->SetMasterVolume(0.0f);
        return kFadeStateRun;
      }
      if (r.state == kFadeStateRun) {
        if (m_SoundMgr) {
          // Sounds stop before the volume comes back, otherwise they would be heard again at the
          // restored level.
          m_SoundMgr->StopAll();
          m_SoundMgr->SetMasterVolume(r.value);
        }
        return kFadeStateDone;
      }
      if (r.state == kFadeStateDone) return kFadeStateRemove;
      return r.state;
    }
    case kFadeKindBlink:
      if (r.state == kFadeStateStart) {
        // Time counts from the first Update, not from the call to Blink.
        r.startTime = plat::TimeGetTime();
        return kFadeStateRun;
      }
      if (r.state == kFadeStateRun) {
        int32_t next = kFadeStateRun;
        if (m_SpriteMgr)
          m_SpriteMgr->AddReqSprite(r.spriteId, r.x, r.y, r.z, r.alpha == 0 ? 0xFFFFFFFFu : uint32_t(r.speed),
                                    0, 1, 1);
        r.value += f;
        // The phase flips when the count exceeds 5, at factor 1 on every sixth update.
        if (r.value > float(int32_t(r.colour))) {
          r.alpha = r.alpha == 0 ? 1 : 0;
          r.value = 0;
        }
        // Unsigned subtraction keeps the elapsed time right when the clock wraps.
        if (plat::TimeGetTime() - r.startTime > r.duration) next = kFadeStateDone;
        return next;
      }
      if (r.state == kFadeStateDone) return kFadeStateRemove;
      return r.state;
    default:
      return r.state == kFadeStateDone ? kFadeStateRemove : r.state;
  }
}
