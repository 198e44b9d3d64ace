/*
 * Makes file requests by hand, pending or already done, and supplies the requester that asks the
 * file manager instead.
 */
#include "sound/sound_file.h"

#include <cstring>

namespace {

constexpr int kSoundChannel = 0;

}  // namespace

File_Request* MakePendingSoundRequest(const std::string& path) {
  auto* r = new File_Request;
  r->path = path;
  return r;
}

void CompleteSoundRequest(File_Request* r, const std::vector<uint8_t>& bytes) {
  if (!bytes.empty()) {
    r->data.reset(new uint8_t[bytes.size()]);
    std::memcpy(r->data.get(), bytes.data(), bytes.size());
    r->size = static_cast<uint32_t>(bytes.size());
  }
  // Marked last: a track polls IsDone and reads data and size as soon as it is true.
  r->MarkDone();
}

File_Request* MakeDoneSoundRequest(const std::string& path, const std::vector<uint8_t>& bytes) {
  File_Request* r = MakePendingSoundRequest(path);
  CompleteSoundRequest(r, bytes);
  return r;
}

SoundFileRequester DefaultSoundFileRequester() {
  return [](const std::string& path) { return GetFileManager()->Request(kSoundChannel, path); };
}
