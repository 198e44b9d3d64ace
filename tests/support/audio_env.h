// Sound output for tests that start the game or the sound manager: SDL's
// disk driver writes what is played (raw 44.1 kHz stereo 16-bit) to a file,
// so a machine without a sound device still starts and the test can listen.
#pragma once
#include <string>

namespace bwtest {

// Sets SDL_AUDIODRIVER=disk and SDL_DISKAUDIOFILE=file for this process and
// the programs it starts. Call before the output is opened.
void UseDiskAudio(const std::string& file);
// The largest absolute sample in such a file (0 for silence or no file).
int DiskAudioPeak(const std::string& file);

}  // namespace bwtest
