// Placeholder of the EffectHolder process singleton; its own work replaces it.
#pragma once

class EffectHandles {
 public:
  // Placeholder: filled in by the chara drawing work.
};

class EffectHolder {
 public:
  EffectHolder() = default;
};

EffectHolder* GetEffectHolder();
