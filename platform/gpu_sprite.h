// The sprite batch (ID3DXSprite's role): textured quads in viewport pixels.
//
//   gpu::Sprite* s = gpu::CreateSprite(dev);
//   s->Begin(gpu::kSpriteAlphaBlend | gpu::kSpriteSortDepthFrontToBack);
//   s->SetTransform(m);                       // applied to the quad's pixels
//   s->Draw(tex, &srcRect, nullptr, nullptr, 0xFFFFFFFF);  // colour modulates
//   s->End();                                 // draws the batch
//
// A quad spans the source rectangle's size with its top-left corner at
// (position - centre), then goes through the transform. End sorts by depth
// (front to back, smaller z first) and keeps submission order at equal
// depth. Linear filtering (nearest for quads on whole pixels at scale 1,
// which looks the same), clamped coordinates, blend SRCALPHA/INVSRCALPHA,
// no depth test; End restores the render state it touched. A batch whose
// device is gone refuses Begin and End (gpu::Resource).
#pragma once
#include <cstdint>
#include <vector>

#include "platform/gpu.h"
#include "platform/math.h"

namespace gpu {

class Texture;

enum SpriteFlags : uint32_t { kSpriteAlphaBlend = 0x10, kSpriteSortDepthFrontToBack = 0x40 };

struct SpriteDrawRecord {
  Texture* texture = nullptr;
  Rect src;
  plat::Matrix transform;
  float x0 = 0, y0 = 0, z = 0;  // quad corner before the transform
  uint32_t colour = 0;
};

struct SpriteGl;

class Sprite final : public Resource {
 public:
  explicit Sprite(Device* d);
  ~Sprite() override;

  bool Begin(uint32_t flags);
  bool SetTransform(const plat::Matrix& m);
  // src null: the whole texture. centre and position null: 0.
  bool Draw(Texture* tex, const Rect* src, const plat::Vec3* centre, const plat::Vec3* position,
            uint32_t colour);
  bool End();
  bool InBatch() const { return inBatch_; }
  // Quads whose pixels fall on texel centres are sampled nearest (the same
  // picture as linear there); off, every quad is filtered (tests compare).
  void SetNearestWhenExact(bool on) { nearestWhenExact_ = on; }

  // Recorder: every batch's draws, in the order End drew them.
  struct Batch {
    uint32_t flags = 0;
    std::vector<SpriteDrawRecord> draws;
  };
  const std::vector<Batch>& Batches() const { return batches_; }
  void ClearBatches() { batches_.clear(); }

 private:
  bool DrawGl(const std::vector<SpriteDrawRecord>& draws);
  void FreeGl(bool current) override;
  bool inBatch_ = false;
  bool nearestWhenExact_ = true;
  uint32_t flags_ = 0;
  plat::Matrix transform_;
  std::vector<SpriteDrawRecord> pending_;
  std::vector<Batch> batches_;
  SpriteGl* gl_ = nullptr;
};

// GL: a blended draw sampled texel for texel skips the blocks of its
// texture where every texel has alpha 0 (on by default); off, every quad is
// drawn whole, for tests and benchmarks that compare the two.
void SetSpriteSkipEmpty(bool on);
// GL: quads the sprite batches have drawn so far (tests).
uint64_t SpriteQuadsDrawn();

// D3DXCreateSprite: null on failure (step "CreateSprite").
Sprite* CreateSprite(Device* d);

// Screen position of a point of a draw (tests): (x, y) through its transform.
plat::Vec2 SpritePoint(const SpriteDrawRecord& r, float x, float y);

}  // namespace gpu
