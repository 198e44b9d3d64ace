// Model and motion readers: magic, material kinds, palettes, texture
// entries, lying counts and truncated files, parse threads.
#include <gtest/gtest.h>

#include "graphics/chara.h"
#include "platform/msgbox.h"
#include "tools/lib/model_writer.h"

namespace {

// Sends message boxes into a recorder so tests can count and read them. The sink is a member of
// the fixture, so TearDown has to unhook it before the object goes away.
class ReaderTest : public ::testing::Test {
 protected:
  void SetUp() override { plat::SetMsgBoxSink(&sink); }
  void TearDown() override { plat::SetMsgBoxSink(nullptr); }
  plat::RecordingMsgBoxSink sink;
};

// A refused read must leave nothing behind, not even the lists parsed before the error. LoadMark
// is 1 only after a good read, so 0 here also shows that the model was not marked as loaded.
void ExpectEmpty(const DX9_CModel& m) {
  EXPECT_TRUE(m.Bones.empty());
  EXPECT_TRUE(m.Textures.empty());
  EXPECT_TRUE(m.Materials.empty());
  EXPECT_TRUE(m.Meshes.empty());
  EXPECT_TRUE(m.AttachPoints.empty());
  EXPECT_EQ(m.LoadMark, 0u);
}

TEST_F(ReaderTest, Magic) {
  struct Case {
    const char* magic;
    // The magic must match exactly: an older number, lower case, a trailing space and an empty
    // string are each refused.
    bool ok;
  } cases[] = {{"QOB03", true}, {"QOB02", false}, {"qob03", false}, {"QOB03 ", false}, {"", false}};
  for (const auto& c : cases) {
    sink.Clear();
    tools::ModelSpec desc = tools::MakeDemoModel("ship");
    desc.magic = c.magic;
    auto bytes = tools::WriteModel(desc);
    DX9_CModel m("ship.qob");
    EXPECT_EQ(m.ReadImage(bytes.data(), bytes.size()), c.ok) << c.magic;
    auto boxes = sink.Entries();
    if (c.ok) {
      EXPECT_TRUE(boxes.empty());
      EXPECT_EQ(m.Bones.size(), 2u);
      EXPECT_EQ(m.LoadMark, 1u);
    } else {
      ExpectEmpty(m);
      ASSERT_EQ(boxes.size(), 1u) << c.magic;
      EXPECT_EQ(boxes[0].text,
                "0160: Ｑｏｂデータが、旧バージョンです。　再コンバートして下さい -> ship.qob");
      EXPECT_EQ(boxes[0].caption, "Error!!");
    }
  }
  DX9_CModel m("x");
  EXPECT_FALSE(m.ReadImage(nullptr, 0));
  // The sink still holds the box from the last refused magic, so at most one entry means the null
  // image added none.
  EXPECT_TRUE(sink.Entries().size() <= 1u);  // no image: no message of its own
}

TEST_F(ReaderTest, MaterialKindsAndParts) {
  // The demo model brings two materials and two parts. The two materials appended here become
  // indices 2 and 3, which makes 4 the first index out of range.
  tools::ModelSpec desc = tools::MakeDemoModel("ship");
  DX9_CMaterial odd;
  odd.Name = "odd";
  odd.Type = "Lambert";  // case matters: nothing follows the type
  DX9_CMaterial phong;
  phong.Name = "ph";
  phong.Type = "phong";
  desc.materials.push_back(odd);
  desc.materials.push_back(phong);
  auto& parts = desc.meshes[0].parts;
  parts[0].palette.clear();
  for (int i = 0; i < 17; ++i) parts[0].palette.push_back(i % 2);  // capped at 16
  parts[1].materialIndex = 4;  // == material count
  tools::ModelPartSpec neg = parts[1];
  neg.materialIndex = -1;
  // Each extra part is copied into a local before push_back, because growing the vector may move
  // its elements; the reference to the vector itself stays good.
  parts.push_back(neg);
  tools::ModelPartSpec third = parts[1];
  third.materialIndex = 3;
  parts.push_back(third);
  auto bytes = tools::WriteModel(desc);

  DX9_CModel m("m");
  ASSERT_TRUE(m.ReadImage(bytes.data(), bytes.size()));
  ASSERT_EQ(m.Materials.size(), 4u);
  EXPECT_EQ(m.Materials[0].Type, "cgfxShader");
  EXPECT_EQ(m.Materials[0].ShadowOption, "ShadowOn");
  EXPECT_EQ(m.Materials[0].ToonTextureName, "ramp");
  EXPECT_FLOAT_EQ(m.Materials[0].HighLightPower, 16.0f);
  EXPECT_FLOAT_EQ(m.Materials[0].InkSize, 0.08f);
  EXPECT_EQ(m.Materials[1].TextureName, "colour");
  EXPECT_FLOAT_EQ(m.Materials[1].Tint[2], 1.0f);
  EXPECT_FLOAT_EQ(m.Materials[1].LambertTriple1[0], 1.0f);
  EXPECT_EQ(m.Materials[2].Name, "odd");
  // The writer and the reader agree that an unknown type carries no further fields. If the reader
  // expected some, it would eat into the next material, and "phong" below would not come out
  // right.
  EXPECT_EQ(m.Materials[2].TextureName, "");
  EXPECT_EQ(m.Materials[3].Type, "phong");
  EXPECT_EQ(m.Materials[3].ShadingType, 0);

  ASSERT_EQ(m.Meshes.size(), 1u);
  const DX9_CMesh& mesh = *m.Meshes[0];
  EXPECT_EQ(mesh.Positions.size(), 16u);
  EXPECT_EQ(mesh.Faces.size(), 24u);
  ASSERT_EQ(mesh.Parts.size(), 4u);
  EXPECT_EQ(mesh.Parts[0]->Palette.size(), 16u);
  // A part points straight at an element of m.Materials, so that list must be complete before
  // parts are bound and must not grow afterwards.
  EXPECT_EQ(mesh.Parts[0]->Material, &m.Materials[0]);
  EXPECT_EQ(mesh.Parts[0]->TriangleCount, 12u);  // fields after the long palette in step
  // A bad material index, 4 of 4 or -1, does not fail the read: the part is kept with no material,
  // and code that draws parts has to expect null.
  EXPECT_EQ(mesh.Parts[1]->Material, nullptr);
  EXPECT_EQ(mesh.Parts[2]->Material, nullptr);
  EXPECT_EQ(mesh.Parts[3]->Material, &m.Materials[3]);
  ASSERT_EQ(m.AttachPoints.size(), 1u);
  EXPECT_EQ(m.AttachPoints[0]->Name, "muzzle");
  EXPECT_EQ(m.Textures[1]->Width, 4u);
  EXPECT_TRUE(m.Textures[1]->HasValidPixels());
}

TEST_F(ReaderTest, TextureEntriesAndLyingCounts) {
  // 3 bytes per pixel: read past, kept by name, no pixels to upload.
  {
    tools::ModelSpec desc = tools::MakeDemoModel("shot");
    // 2 x 2 x 3 is 12 bytes, just what is supplied, so the entry is consistent and only its format
    // is unusable. The next texture and the mesh still read well, which shows that exactly 12
    // bytes were skipped.
    desc.textures[0] = {"rgb", "p", 2, 2, 3, std::vector<uint8_t>(12, 7)};
    auto bytes = tools::WriteModel(desc);
    DX9_CModel m("m");
    ASSERT_TRUE(m.ReadImage(bytes.data(), bytes.size()));
    EXPECT_EQ(m.Textures[0]->Name, "rgb");
    EXPECT_FALSE(m.Textures[0]->HasValidPixels());
    EXPECT_TRUE(m.Textures[1]->HasValidPixels());
    EXPECT_EQ(m.Meshes.size(), 1u);
  }
  // Counts far beyond the file, and a size product that overflows 32 bits.
  struct Case {
    const char* what;
    // Changes one count or size in the description while the rest stays as the demo has it, so the
    // refusal can be traced to that one field.
    void (*edit)(tools::ModelSpec&);
  } cases[] = {
      {"bones", [](tools::ModelSpec& s) { s.boneCount = 0x7fffffff; }},
      {"textures", [](tools::ModelSpec& s) { s.textureCount = 1000000; }},
      {"pixels", [](tools::ModelSpec& s) { s.textures[0] = {"t", "p", 0x10000, 0x10000, 4, {}}; }},
      {"pixels64", [](tools::ModelSpec& s) { s.textures[0] = {"t", "p", 0xffffffff, 0xffffffff, 4, {}}; }},
      {"materials", [](tools::ModelSpec& s) { s.materialCount = 0x40000000; }},
      {"positions", [](tools::ModelSpec& s) { s.meshes[0].positionCount = 0xffffffff; }},
      {"faces", [](tools::ModelSpec& s) { s.meshes[0].faceCount = 0x10000000; }},
      {"parts", [](tools::ModelSpec& s) { s.meshes[0].partCount = 0x7fffffff; }},
      {"palette", [](tools::ModelSpec& s) { s.meshes[0].parts[0].paletteCount = 0x7fffffff; }},
      {"attach", [](tools::ModelSpec& s) { s.attachCount = 2; }},
  };
  // 0x10000 x 0x10000 x 4 is 2^34, which becomes 0 in 32 bits and would pass for an empty texture;
  // the "pixels64" product does not fit 64 bits either. The "attach" case is the mildest, asking
  // for two points where the demo has one.
  for (const auto& c : cases) {
    sink.Clear();
    tools::ModelSpec desc = tools::MakeDemoModel("ship");
    c.edit(desc);
    auto bytes = tools::WriteModel(desc);
    DX9_CModel m("m");
    EXPECT_FALSE(m.ReadImage(bytes.data(), bytes.size())) << c.what;
    ExpectEmpty(m);
    EXPECT_EQ(sink.Entries().size(), 1u) << c.what;
  }
  // Negative counts are no elements.
  tools::ModelSpec desc = tools::MakeDemoModel("ship");
  // The points are cleared too, so no point data follows the negative count and the file is
  // otherwise whole.
  desc.attachCount = -5;
  desc.attachPoints.clear();
  auto bytes = tools::WriteModel(desc);
  DX9_CModel m("m");
  EXPECT_TRUE(m.ReadImage(bytes.data(), bytes.size()));
  EXPECT_TRUE(m.AttachPoints.empty());
}

// Cuts the file at every length from 0 to one byte short. Each cut must fail, so the reader has to
// check the remaining size before each field and also needs the very last byte.
TEST_F(ReaderTest, TruncationSweep) {
  auto model = tools::WriteModel(tools::MakeDemoModel("enemy"));
  for (size_t n = 0; n < model.size(); ++n) {
    DX9_CModel m("m");
    ASSERT_FALSE(m.ReadImage(model.data(), n)) << n;
    ExpectEmpty(m);
  }
  auto motion = tools::WriteMotion(tools::MakeDemoMotion("enemy", 3));
  for (size_t n = 0; n < motion.size(); ++n) {
    DX9_CMotion m("m");
    ASSERT_FALSE(m.ReadImage(motion.data(), n)) << n;
    EXPECT_EQ(m.Frames, nullptr);
  }
  // The uncut file reads, so the failures above came from the cut and not from the data.
  DX9_CMotion full("m");
  EXPECT_TRUE(full.ReadImage(motion.data(), motion.size()));
}

TEST_F(ReaderTest, Motion) {
  tools::MotionSpec desc;
  desc.boneNames = {"a", "b", "c"};
  plat::Matrix t;
  plat::MatrixTranslation(&t, 1, 2, 3);
  // Written in order, the six matrices are t, t, t, default, t, default. Frame 1, bone 1 is number
  // 1 * 3 + 1 = 4, a translation between two default ones, so mixing up frames and bones would
  // show below.
  desc.frames = {{t, t, t}, {plat::Matrix{}, t, plat::Matrix{}}};
  auto bytes = tools::WriteMotion(desc);
  DX9_CMotion m("walk");
  ASSERT_TRUE(m.ReadImage(bytes.data(), bytes.size()));
  EXPECT_EQ(m.BoneNames, (std::vector<std::string>{"a", "b", "c"}));
  ASSERT_EQ(m.GetFrameCount(), 2);
  EXPECT_EQ((*m.Frames)[1].size(), 3u);
  // The translation sits in row 3, so m[3][2] is its z, 3.
  EXPECT_EQ((*m.Frames)[1][1].m[3][2], 3.0f);

  desc.frames.clear();
  bytes = tools::WriteMotion(desc);
  DX9_CMotion empty("e");
  ASSERT_TRUE(empty.ReadImage(bytes.data(), bytes.size()));
  // A null Frames means not loaded, while a pointer to an empty list is a finished load; code must
  // not treat the two alike.
  ASSERT_NE(empty.Frames, nullptr);  // loaded, without frames
  EXPECT_EQ(empty.GetFrameCount(), 0);

  // This description was just read successfully, so only the magic can cause these refusals.
  for (const char* magic : {"@QMO001", "@qmo000", ""}) {
    desc.magic = magic;
    bytes = tools::WriteMotion(desc);
    DX9_CMotion bad("b");
    EXPECT_FALSE(bad.ReadImage(bytes.data(), bytes.size())) << magic;
    EXPECT_EQ(bad.Frames, nullptr);
  }
  EXPECT_TRUE(sink.Entries().empty());  // motions fail silently
}

TEST_F(ReaderTest, ParseThreadsHandMessagesToTheWaiter) {
  tools::ModelSpec desc = tools::MakeDemoModel("ship");
  desc.magic = "QOB02";
  auto bytes = tools::WriteModel(desc);
  DX9_CModel model("old.qob");
  // The bytes and the model are used by the worker, so both are kept alive until WaitParseThread
  // returns.
  ParseThread* job = DX9_CModel::StartParseThread(new ParseThread, &model, bytes.data(), bytes.size());
  WaitParseThread(job);  // shows the box on this thread, then frees the job
  auto boxes = sink.Entries();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].text.find("old.qob"), std::string::npos);

  auto mbytes = tools::WriteMotion(tools::MakeDemoMotion("ship", 4));
  DX9_CMotion motion("m");
  // The first job has been freed by its wait, so the pointer can be reused. The loop below pumps
  // messages while it polls, since a parse with a box to show waits for this thread.
  job = DX9_CMotion::StartParseThread(new ParseThread, &motion, mbytes.data(), mbytes.size());
  while (!job->Done.load(std::memory_order_acquire)) job->PumpMessages();
  EXPECT_EQ(motion.Frames, nullptr);  // nothing reaches the motion before the install
  // Installing happens on the calling thread and must come before WaitParseThread, which frees the
  // job that holds the parsed frames.
  EXPECT_TRUE(DX9_CMotion::InstallParsed(job));
  WaitParseThread(job);
  EXPECT_EQ(motion.GetFrameCount(), 4);
}

}  // namespace
