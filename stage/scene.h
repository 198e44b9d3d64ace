// Placeholder of the STG_SceneList process singleton; its own work replaces it.
#pragma once

class STG_SceneList {
 public:
  STG_SceneList() = default;
};

STG_SceneList* GetSceneList();
