/*
 * Creates, fills, copies and reads back the device's textures, with a plain memory path for the
 * recorder backend beside the OpenGL one. Texels go into a staging texture's padded rows, and
 * UpdateTexture moves them to a default-pool texture; StretchRect fills a render target from the
 * back buffer, and ReadTexture brings texels back to memory. On OpenGL both writers call
 * ContentsChanged, which outdates the empty-block map and the draw-reuse signature. A Surface
 * holds a reference on its texture, so either may be released first.
 */
#include "platform/gpu_texture.h"

#include <epoxy/gl.h>

#include "platform/gpu_gl.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace gpu {
namespace {

const char* PoolName(Pool p) { return p == Pool::Default ? "default" : "sysmem"; }


void GlDefaultParams() {
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  // Only level 0 is ever given storage. With the default maximum level, a mipmapped filter would
  // find the texture incomplete.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
}

// Binds a texture for one scope and puts the previous binding back. Both calls act on the active
// texture unit, so that unit must not change while the object lives.
struct BoundTexture {
  GLint prev = 0;
  explicit BoundTexture(GLuint id) {
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &prev);
    glBindTexture(GL_TEXTURE_2D, id);
  }
  ~BoundTexture() { glBindTexture(GL_TEXTURE_2D, GLuint(prev)); }
};

}  // namespace

// Doubles p until it reaches v: 100 gives 128, and 128 stays 128. The upper limit keeps the result
// within 32 bits, and the 64-bit p cannot wrap on the way.
uint32_t NextPow2(uint64_t v) {
  if (v == 0 || v > (uint64_t(1) << 31)) return 0;
  uint64_t p = 1;
  while (p < v) p <<= 1;
  return uint32_t(p);
}

Texture::Texture(Device* d, uint32_t w, uint32_t h, uint32_t usage, Pool pool)
    : Resource(d), width_(w), height_(h), usage_(usage), pool_(pool), contentId_(gl::NextContentId()) {}

// A new id makes EmptyBlocks return null, because emptyOf_ still names the old contents. Clearing
// passSigValid keeps DrawPrimitive from building a signature out of a pass description that was
// made with the old texels.
void Texture::ContentsChanged() {
  contentId_ = gl::NextContentId();
  if (GlState* gs = device_ ? device_->gl() : nullptr) gs->passSigValid = false;
}

// Starts with every block marked empty and clears the mark at the first row with a nonzero alpha.
// A width of 70 gives (70 + 31) / 32 = 3 columns, the last covering only x 64 to 69.
void Texture::MapEmptyBlocks(const uint8_t* rows, int32_t pitch) {
  const uint32_t cols = EmptyBlockColumns();
  empty_.assign(size_t(cols) * EmptyBlockRows(), 1);
  for (uint32_t y = 0; y < height_; ++y) {
    const uint8_t* row = rows + size_t(y) * size_t(pitch);
    uint8_t* blocks = empty_.data() + size_t(y / kEmptyBlock) * cols;
    for (uint32_t c = 0; c < cols; ++c) {
      // A block already known to hold a visible texel needs no further scanning.
      if (!blocks[c]) continue;
      const uint32_t end = std::min(width_, (c + 1) * kEmptyBlock);
      uint8_t alpha = 0;
      for (uint32_t x = c * kEmptyBlock; x < end; ++x) alpha |= row[size_t(x) * 4 + 3];
      if (alpha) blocks[c] = 0;
    }
  }
  // Ties the map to the current id, so ContentsChanged has to run before this method, not after
  // it.
  emptyOf_ = contentId_;
}

// Detach runs while the object is still a Texture; from the base destructor a virtual call could
// no longer reach this class's FreeGl.
Texture::~Texture() { Detach(); }

// Without a current context the name is only forgotten, since a delete call needs the context that
// owns it.
void Texture::FreeGl(bool current) {
  if (current && glId_ != 0) {
    GLuint id = glId_;
    glDeleteTextures(1, &id);
  }
  glId_ = 0;
}

uint32_t Texture::Release() {
  if (refs_ == 0) return 0;
  // The count is copied out because the members are gone after the delete.
  uint32_t left = --refs_;
  if (left == 0) {
    if (device_ && device_->Recording()) device_->Record("ReleaseTexture " + std::to_string(width_) + " " + std::to_string(height_));
    delete this;
  }
  return left;
}

// A refused lock leaves both out and locked_ as they were. On success bits points straight into
// staging_, so writes need no copy back at UnlockRect.
bool Texture::LockRect(LockedRect* out) {
  if (device_ && device_->Recording()) device_->Record("LockRect");
  if (!out || pool_ != Pool::SystemMem || locked_) return false;
  if (device_ && device_->ShouldFail("LockRect")) return false;
  locked_ = true;
  out->bits = staging_.data();
  out->pitch = pitch_;
  return true;
}

bool Texture::UnlockRect() {
  if (!locked_) return false;
  locked_ = false;
  return true;
}

Surface* Texture::GetSurfaceLevel(uint32_t level) {
  if (device_ && device_->Recording()) device_->Record("GetSurfaceLevel " + std::to_string(level));
  if (level != 0 || (device_ && device_->ShouldFail("GetSurfaceLevel"))) return nullptr;
  // The surface takes its own reference on this texture and drops it in its destructor; the
  // caller's reference is untouched.
  return new Surface(device_, this, SurfaceDesc{Format::A8R8G8B8, width_, height_});
}

Surface::Surface(Device* d, Texture* t, SurfaceDesc desc) : device_(d), texture_(t), desc_(desc) {
  if (texture_) texture_->AddRef();
}
Surface::~Surface() {
  if (texture_) texture_->Release();
}

Texture* CreateTexture(Device* d, uint32_t width, uint32_t height, uint32_t levels, uint32_t usage,
                       Format format, Pool pool) {
  if (!d) return nullptr;
  if (d->Recording()) d->Record("CreateTexture " + std::to_string(width) + " " + std::to_string(height) + " " +
            std::to_string(levels) + " " + std::to_string(usage) + " " + PoolName(pool));
  if (d->ShouldFail(pool == Pool::Default ? "CreateTexture" : "CreateTextureSysMem")) return nullptr;
  uint32_t maxSide = d->GetCaps().maxTextureSize;
  if (width == 0 || height == 0 || levels != 1 || width > maxSide || height > maxSide) return nullptr;
  if (pool == Pool::SystemMem && (usage & kUsageRenderTarget)) return nullptr;
  (void)format;
  auto* t = new Texture(d, width, height, usage, pool);
  if (pool == Pool::SystemMem) {
    // Rows padded past their texels, so code that ignores the pitch shows.
    int32_t pitch = int32_t(width * 4 + 64);
    // The pitch is in bytes: a width of 128 gives 128 * 4 + 64 = 576 per row, of which the first
    // 512 hold texels.
    t->staging().assign(size_t(pitch) * height, 0);
    t->SetStagingPitch(pitch);
    return t;
  }
  if (d->backend() == Backend::Recorder) {
    t->texels().assign(size_t(width) * height, 0);
    return t;
  }
  // Drains errors left by earlier calls, so that the check after the allocation reports this
  // texture alone.
  while (glGetError() != GL_NO_ERROR) {
  }
  GLuint id = 0;
  glGenTextures(1, &id);
  if (id == 0) {
    t->Release();
    return nullptr;
  }
  {
    BoundTexture bind(id);
    GlDefaultParams();
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, GLsizei(width), GLsizei(height), 0, GL_BGRA,
                 GL_UNSIGNED_BYTE, nullptr);
  }
  // The name is handed over before the error check, so that the Release on failure also covers the
  // GL texture.
  t->SetGlId(id);
  if (glGetError() != GL_NO_ERROR) {
    t->Release();
    return nullptr;
  }
  return t;
}

bool UpdateTexture(Device* d, Texture* src, Texture* dst) {
  if (!d) return false;
  if (d->Recording()) d->Record("UpdateTexture");
  if (!src || !dst || d->ShouldFail("UpdateTexture")) return false;
  if (src->GetPool() != Pool::SystemMem || dst->GetPool() != Pool::Default) return false;
  if (src->Width() != dst->Width() || src->Height() != dst->Height()) return false;
  const uint8_t* rows = src->staging().data();
  const int32_t pitch = src->StagingPitch();
  const uint32_t w = src->Width(), h = src->Height();
  if (d->backend() == Backend::Recorder) {
    for (uint32_t y = 0; y < h; ++y)
      std::memcpy(dst->texels().data() + size_t(y) * w, rows + size_t(y) * pitch, size_t(w) * 4);
    return true;
  }
  while (glGetError() != GL_NO_ERROR) {
  }
  // The id changes before the upload, so a failed upload cannot leave the old id or block map
  // standing for texels that may have changed. MapEmptyBlocks then records the new id.
  dst->ContentsChanged();
  BoundTexture bind(dst->GlId());
  // GL counts the row length in texels, not bytes: a pitch of 576 becomes 144. It is set back to 0
  // below, because it is context state that would skew other uploads.
  glPixelStorei(GL_UNPACK_ROW_LENGTH, pitch / 4);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, GLsizei(w), GLsizei(h), GL_BGRA, GL_UNSIGNED_BYTE, rows);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  if (glGetError() != GL_NO_ERROR) return false;
  dst->MapEmptyBlocks(rows, pitch);
  return true;
}

Surface* GetBackBuffer(Device* d) {
  if (!d) return nullptr;
  if (d->Recording()) d->Record("GetBackBuffer");
  if (d->ShouldFail("GetBackBuffer")) return nullptr;
  // A null texture is what marks a surface as the back buffer; StretchRect tests for it.
  return new Surface(d, nullptr, SurfaceDesc{Format::A8R8G8B8, d->BackBufferWidth(), d->BackBufferHeight()});
}

bool StretchRect(Device* d, Surface* src, const Rect* srcRect, Surface* dst, const Rect* dstRect) {
  if (!d) return false;
  if (d->Recording()) d->Record("StretchRect");
  if (!src || !dst || d->ShouldFail("StretchRect")) return false;
  Texture* target = dst->texture();
  if (src->texture() != nullptr || !target || !(target->Usage() & kUsageRenderTarget)) return false;
  const SurfaceDesc sd = src->GetDesc(), dd = dst->GetDesc();
  Rect s = srcRect ? *srcRect : Rect{0, 0, int32_t(sd.width), int32_t(sd.height)};
  Rect t = dstRect ? *dstRect : Rect{0, 0, int32_t(dd.width), int32_t(dd.height)};
  // The order matters: once left and top are known to be non-negative and below right and bottom,
  // the casts to unsigned cannot turn a negative edge into a huge one. Empty and mirrored
  // rectangles are refused.
  auto inside = [](const Rect& r, uint32_t w, uint32_t h) {
    return r.left >= 0 && r.top >= 0 && r.left < r.right && r.top < r.bottom && uint32_t(r.right) <= w &&
           uint32_t(r.bottom) <= h;
  };
  if (!inside(s, sd.width, sd.height) || !inside(t, dd.width, dd.height)) return false;

  if (d->backend() == Backend::Recorder) {
    std::vector<uint32_t> bb;
    d->ReadBackBuffer(bb);
    const int32_t tw = t.right - t.left, th = t.bottom - t.top;
    const int32_t sw = s.right - s.left, sh = s.bottom - s.top;
    for (int32_t y = 0; y < th; ++y)
      for (int32_t x = 0; x < tw; ++x) {
        // Picks the nearest source texel, rounding down: shrinking 8 columns to 4, x = 3 reads
        // column 3 * 8 / 4 = 6. The 64-bit product avoids overflow.
        int32_t sx = s.left + int32_t(int64_t(x) * sw / tw), sy = s.top + int32_t(int64_t(y) * sh / th);
        target->texels()[size_t(t.top + y) * dd.width + size_t(t.left + x)] =
            bb[size_t(sy) * sd.width + size_t(sx)] | 0xFF000000u;
      }
    return true;
  }

  while (glGetError() != GL_NO_ERROR) {
  }
  if (!d->gl()) return false;
  // Clears still pending must land before the blit reads the back buffer.
  gl::ApplyPendingClears(d->gl());
  GLuint back = d->gl()->fbo;
  target->ContentsChanged();
  GLuint fbo = 0;
  glGenFramebuffers(1, &fbo);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, fbo);
  glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, target->GlId(), 0);
  bool ok = glCheckFramebufferStatus(GL_DRAW_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  if (ok) {
    GLboolean scissor = glIsEnabled(GL_SCISSOR_TEST);
    // The scissor test would clip both the blit and the alpha clear below.
    glDisable(GL_SCISSOR_TEST);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, back);
    // Bottom edge to bottom edge: the top row lands in texture row 0.
    const GlState* gs = d->gl();
    glBlitFramebuffer(s.left, gl::BackBufferRow(gs, s.bottom), s.right, gl::BackBufferRow(gs, s.top), t.left,
                      t.bottom, t.right, t.top, GL_COLOR_BUFFER_BIT, GL_LINEAR);
    // The back buffer has no alpha of its own: the copy is opaque.
    GLboolean mask[4];
    GLfloat clear[4];
    // The clear uses the context's shared colour mask and clear value, so both are saved here and
    // put back afterwards. The mask limits the clear to alpha, leaving the copied colours alone.
    glGetBooleanv(GL_COLOR_WRITEMASK, mask);
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_TRUE);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glColorMask(mask[0], mask[1], mask[2], mask[3]);
    glClearColor(clear[0], clear[1], clear[2], clear[3]);
    if (scissor) glEnable(GL_SCISSOR_TEST);
  }
  glDeleteFramebuffers(1, &fbo);
  // Deleting a bound framebuffer resets its binding to 0, so the back buffer has to be bound again
  // before anything else draws.
  gl::BindBackBuffer(d);
  return ok && glGetError() == GL_NO_ERROR;
}

bool ReadTexture(Texture* t, std::vector<uint32_t>& argb) {
  if (!t || t->GetPool() != Pool::Default) return false;
  if (!t->GetDevice() || t->GetDevice()->backend() == Backend::Recorder) {
    argb = t->RecorderTexels();
    return true;
  }
  if (!t->GetDevice()->MakeCurrent()) return false;
  argb.assign(size_t(t->Width()) * t->Height(), 0);
  BoundTexture bind(t->GlId());
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  // BGRA bytes read as a little-endian 32-bit value give A8R8G8B8, the same layout as the
  // recorder's texels.
  glGetTexImage(GL_TEXTURE_2D, 0, GL_BGRA, GL_UNSIGNED_BYTE, argb.data());
  return glGetError() == GL_NO_ERROR;
}

}  // namespace gpu
