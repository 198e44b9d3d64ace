/*
 * Turns a CP932 folder name into a real UTF-8 path, lists it, and hands back each entry in CP932
 * with attribute bits derived from stat.
 */
#include "platform/find.h"

#include <sys/stat.h>

#include <algorithm>

#include "platform/files.h"
#include "platform/text.h"

namespace plat {
namespace {

uint32_t AttributesOf(const std::string& path, const std::string& name) {
  struct stat st;
  // An entry that cannot be examined, such as a dangling symbolic link, gets 0 and still stays in
  // the listing.
  if (::stat(path.c_str(), &st) != 0) return 0;
  uint32_t a = S_ISDIR(st.st_mode) ? kFileAttrDirectory : kFileAttrArchive;
  if (!(st.st_mode & S_IWUSR)) a |= kFileAttrReadOnly;
  if (!name.empty() && name[0] == '.' && name != "." && name != "..") a |= kFileAttrHidden;
  return a;
}

// The folder's real path, matching components case-insensitively.
bool ResolveFolder(const std::string& utf8, std::string* out) {
  const bool absolute = !utf8.empty() && utf8[0] == '/';
  // MatchPathNoCase wants a base and a relative part, so "/Data/x" becomes base "/" with "Data/x".
  std::string found = MatchPathNoCase(absolute ? "/" : ".", absolute ? utf8.substr(1) : utf8, true);
  if (found.empty()) return false;
  *out = found;
  return true;
}

}  // namespace

bool FindFiles(std::string_view folderCp932, std::vector<FindEntry>* out) {
  std::string utf8 = Cp932ToUtf8(folderCp932);
  std::replace(utf8.begin(), utf8.end(), '\\', '/');
  std::string folder;
  if (!ResolveFolder(utf8, &folder)) return false;
  std::vector<DirEntry> entries;
  if (!ListDirectory(folder, entries)) return false;
  // Cleared only after both lookups succeed, so a false return leaves the caller's old list
  // intact.
  out->clear();
  out->push_back({".", kFileAttrDirectory});
  out->push_back({"..", kFileAttrDirectory});
  for (const DirEntry& e : entries) {
    out->push_back({Utf8ToCp932(e.name), AttributesOf(folder + "/" + e.name, e.name)});
  }
  return true;
}

}  // namespace plat
