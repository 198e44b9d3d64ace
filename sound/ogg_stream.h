// An Ogg Vorbis file held in memory, decoded by vorbisfile through callbacks
// that read that memory, with the sound's loop count.
#pragma once
#include <vorbis/vorbisfile.h>

#include <cstddef>
#include <cstdint>

struct OggMemSource {
  OggMemSource(const uint8_t* bytes, uint32_t size) : data(bytes), size(bytes ? size : 0) {}
  const uint8_t* data;  // borrowed: the sound cache owns the file
  uint32_t size;
  uint32_t pos = 0;
};

class OggStream {
 public:
  // loops: plays of the sound, 1 once, -1 endless, 0 none.
  OggStream(OggMemSource* source, int32_t loops) : m_Source(source), m_LoopsLeft(loops) {}
  ~OggStream() { Clear(); }
  OggStream(const OggStream&) = delete;
  OggStream& operator=(const OggStream&) = delete;

  // False for data that is not Ogg Vorbis, not seekable, or of a rate
  // outside 8000-192000 Hz. More than two channels are mixed down to stereo.
  bool Open();
  // Decodes up to bytes of signed 16-bit little-endian PCM; rewinds at the
  // end while plays remain. Returns what it wrote, 0 once the sound has ended.
  int Decode(char* out, int bytes);
  void Clear();

  bool IsOpen() const { return m_Opened; }
  // Channels delivered: the file's, at most 2.
  int Channels() const { return m_Info ? (m_Info->channels > 2 ? 2 : m_Info->channels) : 0; }
  long Rate() const { return m_Info ? m_Info->rate : 0; }
  int32_t LoopsLeft() const { return m_LoopsLeft; }
  OggMemSource* Source() const { return m_Source; }

 private:
  OggMemSource* m_Source;
  int32_t m_LoopsLeft;
  // One read like ov_read: bytes written, 0 at the end, below 0 on an error.
  long ReadSome(char* out, int bytes);
  long ReadMixed(char* out, int bytes);

  bool m_Opened = false;
  bool m_Mix = false;  // more than two channels, delivered as stereo
  bool m_JustRewound = false;  // no bytes since the last rewind
  OggVorbis_File m_File{};
  vorbis_info* m_Info = nullptr;
};

size_t OggMemRead(void* dest, size_t size, size_t count, void* datasource);
int OggMemSeek(void* datasource, ogg_int64_t offset, int origin);
int OggMemClose(void* datasource);
long OggMemTell(void* datasource);
extern const ov_callbacks OggMemCallbacks;
