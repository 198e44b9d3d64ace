// The upload of one model at a time: its texture entries into textures and
// its mesh parts into vertex buffers of 80-byte skinned vertices.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "graphics/chara.h"

namespace gpu {
class Device;
struct VertexElement;
}  // namespace gpu

// Vertex: uv (0), zero (8), four weights (16), four palette slots as f32
// (32), normal (48), zero (60), position (64), zero (76).
constexpr uint32_t kCharaVertexSize = 80;

// State 0 with the device and model, before the first UploadStep /
// UploadVertexStep.
void SetupTextureUpload(gpu::Device* device, DX9_CModel* model);
void SetupVertexUpload(gpu::Device* device, DX9_CModel* model);
// Drops the upload states when their model goes away.
void ForgetUploadModel(const DX9_CModel* model);

// The uploaded texture of the model being loaded named so; "0107" when the
// model has no such entry, null without a message for an empty name.
gpu::Texture* GetModelTexture(const std::string& name);

// Pixels R, G, B, A -> rows of pitch bytes of B, G, R, A.
void CopyTexturePixels(const DX9_CLurTex& t, uint8_t* dst, int32_t pitch);
// One part's vertices into size bytes (TriangleCount x 240); true when every
// vertex written has its weights after the first at 0 (it follows one bone).
// Fills *bound (when given) with where the vertices written can be.
bool FillPartVertices(const DX9_CMesh& mesh, const DX9_CMeshPart& part, uint8_t* out, uint32_t size,
                      PartBound* bound = nullptr);

// The declaration of that vertex, for DX9_CCharaMgr::CreateVertexDecl.
const std::vector<gpu::VertexElement>& CharaVertexElements();
