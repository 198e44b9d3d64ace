// Chara drawing on the recording device: parameters and passes by shading
// type, request limits, motion posing and its messages.
#include <algorithm>
#include <cmath>
#include <set>

#include "graphics/camera.h"
#include "platform/gpu_effect.h"
#include "platform/gpu_vertex.h"
#include "tests/graphics/chara_fixture.h"

namespace {

using charatest::CharaTest;

class DrawTest : public CharaTest {
 protected:
  // Every pass of every request is drawn here (the tests read the calls of
  // each); what culling leaves out has tests of its own.
  void SetUp() override {
    SetCharaCulling(false);
    CharaTest::SetUp();
    const std::string fx = charatest::SourceAsset("FxModel.fx");
    std::string errors;
    effect = gpu::CreateEffect(device.get(), fx.data(), fx.size(), &errors);
    ASSERT_NE(effect, nullptr) << errors;
    ASSERT_TRUE(GetEffectHandles(effect, &handles));
    mgr->Effect = effect;
    mgr->Handles = &handles;
    ASSERT_TRUE(mgr->CreateVertexDecl());
  }
  void TearDown() override {
    mgr.reset();
    gpu::ReleaseEffect(effect);
    CharaTest::TearDown();
    SetCharaCulling(true);
  }
  // A chara of one loaded model built from its description.
  int32_t LoadChara(const tools::ModelSpec& desc, const std::string& name = "m.qob") {
    WriteModel(name, desc);
    const int32_t slot = MakeChara({name});
    mgr->ReloadChara(slot);
    RunLoads();
    return slot;
  }
  void DrawFrame() {
    device->ClearCalls();
    mgr->Draw(&camera);
    mgr->ClearReqChara();
  }
  std::vector<int> Passes() const {
    std::vector<int> out;
    for (const auto& l : device->Calls())
      if (l.rfind("Effect.BeginPass ", 0) == 0) out.push_back(std::stoi(l.substr(17)));
    return out;
  }
  // Names of the parameters set after the per-request matrices.
  std::set<std::string> ParamsSet() const {
    std::set<std::string> out;
    for (const auto& l : device->Calls()) {
      if (l.rfind("Effect.Set", 0) != 0 || l.rfind("Effect.SetTechnique", 0) == 0) continue;
      size_t a = l.find(' ') + 1, b = l.find(' ', a);
      out.insert(l.substr(a, b - a));
    }
    return out;
  }
  std::vector<float> Value(int handle) const { return effect->Values(handles[handle]); }

  gpu::Effect* effect = nullptr;
  EffectHandles handles;
  DX9_CCamera camera;
  plat::Matrix identity;
};

TEST_F(DrawTest, ParametersAndPassesByShadingType) {
  using P = std::set<std::string>;
  const P base = {"World", "WVProj", "WorldBoneMats"};
  const P lambert = {"MeshTex", "LightDir", "LightCol", "FxLightDir", "FxLightCol"};
  const P plain = {"Color", "LightDir", "LightCol", "FxLightDir", "FxLightCol"};
  const P toon = {"MeshTex", "ToonTex", "LightDir", "HighLight", "HighLightBlend", "HighLightPower",
                  "Ambient", "Diffuse", "ColorBlend", "ShadeBlend", "InkSize", "InkColor"};
  struct Case {
    const char* what;
    DX9_CMaterial material;
    bool flag12;
    int type;
    std::vector<int> passes;
    P params;
  } cases[] = {
      {"white", tools::LambertMaterial("a", "colour", 1, 1, 1, 1), false, 1, {6}, lambert},
      {"white flag 12", tools::LambertMaterial("a", "colour", 1, 1, 1, 1), true, 1, {0}, lambert},
      {"tinted", tools::LambertMaterial("a", "colour", 1, 1, 1, 1, 0.5f), false, 2, {5}, lambert},
      {"plain", tools::LambertMaterial("a", "", 0.2f, 0.4f, 0.6f, 1), false, 3, {4}, plain},
      {"toon", tools::ToonMaterial("a", "colour", "ramp", "Other"), false, 4, {2}, toon},
      {"toon shadow", tools::ToonMaterial("a", "colour", "ramp", "ShadowOff"), false, 5, {1, 2}, toon},
      {"other", [] { DX9_CMaterial m; m.Name = "x"; m.Type = "phong"; return m; }(), false, 0, {}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto desc = tools::MakeDemoModel("shot");
    desc.materials = {c.material};
    const int32_t slot = LoadChara(desc, std::string(c.what) + ".qob");
    DX9_CChara* chara = mgr->GetChara(slot);
    ASSERT_EQ(chara->Models[0]->Materials[0].ShadingType, c.type);
    chara->GameFlag[12] = c.flag12;
    ASSERT_EQ(mgr->AddReqChara(slot, identity, -1, 0, nullptr, 1, 0.5f, 0.25f, 1), 0);
    DrawFrame();
    EXPECT_EQ(Passes(), c.passes);
    P expected = base;
    expected.insert(c.params.begin(), c.params.end());
    EXPECT_EQ(ParamsSet(), expected);
    if (c.type == 1) {
      EXPECT_EQ(Value(kFxLightDir), (std::vector<float>{0, -1, -1, 1}));
      EXPECT_EQ(Value(kFxFxLightDir), (std::vector<float>{0, 1, 1, 2}));
      EXPECT_EQ(Value(kFxFxLightCol), (std::vector<float>{2, 2, 2, 1}));
      EXPECT_EQ(Value(kFxLightCol), (std::vector<float>{1, 0.5f, 0.25f, 1}));
    }
    if (c.type == 2) EXPECT_EQ(Value(kFxFxLightCol), (std::vector<float>{0.5f, 0.5f, 0.5f, 1}));
    if (c.type == 3) EXPECT_EQ(Value(kFxColor), (std::vector<float>{0.2f, 0.4f, 0.6f, 1}));
    if (c.type == 5) {
      const auto& m = chara->Models[0]->Materials[0];
      EXPECT_EQ(Value(kFxLightDir), (std::vector<float>{m.LightDir[0], m.LightDir[1], m.LightDir[2], m.ShadeBlend}));
      EXPECT_EQ(Value(kFxAmbient), std::vector<float>(4, m.Ambient));
      EXPECT_EQ(Value(kFxDiffuse), (std::vector<float>{1, 0.5f, 0.25f, 1}));
      EXPECT_EQ(effect->TextureOf(handles[kFxToonTex]), m.ToonTexture);
    }
    // Every pass draws the part's triangles from vertex 0.
    const auto& calls = device->Calls();
    EXPECT_EQ(size_t(std::count(calls.begin(), calls.end(), "DrawPrimitive TRIANGLELIST 0 12")), c.passes.size());
    mgr->DeleteChara(slot);
  }
}

TEST_F(DrawTest, FrameOrderStatesAndRequestLimit) {
  const int32_t slot = LoadChara(tools::MakeDemoModel("ship"));
  for (int i = 0; i < kCharaReqMax - 1; ++i) mgr->AddReqChara(slot, identity, -1, 0, nullptr, 1, 1, 1, 1);
  EXPECT_EQ(mgr->AddReqChara(slot, identity, -1, 0, nullptr, 1, 1, 1, 1), kCharaReqMax - 1);
  EXPECT_EQ(mgr->AddReqChara(slot, identity, -1, 0, nullptr, 1, 1, 1, 1), -1);
  mgr->ClearReqChara();

  // Flag 4 blends additively; the next chara goes back.
  const int32_t other = LoadChara(tools::MakeDemoModel("ship"), "b.qob");
  mgr->GetChara(slot)->GameFlag[4] = true;
  mgr->AddReqChara(slot, identity, -1, 0, nullptr, 1, 1, 1, 1);
  mgr->AddReqChara(999, identity, -1, 0, nullptr, 1, 1, 1, 1);  // free slot: skipped
  mgr->AddReqChara(other, identity, -1, 0, nullptr, 1, 1, 1, 1);
  DrawFrame();
  std::vector<std::string> order;
  for (const auto& l : device->Calls())
    if (l.rfind("Clear", 0) == 0 || l.rfind("Effect.Begin", 0) == 0 || l.rfind("Effect.End", 0) == 0 ||
        l.rfind("SetRenderState DESTBLEND", 0) == 0 || l.rfind("SetVertexDeclaration", 0) == 0)
      order.push_back(l.substr(0, l.rfind(' ') == std::string::npos ? l.size() : l.size()));
  ASSERT_GE(order.size(), 5u);
  EXPECT_EQ(order[0], "Clear 2 00000000 1.000000 0");  // depth only
  EXPECT_EQ(order[1], "SetRenderState DESTBLEND 6");  // from SetRenderStates
  EXPECT_EQ(order[2], "SetVertexDeclaration");
  EXPECT_EQ(order[3], "Effect.Begin");
  EXPECT_EQ(order[4], "SetRenderState DESTBLEND 2");  // flag 4: ONE
  EXPECT_EQ(order[5], "Effect.BeginPass 1");
  auto second = std::find(order.begin() + 6, order.end(), "SetRenderState DESTBLEND 6");
  EXPECT_NE(second, order.end());
  EXPECT_EQ(order.back(), "Effect.End");
  // Passes set no blend state of their own: every DESTBLEND comes from the drawing.
  EXPECT_EQ(std::count(order.begin(), order.end(), "SetRenderState DESTBLEND 6") +
                std::count(order.begin(), order.end(), "SetRenderState DESTBLEND 2"),
            3);

  // "World" is world x view: with an identity view it is the chip's matrix.
  plat::Matrix world;
  plat::MatrixTranslation(&world, 3, 4, 5);
  mgr->AddReqChara(other, world, -1, 0, nullptr, 1, 1, 1, 1);
  DrawFrame();
  const auto w = Value(kFxWorld);
  EXPECT_EQ(std::vector<float>(w.begin() + 12, w.begin() + 15), (std::vector<float>{3, 4, 5}));
}

TEST_F(DrawTest, MotionPosesTheCharaAndReportsOncePerCharaAndMotion) {
  const int32_t slot = LoadChara(tools::MakeDemoModel("enemy"));
  DX9_CChara* chara = mgr->GetChara(slot);
  WriteMotion("swing.qmo", tools::MakeDemoMotion("enemy", 8));
  mgr->RequestMotion("swing.qmo");
  RunLoads();
  const int32_t motion = mgr->NewMotion("swing.qmo");

  plat::Matrix bones[kMaxCharaBones];
  mgr->AddReqChara(slot, identity, motion, 3, bones, 1, 1, 1, 1);
  mgr->AddReqChara(slot, identity, -1, 0, bones, 1, 1, 1, 1);
  device->ClearCalls();
  mgr->Draw(&camera);
  // Both requests send the frame-3 skinning matrices of the part's palette.
  std::vector<std::vector<float>> sent;
  (void)sent;
  const auto mats = Value(kFxWorldBoneMats);
  plat::Matrix expect;
  plat::MatrixMultiply(&expect, &chara->Bones[2].Offset, &bones[2]);
  EXPECT_NEAR(mats[2 * 16 + 0], expect.m[0][0], 1e-6f);
  EXPECT_NEAR(mats[2 * 16 + 12], expect.m[3][0], 1e-6f);
  EXPECT_NE(bones[2].m[0][0], 1.0f);  // frame 3 swings bone 2
  mgr->ClearReqChara();

  // Frame == frame count: "0154" once, then the debugger output.
  for (int frame = 0; frame < 3; ++frame) {
    mgr->AddReqChara(slot, identity, motion, 8, bones, 1, 1, 1, 1);
    DrawFrame();
  }
  auto texts = BoxTexts();
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0].substr(0, 5), "0154:");
  EXPECT_NE(texts[0].find("'swing.qmo'\nフレームＩＤ '8'"), std::string::npos);
  EXPECT_GE(debug.lines.size(), 2u);

  // Bone names that do not match: "0153" once for this chara and motion.
  boxes.Clear();
  auto desc = tools::MakeDemoMotion("enemy", 2);
  desc.boneNames[1] = "other";
  WriteMotion("bad.qmo", desc);
  mgr->RequestMotion("bad.qmo");
  RunLoads();
  const int32_t bad = mgr->NewMotion("bad.qmo");
  for (int frame = 0; frame < 2; ++frame) {
    mgr->AddReqChara(slot, identity, bad, 0, bones, 1, 1, 1, 1);
    DrawFrame();
  }
  texts = BoxTexts();
  ASSERT_EQ(texts.size(), 2u);  // 0153 first, then the partial map gives 0155
  EXPECT_EQ(texts[0].substr(0, 5), "0153:");
  EXPECT_EQ(texts[1].substr(0, 5), "0155:");

  // A map entry past a frame's matrices is refused like a bad frame.
  boxes.Clear();
  auto shortFrame = tools::MakeDemoMotion("enemy", 2);
  shortFrame.frames[1].pop_back();
  WriteMotion("short.qmo", shortFrame);
  mgr->RequestMotion("short.qmo");
  RunLoads();
  const int32_t sh = mgr->NewMotion("short.qmo");
  mgr->AddReqChara(slot, identity, sh, 1, bones, 1, 1, 1, 1);
  DrawFrame();
  EXPECT_EQ(BoxTexts().size(), 1u);
  EXPECT_EQ(BoxTexts()[0].substr(0, 5), "0154:");
}

TEST_F(DrawTest, PalettesPartsWithoutBuffersAndEffectHandles) {
  auto desc = tools::MakeDemoModel("ship");
  desc.meshes[0].parts[0].palette.clear();             // one identity matrix
  desc.meshes[0].parts[1].palette = {0, 40, -1};       // bones outside: identity
  const int32_t slot = LoadChara(desc);
  DX9_CChara* chara = mgr->GetChara(slot);
  chara->Bones[0].World.m[3][0] = 7;
  DX9_CMeshPart* p0 = chara->Models[0]->Meshes[0]->Parts[0];
  DX9_CMeshPart* p1 = chara->Models[0]->Meshes[0]->Parts[1];
  ReqChara req;
  req.Camera = &camera;
  mgr->SetMaterialParams(&req, chara, p0);
  EXPECT_EQ(device->Calls().back(), "Effect.SetMatrixArray WorldBoneMats 1");
  EXPECT_EQ(Value(kFxWorldBoneMats)[12], 0.0f);
  mgr->SetMaterialParams(&req, chara, p1);
  EXPECT_EQ(device->Calls().back(), "Effect.SetMatrixArray WorldBoneMats 3");
  const auto m = Value(kFxWorldBoneMats);
  EXPECT_EQ(m[12], 7.0f);
  EXPECT_EQ(m[16 + 0], 1.0f);
  EXPECT_EQ(m[16 + 12], 0.0f);
  EXPECT_EQ(m[32 + 15], 1.0f);

  // A part whose buffer is gone is skipped.
  gpu::ReleaseVertexBuffer(p0->VertexBuffer);
  p0->VertexBuffer = nullptr;
  mgr->AddReqChara(slot, identity, -1, 0, nullptr, 1, 1, 1, 1);
  DrawFrame();
  EXPECT_EQ(Passes(), std::vector<int>{6});

  // Start-up refuses an effect that lacks what the drawing sets.
  for (const char* drop : {"param InkSize float", "technique TechChara", "param WView matrix"}) {
    std::string fx = charatest::SourceAsset("FxModel.fx");
    fx.replace(fx.find(drop), std::string(drop).size(), "");
    if (std::string(drop) == "technique TechChara") fx.replace(fx.find("pass 0"), 6, "");
    std::string errors;
    gpu::Effect* e = gpu::CreateEffect(device.get(), fx.data(), fx.size(), &errors);
    if (!e) {
      EXPECT_NE(std::string(drop), "param WView matrix") << errors;
      continue;
    }
    EffectHandles h;
    EXPECT_EQ(GetEffectHandles(e, &h), std::string(drop) == "param WView matrix") << drop;
    gpu::ReleaseEffect(e);
  }
}

// A 2 x 2 x 2 box round the origin skinned to the palette's last bone (its
// one bone unless told), inked (passes 1 and 2); a weight of the first
// corner as given.
tools::ModelSpec Cube(float inkSize, float firstWeight = 1, std::vector<int32_t> palette = {0}) {
  tools::ModelSpec s;
  DX9_CBone root;
  root.Name = "root";
  s.bones = {root};
  s.textures = {{"white", "w", 2, 2, 4, std::vector<uint8_t>(16, 255)}, {"ramp", "r", 2, 1, 4, std::vector<uint8_t>(8, 255)}};
  DX9_CMaterial toon = tools::ToonMaterial("toon", "white", "ramp", "ShadowOff");
  toon.InkSize = inkSize;
  s.materials = {toon};
  tools::ModelMeshSpec mesh = tools::MakeDemoModel("shot").meshes[0];
  for (auto& p : mesh.positions) p = {p.x < -0.3f ? -1.0f : 1.0f, p.y > 0 ? 1.0f : -1.0f, p.z > 0 ? 1.0f : -1.0f};
  const uint32_t bone = uint32_t(palette.back());
  for (auto& sk : mesh.skins) sk = {{bone, 1.0f}};
  mesh.skins[0] = {{bone, firstWeight}};
  mesh.parts[0].palette = palette;
  s.meshes = {mesh};
  return s;
}

// Draws that can make no pixel are left out, pass by pass, and only they:
// a camera 10 in front of the origin looking at it, a 640 x 360 viewport.
class CullTest : public DrawTest {
 protected:
  void SetUp() override {
    DrawTest::SetUp();
    SetCharaCulling(true);
    device->SetViewport({0, 0, 640, 360, 0, 1});
    const plat::Vec3 eye{0, 0, 10}, at{0, 0, 0}, up{0, 1, 0};
    plat::MatrixLookAtRH(&camera.m_View, &eye, &at, &up);
    plat::MatrixPerspectiveFovRH(&camera.m_Proj, plat::kPi / 3, 16.0f / 9.0f, 1.0f, 100.0f);
  }
};

TEST_F(CullTest, PassesThatCanDrawNoPixelAreLeftOut) {
  const int32_t plain = LoadChara(Cube(0.05f), "plain.qob");
  const int32_t inked = LoadChara(Cube(3.0f), "inked.qob");
  const int32_t odd = LoadChara(Cube(0.05f, -0.5f), "odd.qob");  // a weight below 0: anywhere
  const int32_t moved = LoadChara(Cube(0.05f), "moved.qob");      // posed by a motion (its bones stay so)
  const int32_t light = LoadChara(Cube(1.0f, 0.25f), "light.qob");  // its ink pushed 4 times as far there
  const int32_t last = LoadChara(Cube(0.05f, 1, std::vector<int32_t>(16, 0)), "last.qob");  // slot 15 only
  const int32_t outside = LoadChara(Cube(0.05f, 1, {40}), "outside.qob");  // a bone past the skeleton: identity
  tools::MotionSpec motion;
  motion.boneNames = {"root"};
  plat::Matrix back, tilt, turn;
  plat::MatrixTranslation(&back, -14, 0, 0);
  tilt = back;
  tilt.m[0][3] = 0.01f;  // a bone matrix that changes w
  plat::MatrixRotationZ(&turn, plat::kPi / 2);  // the box's x comes from its y
  motion.frames = {{back}, {tilt}, {turn}};
  WriteMotion("move.qmo", motion);
  mgr->RequestMotion("move.qmo");
  RunLoads();
  const int32_t move = mgr->NewMotion("move.qmo");
  // At the origin the view is 16 / 9 x 11.5 wide and 11.5 high; 1 there is
  // 640 / 20.5 pixels, and the origin falls on a pixel corner.
  const float pixel = 2.0f * 10.0f * std::tan(plat::kPi / 6) * 16.0f / 9.0f / 640.0f;
  struct Case {
    const char* what;
    int32_t chara;
    float x, y, z, scale;
    int32_t motion, frame;
    std::vector<int> passes;
  } cases[] = {
      {"in view", plain, 0, 0, 0, 1, -1, 0, {1, 2}},
      {"across the right edge", plain, 10.5f, 0, 0, 1, -1, 0, {1, 2}},
      {"past the right edge", plain, 14, 0, 0, 1, -1, 0, {}},
      {"past the left edge", plain, -14, 0, 0, 1, -1, 0, {}},
      {"above", plain, 0, 9, 0, 1, -1, 0, {}},
      {"below, across the edge", plain, 0, -6.5f, 0, 1, -1, 0, {1, 2}},
      {"behind the eye", plain, 0, 0, 15, 1, -1, 0, {}},
      {"across the near plane", plain, 0, 0, 9.5f, 1, -1, 0, {1, 2}},
      {"past the far plane", plain, 0, 0, -100, 1, -1, 0, {}},
      {"its ink reaches in", inked, 14, 0, 0, 1, -1, 0, {1}},
      {"its ink reaches in from above", inked, 0, 11, 0, 1, -1, 0, {1}},
      {"its ink over a weight sum below 1 reaches in", light, 16, 0, 0, 1, -1, 0, {1}},
      {"slot 15 past the right edge", last, 14, 0, 0, 1, -1, 0, {}},
      {"slot 15 in view", last, 0, 0, 0, 1, -1, 0, {1, 2}},
      {"a bone past the skeleton, past the right edge", outside, 14, 0, 0, 1, -1, 0, {}},
      {"a bone past the skeleton, across the right edge", outside, 10.5f, 0, 0, 1, -1, 0, {1, 2}},
      {"its bone brings it in", moved, 14, 0, 0, 1, move, 0, {1, 2}},
      {"its bone takes it out", moved, 0, 0, 0, 1, move, 0, {}},
      {"a bone that changes w", moved, 40, 0, 0, 1, move, 1, {1, 2}},
      {"its turned bone, across the right edge", moved, 12, 0, 0, 1, move, 2, {1, 2}},
      {"weights not known", odd, 40, 0, 0, 1, -1, 0, {1, 2}},
      {"between pixel centres", plain, 0, 0, 0, 0.2f * pixel, -1, 0, {}},
      {"over a pixel centre", plain, 0.5f * pixel, 0.5f * pixel, 0, 0.2f * pixel, -1, 0, {1, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    plat::Matrix world, scale;
    plat::MatrixScaling(&scale, c.scale, c.scale, c.scale);
    plat::MatrixTranslation(&world, c.x, c.y, c.z);
    plat::MatrixMultiply(&world, &scale, &world);
    plat::Matrix bones[kMaxCharaBones];
    ASSERT_EQ(mgr->AddReqChara(c.chara, world, c.motion, c.frame, bones, 1, 1, 1, 1), 0);
    const uint64_t before = mgr->PassesLeftOut;
    DrawFrame();
    EXPECT_EQ(Passes(), c.passes);
    EXPECT_EQ(mgr->PassesLeftOut - before, 2 - c.passes.size());
  }
  // Off, every pass is drawn.
  SetCharaCulling(false);
  plat::Matrix far;
  plat::MatrixTranslation(&far, 14, 0, 0);
  mgr->AddReqChara(plain, far, -1, 0, nullptr, 1, 1, 1, 1);
  DrawFrame();
  EXPECT_EQ(Passes(), (std::vector<int>{1, 2}));
}

}  // namespace
