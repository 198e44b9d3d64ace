// The frame's draw list grouped by chara slot, for the nearest-chip queries
// the chips make from their actions.
#pragma once
#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

class Chip;
class DX9_CChara;

// Open only while Scene_Update runs the chips: the draw list does not change
// then, and a chip's slot is fixed when it is made, so the groups hold for
// the whole pass. What a slot holds and where a chip is are read by the
// caller at each query, as the plain scan reads them.
class DrawChipIndex {
 public:
  struct Entry {
    Chip* C;
    uint32_t Pos;  // index in the draw list
  };
  // One chara slot's chips, in draw-list order.
  struct Group {
    DX9_CChara* const* Slot;
    uint32_t Begin, End;  // into Entries()
  };

  // Opening or closing forgets the groups; the next query rebuilds them.
  void Open() {
    open_ = true;
    built_ = false;
  }
  void Close() {
    open_ = false;
    built_ = false;
  }
  bool IsOpen() const { return open_; }

  // The groups of list, built on the first call after Open (or after the
  // list changed its buffer or length). Only while open.
  const std::vector<Group>& Groups(const std::vector<Chip*>& list);
  const Entry* Entries() const { return entries_.data(); }

 private:
  void Build(const std::vector<Chip*>& list);

  bool open_ = false;
  bool built_ = false;
  // The list the groups came from; a different buffer or length rebuilds.
  const Chip* const* builtData_ = nullptr;
  std::size_t builtSize_ = 0;
  std::vector<Group> groups_;
  std::vector<Entry> entries_;
  std::vector<uint32_t> groupOf_;  // per list entry; kNone for no slot
  std::unordered_map<DX9_CChara* const*, uint32_t> slotGroup_;
};

// Opens the index for a scope and closes it on leaving, however it is left.
class DrawChipIndexScope {
 public:
  explicit DrawChipIndexScope(DrawChipIndex& index) : index_(index) { index_.Open(); }
  ~DrawChipIndexScope() { index_.Close(); }
  DrawChipIndexScope(const DrawChipIndexScope&) = delete;
  DrawChipIndexScope& operator=(const DrawChipIndexScope&) = delete;

 private:
  DrawChipIndex& index_;
};
