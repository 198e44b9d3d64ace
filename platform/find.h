// FindFirstFile/FindNextFile's role: the entries of a folder with
// Windows-like attribute bits, sorted by name.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace plat {

constexpr uint32_t kFileAttrReadOnly = 0x01;
constexpr uint32_t kFileAttrHidden = 0x02;
constexpr uint32_t kFileAttrDirectory = 0x10;
constexpr uint32_t kFileAttrArchive = 0x20;

struct FindEntry {
  std::string nameCp932;
  uint32_t attributes = 0;  // hidden: a name starting with '.'; read-only: owner cannot write
};

// folder: CP932, '\' or '/' separators, relative to the current folder or
// absolute; matched case-insensitively per component when the exact
// spelling does not exist. Includes "." and ".." first, as a search does.
// False when the folder cannot be searched.
bool FindFiles(std::string_view folderCp932, std::vector<FindEntry>* out);

}  // namespace plat
