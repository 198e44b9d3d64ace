// Placeholder of the DeviceHolder process singleton; its own work replaces it.
#pragma once

class DeviceHolder {
 public:
  DeviceHolder() = default;
};

DeviceHolder* GetDeviceHolder();
