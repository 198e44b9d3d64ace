// Owner of the device: made by DX9_CreateDevice at start-up, released at
// exit (device first, then the Direct3D object). Every other holder of the
// device only borrows it.
#pragma once

namespace gpu {
class Device;
struct PresentParams;
}  // namespace gpu

class DeviceHolder {
 public:
  DeviceHolder();
  ~DeviceHolder();
  DeviceHolder(const DeviceHolder&) = delete;
  DeviceHolder& operator=(const DeviceHolder&) = delete;

  // The Direct3D object's stand-in: false when device creation cannot even
  // be attempted (tests clear it).
  bool m_Direct3D = true;
  gpu::Device* m_Device = nullptr;
};

DeviceHolder* GetDeviceHolder();

// Three attempts on the window of pp: the accelerated GL context, then one
// without that requirement (llvmpipe), then the reference device (which
// does not exist here). The device is also stored in the holder. Null, with
// the error box, when all fail.
gpu::Device* DX9_CreateDevice(DeviceHolder* holder, gpu::PresentParams* pp);
