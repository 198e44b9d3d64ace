/*
 * Keeps Direct3D-style vertex buffers, declarations and render states for each device and turns
 * triangle-list draws into OpenGL calls. The setters store into a DrawState looked up by device;
 * render states reach GL at once, while the stream and declaration take effect at DrawPrimitive.
 * Vertices are written to a memory copy between Lock and Unlock, uploaded by Unlock, and drawn
 * through index buffers that merge equal vertices. The first draw over fresh clears can be
 * answered from a kept result when the signature of its inputs matches. On a backend other than
 * OpenGL, draws are checked but nothing is drawn.
 */
#include "platform/gpu_vertex.h"

#include <epoxy/gl.h>

#include "platform/gpu_gl.h"

#include <cstring>
#include <map>
#include <mutex>
#include <string_view>
#include <unordered_map>

namespace gpu {
namespace {

// The buffer and declaration are borrowed pointers; the release functions null them here before
// deleting the object.
struct DrawState {
  // Indexed by RenderState, in the same order as the names in StateName. A new state needs a
  // default here, a name there, a case in ApplyGl and a higher loop limit in StateOf.
  uint32_t states[9] = {0, kBlendOne, kBlendZero, 1, 1, 0, 1, 1, kCullCcw};
  VertexDecl* decl = nullptr;
  VertexBuffer* vb = nullptr;
  uint32_t vbOffset = 0, stride = 0;
};

// Draw state per device; devices are few and made on the main thread. An
// entry goes with its device (AddDeviceGoneHook).
std::mutex g_mu;
std::map<const Device*, DrawState> g_states;

bool g_sharedVertices = true;
bool g_firstDrawReuse = true;

bool IsGl(const Device* d) { return d && d->backend() == Backend::OpenGL; }

// Without this, a new device allocated at the same address would inherit the old entry, would not
// count as fresh, and would miss having its defaults applied to GL.
void ForgetDevice(const Device* d) {
  std::lock_guard<std::mutex> lock(g_mu);
  g_states.erase(d);
}

void ApplyGl(const DrawState& st, RenderState s);

// Finds or creates the device's entry. The reference stays valid after the lock is released,
// because std::map never moves its nodes when others are added or erased; it ends when
// ForgetDevice removes this entry.
DrawState& StateOf(const Device* d) {
  bool fresh = false;
  DrawState* st;
  {
    std::lock_guard<std::mutex> lock(g_mu);
    // A function-local static is initialised once, so the hook is registered a single time however
    // many devices follow.
    static const bool hooked = (AddDeviceGoneHook(&ForgetDevice), true);
    (void)hooked;
    auto it = g_states.find(d);
    fresh = it == g_states.end();
    if (fresh) it = g_states.emplace(d, DrawState{}).first;
    st = &it->second;
  }
  // A GL context starts with culling off; give it Direct3D's defaults so the
  // tracked values are the real ones.
  if (fresh && IsGl(d))
    for (int i = 0; i < 9; ++i) ApplyGl(*st, RenderState(i));
  return *st;
}

const char* StateName(RenderState s) {
  static const char* names[] = {"ALPHABLENDENABLE", "SRCBLEND", "DESTBLEND",
                                "MULTISAMPLEANTIALIAS", "LIGHTING", "STENCILENABLE",
                                "ZENABLE", "ZWRITEENABLE", "CULLMODE"};
  return names[size_t(s)];
}

// A factor outside the four handled ones falls back to GL_ONE.
GLenum GlBlend(uint32_t b) {
  switch (b) {
    case kBlendZero: return GL_ZERO;
    case kBlendOne: return GL_ONE;
    case kBlendSrcAlpha: return GL_SRC_ALPHA;
    case kBlendInvSrcAlpha: return GL_ONE_MINUS_SRC_ALPHA;
    default: return GL_ONE;
  }
}

// Pushes one tracked state to GL. It reads the value from st, so the table has to be updated
// before the call.
void ApplyGl(const DrawState& st, RenderState s) {
  const uint32_t* v = st.states;
  switch (s) {
    case RenderState::AlphaBlendEnable:
      if (v[size_t(s)]) glEnable(GL_BLEND); else glDisable(GL_BLEND);
      break;
    case RenderState::SrcBlend:
    case RenderState::DestBlend:
      // GL sets both factors in one call, so a change to either sends the pair.
      glBlendFunc(GlBlend(v[size_t(RenderState::SrcBlend)]), GlBlend(v[size_t(RenderState::DestBlend)]));
      break;
    case RenderState::MultisampleAntialias:
    case RenderState::Lighting:
      break;  // no multisampled target, no fixed-function lighting
    case RenderState::StencilEnable:
      if (v[size_t(s)]) glEnable(GL_STENCIL_TEST); else glDisable(GL_STENCIL_TEST);
      break;
    case RenderState::ZEnable:
      if (v[size_t(s)]) {
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
      } else {
        // GL also stops writing depth while the depth test is off, whatever ZWriteEnable holds.
        glDisable(GL_DEPTH_TEST);
      }
      break;
    case RenderState::ZWriteEnable:
      glDepthMask(v[size_t(s)] ? GL_TRUE : GL_FALSE);
      break;
    case RenderState::CullMode:
      // Direct3D culls by screen winding with y down; GL's window y points
      // up, so D3D's counter-clockwise is GL's clockwise (its back faces
      // with the default CCW front face).
      if (v[size_t(s)] == kCullNone) {
        glDisable(GL_CULL_FACE);
      } else {
        glEnable(GL_CULL_FACE);
        glFrontFace(GL_CCW);
        glCullFace(v[size_t(s)] == kCullCcw ? GL_BACK : GL_FRONT);
      }
      break;
  }
}

}  // namespace

// ---- vertex buffers

VertexBuffer::VertexBuffer(Device* d, uint32_t size, uint32_t usage)
    : Resource(d), usage_(usage), cpu_(size, 0), contentId_(gl::NextContentId()) {
  // Only storage is reserved here; the vertices reach GL at Unlock. The memory copy exists on
  // every backend and starts zeroed.
  if (IsGl(d)) {
    glGenBuffers(1, &glId_);
    glBindBuffer(GL_ARRAY_BUFFER, glId_);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(size), nullptr, GL_STATIC_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
  }
}

VertexBuffer::~VertexBuffer() { Detach(); }

void VertexBuffer::FreeGl(bool current) {
  DropIndices(current);
  if (current && glId_) glDeleteBuffers(1, &glId_);
  glId_ = 0;
}

// Index buffers describe which vertices were equal, so they are valid only for the bytes they were
// built from. Unlock drops them for that reason.
void VertexBuffer::DropIndices(bool current) {
  if (current)
    for (const IndexRange& r : indices_)
      if (r.ebo) glDeleteBuffers(1, &r.ebo);
  indices_.clear();
}

// Returns an index buffer that points each repeated vertex at its first copy, or 0 when the range
// should be drawn without one. Six vertices A B C C B D starting at 12 give the indices 12, 13,
// 14, 14, 13, 17. The result is kept per range until the next Unlock, so the comparison runs once
// for each set of contents.
uint32_t VertexBuffer::SharedIndices(uint32_t offset, uint32_t stride, uint32_t first, uint32_t count) {
  if (!glId_ || stride == 0) return 0;
  for (const IndexRange& r : indices_)
    if (r.offset == offset && r.stride == stride && r.first == first && r.count == count) return r.ebo;
  // Whole vertices compared byte for byte: a repeat is the same input, so
  // the driver's one shading of it gives what each copy would.
  const uint64_t begin = uint64_t(offset) + uint64_t(first) * stride;
  if (begin + uint64_t(count) * stride > cpu_.size()) return 0;
  std::vector<uint32_t> index(count);
  std::unordered_map<std::string_view, uint32_t> seen;
  seen.reserve(count);
  for (uint32_t i = 0; i < count; ++i) {
    // The keys are views into cpu_, not copies, so the buffer must not change while the map is in
    // use.
    const std::string_view v(reinterpret_cast<const char*>(cpu_.data() + begin + uint64_t(i) * stride), stride);
    // emplace keeps the existing entry for an equal vertex, so second is the position of the first
    // copy. Adding first makes the index count from the stream offset, which is where
    // DrawPrimitive's attribute pointers begin.
    index[i] = first + seen.emplace(v, i).first->second;
  }
  IndexRange r{offset, stride, first, count, 0};
  if (seen.size() < count) {
    glGenBuffers(1, &r.ebo);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, r.ebo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(index.size() * sizeof(uint32_t)), index.data(), GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
  }
  // A range without repeats is stored too, with buffer 0, so later draws skip the comparison.
  indices_.push_back(r);
  return r.ebo;
}

// On failure out receives null. On success the pointer leads into the memory copy, and a second
// Lock is refused until Unlock.
bool VertexBuffer::Lock(uint32_t offset, uint32_t size, void** out) {
  if (out) *out = nullptr;
  if (!device_) return false;
  if (device_->Recording()) device_->Record("VB.Lock " + std::to_string(offset) + " " + std::to_string(size));
  if (!out || locked_ || device_->ShouldFail("VB.Lock")) return false;
  // Subtracting instead of adding avoids 32-bit wrap: in a 100-byte buffer, offset 80 leaves 20,
  // so a size of 30 is refused.
  if (offset > cpu_.size() || size > cpu_.size() - offset) return false;
  locked_ = true;
  *out = cpu_.data() + offset;
  return true;
}

bool VertexBuffer::Unlock() {
  if (device_ && device_->Recording()) device_->Record("VB.Unlock");
  if (!locked_) return false;
  locked_ = false;
  // The id is part of the first-draw signature, so a new one keeps a result drawn from the old
  // vertices from matching.
  contentId_ = gl::NextContentId();
  if (glId_ && device_->MakeCurrent()) {
    DropIndices(true);
    glBindBuffer(GL_ARRAY_BUFFER, glId_);
    // The whole buffer is uploaded, whatever range was locked.
    glBufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(cpu_.size()), cpu_.data());
    glBindBuffer(GL_ARRAY_BUFFER, 0);
  }
  return true;
}

VertexBuffer* CreateVertexBuffer(Device* d, uint32_t size, uint32_t usage) {
  if (!d) return nullptr;
  if (d->Recording()) d->Record("CreateVertexBuffer " + std::to_string(size));
  if (size == 0 || d->ShouldFail("CreateVertexBuffer")) return nullptr;
  return new VertexBuffer(d, size, usage);
}

// Clearing the streams first makes a later DrawPrimitive return false instead of following a
// deleted buffer.
void ReleaseVertexBuffer(VertexBuffer* vb) {
  if (!vb) return;
  {
    // Any device's stream may hold it, also one it was not made on.
    std::lock_guard<std::mutex> lock(g_mu);
    for (auto& [dev, st] : g_states)
      if (st.vb == vb) st.vb = nullptr;
  }
  delete vb;
}

// ---- declaration

int AttribLocation(DeclUsage usage, uint8_t usageIndex) {
  switch (usage) {
    case DeclUsage::Position: return usageIndex == 0 ? 0 : -1;
    case DeclUsage::Normal: return usageIndex == 0 ? 1 : -1;
    // Texture coordinates 0 to 7 take locations 2 to 9, which gives the ten locations that
    // DrawPrimitive resets.
    case DeclUsage::TexCoord: return usageIndex < 8 ? 2 + usageIndex : -1;
  }
  return -1;
}

// The inverse of AttribLocation: location 5 is a_TexCoord3. A location outside 0 to 9 gives an
// empty string.
std::string AttribName(int location) {
  if (location == 0) return "a_Position";
  if (location == 1) return "a_Normal";
  if (location >= 2 && location < 10) return "a_TexCoord" + std::to_string(location - 2);
  return "";
}

VertexDecl::VertexDecl(Device* d, std::vector<VertexElement> elements)
    : Resource(d), elements_(std::move(elements)) {
  if (IsGl(d)) glGenVertexArrays(1, &vao_);
}

VertexDecl::~VertexDecl() { Detach(); }

void VertexDecl::FreeGl(bool current) {
  if (current && vao_) glDeleteVertexArrays(1, &vao_);
  vao_ = 0;
}

VertexDecl* CreateVertexDeclaration(Device* d, const std::vector<VertexElement>& elements) {
  if (!d) return nullptr;
  if (d->Recording()) d->Record("CreateVertexDeclaration " + std::to_string(elements.size()));
  if (d->ShouldFail("CreateVertexDeclaration")) return nullptr;
  // Refusing unmapped elements here lets DrawPrimitive use AttribLocation's result without testing
  // for -1.
  for (const auto& e : elements)
    if (AttribLocation(e.usage, e.usageIndex) < 0 || e.stream != 0) return nullptr;
  return new VertexDecl(d, elements);
}

void ReleaseVertexDeclaration(VertexDecl* decl) {
  if (!decl) return;
  {
    std::lock_guard<std::mutex> lock(g_mu);
    for (auto& [dev, st] : g_states)
      if (st.decl == decl) st.decl = nullptr;
  }
  delete decl;
}

bool SetVertexDeclaration(Device* d, VertexDecl* decl) {
  if (!d) return false;
  if (d->Recording()) d->Record(std::string("SetVertexDeclaration") + (decl ? "" : " null"));
  StateOf(d).decl = decl;
  return true;
}

bool SetStreamSource(Device* d, uint32_t stream, VertexBuffer* vb, uint32_t offset, uint32_t stride) {
  if (!d) return false;
  if (d->Recording()) d->Record("SetStreamSource " + std::to_string(stream) + (vb ? " vb " : " null ") +
            std::to_string(offset) + " " + std::to_string(stride));
  if (stream != 0) return false;
  DrawState& st = StateOf(d);
  // Offset and stride are stored unchecked; DrawPrimitive compares them with the buffer's size.
  st.vb = vb;
  st.vbOffset = offset;
  st.stride = stride;
  return true;
}

// ---- render states

bool SetRenderState(Device* d, RenderState state, uint32_t value) {
  if (!d) return false;
  if (d->Recording()) d->Record(std::string("SetRenderState ") + StateName(state) + " " + std::to_string(value));
  DrawState& st = StateOf(d);
  // Stored before ApplyGl, which reads the new value from the table.
  st.states[size_t(state)] = value;
  if (IsGl(d)) ApplyGl(st, state);
  return true;
}

// The first call for a device creates its entry, so on OpenGL even this read can issue state
// calls.
uint32_t GetRenderState(Device* d, RenderState state) { return StateOf(d).states[size_t(state)]; }

// ---- drawing

void SetSharedVertices(bool on) { g_sharedVertices = on; }
void SetFirstDrawReuse(bool on) { g_firstDrawReuse = on; }
bool FirstDrawReuse() { return g_firstDrawReuse; }
uint64_t FirstDrawsReused(const Device* d) { return IsGl(d) && d->gl() ? d->gl()->reused : 0; }

// Validates the bound state, then tries to reuse a kept first draw, and otherwise sets up the
// attributes and draws. Without OpenGL it stops after validation and reports success.
bool DrawPrimitive(Device* d, PrimType type, uint32_t startVertex, uint32_t primitiveCount) {
  if (!d) return false;
  if (d->Recording()) d->Record("DrawPrimitive TRIANGLELIST " + std::to_string(startVertex) + " " +
            std::to_string(primitiveCount));
  DrawState& st = StateOf(d);
  if (!st.decl || !st.vb || st.stride == 0 || d->ShouldFail("DrawPrimitive")) return false;
  // The end of the range in bytes, computed in 64 bits: start 6, two triangles and stride 32 need
  // (6 + 6) * 32 = 384 beyond the offset.
  uint64_t need = uint64_t(st.vbOffset) + (uint64_t(startVertex) + uint64_t(primitiveCount) * 3) * st.stride;
  if (need > st.vb->Size()) return false;  // would read past the buffer
  if (!IsGl(d)) return true;
  // A buffer or declaration whose device is gone has no GL object left.
  if (!st.vb->GlId() || !st.decl->GlVao()) return false;
  GlState* gs = d->gl();
  std::vector<uint8_t> sig;
  // An empty sig means no reuse for this draw, and it also skips KeepFirstDraw at the end.
  if (gs->fresh && gs->passSigValid && g_firstDrawReuse) {
    // Everything that decides this draw's pixels over what the clears left.
    sig = gs->clearSig;
    sig.insert(sig.end(), gs->passSig.begin(), gs->passSig.end());
    for (uint32_t v : st.states) gl::AddSig(&sig, v);
    for (const auto& e : st.decl->Elements()) {
      gl::AddSig(&sig, e.stream);
      gl::AddSig(&sig, e.offset);
      gl::AddSig(&sig, e.type);
      gl::AddSig(&sig, e.usage);
      gl::AddSig(&sig, e.usageIndex);
    }
    const plat::Viewport vp = d->GetViewport();
    // The vertex data is represented by its content id instead of its bytes, which holds only
    // because Unlock changes the id.
    for (uint64_t v : {st.vb->ContentId(), uint64_t(st.vbOffset), uint64_t(st.stride), uint64_t(startVertex),
                       uint64_t(primitiveCount), uint64_t(vp.x), uint64_t(vp.y), uint64_t(vp.width),
                       uint64_t(vp.height), gs->stencilEpoch})
      gl::AddSig(&sig, v);
    gl::AddSig(&sig, vp.minZ);
    gl::AddSig(&sig, vp.maxZ);
  }
  // Dropped whether or not reuse succeeds, so the draws that follow are not taken for the first.
  gs->fresh = false;
  // Tried before the pending clears are applied, so a match skips both them and the draw.
  if (!sig.empty() && gl::ReuseFirstDraw(d, sig)) return true;
  gl::ApplyPendingClears(gs);
  glBindVertexArray(st.decl->GlVao());
  glBindBuffer(GL_ARRAY_BUFFER, st.vb->GlId());
  // Enabled attributes are remembered by the vertex array object, so all are turned off before the
  // declaration's own are turned on.
  for (int loc = 0; loc < 10; ++loc) glDisableVertexAttribArray(GLuint(loc));
  for (const auto& e : st.decl->Elements()) {
    int loc = AttribLocation(e.usage, e.usageIndex);
    // The type's numeric value is one less than its float count: a value of 2 reads three floats.
    GLint comps = GLint(e.type) + 1;
    glEnableVertexAttribArray(GLuint(loc));
    // This call captures the buffer currently bound to GL_ARRAY_BUFFER, so the vertex buffer has
    // to be bound first.
    glVertexAttribPointer(GLuint(loc), comps, GL_FLOAT, GL_FALSE, GLsizei(st.stride),
                          reinterpret_cast<const void*>(uintptr_t(st.vbOffset + e.offset)));
  }
  const uint32_t vertices = primitiveCount * 3;
  if (const GLuint ebo = g_sharedVertices ? st.vb->SharedIndices(st.vbOffset, st.stride, startVertex, vertices) : 0) {
    // The index buffer binding belongs to the vertex array object, so it is set and cleared while
    // that object is still bound. SharedIndices may already have reset it to 0.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ebo);
    glDrawElements(GL_TRIANGLES, GLsizei(vertices), GL_UNSIGNED_INT, nullptr);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
  } else {
    glDrawArrays(GL_TRIANGLES, GLint(startVertex), GLsizei(vertices));
  }
  glBindVertexArray(0);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  // Kept under the signature built before the draw, for ReuseFirstDraw to compare with later ones.
  if (!sig.empty()) gl::KeepFirstDraw(d, sig);
  return true;
}

}  // namespace gpu
