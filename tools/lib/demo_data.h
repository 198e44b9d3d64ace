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

class DemoBuilder;

struct DemoOptions {
  // The test variant: short stages, weak enemies, many lives, so that an
  // end-to-end play stays short.
  bool test = false;
};

// Indices the demo's stage gave the pieces tests and benchmarks look for.
struct DemoIds {
  int32_t openingScene = -1, titleScene = -1;
  int32_t logoSprite = -1, titleSprite = -1;
  int32_t cursorSprites[4] = {-1, -1, -1, -1};
  int32_t cursorSound = -1, decideSound = -1, openingMusic = -1;
  int32_t stageScenes[3] = {-1, -1, -1};
  int32_t bossChara = -1, playerChara = -1;
};

// Fills the builder with the whole demo.
bool BuildDemo(DemoBuilder* b, const DemoOptions& opts, DemoIds* ids, std::string* error);

// Every file of the tree, named as the game requests it ("ArcFiles\...").
// False (with a reason) without the effect file or a font for the font sheet.
bool MakeDemoFiles(std::vector<ArcFile>* files, std::string* error, const DemoOptions& opts = {},
                   DemoIds* ids = nullptr);
// The stage file alone.
std::vector<uint8_t> MakeDemoStage(const DemoOptions& opts = {}, DemoIds* ids = nullptr);
// The least stage a game folder needs: the game-flow chara alone, every
// entry at its default (no scenes, pictures or sounds).
std::vector<uint8_t> MakeMinimalStage();
// Writes dir/ArcFiles/BrassWren.arc holding every file of the tree.
bool WriteDemo(const std::string& dir, std::string* error, const DemoOptions& opts = {});

}  // namespace tools
