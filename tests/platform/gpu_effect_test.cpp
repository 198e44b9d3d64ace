// Our effect file format: what the parser refuses, the writer's round trip,
// and values that do not fit their parameter.
#include <gtest/gtest.h>

#include "platform/gpu.h"
#include "platform/gpu_effect.h"
#include "tools/lib/effect_writer.h"

namespace {

const char* kPass = "pass 0\nvertex\nvoid main() {}\nend\nfragment\nvoid main() {}\nend\n";

TEST(GpuEffect, ParserRefusesMalformedText) {
  struct Case {
    const char* what;
    std::string text;
    const char* error;
  } cases[] = {
      {"empty", "", "line 1: empty file"},
      {"header", "bwfx 2\n", "line 1: not a bwfx 1 file"},
      {"type", "bwfx 1\nparam A double\n", "line 2: unknown parameter type"},
      {"unit missing", "bwfx 1\nparam T texture\n", "line 2: texture needs a sampler unit"},
      {"unit 16", "bwfx 1\nparam T texture 16\n", "line 2: sampler unit above 15"},
      {"count 0", "bwfx 1\nparam M matrix 0\n", "line 2: bad count or unit"},
      {"count text", "bwfx 1\nparam M matrix x\n", "line 2: bad count or unit"},
      {"twice", "bwfx 1\nparam A float\nparam A float4\n", "line 3: parameter defined twice"},
      {"pass outside", std::string("bwfx 1\n") + kPass, "line 2: pass outside a technique"},
      {"pass twice", std::string("bwfx 1\ntechnique T\n") + kPass + kPass, "line 10: pass defined twice"},
      {"state outside", "bwfx 1\nstate cull ccw\n", "line 2: state NAME VALUE inside a pass"},
      {"cull", "bwfx 1\ntechnique T\npass 0\nstate cull both\n", "line 4: cull none|cw|ccw"},
      {"no end", "bwfx 1\ntechnique T\npass 0\nvertex\nvoid main() {}\n", "line 4: code without end"},
      {"no code", "bwfx 1\ntechnique T\npass 3\n", "line 1: pass 3 of T lacks code"},
      {"junk", "bwfx 1\nwhat\n", "line 2: unknown line"},
  };
  for (const auto& c : cases) {
    gpu::EffectDesc desc;
    std::string error;
    EXPECT_FALSE(gpu::ParseEffectText(c.text, &desc, &error)) << c.what;
    EXPECT_EQ(error, c.error) << c.what;
  }
}

TEST(GpuEffect, GameEffectRoundTripsThroughTheWriter) {
  const std::string fx = tools::FxModelText();
  gpu::EffectDesc a, b;
  std::string error;
  ASSERT_TRUE(gpu::ParseEffectText(fx, &a, &error)) << error;
  // The second description comes from the writer's output alone, so anything the writer drops or
  // the parser reads differently shows up as a difference between a and b.
  ASSERT_TRUE(gpu::ParseEffectText(tools::WriteEffectText(a), &b, &error)) << error;
  // Fatal on a mismatch, because the loop indexes b by the size of a.
  ASSERT_EQ(a.params.size(), b.params.size());
  for (size_t i = 0; i < a.params.size(); ++i) {
    EXPECT_EQ(a.params[i].name, b.params[i].name);
    EXPECT_EQ(a.params[i].count, b.params[i].count);
    EXPECT_EQ(a.params[i].sampler, b.params[i].sampler);
  }
  ASSERT_EQ(b.techniques.size(), 1u);
  ASSERT_EQ(b.techniques[0].passes.size(), 7u);
  EXPECT_EQ(b.techniques[0].passes[1].cull, "cw");  // the ink pass draws back faces
  EXPECT_EQ(b.techniques[0].passes[2].fragment, a.techniques[0].passes[2].fragment);
}

TEST(GpuEffect, ValuesMustFitTheirParameter) {
  gpu::Device dev(gpu::Backend::Recorder);
  const std::string fx = tools::FxModelText();
  gpu::Effect* e = gpu::CreateEffect(&dev, fx.data(), fx.size(), nullptr);
  ASSERT_NE(e, nullptr);
  const gpu::EffectHandle mats = e->GetParameterByName("WorldBoneMats");
  const gpu::EffectHandle ink = e->GetParameterByName("InkSize");
  // One matrix more than the parameter takes, so the refused call with 17 still points at an array
  // of that length.
  plat::Matrix many[17];
  EXPECT_TRUE(e->SetMatrixArray(mats, many, 16));
  EXPECT_FALSE(e->SetMatrixArray(mats, many, 17));
  EXPECT_FALSE(e->SetFloat(mats, 1.0f));
  EXPECT_FALSE(e->SetMatrix(ink, many));
  EXPECT_TRUE(e->SetFloat(ink, 0.5f));
  EXPECT_EQ(e->Values(ink), std::vector<float>{0.5f});
  // 0 is also what a lookup of an unknown name returns, so setting a value through a failed lookup
  // is refused.
  EXPECT_FALSE(e->SetFloat(0, 1.0f));
  EXPECT_FALSE(e->SetFloat(999, 1.0f));
  EXPECT_EQ(e->GetParameterByName("nope"), 0u);
  EXPECT_EQ(e->GetTechniqueByName("nope"), 0u);
  // Passes only inside Begin/End, one at a time, and only those that exist.
  EXPECT_FALSE(e->BeginPass(0));
  ASSERT_TRUE(e->SetTechnique(e->GetTechniqueByName("TechChara")));
  uint32_t passes = 0;
  ASSERT_TRUE(e->Begin(&passes, 0));
  EXPECT_EQ(passes, 7u);
  // With 7 passes the valid numbers are 0 to 6. The refusal leaves no pass open, or the next
  // BeginPass would fail.
  EXPECT_FALSE(e->BeginPass(7));
  EXPECT_TRUE(e->BeginPass(1));
  // Pass 2 exists, but pass 1 is still open until EndPass.
  EXPECT_FALSE(e->BeginPass(2));
  EXPECT_TRUE(e->EndPass());
  EXPECT_TRUE(e->End());
  gpu::ReleaseEffect(e);
}

}  // namespace
