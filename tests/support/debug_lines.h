// Records the debugger output lines of a test while it is in scope.
#pragma once
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/msgbox.h"

// Leaving scope sets the sink to null and does not bring back an earlier one, so two of these
// should not overlap.
class ScopedDebugLines final : public plat::DebugSink {
 public:
  ScopedDebugLines() { plat::SetDebugSink(this); }
  ~ScopedDebugLines() { plat::SetDebugSink(nullptr); }
  ScopedDebugLines(const ScopedDebugLines&) = delete;
  ScopedDebugLines& operator=(const ScopedDebugLines&) = delete;

  // The lock lets another thread write lines while the test reads them.
  void Write(std::string_view line) override {
    std::lock_guard<std::mutex> lock(mu_);
    lines_.emplace_back(line);
  }
  // Returns a copy, so the caller can walk it without the lock.
  std::vector<std::string> Lines() {
    std::lock_guard<std::mutex> lock(mu_);
    return lines_;
  }
  // Lines holding the text.
  int Count(std::string_view text) {
    // A line holding the text twice counts once. Lines() takes the lock itself, so it must not be
    // held here.
    int n = 0;
    for (const std::string& l : Lines()) n += l.find(text) != std::string::npos;
    return n;
  }
  void Clear() {
    std::lock_guard<std::mutex> lock(mu_);
    lines_.clear();
  }

 private:
  std::mutex mu_;
  std::vector<std::string> lines_;
};
