#include "framework/device_holder.h"

#include "framework/error_box.h"
#include "platform/gpu.h"
#include "platform/msgbox.h"

DeviceHolder::DeviceHolder() = default;

DeviceHolder::~DeviceHolder() {
  if (m_Device) gpu::DestroyDevice(m_Device);
  m_Device = nullptr;
  m_Direct3D = false;
}

DeviceHolder* GetDeviceHolder() {
  static DeviceHolder instance;
  return &instance;
}

gpu::Device* DX9_CreateDevice(DeviceHolder* holder, gpu::PresentParams* pp) {
  gpu::Device* device = nullptr;
  // No window, no device: the focus window is required.
  if (holder && holder->m_Direct3D && pp && pp->window) {
    // HAL + hardware vertex processing, HAL + software, REF.
    for (int attempt = 0; attempt < 3 && !device; ++attempt) {
      device = gpu::CreateDevice(*pp, attempt);
    }
  }
  if (!device) {
    ErrorBox("Direct3Dデバイスの作成に失敗しました");
    return nullptr;
  }
  plat::TakeFailureCause();  // an attempt that failed before one that did not
  if (holder->m_Device) gpu::DestroyDevice(holder->m_Device);
  holder->m_Device = device;
  return device;
}
