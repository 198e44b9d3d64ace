// How the sound manager asks for its files: the file manager's channel 0 in
// the game; tests and tools hand in requests of their own.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "framework/file_manager.h"

// Asks for a file by its asset path; never null.
using SoundFileRequester = std::function<File_Request*(const std::string& path)>;
// The game's requester: File_Manager::Request on channel 0.
SoundFileRequester DefaultSoundFileRequester();

// A request that is already done with these bytes (none: a file that could
// not be read).
File_Request* MakeDoneSoundRequest(const std::string& path, const std::vector<uint8_t>& bytes);
// A request still waiting; Complete hands it its bytes and sets done.
File_Request* MakePendingSoundRequest(const std::string& path);
void CompleteSoundRequest(File_Request* r, const std::vector<uint8_t>& bytes);
