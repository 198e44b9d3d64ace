// Placeholder of the ActClassList process singleton; its own work replaces it.
#pragma once

class ActClassList {
 public:
  ActClassList() = default;
};

ActClassList* GetActClassList();
