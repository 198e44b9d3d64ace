// Message boxes and debugger output go through replaceable sinks, so tests
// record what the user would have seen and never block on a box.
#pragma once
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace plat {

enum class MsgBoxKind { Ok, OkError, YesNo };
enum class MsgBoxResult { Ok, Yes, No };

// Texts are CP932 bytes; a sink converts at the edge.
class MsgBoxSink {
 public:
  virtual MsgBoxResult Show(std::string_view text, std::string_view caption, MsgBoxKind kind) = 0;

 protected:
  ~MsgBoxSink() = default;
};

// nullptr restores the default sink (SDL message box; stderr without a display).
void SetMsgBoxSink(MsgBoxSink* sink);
MsgBoxSink* GetMsgBoxSink();
MsgBoxResult ShowMessageBox(std::string_view text, std::string_view caption, MsgBoxKind kind);

// Called on a lost display connection just before the process leaves: in a
// box's child it lets the game end once the box returns.
void NoteDisplayLostInBox();

// Records every box; answers Yes/Ok (or what answer is set to).
class RecordingMsgBoxSink final : public MsgBoxSink {
 public:
  struct Entry {
    std::string text, caption;
    MsgBoxKind kind;
  };
  MsgBoxResult Show(std::string_view text, std::string_view caption, MsgBoxKind kind) override;
  std::vector<Entry> Entries();
  void Clear();
  MsgBoxResult answer = MsgBoxResult::Yes;

 private:
  std::mutex mu_;
  std::vector<Entry> entries_;
};

// Debugger output: one line per call (CP932 bytes). Default writes to stderr.
class DebugSink {
 public:
  virtual void Write(std::string_view line) = 0;

 protected:
  ~DebugSink() = default;
};
void SetDebugSink(DebugSink* sink);
void DebugOutput(std::string_view line);

// Why the step that failed failed, in words a user can act on (CP932: SDL's
// error, a file and what was wrong with it). The error box that reports the
// failure takes it and shows it as its second line.
void SetFailureCause(std::string_view cause);
std::string TakeFailureCause();

}  // namespace plat
