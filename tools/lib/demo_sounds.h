// The demo's sound effects and music (the catalogue is tools/lib/demo_art.h):
// synthesised, then encoded with libvorbisenc.
#pragma once
#include <cstdint>
#include <vector>

#include "tools/lib/demo_art.h"

namespace tools::art {

// The Ogg Vorbis file of a catalogue entry; empty for an unknown entry.
std::vector<uint8_t> BuildSound(const Sound& s);

}  // namespace tools::art
