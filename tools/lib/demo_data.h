// The demo game data: a complete ArcFiles tree packed into one archive the
// way a shipped game is, played by the run command and the end-to-end
// tests. Everything in it is generated here (pictures, models, motions,
// sounds, the stage file); the effect file is the one of the sources.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "tools/lib/archive_writer.h"

namespace tools {

// Sprite ids, sound indices and scene indices of the demo stage (the
// game-flow table names them).
struct DemoIds {
  static constexpr int32_t kLogoSprite = 0;
  static constexpr int32_t kTitleSprite = 1;
  static constexpr int32_t kCursorSprites[4] = {2, 3, 4, 5};
  static constexpr int32_t kCursorSound = 0;
  static constexpr int32_t kDecideSound = 1;
  static constexpr int32_t kOpeningMusic = 2;
  static constexpr int32_t kOpeningScene = 0;
  static constexpr int32_t kTitleScene = 1;
};

// Every file of the tree, named as the game requests it ("ArcFiles\...").
// False (with a reason) without the effect file or a font for the font sheet.
bool MakeDemoFiles(std::vector<ArcFile>* files, std::string* error);
// The stage file alone.
std::vector<uint8_t> MakeDemoStage();
// The least stage a game folder needs: the game-flow chara alone, every
// entry at its default (no scenes, pictures or sounds).
std::vector<uint8_t> MakeMinimalStage();
// Writes dir/ArcFiles/BrassWren.arc holding every file of the tree.
bool WriteDemo(const std::string& dir, std::string* error);

}  // namespace tools
