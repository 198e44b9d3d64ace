/*
 * Plays PCM by mixing ring buffers into one 44.1 kHz stereo stream. Callers fill a staging copy
 * between Lock and Unlock; the mixer reads the ring, resamples it and adds it to a float scratch
 * area that is clamped to 16 bits. With the SDL backend the mixing runs on SDL's audio thread, so
 * rings, positions and the buffer list share the device's mutex, while volume, pan and the
 * published play cursor are atomics. SetPrimaryFormat has to succeed before that backend is heard,
 * and buffers must be destroyed before their device.
 */
#include "platform/audio.h"

#include <SDL.h>
#include <dlfcn.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "platform/msgbox.h"
#include "platform/text.h"

namespace plat {

// -600 gives 10^(-0.3), about 0.501, so six decibels halve the amplitude. Both ends are cut off
// first: a positive value can't amplify, and -10000 is true silence rather than a tiny gain.
float GainFromMillibels(int32_t mb) {
  if (mb <= kVolumeMin) return 0.0f;
  if (mb >= 0) return 1.0f;
  return static_cast<float>(std::pow(10.0, mb / 2000.0));
}

void LowerCurrentThreadPriority() {
  // On Linux a nice value set by thread id applies to that thread alone.
  setpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)), 19);
}

// ---------------------------------------------------------------- buffer

AudioBuffer::AudioBuffer(AudioDevice* device, const AudioFormat& format, uint32_t bytes)
    : device_(device),
      format_(format),
      bytes_(bytes),
      frames_(bytes / format.BlockAlign()),
      ring_(bytes / 2, 0),
      staging_(bytes, 0) {}

// The device holds a raw pointer to this buffer. Taking its lock keeps Mix from walking the list
// while the entry leaves it.
AudioBuffer::~AudioBuffer() {
  std::lock_guard<std::mutex> g(device_->lock_);
  auto& list = device_->buffers_;
  list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

bool AudioBuffer::Lock(uint32_t offset, uint32_t bytes, void** p1, uint32_t* n1, void** p2,
                       uint32_t* n2) {
  if (!p1 || !n1 || locked_ || bytes == 0 || bytes > bytes_ || offset >= bytes_) return false;
  // In a 1000 byte ring, offset 800 with 400 bytes gives first = 200 up to the end and second =
  // 200 from the start.
  uint32_t first = std::min(bytes, bytes_ - offset);
  uint32_t second = bytes - first;
  {
    // Hand out what the ring holds now, as a locked region would show it.
    std::lock_guard<std::mutex> g(device_->lock_);
    const auto* ring = reinterpret_cast<const uint8_t*>(ring_.data());
    std::memcpy(staging_.data() + offset, ring + offset, first);
    if (second) std::memcpy(staging_.data(), ring, second);
  }
  *p1 = staging_.data() + offset;
  *n1 = first;
  if (p2) *p2 = second ? staging_.data() : nullptr;
  if (n2) *n2 = second;
  // A wrapped region needs both second-part pointers. The refusal comes before locked_ is set, so
  // the caller can lock again without an Unlock.
  if (second && (!p2 || !n2)) return false;
  locked_ = true;
  lock_offset_ = offset;
  lock_bytes_ = bytes;
  return true;
}

bool AudioBuffer::Unlock() {
  if (!locked_) return false;
  // Splits the region just as Lock did. The whole region is copied back, so bytes the caller left
  // alone return as they were at Lock time, which matters if the ring was being played meanwhile.
  uint32_t first = std::min(lock_bytes_, bytes_ - lock_offset_);
  uint32_t second = lock_bytes_ - first;
  std::lock_guard<std::mutex> g(device_->lock_);
  auto* ring = reinterpret_cast<uint8_t*>(ring_.data());
  std::memcpy(ring + lock_offset_, staging_.data() + lock_offset_, first);
  if (second) std::memcpy(ring, staging_.data(), second);
  locked_ = false;
  return true;
}

// Leaves pos_ alone: after Stop it resumes there, and after a one-shot has run out it starts at
// frame 0, where MixInto put it.
bool AudioBuffer::Play(bool looping) {
  std::lock_guard<std::mutex> g(device_->lock_);
  looping_ = looping;
  playing_.store(true, std::memory_order_release);
  return true;
}

void AudioBuffer::Stop() {
  std::lock_guard<std::mutex> g(device_->lock_);
  playing_.store(false, std::memory_order_release);
}

bool AudioBuffer::GetCurrentPosition(uint32_t* play, uint32_t* write) const {
  uint32_t p = play_bytes_.load(std::memory_order_acquire);
  if (play) *play = p;
  // One frame ahead, wrapped: with the play cursor on the last frame the write cursor is 0.
  if (write) *write = (p + format_.BlockAlign()) % bytes_;
  return true;
}

void AudioBuffer::SetCurrentPosition(uint32_t bytes) {
  std::lock_guard<std::mutex> g(device_->lock_);
  // Offsets past the end wrap, and a partial frame is dropped: with 4 byte frames, byte 10 becomes
  // frame 2 and the cursor reads 8.
  uint32_t frame = (bytes % bytes_) / format_.BlockAlign();
  pos_ = static_cast<uint64_t>(frame) << 32;
  play_bytes_.store(frame * format_.BlockAlign(), std::memory_order_release);
}

void AudioBuffer::SetVolume(int32_t mb) {
  volume_.store(std::clamp(mb, kVolumeMin, kVolumeMax), std::memory_order_relaxed);
}

void AudioBuffer::SetPan(int32_t pan) {
  pan_.store(std::clamp(pan, kPanLeft, kPanRight), std::memory_order_relaxed);
}

void AudioBuffer::MixInto(float* out, uint32_t frames, uint32_t out_rate) {
  if (!playing_.load(std::memory_order_relaxed) || frames_ == 0) return;
  const float gain = GainFromMillibels(volume_.load(std::memory_order_relaxed));
  const int32_t pan = pan_.load(std::memory_order_relaxed);
  // Pan attenuates the far side only, as hundredths of a decibel.
  const float gl = gain * (pan > 0 ? GainFromMillibels(-pan) : 1.0f) / 32768.0f;
  // With pan -600 the right side gets a further factor of about 0.501 and the left stays at full
  // gain. Dividing by 32768 brings 16-bit samples into the -1 to 1 range that Mix clamps to.
  const float gr = gain * (pan < 0 ? GainFromMillibels(pan) : 1.0f) / 32768.0f;
  // Source frames per output frame in 32.32 fixed point: a 22050 Hz buffer advances by 0.5, so
  // each of its frames spans two output frames.
  const uint64_t step = (static_cast<uint64_t>(format_.rate) << 32) / out_rate;
  const uint64_t end = static_cast<uint64_t>(frames_) << 32;
  const bool stereo = format_.channels == 2;
  const int16_t* ring = ring_.data();
  uint64_t pos = pos_;
  for (uint32_t i = 0; i < frames; ++i) {
    uint32_t f0 = static_cast<uint32_t>(pos >> 32);
    uint32_t f1 = f0 + 1;
    // The last frame blends into the first when looping, which avoids a click at the seam; a
    // one-shot holds its last frame instead.
    if (f1 >= frames_) f1 = looping_ ? 0 : f0;
    float t = static_cast<float>(pos & 0xFFFFFFFFu) * (1.0f / 4294967296.0f);
    float l, r;
    if (stereo) {
      float a = ring[f0 * 2], b = ring[f1 * 2];
      float c = ring[f0 * 2 + 1], d = ring[f1 * 2 + 1];
      l = a + (b - a) * t;
      r = c + (d - c) * t;
    } else {
      float a = ring[f0], b = ring[f1];
      l = r = a + (b - a) * t;
    }
    // A silent buffer adds nothing but still advances below, so code that follows the play cursor
    // keeps working at zero volume.
    if (gain > 0.0f) {
      out[i * 2] += l * gl;
      out[i * 2 + 1] += r * gr;
    }
    pos += step;
    if (pos >= end) {
      if (!looping_) {
        // A one-shot that runs out rewinds, so the next Play starts from the beginning; the rest
        // of the output stays as the other buffers left it.
        pos = 0;
        playing_.store(false, std::memory_order_release);
        break;
      }
      pos -= end;
    }
  }
  pos_ = pos;
  play_bytes_.store(static_cast<uint32_t>(pos >> 32) * format_.BlockAlign(),
                    std::memory_order_release);
}

// ---------------------------------------------------------------- device

namespace {

void QuietAlsaError(const char*, int, const char*, int, const char*, ...) {}

// alsa-lib prints every configuration step that fails (eight lines for a
// machine without a sound card) before SDL gets its error back; the one line
// the game says is enough. SDL loads the library itself when it tries ALSA:
// it is loaded here first, and kept, so the handler set on it is the one
// SDL's copy uses. Without the library there is nothing to quieten.
void QuietenAlsa() {
  static const bool done = [] {
    void* lib = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
    // The handle is kept open on purpose, since closing it could unload the library along with the
    // handler set on it.
    if (!lib) return false;
    using SetHandler = int (*)(void (*)(const char*, int, const char*, int, const char*, ...));
    auto set = reinterpret_cast<SetHandler>(dlsym(lib, "snd_lib_error_set_handler"));
    if (set) set(&QuietAlsaError);
    return true;
  }();
  (void)done;
}

}  // namespace

AudioDevice::AudioDevice(AudioBackend backend) : backend_(backend) {}

AudioDevice::~AudioDevice() { Close(); }

bool AudioDevice::SetPrimaryFormat(const AudioFormat& format) {
  // Checked before open_, so a wrong format is refused even on an open device.
  if (format.channels != 2 || format.rate != kOutputRate || format.bits != 16) return false;
  if (open_) return true;
  if (backend_ == AudioBackend::Fake) {
    open_ = true;
    return true;
  }
  std::string why;
  if (!OpenSdl(&why)) {
    // No output to open (no sound card, no sound server): the game still
    // plays, silently, through SDL's dummy output, whose clock moves every
    // buffer's cursor as a real device would.
    SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, "dummy", SDL_HINT_OVERRIDE);
    std::string dummyWhy;
    bool silent = OpenSdl(&dummyWhy);
    // The override must not outlive this attempt, or later audio starts would get the dummy driver
    // too.
    SDL_ResetHint(SDL_HINT_AUDIODRIVER);
    if (!silent) {
      // Reports why the real output failed, not why the dummy did.
      SetFailureCause(why);
      return false;
    }
    DebugOutput(why + ": no sound device, the game plays silently");
  }
  open_ = true;
  SDL_PauseAudioDevice(sdl_device_, 0);
  return true;
}

bool AudioDevice::OpenSdl(std::string* why) {
  if (!SDL_WasInit(SDL_INIT_AUDIO)) {
    QuietenAlsa();
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
      *why = "audio: " + Utf8ToCp932(SDL_GetError());
      return false;
    }
    // Set only when the subsystem was started here, so Close doesn't shut down audio that other
    // code started.
    sdl_inited_ = true;
  }
  SDL_AudioSpec want{};
  want.freq = static_cast<int>(kOutputRate);
  want.format = AUDIO_S16SYS;
  want.channels = 2;
  want.samples = 1024;
  want.callback = &AudioDevice::SdlCallback;
  want.userdata = this;
  SDL_AudioSpec have{};
  // No changes allowed: SDL converts to whatever the hardware wants.
  sdl_device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (sdl_device_ == 0) {
    *why = "audio: " + Utf8ToCp932(SDL_GetError());
    // Stopping the subsystem lets the retry in SetPrimaryFormat start it afresh with the dummy
    // driver; left running, it would keep the driver it has.
    if (sdl_inited_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    sdl_inited_ = false;
    return false;
  }
  return true;
}

void AudioDevice::Close() {
  if (sdl_device_ != 0) {
    // Returns after SDL's audio thread has ended.
    SDL_CloseAudioDevice(sdl_device_);
    sdl_device_ = 0;
  }
  if (sdl_inited_) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    sdl_inited_ = false;
  }
  open_ = false;
}

std::unique_ptr<AudioBuffer> AudioDevice::CreateBuffer(const AudioFormat& format, uint32_t bytes) {
  if (fail_next_create_) {
    fail_next_create_ = false;
    return nullptr;
  }
  if (format.channels < 1 || format.channels > 2 || format.bits != 16) return nullptr;
  if (format.rate < 8000 || format.rate > 192000) return nullptr;
  if (bytes == 0 || bytes % format.BlockAlign() != 0 || bytes > (64u << 20)) return nullptr;
  // The constructor is private, so make_unique can't reach it. The caller owns the buffer; the
  // list below only borrows it.
  std::unique_ptr<AudioBuffer> buf(new AudioBuffer(this, format, bytes));
  std::lock_guard<std::mutex> g(lock_);
  buffers_.push_back(buf.get());
  return buf;
}

int AudioDevice::BufferCount() {
  std::lock_guard<std::mutex> g(lock_);
  return static_cast<int>(buffers_.size());
}

void AudioDevice::Mix(int16_t* out, uint32_t frames) {
  std::lock_guard<std::mutex> g(lock_);
  // Summing in floats lets loud buffers exceed full scale before the clamp: 0.8 + 0.8 becomes 1.0
  // and is written as 32767 instead of wrapping round.
  scratch_.assign(static_cast<size_t>(frames) * 2, 0.0f);
  for (AudioBuffer* b : buffers_) b->MixInto(scratch_.data(), frames, kOutputRate);
  for (size_t i = 0; i < scratch_.size(); ++i) {
    float v = std::clamp(scratch_[i], -1.0f, 1.0f) * 32767.0f;
    out[i] = static_cast<int16_t>(std::lrint(v));
  }
}

void AudioDevice::SdlCallback(void* user, uint8_t* stream, int len) {
  auto* self = static_cast<AudioDevice*>(user);
  // One output frame is 4 bytes, two channels of 16 bits, so 4096 bytes ask for 1024 frames.
  self->Mix(reinterpret_cast<int16_t*>(stream), static_cast<uint32_t>(len) / 4);
}

}  // namespace plat
