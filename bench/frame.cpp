// Whole frames of the real game on the GL device (Mesa llvmpipe under Xvfb),
// paced as the game paces them, at 1280 x 720 or another picture size of the
// settings (an argument such as 640x360, anywhere after the mode):
//
//   bench_frame title [FRAMES]   the demo's title menu
//   bench_frame stage [FRAMES]   a stage at its busiest: the boss, its
//                                funnels and a volley, the player, its
//                                funnels and weapons (several hundred chips
//                                and hit spheres), built with the writers
//   bench_frame boss [FRAMES]    the real demo's stage 3 played: the boss's
//                                first-form beam volley with its funnels
//                                out, the player firing each weapon in turn
//                                (game time steps 1/60 s a frame, so the
//                                fight is as busy as at 60 frames a second;
//                                BW_BENCH_TRACE=1 prints its course)
//   ... [FRAMES] plain           the same without the GL device's shortcuts
//   ... 640x360                  the same at that picture size
//
// Prints the CPU time per frame of the whole process (every thread: the
// game's and the GL driver's), of the main thread, and the wall time per
// frame; boss the scene update and the draw (with the present) of each
// frame, mean, p95 and worst, and the machine's load; and the chara
// triangles drawn and left out (draws that show nothing), and in how many
// frames the backdrop's first draw was copied from the frame before instead
// of drawn. Needs DISPLAY; run
// from anywhere (it works in a temporary folder). Under callgrind
// (valgrind --tool=callgrind --instr-atstart=no, best with LP_NUM_THREADS=0
// so the rasteriser runs on the main thread) only the measured frames are
// counted: instruction counts for A/B decisions on a busy machine.
#include <sys/resource.h>
#include <unistd.h>
#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#else
#define CALLGRIND_START_INSTRUMENTATION
#define CALLGRIND_STOP_INSTRUMENTATION
#endif

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <thread>
#include <vector>

#include "framework/app.h"
#include "framework/frame_timer.h"
#include "framework/hub_records.h"
#include "framework/input.h"
#include "framework/wnd_main.h"
#include "game/game_main.h"
#include "game/play_record.h"
#include "game/save_data.h"
#include "game/setting_table.h"
#include "graphics/camera.h"
#include "graphics/chara.h"
#include "graphics/chara_mgr.h"
#include "graphics/fade_mgr.h"
#include "graphics/font_debug.h"
#include "graphics/font_gdi.h"
#include "graphics/sprite_mgr.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/gpu_sprite.h"
#include "platform/gpu_vertex.h"
#include "platform/input.h"
#include "platform/window.h"
#include "stage/act_base.h"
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



// Game time that moves 1/60 s a frame however long the frame took, so the
// boss fight shows what it shows at 60 frames a second: the main thread's
// sleeps move it; other threads read it and sleep for real.
class StepClock final : public plat::Clock {
 public:
  explicit StepClock(uint64_t us) : us_(us) {}
  uint32_t Now() override { return uint32_t(us_.load() / 1000u); }
  uint64_t NowUs() override { return us_.load(); }
  void Sleep(uint32_t ms) override {
    if (std::this_thread::get_id() == main_)
      us_ += uint64_t(ms) * 1000u;
    else
      usleep(ms * 1000);
  }
  void SleepUntilUs(uint64_t t) override {
    if (std::this_thread::get_id() != main_) {
      const uint64_t now = us_.load();
      if (t > now) usleep(useconds_t(t - now));
    } else if (t > us_.load()) {
      us_.store(t);
    }
  }

 private:
  std::atomic<uint64_t> us_;
  std::thread::id main_ = std::this_thread::get_id();
};

// The real demo, with the chara that stops the scroll looked up by name.
bool WriteBossDemo(const std::string& dir, std::string* error, tools::DemoIds* ids, int32_t* scrollStop) {
  tools::DemoBuilder b;
  if (!tools::BuildDemo(&b, {}, ids, error)) return false;
  *scrollStop = b.FindChara("scroll_stop");
  if (*scrollStop < 0 || ids->bossChara < 0 || ids->stageScenes[2] < 0) {
    *error = "the demo has no boss stage";
    return false;
  }
  if (!plat::CreateDirectories(dir + "/ArcFiles") ||
      !tools::WriteArchiveFile(dir + "/ArcFiles/BrassWren.arc", b.Files())) {
    *error = "cannot write the archive";
    return false;
  }
  return true;
}

constexpr int kClassPlayer = 13, kClassBossFunnel = 17, kClassBoss = 41;
constexpr int32_t kStagePlay = 34;

struct FrameCost {
  double update = 0, draw = 0, other = 0;  // wall ms of the frame's parts
  double updateCpu = 0, drawCpu = 0;       // main-thread CPU ms
  double cpu = 0;                          // whole-process CPU ms, wait included
  size_t chips = 0;
  int spheres = 0, bossState = -1, bossFunnels = 0, weapon = 0;
};

// Game_Main::RunFrame step by step, each part timed.
bool TimedFrame(Game_Main* g, FrameCost* c) {
  if (!g->WndMain || !g->WndMain->GetHwnd()) return false;
  const double w0 = Seconds(CLOCK_MONOTONIC);
  g->m_FrameTimer->Tick();
  g->m_FrameTimer->UpdateAverage();
  g->m_Input->PollJoystick();
  UpdateMemStats(g->m_MemStats);
  g->m_FontDebug->Clear();
  g->m_FontGdi->ClearCmds();
  g->m_SpriteMgr->ClearReq();
  g->m_CharaMgr->ClearReqChara();
  const double w1 = Seconds(CLOCK_MONOTONIC), t1 = Seconds(CLOCK_THREAD_CPUTIME_ID);
  g->State = g->UpdateState();
  if (g->State == kStateQuit) return false;
  const double w2 = Seconds(CLOCK_MONOTONIC), t2 = Seconds(CLOCK_THREAD_CPUTIME_ID);
  g->m_FadeMgr->Update();
  if (g->m_KeyInput->IsPush(0x51)) g->DebugOverlay ^= 1;  // Q
  if (g->DebugOverlay) g->DrawDebugInfo();
  g->WndMain->BeginFrame();
  g->m_SpriteMgr->DrawBack();
  g->m_CharaMgr->Draw(&g->WndMain->m_Camera);
  if (g->TextOnTop == 0) {
    g->m_FontDebug->Flush();
    g->m_SpriteMgr->DrawFront();
  } else {
    g->m_SpriteMgr->DrawFront();
    g->m_FontDebug->Flush();
  }
  g->WndMain->EndFrame();
  const double w3 = Seconds(CLOCK_MONOTONIC), t3 = Seconds(CLOCK_THREAD_CPUTIME_ID);
  g->m_SpriteMgr->LoadProc();
  g->m_CharaMgr->LoadProc();
  g->m_CharaMgr->MotionLoadProc();
  const double w4 = Seconds(CLOCK_MONOTONIC);
  WaitFrame();
  c->update = (w2 - w1) * 1e3;
  c->updateCpu = (t2 - t1) * 1e3;
  c->draw = (w3 - w2) * 1e3;
  c->drawCpu = (t3 - t2) * 1e3;
  c->other = (w1 - w0 + w4 - w3) * 1e3;
  return true;
}

// One pass of the message loop, as RunMessageLoop runs it; a frame is
// timed into *cost when one is given.
bool Pass(Game_Main* game, bool* framed, FrameCost* cost = nullptr) {
  plat::Msg msg{};
  *framed = false;
  if (plat::PeekMessage(&msg)) {
    plat::DispatchMessage(msg);
    if (msg.message == plat::kWmQuit) return false;
  } else {
    if (!(cost ? TimedFrame(game, cost) : game->RunFrame())) return false;
    *framed = true;
  }
  plat::SleepMs(1);
  return true;
}

// Keys for the ship: level with the boss's core (its only soft spot),
// well left of it, shot and weapon held, the next weapon every 2.5 s.
void Steer(const PlayRecord* rec, plat::FakeInput* keys, long frame) {
  const Chip *ship = nullptr, *boss = nullptr;
  for (const Chip* c : rec->DrawChipList) {
    if (!c->Alive || !c->GetChara()) continue;
    if (c->GetChara()->ClassIndex == kClassPlayer) ship = c;
    if (c->GetChara()->ClassIndex == kClassBoss) boss = c;
  }
  keys->ReleaseAll();
  if (!ship) return;
  const float cx = rec->Camera ? -rec->Camera->m_Pos.x : 0.0f;
  // The core's bone matrix is the model's: the boss's world matrix places it.
  float wantY = 0.0f;
  if (boss && boss->State >= 5 && boss->BoneMatrices) {
    plat::Matrix core;
    plat::MatrixMultiply(&core, &boss->BoneMatrices[2], &boss->World);
    wantY = core.m[3][1];
  }
  if (wantY > ship->Y() + 0.25f) keys->SetKey(plat::kVkUp, true);
  if (wantY < ship->Y() - 0.25f) keys->SetKey(plat::kVkDown, true);
  if (cx - 9.0f > ship->X() + 0.5f) keys->SetKey(plat::kVkRight, true);
  if (cx - 9.0f < ship->X() - 0.5f) keys->SetKey(plat::kVkLeft, true);
  const bool fire = frame % 40 != 0;
  keys->SetKey('Z', fire);
  keys->SetKey('X', fire);
  if (frame % 150 == 75) keys->SetKey('C', true);
}

double Percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, size_t(p * double(v.size())))];
}

// Practice of stage 3, the boss brought in at once with the scroll
// stopped (as its stage does 56 s in), then `frames` frames measured from
// its first beam volley with its funnels out.
int RunBoss(Game_Main* game, const tools::DemoIds& ids, int32_t scrollStop, int frames, int32_t width,
            int32_t height) {
  PlayRecord* rec = game->m_PlayRecord;
  static plat::FakeInput keys;
  plat::SetInputSource(&keys);
  rec->Difficulty = 1;
  rec->Stage = 3;
  game->State = 29;
  bool framed = false;
  for (int pass = 0; pass < 200000 && game->State != kStagePlay; ++pass)
    if (!Pass(game, &framed)) return 1;
  if (game->State != kStagePlay || !rec->Camera) {
    std::fprintf(stderr, "bench_frame: stage 3 did not start (state %d)\n", game->State);
    return 1;
  }
  GameAct_Base* act = (*game->m_ActClasses)[0];
  plat::Matrix at;
  plat::MatrixTranslation(&at, 0, 0, 0);
  Chip* stop = act->CreateChip(scrollStop, nullptr, at);
  plat::MatrixTranslation(&at, 16.5f - rec->Camera->m_Pos.x, 0, 0);
  Chip* boss = act->CreateChip(ids.bossChara, nullptr, at);
  if (!stop || !boss) {
    std::fprintf(stderr, "bench_frame: the boss was not created\n");
    return 1;
  }
  static StepClock clock(plat::TimeMicros());
  plat::SetClock(&clock);
  std::vector<FrameCost> costs;
  uint64_t leftOut0 = 0, trisOut0 = 0, tris0 = 0, reused0 = 0;
  long frame = 0;
  int measured = -1;  // frame of the first volley
  const bool trace = std::getenv("BW_BENCH_TRACE") != nullptr;
  while (frame < 60 * 60 && (measured < 0 || int(costs.size()) < frames)) {
    rec->Shield = std::max(rec->Shield, 3);  // the ship stays in play
    rec->Lives = std::max(rec->Lives, 2);
    // So does the boss's first form, whose volleys are measured: the ship's
    // fire on its core would beat it in about 15 s.
    for (Chip* ch : rec->DrawChipList)
      if (ch->Alive && ch->GetChara() && ch->GetChara()->ClassIndex == kClassBoss && ch->BossForm == 1)
        ch->HitPoints = std::max(ch->HitPoints, ch->BossGaugeA);
    Steer(rec, &keys, frame);
    FrameCost c;
    const double cpu0 = Seconds(CLOCK_PROCESS_CPUTIME_ID);
    do
      if (!Pass(game, &framed, &c)) return 1;
    while (!framed);
    c.cpu = (Seconds(CLOCK_PROCESS_CPUTIME_ID) - cpu0) * 1e3;
    ++frame;
    if (game->State != kStagePlay) {
      std::fprintf(stderr, "bench_frame: the stage ended (state %d)\n", game->State);
      return 1;
    }
    c.chips = rec->DrawChipList.size();
    c.spheres = GetHitCheckWork()->SphereCount;
    c.weapon = rec->Weapon;
    for (const Chip* ch : rec->DrawChipList) {
      if (!ch->Alive || !ch->GetChara()) continue;
      if (ch->GetChara()->ClassIndex == kClassBoss) c.bossState = ch->State;
      if (ch->GetChara()->ClassIndex == kClassBossFunnel) ++c.bossFunnels;
    }
    if (trace && frame % 60 == 0) {
      int perClass[64] = {};
      for (const Chip* ch : rec->DrawChipList)
        if (ch->GetChara() && ch->GetChara()->ClassIndex >= 0 && ch->GetChara()->ClassIndex < 64)
          ++perClass[ch->GetChara()->ClassIndex];
      for (int i = 0; i < 64; ++i)
        if (perClass[i]) std::fprintf(stderr, " c%d:%d", i, perClass[i]);
      std::fprintf(stderr, " speed %.2f\n", game->m_FrameTimer->SpeedFactor());
    }
    if (trace && frame % 15 == 0)
      std::fprintf(stderr, "%5ld boss %2d funnels %d weapon %d chips %4zu spheres %4d update %5.2f draw %5.2f cpu %5.2f\n",
                   frame, c.bossState, c.bossFunnels, c.weapon, c.chips, c.spheres, c.update, c.draw, c.cpu);
    if (measured < 0 && c.bossState >= 16 && c.bossState <= 18 && c.bossFunnels > 0) {
      CALLGRIND_START_INSTRUMENTATION;
      measured = int(frame);
      leftOut0 = game->m_CharaMgr->PassesLeftOut;
      trisOut0 = game->m_CharaMgr->TrianglesLeftOut;
      tris0 = game->m_CharaMgr->TrianglesDrawn;
      reused0 = gpu::FirstDrawsReused(game->m_CharaMgr->Device);
    }
    if (measured >= 0) costs.push_back(c);
  }
  CALLGRIND_STOP_INSTRUMENTATION;
  if (measured < 0) {
    std::fprintf(stderr, "bench_frame: no beam volley with funnels out in a minute\n");
    return 1;
  }
  auto column = [&](double FrameCost::*f) {
    std::vector<double> v;
    double sum = 0;
    for (const FrameCost& c : costs) v.push_back(c.*f), sum += c.*f;
    return std::vector<double>{sum / double(v.size()), Percentile(v, 0.95), Percentile(v, 1.0)};
  };
  size_t maxChips = 0, sumChips = 0;
  int maxSpheres = 0, sumSpheres = 0, volley = 0;
  for (const FrameCost& c : costs) {
    maxChips = std::max(maxChips, c.chips), sumChips += c.chips;
    maxSpheres = std::max(maxSpheres, c.spheres), sumSpheres += c.spheres;
    volley += c.bossState >= 16 && c.bossState <= 18;
  }
  double busy = 0;
  std::vector<double> work;
  for (const FrameCost& c : costs) work.push_back(c.update + c.draw + c.other), busy += work.back();
  const size_t n = costs.size();
  std::printf("boss: %zu frames at %dx%d from the first volley (frame %d of the fight, %d in volley states)\n", n,
              width, height, measured, volley);
  std::printf("  %-28s %8s %8s %8s\n", "ms per frame", "mean", "p95", "max");
  const struct {
    const char* name;
    double FrameCost::*f;
  } rows[] = {{"scene update (wall)", &FrameCost::update},
              {"scene update (main CPU)", &FrameCost::updateCpu},
              {"draw + present (wall)", &FrameCost::draw},
              {"draw + present (main CPU)", &FrameCost::drawCpu},
              {"process CPU (all threads)", &FrameCost::cpu}};
  for (const auto& r : rows) {
    auto v = column(r.f);
    std::printf("  %-28s %8.2f %8.2f %8.2f\n", r.name, v[0], v[1], v[2]);
  }
  std::printf("  %-28s %8.2f %8.2f %8.2f\n", "frame work, no wait (wall)", busy / double(n), Percentile(work, 0.95),
              Percentile(work, 1.0));
  const DX9_CCharaMgr* charas = game->m_CharaMgr;
  std::printf("  chips in view: mean %zu, max %zu; hit spheres: mean %d, max %d\n", sumChips / n, maxChips,
              sumSpheres / int(n), maxSpheres);
  std::printf("  chara triangles a frame: %.0f drawn, %.0f in %.1f passes left out\n",
              double(charas->TrianglesDrawn - tris0) / double(n), double(charas->TrianglesLeftOut - trisOut0) / double(n),
              double(charas->PassesLeftOut - leftOut0) / double(n));
  std::printf("  backdrop kept from the frame before: %llu of %zu frames\n",
              static_cast<unsigned long long>(gpu::FirstDrawsReused(charas->Device) - reused0), n);
  char load[64] = "?";
  if (FILE* f = std::fopen("/proc/loadavg", "r")) {
    if (!std::fgets(load, sizeof load, f)) std::strcpy(load, "?");
    std::fclose(f);
  }
  std::printf("  machine load average: %s", load);
  std::fflush(stdout);
  plat::SetInputSource(nullptr);
  plat::SetClock(nullptr);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "title";
  int frames = 0, sizeIndex = 0;
  bool plain = false, usage = mode != "title" && mode != "stage" && mode != "boss";
  const SettingTable table;
  for (int i = 2; i < argc && !usage; ++i) {
    const std::string arg = argv[i];
    int w = 0, h = 0;
    if (arg == "plain") {
      plain = true;
    } else if (std::sscanf(arg.c_str(), "%dx%d", &w, &h) == 2) {
      sizeIndex = -1;
      for (int32_t k = 0; k < int32_t(table.ScreenSizeList.size()); ++k) {
        int32_t kw = 0, kh = 0;
        table.GetScreenSize(k, &kw, &kh);
        if (kw == w && kh == h) sizeIndex = k;
      }
      usage = sizeIndex < 0;
    } else {
      frames = std::atoi(arg.c_str());
      usage = frames <= 0;
    }
  }
  if (usage) {
    std::fprintf(stderr, "usage: bench_frame title|stage|boss [FRAMES] [plain] [WxH, a picture size of the settings]\n");
    return 2;
  }
  // "plain": without the shortcuts (chara draws that show nothing left out,
  // shared vertices, backdrop reuse, sprites' see-through parts skipped), to
  // compare with them in alternating runs.
  if (plain) {
    SetCharaCulling(false);
    gpu::SetSharedVertices(false);
    gpu::SetFirstDrawReuse(false);
    gpu::SetSpriteSkipEmpty(false);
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
  // The picture size comes from the settings file, as for a player.
  SettingData settings;
  InitSettingData(&settings);
  settings.screenSizeIndex = sizeIndex;
  if (!plat::CreateDirectories(dir + "/home/Documents") || !CreateSaveFolder() || !SaveSettingData(settings)) {
    std::fprintf(stderr, "bench_frame: cannot write the settings file\n");
    return 1;
  }
  int32_t width = 0, height = 0;
  table.GetScreenSize(sizeIndex, &width, &height);
  if (!std::getenv("SDL_AUDIODRIVER")) setenv("SDL_AUDIODRIVER", "dummy", 1);
  std::string error;
  tools::DemoIds ids;
  int32_t scrollStop = -1;
  const bool ok = mode == "title"  ? tools::WriteDemo(dir, &error)
                  : mode == "boss" ? WriteBossDemo(dir, &error, &ids, &scrollStop)
                                   : WriteBusyStage(dir, &error);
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
  if (mode == "boss") {
    const int status = RunBoss(game, ids, scrollStop, frames > 0 ? frames : 300, width, height);
    std::fflush(stdout);
    ShutdownThreads();
    _exit(status);
  }
  if (frames <= 0) frames = 600;
  const double cpu0 = Seconds(CLOCK_PROCESS_CPUTIME_ID), main0 = Seconds(CLOCK_THREAD_CPUTIME_ID),
               wall0 = Seconds(CLOCK_MONOTONIC);
  const uint64_t leftOut0 = game->m_CharaMgr->PassesLeftOut, trisOut0 = game->m_CharaMgr->TrianglesLeftOut,
                 tris0 = game->m_CharaMgr->TrianglesDrawn,
                 reused0 = gpu::FirstDrawsReused(game->m_CharaMgr->Device);
  int done = 0;
  CALLGRIND_START_INSTRUMENTATION;
  while (done < frames) {
    if (!Pass(game, &framed)) return 1;
    done += framed;
  }
  CALLGRIND_STOP_INSTRUMENTATION;
  const double cpu = Seconds(CLOCK_PROCESS_CPUTIME_ID) - cpu0, mainCpu = Seconds(CLOCK_THREAD_CPUTIME_ID) - main0,
               wall = Seconds(CLOCK_MONOTONIC) - wall0;
  const DX9_CCharaMgr* charas = game->m_CharaMgr;
  const double leftOut = double(charas->PassesLeftOut - leftOut0) / frames;
  const double trisOut = double(charas->TrianglesLeftOut - trisOut0) / frames,
               tris = double(charas->TrianglesDrawn - tris0) / frames;
  const PlayRecord* record = GetPlayRecord();
  std::printf("%s: %d frames at %dx%d: CPU %.2f ms/frame (main thread %.2f), wall %.2f ms/frame, "
              "%zu chips in view, %d hit spheres; chara triangles a frame: %.0f drawn, %.0f in %.1f passes left out; "
              "backdrop kept from the frame before in %llu frames\n",
              mode.c_str(), frames, width, height, cpu * 1e3 / frames, mainCpu * 1e3 / frames, wall * 1e3 / frames,
              record->DrawChipList.size(), GetHitCheckWork()->SphereCount, tris, trisOut, leftOut,
              static_cast<unsigned long long>(gpu::FirstDrawsReused(charas->Device) - reused0));
  std::fflush(stdout);
  ShutdownThreads();
  _exit(0);
}
