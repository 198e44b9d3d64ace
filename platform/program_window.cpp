#include "platform/program_window.h"

#include <fcntl.h>
#include <poll.h>
#include <xcb/xcb.h>
#include <xcb/xcbext.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>

#include "platform/clock.h"
#include "platform/x_display.h"

namespace plat {
namespace {

// xcb rather than Xlib: every reply is polled for, so a server that stops
// answering mid-way cannot hold the wait past its time.
class Watch {
 public:
  Watch(xcb_connection_t* c, int pid) : c_(c), pid_(uint32_t(pid)) {}

  // The root's new children from now on, and those it has already (and
  // theirs: a window manager's frames hold the programs' windows).
  bool Start(int screenNumber) {
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c_));
    for (int i = 0; i < screenNumber && it.rem; ++i) xcb_screen_next(&it);
    if (!it.rem) return false;
    root_ = it.data->root;
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(c_, root_, XCB_CW_EVENT_MASK, &mask);
    const char name[] = "_NET_WM_PID";
    atomCookie_ = xcb_intern_atom(c_, 0, sizeof name - 1, name).sequence;
    pending_.push_back({xcb_query_tree(c_, root_).sequence, Ask::Tree, root_, 0});
    return true;
  }

  // Takes what has come; true once a window of the program is known.
  bool Take() {
    // Nothing can be asked before the atom is known: the events wait in the
    // connection's queue until then (its reply comes before the tree's).
    if (atom_ == XCB_NONE) {
      void* reply = nullptr;
      xcb_generic_error_t* error = nullptr;
      if (!xcb_poll_for_reply(c_, atomCookie_, &reply, &error)) return false;
      atom_ = reply ? static_cast<xcb_intern_atom_reply_t*>(reply)->atom : XCB_NONE;
      std::free(reply);
      std::free(error);
      if (atom_ == XCB_NONE) return false;
    }
    while (xcb_generic_event_t* e = xcb_poll_for_event(c_)) {
      const uint8_t type = e->response_type & 0x7f;
      if (type == XCB_CREATE_NOTIFY) {
        const auto* n = reinterpret_cast<xcb_create_notify_event_t*>(e);
        // Its pid may be set after the creation: the change is watched first.
        const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_change_window_attributes(c_, n->window, XCB_CW_EVENT_MASK, &mask);
        AskPid(n->window);
      } else if (type == XCB_PROPERTY_NOTIFY) {
        const auto* n = reinterpret_cast<xcb_property_notify_event_t*>(e);
        if (n->atom == atom_) AskPid(n->window);
      }
      std::free(e);  // errors too: a window that went before it was asked about
    }
    // Replies come in the order of the requests: the oldest first.
    while (!pending_.empty()) {
      void* reply = nullptr;
      xcb_generic_error_t* error = nullptr;
      if (!xcb_poll_for_reply(c_, pending_.front().sequence, &reply, &error)) break;
      const Pending p = pending_.front();
      pending_.pop_front();
      std::free(error);
      if (!reply) continue;
      if (p.ask == Ask::Tree) {
        auto* tree = static_cast<xcb_query_tree_reply_t*>(reply);
        const xcb_window_t* children = xcb_query_tree_children(tree);
        const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
        for (int k = 0; k < xcb_query_tree_children_length(tree); ++k) {
          xcb_change_window_attributes(c_, children[k], XCB_CW_EVENT_MASK, &mask);
          AskPid(children[k]);
          if (p.depth == 0) pending_.push_back({xcb_query_tree(c_, children[k]).sequence, Ask::Tree, children[k], 1});
        }
      } else {
        auto* prop = static_cast<xcb_get_property_reply_t*>(reply);
        if (prop->format == 32 && xcb_get_property_value_length(prop) >= 4) {
          uint32_t value = 0;
          std::memcpy(&value, xcb_get_property_value(prop), 4);
          if (value == pid_) found_ = true;
        }
      }
      std::free(reply);
    }
    return found_;
  }

 private:
  enum class Ask { Tree, Pid };
  struct Pending {
    unsigned sequence;
    Ask ask;
    xcb_window_t window;
    int depth;
  };

  void AskPid(xcb_window_t w) {
    pending_.push_back({xcb_get_property(c_, 0, w, atom_, XCB_ATOM_CARDINAL, 0, 1).sequence, Ask::Pid, w, 0});
  }

  xcb_connection_t* c_;
  uint32_t pid_;
  xcb_window_t root_ = XCB_NONE;
  unsigned atomCookie_ = 0;
  xcb_atom_t atom_ = XCB_NONE;
  std::deque<Pending> pending_;
  bool found_ = false;
};

}  // namespace

ProgramWindow AwaitProgramWindow(int pid, const std::function<bool()>& stop, int timeoutMs) {
  const int64_t deadline = RealTimeMs() + timeoutMs;
  const char* display = std::getenv("DISPLAY");
  if (!display || !*display) return ProgramWindow::NoDisplay;
  // xcb's connect, like Xlib's, waits for ever on a server that never answers.
  const XAnswer answer = ProbeXDisplay(display, std::max(0, timeoutMs));
  if (answer == XAnswer::Silent || answer == XAnswer::NoServer) return ProgramWindow::NoDisplay;
  int screen = 0;
  xcb_connection_t* c = xcb_connect(display, &screen);
  ProgramWindow result = ProgramWindow::NoDisplay;
  if (!xcb_connection_has_error(c)) {
    const int fd = xcb_get_file_descriptor(c);
    ::fcntl(fd, F_SETFD, ::fcntl(fd, F_GETFD) | FD_CLOEXEC);
    Watch watch(c, pid);
    if (watch.Start(screen)) {
      for (;;) {
        // A few small requests: they fit in the socket's buffer, so the
        // flush does not wait on the server.
        if (xcb_flush(c) <= 0 || xcb_connection_has_error(c)) break;
        if (watch.Take()) {
          result = ProgramWindow::Appeared;
          break;
        }
        if (xcb_connection_has_error(c)) break;
        if (stop()) {
          result = ProgramWindow::Stopped;
          break;
        }
        const int64_t left = deadline - RealTimeMs();
        if (left <= 0) {
          result = ProgramWindow::TimedOut;
          break;
        }
        pollfd p{fd, POLLIN, 0};
        ::poll(&p, 1, int(std::min<int64_t>(left, 10)));
      }
    }
  }
  xcb_disconnect(c);
  return result;
}

}  // namespace plat
