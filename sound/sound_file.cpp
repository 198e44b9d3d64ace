#include "sound/sound_file.h"

#include <cstring>

#include "platform/files.h"

namespace {

void Fill(SoundReq* r, const std::vector<uint8_t>& bytes) {
  if (!bytes.empty()) {
    r->data.reset(new uint8_t[bytes.size()]);
    std::memcpy(r->data.get(), bytes.data(), bytes.size());
    r->size = static_cast<uint32_t>(bytes.size());
  }
  r->done.store(1, std::memory_order_release);
}

}  // namespace

SoundReq* MakePendingSoundRequest(const std::string& path) {
  auto* r = new SoundReq;
  r->path = path;
  return r;
}

void CompleteSoundRequest(SoundReq* r, const std::vector<uint8_t>& bytes) { Fill(r, bytes); }

SoundReq* MakeDoneSoundRequest(const std::string& path, const std::vector<uint8_t>& bytes) {
  SoundReq* r = MakePendingSoundRequest(path);
  Fill(r, bytes);
  return r;
}

// Loose files only, read at once; the loader threads take this over.
SoundFileRequester DefaultSoundFileRequester() {
  return [](const std::string& path) {
    std::vector<uint8_t> bytes;
    std::string real = plat::ResolveAssetPath(path);
    if (!real.empty()) plat::ReadWholeFile(real, bytes);
    return MakeDoneSoundRequest(path, bytes);
  };
}
