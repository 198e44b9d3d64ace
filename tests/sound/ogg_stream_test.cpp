/*
 * Checks how an Ogg Vorbis sound held in memory is read, opened, looped and turned into 16-bit
 * PCM. An OggMemSource wraps the encoded bytes, and an OggStream is built on it with the number of
 * times to play; the seek, tell and read functions take the stream and move the position in those
 * bytes. The decoding tests open a stream first, then call Decode until it returns 0 and compare
 * sizes, bytes or loudness with what was encoded.
 */
#include "sound/ogg_stream.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "sound_fixtures.h"

namespace {

// Everything a stream delivers, in calls of chunk bytes, stopping after max.
std::vector<char> DecodeAll(OggStream& s, int chunk = 4096, size_t max = 1 << 24) {
  std::vector<char> out;
  std::vector<char> buf(static_cast<size_t>(chunk));
  for (;;) {
    int n = s.Decode(buf.data(), chunk);
    // The length is tested before the new bytes go in, so the result can pass max by up to one
    // chunk, and the chunk decoded last is dropped. This is what ends the loop for an endless
    // stream.
    if (n == 0 || out.size() > max) break;
    out.insert(out.end(), buf.begin(), buf.begin() + n);
  }
  return out;
}

}  // namespace

TEST(OggMem, SeekTellAndReadStayInsideTheBytes) {
  std::vector<uint8_t> bytes(100, 7);
  OggMemSource src(bytes.data(), 100);
  OggStream s(&src, 1);
  struct Case {
    int64_t offset;
    int origin;
    int result;
    long pos;
  };
  // The rows run on one stream, each from the position the row before left: 40, then 10 further is
  // 50. Past the end is cut to 100, while a seek before the start or with an unknown origin fails
  // and leaves the position alone. The last offset has 32 zero low bits, so cutting it to 32 bits
  // would turn it into a valid seek to the end.
  const Case cases[] = {
      {40, SEEK_SET, 0, 40},      {10, SEEK_CUR, 0, 50},   {0, SEEK_END, 0, 100},
      {-30, SEEK_END, 0, 70},     {500, SEEK_SET, 0, 100}, {-1, SEEK_SET, -1, 100},
      {-200, SEEK_CUR, -1, 100},  {5, 99, -1, 100},        {INT64_MAX, SEEK_END, -1, 100},
      {-(1LL << 40), SEEK_END, -1, 100},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(OggMemSeek(&s, c.offset, c.origin), c.result) << c.offset << " " << c.origin;
    EXPECT_EQ(OggMemTell(&s), c.pos) << c.offset << " " << c.origin;
  }
  char buf[64];
  EXPECT_EQ(OggMemRead(buf, 1, sizeof buf, &s), 0u);  // at the end
  OggMemSeek(&s, 80, SEEK_SET);
  EXPECT_EQ(OggMemRead(buf, 1, sizeof buf, &s), 20u);
  OggMemSeek(&s, 0, SEEK_SET);
  // A product that overflows is cut to what is left.
  char all[128];
  // The product wraps to SIZE_MAX - 1, still far above the 100 bytes left. The result counts
  // bytes, not items, and fits in the 128 of the buffer.
  EXPECT_EQ(OggMemRead(all, SIZE_MAX, 2, &s), 100u);
  EXPECT_EQ(all[99], 7);
}

TEST(OggStream, LoopsRepeatTheSoundWithoutAGap) {
  std::vector<uint8_t> ogg = ToneOgg(0.5);
  ASSERT_FALSE(ogg.empty());
  OggMemSource once_src(ogg.data(), static_cast<uint32_t>(ogg.size()));
  OggStream once(&once_src, 1);
  ASSERT_TRUE(once.Open());
  EXPECT_EQ(once.Channels(), 1);
  EXPECT_EQ(once.Rate(), 22050);
  std::vector<char> one = DecodeAll(once);
  // Half a second at 22050 Hz is 11025 mono frames of 2 bytes, 22050 bytes in all.
  EXPECT_EQ(one.size(), 11025u * 2);

  OggMemSource twice_src(ogg.data(), static_cast<uint32_t>(ogg.size()));
  OggStream twice(&twice_src, 2);
  ASSERT_TRUE(twice.Open());
  // Odd-sized calls, so the rewind falls inside a call.
  std::vector<char> two = DecodeAll(twice, 3000);
  // Both halves must equal the single play byte for byte, so samples lost or added at the rewind
  // would show.
  ASSERT_EQ(two.size(), one.size() * 2);
  EXPECT_TRUE(std::equal(one.begin(), one.end(), two.begin()));
  EXPECT_TRUE(std::equal(one.begin(), one.end(), two.begin() + static_cast<long>(one.size())));

  OggMemSource none_src(ogg.data(), static_cast<uint32_t>(ogg.size()));
  // The count is of plays, not of repeats: 0 still opens but delivers nothing.
  OggStream none(&none_src, 0);
  ASSERT_TRUE(none.Open());
  EXPECT_TRUE(DecodeAll(none).empty());

  OggMemSource endless_src(ogg.data(), static_cast<uint32_t>(ogg.size()));
  OggStream endless(&endless_src, -1);
  ASSERT_TRUE(endless.Open());
  EXPECT_GE(DecodeAll(endless, 4096, one.size() * 5).size(), one.size() * 5);
  EXPECT_EQ(endless.LoopsLeft(), -1);
}

TEST(OggStream, EndlessLoopOfASoundWithoutSamplesEnds) {
  tools::OggSpec desc;
  desc.frames = 0;
  std::vector<uint8_t> ogg = tools::MakeOgg(desc);
  ASSERT_FALSE(ogg.empty());
  OggMemSource src(ogg.data(), static_cast<uint32_t>(ogg.size()));
  OggStream s(&src, -1);
  ASSERT_TRUE(s.Open());
  char buf[4096];
  // With no samples, rewinding could go on forever inside one call; the stream has to give up, and
  // its loop count drops from -1 to 0.
  EXPECT_EQ(s.Decode(buf, sizeof buf), 0);
  EXPECT_EQ(s.LoopsLeft(), 0);
  EXPECT_EQ(s.Decode(buf, sizeof buf), 0);
}

TEST(OggStream, OpenRefusesWhatATrackCannotPlay) {
  std::vector<uint8_t> good = ToneOgg(0.2);
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    bool opens;
  };
  auto with = [](auto f) {
    tools::OggSpec s;
    s.frames = 4000;
    f(s);
    return tools::MakeOgg(s);
  };
  std::vector<Case> cases = {
      {"mono 22050", good, true},
      {"stereo 48000", with([](auto& s) { s.channels = 2; s.rate = 48000; }), true},
      {"three channels", with([](auto& s) { s.channels = 3; }), true},
      {"eight channels", with([](auto& s) { s.channels = 8; }), true},
      {"rate 4000", with([](auto& s) { s.header_rate = 4000; }), false},
      {"rate 7999", with([](auto& s) { s.header_rate = 7999; }), false},
      {"rate 8000", with([](auto& s) { s.header_rate = 8000; }), true},
      {"rate 192000", with([](auto& s) { s.header_rate = 192000; }), true},
      {"rate 192001", with([](auto& s) { s.header_rate = 192001; }), false},
      {"rate 200000", with([](auto& s) { s.header_rate = 200000; }), false},
      {"empty", {}, false},
      {"not ogg", std::vector<uint8_t>(5000, 0x55), false},
      {"first 60 bytes", std::vector<uint8_t>(good.begin(), good.begin() + 60), false},
  };
  for (const Case& c : cases) {
    // An encoder that failed would give no bytes, and a row that expects a refusal would then pass
    // for the wrong reason.
    if (std::string(c.name) != "empty") {
      ASSERT_FALSE(c.bytes.empty()) << c.name;
    }
    OggMemSource src(c.bytes.empty() ? nullptr : c.bytes.data(),
                     static_cast<uint32_t>(c.bytes.size()));
    OggStream s(&src, 1);
    EXPECT_EQ(s.Open(), c.opens) << c.name;
    EXPECT_EQ(s.IsOpen(), c.opens) << c.name;
    EXPECT_FALSE(s.Open()) << c.name;  // never twice
  }
  OggStream none(nullptr, 1);
  EXPECT_FALSE(none.Open());
}

namespace {

// Root mean square of one side of interleaved stereo 16-bit PCM.
double Rms(const std::vector<char>& pcm, int side) {
  // A frame is 4 bytes, left sample then right, so side 1 starts 2 bytes in. Full scale counts as
  // 1, and no frames give 0 rather than a division by zero.
  const size_t frames = pcm.size() / 4;
  double sum = 0;
  for (size_t i = 0; i < frames; ++i) {
    int16_t v;
    std::memcpy(&v, pcm.data() + i * 4 + size_t(side) * 2, 2);
    sum += double(v) * v;
  }
  return frames ? std::sqrt(sum / double(frames)) / 32768.0 : 0.0;
}

}  // namespace

// Files of more than two channels play as stereo: each channel goes to its
// side of the Vorbis layout, the centre to both, the LFE nowhere.
TEST(OggStream, MoreThanTwoChannelsMixDownToStereo) {
  // Vorbis orders three channels left, centre, right, and puts the LFE last of six. It defines no
  // layout above eight, so channel 9 of ten is expected on both sides.
  struct Case {
    int channels;
    int loud;       // the one channel that carries a tone
    bool left, right;
  } cases[] = {
      {3, 0, true, false}, {3, 1, true, true},  {3, 2, false, true},
      {4, 3, false, true}, {5, 3, true, false}, {6, 5, false, false},
      {8, 6, false, true}, {10, 9, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.channels) + " channels, tone on " + std::to_string(c.loud));
    tools::OggSpec desc;
    desc.channels = c.channels;
    desc.rate = 44100;
    desc.frames = 8000;
    desc.quality = 0.5f;
    std::vector<uint8_t> ogg = tools::EncodeOgg(desc, [&](uint32_t f, int ch) {
      return ch == c.loud ? 0.8f * std::sin(float(f) * 0.0627f) : 0.0f;
    });
    ASSERT_FALSE(ogg.empty());
    OggMemSource src(ogg.data(), uint32_t(ogg.size()));
    OggStream s(&src, 1);
    ASSERT_TRUE(s.Open());
    EXPECT_EQ(s.Channels(), 2);
    EXPECT_EQ(s.Rate(), 44100);
    // Odd-sized calls: only whole stereo frames come out.
    std::vector<char> pcm = DecodeAll(s, 4094);
    EXPECT_EQ(pcm.size(), 8000u * 4);
    EXPECT_EQ(c.left, Rms(pcm, 0) > 0.05) << Rms(pcm, 0);
    EXPECT_EQ(c.right, Rms(pcm, 1) > 0.05) << Rms(pcm, 1);
    // A sine of peak 0.8 has an RMS of about 0.57, so the mix must not make a lone channel louder
    // than it was.
    EXPECT_LT(Rms(pcm, 0), 0.6);
  }
}
