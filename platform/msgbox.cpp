#include "platform/msgbox.h"

#include <SDL.h>

#include <atomic>
#include <cstdio>

#include "platform/text.h"

namespace plat {
namespace {

class DefaultMsgBoxSink final : public MsgBoxSink {
 public:
  MsgBoxResult Show(std::string_view text, std::string_view caption, MsgBoxKind kind) override {
    std::string t = Cp932ToUtf8(text), c = Cp932ToUtf8(caption);
    std::fprintf(stderr, "[%s] %s\n", c.c_str(), t.c_str());
    if (!SDL_WasInit(SDL_INIT_VIDEO) && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
      return kind == MsgBoxKind::YesNo ? MsgBoxResult::No : MsgBoxResult::Ok;
    }
    SDL_MessageBoxButtonData buttons[2];
    int n = 0;
    if (kind == MsgBoxKind::YesNo) {
      buttons[n++] = {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, 1, "Yes"};
      buttons[n++] = {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, 0, "No"};
    } else {
      buttons[n++] = {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT | SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT,
                      1, "OK"};
    }
    SDL_MessageBoxData data{};
    data.flags = kind == MsgBoxKind::OkError ? SDL_MESSAGEBOX_ERROR : SDL_MESSAGEBOX_INFORMATION;
    data.title = c.c_str();
    data.message = t.c_str();
    data.numbuttons = n;
    data.buttons = buttons;
    int pressed = -1;
    if (SDL_ShowMessageBox(&data, &pressed) != 0) {
      return kind == MsgBoxKind::YesNo ? MsgBoxResult::No : MsgBoxResult::Ok;
    }
    if (kind == MsgBoxKind::YesNo) return pressed == 1 ? MsgBoxResult::Yes : MsgBoxResult::No;
    return MsgBoxResult::Ok;
  }
};

class StderrDebugSink final : public DebugSink {
 public:
  void Write(std::string_view line) override {
    std::string s = Cp932ToUtf8(line);
    std::fprintf(stderr, "%s%s", s.c_str(), (!s.empty() && s.back() == '\n') ? "" : "\n");
  }
};

DefaultMsgBoxSink g_defaultBox;
StderrDebugSink g_defaultDebug;
std::atomic<MsgBoxSink*> g_box{&g_defaultBox};
std::atomic<DebugSink*> g_debug{&g_defaultDebug};

}  // namespace

void SetMsgBoxSink(MsgBoxSink* sink) { g_box.store(sink ? sink : &g_defaultBox); }
MsgBoxSink* GetMsgBoxSink() { return g_box.load(); }
MsgBoxResult ShowMessageBox(std::string_view text, std::string_view caption, MsgBoxKind kind) {
  return g_box.load()->Show(text, caption, kind);
}

MsgBoxResult RecordingMsgBoxSink::Show(std::string_view text, std::string_view caption,
                                       MsgBoxKind kind) {
  std::lock_guard<std::mutex> lock(mu_);
  entries_.push_back({std::string(text), std::string(caption), kind});
  if (kind != MsgBoxKind::YesNo) return MsgBoxResult::Ok;
  return answer;
}
std::vector<RecordingMsgBoxSink::Entry> RecordingMsgBoxSink::Entries() {
  std::lock_guard<std::mutex> lock(mu_);
  return entries_;
}
void RecordingMsgBoxSink::Clear() {
  std::lock_guard<std::mutex> lock(mu_);
  entries_.clear();
}

void SetDebugSink(DebugSink* sink) { g_debug.store(sink ? sink : &g_defaultDebug); }
void DebugOutput(std::string_view line) { g_debug.load()->Write(line); }

namespace {
std::mutex g_causeMu;
std::string g_cause;
}  // namespace

void SetFailureCause(std::string_view cause) {
  std::lock_guard<std::mutex> lock(g_causeMu);
  g_cause.assign(cause);
}

std::string TakeFailureCause() {
  std::lock_guard<std::mutex> lock(g_causeMu);
  std::string c;
  c.swap(g_cause);
  return c;
}

}  // namespace plat
