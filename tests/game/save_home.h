// Save-data tests run with HOME in a temporary folder, so the save folder
// is theirs.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "game/save_data.h"
#include "platform/files.h"
#include "tests/framework/file_test_util.h"

// A settings record whose every field holds a value of its own and none its
// default, so that two fields mixed up anywhere show; full screen and the
// letterbox as the game writes them (0 or 1). The reserved words are 0.
inline SettingData DistinctSettings() {
  SettingData d{};
  d.fullScreen = 1;
  d.aspectAdjust = 0;
  d.simpleBackground = 7;
  d.screenSizeIndex = 3;
  d.difficulty = 2;
  for (int i = 0; i < 6; ++i) d.padButton[i] = 16 << i;  // buttons 5 to 10
  d.masterVolume = 0.25f;
  d.seVolume = 0.5f;
  d.bgmVolume = 0.75f;
  return d;
}

// Its "setting.dat", byte by byte.
inline std::vector<uint8_t> DistinctSettingsFile() {
  std::vector<uint8_t> v(518, 0);
  const uint8_t head[] = {4, 0, 'B', 'W', 'I', '5'};
  std::copy(head, head + 6, v.begin());
  auto put = [&v](size_t at, uint32_t w) {
    for (int i = 0; i < 4; ++i) v[6 + at + size_t(i)] = uint8_t(w >> (8 * i));
  };
  put(0, 1);
  put(4, 0);
  put(8, 7);
  put(12, 3);
  put(16, 2);
  for (int i = 0; i < 6; ++i) put(40 + 4 * size_t(i), 16u << i);
  put(256, 0x3E800000u);  // 0.25f
  put(260, 0x3F000000u);  // 0.5f
  put(264, 0x3F400000u);  // 0.75f
  return v;
}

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

