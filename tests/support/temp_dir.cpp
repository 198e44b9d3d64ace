/*
 * Makes a uniquely named folder under /tmp, writes test files into it and deletes the whole tree
 * when the object goes. If the folder cannot be made, path_ stays empty: the destructor then
 * removes nothing and Write returns false.
 */
#include "support/temp_dir.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <sstream>

#include "platform/files.h"

namespace bwtest {
namespace {

void RemoveTree(const std::string& p) {
  struct stat st;
  // lstat looks at a link itself, so a link to a folder goes to unlink below and its target stays.
  if (lstat(p.c_str(), &st) != 0) return;
  if (!S_ISDIR(st.st_mode)) {
    unlink(p.c_str());
    return;
  }
  chmod(p.c_str(), st.st_mode | S_IRWXU);  // a test may have taken our rights away
  // Names are gathered first, so the handle is closed before descending and nothing is removed
  // during the listing.
  std::vector<std::string> names;
  if (DIR* d = opendir(p.c_str())) {
    while (dirent* e = readdir(d))
      if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) names.emplace_back(e->d_name);
    closedir(d);
  }
  for (const std::string& n : names) RemoveTree(p + "/" + n);
  rmdir(p.c_str());
}

}  // namespace

TempDir::TempDir(const std::string& prefix) {
  std::string tmpl = "/tmp/" + prefix + "_XXXXXX";
  std::vector<char> buf(tmpl.begin(), tmpl.end());
  buf.push_back('\0');
  if (const char* p = mkdtemp(buf.data()))
    path_ = p;
  else
    ADD_FAILURE() << "no temporary folder: " << std::strerror(errno);
}

TempDir::~TempDir() {
  if (!path_.empty()) RemoveTree(path_);
}

bool TempDir::Write(const std::string& rel, const std::vector<uint8_t>& bytes) const {
  if (path_.empty()) return false;
  const std::string full = path_ + "/" + rel;
  // For a rel without a slash this is the temporary folder itself.
  plat::CreateDirectories(full.substr(0, full.rfind('/')));
  return plat::WriteWholeFile(full, bytes.data(), bytes.size());
}

bool TempDir::Write(const std::string& rel, const std::string& text) const {
  return Write(rel, std::vector<uint8_t>(text.begin(), text.end()));
}

std::string ReadText(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

}  // namespace bwtest
