/*
 * Implements the device core on two backends: work is either passed on to the OpenGL functions or
 * answered from plain memory by the recorder. Clear, scene and present calls share one path: log
 * when recording, check for an injected failure, then act. Resources register with their device
 * and either side can end the link, so whichever goes first leaves no stale pointer in the other.
 * Device creation consults a process-wide default backend and a set of attempts told to fail.
 */
#include "platform/gpu.h"

#include <atomic>
#include <cstdio>
#include <mutex>

#include "platform/gpu_gl.h"

namespace gpu {
namespace {
std::atomic<Backend> g_defaultBackend{Backend::OpenGL};
std::mutex g_failMu;
std::set<int> g_createFailures;

std::string Hex(uint32_t v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%08x", v);
  return buf;
}
}  // namespace

Device::Device(Backend backend) : backend_(backend) {}
namespace {
std::mutex g_hookMu;
std::vector<void (*)(const Device*)> g_goneHooks;
}  // namespace

// Registering the same hook again has no effect, so it runs once per destroyed device.
void AddDeviceGoneHook(void (*hook)(const Device*)) {
  std::lock_guard<std::mutex> lock(g_hookMu);
  for (auto* h : g_goneHooks)
    if (h == hook) return;
  g_goneHooks.push_back(hook);
}

Device::~Device() {
  std::vector<void (*)(const Device*)> hooks;
  {
    std::lock_guard<std::mutex> lock(g_hookMu);
    // The hooks run from a copy with the lock released, so one that calls AddDeviceGoneHook does
    // not deadlock.
    hooks = g_goneHooks;
  }
  for (auto* h : hooks) h(this);
  // Resources still alive (their owners release them later) lose their GL
  // objects now, while the context exists, and forget the device.
  std::unordered_set<Resource*> left;
  {
    std::lock_guard<std::mutex> lock(resourcesMu_);
    left.swap(resources_);
  }
  if (!left.empty()) {
    gl::ScopedCurrent current(gl_);
    for (Resource* r : left) {
      r->FreeGl(current.Current());
      r->device_ = nullptr;
    }
  }
  if (gl_) gl::DestroyState(gl_);
  gl_ = nullptr;
}

bool Device::MakeCurrent() { return gl_ && gl::MakeCurrent(gl_); }

size_t Device::ResourceCount() const {
  std::lock_guard<std::mutex> lock(resourcesMu_);
  return resources_.size();
}

Resource::Resource(Device* d) : device_(d) {
  // A resource made without a device is never listed, and Detach then does nothing.
  if (!device_) return;
  std::lock_guard<std::mutex> lock(device_->resourcesMu_);
  device_->resources_.insert(this);
}

Resource::~Resource() { Detach(); }

// A second call returns at once because device_ is null by then, so the base destructor can repeat
// what a derived one did. Left to the base destructor alone, FreeGl would resolve to the empty
// base version.
void Resource::Detach() {
  if (!device_) return;
  {
    std::lock_guard<std::mutex> lock(device_->resourcesMu_);
    device_->resources_.erase(this);
  }
  {
    gl::ScopedCurrent current(device_->gl());
    FreeGl(current.Current());
  }
  device_ = nullptr;
}

void Device::Record(std::string line) {
  if (Recording()) calls_.push_back(std::move(line));
}

bool Device::Clear(uint32_t flags, uint32_t argb, float z, uint32_t stencil) {
  if (Recording()) Record("Clear " + std::to_string(flags) + " " + Hex(argb) + " " + std::to_string(z) + " " +
         std::to_string(stencil));
  if (ShouldFail("Clear")) return false;
  if (backend_ == Backend::Recorder) {
    // Other flags leave the recorder's pixels alone; it keeps no depth or stencil.
    if (flags & kClearTarget) recorderPixels.assign(size_t(bbWidth_) * bbHeight_, argb);
    return true;
  }
  return gl::Clear(this, flags, argb, z, stencil);
}

bool Device::BeginScene() {
  if (Recording()) Record("BeginScene");
  // The call is logged even when it fails, and a nested BeginScene fails without ending the open
  // scene.
  if (ShouldFail("BeginScene") || inScene_) return false;
  inScene_ = true;
  return backend_ == Backend::Recorder ? true : gl::BeginScene(this);
}

bool Device::EndScene() {
  if (Recording()) Record("EndScene");
  if (ShouldFail("EndScene") || !inScene_) return false;
  inScene_ = false;
  return backend_ == Backend::Recorder ? true : gl::EndScene(this);
}

bool Device::Present(const Rect* src, const Rect* dst) {
  if (Recording()) {
    std::string line = "Present";
    if (src) line += " src " + std::to_string(src->left) + "," + std::to_string(src->top) + "," +
                   std::to_string(src->right) + "," + std::to_string(src->bottom);
  if (dst) line += " dst " + std::to_string(dst->left) + "," + std::to_string(dst->top) + "," +
                   std::to_string(dst->right) + "," + std::to_string(dst->bottom);
    Record(line);
  }
  if (ShouldFail("Present")) return false;
  return backend_ == Backend::Recorder ? true : gl::Present(this, src, dst);
}

bool Device::SetViewport(const plat::Viewport& vp) {
  if (Recording()) Record("SetViewport " + std::to_string(vp.x) + " " + std::to_string(vp.y) + " " +
         std::to_string(vp.width) + " " + std::to_string(vp.height));
  // Stored before the backend runs, so GetViewport reports vp even if the GL call fails.
  viewport_ = vp;
  return backend_ == Backend::Recorder ? true : gl::SetViewport(this, vp);
}

bool Device::ReadBackBuffer(std::vector<uint32_t>& argb) {
  if (backend_ == Backend::Recorder) {
    argb = recorderPixels;
    // Pads with zeros or cuts, should the back buffer size have changed since the pixels were last
    // filled.
    argb.resize(size_t(bbWidth_) * bbHeight_, 0);
    return true;
  }
  return gl::ReadBackBuffer(this, argb);
}

uint32_t Device::AvailableTextureMem() const {
  return backend_ == Backend::Recorder ? 256u << 20 : gl::AvailableTextureMem(this);
}

void SetDefaultBackend(Backend backend) { g_defaultBackend.store(backend); }
Backend GetDefaultBackend() { return g_defaultBackend.load(); }

void SetCreateFailures(std::set<int> attempts) {
  std::lock_guard<std::mutex> lock(g_failMu);
  g_createFailures = std::move(attempts);
}

Device* CreateDevice(const PresentParams& pp, int attempt) {
  {
    std::lock_guard<std::mutex> lock(g_failMu);
    // Checked before the backend is chosen, so it applies to both: with {0} set, attempt 0 gives
    // null and attempt 1 goes on.
    if (g_createFailures.count(attempt)) return nullptr;
  }
  if (attempt < 0 || attempt > 1) return nullptr;
  if (g_defaultBackend.load() == Backend::Recorder) {
    auto* d = new Device(Backend::Recorder);
    d->SetBackBufferSize(pp.backBufferWidth, pp.backBufferHeight);
    d->SetViewport({0, 0, pp.backBufferWidth, pp.backBufferHeight, 0.0f, 1.0f});
    // SetViewport has just logged a line; dropping it lets the caller's log start empty.
    d->ClearCalls();
    d->recorderPixels.assign(size_t(pp.backBufferWidth) * pp.backBufferHeight, 0);
    return d;
  }
  return gl::CreateDevice(pp, attempt);
}

void DestroyDevice(Device* device) { delete device; }

}  // namespace gpu
