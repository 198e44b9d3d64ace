// Textures of the gpu device (IDirect3DTexture9's role): one level of
// A8R8G8B8 texels, 32-bit little-endian values (bytes B, G, R, A in memory).
// Default-pool textures live on the GPU and cannot be locked; they are
// filled from a system-memory staging texture with UpdateTexture. Render
// targets take copies of the back buffer with StretchRect.
//
//   Texture* tex = gpu::CreateTexture(dev, 128, 64, 1, 0, gpu::Format::A8R8G8B8, gpu::Pool::Default);
//   Texture* stage = gpu::CreateTexture(dev, 128, 64, 1, 0, ..., gpu::Pool::SystemMem);
//   gpu::LockedRect lr; stage->LockRect(&lr);  // lr.bits, lr.pitch (bytes per row)
//   ... write rows ...; stage->UnlockRect();
//   gpu::UpdateTexture(dev, stage, tex); stage->Release();
//
// Reference counted like the COM objects they stand in for: made with a
// count of 1, AddRef/Release, deleted at 0. Release on the main thread.
// A texture outliving its device keeps its size and recorder texels but no
// GL texture (gpu::Resource).
#pragma once
#include <cstdint>
#include <vector>

#include "platform/gpu.h"

namespace gpu {

enum class Format { A8R8G8B8 };
enum class Pool { Default, SystemMem };
enum TextureUsage : uint32_t { kUsageRenderTarget = 1 };

struct LockedRect {
  void* bits = nullptr;
  int32_t pitch = 0;  // bytes from one row to the next
};

struct SurfaceDesc {
  Format format = Format::A8R8G8B8;
  uint32_t width = 0, height = 0;
};

class Surface;

class Texture final : public Resource {
 public:
  uint32_t Width() const { return width_; }
  uint32_t Height() const { return height_; }
  Pool GetPool() const { return pool_; }
  uint32_t Usage() const { return usage_; }

  // System-memory textures only: level 0 whole, rows of pitch bytes.
  bool LockRect(LockedRect* out);
  bool UnlockRect();
  // Level 0 as a surface (for StretchRect); null on failure. Owned by the caller.
  Surface* GetSurfaceLevel(uint32_t level);

  uint32_t AddRef() { return ++refs_; }
  uint32_t Release();

  // The GL texture name of a default-pool texture (0 on the recorder and for
  // staging textures); other platform files bind it.
  uint32_t GlId() const { return glId_; }
  // Recorder default-pool texels (A8R8G8B8, width x height, top row first).
  const std::vector<uint32_t>& RecorderTexels() const { return texels_; }
  // Unique to the texture and its current contents: a new id after every write.
  uint64_t ContentId() const { return contentId_; }
  void ContentsChanged();
  // GL default pool: which blocks of kEmptyBlock x kEmptyBlock texels (row
  // by row, cut at the right and bottom edges) have alpha 0 in every texel,
  // 1 for such a block. Known after an upload, for those contents only:
  // null when unknown (never uploaded, copied into, or changed since).
  static constexpr uint32_t kEmptyBlock = 32;
  const uint8_t* EmptyBlocks() const {
    return emptyOf_ == contentId_ && !empty_.empty() ? empty_.data() : nullptr;
  }
  uint32_t EmptyBlockColumns() const { return (width_ + kEmptyBlock - 1) / kEmptyBlock; }
  uint32_t EmptyBlockRows() const { return (height_ + kEmptyBlock - 1) / kEmptyBlock; }

  // Used by the implementation.
  Texture(Device* d, uint32_t w, uint32_t h, uint32_t usage, Pool pool);
  std::vector<uint32_t>& texels() { return texels_; }
  void SetGlId(uint32_t id) { glId_ = id; }
  int32_t StagingPitch() const { return pitch_; }
  void SetStagingPitch(int32_t p) { pitch_ = p; }
  std::vector<uint8_t>& staging() { return staging_; }
  // Maps the empty blocks of the current contents, given as rows of pitch
  // bytes (B, G, R, A texels).
  void MapEmptyBlocks(const uint8_t* rows, int32_t pitch);

 private:
  ~Texture() override;
  void FreeGl(bool current) override;
  uint32_t width_, height_, usage_;
  Pool pool_;
  uint32_t refs_ = 1;
  uint32_t glId_ = 0;
  bool locked_ = false;
  int32_t pitch_ = 0;
  uint64_t contentId_;
  uint64_t emptyOf_ = 0;           // the contents empty_ maps
  std::vector<uint8_t> empty_;
  std::vector<uint8_t> staging_;   // system memory: rows of pitch_ bytes
  std::vector<uint32_t> texels_;   // recorder default pool
};

// The back buffer or level 0 of a texture.
class Surface {
 public:
  SurfaceDesc GetDesc() const { return desc_; }
  void Release() { delete this; }
  Texture* texture() const { return texture_; }  // null for the back buffer
  Device* device() const { return device_; }

  Surface(Device* d, Texture* t, SurfaceDesc desc);
  ~Surface();

 private:
  Device* device_;
  Texture* texture_;  // holds a reference
  SurfaceDesc desc_;
};

// Null when the device refuses (zero or too large sizes, step failure).
// levels must be 1.
Texture* CreateTexture(Device* d, uint32_t width, uint32_t height, uint32_t levels, uint32_t usage,
                       Format format, Pool pool);
// Copies a whole system-memory texture into a default-pool one of the same size.
bool UpdateTexture(Device* d, Texture* src, Texture* dst);
// Back buffer 0 of swap chain 0; owned by the caller.
Surface* GetBackBuffer(Device* d);
// Copies src rect of src into dst rect of dst (a render-target texture
// level), linear filtering; rows keep their orientation: the top row of the
// back buffer becomes row 0 of the texture, as with uploaded texels.
bool StretchRect(Device* d, Surface* src, const Rect* srcRect, Surface* dst, const Rect* dstRect);
// Reads a default-pool texture back (tests, diagnostics), top row first.
bool ReadTexture(Texture* t, std::vector<uint32_t>& argb);

// Smallest power of two not below v (1 gives 1); 0 for 0 or above 2^31.
uint32_t NextPow2(uint64_t v);

}  // namespace gpu
