// Vertex buffers, the vertex declaration, stream source, render states and
// triangle-list drawing of the gpu device (IDirect3DVertexBuffer9,
// IDirect3DVertexDeclaration9, SetRenderState and DrawPrimitive's roles).
//
// Vertex buffers are write-only: Lock hands out a CPU copy that Unlock
// uploads whole. A declaration is one VAO layout whose attributes are bound
// by semantic: POSITION0 -> location 0, NORMAL0 -> 1, TEXCOORDn -> 2 + n
// (effect programs bind their inputs a_Position, a_Normal, a_TexCoordN to
// the same locations).
//
//   gpu::VertexBuffer* vb = gpu::CreateVertexBuffer(dev, bytes, gpu::kUsageWriteOnly);
//   void* p; vb->Lock(0, bytes, &p); fill(p); vb->Unlock();
//   gpu::SetVertexDeclaration(dev, decl); gpu::SetStreamSource(dev, 0, vb, 0, 80);
//   ... effect pass ...; gpu::DrawPrimitive(dev, gpu::PrimType::TriangleList, 0, triangles);
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/gpu.h"

namespace gpu {

enum VertexBufferUsage : uint32_t { kUsageWriteOnly = 8 };

// Both outlive their device without their GL objects (gpu::Resource): a
// buffer then refuses Lock, and neither draws.
class VertexBuffer final : public Resource {
 public:
  VertexBuffer(Device* d, uint32_t size, uint32_t usage);
  ~VertexBuffer() override;

  // offset/size 0/0 = the whole buffer. One lock at a time.
  bool Lock(uint32_t offset, uint32_t size, void** out);
  bool Unlock();
  uint32_t Size() const { return uint32_t(cpu_.size()); }
  // The bytes last uploaded (tests read them on either backend).
  const std::vector<uint8_t>& Contents() const { return cpu_; }
  uint32_t GlId() const { return glId_; }
  // A new id after every upload.
  uint64_t ContentId() const { return contentId_; }
  // GL: an element buffer that draws the triangle list of `count` vertices
  // from `first` (of `stride` bytes, from byte `offset`) with each repeated
  // vertex named by its first copy, so the driver shades it once; 0 when no
  // vertex repeats. Made on first use, dropped by Unlock.
  uint32_t SharedIndices(uint32_t offset, uint32_t stride, uint32_t first, uint32_t count);

 private:
  void FreeGl(bool current) override;
  struct IndexRange {
    uint32_t offset, stride, first, count, ebo;
  };
  uint32_t usage_;
  std::vector<uint8_t> cpu_;
  bool locked_ = false;
  uint32_t glId_ = 0;
  uint64_t contentId_;
  std::vector<IndexRange> indices_;
  void DropIndices(bool current);
};

// Null when the device refuses (size 0, step "CreateVertexBuffer").
VertexBuffer* CreateVertexBuffer(Device* d, uint32_t size, uint32_t usage);
void ReleaseVertexBuffer(VertexBuffer* vb);

enum class DeclType : uint8_t { Float1, Float2, Float3, Float4 };
enum class DeclUsage : uint8_t { Position, Normal, TexCoord };

struct VertexElement {
  uint16_t stream = 0;
  uint16_t offset = 0;
  DeclType type = DeclType::Float4;
  DeclUsage usage = DeclUsage::Position;
  uint8_t usageIndex = 0;
};

// The attribute location a semantic binds to.
int AttribLocation(DeclUsage usage, uint8_t usageIndex);
// The effect-side input name of a location ("a_Position", "a_TexCoord3").
std::string AttribName(int location);

class VertexDecl final : public Resource {
 public:
  VertexDecl(Device* d, std::vector<VertexElement> elements);
  ~VertexDecl() override;
  const std::vector<VertexElement>& Elements() const { return elements_; }
  uint32_t GlVao() const { return vao_; }

 private:
  void FreeGl(bool current) override;
  std::vector<VertexElement> elements_;
  uint32_t vao_ = 0;
};

VertexDecl* CreateVertexDeclaration(Device* d, const std::vector<VertexElement>& elements);
void ReleaseVertexDeclaration(VertexDecl* decl);

bool SetVertexDeclaration(Device* d, VertexDecl* decl);
bool SetStreamSource(Device* d, uint32_t stream, VertexBuffer* vb, uint32_t offset, uint32_t stride);

enum class RenderState : uint8_t {
  AlphaBlendEnable,
  SrcBlend,
  DestBlend,
  MultisampleAntialias,
  Lighting,
  StencilEnable,
  ZEnable,
  ZWriteEnable,
  CullMode,
};
enum Blend : uint32_t { kBlendZero = 1, kBlendOne = 2, kBlendSrcAlpha = 5, kBlendInvSrcAlpha = 6 };
enum Cull : uint32_t { kCullNone = 1, kCullCw = 2, kCullCcw = 3 };

// Applied at once on GL; the current values are kept per device.
bool SetRenderState(Device* d, RenderState state, uint32_t value);
uint32_t GetRenderState(Device* d, RenderState state);

enum class PrimType : uint8_t { TriangleList };

// Services that keep state per device register a hook (defined with the
// device); it runs when any device is destroyed, before its GL state goes.
void AddDeviceGoneHook(void (*hook)(const Device*));
// Draws with the declaration, stream 0 and the program bound by the effect pass.
bool DrawPrimitive(Device* d, PrimType type, uint32_t startVertex, uint32_t primitiveCount);
// GL: draw repeated vertices through SharedIndices (on by default); off
// draws every copy, for tests that compare the two.
void SetSharedVertices(bool on);
// GL: copy back the kept result of a first draw after whole clears that
// repeats exactly, the clears before it put off until something else needs
// them (on by default); off clears at once and draws every time.
// FirstDrawsReused counts the copies.
void SetFirstDrawReuse(bool on);
bool FirstDrawReuse();
uint64_t FirstDrawsReused(const Device* d);

}  // namespace gpu
