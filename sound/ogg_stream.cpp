/*
 * Turns an Ogg Vorbis file in memory into signed 16-bit PCM, delivered in blocks as the caller
 * asks. Open hands vorbisfile the stream object itself as its datasource, so the OggMem callbacks
 * reach the bytes and the read position through Source(). Decode then loops over ReadSome, which
 * lets ov_read write mono and stereo directly and sends wider layouts through ReadMixed, and it
 * rewinds while plays remain. Open must succeed before Decode yields anything, and the source must
 * outlive the stream.
 */
#include "sound/ogg_stream.h"

#include <cstdio>
#include <cstring>

#include <bit>

static_assert(std::endian::native == std::endian::little, "PCM is written as host words");

namespace {

// Share of source channel c in the left and right outputs, in Vorbis channel
// order (front left, centre, front right, surrounds, rears, LFE last).
// Layouts the format leaves open go to both sides alike.
void MixWeights(int channels, int c, float* left, float* right) {
  constexpr float kHalf = 0.70710678f;
  *left = *right = 0.0f;
  static const char* const kLayouts[] = {
      "LCR",       // 3
      "LRlr",      // 4
      "LCRlr",     // 5
      "LCRlr-",    // 6, LFE dropped
      "LCRlrc-",   // 7
      "LCRlrlr-",  // 8
  };
  if (channels < 3 || channels > 8) {
    *left = *right = 1.0f;
    return;
  }
  // With six channels, index 5 picks '-' from "LCRlr-" and falls to default, which keeps the zeros
  // set at the top.
  switch (kLayouts[channels - 3][c]) {
    case 'L': *left = 1.0f; break;
    case 'R': *right = 1.0f; break;
    case 'C': *left = *right = kHalf; break;
    case 'l': *left = kHalf; break;
    case 'r': *right = kHalf; break;
    case 'c': *left = *right = 0.5f; break;
    default: break;
  }
}

int16_t ToPcm16(float v) {
  // Clamped before the conversion (NaN reads as silence).
  if (!(v > -1.0f)) return v != v ? 0 : -32768;
  if (v >= 1.0f) return 32767;
  // Truncates toward zero: 0.5 gives 16383.
  return static_cast<int16_t>(v * 32767.0f);
}

OggMemSource* SourceOf(void* datasource) {
  auto* stream = static_cast<OggStream*>(datasource);
  return stream ? stream->Source() : nullptr;
}

}  // namespace

size_t OggMemRead(void* dest, size_t size, size_t count, void* datasource) {
  OggMemSource* src = SourceOf(datasource);
  if (!src || !src->data || !dest) return 0;
  size_t n;
  // An overflowing product becomes the largest size, which the next lines cut to what is left.
  if (__builtin_mul_overflow(size, count, &n)) n = SIZE_MAX;
  size_t left = src->pos < src->size ? src->size - src->pos : 0;
  if (n > left) n = left;
  if (n == 0) return 0;
  std::memcpy(dest, src->data + src->pos, n);
  src->pos += static_cast<uint32_t>(n);
  // Counts bytes, not items as fread does; the two agree for the item size of 1 that vorbisfile
  // passes.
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
  // Past the end stops at the end, while a position before the start fails above and leaves pos
  // alone.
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
  // Seeking is required because Decode rewinds with ov_time_seek.
  vorbis_info* info = ov_seekable(&m_File) ? ov_info(&m_File, -1) : nullptr;
  if (!info || info->channels < 1 || info->rate < 8000 || info->rate > 192000) {
    ov_clear(&m_File);
    return false;
  }
  m_Info = info;
  m_Mix = info->channels > 2;
  m_Opened = true;
  m_JustRewound = false;
  return true;
}

int OggStream::Decode(char* out, int bytes) {
  if (!m_Opened || !out) return 0;
  int total = 0;
  while (bytes > 0 && m_LoopsLeft != 0) {
    if (m_Mix && bytes < 4) break;  // not one stereo frame
    long got = ReadSome(out, bytes);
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
    // With 2 plays, the first end leaves 1 and rewinds, the second leaves 0 and stops. A count of
    // -1 is not lowered, so it keeps looping.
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

long OggStream::ReadSome(char* out, int bytes) {
  return m_Mix ? ReadMixed(out, bytes) : ov_read(&m_File, out, bytes, 0, 2, 1, nullptr);
}

long OggStream::ReadMixed(char* out, int bytes) {
  float** pcm = nullptr;
  int link = 0;
  // One output frame is two 16-bit samples, hence four bytes.
  const long frames = ov_read_float(&m_File, &pcm, bytes / 4, &link);
  if (frames <= 0) return frames;
  const vorbis_info* info = ov_info(&m_File, link);
  const int channels = info ? info->channels : 0;
  if (channels < 1 || !pcm) return -1;
  float wl[255], wr[255];
  float suml = 0.0f, sumr = 0.0f;
  // Six channels give left weights 1, 0.7071, 0, 0.7071, 0 and 0: suml is 2.414 and gl about
  // 0.414.
  for (int c = 0; c < channels && c < 255; ++c) {
    MixWeights(channels, c, &wl[c], &wr[c]);
    suml += wl[c];
    sumr += wr[c];
  }
  // Scaled so that full scale on every channel stays full scale.
  const float gl = suml > 0.0f ? 1.0f / suml : 0.0f, gr = sumr > 0.0f ? 1.0f / sumr : 0.0f;
  for (long i = 0; i < frames; ++i) {
    float l = 0.0f, r = 0.0f;
    for (int c = 0; c < channels && c < 255; ++c) {
      l += pcm[c][i] * wl[c];
      r += pcm[c][i] * wr[c];
    }
    const int16_t pair[2] = {ToPcm16(l * gl), ToPcm16(r * gr)};
    // Copied as bytes, since out need not be aligned for int16_t.
    std::memcpy(out + i * 4, pair, 4);  // little-endian host
  }
  return frames * 4;
}

void OggStream::Clear() {
  if (m_Opened) ov_clear(&m_File);
  m_Opened = false;
  // The info belongs to m_File, so it must not outlast ov_clear.
  m_Info = nullptr;
}
