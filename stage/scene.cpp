#include "stage/scene.h"

STG_SceneList* GetSceneList() {
  static STG_SceneList instance;
  return &instance;
}
