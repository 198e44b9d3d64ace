// The game-flow settings actor (class index 45).
#pragma once
#include <cstdint>

#include "platform/process.h"
#include "stage/act_base.h"

namespace plat {
class Window;
}

// The program a test play starts, beside the running one, and the file it
// is handed.
inline constexpr const char* kTestPlayProgram = "BrassWren";
inline constexpr const char* kHandOffFile = "BRASSWREN_SOCKET";

struct SequenceWork {
  uint32_t TextColour;
  float TextScale;
  float TextX, TextY;
  int32_t Process;  // id of the started program; 0 when none
  plat::Window* DisabledWindow;  // borrowed; checked before every use
};

// Writes the hand-off file: the text as a u16-length string (cut to the
// 65535 bytes the length can hold), replacing the old file in one step.
bool WriteHandOffFile(const std::string& path, const std::string& text);

// Class 45. Its description is the game-flow table (chara "BRASSWREN_INFO");
// a chip of it starts a test play of the game and waits for its end.
class ActSTG_Sequence : public GameAct_Base {
 public:
  ActSTG_Sequence();
  void MakeParamList() override;
  bool Action(Chip* chip) override;
  bool AfterAction(Chip* chip) override;
};
