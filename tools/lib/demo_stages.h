// The demo's scenes of play: three scrolling stages (the third ends with
// the boss), the opening and title casts, and the two ending scenes.
#pragma once
#include <cstdint>

#include "tools/lib/demo_cast.h"

namespace tools {

struct DemoStageScenes {
  int32_t stage[3] = {-1, -1, -1};
  int32_t ending = -1, altEnding = -1;
  int32_t boss = -1;  // the boss chara
};

// The scroll of play: world units per frame, and how far right of the
// screen centre a chip of radius 0 comes into view (the culling rectangle
// is the view widened by a fifth on each side).
inline constexpr float kDemoScrollStep = 0.05f;
inline constexpr float kDemoViewEdge = 20.0f;

DemoStageScenes AddDemoStages(DemoBuilder& b, const DemoCast& cast, const DemoOptions& opts);

}  // namespace tools
