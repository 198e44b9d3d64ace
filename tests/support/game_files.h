// A game folder for tests that start the game: the files start-up reads
// (the debug font image, the effect file), written with our writers.
#pragma once
#include <string>

namespace bwtest {

// Writes root/ArcFiles/STGData/texture/font.psd and
// root/ArcFiles/STGData/system/FxModel.fx. False when a file cannot be written.
bool WriteStartupFiles(const std::string& root);

}  // namespace bwtest
