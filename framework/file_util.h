// Folder listing for finding the stage file, the game-folder test both
// programs make at start, and the "still loading?" test the game flow asks.
#pragma once
#include <string>
#include <vector>

class Framework;

// Names (CP932, without the folder) of the entries of folder (ending with a
// backslash), sorted by name. "." and ".." are skipped by name, and a
// subfolder whose only attribute is the directory one. False, list
// untouched, when the folder cannot be searched.
bool GetFileList(const std::string& folder, std::vector<std::string>* names);

// Whether folder (UTF-8) is a game folder: one holding the game's data, an
// ArcFiles folder (any letter case).
bool IsGameFolder(const std::string& folder);

// True while the sprite manager or the chara manager (models, motions) has
// loads queued or in progress.
bool IsLoading(Framework* fw);
// True while one of those loads waits on a loader or parse thread still at
// work: a test that steps time by hand lets the threads finish first, so
// that what a frame sees of a load does not depend on the threads' speed.
bool IsWaitingOnWorkers(Framework* fw);
