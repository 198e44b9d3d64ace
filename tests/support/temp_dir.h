// A fresh folder under /tmp for one test, removed with everything in it at
// the end (files a test made unreadable, fifos and symbolic links included;
// links are removed, never followed).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace bwtest {

class TempDir {
 public:
  // A failure to make the folder fails the test; path() is then empty.
  explicit TempDir(const std::string& prefix = "bw_test");
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  std::string operator/(const std::string& rel) const { return path_ + "/" + rel; }

  // rel with '/' separators; missing folders are made.
  bool Write(const std::string& rel, const std::vector<uint8_t>& bytes) const;
  bool Write(const std::string& rel, const std::string& text) const;

 private:
  std::string path_;
};

// A whole file's bytes; "" when it cannot be read.
std::string ReadText(const std::string& path);

}  // namespace bwtest
