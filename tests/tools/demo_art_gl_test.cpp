// The demo's ship and boss drawn through the real toon effect under the
// game's orthographic camera, at the largest and the smallest picture size:
// they must cover a sensible part of the picture. With BW_ART_DUMP=DIR the
// test also writes contact sheets of every model and motion there (PPM).
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>

#include "graphics/camera.h"
#include "platform/gpu_effect.h"
#include "tests/graphics/chara_fixture.h"
#include "tests/support/gl_device.h"
#include "tools/lib/archive_writer.h"
#include "tools/lib/demo_art.h"
#include "tools/lib/effect_writer.h"

namespace {

using namespace tools::art;

// Background as 0xAARRGGBB. Coverage counts each pixel that differs from it, so a model pixel of
// exactly this colour would count as bare.
constexpr uint32_t kSky = 0xFF3A4A6A;

struct Size {
  uint32_t w, h;
};

class DemoArtGl : public charatest::CharaTest, public ::testing::WithParamInterface<Size> {
 protected:
  DemoArtGl() : CharaTest(gpu::Backend::OpenGL) {}
  void SetUp() override {
    size = GetParam();
    gpu::SetDefaultBackend(gpu::Backend::OpenGL);
    std::string why;
    device.reset(bwtest::OpenGlDevice(size.w, size.h, &why));
    ASSERT_NE(device, nullptr) << why;
    CharaTest::SetUp();
    const std::string fx = tools::FxModelText();
    ASSERT_FALSE(fx.empty());
    std::string errors;
    effect = gpu::CreateEffect(device.get(), fx.data(), fx.size(), &errors);
    ASSERT_NE(effect, nullptr) << errors;
    ASSERT_TRUE(GetEffectHandles(effect, &handles));
    mgr->Effect = effect;
    // The manager holds a pointer to this fixture's own member, so handles must outlive it.
    mgr->Handles = &handles;
    ASSERT_TRUE(mgr->CreateVertexDecl());

    const std::string arc = folder.path() + "/ArcFiles/art.arc";
    plat::CreateDirectories(folder.path() + "/ArcFiles");
    ASSERT_TRUE(tools::WriteArchiveFile(arc, DemoArtFiles()));
    ASSERT_TRUE(index.MountArchive(arc));
    loadMode.store(kLoadArchiveOnly);
    // slots remembers which chara slot holds each catalogue model, so that Draw can go from a
    // Model to its slot.
    for (const Model* m : Models()) {
      slots[m] = MakeChara({m->file});
      mgr->GetChara(slots[m])->GameFlag[4] = m->additive;
      mgr->ReloadChara(slots[m]);
    }
    for (const Motion* mo : Motions()) mgr->RequestMotion(mo->file);
    RunLoads();
    ASSERT_TRUE(BoxTexts().empty()) << BoxTexts()[0];
    camera.Init(int32_t(size.w), int32_t(size.h));
    camera.SetProjection(true);
    camera.UpdateFrustum();
  }
  // Teardown runs against the order of use: the manager points at the effect, and the effect was
  // created on the device. A failed ASSERT in SetUp can leave mgr or effect null, hence the
  // checks.
  void TearDown() override {
    if (mgr) {
      mgr.reset();
      if (effect) gpu::ReleaseEffect(effect);
    }
    CharaTest::TearDown();
    device.reset();
  }

  // One model to draw; a null motion is passed on as motion index -1.
  struct Req {
    const Model* model;
    plat::Matrix world;
    const Motion* motion = nullptr;
    int32_t frame = 0;
  };
  // Draws one frame holding all the requests and returns its pixels, row by row, size.w to a row.
  // Each model must have been given a slot in SetUp, since slots[] would quietly insert slot 0 for
  // an unknown one.
  std::vector<uint32_t> Draw(const std::vector<Req>& reqs, uint32_t background = kSky) {
    static plat::Matrix bones[kMaxCharaBones];
    EXPECT_TRUE(device->Clear(gpu::kClearTarget | gpu::kClearZBuffer, background, 1.0f, 0));
    EXPECT_TRUE(device->BeginScene());
    for (const Req& r : reqs)
      mgr->AddReqChara(slots[r.model], r.world, r.motion ? mgr->NewMotion(r.motion->file) : -1, r.frame, bones, 1, 1,
                       1, 1);
    mgr->Draw(&camera);
    EXPECT_TRUE(device->EndScene());
    // Emptied by hand so that the next Draw does not add to this frame's requests.
    mgr->ReqCount = 0;
    std::vector<uint32_t> px;
    EXPECT_TRUE(device->ReadBackBuffer(px));
    return px;
  }
  void Dump(const std::string& name, const std::vector<uint32_t>& px) {
    const char* dir = std::getenv("BW_ART_DUMP");
    if (!dir) return;
    // Binary PPM: a text header, then red, green and blue bytes for each pixel with alpha dropped,
    // so kSky is written as 3A 4A 6A. The width in the file name keeps the two sizes from
    // overwriting each other, as in ship_1280.ppm and ship_640.ppm.
    std::string ppm = "P6 " + std::to_string(size.w) + " " + std::to_string(size.h) + " 255\n";
    for (uint32_t c : px) ppm += {char(c >> 16), char(c >> 8), char(c)};
    plat::WriteWholeFile(std::string(dir) + "/" + name + "_" + std::to_string(size.w) + ".ppm", ppm.data(),
                         ppm.size());
  }
  // Covered share of the picture and the width of the covered box, as parts of the picture.
  static void Coverage(const std::vector<uint32_t>& px, Size s, uint32_t background, float* area, float* width,
                       float* height) {
    size_t n = 0;
    // The box starts inside out, so the first covered pixel sets all four edges. Edges are
    // inclusive: columns 600 to 727 of 1280 give 128 / 1280 = 0.1. With nothing covered, n is 0
    // and width and height come out as 0.
    uint32_t x0 = s.w, x1 = 0, y0 = s.h, y1 = 0;
    for (uint32_t y = 0; y < s.h; ++y)
      for (uint32_t x = 0; x < s.w; ++x)
        if (px[size_t(y) * s.w + x] != background) {
          ++n;
          x0 = std::min(x0, x);
          x1 = std::max(x1, x);
          y0 = std::min(y0, y);
          y1 = std::max(y1, y);
        }
    *area = float(n) / float(s.w * s.h);
    *width = n ? float(x1 - x0 + 1) / float(s.w) : 0;
    *height = n ? float(y1 - y0 + 1) / float(s.h) : 0;
  }

  void DumpSheets();

  Size size{};
  gpu::Effect* effect = nullptr;
  EffectHandles handles;
  std::map<const Model*, int32_t> slots;
  DX9_CCamera camera;
};

// The scale is multiplied in before the translation, so x and y are world positions that the scale
// leaves alone.
plat::Matrix At(float x, float y, float scale = 1.0f) {
  plat::Matrix s, t, m;
  plat::MatrixScaling(&s, scale, scale, scale);
  plat::MatrixTranslation(&t, x, y, 0);
  plat::MatrixMultiply(&m, &s, &t);
  return m;
}

// The limits are shares of the picture, so the same numbers serve both sizes: a width of 0.06 to
// 0.14 is about 77 to 179 pixels at 1280 and 38 to 90 at 640.
TEST_P(DemoArtGl, ShipAndBossCoverASensiblePartOfThePicture) {
  float area, width, height;
  const auto ship = Draw({{&kWren, At(0, 0), &kWrenNormalL, 0}});
  Dump("ship", ship);
  Coverage(ship, size, kSky, &area, &width, &height);
  // A ship the player can see and steer, not a screen-filling one.
  EXPECT_GT(width, 0.06f);
  EXPECT_LT(width, 0.14f);
  EXPECT_GT(area, 0.002f);
  EXPECT_LT(area, 0.02f);

  for (const Motion* mo : {&kBossNeutral, &kBossForm2Wait}) {
    SCOPED_TRACE(mo->file);
    // The middle frame shows the boss in mid-motion rather than in its starting pose.
    const auto boss = Draw({{&kBoss, At(3, 0), mo, mo->frames / 2}});
    Dump(mo == &kBossNeutral ? "boss1" : "boss2", boss);
    Coverage(boss, size, kSky, &area, &width, &height);
    EXPECT_GT(width, 0.34f);
    EXPECT_LT(width, 0.6f);
    EXPECT_GT(height, 0.3f);
    EXPECT_GT(area, 0.08f);
  }
  if (std::getenv("BW_ART_DUMP")) DumpSheets();
}

// Contact sheets for looking at the art (with BW_ART_DUMP): six cells per
// picture, the model at rest and at the middle of its motions.
void DemoArtGl::DumpSheets() {
  for (const Model* m : Models()) {
    // The leading null is the rest pose, so a model without motions still gets a sheet. Eight
    // motions make nine cells: six on page 0 and three on page 1.
    std::vector<const Motion*> motions{nullptr};
    for (const Motion* mo : Motions())
      if (mo->model == m) motions.push_back(mo);
    // Brings models of different radius to a like size in their cells: radius 1.6 gives scale 2.
    // The cap of 12 takes over below a radius of about 0.27.
    const float scale = std::min(12.0f, 3.2f / m->radius);
    for (size_t page = 0; page * 6 < motions.size(); ++page) {
      std::vector<Req> reqs;
      std::string names;
      for (size_t c = 0; c < 6 && page * 6 + c < motions.size(); ++c) {
        const Motion* mo = motions[page * 6 + c];
        // Three columns by two rows, filled from the left: cell 4 has column 1 and row 1, which
        // gives x = 0 and y = -4.
        const float x = -9.5f + 9.5f * float(c % 3), y = 4.0f - 8.0f * float(c / 3);
        plat::Matrix world = At(x, y, scale);
        if (m == &kHornet) {  // placed pitched, seen from above
          plat::Matrix pitch;
          plat::MatrixRotationX(&pitch, plat::kPi / 2);
          plat::MatrixMultiply(&world, &pitch, &world);
        }
        reqs.push_back({m, world, mo, mo ? mo->frames / 2 : 0});
        names += std::string(" ") + (mo ? mo->file : "rest");
      }
      // The model's file name up to its first dot, then the page number; Dump adds the width.
      const std::string file = std::string(m->file).substr(0, std::string(m->file).find('.')) + "_" + std::to_string(page);
      Dump(file, Draw(reqs));
      std::printf("%s:%s\n", file.c_str(), names.c_str());
    }
  }
}

// The width alone names each case, and gtest needs these names to be unique, so another size must
// not reuse 1280 or 640 as its width.
INSTANTIATE_TEST_SUITE_P(Sizes, DemoArtGl, ::testing::Values(Size{1280, 720}, Size{640, 360}),
                         [](const auto& info) { return std::to_string(info.param.w); });

}  // namespace
