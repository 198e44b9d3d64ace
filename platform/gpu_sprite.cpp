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

bool g_skipEmpty = true;
uint64_t g_quadsDrawn = 0;  // GL work is on the main thread only

// Whether a blended draw's texture tells which of its blocks are empty: it
// has its GL texture (one without samples opaque black) and the source
// rectangle lies inside it.
bool BlocksKnown(const SpriteDrawRecord& d) {
  const Texture* t = d.texture;
  const Rect& s = d.src;
  return t->EmptyBlocks() && t->GlId() != 0 && s.left >= 0 && s.top >= 0 && s.left < s.right && s.top < s.bottom &&
         uint32_t(s.right) <= t->Width() && uint32_t(s.bottom) <= t->Height();
}

// The pieces of the source rectangle over the blocks not marked in `skip`
// (one byte a block, as Texture::EmptyBlocks): a run of such blocks in a
// row is one piece, grown down while the rows below have the same run.
void Pieces(const Texture* t, const Rect& s, const uint8_t* skip, std::vector<Rect>& out) {
  const uint8_t* empty = skip;
  const int32_t n = int32_t(Texture::kEmptyBlock), cols = int32_t(t->EmptyBlockColumns());
  const int32_t c0 = s.left / n, c1 = (s.right - 1) / n;
  std::vector<size_t> open, next;  // pieces reaching the bottom of the row above, left to right
  for (int32_t row = s.top / n; row <= (s.bottom - 1) / n; ++row) {
    const int32_t top = std::max(s.top, row * n), bottom = std::min(s.bottom, (row + 1) * n);
    const uint8_t* blocks = empty + size_t(row) * size_t(cols);
    next.clear();
    size_t m = 0;
    for (int32_t c = c0; c <= c1; ++c) {
      if (blocks[c]) continue;
      int32_t e = c;
      while (e < c1 && !blocks[e + 1]) ++e;
      const int32_t left = std::max(s.left, c * n), right = std::min(s.right, (e + 1) * n);
      c = e;
      while (m < open.size() && out[open[m]].left < left) ++m;
      if (m < open.size() && out[open[m]].left == left && out[open[m]].right == right) {
        out[open[m]].bottom = bottom;
        next.push_back(open[m++]);
      } else {
        next.push_back(out.size());
        out.push_back(Rect{left, top, right, bottom});
      }
    }
    open.swap(next);
  }
}

// The pieces of an exactly sampled draw's source rectangle that hold a texel
// of some alpha: blended SRCALPHA/INVSRCALPHA, a texel of alpha 0 leaves
// its pixel as it was, so the rest need not be drawn. False (draw it whole)
// when the blocks are not known.
bool DrawnPieces(const SpriteDrawRecord& d, std::vector<Rect>& out) {
  if (!BlocksKnown(d)) return false;
  Pieces(d.texture, d.src, d.texture->EmptyBlocks(), out);
  return true;
}

// A blended draw scaled but not turned (the sprites of a smaller picture)
// samples with linear filtering: each pixel reads the two by two texels
// around where its centre falls. A pixel whose centre falls in an empty
// block whose neighbours are all empty too reads only texels of alpha 0 and
// stays as it was. The scissor rectangles (viewport pixels, top row first)
// around the rest, one a piece of the other blocks, each pixel in one of
// them by its centre, reaching a pixel past the quad's own edges (whose
// pixels the rasteriser's rules decide): the quad drawn whole within each
// draws exactly what it draws there unscissored. False (draw it plainly)
// when the blocks are not known, the draw turns or has depth in its
// transform, or there would be too many pieces.
bool ScissorCuts(const SpriteDrawRecord& d, const plat::Viewport& vp, std::vector<Rect>& cuts) {
  const plat::Matrix& m = d.transform;
  if (!BlocksKnown(d) || m.m[0][1] != 0.0f || m.m[1][0] != 0.0f || m.m[0][3] != 0.0f || m.m[1][3] != 0.0f ||
      m.m[2][3] != 0.0f || m.m[3][3] != 1.0f)
    return false;
  const float a = m.m[0][0], b = m.m[1][1];
  const float cx = d.x0 * a + d.z * m.m[2][0] + m.m[3][0], cy = d.y0 * b + d.z * m.m[2][1] + m.m[3][1];
  if (!std::isfinite(a) || !std::isfinite(b) || !std::isfinite(cx) || !std::isfinite(cy) || a == 0.0f || b == 0.0f)
    return false;
  const Texture* t = d.texture;
  const int32_t cols = int32_t(t->EmptyBlockColumns()), rows = int32_t(t->EmptyBlockRows());
  const uint8_t* empty = t->EmptyBlocks();
  std::vector<uint8_t> quiet(size_t(cols) * size_t(rows));
  for (int32_t r = 0; r < rows; ++r)
    for (int32_t c = 0; c < cols; ++c) {
      uint8_t all = 1;
      for (int32_t y = std::max(0, r - 1); y <= std::min(rows - 1, r + 1); ++y)
        for (int32_t x = std::max(0, c - 1); x <= std::min(cols - 1, c + 1); ++x) all &= empty[size_t(y) * cols + x];
      quiet[size_t(r) * cols + c] = all;
    }
  std::vector<Rect> pieces;
  Pieces(t, d.src, quiet.data(), pieces);
  if (pieces.size() > 32) return false;
  // Texel edge e of the source to the first pixel whose centre lies past it.
  auto column = [&](int32_t e) { return std::ceil(a * float(e - d.src.left) + cx - 0.5f); };
  auto row = [&](int32_t e) { return std::ceil(b * float(e - d.src.top) + cy - 0.5f); };
  cuts.clear();
  const Rect& s = d.src;
  for (const Rect& p : pieces) {
    // Edges of the piece, a pixel further out where they are the quad's.
    auto span = [](float from, float to, bool fromEdge, bool toEdge, float* lo, float* hi) {
      const bool up = from <= to;
      *lo = up ? from - float(fromEdge) : to - float(toEdge);
      *hi = up ? to + float(toEdge) : from + float(fromEdge);
    };
    float x0, x1, y0, y1;
    span(column(p.left), column(p.right), p.left == s.left, p.right == s.right, &x0, &x1);
    span(row(p.top), row(p.bottom), p.top == s.top, p.bottom == s.bottom, &y0, &y1);
    x0 = std::max(x0, 0.0f), y0 = std::max(y0, 0.0f);
    x1 = std::min(x1, float(vp.width)), y1 = std::min(y1, float(vp.height));
    if (x0 < x1 && y0 < y1) cuts.push_back(Rect{int32_t(x0), int32_t(y0), int32_t(x1), int32_t(y1)});
  }
  return true;
}

}  // namespace

void SetSpriteSkipEmpty(bool on) { g_skipEmpty = on; }
uint64_t SpriteQuadsDrawn() { return g_quadsDrawn; }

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
  if (GlState* gs = device_ ? device_->gl() : nullptr) {
    gs->fresh = false;
    gl::ApplyPendingClears(gs);
  }
  // One draw call per run of quads on the same texture and filter.
  std::vector<uint8_t> exact(draws.size()), cut(draws.size());
  for (size_t k = 0; k < draws.size(); ++k) exact[k] = nearestWhenExact_ && OnTexelCentres(draws[k]);
  const plat::Viewport vp = device_->GetViewport();
  const bool skip = (flags_ & kSpriteAlphaBlend) && g_skipEmpty;
  // Scissor rectangles of the draws that have them, one after another.
  std::vector<Rect> cuts, one;
  std::vector<size_t> firstCut(draws.size() + 1, 0);
  std::vector<float> v;
  v.reserve(draws.size() * 6 * 9);
  std::vector<GLint> first(draws.size() + 1, 0);  // each draw's first vertex
  std::vector<Rect> quads;
  for (size_t k = 0; k < draws.size(); ++k) {
    const SpriteDrawRecord& d = draws[k];
    first[k] = GLint(v.size() / 9);
    const float tw = float(d.texture->Width()), th = float(d.texture->Height());
    const float a = float(d.colour >> 24) / 255.0f, r = float((d.colour >> 16) & 0xFF) / 255.0f;
    const float g = float((d.colour >> 8) & 0xFF) / 255.0f, b = float(d.colour & 0xFF) / 255.0f;
    // Pieces of the source rectangle (texels); each is drawn as a quad in
    // its place in the whole one.
    quads.clear();
    firstCut[k] = cuts.size();
    if (skip && !exact[k] && ScissorCuts(d, vp, one)) {
      cut[k] = 1;
      cuts.insert(cuts.end(), one.begin(), one.end());
      g_quadsDrawn += one.size();
      quads.push_back(d.src);
    } else if (!(exact[k] && skip && DrawnPieces(d, quads))) {
      quads.push_back(d.src);
      g_quadsDrawn += 1;
    } else {
      g_quadsDrawn += quads.size();
    }
    for (const Rect& q : quads) {
      const float x0 = float(q.left - d.src.left), x1 = float(q.right - d.src.left);
      const float y0 = float(q.top - d.src.top), y1 = float(q.bottom - d.src.top);
      const float u0 = float(q.left) / tw, v0 = float(q.top) / th;
      const float u1 = float(q.right) / tw, v1 = float(q.bottom) / th;
      const float cx[4] = {x0, x1, x0, x1}, cy[4] = {y0, y0, y1, y1};
      const float cu[4] = {u0, u1, u0, u1}, cv[4] = {v0, v0, v1, v1};
      const int order[6] = {0, 1, 2, 1, 3, 2};
      for (int c : order) {
        plat::Vec3 p{d.x0 + cx[c], d.y0 + cy[c], d.z}, o;
        plat::Vec3TransformCoord(&o, &p, &d.transform);
        float z = std::clamp(o.z, 0.0f, 1.0f);
        v.insert(v.end(), {o.x, o.y, z, cu[c], cv[c], r, g, b, a});
      }
    }
  }
  first[draws.size()] = GLint(v.size() / 9);
  firstCut[draws.size()] = cuts.size();

  // Save what we touch.
  GLint prevProgram = 0, prevVao = 0, prevBuffer = 0, prevActive = 0, prevTex = 0, prevSampler = 0;
  GLint srcRgb = 0, dstRgb = 0, srcA = 0, dstA = 0;
  GLboolean depthMask = GL_TRUE;
  const GLboolean blend = glIsEnabled(GL_BLEND), depth = glIsEnabled(GL_DEPTH_TEST),
                  cull = glIsEnabled(GL_CULL_FACE), scissor = glIsEnabled(GL_SCISSOR_TEST);
  GLint scissorBox[4];
  glGetIntegerv(GL_SCISSOR_BOX, scissorBox);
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
  size_t i = 0;
  GLuint bound = gl_->sampler;
  const GlState* gs = device_->gl();
  while (i < draws.size()) {
    size_t j = i + 1;
    while (j < draws.size() && !cut[i] && !cut[j] && draws[j].texture == draws[i].texture && exact[j] == exact[i]) ++j;
    const GLuint sampler = exact[i] ? gl_->nearest : gl_->sampler;
    if (sampler != bound) glBindSampler(0, bound = sampler);
    if (first[j] > first[i]) {
      glBindTexture(GL_TEXTURE_2D, draws[i].texture->GlId());
      if (!cut[i]) {
        glDrawArrays(GL_TRIANGLES, first[i], GLsizei(first[j] - first[i]));
      } else {
        glEnable(GL_SCISSOR_TEST);
        for (size_t c = firstCut[i]; c < firstCut[i + 1]; ++c) {
          const Rect& r = cuts[c];
          const GLint y0 = gl::BackBufferRow(gs, int32_t(vp.y) + r.top), y1 = gl::BackBufferRow(gs, int32_t(vp.y) + r.bottom);
          glScissor(GLint(vp.x) + r.left, std::min(y0, y1), r.right - r.left, r.bottom - r.top);
          glDrawArrays(GL_TRIANGLES, first[i], GLsizei(first[j] - first[i]));
        }
        glScissor(scissorBox[0], scissorBox[1], scissorBox[2], scissorBox[3]);
        if (!scissor) glDisable(GL_SCISSOR_TEST);
      }
    }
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
