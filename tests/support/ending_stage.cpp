/*
 * Builds a small version-8 stage with four scenes in memory, draws the pictures it names, and
 * writes both into a game folder. The stage's parts refer to each other by index: scene lists and
 * chips name charas by their place in the chara list, and the pairs name scenes and sprites by the
 * numbers in EndingStageIds. Sprites name a PSD file and a layer in it, so the names in
 * MakeEndingStage and WriteEndingFolder have to agree. Changing an order or a name in one place
 * means changing it in the others.
 */
#include "tests/support/ending_stage.h"

#include "platform/files.h"
#include "platform/math.h"
#include "tests/support/game_files.h"
#include "tools/lib/psd_writer.h"
#include "tools/lib/stg_writer.h"
#include "tools/lib/system_images.h"

namespace bwtest {

namespace {

using Ids = EndingStageIds;
using Pairs = std::vector<std::pair<std::string, std::string>>;

// Whatever is not set here keeps the default of StgCharaW.
tools::StgCharaW Chara(const std::string& name, const std::string& cls, const Pairs& pairs, bool hidden) {
  tools::StgCharaW c;
  c.name = name;
  c.className = cls;
  c.pairs = pairs;
  c.ints[1] = 60;
  c.flags[1] = hidden;
  return c;
}

// Pair values are stored as text, so numbers go in as decimal strings.
std::string Num(int32_t v) { return std::to_string(v); }

plat::Matrix At(float x, float y) {
  plat::Matrix m;
  plat::MatrixTranslation(&m, x, y, 0);
  return m;
}

// A picture of one layer: the document is w x h, the layer the rectangle
// (x, y, lw, lh) filled with argb, with a frame of `frame` around its edge.
std::vector<uint8_t> Picture(const std::string& layer, int32_t w, int32_t h, int32_t x, int32_t y, int32_t lw,
                             int32_t lh, uint32_t argb, uint32_t frame = 0) {
  std::vector<uint32_t> px(size_t(lw) * size_t(lh), argb);
  // A frame of 0 means none. Otherwise it is 3 pixels wide and drawn inside the layer: at 32 x 32
  // the fill keeps pixels 3 to 28 each way.
  if (frame)
    for (int32_t j = 0; j < lh; ++j)
      for (int32_t i = 0; i < lw; ++i)
        if (i < 3 || j < 3 || i >= lw - 3 || j >= lh - 3) px[size_t(j) * size_t(lw) + size_t(i)] = frame;
  return tools::WritePsdLayers(w, h, {tools::PsdLayerFromArgb(layer, x, y, lw, lh, px, 1)});
}

// The name-entry backdrop: opaque, with a lighter square under every grid
// cell, so that a screenshot shows where the grid is.
std::vector<uint8_t> NameEntryPicture() {
  const int32_t w = 1280, h = 720;
  std::vector<uint32_t> px(size_t(w) * h, 0xFF101828);
  for (int32_t row = 0; row <= 10; ++row)
    for (int32_t col = 0; col < 16; ++col) {
      // The last row has cells only in columns 14 and 15, which makes 10 * 16 + 2 = 162 squares.
      if (row == 10 && col < 14) continue;
      // Each corner is worked out from the grid's origin and then cut to whole pixels, so rounding
      // does not add up along a row. Column 1 gives 693 + 31.7 = 724.7, cut to 724, plus 2 is 726.
      // The last square ends before x 1198 and y 502, inside the picture.
      const int32_t x0 = int32_t(693.0f + 31.7f * float(col)) + 2, y0 = int32_t(155.0f + 31.7f * float(row)) + 2;
      for (int32_t j = 0; j < 28; ++j)
        for (int32_t i = 0; i < 28; ++i) px[size_t(y0 + j) * w + size_t(x0 + i)] = 0xFF283850;
    }
  return tools::WritePsdLayers(w, h, {tools::PsdLayerFromArgb("entry", 0, 0, w, h, px, 1)});
}

}  // namespace

// stageMs and endingMs become the I001 values of the two timer charas; both endings share the
// second timer.
std::vector<uint8_t> MakeEndingStage(int32_t stageMs, int32_t endingMs) {
  tools::StgWriter w;
  // The form of some sections depends on the version, so this 8 and the one passed to Tool, Scene
  // and Sound must be the same, or the loader misreads the bytes.
  w.Header(8);
  w.Tool(8, {}, {});

  Pairs flow = {{"I001", Num(Ids::kTitleScene)},
                {"I014", Num(Ids::kGameOver)},
                {"I015", Num(Ids::kEndingScene)},
                {"I016", Num(Ids::kAltEndingScene)},
                {"I018", Num(Ids::kRanking)},
                {"I022", Num(Ids::kMenuCursor)},
                {"I029", Num(Ids::kNameEntry)},
                {"I031", Num(Ids::kGridCursor)}};
  // Fills I002 to I007, all with the same scene, so the six stages play one scene. The key is
  // built for a single digit only.
  for (int stage = 1; stage <= 6; ++stage) flow.push_back({"I00" + Num(stage + 1), Num(Ids::kStageScene)});
  std::vector<tools::StgCharaW> charas;
  // The number after each push is the chara's index, used by the "@CHARAID" lists and the chips
  // below. A chara put in between would shift them.
  charas.push_back(Chara("BRASSWREN_INFO", "BRASSWREN(設定)", flow, true));                         // 0
  charas.push_back(Chara("scene_end", "シーン終了フラグ", {}, true));                                  // 1
  charas.push_back(Chara("stage_timer", "チップタイマー作成", {{"I000", "1"}, {"I001", Num(stageMs)}}, true));  // 2
  charas.push_back(Chara("ending_timer", "チップタイマー作成", {{"I000", "1"}, {"I001", Num(endingMs)}}, true));  // 3
  charas.push_back(Chara("ending_card", "ｽﾌﾟﾗｲﾄ描画_標準",
                         {{"I000", Num(Ids::kEnding)}, {"I010", "0"}, {"I011", "36000"}}, true));  // 4
  charas.push_back(Chara("alt_card", "ｽﾌﾟﾗｲﾄ描画_標準",
                         {{"I000", Num(Ids::kAltEnding)}, {"I010", "0"}, {"I011", "36000"}}, true));  // 5
  w.Chara(charas);

  // The order must agree with the scene numbers in EndingStageIds that the flow pairs carry.
  std::vector<tools::StgSceneW> scenes(4);
  scenes[0].name = "stage";
  scenes[1].name = "ending";
  scenes[2].name = "alt_ending";
  scenes[3].name = "title";
  w.Scene(8, scenes, {0, 1, 2, 3});
  // One list for each scene, in scene order: scene 1 takes 1, 3 and 4, which are scene_end,
  // ending_timer and ending_card. The title scene takes none but still needs its entry.
  w.SceneIds("@CHARAID", {{1, 2}, {1, 3, 4}, {1, 3, 5}, {}});
  w.SceneIds("@SPRITEID", {{}, {Ids::kEnding}, {Ids::kAltEnding}, {}});
  w.SceneIds("@MOTIONID", {{}, {}, {}, {}});
  tools::StgSceneLayersW stage, ending, alt, title;
  // A chip's first value is a chara index. Chara 1 is listed for three scenes but has no chip in
  // any layer.
  stage.layers.push_back({"timer", true, {{2, At(0, 0)}}});
  ending.layers.push_back({"ending", true, {{4, At(0, 0)}, {3, At(0, 0)}}});
  alt.layers.push_back({"ending", true, {{5, At(0, 0)}, {3, At(0, 0)}}});
  w.Layer({stage, ending, alt, title});
  w.Motion({});

  // The ids are used as indexes here, so each must lie between 0 and 6.
  std::vector<tools::StgSpriteW> sprites(7);
  sprites[Ids::kNameEntry] = {"entry.psd", "entry"};
  sprites[Ids::kGridCursor] = {"cursor.psd", "grid"};
  sprites[Ids::kGameOver] = {"gameover.psd", "gameover"};
  sprites[Ids::kEnding] = {"ending.psd", "ending"};
  sprites[Ids::kAltEnding] = {"alt_ending.psd", "alt"};
  sprites[Ids::kRanking] = {"ranking.psd", "ranking"};
  sprites[Ids::kMenuCursor] = {"menu_cursor.psd", "menu"};
  w.Sprite(sprites);
  // Even an empty sound section makes the loader clear its sound table.
  w.Sound(8, {});
  // Without the end tag the load fails with kStgLoadBadHeader.
  w.End();
  return w.Take();
}

// Returns false at the first failure and leaves the files written so far in place.
bool WriteEndingFolder(const std::string& root, int32_t stageMs, int32_t endingMs, bool realFont) {
  if (!WriteStartupFiles(root)) return false;
  const std::string tex = root + "/ArcFiles/STGData/texture/";
  const std::string stg = root + "/ArcFiles/STGData/stg/BrassWren.stg";
  struct File {
    std::string path;
    std::vector<uint8_t> bytes;
  };
  std::vector<File> files = {
      {stg, MakeEndingStage(stageMs, endingMs)},
      {tex + "entry.psd", NameEntryPicture()},
      {tex + "cursor.psd", Picture("grid", 32, 32, 0, 0, 32, 32, 0, 0xFFE0B040)},
      {tex + "gameover.psd", Picture("gameover", 1280, 720, 0, 0, 1280, 720, 0xFF401010)},
      {tex + "ending.psd", Picture("ending", 1280, 720, 440, 300, 400, 120, 0xFF2060C0)},
      {tex + "alt_ending.psd", Picture("alt", 1280, 720, 440, 300, 400, 120, 0xFF20A040)},
      {tex + "ranking.psd", Picture("ranking", 1280, 720, 0, 0, 1280, 720, 0xFF000000)},
      {tex + "menu_cursor.psd", Picture("menu", 30, 30, 0, 0, 30, 30, 0xFFD8A846)},
  };
  if (realFont) {
    std::vector<uint8_t> font = tools::MakeFontPsd();
    // An empty result counts as failure, and is caught before the stage and pictures are written.
    if (font.empty()) return false;
    files.push_back({tex + "font.psd", std::move(font)});
  }
  for (const File& f : files)
    if (!plat::WriteWholeFile(f.path, f.bytes.data(), f.bytes.size())) return false;
  return true;
}

}  // namespace bwtest
