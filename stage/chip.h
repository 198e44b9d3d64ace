// Placeholder of the chip record; the actor-runtime work replaces it.
#pragma once

class Chip {
 public:
  Chip() = default;
};
