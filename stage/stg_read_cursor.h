// Read cursor of the stage file: every read is bounded by the end of the
// data and stays failed once one has failed.
#pragma once
#include <atomic>
#include <cstdint>
#include <string>

#include "framework/bounded_reader.h"
#include "platform/math.h"

class StgReadCursor {
 public:
  StgReadCursor(const uint8_t* data, size_t size) : r_(data, size) {}
  // Once *stop is set, every read fails: a parse that is no longer wanted
  // ends at its next read.
  void SetStop(const std::atomic<bool>* stop) { stop_ = stop; }

  // The on-disk string; a NUL byte ends its value, the position still moves
  // past every counted byte.
  bool ReadString(std::string& out) {
    if (Stopped() || !r_.ReadString16(out)) return false;
    size_t nul = out.find('\0');
    if (nul != std::string::npos) out.resize(nul);
    return true;
  }
  bool ReadI32(int32_t& v) { return !Stopped() && r_.ReadI32(v); }
  bool ReadU32(uint32_t& v) { return !Stopped() && r_.ReadU32(v); }
  bool ReadF32(float& v) { return !Stopped() && r_.ReadF32(v); }
  bool ReadFlag(bool& v) {
    uint32_t u;
    if (!ReadU32(u)) return false;
    v = u != 0;
    return true;
  }
  // A count: zero or less means none. False when count entries of at least
  // minBytes each cannot fit in what remains.
  bool ReadCount(int32_t& count, size_t minBytes) {
    if (!ReadI32(count)) return false;
    if (count < 0) count = 0;
    return r_.CheckCount(uint32_t(count), minBytes);
  }
  bool ReadVec3(plat::Vec3& v) { return ReadF32(v.x) && ReadF32(v.y) && ReadF32(v.z); }
  bool ReadQuat(plat::Quat& q) { return ReadF32(q.x) && ReadF32(q.y) && ReadF32(q.z) && ReadF32(q.w); }
  bool ReadMatrix(plat::Matrix& m) {
    for (int r = 0; r < 4; ++r)
      for (int c = 0; c < 4; ++c)
        if (!ReadF32(m.m[r][c])) return false;
    return true;
  }
  bool Skip(size_t n) { return !Stopped() && r_.Skip(n); }

  size_t Pos() const { return r_.Pos(); }
  size_t Remaining() const { return r_.Remaining(); }
  bool Failed() const { return r_.Failed(); }

 private:
  bool Stopped() const { return stop_ && stop_->load(std::memory_order_relaxed); }
  BoundedReader r_;
  const std::atomic<bool>* stop_ = nullptr;
};
