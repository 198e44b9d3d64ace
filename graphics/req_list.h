// A per-frame request list of fixed capacity. Every writer appends through
// Append, which drops what does not fit.
#pragma once
#include <cstddef>
#include <cstdint>

template <typename T, int32_t N>
class ReqList {
 public:
  // Null when the list is full (the request is dropped).
  T* Append() {
    if (count_ >= N) {
      ++dropped_;
      return nullptr;
    }
    items_[count_] = T{};
    return &items_[count_++];
  }
  bool Append(const T& v) {
    T* slot = Append();
    if (!slot) return false;
    *slot = v;
    return true;
  }
  void Clear() { count_ = 0; }
  int32_t Count() const { return count_; }
  static constexpr int32_t Capacity() { return N; }
  uint32_t Dropped() const { return dropped_; }
  T& operator[](int32_t i) { return items_[i]; }
  const T& operator[](int32_t i) const { return items_[i]; }

 private:
  T items_[N];
  int32_t count_ = 0;
  uint32_t dropped_ = 0;
};
