/*
 * Creates OpenGL 3.3 devices and does their frame-level work: clears, viewport, presenting,
 * read-back and reuse of a frame's first draw. Drawing goes to an off-screen framebuffer, which
 * Present copies to the window. GlState ties together the context, the GL names, a hidden window
 * of its own and the window shown. A full colour and depth clear makes the state fresh, and clears
 * may then wait in a queue. ReuseFirstDraw drops that queue when a stored picture replaces it;
 * otherwise ApplyPendingClears must run before the back buffer is drawn to or read.
 */
#include "platform/gpu_gl.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <vector>

#include "platform/gpu_vertex.h"
#include "platform/msgbox.h"
#include "platform/text.h"
#include "platform/window.h"

namespace gpu {

namespace gl {
namespace {

// Live GL states, so a window going away can move their contexts.
std::mutex g_statesMu;
// A state joins once its context is current and its version accepted, and leaves at the start of
// Release. g_statesMu guards the list.
std::vector<GlState*> g_states;

// A step of the device's creation that failed, with SDL's reason.
void Log(const char* what) {
  // Call this straight after the failing SDL call: cleanup makes SDL calls of its own, which could
  // replace the error text.
  std::string line = std::string("gpu: ") + what + ": " + plat::Utf8ToCp932(SDL_GetError());
  plat::DebugOutput(line);
  plat::SetFailureCause(line);
}

// The state's context must be current. Clearing saved as well keeps ReuseFirstDraw from copying
// out of a deleted framebuffer.
void FreeObjects(GlState* s) {
  if (s->fbo) glDeleteFramebuffers(1, &s->fbo);
  if (s->colorTex) glDeleteTextures(1, &s->colorTex);
  if (s->depthStencil) glDeleteRenderbuffers(1, &s->depthStencil);
  if (s->vao) glDeleteVertexArrays(1, &s->vao);
  if (s->reuseFbo) glDeleteFramebuffers(1, &s->reuseFbo);
  if (s->reuseColor) glDeleteTextures(1, &s->reuseColor);
  if (s->reuseDepth) glDeleteRenderbuffers(1, &s->reuseDepth);
  s->fbo = s->colorTex = s->depthStencil = s->vao = 0;
  s->reuseFbo = s->reuseColor = s->reuseDepth = 0;
  s->saved = false;
  s->pendingClears.clear();
}

// Takes a state at any stage of building, since CreateDevice calls it on its failure paths; absent
// parts are null or 0 and are skipped.
void Release(GlState* s) {
  if (!s) return;
  {
    // The state leaves the list first, so WindowGoingAway can no longer reach it, and the lock is
    // dropped before the SDL calls below.
    std::lock_guard<std::mutex> lock(g_statesMu);
    g_states.erase(std::remove(g_states.begin(), g_states.end(), s), g_states.end());
  }
  // A display known to be gone takes the context and the window back.
  const bool gone = s->ownWindow ? plat::SdlDisplayGone(s->ownWindow) : plat::DisplayKnownLost();
  if (s->context && !gone) {
    // Another device's context current now stays current afterwards (a new
    // device replacing this one goes on making its objects).
    SDL_GLContext prev = SDL_GL_GetCurrentContext();
    SDL_Window* prevWindow = SDL_GL_GetCurrentWindow();
    // The hidden window is used because the shown one may already be gone. If the switch fails,
    // the objects are left to go with the context.
    if (s->ownWindow && SDL_GL_MakeCurrent(s->ownWindow, s->context) == 0) FreeObjects(s);
    SDL_GL_MakeCurrent(nullptr, nullptr);
    SDL_GL_DeleteContext(static_cast<SDL_GLContext>(s->context));
    // The previous context is put back only if it was not the one just deleted.
    if (prev && prev != s->context && prevWindow) SDL_GL_MakeCurrent(prevWindow, prev);
  }
  // Only the hidden window is destroyed here; the target belongs to whoever made it.
  if (s->ownWindow && !gone) SDL_DestroyWindow(s->ownWindow);
  delete s;
}

// A D3D rectangle (top-left origin) as GL coordinates of a surface of the
// given height (bottom-left origin).
void ToGl(const Rect& r, int32_t height, GLint* x0, GLint* y0, GLint* x1, GLint* y1) {
  *x0 = r.left;
  *x1 = r.right;
  *y0 = height - r.bottom;
  *y1 = height - r.top;
}

}  // namespace

// SDL keeps these attributes globally and reads them when a window or context is created, so this
// must run first. The reset drops leftovers from earlier callers.
void SetWindowAttributes(int attempt) {
  SDL_GL_ResetAttributes();
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  // The window's own framebuffer only receives the blit of the back buffer.
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
  // 1 asks for an accelerated visual; 0 leaves it open, which lets Mesa's
  // llvmpipe serve when there is no GPU.
  SDL_GL_SetAttribute(SDL_GL_ACCELERATED_VISUAL, attempt == 0 ? 1 : 0);
}

// Builds window, context and framebuffer in that order; a failure on the way releases what exists
// and returns null. On success the new context is left current.
Device* CreateDevice(const PresentParams& pp, int attempt) {
  if (attempt < 0 || attempt > 1) return nullptr;
  if (pp.backBufferWidth == 0 || pp.backBufferHeight == 0) return nullptr;
  if (!plat::EnsureSdlVideo()) return nullptr;
  SDL_Window* target = nullptr;
  // Without a window the hidden one takes the back buffer's size and also serves as the window
  // presented to.
  if (pp.window) {
    target = plat::GetSdlWindow(pp.window);
    if (!target) return nullptr;  // a fake window has nothing to draw into
  }

  auto* s = new GlState;
  s->attempt = attempt;
  s->width = pp.backBufferWidth;
  s->height = pp.backBufferHeight;
  s->vsync = pp.vsync;
  SetWindowAttributes(attempt);
  // Beside a real target this window is only 1x1: it is there so that the context has somewhere to
  // go when the target closes. Both are used with the same context, so their pixel formats have to
  // agree.
  s->ownWindow = SDL_CreateWindow("", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                                  target ? 1 : int(s->width), target ? 1 : int(s->height),
                                  SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
  if (!s->ownWindow) {
    Log("context window");
    Release(s);
    return nullptr;
  }
  s->window = target ? target : s->ownWindow;
  s->context = SDL_GL_CreateContext(s->window);
  if (!s->context) {
    Log(attempt == 0 ? "accelerated GL 3.3 core context" : "GL 3.3 core context");
    Release(s);
    return nullptr;
  }
  if (SDL_GL_MakeCurrent(s->window, s->context) != 0) {
    Log("GL 3.3 core context");
    Release(s);
    return nullptr;
  }
  // The version is major * 10 + minor, so 21 prints as "2.1". Asking needs a current context,
  // hence the place after SDL_GL_MakeCurrent.
  if (epoxy_gl_version() < 33) {
    std::string line = "gpu: OpenGL 3.3 is needed; the driver gives " + std::to_string(epoxy_gl_version() / 10) +
                       "." + std::to_string(epoxy_gl_version() % 10);
    plat::DebugOutput(line);
    plat::SetFailureCause(line);
    Release(s);
    return nullptr;
  }
  {
    std::lock_guard<std::mutex> lock(g_statesMu);
    g_states.push_back(s);
  }
  SDL_GL_SetSwapInterval(s->vsync ? 1 : 0);  // not every driver can; fine
  const GLubyte* renderer = glGetString(GL_RENDERER);
  s->renderer = renderer ? reinterpret_cast<const char*>(renderer) : "";
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &s->maxTextureSize);

  glGenVertexArrays(1, &s->vao);
  // A core profile refuses to draw without a vertex array object, so one is bound from the start.
  glBindVertexArray(s->vao);
  // Rows down the picture, where the GL can turn the clip origin.
  s->rowsDown = epoxy_gl_version() >= 45 || epoxy_has_gl_extension("GL_ARB_clip_control");
  // With the origin at the upper left, row 0 of the back buffer is the top of the picture.
  // Present, SetViewport and ReadBackBuffer must all allow for either direction. The depth range
  // keeps GL's usual -1 to 1.
  if (s->rowsDown) glClipControl(GL_UPPER_LEFT, GL_NEGATIVE_ONE_TO_ONE);
  glGenTextures(1, &s->colorTex);
  glBindTexture(GL_TEXTURE_2D, s->colorTex);
  // Unsized, so the driver takes the layout of the BGRA bytes given.
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, GLsizei(s->width), GLsizei(s->height), 0, GL_BGRA, GL_UNSIGNED_BYTE,
               nullptr);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glBindTexture(GL_TEXTURE_2D, 0);
  glGenRenderbuffers(1, &s->depthStencil);
  glBindRenderbuffer(GL_RENDERBUFFER, s->depthStencil);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, GLsizei(s->width),
                        GLsizei(s->height));
  glBindRenderbuffer(GL_RENDERBUFFER, 0);
  glGenFramebuffers(1, &s->fbo);
  glBindFramebuffer(GL_FRAMEBUFFER, s->fbo);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, s->colorTex, 0);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                            s->depthStencil);
  // The error check also catches failures of the calls above, such as storage that could not be
  // allocated.
  if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE ||
      glGetError() != GL_NO_ERROR) {
    plat::DebugOutput("gpu: back buffer framebuffer incomplete");
    plat::SetFailureCause("gpu: back buffer framebuffer incomplete");
    Release(s);
    return nullptr;
  }
  glEnable(GL_DEPTH_TEST);
  // GL starts with GL_LESS, which would reject a pixel drawn again at equal depth.
  glDepthFunc(GL_LEQUAL);
  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);
  glDisable(GL_CULL_FACE);
  glDisable(GL_SCISSOR_TEST);

  auto* d = new Device(Backend::OpenGL);
  d->SetGl(s);
  d->SetBackBufferSize(s->width, s->height);
  Caps caps;
  caps.pixelShaderMajor = 3;  // GLSL 3.30 covers what shader model 3.0 did
  caps.pixelShaderMinor = 0;
  // The cast to unsigned would turn a negative answer into a huge size, so it is held at 0.
  caps.maxTextureSize = uint32_t(std::max<GLint>(s->maxTextureSize, 0));
  d->SetCaps(caps);
  d->SetViewport({0, 0, s->width, s->height, 0.0f, 1.0f});
  return d;
}

void DestroyState(GlState* state) { Release(state); }

// Both context and window are compared, since the same context may be current on a different
// window. Once the shown window is gone the hidden one stands in.
bool MakeCurrent(GlState* s) {
  if (!s || !s->context || plat::DisplayKnownLost()) return false;
  SDL_Window* w = s->window ? s->window : s->ownWindow;
  if (SDL_GL_GetCurrentContext() == s->context && SDL_GL_GetCurrentWindow() == w) return true;
  return SDL_GL_MakeCurrent(w, s->context) == 0;
}

ScopedCurrent::ScopedCurrent(GlState* s) {
  if (!s || !s->context || plat::DisplayKnownLost()) return;
  prevContext_ = SDL_GL_GetCurrentContext();
  prevWindow_ = SDL_GL_GetCurrentWindow();
  // GL objects belong to the context, so any window will do here. Nothing was switched, and the
  // destructor then leaves things alone.
  if (prevContext_ == s->context) {
    current_ = true;
    return;
  }
  switched_ = current_ = MakeCurrent(s);
}

ScopedCurrent::~ScopedCurrent() {
  // Restores only what the constructor changed. If no context was current before, none is left
  // current afterwards.
  if (!switched_) return;
  if (prevContext_ && prevWindow_)
    SDL_GL_MakeCurrent(prevWindow_, static_cast<SDL_GLContext>(prevContext_));
  else
    SDL_GL_MakeCurrent(nullptr, nullptr);
}

// The viewport belongs to the context and not to the framebuffer, so it is set again in case
// another target changed it.
void BindBackBuffer(Device* d) {
  GlState* s = d->gl();
  if (!MakeCurrent(s)) return;
  glBindFramebuffer(GL_FRAMEBUFFER, s->fbo);
  SetViewport(d, d->GetViewport());
}

// Call it while the window still exists. The context moves to the hidden window, and the null
// s->window tells Present there is nothing to show.
void WindowGoingAway(SDL_Window* window) {
  std::lock_guard<std::mutex> lock(g_statesMu);
  for (GlState* s : g_states) {
    // A device made without a target shows in its own window and has no other to move to.
    if (s->window == window && window != s->ownWindow) {
      s->window = nullptr;
      SDL_GL_MakeCurrent(s->ownWindow, s->context);
    }
  }
}

namespace {
// Clear ignores the render states but keeps to the viewport, as D3D does.
void ExecuteClear(const GlState::PendingClear& c) {
  // glClear ignores the viewport but obeys the scissor box and write masks. So the viewport is
  // laid on as a scissor, the masks are opened, and all of it is put back at the end.
  GLbitfield mask = 0;
  if (c.flags & kClearTarget) mask |= GL_COLOR_BUFFER_BIT;
  if (c.flags & kClearZBuffer) mask |= GL_DEPTH_BUFFER_BIT;
  if (c.flags & kClearStencil) mask |= GL_STENCIL_BUFFER_BIT;
  GLboolean colorMask[4], depthMask, scissorOn = glIsEnabled(GL_SCISSOR_TEST);
  GLint scissorBox[4], stencilMask;
  glGetBooleanv(GL_COLOR_WRITEMASK, colorMask);
  glGetBooleanv(GL_DEPTH_WRITEMASK, &depthMask);
  glGetIntegerv(GL_STENCIL_WRITEMASK, &stencilMask);
  glGetIntegerv(GL_SCISSOR_BOX, scissorBox);

  glEnable(GL_SCISSOR_TEST);
  glScissor(c.viewport[0], c.viewport[1], c.viewport[2], c.viewport[3]);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glDepthMask(GL_TRUE);
  glStencilMask(0xFF);
  // The colour is packed as A, R, G, B from the top byte: 0xFF336699 gives red 0.2, green 0.4,
  // blue 0.6 and alpha 1.
  glClearColor(float((c.argb >> 16) & 0xFF) / 255.0f, float((c.argb >> 8) & 0xFF) / 255.0f,
               float(c.argb & 0xFF) / 255.0f, float(c.argb >> 24) / 255.0f);
  glClearDepth(c.z);
  glClearStencil(GLint(c.stencil));
  glClear(mask);

  glColorMask(colorMask[0], colorMask[1], colorMask[2], colorMask[3]);
  glDepthMask(depthMask);
  glStencilMask(GLuint(stencilMask));
  glScissor(scissorBox[0], scissorBox[1], scissorBox[2], scissorBox[3]);
  if (!scissorOn) glDisable(GL_SCISSOR_TEST);
}
}  // namespace

// Either queues the clear or runs it at once. A queued one returns true straight away, so a GL
// error from it can show up only in a later call.
bool Clear(Device* d, uint32_t flags, uint32_t argb, float z, uint32_t stencil) {
  GlState* s = d->gl();
  if (!MakeCurrent(s)) return false;
  GLbitfield mask = 0;
  if (flags & kClearTarget) mask |= GL_COLOR_BUFFER_BIT;
  if (flags & kClearZBuffer) mask |= GL_DEPTH_BUFFER_BIT;
  if (flags & kClearStencil) mask |= GL_STENCIL_BUFFER_BIT;
  if (!mask) return true;
  // Counted at the call, even if the clear itself waits in the queue.
  if (flags & kClearStencil) ++s->stencilEpoch;
  {
    const plat::Viewport vp = d->GetViewport();
    GLint fb = 0;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &fb);
    // On a 640x480 back buffer only the viewport 0, 0, 640, 480 counts; one starting at y 60
    // leaves old rows in place.
    const bool whole = GLuint(fb) == s->fbo && vp.x == 0 && vp.y == 0 && vp.width == s->width &&
                       vp.height == s->height;
    // A full clear of colour and depth starts a new signature, since the earlier picture no longer
    // matters. While fresh holds, later clears of the back buffer, partial ones included, are
    // added to it in order.
    if (!s->fresh && whole && (flags & kClearTarget) && (flags & kClearZBuffer)) {
      s->fresh = true;
      s->clearSig.clear();
    }
    GlState::PendingClear c{flags, argb, stencil, z, {}};
    // Taken now because the viewport may change before a queued clear runs. GL reports it in its
    // own row order, which is what glScissor expects.
    glGetIntegerv(GL_VIEWPORT, c.viewport);
    if (s->fresh && GLuint(fb) == s->fbo) {
      // All that shapes the clear goes in, so equal signatures mean equal clears.
      for (uint32_t v : {flags, argb, stencil, vp.x, vp.y, vp.width, vp.height}) AddSig(&s->clearSig, v);
      for (float v : {z, vp.minZ, vp.maxZ}) AddSig(&s->clearSig, v);
      if (FirstDrawReuse()) {
        // Frames of clears alone that nothing shows keep adding to the list.
        if (s->pendingClears.size() >= 16) ApplyPendingClears(s);
        s->pendingClears.push_back(c);
        return true;
      }
    } else {
      // Reached by a clear without a full one before it, or by one aimed at another framebuffer.
      s->fresh = false;
    }
    // Queued clears run first to keep the order in which they were asked for.
    ApplyPendingClears(s);
    ExecuteClear(c);
  }
  return glGetError() == GL_NO_ERROR;
}

// Needs the context current, and puts back the draw framebuffer it found. fresh and clearSig stay
// as they are, so the signature still covers clears that have already run.
void ApplyPendingClears(GlState* s) {
  if (!s || s->pendingClears.empty()) return;
  GLint fb = 0;
  glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &fb);
  if (GLuint(fb) != s->fbo) glBindFramebuffer(GL_DRAW_FRAMEBUFFER, s->fbo);
  for (const GlState::PendingClear& c : s->pendingClears) ExecuteClear(c);
  s->pendingClears.clear();
  if (GLuint(fb) != s->fbo) glBindFramebuffer(GL_DRAW_FRAMEBUFFER, GLuint(fb));
}

bool BeginScene(Device* d) { return MakeCurrent(d->gl()); }

// Ids count up from 1 and are not handed out twice, so a new object at a released one's address
// still differs in a signature. 0 stays free to mean none, as Effect::BeginPass uses it.
uint64_t NextContentId() {
  static uint64_t next = 0;  // GL work is on the main thread only
  return ++next;
}

namespace {
// Copies colour, depth and stencil between two framebuffers of the back
// buffer's size.
void CopyWhole(GlState* s, GLuint from, GLuint to) {
  const GLboolean scissor = glIsEnabled(GL_SCISSOR_TEST);
  // A blit is cut by the scissor box of the draw side, and a part copy would mix two pictures.
  glDisable(GL_SCISSOR_TEST);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, from);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, to);
  glBlitFramebuffer(0, 0, GLint(s->width), GLint(s->height), 0, 0, GLint(s->width), GLint(s->height),
                    GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT, GL_NEAREST);
  // Both bindings end on the back buffer, whatever was bound before.
  glBindFramebuffer(GL_FRAMEBUFFER, s->fbo);
  if (scissor) glEnable(GL_SCISSOR_TEST);
}
}  // namespace

// Expects the context to be current. True means the back buffer already holds the finished
// picture, so the caller can leave out the draw; false changes nothing, and queued clears still
// wait.
bool ReuseFirstDraw(Device* d, const std::vector<uint8_t>& sig) {
  GlState* s = d->gl();
  if (!s->saved || sig != s->savedSig) return false;
  // The copy replaces colour, depth and stencil whole: the clears it
  // stands for need not be done.
  s->pendingClears.clear();
  CopyWhole(s, s->reuseFbo, s->fbo);
  ++s->reused;
  return true;
}

// Call it right after the first draw, before anything else touches the back buffer. A copy is made
// only when a signature comes twice running: for A, B, B it happens at the second B. Pictures that
// change each frame thus never pay for one.
void KeepFirstDraw(Device* d, const std::vector<uint8_t>& sig) {
  GlState* s = d->gl();
  const bool repeat = sig == s->lastSig;
  s->lastSig = sig;
  if (!repeat || (s->saved && sig == s->savedSig)) return;
  // The second framebuffer is made at the first repeat, so a device that never repeats a picture
  // does not spend the memory.
  if (!s->reuseFbo) {
    glGenTextures(1, &s->reuseColor);
    glBindTexture(GL_TEXTURE_2D, s->reuseColor);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, GLsizei(s->width), GLsizei(s->height), 0, GL_BGRA, GL_UNSIGNED_BYTE,
                 nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glBindTexture(GL_TEXTURE_2D, 0);
    glGenRenderbuffers(1, &s->reuseDepth);
    glBindRenderbuffer(GL_RENDERBUFFER, s->reuseDepth);
    // Depth and stencil can only be blitted between equal formats, so this must match the back
    // buffer's.
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, GLsizei(s->width), GLsizei(s->height));
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    glGenFramebuffers(1, &s->reuseFbo);
    glBindFramebuffer(GL_FRAMEBUFFER, s->reuseFbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, s->reuseColor, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, s->reuseDepth);
    const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glBindFramebuffer(GL_FRAMEBUFFER, s->fbo);
    if (!complete) {
      glDeleteFramebuffers(1, &s->reuseFbo);
      glDeleteTextures(1, &s->reuseColor);
      glDeleteRenderbuffers(1, &s->reuseDepth);
      // Zeroed names make the next repeat try again, and saved is still false, so nothing is
      // reused meanwhile.
      s->reuseFbo = s->reuseColor = s->reuseDepth = 0;
      return;
    }
  }
  CopyWhole(s, s->fbo, s->reuseFbo);
  // Noted after the copy, so that signature and picture belong together.
  s->savedSig = sig;
  s->saved = true;
}

bool EndScene(Device* d) {
  if (!MakeCurrent(d->gl())) return false;
  // Hands the commands to the driver without waiting for them to finish.
  glFlush();
  return true;
}

// A null src means the whole back buffer and a null dst the whole window. The GL state changed on
// the way is put back after the swap.
bool Present(Device* d, const Rect* src, const Rect* dst) {
  GlState* s = d->gl();
  if (!MakeCurrent(s)) return false;
  ApplyPendingClears(s);
  if (!s->window) return true;  // the window is gone; nothing to show

  int dw = 0, dh = 0;
  // This is the size in pixels, which can exceed the window's nominal size on high-density
  // displays.
  SDL_GL_GetDrawableSize(s->window, &dw, &dh);
  Rect from = src ? *src : Rect{0, 0, int32_t(s->width), int32_t(s->height)};
  Rect to = dst ? *dst : Rect{0, 0, dw, dh};
  // The source is held inside the back buffer. The destination may reach past the window, where GL
  // clips it.
  from.left = std::clamp(from.left, 0, int32_t(s->width));
  from.right = std::clamp(from.right, 0, int32_t(s->width));
  from.top = std::clamp(from.top, 0, int32_t(s->height));
  from.bottom = std::clamp(from.bottom, 0, int32_t(s->height));

  GLboolean scissorOn = glIsEnabled(GL_SCISSOR_TEST);
  GLint scissorBox[4];
  glGetIntegerv(GL_SCISSOR_BOX, scissorBox);
  GLboolean colorMask[4];
  glGetBooleanv(GL_COLOR_WRITEMASK, colorMask);
  GLint drawFbo = 0, readFbo = 0;
  glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &drawFbo);
  glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &readFbo);

  // The clears and the blit must reach the whole window, so a scissor left by drawing is turned
  // off.
  glDisable(GL_SCISSOR_TEST);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
  glViewport(0, 0, dw, dh);
  // Letterbox bands (and anything outside dst) are black. Only they are
  // cleared: the blit writes every pixel of dst.
  glClearColor(0, 0, 0, 1);
  const bool blit = from.right > from.left && from.bottom > from.top && to.right > to.left &&
                    to.bottom > to.top;
  // With an empty source or destination there is nothing to copy, and the whole window turns
  // black.
  if (!blit) {
    glClear(GL_COLOR_BUFFER_BIT);
  } else {
    const int32_t l = std::clamp(to.left, 0, dw), r = std::clamp(to.right, 0, dw);
    const int32_t t = std::clamp(to.top, 0, dh), b = std::clamp(to.bottom, 0, dh);
    // Top, bottom, left, right. In an 800x600 window with dst 0, 75, 800, 525 the first two are 75
    // rows high and the side bands have no width, so they are skipped.
    const Rect bands[4] = {{0, 0, dw, t}, {0, b, dw, dh}, {0, t, l, b}, {r, t, dw, b}};
    bool scissor = false;
    for (const Rect& band : bands) {
      if (band.right <= band.left || band.bottom <= band.top) continue;
      GLint x0, y0, x1, y1;
      // The top band of that example, rows 0 to 75 from the top, becomes GL rows 525 to 600.
      ToGl(band, dh, &x0, &y0, &x1, &y1);
      if (!scissor) glEnable(GL_SCISSOR_TEST);
      scissor = true;
      glScissor(x0, y0, x1 - x0, y1 - y0);
      glClear(GL_COLOR_BUFFER_BIT);
    }
    if (scissor) glDisable(GL_SCISSOR_TEST);
  }
  if (blit) {
    GLint dx0, dy0, dx1, dy1;
    ToGl(to, dh, &dx0, &dy0, &dx1, &dy1);
    // Equal sizes need no filtering; only a scaled picture is smoothed.
    const bool same = from.right - from.left == to.right - to.left && from.bottom - from.top == to.bottom - to.top;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, s->fbo);
    // Bottom edge to bottom edge: unscaled, a copy of memory.
    glBlitFramebuffer(from.left, BackBufferRow(s, from.bottom), from.right, BackBufferRow(s, from.top), dx0, dy0, dx1,
                      dy1, GL_COLOR_BUFFER_BIT, same ? GL_NEAREST : GL_LINEAR);
  }
  SDL_GL_SwapWindow(s->window);

  glBindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(readFbo));
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, GLuint(drawFbo));
  glColorMask(colorMask[0], colorMask[1], colorMask[2], colorMask[3]);
  glScissor(scissorBox[0], scissorBox[1], scissorBox[2], scissorBox[3]);
  if (scissorOn) glEnable(GL_SCISSOR_TEST);
  // Undoes the window-sized glViewport above.
  SetViewport(d, d->GetViewport());
  return glGetError() == GL_NO_ERROR;
}

bool SetViewport(Device* d, const plat::Viewport& vp) {
  GlState* s = d->gl();
  if (!MakeCurrent(s)) return false;
  // glViewport wants the lowest row. Which edge that is depends on the way the rows run: for y 0
  // and height 100 of 480 it is the bottom edge, at 380, when they run up and the top edge, at 0,
  // when they run down.
  glViewport(GLint(vp.x), std::min(BackBufferRow(s, int32_t(vp.y)), BackBufferRow(s, int32_t(vp.y + vp.height))),
             GLsizei(vp.width), GLsizei(vp.height));
  glDepthRange(vp.minZ, vp.maxZ);
  return true;
}

// Gives the picture with its top row first. argb is changed only when the read succeeds. The read
// waits for the drawing to finish, so it is slow.
bool ReadBackBuffer(Device* d, std::vector<uint32_t>& argb) {
  GlState* s = d->gl();
  if (!MakeCurrent(s)) return false;
  ApplyPendingClears(s);
  size_t w = s->width, h = s->height;
  std::vector<uint32_t> rows(w * h);
  GLint readFbo = 0, packAlign = 4;
  glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &readFbo);
  glGetIntegerv(GL_PACK_ALIGNMENT, &packAlign);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, s->fbo);
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  // BGRA with the reversed packed type is A8R8G8B8 in a little-endian u32.
  glReadPixels(0, 0, GLsizei(w), GLsizei(h), GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, rows.data());
  glPixelStorei(GL_PACK_ALIGNMENT, packAlign);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(readFbo));
  if (glGetError() != GL_NO_ERROR) return false;
  argb.resize(w * h);
  for (size_t y = 0; y < h; ++y) {
    // Where rows run up, output row 0 of a 480-row picture comes from row 479; with rowsDown they
    // are already in order.
    std::copy_n(rows.data() + (s->rowsDown ? y : h - 1 - y) * w, w, argb.data() + y * w);
  }
  return true;
}

uint32_t AvailableTextureMem(const Device* d) {
  GlState* s = d->gl();
  if (!MakeCurrent(s)) return 0;
  // The ATI query fills four values and the NVX one only the first, so room for four is needed.
  // The first is the free amount in kilobytes in both cases.
  GLint kb[4] = {0, 0, 0, 0};
  if (epoxy_has_gl_extension("GL_NVX_gpu_memory_info")) {
    glGetIntegerv(GL_GPU_MEMORY_INFO_CURRENT_AVAILABLE_VIDMEM_NVX, kb);
  } else if (epoxy_has_gl_extension("GL_ATI_meminfo")) {
    glGetIntegerv(GL_TEXTURE_FREE_MEMORY_ATI, kb);
  } else {
    return 0;  // no way to ask (llvmpipe): the figure is unknown
  }
  // Multiplied in 64 bits: 8388608 kB, or 8 GB, would overflow 32 bits and is reported as the
  // largest 32-bit value instead.
  uint64_t bytes = uint64_t(std::max<GLint>(kb[0], 0)) * 1024u;
  return bytes > 0xFFFFFFFFu ? 0xFFFFFFFFu : uint32_t(bytes);
}

}  // namespace gl
}  // namespace gpu
