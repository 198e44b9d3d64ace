// A skinned, toon-shaded chara loaded from an archive through the chara
// manager and drawn with the game's effect file on the OpenGL device.
#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <memory>
#include <set>

#include "graphics/camera.h"
#include "graphics/capture.h"
#include "platform/gpu_effect.h"
#include "platform/gpu_sprite.h"
#include "platform/gpu_texture.h"
#include "platform/gpu_vertex.h"
#include "tests/graphics/chara_fixture.h"
#include "tests/support/gl_device.h"
#include "tools/lib/archive_writer.h"
#include "tools/lib/demo_kit.h"
#include "tools/lib/demo_models.h"
#include "tools/lib/effect_writer.h"

namespace {

constexpr uint32_t kSize = 128;
constexpr uint32_t kBackground = 0xFF808080;

class CharaGlTest : public charatest::CharaTest {
 protected:
  CharaGlTest(uint32_t width = kSize, uint32_t height = kSize)
      : CharaTest(gpu::Backend::OpenGL), width_(width), height_(height) {}
  void SetUp() override {
    gpu::SetDefaultBackend(gpu::Backend::OpenGL);
    std::string why;
    device.reset(bwtest::OpenGlDevice(width_, height_, &why));
    ASSERT_NE(device, nullptr) << why;
    CharaTest::SetUp();
  }
  void TearDown() override {
    if (mgr) {
      mgr.reset();
      if (effect) gpu::ReleaseEffect(effect);
    }
    CharaTest::TearDown();
    device.reset();
  }

  // The effect as the game loads it, in the chara manager.
  void UseGameEffect(EffectHandles* handles) {
    const std::string fx = tools::FxModelText();
    ASSERT_FALSE(fx.empty());
    std::string errors;
    effect = gpu::CreateEffect(device.get(), fx.data(), fx.size(), &errors);
    ASSERT_NE(effect, nullptr) << errors;
    ASSERT_TRUE(GetEffectHandles(effect, handles));
    mgr->Effect = effect;
    mgr->Handles = handles;
    ASSERT_TRUE(mgr->CreateVertexDecl());
  }

  gpu::Effect* effect = nullptr;
  uint32_t width_, height_;
};

plat::Matrix Translation(float x, float y, float z) {
  plat::Matrix m;
  plat::MatrixTranslation(&m, x, y, z);
  return m;
}

// A 2 x 2 x 2 box skinned to the second of two bones; the first bone's
// rotation has to be applied after the second bone's translation for the
// box to land where the test looks.
tools::ModelSpec BoxModel() {
  tools::ModelSpec s;
  s.boundMin[0] = -2;
  s.boundMax[0] = 0;
  DX9_CBone root;
  root.Name = "root";
  DX9_CBone arm;
  arm.Name = "arm";
  arm.Parent = 0;
  arm.Local = arm.Pose = arm.World = Translation(-1, 0, 0);
  arm.Offset = Translation(1, 0, 0);
  s.bones = {root, arm};
  tools::ModelTextureSpec white{"white", "w", 2, 2, 4, std::vector<uint8_t>(16, 255)};
  tools::ModelTextureSpec ramp{"ramp", "r", 2, 1, 4, std::vector<uint8_t>(8, 255)};
  s.textures = {white, ramp};
  DX9_CMaterial toon = tools::ToonMaterial("toon", "white", "ramp", "ShadowOn");
  toon.HighLight = 0;
  toon.InkSize = 0.3f;
  s.materials = {toon};
  tools::ModelMeshSpec mesh = tools::MakeDemoModel("shot").meshes[0];
  // The demo shot is one box of bone 0 from x -0.6 to 0; rebuild it larger.
  for (auto& p : mesh.positions) p = {p.x < -0.3f ? -2.0f : 0.0f, p.y > 0 ? 1.0f : -1.0f, p.z > 0 ? 1.0f : -1.0f};
  for (auto& sk : mesh.skins) sk = {{1, 1.0f}};
  mesh.parts[0].palette = {0, 1};
  s.meshes = {mesh};
  return s;
}

TEST_F(CharaGlTest, SkinnedToonCharaFromAnArchiveShowsShadingInkAndDepth) {
  EffectHandles handles;
  ASSERT_NO_FATAL_FAILURE(UseGameEffect(&handles));

  // Model and motion inside an archive.
  tools::MotionSpec motion;
  motion.boneNames = {"root", "arm"};
  plat::Matrix rot;
  plat::MatrixRotationZ(&rot, plat::kPi / 2);
  motion.frames = {{rot, Translation(-1, 0, 0)}};
  const std::string arc = folder.path() + "/ArcFiles/chara.arc";
  plat::CreateDirectories(folder.path() + "/ArcFiles");
  ASSERT_TRUE(tools::WriteArchiveFile(
      arc, {{"ArcFiles\\STGData\\model\\box.qob", tools::WriteModel(BoxModel()), 'R'},
            {"ArcFiles\\STGData\\motion\\turn.qmo", tools::WriteMotion(motion), 0}}));
  ASSERT_TRUE(index.MountArchive(arc));
  loadMode.store(kLoadArchiveOnly);
  const int32_t near = MakeChara({"box.qob"});
  const int32_t far = MakeChara({"box.qob"});
  mgr->ReloadChara(near);
  mgr->ReloadChara(far);
  mgr->RequestMotion("turn.qmo");
  RunLoads();
  ASSERT_TRUE(mgr->GetChara(near)->Models[0]->IsLoaded()) << (BoxTexts().empty() ? "" : BoxTexts()[0]);
  const int32_t turn = mgr->NewMotion("turn.qmo");
  ASSERT_EQ(mgr->GetMotion(turn)->GetFrameCount(), 1);

  DX9_CCamera camera;
  const plat::Vec3 eye{0, 0, 10}, at{0, 0, 0}, up{0, 1, 0};
  plat::MatrixLookAtRH(&camera.m_View, &eye, &at, &up);
  plat::MatrixPerspectiveFovRH(&camera.m_Proj, plat::kPi / 3, 1.0f, 1.0f, 100.0f);

  // The near chara first: the far one, drawn over it, must stay behind.
  plat::Matrix bones[kMaxCharaBones];
  ASSERT_TRUE(device->Clear(gpu::kClearTarget | gpu::kClearZBuffer, kBackground, 1.0f, 0));
  ASSERT_TRUE(device->BeginScene());
  mgr->AddReqChara(near, Translation(2, 0, 0), turn, 0, bones, 1, 0, 0, 1);
  mgr->AddReqChara(far, Translation(2, 0, -4), turn, 0, nullptr, 0, 0, 1, 1);
  mgr->Draw(&camera);
  ASSERT_TRUE(device->EndScene());
  EXPECT_TRUE(boxes.Entries().empty());
  // The arm's world transform: translated, then turned by the root.
  EXPECT_NEAR(bones[1].m[3][0], 0.0f, 1e-5f);
  EXPECT_NEAR(bones[1].m[3][1], -1.0f, 1e-5f);

  std::vector<uint32_t> px;
  ASSERT_TRUE(device->ReadBackBuffer(px));
  ASSERT_EQ(px.size(), size_t(kSize) * kSize);
  if (const char* dump = std::getenv("BW_DUMP_PPM")) {
    std::string ppm = "P6 " + std::to_string(kSize) + " " + std::to_string(kSize) + " 255\n";
    for (uint32_t c : px) ppm += {char(c >> 16), char(c >> 8), char(c)};
    plat::WriteWholeFile(dump, ppm.data(), ppm.size());
  }
  const plat::Viewport vp{0, 0, kSize, kSize, 0, 1};
  const plat::Matrix world;
  auto at3 = [&](float x, float y, float z) {
    plat::Vec3 p{x, y, z}, s;
    plat::Vec3Project(&s, &p, &vp, &camera.m_Proj, &camera.m_View, &world);
    return px[size_t(s.y) * kSize + size_t(s.x)];
  };
  auto rgb = [](uint32_t c) { return c & 0xFFFFFF; };
  // Box centre (2, -1, 1): the near chara in its own colour, shaded by a white ramp.
  EXPECT_EQ(rgb(at3(2, -1, 1)), 0xFF0000u) << std::hex << at3(2, -1, 1);
  // Just outside its right edge: the ink outline of the back faces.
  EXPECT_EQ(rgb(at3(3.15f, -1, 1)), 0x000000u) << std::hex << at3(3.15f, -1, 1);
  // Left of the box, and where the box would sit without the root's turn.
  EXPECT_EQ(at3(0.3f, -1, 1), kBackground);
  EXPECT_EQ(at3(1.0f, 0.6f, 1), kBackground);
  // The far chara shows beside the near one only.
  EXPECT_EQ(rgb(at3(1.0f, -1.0f, -3)), 0x0000FFu) << std::hex << at3(1.0f, -1.0f, -3);
}

// The demo's backdrop and actors, as the title shows them, drawn frame after
// frame and presented: every shortcut (passes that can draw no pixel left
// out, repeated vertices shaded once, a repeated backdrop copied instead of
// drawn) must leave each frame's picture, and the capture the next frame
// takes of it, exactly as drawing everything gives them.
class CharaGlSameTest : public CharaGlTest {
 protected:
  CharaGlSameTest() : CharaGlTest(320, 180) {}

  // Charas of the demo's models, loaded, and a camera looking at them as the
  // game's view does.
  void LoadArt(std::initializer_list<const tools::art::Model*> models, std::vector<int32_t>* charas) {
    for (const tools::art::Model* m : models) {
      WriteModel(m->file, tools::art::BuildModel(*m));
      charas->push_back(MakeChara({m->file}));
      mgr->ReloadChara(charas->back());
    }
    RunLoads();
    for (int32_t c : *charas) ASSERT_TRUE(mgr->GetChara(c)->Models[0]->IsLoaded());
    const plat::Vec3 eye{0, 0, 50}, at{0, 0, 0}, up{0, 1, 0};
    plat::MatrixLookAtRH(&camera.m_View, &eye, &at, &up);
    plat::MatrixOrthoRH(&camera.m_Proj, 28.5f, 16.0f, 1.0f, 200.0f);
  }
  DX9_CCamera camera;
};

TEST_F(CharaGlSameTest, ShortcutsLeaveEveryFrameAsFullDrawingDoes) {
  EffectHandles handles;
  ASSERT_NO_FATAL_FAILURE(UseGameEffect(&handles));

  namespace art = tools::art;
  std::vector<int32_t> charas;
  ASSERT_NO_FATAL_FAILURE(LoadArt({&art::kSky, &art::kStars, &art::kCloud, &art::kBoss, &art::kWren}, &charas));

  // A sprite that the sky, half transparent, shows through when the sprite
  // is drawn first.
  gpu::Texture* stage = gpu::CreateTexture(device.get(), 16, 16, 1, 0, gpu::Format::A8R8G8B8, gpu::Pool::SystemMem);
  gpu::Texture* tex = gpu::CreateTexture(device.get(), 16, 16, 1, 0, gpu::Format::A8R8G8B8, gpu::Pool::Default);
  ASSERT_TRUE(stage && tex);
  gpu::LockedRect lr;
  ASSERT_TRUE(stage->LockRect(&lr));
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) static_cast<uint32_t*>(lr.bits)[size_t(y) * size_t(lr.pitch / 4) + size_t(x)] = 0xFF20E040u;
  stage->UnlockRect();
  ASSERT_TRUE(gpu::UpdateTexture(device.get(), stage, tex));
  std::unique_ptr<gpu::Sprite> sprite(gpu::CreateSprite(device.get()));
  ASSERT_NE(sprite, nullptr);

  struct Frame {
    float skyX;
    bool spriteFirst;
  };
  // The sky still for three frames, moved and still for three, then still
  // but over a sprite; the rest turn and drift every frame.
  const Frame frames[] = {{0, false},    {0, false},    {0, false},   {0.5f, false},
                          {0.5f, false}, {0.5f, false}, {0.5f, true}, {0.5f, true}};
  struct Shown {
    std::vector<uint32_t> picture, capture;
  };
  auto drawFrame = [&](int f, Shown* shown) {
    ASSERT_TRUE(device->Clear(gpu::kClearTarget | gpu::kClearZBuffer, 0xFF000000u, 1.0f, 0));
    ASSERT_TRUE(device->BeginScene());
    if (frames[f].spriteFirst) {
      ASSERT_TRUE(sprite->Begin(gpu::kSpriteAlphaBlend));
      const plat::Vec3 at{100, 60, 0};
      ASSERT_TRUE(sprite->Draw(tex, nullptr, nullptr, &at, 0xFFFFFFFF));
      ASSERT_TRUE(sprite->End());
    }
    plat::Matrix spin, place;
    mgr->AddReqChara(charas[0], Translation(frames[f].skyX, 0, -40), -1, 0, nullptr, 1, 1, 1, 0.6f);
    mgr->AddReqChara(charas[1], Translation(0, 1.5f, -34), -1, 0, nullptr, 1, 1, 1, 1);
    for (int i = 0; i < 3; ++i)
      mgr->AddReqChara(charas[2], Translation(-9.0f + 8.0f * float(i) + 0.3f * float(f), 4.0f - 3.0f * float(i), -14),
                       -1, 0, nullptr, 1, 1, 1, 1);
    // A cloud drifting out past the right edge, and the inked ship far out
    // past the top, then coming in; a speck of the boss.
    mgr->AddReqChara(charas[2], Translation(15.0f + 1.5f * float(f), -5, -14), -1, 0, nullptr, 1, 1, 1, 1);
    mgr->AddReqChara(charas[4], Translation(0, 14.5f - 0.8f * float(f), 0), -1, 0, nullptr, 1, 1, 1, 1);
    plat::Matrix speck;
    plat::MatrixScaling(&speck, 0.002f, 0.002f, 0.002f);
    speck.m[3][0] = 0.3f * float(f);
    mgr->AddReqChara(charas[3], speck, -1, 0, nullptr, 1, 1, 1, 1);
    plat::MatrixRotationY(&spin, 0.4f * float(f));
    const plat::Matrix right = Translation(6, 1, 0), left = Translation(-7, -2, 0);
    plat::MatrixMultiply(&place, &spin, &right);
    mgr->AddReqChara(charas[3], place, -1, 0, nullptr, 1, 1, 1, 1);
    plat::MatrixMultiply(&place, &spin, &left);
    mgr->AddReqChara(charas[4], place, -1, 0, nullptr, 1, 1, 1, 1);
    mgr->Draw(&camera);
    mgr->ClearReqChara();
    ASSERT_TRUE(device->EndScene());
    ASSERT_TRUE(device->Present(nullptr, nullptr));
    // What is shown, and the next frame's capture of it (opaque).
    ASSERT_TRUE(device->ReadBackBuffer(shown->picture));
    ScreenShotHolder holder{device.get()};
    gpu::Texture* cap = CaptureBackBuffer(&holder);
    ASSERT_NE(cap, nullptr);
    std::vector<uint32_t> texels;
    ASSERT_TRUE(gpu::ReadTexture(cap, texels));
    cap->Release();
    for (uint32_t y = 0; y < 180; ++y)
      for (uint32_t x = 0; x < 320; ++x) shown->capture.push_back(texels[size_t(y) * 512 + x]);
  };
  constexpr int kFrames = int(std::size(frames));
  std::vector<Shown> plain(kFrames), fast(kFrames);
  SetCharaCulling(false);
  gpu::SetSharedVertices(false);
  gpu::SetFirstDrawReuse(false);
  for (int f = 0; f < kFrames; ++f) drawFrame(f, &plain[size_t(f)]);
  EXPECT_EQ(gpu::FirstDrawsReused(device.get()), 0u);
  EXPECT_EQ(mgr->PassesLeftOut, 0u);
  SetCharaCulling(true);
  gpu::SetSharedVertices(true);
  gpu::SetFirstDrawReuse(true);
  for (int f = 0; f < kFrames; ++f) drawFrame(f, &fast[size_t(f)]);
  // The cloud once out, the ship while above, the speck: left out.
  EXPECT_GE(mgr->PassesLeftOut, uint64_t(kFrames));
  // The still sky is kept after its second frame and copied back on its
  // third; moved, it is drawn again, kept and copied back once more; over
  // the sprite it is drawn.
  EXPECT_EQ(gpu::FirstDrawsReused(device.get()), 2u);
  for (int f = 0; f < kFrames; ++f) {
    const Shown &p = plain[size_t(f)], &q = fast[size_t(f)];
    ASSERT_EQ(p.picture.size(), size_t(320 * 180));
    size_t differ = 0, captured = 0;
    for (size_t i = 0; i < p.picture.size(); ++i) {
      differ += p.picture[i] != q.picture[i];
      captured += p.capture[i] != (p.picture[i] | 0xFF000000u);
    }
    EXPECT_EQ(differ, 0u) << "frame " << f;
    EXPECT_EQ(captured, 0u) << "frame " << f;
    EXPECT_EQ(q.capture, p.capture) << "frame " << f;
  }
  EXPECT_NE(plain[5].picture, plain[6].picture);  // the sprite shows
  sprite.reset();
  tex->Release();
  stage->Release();
  // The frames show the scene: the sky's colours, the actors over them.
  std::set<uint32_t> colours(plain[0].picture.begin(), plain[0].picture.end());
  EXPECT_GT(colours.size(), 50u);
  EXPECT_NE(plain[1].picture, plain[2].picture);
}

// The plain lambert passes of the backdrop (4: clouds and gears, 6: the
// sky) light each vertex, not each pixel: the flat sky must come out
// exactly as lit per pixel, the rounded clouds and gears within a few
// levels of it, in the same places.
TEST_F(CharaGlSameTest, BackdropLitPerVertexLooksAsLitPerPixel) {
  namespace art = tools::art;
  // The same passes lit per pixel, put in place of the effect's own.
  const std::string perPixel4 = R"(pass 4
state cull ccw
state zenable on
state zwrite on
vertex
out vec3 v_Normal;
void main() {
  vec4 p = SkinPoint(vec4(a_Position.xyz, 1.0), a_TexCoord3, a_TexCoord4);
  v_Normal = mat3(World) * SkinNormal(a_Normal.xyz, a_TexCoord3, a_TexCoord4);
  gl_Position = ToGlDepth(WVProj * p);
}
end
fragment
in vec3 v_Normal;
void main() {
  vec3 light = LambertLight(normalize(v_Normal));
  out_Color = vec4(clamp(Color.rgb * LightCol.rgb * light, 0.0, 1.0), Color.a * LightCol.a);
}
end
)";
  const std::string perPixel6 = R"(pass 6
state cull ccw
state zenable on
state zwrite on
vertex
out vec2 v_Uv;
out vec3 v_Normal;
void main() {
  vec4 p = SkinPoint(vec4(a_Position.xyz, 1.0), a_TexCoord3, a_TexCoord4);
  v_Uv = a_TexCoord0.xy;
  v_Normal = mat3(World) * SkinNormal(a_Normal.xyz, a_TexCoord3, a_TexCoord4);
  gl_Position = ToGlDepth(WVProj * p);
}
end
fragment
in vec2 v_Uv;
in vec3 v_Normal;
void main() {
  vec4 tex = texture(MeshTex, v_Uv);
  out_Color = vec4(clamp(tex.rgb * LightCol.rgb * LambertLight(normalize(v_Normal)), 0.0, 1.0), tex.a * LightCol.a);
}
end
)";
  const std::string game = tools::FxModelText();
  auto passAt = [&](const std::string& text, int n) {
    const size_t at = text.find("\npass " + std::to_string(n) + "\n");
    const size_t end = text.find("\nend\n", text.find("\nfragment\n", at));
    EXPECT_NE(at, std::string::npos);
    EXPECT_NE(end, std::string::npos);
    return std::make_pair(at + 1, end + 5 - (at + 1));
  };
  std::string reference = game;
  for (const auto& [n, code] : {std::pair<int, const std::string*>{6, &perPixel6}, {4, &perPixel4}}) {
    const auto [at, length] = passAt(reference, n);
    reference.replace(at, length, *code);
  }
  ASSERT_NE(reference, game);

  std::vector<int32_t> charas;
  ASSERT_NO_FATAL_FAILURE(LoadArt({&art::kSky, &art::kCloud, &art::kGearBig}, &charas));
  auto draw = [&](const std::string& fx, bool skyOnly, std::vector<uint32_t>* px) {
    std::string errors;
    gpu::Effect* e = gpu::CreateEffect(device.get(), fx.data(), fx.size(), &errors);
    ASSERT_NE(e, nullptr) << errors;
    EffectHandles handles;
    ASSERT_TRUE(GetEffectHandles(e, &handles));
    mgr->Effect = e;
    mgr->Handles = &handles;
    ASSERT_TRUE(mgr->CreateVertexDecl());
    ASSERT_TRUE(device->Clear(gpu::kClearTarget | gpu::kClearZBuffer, 0xFF000000u, 1.0f, 0));
    ASSERT_TRUE(device->BeginScene());
    // Tinted, as a fade or a flash tints them.
    mgr->AddReqChara(charas[0], Translation(0, 0, -40), -1, 0, nullptr, 0.9f, 0.8f, 1, 0.6f);
    if (!skyOnly) {
      mgr->AddReqChara(charas[2], Translation(-8, -3, -20), -1, 0, nullptr, 1, 0.85f, 0.9f, 1);
      for (int i = 0; i < 3; ++i)
        mgr->AddReqChara(charas[1], Translation(-9.0f + 8.0f * float(i), 4.0f - 3.0f * float(i), -14), -1, 0, nullptr,
                         0.8f, 0.9f, 1, 1);
    }
    mgr->Draw(&camera);
    mgr->ClearReqChara();
    ASSERT_TRUE(device->EndScene());
    ASSERT_TRUE(device->ReadBackBuffer(*px));
    mgr->Effect = nullptr;
    mgr->Handles = nullptr;
    gpu::ReleaseEffect(e);
  };
  for (bool skyOnly : {true, false}) {
    std::vector<uint32_t> lit, ref;
    ASSERT_NO_FATAL_FAILURE(draw(game, skyOnly, &lit));
    ASSERT_NO_FATAL_FAILURE(draw(reference, skyOnly, &ref));
    ASSERT_EQ(lit.size(), ref.size());
    size_t off = 0, changed = 0;
    int worst = 0;
    for (size_t i = 0; i < lit.size(); ++i) {
      int d = 0;
      for (int sh : {0, 8, 16}) d = std::max(d, std::abs(int((lit[i] >> sh) & 0xFF) - int((ref[i] >> sh) & 0xFF)));
      worst = std::max(worst, d);
      off += d > 2;
      changed += lit[i] != ref[i];
    }
    if (skyOnly) {
      EXPECT_EQ(changed, 0u) << "the flat sky lit per vertex differs in " << changed << " pixels";
    } else {
      EXPECT_GT(changed, 0u);  // the clouds are in the picture
      // Where a rim or a spoke's rounded edge bends the light between corners.
      EXPECT_LE(off * 100, lit.size() * 8) << off << " pixels more than 2 levels apart";
      EXPECT_LE(worst, 24);
    }
    std::set<uint32_t> colours(lit.begin(), lit.end());
    EXPECT_GT(colours.size(), skyOnly ? 10u : 50u);
  }
}

// A bank of overlapping puffs, as the demo's clouds are made: leaving out
// the triangles that lie inside a neighbouring puff changes no pixel, seen
// from the front, turned or from behind, and leaves out a good part of them.
TEST_F(CharaGlSameTest, PuffsInsideNeighboursLeftOutChangeNoPixel) {
  EffectHandles handles;
  ASSERT_NO_FATAL_FAILURE(UseGameEffect(&handles));
  namespace kit = tools::kit;
  auto bank = [](bool drop) {
    kit::ModelKit k;
    kit::MaterialDesc plain;
    plain.lambert = true;
    plain.untextured = true;
    plain.colour = 0xB0A0B8;
    const int m = k.AddMaterial("puff", plain);
    k.AddBone("root", -1, {0, 0, 0});
    std::vector<std::pair<size_t, size_t>> solids;
    for (int i = 0; i < 6; ++i) {
      const float size = 0.8f + 0.5f * float(i % 3);
      const size_t first = k.FaceCount();
      k.Ellipsoid({m, 0xFFFFFF, 0, {}}, {-3.0f + 1.2f * float(i), 0.3f * float(i % 2), 0.15f * float(i % 3)},
                  {size, size * 0.75f, size * 0.6f}, 14, 8);
      solids.push_back({first, k.FaceCount()});
    }
    if (drop) k.DropEnclosed(solids);
    return k.Build(drop ? "kept" : "all");
  };
  const tools::ModelSpec all = bank(false), kept = bank(true);
  const uint32_t allTris = uint32_t(all.meshes[0].faces.size()), keptTris = uint32_t(kept.meshes[0].faces.size());
  EXPECT_LT(keptTris * 10, allTris * 8) << keptTris << " of " << allTris << " triangles kept";
  WriteModel("all.qob", all);
  WriteModel("kept.qob", kept);
  const int32_t charas[2] = {MakeChara({"all.qob"}), MakeChara({"kept.qob"})};
  for (int32_t c : charas) mgr->ReloadChara(c);
  RunLoads();
  for (int32_t c : charas) ASSERT_TRUE(mgr->GetChara(c)->Models[0]->IsLoaded());
  const plat::Vec3 eye{0, 0, 50}, at{0, 0, 0}, up{0, 1, 0};
  plat::MatrixLookAtRH(&camera.m_View, &eye, &at, &up);
  plat::MatrixOrthoRH(&camera.m_Proj, 14.25f, 8.0f, 1.0f, 200.0f);
  const struct {
    float yaw, pitch;
  } views[] = {{0, 0}, {0.9f, 0}, {0, 2.1f}, {3.1416f, 0}, {2.4f, -0.7f}};
  for (const auto& v : views) {
    SCOPED_TRACE(testing::Message() << "yaw " << v.yaw << " pitch " << v.pitch);
    std::vector<uint32_t> px[2];
    for (int i = 0; i < 2; ++i) {
      plat::Matrix yaw, pitch, world;
      plat::MatrixRotationY(&yaw, v.yaw);
      plat::MatrixRotationX(&pitch, v.pitch);
      plat::MatrixMultiply(&world, &yaw, &pitch);
      ASSERT_TRUE(device->Clear(gpu::kClearTarget | gpu::kClearZBuffer, 0xFF000000u, 1.0f, 0));
      ASSERT_TRUE(device->BeginScene());
      mgr->AddReqChara(charas[i], world, -1, 0, nullptr, 1, 1, 1, 1);
      mgr->Draw(&camera);
      mgr->ClearReqChara();
      ASSERT_TRUE(device->EndScene());
      ASSERT_TRUE(device->ReadBackBuffer(px[i]));
    }
    size_t differ = 0, shown = 0;
    for (size_t k = 0; k < px[0].size(); ++k) {
      differ += px[0][k] != px[1][k];
      shown += (px[0][k] & 0xFFFFFF) != 0;
    }
    EXPECT_EQ(differ, 0u);
    EXPECT_GT(shown, px[0].size() / 10);
  }
}

// The one-weight build of the effect draws what the four-weight build
// draws: the same pixels, ink and depth included, for a box whose vertices
// follow the second of two bones of a turned skeleton; a box drawn after
// it whose vertices blend both bones goes back to the four-weight build.
TEST_F(CharaGlTest, OneWeightSkinningDrawsTheSamePixels) {
  EffectHandles handles;
  ASSERT_NO_FATAL_FAILURE(UseGameEffect(&handles));
  tools::MotionSpec motion;
  motion.boneNames = {"root", "arm"};
  // The arm bends against the root, so its matrix is not the root's.
  plat::Matrix rot, tilt, m, bend, arm;
  plat::MatrixRotationZ(&rot, 0.7f);
  plat::MatrixRotationY(&tilt, 0.5f);
  plat::MatrixMultiply(&m, &rot, &tilt);
  plat::MatrixRotationX(&bend, 0.6f);
  const plat::Matrix out = Translation(-1, 0, 0);
  plat::MatrixMultiply(&arm, &bend, &out);
  motion.frames = {{m, arm}};
  WriteModel("box.qob", BoxModel());
  tools::ModelSpec blended = BoxModel();
  for (auto& sk : blended.meshes[0].skins) sk = {{1, 0.5f}, {0, 0.5f}};
  WriteModel("blend.qob", blended);
  WriteMotion("turn.qmo", motion);
  const int32_t slot = MakeChara({"box.qob"});
  const int32_t blendSlot = MakeChara({"blend.qob"});
  mgr->ReloadChara(slot);
  mgr->ReloadChara(blendSlot);
  mgr->RequestMotion("turn.qmo");
  RunLoads();
  ASSERT_TRUE(mgr->GetChara(slot)->Models[0]->IsLoaded());
  ASSERT_TRUE(mgr->GetChara(blendSlot)->Models[0]->IsLoaded());
  const int32_t motionSlot = mgr->NewMotion("turn.qmo");
  DX9_CMeshPart* part = mgr->GetChara(slot)->Models[0]->Meshes[0]->Parts[0];
  ASSERT_TRUE(part->OneWeight);
  ASSERT_FALSE(mgr->GetChara(blendSlot)->Models[0]->Meshes[0]->Parts[0]->OneWeight);

  DX9_CCamera camera;
  const plat::Vec3 eye{0, 0, 10}, at{0, 0, 0}, up{0, 1, 0};
  plat::MatrixLookAtRH(&camera.m_View, &eye, &at, &up);
  plat::MatrixPerspectiveFovRH(&camera.m_Proj, plat::kPi / 3, 1.0f, 1.0f, 100.0f);
  auto draw = [&] {
    std::vector<uint32_t> px;
    EXPECT_TRUE(device->Clear(gpu::kClearTarget | gpu::kClearZBuffer, kBackground, 1.0f, 0));
    EXPECT_TRUE(device->BeginScene());
    mgr->AddReqChara(slot, Translation(1, 0.5f, 0), motionSlot, 0, nullptr, 0.2f, 0.8f, 0.4f, 1);
    mgr->AddReqChara(blendSlot, Translation(-1.5f, -1.5f, 0), motionSlot, 0, nullptr, 0.9f, 0.5f, 0.1f, 1);
    mgr->Draw(&camera);
    mgr->ClearReqChara();
    EXPECT_TRUE(device->EndScene());
    EXPECT_TRUE(device->ReadBackBuffer(px));
    return px;
  };
  const std::vector<uint32_t> one = draw();
  part->OneWeight = false;
  const std::vector<uint32_t> four = draw();
  ASSERT_EQ(one.size(), size_t(kSize) * kSize);
  size_t drawn = 0, differ = 0;
  for (size_t i = 0; i < one.size(); ++i) drawn += four[i] != kBackground, differ += one[i] != four[i];
  EXPECT_GT(drawn, 500u);
  EXPECT_EQ(differ, 0u);
  EXPECT_TRUE(boxes.Entries().empty());
}

}  // namespace
