// Writers of "QOB03" model files and "@QMO000" motion files. Every count can
// be written apart from the data behind it, so tests can make files whose
// counts lie; the generator at the end makes a few small skinned models.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "graphics/chara.h"

namespace tools {

struct ModelTextureSpec {
  std::string name, path;
  uint32_t width = 0, height = 0, bytesPerPixel = 4;
  std::vector<uint8_t> pixels;  // written as they are (R, G, B, A)
};

struct ModelPartSpec {
  std::vector<int32_t> palette;
  int32_t materialIndex = 0;
  int32_t firstFace = 0, lastFace = -1;
  uint32_t triangleCount = 0;
  std::optional<int32_t> paletteCount;
};

struct ModelMeshSpec {
  std::string name = "mesh";
  plat::Matrix matrix;
  std::vector<plat::Vec3> positions;
  std::vector<std::vector<SkinWeight>> skins;
  std::vector<plat::Vec3> normals;
  std::vector<plat::Vec2> texCoords;
  std::vector<MeshFace> faces;
  std::vector<ModelPartSpec> parts;
  std::optional<uint32_t> positionCount, normalCount, texCoordCount, faceCount;
  std::optional<int32_t> skinCount, partCount;
};

struct ModelSpec {
  std::string magic = "QOB03";
  std::string unused = "conv";
  uint32_t loadMark = 1;
  float boundMin[3] = {-1, -1, -1}, boundMax[3] = {1, 1, 1};
  std::vector<DX9_CBone> bones;
  std::vector<ModelTextureSpec> textures;
  std::vector<DX9_CMaterial> materials;  // written by Type
  std::vector<ModelMeshSpec> meshes;
  std::vector<DX9_CAttachPoint> attachPoints;
  std::optional<int32_t> boneCount, textureCount, materialCount, meshCount, attachCount;
};

std::vector<uint8_t> WriteModel(const ModelSpec& desc);

struct MotionSpec {
  std::string magic = "@QMO000";
  std::string unused = "conv";
  std::vector<std::string> boneNames;
  std::vector<std::vector<plat::Matrix>> frames;
  std::optional<int32_t> boneCount, frameCount;
  // Per frame, when set: the matrix count written for it.
  std::vector<std::optional<int32_t>> matrixCounts;
};

std::vector<uint8_t> WriteMotion(const MotionSpec& desc);

// Material helpers.
DX9_CMaterial LambertMaterial(const std::string& name, const std::string& texture, float r, float g,
                              float b, float a, float tint = 1.0f);
DX9_CMaterial ToonMaterial(const std::string& name, const std::string& texture, const std::string& toon,
                           const std::string& shadow = "ShadowOn");

// Demo models: "ship", "enemy", "shot", "explosion". Boxes along a chain of
// bones, each box skinned to its bone, toon and lambert materials, a toon
// ramp texture and a colour texture. Unknown kinds give the ship.
ModelSpec MakeDemoModel(const std::string& kind);
// A motion for a demo model's bones: frames of the bones swinging about Z
// (frame 0 is the rest pose).
MotionSpec MakeDemoMotion(const std::string& kind, int frames = 8);
std::vector<std::string> DemoModelKinds();

}  // namespace tools
