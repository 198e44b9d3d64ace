// Every layer of one Photoshop document as its own texture, with the
// layer's place in the canvas, size, opacity and name.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace gpu {
class Device;
class Texture;
}  // namespace gpu

struct ImageLayer {
  gpu::Texture* texture = nullptr;  // owned; none for an empty layer or a failed upload
  int32_t left = 0, top = 0;
  int32_t width = 0, height = 0;
  int32_t opacity = 0;
  char name[32] = {};
};

class DX9_CImageSet {
 public:
  DX9_CImageSet() = default;
  ~DX9_CImageSet() { Release(); }
  DX9_CImageSet(const DX9_CImageSet&) = delete;
  DX9_CImageSet& operator=(const DX9_CImageSet&) = delete;

  // False, leaving the set empty, when the document is refused.
  bool Create(gpu::Device* device, const uint8_t* data, size_t size);
  void Release();
  gpu::Texture* GetTexture(int32_t i) const;
  int32_t GetX(int32_t i) const;
  int32_t GetY(int32_t i) const;
  // First layer whose name equals `name` in its first 31 bytes, or -1.
  int32_t FindLayer(const char* name) const;
  const ImageLayer* GetLayer(int32_t i) const;
  int32_t Count() const { return m_Count; }

  gpu::Device* m_Device = nullptr;
  std::vector<ImageLayer> m_Layers;
  int32_t m_Count = 0;
  float m_ScaleX = 1.0f, m_ScaleY = 1.0f;
};
