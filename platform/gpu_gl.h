// OpenGL 3.3 core backend of gpu::Device (SDL2 + libepoxy). Only platform/
// includes this. The services in platform/gpu_<service>.cpp (textures,
// sprite batch, vertex buffers, effect) reach the GL objects through
// GlState, whose fields are public for them.
//
// Conventions every service keeps:
// - One context per device, current on the main thread; GL calls happen on
//   the main thread only.
// - The back buffer is the framebuffer object `fbo` (colour texture of 8
//   bits a channel + depth 24 / stencil 8 renderbuffer); it is bound as
//   GL_FRAMEBUFFER at all times outside Present. A service that renders
//   elsewhere binds its own target and calls BindBackBuffer when done.
// - The back buffer is laid out as the window's own back buffer is in the
//   driver, so that Present's copy to the window is a plain copy of memory:
//   BGRA bytes, rows running down the picture. For the rows, it is drawn
//   with the clip origin at the upper left (`rowsDown`, where the GL has
//   clip control): its GL row 0 is the TOP of the picture, where the
//   window's is the bottom. Shaders emit D3D-style clip coordinates (y up =
//   top of the screen) either way. BackBufferRow maps a D3D row to GL rows;
//   Present, ReadBackBuffer and StretchRect use it.
// - Textures uploaded top row first are sampled with D3D texture
//   coordinates as they are (v = 0 is the top row).
// - `vao` is bound after creation; core profile needs a VAO for any draw.
//   A service that binds its own VAO rebinds `vao` (or its own) as it likes;
//   nothing here relies on it after creation.
// - Initial render state: depth test on (GL_LEQUAL, the D3D default), depth
//   writes on, blending and culling off, scissor off.
#pragma once
#include <epoxy/gl.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/gpu.h"

struct SDL_Window;

namespace gpu {

struct GlState {
  // Present target: the plat::Window's SDL window, or `ownWindow` when the
  // device was made without a window. Null once that window is destroyed
  // (Present then draws nothing).
  SDL_Window* window = nullptr;
  // Hidden 1x1 window the context falls back to, so the context (and every
  // GL object) outlives the game window.
  SDL_Window* ownWindow = nullptr;
  void* context = nullptr;  // SDL_GLContext
  int attempt = 0;          // 0 accelerated visual required, 1 any (llvmpipe)
  std::string renderer;     // GL_RENDERER, for diagnostics
  uint32_t width = 0, height = 0;  // back buffer size
  bool rowsDown = false;           // GL row 0 of the back buffer is its top row
  GLuint fbo = 0;
  GLuint colorTex = 0;       // GL_TEXTURE_2D, GL_RGBA8, width x height
  GLuint depthStencil = 0;   // renderbuffer GL_DEPTH24_STENCIL8
  GLuint vao = 0;
  bool vsync = true;
  GLint maxTextureSize = 0;

  // A backdrop drawn the same way frame after frame: the first draw after
  // whole clears leaves the same back buffer each time, so once it repeats
  // the result is kept and copied back instead of drawn again. `fresh`: only
  // clears since the last whole one (their values in `clearSig`). Drawing
  // services other than DrawPrimitive reset `fresh`.
  bool fresh = false;
  std::vector<uint8_t> clearSig;
  uint64_t stencilEpoch = 0;  // bumped by every stencil clear
  // The running effect pass: its program and every input it reads, set by
  // BeginPass while `fresh`. A texture written during the pass makes it
  // stale: the draw then samples contents the signature does not name.
  bool passSigValid = false;
  std::vector<uint8_t> passSig;
  std::vector<uint8_t> lastSig, savedSig;
  bool saved = false;
  // The clears of the back buffer while `fresh`, not yet done: when the
  // first draw's kept picture is copied back it replaces all they would
  // leave, and clearing first would cost the driver a pass over the whole
  // target of its own. Everything else that reads or draws on the back
  // buffer does them first (ApplyPendingClears).
  struct PendingClear {
    uint32_t flags, argb, stencil;
    float z;
    GLint viewport[4];  // GL's, as the clear's scissor
  };
  std::vector<PendingClear> pendingClears;
  GLuint reuseFbo = 0, reuseColor = 0, reuseDepth = 0;
  uint64_t reused = 0;
};

namespace gl {
Device* CreateDevice(const PresentParams& pp, int attempt);
void DestroyState(GlState* state);
bool Clear(Device* d, uint32_t flags, uint32_t argb, float z, uint32_t stencil);
bool BeginScene(Device* d);
bool EndScene(Device* d);
bool Present(Device* d, const Rect* src, const Rect* dst);
bool SetViewport(Device* d, const plat::Viewport& vp);
bool ReadBackBuffer(Device* d, std::vector<uint32_t>& argb);
uint32_t AvailableTextureMem(const Device* d);

// The first draw after whole clears, by everything that decides its
// pixels: true when the kept back buffer of an identical draw was copied
// back (the draw is then skipped). KeepFirstDraw after drawing it.
bool ReuseFirstDraw(Device* d, const std::vector<uint8_t>& sig);
void KeepFirstDraw(Device* d, const std::vector<uint8_t>& sig);
// Does the clears put off while `fresh`, in order, on the back buffer.
void ApplyPendingClears(GlState* s);
// Appends the bytes of a value to a signature.
template <typename T>
void AddSig(std::vector<uint8_t>* sig, const T& v) {
  const auto* p = reinterpret_cast<const uint8_t*>(&v);
  sig->insert(sig->end(), p, p + sizeof(T));
}
// A fresh id for new or changed contents (textures, vertex buffers).
uint64_t NextContentId();

// Makes the device's context current on this thread (the main thread).
bool MakeCurrent(GlState* state);
// Makes a state's context current for a while (null: none, nothing
// changes), then puts back the context that was current before, so work on
// one device's objects never leaves another device without its context.
class ScopedCurrent {
 public:
  explicit ScopedCurrent(GlState* state);
  ~ScopedCurrent();
  ScopedCurrent(const ScopedCurrent&) = delete;
  ScopedCurrent& operator=(const ScopedCurrent&) = delete;
  // The state's context is current (false when it could not be made so).
  bool Current() const { return current_; }

 private:
  void* prevContext_ = nullptr;
  SDL_Window* prevWindow_ = nullptr;
  bool switched_ = false;
  bool current_ = false;
};
// Binds the back buffer FBO and its viewport (the device's D3D viewport).
void BindBackBuffer(Device* d);
// The GL y of the back buffer's edge above D3D row y (y = height: the
// bottom edge).
inline GLint BackBufferRow(const GlState* s, int32_t y) { return s->rowsDown ? GLint(y) : GLint(s->height) - y; }
// Sets the SDL GL attributes (3.3 core, RGBA8) before a window is created,
// so windows and contexts agree on the visual.
void SetWindowAttributes(int attempt);
// Called by the window code before an SDL window is destroyed: contexts
// presenting into it move to their own hidden window.
void WindowGoingAway(SDL_Window* window);
}  // namespace gl

}  // namespace gpu
