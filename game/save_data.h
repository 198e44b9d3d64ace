// Save data: "setting.dat" and "score.dat" in the save folder inside the
// user's documents folder. Shared by the game and the settings launcher.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// The settings record: 512 bytes, little-endian, the same in the file.
struct SettingData {
  int32_t fullScreen;
  int32_t aspectAdjust;
  int32_t simpleBackground;
  int32_t screenSizeIndex;
  int32_t difficulty;  // 0 Easy, 1 Normal, 2 Hard
  int32_t reserved0[5];
  int32_t padButton[6];  // joystick masks of Z, X, C, S, A, Space
  int32_t reserved1[48];
  float masterVolume;
  float seVolume;
  float bgmVolume;
  int32_t reserved2[61];
};
static_assert(sizeof(SettingData) == 512, "the settings record is 512 bytes on disk");

inline constexpr int kScoreListSize = 32;
inline constexpr int kScoreRows = 10;  // rows the game uses

struct ScoreData {
  std::string Name[kScoreListSize];
  int32_t Score[kScoreListSize]{};
  int32_t Stage[kScoreListSize]{};
  int32_t Extra[kScoreListSize]{};
  int32_t Spare[kScoreListSize]{};
};

inline constexpr char kSaveMagic[] = "BWI5";
inline constexpr size_t kSettingFileSize = 518;
// Added to every name byte on disk. Its zero preimage (0x95) is no byte the
// name entry can produce (32-126, 161-223), so a stored name holds no zero;
// where one does, the name read back ends before it.
inline constexpr uint8_t kScoreNameKey = 0x6B;

// Folder and file paths (UTF-8 file-system paths); false, with one
// diagnostic line, when there is no documents folder (HOME not set or not an
// absolute path, or a folder that is missing and cannot be made because HOME
// names no existing folder). A missing one in a real home counts as known:
// CreateSaveFolder makes it.
bool GetMyDocumentsPath(std::string* out);
bool GetSaveFolderPath(std::string* out);
bool GetSettingFilePath(std::string* out);
bool GetScoreFilePath(std::string* out);
// Creates the documents folder (when missing) and the save folder in it;
// false leaves errno with the cause.
bool CreateSaveFolder();

void InitSettingData(SettingData* out);
void InitScoreData(ScoreData* out);

// File images; the readers fill out only when the whole file is good.
std::vector<uint8_t> EncodeSettingFile(const SettingData& data);
bool DecodeSettingFile(const uint8_t* bytes, size_t size, SettingData* out);
// false for a name of 65536 bytes or more.
bool EncodeScoreFile(const ScoreData& data, std::vector<uint8_t>* bytes);
// Lists shorter than 32 fill their first entries; the rest of out stays.
bool DecodeScoreFile(const uint8_t* bytes, size_t size, ScoreData* out);
void EncodeScoreName(std::string& name);
void DecodeScoreName(std::string& name);

// Written to a temporary file in the save folder and renamed over the old
// one: false, with the old file intact, when anything fails. *why (when
// given) then says why the file could not be written (the system's error
// text, e.g. "Permission denied"); it stays empty when there is no save
// folder to write to (the path lookup has said so).
bool SaveSettingData(const SettingData& data, std::string* why = nullptr);
bool LoadSettingData(SettingData* out);
bool SaveScoreData(const ScoreData& data, std::string* why = nullptr);
bool LoadScoreData(ScoreData* out);
// "PATH: CAUSE" (the path in CP932) for a save that failed with the cause
// why; "" when there is no file to name.
std::string SaveFailure(bool (*getPath)(std::string*), const std::string& why);
