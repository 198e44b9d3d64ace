// Placeholder of the InputMgr process singleton; its own work replaces it.
#pragma once

class KeyInput {
 public:
  // Placeholder: filled in by the input work.
};

class InputMgr {
 public:
  InputMgr() = default;
};

InputMgr* GetInputMgr();
