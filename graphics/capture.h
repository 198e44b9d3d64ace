// Placeholder of the screenshot holder; its own work replaces it.
#pragma once

namespace gpu {
class Device;
}

struct ScreenShotHolder {
  gpu::Device* device = nullptr;
};
