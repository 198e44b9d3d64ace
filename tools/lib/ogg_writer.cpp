/*
 * Turns a per-sample callback into a complete Ogg Vorbis stream in memory. MakeOgg feeds EncodeOgg
 * a synthesised signal, MakeOggPcm an interleaved buffer. EncodeOgg writes the three header
 * packets, then pushes audio in chunks of at most 1024 frames through analysis, bitrate control
 * and page assembly until the page marked as the end of the stream has come out.
 */
#include "tools/lib/ogg_writer.h"

#include <vorbis/vorbisenc.h>

#include <cmath>
#include <cstring>

#include "platform/files.h"

namespace tools {

namespace {

void AppendPage(std::vector<uint8_t>& out, const ogg_page& og) {
  out.insert(out.end(), og.header, og.header + og.header_len);
  out.insert(out.end(), og.body, og.body + og.body_len);
}

// Noise advances the caller's rng, so its values depend on call order: EncodeOgg goes frame by
// frame, and the channels within a frame take successive values of one sequence.
float Sample(const OggSpec& s, uint32_t frame, int ch, uint32_t& rng) {
  switch (s.kind) {
    case OggSpec::Kind::Tone: {
      double t = static_cast<double>(frame) / s.rate;
      // The second channel a fifth higher, so the channels differ.
      double f = s.frequency * (ch == 0 ? 1.0 : 1.5);
      return s.amplitude * static_cast<float>(std::sin(2.0 * 3.14159265358979 * f * t));
    }
    case OggSpec::Kind::Noise:
      rng = rng * 1664525u + 1013904223u;
      // The top 24 bits fit a float exactly and map to -1 up to just below 1: 12582912 / 8388608 -
      // 1 is 0.5.
      return s.amplitude * (static_cast<float>(rng >> 8) / 8388608.0f - 1.0f);
    case OggSpec::Kind::Silence:
      break;
  }
  return 0.0f;
}

}  // namespace

std::vector<uint8_t> MakeOgg(const OggSpec& desc) {
  uint32_t rng = desc.seed;
  return EncodeOgg(desc, [&](uint32_t frame, int ch) { return Sample(desc, frame, ch, rng); });
}

std::vector<uint8_t> MakeOggPcm(const std::vector<float>& samples, int channels, int rate, float quality) {
  OggSpec desc;
  desc.channels = channels;
  desc.rate = rate;
  desc.quality = quality;
  // A trailing partial frame is dropped: 7 samples in 2 channels give 3 frames.
  desc.frames = channels > 0 ? uint32_t(samples.size() / size_t(channels)) : 0;
  return EncodeOgg(desc, [&](uint32_t frame, int ch) { return samples[size_t(frame) * size_t(channels) + size_t(ch)]; });
}

std::vector<uint8_t> EncodeOgg(const OggSpec& desc, const std::function<float(uint32_t, int)>& sample) {
  std::vector<uint8_t> out;
  if (desc.channels < 1 || desc.rate < 1) return out;
  vorbis_info vi;
  vorbis_info_init(&vi);
  if (vorbis_encode_init_vbr(&vi, desc.channels, desc.rate, desc.quality) != 0) {
    vorbis_info_clear(&vi);
    return out;
  }
  vorbis_comment vc;
  vorbis_comment_init(&vc);
  vorbis_dsp_state vd;
  vorbis_block vb;
  vorbis_analysis_init(&vd, &vi);
  vorbis_block_init(&vd, &vb);
  ogg_stream_state os;
  ogg_stream_init(&os, 0x42570001);

  ogg_packet header, comm, code;
  vorbis_analysis_headerout(&vd, &vc, &header, &comm, &code);
  std::vector<unsigned char> patched;
  // The packet's memory belongs to the encoder, so a copy is edited. The rate sits little-endian
  // at byte 12, after 7 bytes of type and signature, 4 of version and 1 of channels: 48000 becomes
  // 80 BB 00 00.
  if (desc.header_rate != 0 && header.bytes >= 16) {
    patched.assign(header.packet, header.packet + header.bytes);
    uint32_t r = static_cast<uint32_t>(desc.header_rate);
    for (int i = 0; i < 4; ++i) patched[12 + i] = static_cast<unsigned char>(r >> (8 * i));
    header.packet = patched.data();
  }
  ogg_stream_packetin(&os, &header);
  ogg_stream_packetin(&os, &comm);
  ogg_stream_packetin(&os, &code);
  ogg_page og;
  while (ogg_stream_flush(&os, &og) != 0) AppendPage(out, og);

  uint32_t done = 0;
  bool eos = false;
  while (!eos) {
    uint32_t n = desc.frames - done;
    if (n > 1024) n = 1024;
    // Writing 0 frames tells the encoder that input has ended, so it marks its last packet;
    // without that the loop would not finish. 2500 frames go in as 1024, 1024, 452 and then 0.
    if (n == 0) {
      vorbis_analysis_wrote(&vd, 0);
    } else {
      float** buf = vorbis_analysis_buffer(&vd, static_cast<int>(n));
      for (uint32_t i = 0; i < n; ++i)
        for (int c = 0; c < desc.channels; ++c) buf[c][i] = sample(done + i, c);
      vorbis_analysis_wrote(&vd, static_cast<int>(n));
      done += n;
    }
    while (vorbis_analysis_blockout(&vd, &vb) == 1) {
      vorbis_analysis(&vb, nullptr);
      vorbis_bitrate_addblock(&vb);
      ogg_packet op;
      while (vorbis_bitrate_flushpacket(&vd, &op)) {
        ogg_stream_packetin(&os, &op);
        while (ogg_stream_pageout(&os, &og) != 0) {
          AppendPage(out, og);
          if (ogg_page_eos(&og)) eos = true;
        }
      }
    }
  }
  ogg_stream_clear(&os);
  vorbis_block_clear(&vb);
  vorbis_dsp_clear(&vd);
  vorbis_comment_clear(&vc);
  // The info goes last because the analysis state refers to it.
  vorbis_info_clear(&vi);
  return out;
}

bool WriteOggFile(const std::string& path, const OggSpec& desc) {
  std::vector<uint8_t> bytes = MakeOgg(desc);
  if (bytes.empty()) return false;
  return plat::WriteWholeFile(path, bytes.data(), bytes.size());
}

}  // namespace tools
