#include "platform/gpu_sprite.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/gpu_gl.h"
#include "platform/gpu_texture.h"

namespace gpu {

struct SpriteGl {
  GLuint program = 0, vao = 0, vbo = 0, sampler = 0, nearest = 0;
  GLint viewportLoc = -1, texLoc = -1;
};

namespace {

const char* kVs = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColour;
uniform vec2 uViewport;
out vec2 vUv;
out vec4 vColour;
void main() {
  // Viewport pixels to D3D-style clip space: y = +1 is the top row.
  gl_Position = vec4(aPos.x / uViewport.x * 2.0 - 1.0, 1.0 - aPos.y / uViewport.y * 2.0,
                     aPos.z * 2.0 - 1.0, 1.0);
  vUv = aUv;
  vColour = aColour;
}
)";
const char* kFs = R"(#version 330 core
in vec2 vUv;
in vec4 vColour;
uniform sampler2D uTex;
out vec4 oColour;
void main() { oColour = texture(uTex, vUv) * vColour; }
)";

GLuint Compile(GLenum type, const char* src) {
  GLuint s = glCreateShader(type);
  glShaderSource(s, 1, &src, nullptr);
  glCompileShader(s);
  GLint ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    glDeleteShader(s);
    return 0;
  }
  return s;
}

SpriteGl* MakeGl() {
  GLuint vs = Compile(GL_VERTEX_SHADER, kVs), fs = Compile(GL_FRAGMENT_SHADER, kFs);
  if (!vs || !fs) {
    if (vs) glDeleteShader(vs);
    if (fs) glDeleteShader(fs);
    return nullptr;
  }
  auto* g = new SpriteGl;
  g->program = glCreateProgram();
  glAttachShader(g->program, vs);
  glAttachShader(g->program, fs);
  glLinkProgram(g->program);
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint ok = 0;
  glGetProgramiv(g->program, GL_LINK_STATUS, &ok);
  if (!ok) {
    glDeleteProgram(g->program);
    delete g;
    return nullptr;
  }
  g->viewportLoc = glGetUniformLocation(g->program, "uViewport");
  g->texLoc = glGetUniformLocation(g->program, "uTex");
  GLint prevVao = 0;
  glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &prevVao);
  glGenVertexArrays(1, &g->vao);
  glGenBuffers(1, &g->vbo);
  glBindVertexArray(g->vao);
  glBindBuffer(GL_ARRAY_BUFFER, g->vbo);
  const GLsizei stride = 9 * sizeof(float);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(0));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(3 * sizeof(float)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(5 * sizeof(float)));
  glBindVertexArray(GLuint(prevVao));
  glGenSamplers(1, &g->sampler);
  glSamplerParameteri(g->sampler, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glSamplerParameteri(g->sampler, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glSamplerParameteri(g->sampler, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glSamplerParameteri(g->sampler, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glGenSamplers(1, &g->nearest);
  glSamplerParameteri(g->nearest, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glSamplerParameteri(g->nearest, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glSamplerParameteri(g->nearest, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glSamplerParameteri(g->nearest, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  return g;
}

void FreeGlObjects(SpriteGl* g, bool current) {
  if (!g) return;
  if (!current) {
    delete g;
    return;
  }
  glDeleteProgram(g->program);
  glDeleteVertexArrays(1, &g->vao);
  glDeleteBuffers(1, &g->vbo);
  glDeleteSamplers(1, &g->sampler);
  glDeleteSamplers(1, &g->nearest);
  delete g;
}

// A quad drawn at scale 1, unturned, on whole pixels puts every pixel centre
// on a texel centre, where linear filtering reads that one texel: nearest
// filtering gives the same picture for less work.
bool OnTexelCentres(const SpriteDrawRecord& d) {
  const plat::Matrix& m = d.transform;
  if (m.m[0][0] != 1.0f || m.m[0][1] != 0.0f || m.m[1][0] != 0.0f || m.m[1][1] != 1.0f) return false;
  if (m.m[0][3] != 0.0f || m.m[1][3] != 0.0f || m.m[2][3] != 0.0f || m.m[3][3] != 1.0f) return false;
  const float x = d.x0 + m.m[2][0] * d.z + m.m[3][0], y = d.y0 + m.m[2][1] * d.z + m.m[3][1];
  return x == std::floor(x) && y == std::floor(y) && std::fabs(x) < 1e6f && std::fabs(y) < 1e6f;
}

}  // namespace

plat::Vec2 SpritePoint(const SpriteDrawRecord& r, float x, float y) {
  plat::Vec3 p{x, y, r.z}, out;
  plat::Vec3TransformCoord(&out, &p, &r.transform);
  return {out.x, out.y};
}

Sprite::Sprite(Device* d) : Resource(d) {}
Sprite::~Sprite() { Detach(); }

void Sprite::FreeGl(bool current) {
  FreeGlObjects(gl_, current);
  gl_ = nullptr;
}

Sprite* CreateSprite(Device* d) {
  if (!d) return nullptr;
  if (d->Recording()) d->Record("CreateSprite");
  if (d->ShouldFail("CreateSprite")) return nullptr;
  return new Sprite(d);
}

bool Sprite::Begin(uint32_t flags) {
  if (!device_) return false;
  if (device_->Recording()) device_->Record("SpriteBegin " + std::to_string(flags));
  if (inBatch_ || device_->ShouldFail("SpriteBegin")) return false;
  inBatch_ = true;
  flags_ = flags;
  plat::MatrixIdentity(&transform_);
  pending_.clear();
  return true;
}

bool Sprite::SetTransform(const plat::Matrix& m) {
  transform_ = m;
  return true;
}

bool Sprite::Draw(Texture* tex, const Rect* src, const plat::Vec3* centre, const plat::Vec3* position,
                  uint32_t colour) {
  if (!inBatch_ || !tex) return false;
  SpriteDrawRecord r;
  r.texture = tex;
  r.src = src ? *src : Rect{0, 0, int32_t(tex->Width()), int32_t(tex->Height())};
  r.transform = transform_;
  const plat::Vec3 c = centre ? *centre : plat::Vec3{}, p = position ? *position : plat::Vec3{};
  r.x0 = p.x - c.x;
  r.y0 = p.y - c.y;
  r.z = p.z - c.z;
  r.colour = colour;
  pending_.push_back(r);
  return true;
}

bool Sprite::End() {
  if (!device_) {
    inBatch_ = false;
    pending_.clear();
    return false;
  }
  if (device_->Recording()) device_->Record("SpriteEnd " + std::to_string(pending_.size()));
  if (!inBatch_) return false;
  inBatch_ = false;
  if (flags_ & kSpriteSortDepthFrontToBack)
    std::stable_sort(pending_.begin(), pending_.end(),
                     [](const SpriteDrawRecord& a, const SpriteDrawRecord& b) { return a.z < b.z; });
  bool ok = true;
  if (device_->backend() == Backend::Recorder)
    batches_.push_back(Batch{flags_, pending_});
  else
    ok = DrawGl(pending_);
  pending_.clear();
  return ok;
}

bool Sprite::DrawGl(const std::vector<SpriteDrawRecord>& draws) {
  if (draws.empty()) return true;
  while (glGetError() != GL_NO_ERROR) {
  }
  if (!gl_) gl_ = MakeGl();
  if (!gl_) return false;
  if (GlState* gs = device_ ? device_->gl() : nullptr) gs->fresh = false;
  std::vector<float> v;
  v.reserve(draws.size() * 6 * 9);
  for (const auto& d : draws) {
    const float w = float(d.src.right - d.src.left), h = float(d.src.bottom - d.src.top);
    const float tw = float(d.texture->Width()), th = float(d.texture->Height());
    const float u0 = float(d.src.left) / tw, v0 = float(d.src.top) / th;
    const float u1 = float(d.src.right) / tw, v1 = float(d.src.bottom) / th;
    const float a = float(d.colour >> 24) / 255.0f, r = float((d.colour >> 16) & 0xFF) / 255.0f;
    const float g = float((d.colour >> 8) & 0xFF) / 255.0f, b = float(d.colour & 0xFF) / 255.0f;
    const float cx[4] = {0, w, 0, w}, cy[4] = {0, 0, h, h};
    const float cu[4] = {u0, u1, u0, u1}, cv[4] = {v0, v0, v1, v1};
    const int order[6] = {0, 1, 2, 1, 3, 2};
    for (int k : order) {
      plat::Vec3 p{d.x0 + cx[k], d.y0 + cy[k], d.z}, o;
      plat::Vec3TransformCoord(&o, &p, &d.transform);
      float z = std::clamp(o.z, 0.0f, 1.0f);
      v.insert(v.end(), {o.x, o.y, z, cu[k], cv[k], r, g, b, a});
    }
  }

  // Save what we touch.
  GLint prevProgram = 0, prevVao = 0, prevBuffer = 0, prevActive = 0, prevTex = 0, prevSampler = 0;
  GLint srcRgb = 0, dstRgb = 0, srcA = 0, dstA = 0;
  GLboolean depthMask = GL_TRUE;
  const GLboolean blend = glIsEnabled(GL_BLEND), depth = glIsEnabled(GL_DEPTH_TEST),
                  cull = glIsEnabled(GL_CULL_FACE);
  glGetIntegerv(GL_CURRENT_PROGRAM, &prevProgram);
  glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &prevVao);
  glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &prevBuffer);
  glGetIntegerv(GL_ACTIVE_TEXTURE, &prevActive);
  glActiveTexture(GL_TEXTURE0);
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &prevTex);
  glGetIntegerv(GL_SAMPLER_BINDING, &prevSampler);
  glGetIntegerv(GL_BLEND_SRC_RGB, &srcRgb);
  glGetIntegerv(GL_BLEND_DST_RGB, &dstRgb);
  glGetIntegerv(GL_BLEND_SRC_ALPHA, &srcA);
  glGetIntegerv(GL_BLEND_DST_ALPHA, &dstA);
  glGetBooleanv(GL_DEPTH_WRITEMASK, &depthMask);

  const plat::Viewport vp = device_->GetViewport();
  glUseProgram(gl_->program);
  glUniform2f(gl_->viewportLoc, float(vp.width ? vp.width : 1), float(vp.height ? vp.height : 1));
  glUniform1i(gl_->texLoc, 0);
  glBindVertexArray(gl_->vao);
  glBindBuffer(GL_ARRAY_BUFFER, gl_->vbo);
  glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(v.size() * sizeof(float)), v.data(), GL_STREAM_DRAW);
  glBindSampler(0, gl_->sampler);
  if (flags_ & kSpriteAlphaBlend) {
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  } else {
    glDisable(GL_BLEND);
  }
  glDisable(GL_DEPTH_TEST);
  glDepthMask(GL_FALSE);
  glDisable(GL_CULL_FACE);
  // One draw call per run of quads on the same texture and filter.
  std::vector<uint8_t> exact(draws.size());
  for (size_t k = 0; k < draws.size(); ++k) exact[k] = nearestWhenExact_ && OnTexelCentres(draws[k]);
  size_t i = 0;
  GLuint bound = gl_->sampler;
  while (i < draws.size()) {
    size_t j = i + 1;
    while (j < draws.size() && draws[j].texture == draws[i].texture && exact[j] == exact[i]) ++j;
    const GLuint sampler = exact[i] ? gl_->nearest : gl_->sampler;
    if (sampler != bound) glBindSampler(0, bound = sampler);
    glBindTexture(GL_TEXTURE_2D, draws[i].texture->GlId());
    glDrawArrays(GL_TRIANGLES, GLint(i * 6), GLsizei((j - i) * 6));
    i = j;
  }

  glBindSampler(0, GLuint(prevSampler));
  glBindTexture(GL_TEXTURE_2D, GLuint(prevTex));
  glActiveTexture(GLenum(prevActive));
  glBindBuffer(GL_ARRAY_BUFFER, GLuint(prevBuffer));
  glBindVertexArray(GLuint(prevVao));
  glUseProgram(GLuint(prevProgram));
  glBlendFuncSeparate(GLenum(srcRgb), GLenum(dstRgb), GLenum(srcA), GLenum(dstA));
  if (blend) glEnable(GL_BLEND); else glDisable(GL_BLEND);
  if (depth) glEnable(GL_DEPTH_TEST); else glDisable(GL_DEPTH_TEST);
  if (cull) glEnable(GL_CULL_FACE); else glDisable(GL_CULL_FACE);
  glDepthMask(depthMask);
  return glGetError() == GL_NO_ERROR;
}

}  // namespace gpu
