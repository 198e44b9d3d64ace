// A cursor over bytes in memory that fails on any read past the end. Every
// file parser reads through one. Once a read fails the reader stays failed,
// so a parser may check Failed() once after a group of reads.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

class BoundedReader {
 public:
  BoundedReader() = default;
  BoundedReader(const void* data, size_t size)
      : data_(static_cast<const uint8_t*>(data)), size_(data ? size : 0) {}
  explicit BoundedReader(const std::vector<uint8_t>& v) : BoundedReader(v.data(), v.size()) {}

  size_t Pos() const { return pos_; }
  size_t Size() const { return size_; }
  size_t Remaining() const { return size_ - pos_; }
  bool Failed() const { return failed_; }
  bool AtEnd() const { return pos_ == size_; }
  const uint8_t* Data() const { return data_; }

  // Pointer to the next n bytes without moving, or null (and failed).
  const uint8_t* Peek(size_t n) {
    if (failed_ || n > Remaining()) return Fail();
    return data_ + pos_;
  }
  bool Skip(size_t n) {
    if (!Peek(n)) return false;
    pos_ += n;
    return true;
  }
  bool Seek(size_t pos) {
    if (failed_ || pos > size_) return Fail() != nullptr;
    pos_ = pos;
    return true;
  }
  bool ReadBytes(void* out, size_t n) {
    const uint8_t* p = Peek(n);
    if (!p) return false;
    if (n) std::memcpy(out, p, n);
    pos_ += n;
    return true;
  }
  bool ReadU8(uint8_t& v) { return ReadLE(v); }
  bool ReadI8(int8_t& v) { return ReadLE(v); }
  bool ReadU16(uint16_t& v) { return ReadLE(v); }
  bool ReadI16(int16_t& v) { return ReadLE(v); }
  bool ReadU32(uint32_t& v) { return ReadLE(v); }
  bool ReadI32(int32_t& v) { return ReadLE(v); }
  bool ReadU64(uint64_t& v) { return ReadLE(v); }
  bool ReadF32(float& v) {
    uint32_t bits;
    if (!ReadU32(bits)) return false;
    std::memcpy(&v, &bits, 4);
    return true;
  }
  // Big-endian forms (Photoshop files).
  bool ReadU16BE(uint16_t& v) {
    const uint8_t* p = Peek(2);
    if (!p) return false;
    v = uint16_t(p[0] << 8 | p[1]);
    pos_ += 2;
    return true;
  }
  bool ReadU32BE(uint32_t& v) {
    const uint8_t* p = Peek(4);
    if (!p) return false;
    v = uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
    pos_ += 4;
    return true;
  }
  bool ReadI16BE(int16_t& v) {
    uint16_t u;
    if (!ReadU16BE(u)) return false;
    v = static_cast<int16_t>(u);
    return true;
  }
  bool ReadI32BE(int32_t& v) {
    uint32_t u;
    if (!ReadU32BE(u)) return false;
    v = static_cast<int32_t>(u);
    return true;
  }
  // The on-disk string: u16 little-endian length, then the bytes.
  bool ReadString16(std::string& out) {
    uint16_t len;
    if (!ReadU16(len)) return false;
    const uint8_t* p = Peek(len);
    if (!p) return false;
    out.assign(reinterpret_cast<const char*>(p), len);
    pos_ += len;
    return true;
  }
  // True when count elements of at least minBytes each can still be read;
  // call before sizing any container from a file value.
  bool CheckCount(uint64_t count, size_t minBytes) {
    if (failed_) return false;
    if (minBytes == 0) minBytes = 1;
    if (count > Remaining() / minBytes) {
      Fail();
      return false;
    }
    return true;
  }
  // Marks the reader failed (for format errors found by the parser).
  const uint8_t* Fail() {
    failed_ = true;
    return nullptr;
  }

 private:
  template <typename T>
  bool ReadLE(T& v) {
    const uint8_t* p = Peek(sizeof(T));
    if (!p) return false;
    uint64_t u = 0;
    for (size_t i = 0; i < sizeof(T); ++i) u |= uint64_t(p[i]) << (8 * i);
    std::memcpy(&v, &u, sizeof(T));  // little-endian host
    pos_ += sizeof(T);
    return true;
  }

  const uint8_t* data_ = nullptr;
  size_t size_ = 0;
  size_t pos_ = 0;
  bool failed_ = false;
};
