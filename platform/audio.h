// Sound output: one 44.1 kHz stereo 16-bit primary output and streaming
// buffers of any rate and 1-2 channels that are mixed into it. The SDL
// backend mixes in SDL's audio callback; the fake backend mixes only when a
// test calls Mix, and a test may also move a buffer's play cursor itself.
#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace plat {

struct AudioFormat {
  uint16_t channels = 2;
  uint32_t rate = 44100;
  uint16_t bits = 16;
  uint32_t BlockAlign() const { return channels * (bits / 8u); }
  uint32_t BytesPerSecond() const { return rate * BlockAlign(); }
};

// Hundredths of a decibel: 0 full, -10000 (or less) silent.
constexpr int32_t kVolumeMin = -10000;
constexpr int32_t kVolumeMax = 0;
constexpr int32_t kPanLeft = -10000;
constexpr int32_t kPanRight = 10000;
// 10^(mB/2000), exactly 0 at or below -10000.
float GainFromMillibels(int32_t mb);

enum class AudioBackend { Sdl, Fake };

// For background audio work (the sound cache): the lowest priority a thread
// may take without privileges.
void LowerCurrentThreadPriority();

class AudioDevice;

// A secondary buffer: a ring of 16-bit PCM frames that plays looping or once.
class AudioBuffer {
 public:
  ~AudioBuffer();
  AudioBuffer(const AudioBuffer&) = delete;
  AudioBuffer& operator=(const AudioBuffer&) = delete;

  const AudioFormat& Format() const { return format_; }
  uint32_t Bytes() const { return bytes_; }

  // Gives writable memory for [offset, offset + bytes) of the ring, in two
  // parts when the region wraps (p2 null, n2 0 otherwise). The data reaches
  // the ring at Unlock. False for a zero or oversized region or a second lock.
  bool Lock(uint32_t offset, uint32_t bytes, void** p1, uint32_t* n1, void** p2, uint32_t* n2);
  bool Unlock();

  bool Play(bool looping);
  void Stop();  // keeps the position
  bool IsPlaying() const { return playing_.load(std::memory_order_acquire); }
  // Play cursor in bytes (frame aligned); write cursor one block ahead of it.
  bool GetCurrentPosition(uint32_t* play, uint32_t* write) const;
  void SetCurrentPosition(uint32_t bytes);

  void SetVolume(int32_t mb);
  int32_t GetVolume() const { return volume_.load(std::memory_order_relaxed); }
  void SetPan(int32_t pan);
  int32_t GetPan() const { return pan_.load(std::memory_order_relaxed); }

 private:
  friend class AudioDevice;
  AudioBuffer(AudioDevice* device, const AudioFormat& format, uint32_t bytes);
  // Adds this buffer's next frames into out (interleaved stereo floats);
  // called with the device lock held.
  void MixInto(float* out, uint32_t frames, uint32_t out_rate);

  AudioDevice* device_;
  AudioFormat format_;
  uint32_t bytes_;
  uint32_t frames_;
  std::vector<int16_t> ring_;     // what is heard, under the device lock
  std::vector<uint8_t> staging_;  // what a Lock hands out
  bool locked_ = false;
  uint32_t lock_offset_ = 0, lock_bytes_ = 0;
  bool looping_ = false;
  uint64_t pos_ = 0;  // 32.32 fixed point frames, under the device lock
  std::atomic<bool> playing_{false};
  std::atomic<uint32_t> play_bytes_{0};
  std::atomic<int32_t> volume_{0};
  std::atomic<int32_t> pan_{0};
};

class AudioDevice {
 public:
  static constexpr uint32_t kOutputRate = 44100;

  explicit AudioDevice(AudioBackend backend);
  ~AudioDevice();  // every buffer must be gone by now
  AudioDevice(const AudioDevice&) = delete;
  AudioDevice& operator=(const AudioDevice&) = delete;

  AudioBackend Backend() const { return backend_; }
  // Opens the output in this format (44.1 kHz stereo 16-bit only). The SDL
  // backend opens its device here and starts the audio callback; when no
  // output can be opened it plays into SDL's dummy output (silently, with
  // one line on the debug output naming the cause).
  bool SetPrimaryFormat(const AudioFormat& format);
  bool IsOpen() const { return open_; }
  void Close();

  // Null for a format outside 1-2 channels, 16 bits, 8000-192000 Hz, a size
  // that is not whole frames, or (fake backend) when told to fail.
  std::unique_ptr<AudioBuffer> CreateBuffer(const AudioFormat& format, uint32_t bytes);

  // Mixes every playing buffer into frames of interleaved stereo 16-bit and
  // advances their cursors by what was mixed. The SDL callback calls this.
  void Mix(int16_t* out, uint32_t frames);

  // Fake backend controls.
  void FailNextCreate() { fail_next_create_ = true; }
  int BufferCount();

 private:
  friend class AudioBuffer;
  static void SdlCallback(void* user, uint8_t* stream, int len);
  // SDL's audio start and the device open; false with *why.
  bool OpenSdl(std::string* why);

  AudioBackend backend_;
  bool open_ = false;
  uint32_t sdl_device_ = 0;
  bool sdl_inited_ = false;
  bool fail_next_create_ = false;
  std::mutex lock_;  // guards buffers_ and every buffer's ring and position
  std::vector<AudioBuffer*> buffers_;
  std::vector<float> scratch_;
};

}  // namespace plat
