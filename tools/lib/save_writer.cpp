/*
 * Serialises settings and scores to little-endian byte images: a length-prefixed magic, then
 * either the raw settings record or a list of names and four lists of numbers, each with its
 * count. The cut to truncateTo comes last, so it can fall anywhere, even inside the magic.
 */
#include "tools/lib/save_writer.h"

#include <cstring>

namespace tools {

namespace {

void U16(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(uint8_t(v));
  out.push_back(uint8_t(v >> 8));
}
void U32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}
void Magic(std::vector<uint8_t>& out, const std::string& m) {
  U16(out, uint32_t(m.size()));
  out.insert(out.end(), m.begin(), m.end());
}
void Cut(std::vector<uint8_t>& out, size_t n) {
  if (n < out.size()) out.resize(n);
}

}  // namespace

std::vector<uint8_t> WriteSettingFileBytes(const SettingData& data, const SaveFileOptions& o) {
  std::vector<uint8_t> out;
  Magic(out, o.magic);
  // The record is 128 little-endian words; this host is little-endian.
  const uint8_t* p = reinterpret_cast<const uint8_t*>(&data);
  out.insert(out.end(), p, p + sizeof data);
  Cut(out, o.truncateTo);
  return out;
}

std::vector<uint8_t> WriteScoreFileBytes(const ScoreData& data, const SaveFileOptions& o) {
  std::vector<uint8_t> out;
  Magic(out, o.magic);
  U32(out, o.listCount[0]);
  for (uint32_t i = 0; i < o.listCount[0]; ++i) {
    // The file gets as many entries as its count says, but the data is read only up to index 31.
    std::string name = i < 32 ? data.Name[i] : std::string();
    U16(out, uint32_t(name.size()));
    // The key is added modulo 256 and the length stays plain: with a key of 3, FE is stored as 01.
    for (char c : name) out.push_back(uint8_t(uint8_t(c) + o.nameKey));
  }
  const int32_t* lists[4] = {data.Score, data.Stage, data.Extra, data.Spare};
  for (int l = 0; l < 4; ++l) {
    U32(out, o.listCount[l + 1]);
    for (uint32_t i = 0; i < o.listCount[l + 1]; ++i) U32(out, i < 32 ? uint32_t(lists[l][i]) : 0);
  }
  Cut(out, o.truncateTo);
  return out;
}

}  // namespace tools
