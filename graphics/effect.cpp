#include "graphics/effect.h"

EffectHolder* GetEffectHolder() {
  static EffectHolder instance;
  return &instance;
}
