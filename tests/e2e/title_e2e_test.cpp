// The real game on the demo data under a private Xvfb: the logo, the
// opening with its caption and music, the title menu with its cursor, and
// Esc.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/audio_env.h"
#include "tests/support/proc.h"
#include "tools/lib/demo_data.h"
#include "tools/lib/demo_screens.h"

namespace {

const char* const kGame = BW_BINARY_DIR "/BrassWren";
constexpr int kWaitMs = bwtest::kHangMs;  // bounds every wait; only a hang reaches it
constexpr int kScreenW = 1920, kScreenH = 1080;

using bwtest::ReadText;

// The X screen as RGB bytes, read back from ImageMagick's import.
struct Shot {
  std::string rgb;
  int x0 = 0, y0 = 0;  // the game window's client origin on the screen
  bool ok() const { return rgb.size() == size_t(kScreenW) * kScreenH * 3; }
  void Pixel(int x, int y, int* r, int* g, int* b) const {
    size_t i = (size_t(y0 + y) * kScreenW + size_t(x0 + x)) * 3;
    *r = uint8_t(rgb[i]);
    *g = uint8_t(rgb[i + 1]);
    *b = uint8_t(rgb[i + 2]);
  }
  // Pixels of the window's rectangle (x, y, w, h) for which pred holds.
  int Count(int x, int y, int w, int h, const std::function<bool(int, int, int)>& pred) const {
    int n = 0;
    for (int j = y; j < y + h; ++j)
      for (int i = x; i < x + w; ++i) {
        int r, g, b;
        Pixel(i, j, &r, &g, &b);
        if (pred(r, g, b)) ++n;
      }
    return n;
  }
};

// Pixels of the rectangle that differ between two screenshots.
int Changed(const Shot& a, const Shot& b, int x, int y, int w, int h) {
  int n = 0;
  for (int j = y; j < y + h; ++j)
    for (int i = x; i < x + w; ++i) {
      int r0, g0, b0, r1, g1, b1;
      a.Pixel(i, j, &r0, &g0, &b0);
      b.Pixel(i, j, &r1, &g1, &b1);
      if (std::abs(r0 - r1) + std::abs(g0 - g1) + std::abs(b0 - b1) > 30) ++n;
    }
  return n;
}

bool Brass(int r, int g, int b) { return r > 170 && g > 120 && g < 200 && b < 110; }
bool NotBlack(int r, int g, int b) { return r + g + b > 30; }

class TitleE2e : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(tools::WriteDemo(game_.path(), &error)) << error;
    ASSERT_TRUE(x_.Start(kScreenW, kScreenH));
    audio_ = game_.path() + "/audio.raw";
    log_ = game_.path() + "/game.log";
    ASSERT_TRUE(proc_.Start({kGame},
                            {"DISPLAY=" + x_.display(), "HOME=" + home_.path(),
                             "XDG_CONFIG_HOME=" + home_.path() + "/.config", "SDL_AUDIODRIVER=disk",
                             "SDL_DISKAUDIOFILE=" + audio_},
                            game_.path(), log_));
  }

  std::string X(const std::string& command) { return bwtest::RunCapture(x_.display(), command); }

  // The game window, focused (there is no window manager to do it).
  bool FindWindow() {
    long long deadline = bwtest::NowMs() + kWaitMs;
    while (bwtest::NowMs() < deadline && proc_.Running()) {
      std::string id = X("xdotool search --name 'ver\\.'");
      if (!id.empty()) {
        id = id.substr(0, id.find('\n'));
        // Refused until the window is mapped.
        if (X("sh -c 'xdotool windowfocus --sync " + id + " && echo focused'").empty()) {
          bwtest::SleepMs(100);
          continue;
        }
        std::string geo = X("xdotool getwindowgeometry " + id);
        std::smatch m;
        if (std::regex_search(geo, m, std::regex("Position: (\\d+),(\\d+)"))) {
          x0_ = std::stoi(m[1]);
          y0_ = std::stoi(m[2]);
          return true;
        }
      }
      bwtest::SleepMs(100);
    }
    return false;
  }
  Shot Take() {
    Shot s;
    std::string file = game_.path() + "/shot.rgb";
    X("import -window root -depth 8 rgb:" + file);
    s.rgb = ReadText(file);
    s.x0 = x0_;
    s.y0 = y0_;
    return s;
  }
  // Screenshots until one satisfies pred; false when none did in time.
  bool WaitFor(const std::function<bool(const Shot&)>& pred, Shot* last) {
    long long deadline = bwtest::NowMs() + kWaitMs;
    while (bwtest::NowMs() < deadline && proc_.Running()) {
      *last = Take();
      if (last->ok() && pred(*last)) return true;
      bwtest::SleepMs(200);
    }
    return false;
  }
  // Held across a few frames: the game reads the keyboard state per frame
  // (and a busy machine may draw only a few frames a second).
  // Cursor keys stay short of the 300 ms after which a held key repeats.
  void Press(const std::string& key, const char* hold = "0.4") {
    // One xdotool run: a busy machine starting a second one would lengthen the hold.
    X("xdotool keydown " + key + " sleep " + hold + " keyup " + key);
  }

  bwtest::TempFolder game_, home_;
  bwtest::XServer x_;
  bwtest::Process proc_;
  std::string audio_, log_;
  int x0_ = 0, y0_ = 0;
};

TEST_F(TitleE2e, LogoOpeningTitleCursorAndEsc) {
  ASSERT_TRUE(FindWindow()) << ReadText(log_);
  Shot s;

  // The logo: its dark blue picture and the brass name.
  ASSERT_TRUE(WaitFor(
      [](const Shot& t) {
        int r, g, b;
        t.Pixel(640, 650, &r, &g, &b);
        return b > r + 20 && t.Count(400, 240, 480, 120, Brass) > 2000;
      },
      &s))
      << ReadText(log_);

  // The opening: its first caption over the moving scene, and the music.
  auto caption = [](const Shot& t) {
    return t.Count(400, 230, 480, 72, Brass) > 1500 &&
           t.Count(400, 230, 480, 72, [](int r, int g, int b) { return r + g + b < 150; }) > 8000;
  };
  ASSERT_TRUE(WaitFor(caption, &s)) << ReadText(log_);
  Shot first = s;
  EXPECT_TRUE(WaitFor([&](const Shot& t) { return Changed(first, t, 0, 330, 1280, 390) > 2000; }, &s))
      << "the opening stands still";
  EXPECT_GT(bwtest::DiskAudioPeak(audio_), 200);  // silence is 0

  // A decide key leads to the title: the cursor on item 0 (the title falls
  // back to the logo after 35 idle seconds, so what follows keeps short).
  Press("z");
  // The arrow's image shows kArrowDrop below where the game draws it (592).
  auto cursorAt = [](const Shot& t, int x) { return t.Count(x - 4, 588 + tools::kArrowDrop, 40, 38, Brass) > 150; };
  ASSERT_TRUE(WaitFor(
      [&](const Shot& t) { return cursorAt(t, 217) && t.Count(0, 0, 1280, 560, NotBlack) > 2000; },
      &s))
      << ReadText(log_);
  EXPECT_FALSE(cursorAt(s, 478));

  // Right moves it to the second item, Left back. A press a slow frame
  // missed is pressed again; one that repeated is walked back.
  const int items[4] = {217, 478, 662, 940};
  auto moveTo = [&](int target) {
    for (int attempt = 0; attempt < 8; ++attempt) {
      Shot t = Take();
      int at = -1;
      for (int i = 0; i < 4; ++i)
        if (t.ok() && cursorAt(t, items[i])) at = i;
      if (at == target) return true;
      if (at >= 0) Press(at < target ? "Right" : "Left", "0.25");
      bwtest::SleepMs(400);
    }
    return false;
  };
  ASSERT_TRUE(moveTo(1));
  ASSERT_TRUE(moveTo(0));

  // Esc ends the game at once, with status 0.
  // Esc is read once a frame: a slow frame may miss a press, so it comes
  // again until the game is gone.
  int status = -1;
  for (int i = 0; i < 5 && status < 0; ++i) {
    Press("Escape");
    status = proc_.Wait(4000);
  }
  EXPECT_EQ(status < 0 ? proc_.Wait(kWaitMs) : status, 0) << ReadText(log_);
}

}  // namespace
