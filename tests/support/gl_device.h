// GL devices for the tests that draw with OpenGL.
#pragma once
#include <string>

#include "platform/gpu.h"

namespace bwtest {

// A GL device made as the game makes one: accelerated first, then any
// (llvmpipe). Null when neither attempt gives one, with *why saying what
// each attempt was told: the display's answer, SDL's or the GL's error.
gpu::Device* OpenGlDevice(const gpu::PresentParams& pp, std::string* why);

}  // namespace bwtest
