#include "game/setting_table.h"

SettingTable* GetSettingTable() {
  static SettingTable instance;
  return &instance;
}
