/*
 * Checks the sound device from two sides. With the fake backend the tests call Mix themselves, so
 * the number of output frames they ask for decides how far a playing buffer moves, and levels and
 * cursors can be compared with worked-out figures. With the SDL backend they change
 * SDL_AUDIODRIVER to take the output away and expect the device to open all the same, with a
 * single line about it. Samples go in through Lock and Unlock, and Play comes before a buffer is
 * heard. The environment variable and stderr belong to the whole process, so the tests that change
 * them put them back.
 */
#include "platform/audio.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tests/support/debug_lines.h"
#include "tests/support/proc.h"

namespace {

// Makes a buffer in which each 16-bit sample has the same value, so the resampled output should
// equal that value wherever it is read. The length is cut to whole frames before the
// multiplication by the block size: 0.01 s of mono at 44100 Hz is 441 frames, 882 bytes. Locking
// from 0 over the whole length cannot wrap, so no second region is asked for.
std::unique_ptr<plat::AudioBuffer> Constant(plat::AudioDevice& dev, uint16_t channels,
                                            uint32_t rate, int16_t value, double seconds = 1.0) {
  plat::AudioFormat f;
  f.channels = channels;
  f.rate = rate;
  uint32_t bytes = static_cast<uint32_t>(seconds * rate) * f.BlockAlign();
  auto buf = dev.CreateBuffer(f, bytes);
  void* p1;
  uint32_t n1;
  EXPECT_TRUE(buf->Lock(0, bytes, &p1, &n1, nullptr, nullptr));
  std::vector<int16_t> v(n1 / 2, value);
  std::memcpy(p1, v.data(), n1);
  buf->Unlock();
  return buf;
}

// The position is in bytes, not frames, so expected values are source frames times the frame size.
uint32_t Cursor(const plat::AudioBuffer& b) {
  uint32_t p = 0;
  b.GetCurrentPosition(&p, nullptr);
  return p;
}

}  // namespace

TEST(Audio, MillibelsToGain) {
  struct Case {
    int32_t mb;
    float gain;
  };
  // Gain is 10^(mb/2000), so -600 gives 0.50119. Values above 0 are held at 1, and from -10000
  // down the result is silence.
  for (Case c : {Case{0, 1.0f}, {-2000, 0.1f}, {-600, 0.50119f}, {-10000, 0.0f}, {-20000, 0.0f},
                 {-9999, 1.0012e-5f}, {500, 1.0f}})
    EXPECT_NEAR(plat::GainFromMillibels(c.mb), c.gain, 1e-5) << c.mb;
}

TEST(Audio, MixerResamplesAppliesVolumeAndPanAndMovesTheCursor) {
  plat::AudioDevice dev(plat::AudioBackend::Fake);
  ASSERT_TRUE(dev.SetPrimaryFormat(plat::AudioFormat{}));
  auto mono = Constant(dev, 1, 22050, 8192);
  std::vector<int16_t> out(2 * 441);
  dev.Mix(out.data(), 441);
  EXPECT_EQ(out[0], 0);  // nothing plays yet
  EXPECT_EQ(Cursor(*mono), 0u);

  ASSERT_TRUE(mono->Play(true));
  dev.Mix(out.data(), 441);
  EXPECT_NEAR(out[100], 8192, 1);
  EXPECT_NEAR(out[101], 8192, 1);
  // 441 output frames at 44100 Hz use 220.5 source frames at 22050 Hz; the cursor shows the 220
  // whole ones, 440 bytes.
  EXPECT_EQ(Cursor(*mono), 220u * 2);  // half as many source frames as output

  struct Case {
    int32_t volume, pan;
    int left, right;
  };
  // Pan only lowers the opposite side: 10000 silences the left, while -2000 leaves the left at
  // 8192 and cuts the right to a tenth, 819.
  for (Case c : {Case{-2000, 0, 819, 819}, {0, 10000, 0, 8192}, {0, -2000, 8192, 819},
                 {-10000, 0, 0, 0}}) {
    mono->SetVolume(c.volume);
    mono->SetPan(c.pan);
    dev.Mix(out.data(), 441);
    EXPECT_NEAR(out[200], c.left, 1) << c.volume << " " << c.pan;
    EXPECT_NEAR(out[201], c.right, 1) << c.volume << " " << c.pan;
  }
  mono->SetVolume(0);
  mono->SetPan(0);

  // A second buffer at 48 kHz stereo adds to the first and clamps.
  auto loud = Constant(dev, 2, 48000, 30000, 2.0);
  loud->Play(true);
  dev.Mix(out.data(), 441);
  // 30000 + 8192 = 38192, above the 16-bit limit; without the clamp it would wrap to a negative
  // sample.
  EXPECT_EQ(out[10], 32767);
  // The subtraction holds only while the cursor does not wrap. This buffer lasts two seconds,
  // 384000 bytes, and the cursor goes from about 1920 to 193920.
  uint32_t before = Cursor(*loud);
  std::vector<int16_t> second(2 * 44100);
  dev.Mix(second.data(), 44100);  // one second of output: 48000 source frames
  EXPECT_NEAR(static_cast<double>(Cursor(*loud) - before), 48000.0 * 4, 4);

  // Stop keeps the position; Play goes on from there.
  uint32_t at = Cursor(*mono);
  mono->Stop();
  loud->Stop();
  dev.Mix(out.data(), 441);
  EXPECT_EQ(out[50], 0);
  EXPECT_EQ(Cursor(*mono), at);
  mono->Play(true);
  dev.Mix(out.data(), 2);
  // Two output frames are one mono source frame, 2 bytes.
  EXPECT_EQ(Cursor(*mono), at + 2);
}

TEST(Audio, BufferThatDoesNotLoopStopsAtItsEnd) {
  plat::AudioDevice dev(plat::AudioBackend::Fake);
  auto b = Constant(dev, 1, 44100, 1000, 0.01);  // 441 frames
  b->Play(false);
  std::vector<int16_t> out(2 * 1000);
  dev.Mix(out.data(), 1000);
  EXPECT_FALSE(b->IsPlaying());
  // Frame 440 is the last one with data; index 2 * 441 is the left sample of the first frame after
  // the end, which must be silent rather than a repeat.
  EXPECT_NEAR(out[2 * 440], 1000, 1);
  EXPECT_EQ(out[2 * 441], 0);
  EXPECT_EQ(out[2 * 999], 0);
}

TEST(Audio, LockSplitsAtTheEndAndRefusesBadRegions) {
  plat::AudioDevice dev(plat::AudioBackend::Fake);
  plat::AudioFormat f;  // stereo 44.1 kHz
  auto b = dev.CreateBuffer(f, 400);
  ASSERT_NE(b, nullptr);
  void *p1, *p2;
  uint32_t n1, n2;
  // Only 8 of the 16 bytes fit before the end at 400, so the other 8 come back as a second region
  // at the start of the buffer.
  ASSERT_TRUE(b->Lock(392, 16, &p1, &n1, &p2, &n2));
  EXPECT_EQ(n1, 8u);
  EXPECT_EQ(n2, 8u);
  EXPECT_FALSE(b->Lock(0, 4, &p1, &n1, &p2, &n2));  // already locked
  // The refused lock was given the same variables, so these fills also depend on it leaving them
  // as they were.
  std::memset(p1, 0x11, n1);
  std::memset(p2, 0x22, n2);
  EXPECT_TRUE(b->Unlock());
  EXPECT_FALSE(b->Unlock());
  ASSERT_TRUE(b->Lock(0, 400, &p1, &n1, &p2, &n2));
  auto* bytes = static_cast<uint8_t*>(p1);
  EXPECT_EQ(bytes[0], 0x22);
  EXPECT_EQ(bytes[7], 0x22);
  EXPECT_EQ(bytes[8], 0);
  EXPECT_EQ(bytes[392], 0x11);
  EXPECT_EQ(p2, nullptr);
  b->Unlock();
  EXPECT_FALSE(b->Lock(0, 401, &p1, &n1, &p2, &n2));
  EXPECT_FALSE(b->Lock(400, 4, &p1, &n1, &p2, &n2));
  EXPECT_FALSE(b->Lock(0, 0, &p1, &n1, &p2, &n2));
  EXPECT_FALSE(b->Lock(392, 16, &p1, &n1, nullptr, nullptr));  // wraps with nowhere to go
  EXPECT_TRUE(b->Lock(0, 4, &p1, &n1, &p2, &n2));
}

TEST(Audio, BuffersOnlyInFormatsTheMixerTakes) {
  plat::AudioDevice dev(plat::AudioBackend::Fake);
  EXPECT_FALSE(dev.SetPrimaryFormat(plat::AudioFormat{1, 44100, 16}));
  EXPECT_FALSE(dev.SetPrimaryFormat(plat::AudioFormat{2, 48000, 16}));
  EXPECT_TRUE(dev.SetPrimaryFormat(plat::AudioFormat{2, 44100, 16}));
  struct Case {
    plat::AudioFormat f;
    uint32_t bytes;
    bool ok;
  };
  // Accepted are one or two channels, 8000 to 192000 Hz with both ends included, 16 bits, and a
  // size that is a non-zero multiple of the frame: 6002 fails because stereo frames take 4 bytes.
  const Case cases[] = {
      {{1, 8000, 16}, 32000, true},    {{2, 192000, 16}, 768000, true},
      {{3, 44100, 16}, 6000, false},   {{0, 44100, 16}, 6000, false},
      {{2, 44100, 8}, 6000, false},    {{1, 7999, 16}, 6000, false},
      {{1, 192001, 16}, 6000, false},  {{2, 44100, 16}, 0, false},
      {{2, 44100, 16}, 6002, false},
  };
  for (const Case& c : cases) {
    auto b = dev.CreateBuffer(c.f, c.bytes);
    EXPECT_EQ(b != nullptr, c.ok) << c.f.channels << " " << c.f.rate << " " << c.bytes;
  }
  dev.FailNextCreate();
  EXPECT_EQ(dev.CreateBuffer(plat::AudioFormat{}, 400), nullptr);
  EXPECT_NE(dev.CreateBuffer(plat::AudioFormat{}, 400), nullptr);
  EXPECT_EQ(dev.BufferCount(), 0);  // each one gone with its owner
}

// ALSA without a sound card: the game's one line, and nothing from the
// sound library itself on stderr (it would print eight lines of its
// configuration steps).
TEST(Audio, WithoutASoundCardTheSoundLibrarySaysNothing) {
  if (access("/dev/snd", F_OK) == 0) GTEST_SKIP() << "this machine has sound";
  const char* old = std::getenv("SDL_AUDIODRIVER");
  const std::string keep = old ? old : "";
  setenv("SDL_AUDIODRIVER", "alsa", 1);
  char name[] = "/tmp/bw_audio_stderr_XXXXXX";
  int file = mkstemp(name);
  ASSERT_GE(file, 0);
  fflush(stderr);
  // Redirecting the descriptor itself also catches what a library writes without going through the
  // game's logging.
  int saved = dup(2);
  dup2(file, 2);
  std::vector<std::string> said;
  {
    ScopedDebugLines lines;
    plat::AudioDevice dev(plat::AudioBackend::Sdl);
    EXPECT_TRUE(dev.SetPrimaryFormat(plat::AudioFormat{}));
    dev.Close();
    said = lines.Lines();
  }
  fflush(stderr);
  dup2(saved, 2);
  close(saved);
  std::string err;
  char buf[4096];
  // The duplicated descriptor shares its file offset, so anything written has left it at the end.
  lseek(file, 0, SEEK_SET);
  for (ssize_t n; (n = read(file, buf, sizeof buf)) > 0;) err.append(buf, size_t(n));
  close(file);
  unlink(name);
  // An unset variable is not the same as an empty one, hence the two ways back.
  old ? setenv("SDL_AUDIODRIVER", keep.c_str(), 1) : unsetenv("SDL_AUDIODRIVER");
  ASSERT_EQ(said.size(), 1u);
  EXPECT_NE(said[0].find(": no sound device, the game plays silently"), std::string::npos) << said[0];
  EXPECT_EQ(err, "");
}

// No output to open: the SDL backend still opens, plays into SDL's dummy
// output whose clock moves the cursors, and says why in one line.
TEST(Audio, WithoutAnOutputDeviceTheGamePlaysSilently) {
  const char* old = std::getenv("SDL_AUDIODRIVER");
  const std::string keep = old ? old : "";
  setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  {
    ScopedDebugLines lines;
    plat::AudioDevice dev(plat::AudioBackend::Sdl);
    ASSERT_TRUE(dev.SetPrimaryFormat(plat::AudioFormat{}));
    ASSERT_EQ(lines.Lines().size(), 1u);
    const std::string line = lines.Lines()[0];
    EXPECT_EQ(line.rfind("audio: ", 0), 0u) << line;
    EXPECT_NE(line.find("no-such-driver"), std::string::npos) << line;  // SDL's words for it
    EXPECT_NE(line.find(": no sound device, the game plays silently"), std::string::npos) << line;
    auto buf = Constant(dev, 2, 44100, 1000);
    ASSERT_TRUE(buf->Play(true));
    // A wait for the cursor to move, bounded against a hang.
    for (long long end = bwtest::NowMs() + bwtest::kHangMs; bwtest::NowMs() < end && Cursor(*buf) == 0;) usleep(1000);
    EXPECT_GT(Cursor(*buf), 0u);
    // Releases the buffer before Close; left to the end of the scope, it would outlive the open
    // device.
    buf.reset();
    dev.Close();
  }
  old ? setenv("SDL_AUDIODRIVER", keep.c_str(), 1) : unsetenv("SDL_AUDIODRIVER");
}
