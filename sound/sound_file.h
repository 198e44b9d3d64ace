// The sound manager's side of a file request: how it asks for a sound file
// and reads the answer. Everything it needs of a request goes through here.
#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// One file being read: done is set (release) after data and size.
struct SoundFileRequest {
  std::atomic<uint8_t> done{0};
  std::string path;
  uint32_t size = 0;
  std::unique_ptr<uint8_t[]> data;
};
using SoundReq = SoundFileRequest;

inline bool SoundReqDone(const SoundReq* r) {
  return r && r->done.load(std::memory_order_acquire) != 0;
}
inline const uint8_t* SoundReqData(const SoundReq* r) { return r->data.get(); }
inline uint32_t SoundReqSize(const SoundReq* r) { return r->size; }
inline const std::string& SoundReqPath(const SoundReq* r) { return r->path; }
inline void SoundReqDelete(SoundReq* r) { delete r; }

// Asks for a file by its asset path; never null.
using SoundFileRequester = std::function<SoundReq*(const std::string& path)>;
// The game's requester: the file manager's channel 0.
SoundFileRequester DefaultSoundFileRequester();

// For tests and tools: a request that is already done with these bytes
// (none: a file that could not be read).
SoundReq* MakeDoneSoundRequest(const std::string& path, const std::vector<uint8_t>& bytes);
// A request still waiting; Complete hands it its bytes and sets done.
SoundReq* MakePendingSoundRequest(const std::string& path);
void CompleteSoundRequest(SoundReq* r, const std::vector<uint8_t>& bytes);
