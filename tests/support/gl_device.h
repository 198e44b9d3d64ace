// GL devices for the tests that draw with OpenGL, on an X server of the
// test program's own.
#pragma once
#include <cstdint>
#include <string>

#include "platform/gpu.h"

namespace bwtest {

// Points DISPLAY at this program's own X server: a private Xvfb started at
// the first call, which serves nobody else, never resets and ends with the
// program. A server shared with other programs answers late while they
// keep it busy, and one that resets when its last client leaves drops the
// connections that come while it does. False, with *why, when the server
// cannot start.
bool UseOwnDisplay(std::string* why);

// A GL device on that display, made as the game makes one: accelerated
// first, then any (llvmpipe). Null when neither attempt gives one, with
// *why saying what each attempt was told: the display's answer, SDL's or
// the GL's error.
gpu::Device* OpenGlDevice(const gpu::PresentParams& pp, std::string* why);
// The same, of a w x h back buffer and no window of the test's.
gpu::Device* OpenGlDevice(uint32_t w, uint32_t h, std::string* why);

}  // namespace bwtest
