// A game folder for tests that start the game: the files start-up and the
// game-data load read (the debug font image, the effect file, a stage file),
// written with our writers.
#pragma once
#include <string>

namespace bwtest {

// Writes root/ArcFiles/STGData/texture/font.psd,
// root/ArcFiles/STGData/system/FxModel.fx and the least stage file
// (root/ArcFiles/STGData/stg/BrassWren.stg). False when a file cannot be written.
bool WriteStartupFiles(const std::string& root);
// The complete demo data (one archive under root/ArcFiles/), as the run
// command plays it.
bool WriteDemoFolder(const std::string& root, std::string* error);

}  // namespace bwtest
