// The options menu's screen layout and its button helpers. The positions
// are pixels of the 1280 x 720 picture; the options picture is drawn to
// match them, so they are shared with whoever draws it.
#pragma once
#include <cstdint>

namespace options {

inline constexpr int32_t kRows = 6;  // difficulty, volumes, buttons, reset, practice, exit
inline constexpr int32_t kRowDifficulty = 0, kRowVolumes = 1, kRowButtons = 2, kRowReset = 3,
                         kRowPractice = 4, kRowExit = 5;
inline constexpr int32_t kDifficulties = 3;
inline constexpr int32_t kVolumeLines = 3;  // master, effects, music
inline constexpr int32_t kVolumeLevels = 21;
inline constexpr int32_t kPadLines = 6;     // Z, X, C, S, A, Space
// The practice row offers the demo's three stages.
inline constexpr int32_t kPracticeStages = 3;

inline constexpr float kRowX = 116;
inline constexpr float kRowY[kRows] = {131, 199, 320, 536, 572, 637};
inline constexpr float kDifficultyX[kDifficulties] = {175, 265, 378};
inline constexpr float kDifficultyY = 162;
inline constexpr float kVolumeLineX = 150;
inline constexpr float kVolumeLineY[kVolumeLines] = {226, 256, 286};
// 276 + 7.1 i, each the single-precision value nearest the decimal.
inline constexpr float kKnobX[kVolumeLevels] = {276.0f, 283.1f, 290.2f, 297.3f, 304.4f, 311.5f, 318.6f,
                                                325.7f, 332.8f, 339.9f, 347.0f, 354.1f, 361.2f, 368.3f,
                                                375.4f, 382.5f, 389.6f, 396.7f, 403.8f, 410.9f, 418.0f};
inline constexpr float kPadLineX = 150;
inline constexpr float kPadLineY0 = 354, kPadLineStep = 30;
inline constexpr float kPracticeX[kPracticeStages] = {175, 305, 435};
inline constexpr float kPracticeY = 603;
// The button numbers, in the debug font.
inline constexpr float kNumberX = 410;
inline constexpr float kNumberY0 = 377, kNumberStep = 30;

// Value cursors of rows not being edited are dimmed.
inline constexpr uint32_t kDimmed = 0x77FFFFFF;
inline constexpr uint32_t kWhite = 0xFFFFFFFF;

// The cursors DrawOptionMenu queues, in order (the hidden one is skipped).
enum Cursor : int32_t {
  kCursorRow = 0,
  kCursorDifficulty = 1,
  kCursorVolumeLine = 2,
  kCursorKnob0 = 3,  // master, effects, music knobs: 3, 4, 5
  kCursorPadLine = 6,
  kCursorStage = 7,
  kCursorNone = -1,
};
// The row being edited, which shows its value cursor at full colour.
enum Edited : int32_t {
  kEditNone = -1,
  kEditDifficulty = 1,
  kEditVolumes = 2,
  kEditButtons = 3,
  kEditPractice = 4,
};

// The volume kinds of SetIndexVolume.
inline constexpr int32_t kMasterVolume = 1, kSeVolume = 2, kBgmVolume = 3;

}  // namespace options

// One button among buttons 2 to 10 (button 1 is tested on its own).
bool IsSingleButton(uint32_t mask);
// "02" to "10" for the masks of buttons 2 to 10; null for any other mask.
const char* GetButtonNumberText(uint32_t mask);
