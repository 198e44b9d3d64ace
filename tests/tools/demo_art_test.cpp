// The demo's art as the game reads it: every model and motion through the
// chara manager from one archive, skeletons and hit radii as the catalogue
// says, and every sound through the game's Ogg stream.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

#include "sound/ogg_stream.h"
#include "tests/graphics/chara_fixture.h"
#include "tools/lib/archive_writer.h"
#include "tools/lib/demo_art.h"
#include "tools/lib/demo_sounds.h"

namespace {

using namespace tools::art;

class DemoArt : public charatest::CharaTest {};

TEST_F(DemoArt, EveryModelAndMotionLoadsThroughTheCharaManagerAsCatalogued) {
  const std::vector<tools::ArcFile> files = DemoArtFiles();
  std::set<std::string> names;
  for (const auto& f : files) EXPECT_TRUE(names.insert(f.name).second) << "twice: " << f.name;
  const std::string arc = folder.path() + "/ArcFiles/art.arc";
  plat::CreateDirectories(folder.path() + "/ArcFiles");
  ASSERT_TRUE(tools::WriteArchiveFile(arc, files));
  ASSERT_TRUE(index.MountArchive(arc));
  loadMode.store(kLoadArchiveOnly);

  std::vector<int32_t> slots;
  for (const Model* m : Models()) {
    slots.push_back(MakeChara({m->file}));
    mgr->ReloadChara(slots.back());
  }
  for (const Motion* mo : Motions()) mgr->RequestMotion(mo->file);
  RunLoads();
  EXPECT_TRUE(BoxTexts().empty()) << BoxTexts()[0];

  for (size_t i = 0; i < Models().size(); ++i) {
    const Model& m = *Models()[i];
    SCOPED_TRACE(m.file);
    DX9_CChara* c = mgr->GetChara(slots[i]);
    ASSERT_TRUE(c->Models[0] && c->Models[0]->IsLoaded());
    ASSERT_EQ(c->Bones.size(), m.bones.size());
    for (size_t b = 0; b < m.bones.size(); ++b) {
      EXPECT_EQ(c->Bones[b].Name, m.bones[b].name);
      EXPECT_FLOAT_EQ(c->Bones[b].HitRadius, m.bones[b].hitRadius) << m.bones[b].name;
    }
    // Every part drawable: a material with a shading type and a vertex buffer.
    size_t parts = 0;
    for (const DX9_CMesh* mesh : c->Models[0]->Meshes)
      for (const DX9_CMeshPart* p : mesh->Parts) {
        ++parts;
        ASSERT_NE(p->Material, nullptr);
        EXPECT_GT(p->Material->ShadingType, 0);
        EXPECT_NE(p->VertexBuffer, nullptr);
        EXPECT_LE(p->Palette.size(), size_t(kMaxPaletteSize));
      }
    EXPECT_GT(parts, 0u);
    // The catalogue's radius is about the chara's.
    EXPECT_GT(c->BoundRadius, m.radius * 0.5f);
    EXPECT_LT(c->BoundRadius, m.radius * 2.0f);
  }
  for (const Motion* mo : Motions()) {
    SCOPED_TRACE(mo->file);
    DX9_CMotion* motion = mgr->FindMotion(mo->file);
    ASSERT_NE(motion, nullptr);
    EXPECT_EQ(motion->GetFrameCount(), mo->frames);
    size_t model = 0;
    while (Models()[model] != mo->model) ++model;
    DX9_CChara* c = mgr->GetChara(slots[model]);
    DX9_CMotion copy(mo->file);
    copy.BoneNames = motion->BoneNames;
    EXPECT_TRUE(copy.BuildBoneMap(c->GetBoneNames()));
    EXPECT_EQ(motion->BoneNames.size(), c->Bones.size());
  }
  EXPECT_TRUE(BoxTexts().empty());
}

std::vector<int16_t> DecodeOnce(const std::vector<uint8_t>& ogg, int* channels, long* rate) {
  OggMemSource src(ogg.data(), uint32_t(ogg.size()));
  OggStream s(&src, 1);
  std::vector<int16_t> pcm;
  if (!s.Open()) return pcm;
  *channels = s.Channels();
  *rate = s.Rate();
  char buf[8192];
  for (int n; (n = s.Decode(buf, sizeof buf)) > 0;)
    pcm.insert(pcm.end(), reinterpret_cast<int16_t*>(buf), reinterpret_cast<int16_t*>(buf + n));
  return pcm;
}

TEST(DemoArtSounds, EverySoundDecodesAndMusicLoopsWithoutAClick) {
  for (const Sound* s : Sounds()) {
    SCOPED_TRACE(s->file);
    int channels = 0;
    long rate = 0;
    const std::vector<int16_t> pcm = DecodeOnce(BuildSound(*s), &channels, &rate);
    ASSERT_FALSE(pcm.empty());
    const size_t frames = pcm.size() / size_t(channels);
    int peak = 0;
    double power = 0;
    for (int16_t v : pcm) {
      peak = std::max(peak, std::abs(int(v)));
      power += double(v) * double(v);
    }
    const double rms = std::sqrt(power / double(pcm.size()));
    EXPECT_GT(peak, 3000) << "too quiet";
    if (s->music) {
      EXPECT_GT(frames, size_t(rate) * 8) << "a loop of a few seconds only";
      // Music keeps its level: no lone spike that the rest is scaled under.
      EXPECT_GT(rms, peak / 8.0) << "peak " << peak << " rms " << rms;
      // Across the loop point the wave goes on as it does inside the track:
      // the step there is no larger than the steps between neighbours inside.
      for (int c = 0; c < channels; ++c) {
        std::vector<int> steps;
        for (size_t i = 1; i < frames; ++i)
          steps.push_back(std::abs(pcm[i * size_t(channels) + size_t(c)] - pcm[(i - 1) * size_t(channels) + size_t(c)]));
        std::nth_element(steps.begin(), steps.begin() + long(steps.size() * 999 / 1000), steps.end());
        const int typical = steps[steps.size() * 999 / 1000];
        const int last = pcm[(frames - 1) * size_t(channels) + size_t(c)], first = pcm[size_t(c)];
        EXPECT_LE(std::abs(last - first), 2 * typical + 200) << "channel " << c;
      }
    } else {
      EXPECT_LT(frames, size_t(rate) * 4) << "an effect of more than four seconds";
      // Effects end in silence.
      const int tail = std::abs(int(pcm.back()));
      EXPECT_LT(tail, 600);
    }
  }
}

}  // namespace
