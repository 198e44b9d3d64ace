// Save-data tests run with HOME in a temporary folder, so the save folder
// is theirs.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/files.h"
#include "tests/framework/file_test_util.h"

class SaveDataTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Keep("HOME", oldHome_);
    Keep("XDG_CONFIG_HOME", oldConfig_);
    setenv("HOME", home_.path().c_str(), 1);
    unsetenv("XDG_CONFIG_HOME");
    // A home as a desktop has it: the save folder goes into its documents.
    ASSERT_TRUE(plat::MakeDirectory(home_ / "Documents"));
  }
  void TearDown() override {
    Restore("HOME", oldHome_);
    Restore("XDG_CONFIG_HOME", oldConfig_);
  }
  std::string Folder() const { return home_ / ("Documents/" + filetest::U8(u8"ブラス・レン")); }
  void Put(const std::string& file, const std::vector<uint8_t>& bytes) {
    ASSERT_TRUE(plat::CreateDirectories(Folder()));
    ASSERT_TRUE(plat::WriteWholeFile(Folder() + "/" + file, bytes.data(), bytes.size()));
  }
  std::vector<uint8_t> Get(const std::string& file) {
    std::vector<uint8_t> v;
    plat::ReadWholeFile(Folder() + "/" + file, v);
    return v;
  }
  filetest::TempDir home_;

 private:
  struct Saved {
    bool had = false;
    std::string value;
  };
  static void Keep(const char* name, Saved& s) {
    const char* v = std::getenv(name);
    s.had = v != nullptr;
    if (v) s.value = v;
  }
  static void Restore(const char* name, const Saved& s) {
    if (s.had)
      setenv(name, s.value.c_str(), 1);
    else
      unsetenv(name);
  }
  Saved oldHome_, oldConfig_;
};

