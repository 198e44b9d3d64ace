// Whole frames of the real game on the GL device (Mesa llvmpipe under Xvfb),
// paced as the game paces them, at 1280 x 720:
//
//   bench_frame title [FRAMES]   the demo's title menu
//   bench_frame stage [FRAMES]   a stage at its busiest: the boss, its
//                                funnels and a volley, the player, its
//                                funnels and weapons (several hundred chips
//                                and hit spheres), built with the writers
//
// Prints the CPU time per frame of the whole process (every thread: the
// game's and the GL driver's), of the main thread, and the wall time per
// frame. Needs DISPLAY; run from anywhere (it works in a temporary folder).
#include <sys/resource.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "framework/app.h"
#include "game/game_main.h"
#include "game/play_record.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/window.h"
#include "stage/chip.h"
#include "stage/hit_check.h"
#include "tools/lib/archive_writer.h"
#include "tools/lib/demo_art.h"
#include "tools/lib/demo_builder.h"
#include "tools/lib/demo_data.h"
#include "tools/lib/effect_writer.h"
#include "tools/lib/system_images.h"

namespace {

double Seconds(clockid_t c) {
  timespec ts;
  clock_gettime(c, &ts);
  return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

// The busy stage moment as placed chips of spinning charas: every chip
// turns in place, so the picture and the hit pairs stay as busy as they
// start for as long as the run lasts.
bool WriteBusyStage(const std::string& dir, std::string* error) {
  using namespace tools;
  DemoBuilder b;
  const std::string fx = FxModelText();
  if (fx.empty()) {
    *error = "no effect file";
    return false;
  }
  b.Texture("font.psd", MakeFontPsd());
  b.Texture("fade.psd", MakeFadePsd());
  b.Texture("crossfade.psd", MakeCrossFadePsd());
  b.Texture("capture.psd", MakeCapturePsd());
  b.File(std::string(kDemoSystemDir) + "FxModel.fx", std::vector<uint8_t>(fx.begin(), fx.end()));
  art::AddDemoArt(b);

  const std::string kRotate = "回転ＹＰＲ";
  auto chara = [&](const art::Model& m, float spin) {
    StgCharaW c = DemoChara(std::string("bench_") + m.file, kRotate, {m.file},
                            {{"F000", "0"}, {"F001", "0"}, {"F002", std::to_string(spin)}});
    c.flags[3] = true;          // hit detection
    c.flags[4] = m.additive;    // glows blend additively
    return b.Chara(c);
  };
  DemoScene& s = b.Scene("busy", DemoSkip::Stage3);
  DemoLayer& layer = s.Actors("volley");
  uint32_t seed = 12345;
  auto rnd = [&] {
    seed = seed * 1664525u + 1013904223u;
    return float(seed >> 8) / float(1u << 24);
  };
  auto scatter = [&](int32_t c, int n, float x0, float x1, float y0, float y1, float scale) {
    for (int i = 0; i < n; ++i)
      layer.Place(c, DemoAt(x0 + (x1 - x0) * rnd(), y0 + (y1 - y0) * rnd(), 0, scale, 360.0f * rnd()));
  };
  // The boss at the right, its funnels around it, the volley between it and
  // the player, the player's ship, funnels and weapons at the left.
  layer.Place(chara(art::kBoss, 0.3f), DemoAt(8.5f, 0, 0, 1.0f, 0));
  scatter(chara(art::kBossFunnel, 2.0f), 8, 4.0f, 12.0f, -6.0f, 6.0f, 1.0f);
  scatter(chara(art::kOrb, 3.0f), 260, -13.0f, 7.0f, -7.5f, 7.5f, 1.0f);
  scatter(chara(art::kNeedle, 0.0f), 80, -13.0f, 7.0f, -7.5f, 7.5f, 1.0f);
  scatter(chara(art::kDart, 1.0f), 30, -10.0f, 5.0f, -6.0f, 6.0f, 1.0f);
  scatter(chara(art::kBeam, 0.0f), 1, 2.0f, 2.0f, -2.0f, -2.0f, 1.0f);
  layer.Place(chara(art::kWren, 0.0f), DemoAt(-10.0f, 0, 0, 1.0f, 180.0f));
  scatter(chara(art::kWrenFunnel, 2.0f), 2, -11.0f, -9.0f, -2.0f, 2.0f, 1.0f);
  scatter(chara(art::kBolt, 0.0f), 60, -9.0f, 8.0f, -3.0f, 3.0f, 1.0f);
  scatter(chara(art::kMissile, 0.0f), 20, -9.0f, 6.0f, -5.0f, 5.0f, 1.0f);
  scatter(chara(art::kLaser, 0.0f), 4, -8.0f, 4.0f, -1.0f, 1.0f, 1.0f);
  scatter(chara(art::kSpark, 4.0f), 12, 3.0f, 7.0f, -4.0f, 4.0f, 1.0f);
  scatter(chara(art::kExplosion, 1.5f), 4, -2.0f, 10.0f, -6.0f, 6.0f, 1.0f);
  // The flow shows it as the opening and as the title.
  b.Flow("I000", s.index());
  b.Flow("I001", s.index());
  if (!b.Check(error)) return false;
  if (!plat::CreateDirectories(dir + "/ArcFiles")) {
    *error = "cannot create the game folder";
    return false;
  }
  if (!WriteArchiveFile(dir + "/ArcFiles/BrassWren.arc", b.Files())) {
    *error = "cannot write the archive";
    return false;
  }
  return true;
}

// One pass of the message loop, as RunMessageLoop runs it.
bool Pass(Game_Main* game, bool* framed) {
  plat::Msg msg{};
  *framed = false;
  if (plat::PeekMessage(&msg)) {
    plat::DispatchMessage(msg);
    if (msg.message == plat::kWmQuit) return false;
  } else {
    if (!game->RunFrame()) return false;
    *framed = true;
  }
  plat::SleepMs(1);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "title";
  const int frames = argc > 2 ? std::atoi(argv[2]) : 600;
  if (mode != "title" && mode != "stage") {
    std::fprintf(stderr, "usage: bench_frame title|stage [FRAMES]\n");
    return 2;
  }
  const char* disp = std::getenv("DISPLAY");
  if (!disp || !*disp) {
    std::fprintf(stderr, "bench_frame: needs a display (xvfb-run)\n");
    return 2;
  }
  char tmpl[] = "/tmp/bw-frame.XXXXXX";
  if (!mkdtemp(tmpl)) return 1;
  const std::string dir = tmpl;
  setenv("HOME", (dir + "/home").c_str(), 1);
  setenv("XDG_DOCUMENTS_DIR", (dir + "/home/Documents").c_str(), 1);
  if (!std::getenv("SDL_AUDIODRIVER")) setenv("SDL_AUDIODRIVER", "dummy", 1);
  std::string error;
  const bool ok = mode == "title" ? tools::WriteDemo(dir, &error) : WriteBusyStage(dir, &error);
  if (!ok || chdir(dir.c_str()) != 0) {
    std::fprintf(stderr, "bench_frame: %s\n", error.c_str());
    return 1;
  }

  if (!InitApplication()) {
    std::fprintf(stderr, "bench_frame: the game did not start\n");
    return 1;
  }
  Game_Main* game = GetGameMain();
  // To the title menu, past the logo and the opening, and a second of it.
  bool framed = false;
  int settled = 0;
  for (int pass = 0; pass < 200000 && settled < 60; ++pass) {
    if (!Pass(game, &framed)) return 1;
    if (framed && game->State == 3) game->State = 7;
    if (framed && game->State == 10) ++settled;
  }
  if (game->State != 10) {
    std::fprintf(stderr, "bench_frame: the title did not come (state %d)\n", game->State);
    return 1;
  }
  const double cpu0 = Seconds(CLOCK_PROCESS_CPUTIME_ID), main0 = Seconds(CLOCK_THREAD_CPUTIME_ID),
               wall0 = Seconds(CLOCK_MONOTONIC);
  int done = 0;
  while (done < frames) {
    if (!Pass(game, &framed)) return 1;
    done += framed;
  }
  const double cpu = Seconds(CLOCK_PROCESS_CPUTIME_ID) - cpu0, mainCpu = Seconds(CLOCK_THREAD_CPUTIME_ID) - main0,
               wall = Seconds(CLOCK_MONOTONIC) - wall0;
  const PlayRecord* record = GetPlayRecord();
  std::printf("%s: %d frames at 1280x720: CPU %.2f ms/frame (main thread %.2f), wall %.2f ms/frame, "
              "%zu chips in view, %d hit spheres\n",
              mode.c_str(), frames, cpu * 1e3 / frames, mainCpu * 1e3 / frames, wall * 1e3 / frames,
              record->DrawChipList.size(), GetHitCheckWork()->SphereCount);
  std::fflush(stdout);
  ShutdownThreads();
  _exit(0);
}
