/*
 * Applies a scene's stored set-up to a camera, leaving the projection to the caller.
 */
#include "graphics/camera.h"
#include "stage/scene.h"

void STG_Scene::ApplyCamera(DX9_CCamera* camera) const {
  if (!camera) return;
  camera->m_Rot = CameraRotation;
  camera->UpdateView();
  camera->m_Pos = CameraPosition;
  camera->UpdateView();
  camera->m_Eye = EyeOffset;
  camera->UpdateView();
}
