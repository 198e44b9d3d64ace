// A temporary folder for file tests, removed with everything in it.
#pragma once
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/files.h"

namespace filetest {

class TempDir {
 public:
  TempDir() {
    std::string tmpl = "/tmp/bw_files_XXXXXX";
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back('\0');
    char* p = mkdtemp(buf.data());
    path_ = p ? p : "/tmp";
  }
  ~TempDir() { Remove(path_); }
  const std::string& path() const { return path_; }
  std::string operator/(const std::string& rel) const { return path_ + "/" + rel; }

  bool Write(const std::string& rel, const std::vector<uint8_t>& bytes) const {
    std::string full = path_ + "/" + rel;
    size_t slash = full.rfind('/');
    plat::CreateDirectories(full.substr(0, slash));
    return plat::WriteWholeFile(full, bytes.data(), bytes.size());
  }
  bool Write(const std::string& rel, const std::string& text) const {
    return Write(rel, std::vector<uint8_t>(text.begin(), text.end()));
  }

 private:
  static void Remove(const std::string& p) {
    std::vector<plat::DirEntry> list;
    if (plat::ListDirectory(p, list))
      for (const auto& e : list) {
        std::string c = p + "/" + e.name;
        if (e.isDirectory)
          Remove(c);
        else
          plat::RemoveFile(c);
      }
    ::rmdir(p.c_str());
  }
  std::string path_;
};

// UTF-8 text whatever the execution character set (file names on disk).
inline std::string U8(const char8_t* s) { return reinterpret_cast<const char*>(s); }
inline std::vector<uint8_t> Bytes(const std::string& s) { return {s.begin(), s.end()}; }

}  // namespace filetest
