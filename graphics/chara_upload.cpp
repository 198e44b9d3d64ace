#include "graphics/chara.h"

void DX9_CLurTex::ReleaseTexture() { Texture = nullptr; }

int32_t DX9_CLurTex::UploadStep() { return 6; }
int32_t DX9_CModel::UploadVertexStep() { return 6; }
