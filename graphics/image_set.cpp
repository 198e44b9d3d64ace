/*
 * Decodes a PSD image held in memory layer by layer, uploads each layer to its own texture and
 * answers lookups by index. Create builds a local list and moves it into the set once the last
 * layer has decoded, so a set is either complete or empty. The lookups go through GetLayer, whose
 * range check gives null or 0 for a bad index.
 */
#include "graphics/image_set.h"

#include <cstring>

#include "framework/error_box.h"
#include "graphics/psd.h"
#include "platform/gpu_texture.h"

namespace {

// Staging copy of the layer into the top-left of a new default-pool texture.
gpu::Texture* Upload(gpu::Device* dev, const PsdLayer& l) {
  const uint32_t tw = gpu::NextPow2(uint64_t(l.width)), th = gpu::NextPow2(uint64_t(l.height));
  if (tw == 0 || th == 0) return nullptr;
  gpu::Texture* tex = gpu::CreateTexture(dev, tw, th, 1, 0, gpu::Format::A8R8G8B8, gpu::Pool::Default);
  if (!tex) return nullptr;
  gpu::Texture* stage = gpu::CreateTexture(dev, tw, th, 1, 0, gpu::Format::A8R8G8B8, gpu::Pool::SystemMem);
  if (!stage) {
    ErrorBox("２Ｄ表示のテクスチャの確保に失敗しました。");
    tex->Release();
    return nullptr;
  }
  gpu::LockedRect lr;
  bool ok = stage->LockRect(&lr);
  if (ok) {
    auto* base = static_cast<uint8_t*>(lr.bits);
    // Clears the whole texture, padding included, since the layer may cover just its top-left
    // part. Rows step by the pitch, which can exceed tw * 4, while the source rows are packed at
    // l.width.
    for (uint32_t y = 0; y < th; ++y) std::memset(base + size_t(y) * size_t(lr.pitch), 0, size_t(tw) * 4);
    for (int32_t y = 0; y < l.height; ++y)
      std::memcpy(base + size_t(y) * size_t(lr.pitch), l.pixels.data() + size_t(y) * size_t(l.width),
                  size_t(l.width) * 4);
    stage->UnlockRect();
    // The staging texture must be unlocked before this copy into the default pool.
    ok = gpu::UpdateTexture(dev, stage, tex);
  }
  stage->Release();
  if (!ok) {
    tex->Release();
    return nullptr;
  }
  return tex;
}

}  // namespace

bool DX9_CImageSet::Create(gpu::Device* device, const uint8_t* data, size_t size) {
  // Comes before the parse, so a refused document also leaves the old layers gone.
  Release();
  m_Device = device;
  m_ScaleX = m_ScaleY = 1.0f;
  int32_t count = GetPsdLayerNum(data, size);
  if (count < 0) return false;
  std::vector<ImageLayer> layers(static_cast<size_t>(count));
  for (int32_t i = 0; i < count; ++i) {
    auto psd = ReadPsdLayer(data, size, i);
    if (!psd) {
      // ImageLayer has no destructor, so textures uploaded before the failure are released by
      // hand.
      for (auto& l : layers)
        if (l.texture) l.texture->Release();
      return false;
    }
    ImageLayer& e = layers[size_t(i)];
    e.left = psd->left;
    e.top = psd->top;
    e.width = psd->width;
    e.height = psd->height;
    e.opacity = psd->opacity;
    std::memcpy(e.name, psd->name, 31);
    e.name[31] = 0;
    // A failed upload is not an error here: the layer keeps its index and size with a null
    // texture.
    if (e.width > 0 && e.height > 0) e.texture = Upload(device, *psd);
  }
  m_Layers = std::move(layers);
  m_Count = count;
  return true;
}

void DX9_CImageSet::Release() {
  for (auto& l : m_Layers)
    if (l.texture) l.texture->Release();
  m_Layers.clear();
  m_Count = 0;
}

const ImageLayer* DX9_CImageSet::GetLayer(int32_t i) const {
  if (i < 0 || i >= m_Count) return nullptr;
  return &m_Layers[size_t(i)];
}

gpu::Texture* DX9_CImageSet::GetTexture(int32_t i) const {
  const ImageLayer* l = GetLayer(i);
  return l ? l->texture : nullptr;
}

int32_t DX9_CImageSet::GetX(int32_t i) const {
  const ImageLayer* l = GetLayer(i);
  // The cast truncates towards zero: left 101 at scale 0.5 gives 50, left -3 gives -1.
  return l ? int32_t(float(l->left) * m_ScaleX) : 0;
}

int32_t DX9_CImageSet::GetY(int32_t i) const {
  const ImageLayer* l = GetLayer(i);
  return l ? int32_t(float(l->top) * m_ScaleY) : 0;
}

int32_t DX9_CImageSet::FindLayer(const char* name) const {
  if (!name) return -1;
  for (int32_t i = 0; i < m_Count; ++i)
    if (std::strncmp(m_Layers[size_t(i)].name, name, 31) == 0) return i;
  return -1;
}
