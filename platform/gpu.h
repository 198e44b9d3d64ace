// Our stand-in for the Direct3D 9 device: the core every drawing service
// builds on. Two backends: OpenGL 3.3 core (SDL2 + libepoxy; Mesa llvmpipe
// without a GPU) and a recorder that logs calls and can fail any step.
// Further services (textures, sprite batch, vertex buffers, effect) live in
// their own gpu_*.h files and take a Device*.
#pragma once
#include <cstdint>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "platform/math.h"

namespace plat {
class Window;
}

namespace gpu {

enum class Backend { OpenGL, Recorder };

struct Rect {
  int32_t left = 0, top = 0, right = 0, bottom = 0;
};

// The present-parameter block (D3DPRESENT_PARAMETERS' role).
struct PresentParams {
  uint32_t backBufferWidth = 0, backBufferHeight = 0;
  bool windowed = true;
  uint32_t refreshRate = 0;    // full screen only
  plat::Window* window = nullptr;
  bool vsync = true;           // presentation interval one
};

struct Caps {
  uint32_t pixelShaderMajor = 3, pixelShaderMinor = 0;
  uint32_t maxTextureSize = 4096;
};

enum ClearFlags : uint32_t { kClearTarget = 1, kClearZBuffer = 2, kClearStencil = 4 };

struct GlState;  // backend internals, platform/gpu_gl.h

class Device;

// Anything made on a device that holds GL objects: textures, vertex buffers
// and declarations, sprite batches, effects. The device keeps a list of
// them. Released first, a resource frees its GL objects with its device's
// context current; when the device goes first, the device frees them while
// its context still exists and detaches the resource (GetDevice() is then
// null and a later release frees only the C++ object).
class Resource {
 public:
  Resource(const Resource&) = delete;
  Resource& operator=(const Resource&) = delete;
  // Null once the device has been destroyed.
  Device* GetDevice() const { return device_; }

 protected:
  explicit Resource(Device* d);
  virtual ~Resource();
  // Lets go of the GL objects (names 0 afterwards). They are deleted only
  // when `current` says the device's context is current: in any other
  // context the same names are another device's objects.
  virtual void FreeGl(bool current) {}
  // Frees the GL objects and leaves the device's list. The destructor of
  // every derived class calls it first, while FreeGl is still its own.
  void Detach();

  Device* device_;

 private:
  friend class Device;
};

class Device {
 public:
  explicit Device(Backend backend);
  ~Device();
  Device(const Device&) = delete;
  Device& operator=(const Device&) = delete;

  Backend backend() const { return backend_; }

  bool Clear(uint32_t flags, uint32_t argb, float z, uint32_t stencil);
  bool BeginScene();
  bool EndScene();
  // Copies src of the back buffer into dst of the window (null = whole);
  // the back buffer survives (copy swap effect).
  bool Present(const Rect* src, const Rect* dst);
  plat::Viewport GetViewport() const { return viewport_; }
  bool SetViewport(const plat::Viewport& vp);
  Caps GetCaps() const { return caps_; }
  uint32_t BackBufferWidth() const { return bbWidth_; }
  uint32_t BackBufferHeight() const { return bbHeight_; }
  // Back buffer as A8R8G8B8, top row first (GL tests and capture checks).
  bool ReadBackBuffer(std::vector<uint32_t>& argb);
  uint32_t AvailableTextureMem() const;

  // Recorder: every call appends one line ("Clear 3 ff000000 1 0"). Callers
  // build the line only when Recording(): the GL path formats no text.
  bool Recording() const { return backend_ == Backend::Recorder; }
  void Record(std::string line);
  const std::vector<std::string>& Calls() const { return calls_; }
  void ClearCalls() { calls_.clear(); }
  // Test injection: a step named here fails (both backends).
  void FailStep(std::string step) { failSteps_.insert(std::move(step)); }
  void ClearFailures() { failSteps_.clear(); }
  bool ShouldFail(std::string_view step) const {
    return !failSteps_.empty() && failSteps_.find(step) != failSteps_.end();
  }

  // Used by the backend implementations.
  GlState* gl() const { return gl_; }
  void SetGl(GlState* gl) { gl_ = gl; }
  void SetBackBufferSize(uint32_t w, uint32_t h) { bbWidth_ = w; bbHeight_ = h; }
  void SetCaps(const Caps& caps) { caps_ = caps; }
  bool inScene() const { return inScene_; }
  // Makes the GL context current on this thread; false on the recorder.
  bool MakeCurrent();
  // How many resources made on this device are alive (tests).
  size_t ResourceCount() const;

  // Recorder back buffer (A8R8G8B8), so tests can read what Clear left.
  std::vector<uint32_t> recorderPixels;

 private:
  Backend backend_;
  GlState* gl_ = nullptr;
  plat::Viewport viewport_;
  Caps caps_;
  uint32_t bbWidth_ = 0, bbHeight_ = 0;
  bool inScene_ = false;
  std::vector<std::string> calls_;
  std::set<std::string, std::less<>> failSteps_;
  friend class Resource;
  mutable std::mutex resourcesMu_;
  std::unordered_set<Resource*> resources_;
};

// Which backend device creation uses by default (tests pick Recorder).
void SetDefaultBackend(Backend backend);
Backend GetDefaultBackend();

// One creation attempt. attempt 0: hardware-accelerated GL 3.3 core;
// 1: the same without the acceleration requirement (llvmpipe); 2: none (the
// reference device does not exist here). The recorder backend succeeds on
// attempt 0 unless the step "CreateDevice<attempt>" is set to fail via
// SetCreateFailures. Null on failure.
Device* CreateDevice(const PresentParams& pp, int attempt);
// What is still made on the device loses its GL objects and its device
// (Resource); the context current before stays current.
void DestroyDevice(Device* device);
// Test hook: attempts listed here fail.
void SetCreateFailures(std::set<int> attempts);

}  // namespace gpu
