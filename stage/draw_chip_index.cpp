#include "stage/draw_chip_index.h"

#include "stage/chip.h"

namespace {
constexpr uint32_t kNone = 0xFFFFFFFFu;
}

const std::vector<DrawChipIndex::Group>& DrawChipIndex::Groups(const std::vector<Chip*>& list) {
  if (!built_ || builtData_ != list.data() || builtSize_ != list.size()) Build(list);
  return groups_;
}

void DrawChipIndex::Build(const std::vector<Chip*>& list) {
  groups_.clear();
  slotGroup_.clear();
  groupOf_.assign(list.size(), kNone);
  // Group ids by first appearance; runs of one chara (a volley) skip the map.
  DX9_CChara* const* lastSlot = nullptr;
  uint32_t lastGroup = kNone;
  for (size_t i = 0; i < list.size(); ++i) {
    const Chip* c = list[i];
    // A chip without a slot never has a chara.
    if (!c || !c->CharaSlot) continue;
    if (c->CharaSlot != lastSlot) {
      auto [it, added] = slotGroup_.try_emplace(c->CharaSlot, uint32_t(groups_.size()));
      if (added) groups_.push_back({c->CharaSlot, 0, 0});
      lastSlot = c->CharaSlot;
      lastGroup = it->second;
    }
    groupOf_[i] = lastGroup;
    ++groups_[lastGroup].End;  // a count until the offsets below
  }
  uint32_t at = 0;
  for (Group& g : groups_) {
    const uint32_t n = g.End;
    g.Begin = g.End = at;
    at += n;
  }
  entries_.resize(at);
  for (size_t i = 0; i < list.size(); ++i) {
    if (groupOf_[i] == kNone) continue;
    Group& g = groups_[groupOf_[i]];
    entries_[g.End++] = {list[i], uint32_t(i)};
  }
  built_ = true;
  builtData_ = list.data();
  builtSize_ = list.size();
}
