// Screen transitions as small per-frame state machines, started and polled
// by handle: FadeIn, FadeOut, CrossFadeOut (a captured frame fading out over
// the new one), SoundFadeOut and Blink. Update runs once per frame after the
// game step; each running transition appends its sprite requests or moves
// the master volume. Per-frame steps are scaled by the frame timer's factor.
//
// Handles carry the record's slot and a generation: a handle of a removed
// record reads as finished and cannot abort the record that took its slot.
// A transition that cannot start returns kFadeNone, which reads as finished.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class FrameTimer;
class DX9_CSpriteMgr;
struct ScreenShotHolder;
class DS8_CSoundMgr;

inline constexpr int32_t kFadeNone = 0;

inline constexpr int32_t kFadeKindIn = 1;
inline constexpr int32_t kFadeKindOut = 2;
inline constexpr int32_t kFadeKindCross = 3;
inline constexpr int32_t kFadeKindSound = 4;
inline constexpr int32_t kFadeKindBlink = 5;

inline constexpr int32_t kFadeStateStart = 0;
inline constexpr int32_t kFadeStateRun = 1;
inline constexpr int32_t kFadeStateRelease = 2;
inline constexpr int32_t kFadeStateDone = 99999;
inline constexpr int32_t kFadeStateRemove = -1;

struct FadeReq {
  int32_t kind = 0;
  int32_t state = kFadeStateStart;
  int32_t spriteId = -1;
  int32_t speed = 0;
  uint32_t colour = 0;
  int32_t alpha = 0;
  int32_t tileW = 0, tileH = 0;
  float value = 0;
  int32_t level = 0;  // SoundFadeOut: master volume x 1000, signed so it ends below 0
  uint32_t duration = 0;
  uint32_t startTime = 0;
  float x = 0, y = 0, z = 0;
  uint32_t generation = 0;
};

class DX9_CFadeMgr {
 public:
  DX9_CFadeMgr();
  ~DX9_CFadeMgr();
  DX9_CFadeMgr(const DX9_CFadeMgr&) = delete;
  DX9_CFadeMgr& operator=(const DX9_CFadeMgr&) = delete;

  int32_t FadeIn(int32_t spriteId, int32_t speed);
  int32_t FadeOut(int32_t spriteId);
  int32_t CrossFadeOut(int32_t spriteId, int32_t speed);
  int32_t SoundFadeOut();
  int32_t Blink(int32_t spriteId, float x, float y, float z);
  bool IsFinished(int32_t handle) const;
  bool Abort(int32_t handle);
  bool HasCrossFade() const;
  void Update();

  // The record of a live handle, or null.
  FadeReq* Find(int32_t handle) const;
  void SetScreenSize(int32_t w, int32_t h) {
    m_ScreenW = w;
    m_ScreenH = h;
  }

  FrameTimer* m_FrameTimer = nullptr;
  DX9_CSpriteMgr* m_SpriteMgr = nullptr;
  ScreenShotHolder* m_ScreenShot = nullptr;
  DS8_CSoundMgr* m_SoundMgr = nullptr;
  // The frame timer's speed factor of this frame (tests give their own).
  std::function<float()> m_SpeedFactor;
  std::vector<std::unique_ptr<FadeReq>> m_Reqs;
  int32_t m_ScreenW = 0, m_ScreenH = 0;

 private:
  int32_t Add(std::unique_ptr<FadeReq> r);
  int32_t UpdateOne(FadeReq& r, float f);
  void DrawTiled(const FadeReq& r);
  float Factor() const;
  uint32_t m_NextGen = 1;
};

DX9_CFadeMgr* GetFadeMgr();
