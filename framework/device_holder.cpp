#include "framework/device_holder.h"

DeviceHolder* GetDeviceHolder() {
  static DeviceHolder instance;
  return &instance;
}
