#include "sound/ogg_stream.h"

#include <cstdio>
#include <cstring>

namespace {

OggMemSource* SourceOf(void* datasource) {
  auto* stream = static_cast<OggStream*>(datasource);
  return stream ? stream->Source() : nullptr;
}

}  // namespace

size_t OggMemRead(void* dest, size_t size, size_t count, void* datasource) {
  OggMemSource* src = SourceOf(datasource);
  if (!src || !src->data || !dest) return 0;
  size_t n;
  if (__builtin_mul_overflow(size, count, &n)) n = SIZE_MAX;
  size_t left = src->pos < src->size ? src->size - src->pos : 0;
  if (n > left) n = left;
  if (n == 0) return 0;
  std::memcpy(dest, src->data + src->pos, n);
  src->pos += static_cast<uint32_t>(n);
  return n;
}

int OggMemSeek(void* datasource, ogg_int64_t offset, int origin) {
  OggMemSource* src = SourceOf(datasource);
  if (!src) return -1;
  int64_t base;
  switch (origin) {
    case SEEK_SET: base = 0; break;
    case SEEK_CUR: base = src->pos; break;
    case SEEK_END: base = src->size; break;
    default: return -1;
  }
  int64_t pos;
  if (__builtin_add_overflow(base, static_cast<int64_t>(offset), &pos) || pos < 0) return -1;
  if (pos > static_cast<int64_t>(src->size)) pos = src->size;
  src->pos = static_cast<uint32_t>(pos);
  return 0;
}

int OggMemClose(void*) { return 0; }

long OggMemTell(void* datasource) {
  OggMemSource* src = SourceOf(datasource);
  return src ? static_cast<long>(src->pos) : -1;
}

const ov_callbacks OggMemCallbacks = {OggMemRead, OggMemSeek, OggMemClose, OggMemTell};

bool OggStream::Open() {
  if (!m_Source || m_Opened) return false;
  std::memset(&m_File, 0, sizeof m_File);
  if (ov_open_callbacks(this, &m_File, nullptr, 0, OggMemCallbacks) < 0) return false;
  vorbis_info* info = ov_seekable(&m_File) ? ov_info(&m_File, -1) : nullptr;
  if (!info || info->channels < 1 || info->channels > 2 || info->rate < 8000 ||
      info->rate > 192000) {
    ov_clear(&m_File);
    return false;
  }
  m_Info = info;
  m_Opened = true;
  m_JustRewound = false;
  return true;
}

int OggStream::Decode(char* out, int bytes) {
  if (!m_Opened || !out) return 0;
  int total = 0;
  while (bytes > 0 && m_LoopsLeft != 0) {
    long got = ov_read(&m_File, out, bytes, 0, 2, 1, nullptr);
    if (got > 0) {
      out += got;
      bytes -= static_cast<int>(got);
      total += static_cast<int>(got);
      m_JustRewound = false;
      continue;
    }
    // End of a play (or a decoding error). A rewind that fails, or that
    // gives nothing before the next end, ends the sound for good.
    if (m_JustRewound) {
      m_LoopsLeft = 0;
      break;
    }
    if (m_LoopsLeft > 0) --m_LoopsLeft;
    if (m_LoopsLeft == 0) break;
    if (ov_time_seek(&m_File, 0.0) != 0) {
      m_LoopsLeft = 0;
      break;
    }
    m_JustRewound = true;
  }
  return total;
}

void OggStream::Clear() {
  if (m_Opened) ov_clear(&m_File);
  m_Opened = false;
  m_Info = nullptr;
}
