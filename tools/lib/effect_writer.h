// The game's effect file and a writer of effect files in our format, for
// the demo tree and for tests that need a variant of it.
#pragma once
#include <string>

#include "platform/gpu_effect.h"

namespace tools {

// assets/FxModel.fx of this source tree ("" when it cannot be read).
std::string FxModelText();
// The text of an effect file describing desc (parses back to the same).
std::string WriteEffectText(const gpu::EffectDesc& desc);

}  // namespace tools
