// Placeholder of the SettingTable process singleton; its own work replaces it.
#pragma once

class SettingTable {
 public:
  SettingTable() = default;
};

SettingTable* GetSettingTable();
