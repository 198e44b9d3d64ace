#include "platform/msgbox.h"

#include <SDL.h>
#include <pthread.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <new>

#include "platform/signals.h"
#include "platform/text.h"
#include "platform/window.h"

namespace plat {
namespace {

// SDL's X11 box is a child process that SDL forks and waits for. A
// termination request ends that child (the box returns its safe answer) as
// part of the game's own handling of the request, which goes on as it
// would without the box: its grace runs from the request, and a second
// request ends the game at once. The child's pid reaches the signal handler
// through a shared page; a child that starts after the request ends at
// once, and one whose parent dies goes with it.
struct BoxChild {
  std::atomic<pid_t> pid{0};
  std::atomic<int> ending{0};
  std::atomic<int> displayLost{0};  // the child's display went away
};
BoxChild* g_child = nullptr;  // MAP_SHARED: the same page in the box's child
std::atomic<bool> g_inBox{false};
pid_t g_boxParent = 0;

void EndBoxChild() {
  g_child->ending.store(1);
  pid_t child = g_child->pid.load();
  if (child > 0) ::kill(child, SIGKILL);
}

// In every child forked while a box is up (SDL's box).
void InBoxChild() {
  if (!g_inBox.load()) return;
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  ::signal(SIGTERM, SIG_DFL);
  ::signal(SIGINT, SIG_DFL);
  g_child->pid.store(::getpid());
  if (g_child->ending.load() || ::getppid() != g_boxParent) ::_exit(1);
}

bool PrepareBoxChild() {
  static std::once_flag once;
  std::call_once(once, [] {
    void* page = ::mmap(nullptr, sizeof(BoxChild), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (page == MAP_FAILED) return;
    g_child = new (page) BoxChild;
    ::pthread_atfork(nullptr, nullptr, InBoxChild);
  });
  return g_child != nullptr;
}

// Shows the box, a termination request ending it; -1 when it could not be
// shown or was ended.
int ShowEndable(const SDL_MessageBoxData& data, int* pressed) {
  if (!PrepareBoxChild()) return SDL_ShowMessageBox(&data, pressed);
  g_child->pid.store(0);
  g_child->ending.store(0);
  g_child->displayLost.store(0);
  g_boxParent = ::getpid();
  GamePhaseScope phase(GamePhase::InBox);
  SetTerminationHook(EndBoxChild);
  g_inBox.store(true);
  int rc = TerminationSignal() ? -1 : SDL_ShowMessageBox(&data, pressed);
  g_inBox.store(false);
  SetTerminationHook(nullptr);
  g_child->pid.store(0);
  // The box's display went away, and its child said so on stderr. The
  // game's own connection is to the same server: the game ends as on its
  // own I/O error, before a later box's new connection reaches whatever
  // server has taken the display's number since.
  if (g_child->displayLost.load()) ::_exit(1);
  return rc;
}

class DefaultMsgBoxSink final : public MsgBoxSink {
 public:
  MsgBoxResult Show(std::string_view text, std::string_view caption, MsgBoxKind kind) override {
    std::string t = Cp932ToUtf8(text), c = Cp932ToUtf8(caption);
    std::fprintf(stderr, "[%s] %s\n", c.c_str(), t.c_str());
    const MsgBoxResult safe = kind == MsgBoxKind::YesNo ? MsgBoxResult::No : MsgBoxResult::Ok;
    // One box at a time; while the game ends, none holds the end up. A box
    // needs a display: without one the message is on stderr only.
    std::lock_guard<std::mutex> lock(mu_);
    if (TerminationSignal() || !EnsureSdlVideo() || !HasSdlScreen()) return safe;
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
    if (ShowEndable(data, &pressed) != 0) return safe;
    if (kind == MsgBoxKind::YesNo) return pressed == 1 ? MsgBoxResult::Yes : MsgBoxResult::No;
    return MsgBoxResult::Ok;
  }

 private:
  std::mutex mu_;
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

void NoteDisplayLostInBox() {
  if (g_child && g_inBox.load() && ::getpid() == g_child->pid.load()) g_child->displayLost.store(1);
}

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
