/*
 * Parses effect text into a description, builds GL programs for its passes, and sends cached
 * parameter values to the program of the pass being run. CreateEffect drives the first half:
 * parse, size a value store for each parameter, then compile if the backend is OpenGL. Drawing
 * nests its calls as SetTechnique, Begin, BeginPass, EndPass, End. The setters only change the
 * cache, so a value set inside a pass waits for a later BeginPass. One parameter index serves
 * desc_.params, params_ and a program's locations and uploaded lists, and one flat pass index
 * serves both program lists.
 */
#include "platform/gpu_effect.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>

#include "platform/gpu_gl.h"
#include "platform/gpu_texture.h"
#include "platform/gpu_vertex.h"

namespace gpu {

// A program id of 0 marks a failed build or one whose GL object was freed. The struct itself lives
// until the effect's destructor.
struct Effect::GlProgram {
  GLuint program = 0;
  std::vector<GLint> locations;  // per parameter
  // The version of each parameter's value the program holds: a program keeps
  // its uniforms, so BeginPass sends only what changed since its last use.
  std::vector<uint64_t> uploaded;
};

namespace {

// Carriage returns count as blanks, because splitting at '\n' leaves them at the end of lines in
// CRLF text.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// The words are views into s, so the text must outlive them.
std::vector<std::string_view> Words(std::string_view s) {
  std::vector<std::string_view> out;
  size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == '\r')) ++i;
    // '#' opens a comment only where a word would start: "pass 0 # first" gives two words, while
    // "a#b" stays one.
    if (i >= s.size() || s[i] == '#') break;
    size_t j = i;
    while (j < s.size() && s[j] != ' ' && s[j] != '\t' && s[j] != '\r') ++j;
    out.push_back(s.substr(i, j - i));
    i = j;
  }
  return out;
}

// The whole word must be digits: "16" passes, while "16x", "-1", an empty word and a number too
// large for 32 bits fail. *v may have been written even on failure.
bool ToU32(std::string_view s, uint32_t* v) {
  auto r = std::from_chars(s.data(), s.data() + s.size(), *v);
  return r.ec == std::errc() && r.ptr == s.data() + s.size();
}

// Floats needed to store a parameter: a matrix array of 16 takes 16 * 16 = 256. Textures take
// none, since their pointer is kept apart from the values.
size_t ValueCount(const EffectParamDesc& p) {
  switch (p.type) {
    case ParamType::Float: return p.count;
    case ParamType::Float4: return 4u * p.count;
    case ParamType::Matrix: return 16u * p.count;
    case ParamType::Texture: return 0;
  }
  return 0;
}

// Values returns a reference, so a bad handle needs an empty vector that outlives the call.
const std::vector<float> kNoValues;

}  // namespace

// Walks the lines once and stops at the first error, leaving in *out whatever was read until then.
bool ParseEffectText(std::string_view text, EffectDesc* out, std::string* error) {
  *out = EffectDesc{};
  std::vector<std::string_view> lines;
  // The <= gives even an empty text one empty line, so the missing header is reported by the check
  // after the main loop.
  for (size_t pos = 0; pos <= text.size();) {
    size_t nl = text.find('\n', pos);
    if (nl == std::string_view::npos) nl = text.size();
    lines.push_back(text.substr(pos, nl - pos));
    pos = nl + 1;
  }
  auto fail = [&](size_t line, const std::string& what) {
    if (error) *error = "line " + std::to_string(line + 1) + ": " + what;
    return false;
  };
  // Collects a block of code up to a line "end".
  auto block = [&](size_t& i, std::string* code) {
    // Lines are copied raw, so GLSL's own '#' directives survive. i is left on the "end" line and
    // the main loop steps past it; without an "end" it runs off the lines, which is why callers
    // keep the starting line for their message.
    for (++i; i < lines.size(); ++i) {
      if (Trim(lines[i]) == "end") return true;
      code->append(lines[i]);
      code->push_back('\n');
    }
    return false;
  };
  bool sawHeader = false;
  // Points into the current technique's passes. It is taken anew after each push_back, since
  // growth moves the elements, and cleared at a technique line so that a state or code line cannot
  // land in the previous technique's last pass.
  EffectPassDesc* pass = nullptr;
  for (size_t i = 0; i < lines.size(); ++i) {
    auto w = Words(lines[i]);
    if (w.empty()) continue;
    if (!sawHeader) {
      if (w.size() != 2 || w[0] != "bwfx" || w[1] != "1") return fail(i, "not a bwfx 1 file");
      sawHeader = true;
      continue;
    }
    if (w[0] == "param") {
      if (w.size() < 3 || w.size() > 4) return fail(i, "param NAME TYPE [N]");
      EffectParamDesc p;
      p.name = std::string(w[1]);
      if (w[2] == "float") p.type = ParamType::Float;
      else if (w[2] == "float4") p.type = ParamType::Float4;
      else if (w[2] == "matrix") p.type = ParamType::Matrix;
      else if (w[2] == "texture") p.type = ParamType::Texture;
      else return fail(i, "unknown parameter type");
      if (w.size() == 4) {
        uint32_t n = 0;
        // For a texture the number is a sampler unit, so 0 is valid; for the other types it is an
        // array size from 1 to 256. The setters rely on there being at least one entry.
        if (!ToU32(w[3], &n) || n > 256 || (n == 0 && p.type != ParamType::Texture))
          return fail(i, "bad count or unit");
        if (p.type == ParamType::Texture) {
          if (n > 15) return fail(i, "sampler unit above 15");
          p.sampler = int32_t(n);
        } else {
          p.count = n;
        }
      } else if (p.type == ParamType::Texture) {
        return fail(i, "texture needs a sampler unit");
      }
      // A uniform is declared for each parameter, and two of the same name would not compile.
      for (const auto& q : out->params)
        if (q.name == p.name) return fail(i, "parameter defined twice");
      out->params.push_back(std::move(p));
    } else if (w[0] == "common") {
      const size_t start = i;
      if (!block(i, &out->common)) return fail(start, "common without end");
    } else if (w[0] == "technique") {
      if (w.size() != 2) return fail(i, "technique NAME");
      out->techniques.push_back({std::string(w[1]), {}});
      pass = nullptr;
    } else if (w[0] == "pass") {
      uint32_t n = 0;
      if (out->techniques.empty()) return fail(i, "pass outside a technique");
      if (w.size() != 2 || !ToU32(w[1], &n) || n > 64) return fail(i, "pass NUMBER");
      // The number is a label and need not follow the one before, but FindPass looks passes up by
      // it, so it must be unique within the technique.
      for (const auto& q : out->techniques.back().passes)
        if (q.number == int32_t(n)) return fail(i, "pass defined twice");
      out->techniques.back().passes.push_back({});
      pass = &out->techniques.back().passes.back();
      pass->number = int32_t(n);
    } else if (w[0] == "state") {
      if (!pass || w.size() != 3) return fail(i, "state NAME VALUE inside a pass");
      std::string v(w[2]);
      if (w[1] == "cull") {
        if (v != "none" && v != "cw" && v != "ccw") return fail(i, "cull none|cw|ccw");
        pass->cull = v;
      } else if (w[1] == "zenable" || w[1] == "zwrite" || w[1] == "blend") {
        if (v != "on" && v != "off") return fail(i, "on|off");
        (w[1] == "zenable" ? pass->zenable : w[1] == "zwrite" ? pass->zwrite : pass->blend) = v;
      } else {
        return fail(i, "unknown state");
      }
    } else if (w[0] == "vertex" || w[0] == "fragment") {
      if (!pass) return fail(i, "code outside a pass");
      std::string* code = w[0] == "vertex" ? &pass->vertex : &pass->fragment;
      const size_t start = i;
      if (!block(i, code)) return fail(start, "code without end");
    } else {
      return fail(i, "unknown line");
    }
  }
  if (!sawHeader) return fail(0, "empty file");
  for (const auto& t : out->techniques)
    for (const auto& p : t.passes)
      if (p.vertex.empty() || p.fragment.empty())
        return fail(0, "pass " + std::to_string(p.number) + " of " + t.name + " lacks code");
  return true;
}

// The loop reads desc_, since the argument has been moved from. Values start at zero, and no GL
// work is done here.
Effect::Effect(Device* d, EffectDesc desc) : Resource(d), desc_(std::move(desc)), serial_(gl::NextContentId()) {
  for (const auto& p : desc_.params) {
    Param q;
    q.desc = p;
    q.values.assign(ValueCount(p), 0.0f);
    params_.push_back(std::move(q));
  }
}

// FreeGl writes to the program structs, so they are deleted last. It also has to happen in this
// destructor: once the base class's runs, a virtual call no longer reaches Effect::FreeGl.
Effect::~Effect() {
  Detach();
  for (auto* list : {&programs_, &oneWeightPrograms_})
    for (auto* p : *list) delete p;
}

// With current false the GL names are only forgotten, not deleted. Either way they end as 0, so a
// second call finds nothing to delete.
void Effect::FreeGl(bool current) {
  for (auto* list : {&programs_, &oneWeightPrograms_})
    for (auto* p : *list) {
      if (current && p && p->program) glDeleteProgram(p->program);
      if (p) p->program = 0;
    }
  if (current && nullTexture_) glDeleteTextures(1, &nullTexture_);
  nullTexture_ = 0;
}

// The caller owns the result and gives it back through ReleaseEffect. A parse error replaces the
// text in *errors, while compile and link logs are appended to it; a null device or null data
// leaves it untouched.
Effect* CreateEffect(Device* d, const void* data, size_t size, std::string* errors) {
  if (!d || !data) return nullptr;
  if (d->Recording()) d->Record("CreateEffect " + std::to_string(size));
  if (d->ShouldFail("CreateEffect")) {
    if (errors) *errors = "creation refused";
    return nullptr;
  }
  EffectDesc desc;
  std::string err;
  if (!ParseEffectText(std::string_view(static_cast<const char*>(data), size), &desc, &err)) {
    if (errors) *errors = err;
    return nullptr;
  }
  auto* e = new Effect(d, std::move(desc));
  // Other backends skip compiling, so GLSL errors show up only with OpenGL. After a failure the
  // lists may be partly filled, and deleting the effect cleans up what was built.
  if (d->backend() == Backend::OpenGL && !e->CompileGl(errors)) {
    delete e;
    return nullptr;
  }
  return e;
}

void ReleaseEffect(Effect* e) { delete e; }

namespace {

// Returns 0 on failure with the driver's log appended to *errors. The buffer is zeroed and one
// byte held back, so the log ends properly even when cut short.
GLuint CompileShader(GLenum kind, const std::string& src, std::string* errors) {
  GLuint s = glCreateShader(kind);
  const char* p = src.c_str();
  glShaderSource(s, 1, &p, nullptr);
  glCompileShader(s);
  GLint ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char log[2048] = {};
    glGetShaderInfoLog(s, sizeof log - 1, nullptr, log);
    if (errors) *errors += log;
    glDeleteShader(s);
    return 0;
  }
  return s;
}

}  // namespace

// Needs a current GL context. Programs are pushed technique by technique and pass by pass, the
// order BeginPass counts in to find one, and the first failing build ends the work.
bool Effect::CompileGl(std::string* errors) {
  std::string uniforms;
  for (const auto& p : desc_.params) {
    const char* t = p.type == ParamType::Float    ? "float"
                    : p.type == ParamType::Float4 ? "vec4"
                    : p.type == ParamType::Matrix ? "mat4"
                                                  : "sampler2D";
    // "param WorldBoneMats matrix 16" becomes "uniform mat4 WorldBoneMats[16];". Effect code
    // therefore must not declare its parameters itself.
    uniforms += std::string("uniform ") + t + " " + p.name;
    if (p.count > 1) uniforms += "[" + std::to_string(p.count) + "]";
    uniforms += ";\n";
  }
  const bool variants = desc_.common.find("BW_ONE_WEIGHT") != std::string::npos;
  // One program of a pass's code, with `defines` ahead of everything else.
  auto build = [&](const EffectPassDesc& pass, const std::string& defines) -> GlProgram* {
    // GLSL wants #version ahead of everything else, and the defines must precede the common code
    // for its #ifdef lines to see them.
    const std::string head = "#version 330 core\n" + defines + uniforms + desc_.common;
    std::string vsHead = head;
    for (int loc = 0; loc < 10; ++loc) vsHead += "in vec4 " + AttribName(loc) + ";\n";
    auto* prog = new GlProgram;
    GLuint vs = CompileShader(GL_VERTEX_SHADER, vsHead + pass.vertex, errors);
    GLuint fs = CompileShader(GL_FRAGMENT_SHADER, head + "out vec4 out_Color;\n" + pass.fragment, errors);
    // Both shaders are compiled before this test, so *errors can carry both logs. The struct is
    // returned with program 0 rather than null, and the caller's list then owns it.
    if (!vs || !fs) {
      if (vs) glDeleteShader(vs);
      if (fs) glDeleteShader(fs);
      return prog;
    }
    prog->program = glCreateProgram();
    glAttachShader(prog->program, vs);
    glAttachShader(prog->program, fs);
    // Attribute and output bindings take effect at linking, so they must come before
    // glLinkProgram.
    for (int loc = 0; loc < 10; ++loc) glBindAttribLocation(prog->program, GLuint(loc), AttribName(loc).c_str());
    glBindFragDataLocation(prog->program, 0, "out_Color");
    glLinkProgram(prog->program);
    // An attached shader is only marked for deletion and goes away with the program.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(prog->program, GL_LINK_STATUS, &ok);
    if (!ok) {
      char log[2048] = {};
      glGetProgramInfoLog(prog->program, sizeof log - 1, nullptr, log);
      if (errors) *errors += log;
      glDeleteProgram(prog->program);
      prog->program = 0;
      return prog;
    }
    // A uniform the linker found unused gets location -1, which BeginPass skips.
    for (const auto& p : desc_.params) prog->locations.push_back(glGetUniformLocation(prog->program, p.name.c_str()));
    // Param versions start at 1, so 0 here makes the first BeginPass send every value.
    prog->uploaded.assign(desc_.params.size(), 0);
    return prog;
  };
  for (const auto& t : desc_.techniques)
    for (const auto& pass : t.passes) {
      programs_.push_back(build(pass, ""));
      if (!programs_.back()->program) return false;
      const bool variant = variants || pass.vertex.find("BW_ONE_WEIGHT") != std::string::npos;
      // The null entry keeps both lists the same length, so that one index fits both.
      oneWeightPrograms_.push_back(variant ? build(pass, "#define BW_ONE_WEIGHT 1\n") : nullptr);
      if (variant && !oneWeightPrograms_.back()->program) return false;
    }
  const uint8_t white[4] = {255, 255, 255, 255};
  glGenTextures(1, &nullTexture_);
  glBindTexture(GL_TEXTURE_2D, nullTexture_);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
  // The default minifying filter wants mipmaps; without this, the one-level texture would be
  // incomplete and would not sample as white.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glBindTexture(GL_TEXTURE_2D, 0);
  return true;
}

// Handles: techniques are 0x10000 + index + 1, parameters index + 1.
EffectHandle Effect::GetTechniqueByName(std::string_view name) const {
  for (size_t i = 0; i < desc_.techniques.size(); ++i)
    if (desc_.techniques[i].name == name) return EffectHandle(0x10000 + i + 1);
  return 0;
}

EffectHandle Effect::GetParameterByName(std::string_view name) const {
  for (size_t i = 0; i < params_.size(); ++i)
    if (params_[i].desc.name == name) return EffectHandle(i + 1);
  return 0;
}

bool Effect::SetTechnique(EffectHandle technique) {
  if (!device_) return false;
  if (device_->Recording()) device_->Record("Effect.SetTechnique " + std::to_string(technique));
  // Parameter handles lie below this range and are refused. 0x10002 gives index 1, the second
  // technique.
  if (technique <= 0x10000 || technique - 0x10001 >= desc_.techniques.size()) return false;
  technique_ = int32_t(technique - 0x10001);
  return true;
}

// The pointer goes into the technique's own passes array; BeginPass subtracts the array's start
// from it to get the position.
const EffectPassDesc* Effect::FindPass(uint32_t pass) const {
  if (technique_ < 0) return nullptr;
  for (const auto& p : desc_.techniques[size_t(technique_)].passes)
    if (p.number == int32_t(pass)) return &p;
  return nullptr;
}

bool Effect::HasPass(uint32_t pass) const { return FindPass(pass) != nullptr; }

// These are the states ApplyPassStates can set, in the order of saved_. A new pass state needs an
// entry here, room in saved_ and a larger count in Begin and End.
static const RenderState kPassStates[4] = {RenderState::CullMode, RenderState::ZEnable,
                                           RenderState::ZWriteEnable, RenderState::AlphaBlendEnable};

bool Effect::Begin(uint32_t* passes, uint32_t flags) {
  if (!device_) return false;
  if (device_->Recording()) device_->Record("Effect.Begin");
  // A second Begin before End is refused, as it would overwrite the saved states with those a pass
  // has set.
  if (technique_ < 0 || begun_ || device_->ShouldFail("Effect.Begin")) return false;
  // This is a count, not a range of numbers: passes 0 and 3 give 2, and BeginPass(1) still fails.
  if (passes) *passes = uint32_t(desc_.techniques[size_t(technique_)].passes.size());
  for (int i = 0; i < 4; ++i) saved_[i] = GetRenderState(device_, kPassStates[i]);
  begun_ = true;
  return true;
}

// A state the pass leaves empty keeps its present value, including one set by an earlier pass of
// the same Begin.
void Effect::ApplyPassStates(const EffectPassDesc& p) {
  if (!p.cull.empty())
    SetRenderState(device_, RenderState::CullMode,
                   p.cull == "none" ? kCullNone : p.cull == "cw" ? kCullCw : kCullCcw);
  if (!p.zenable.empty()) SetRenderState(device_, RenderState::ZEnable, p.zenable == "on");
  if (!p.zwrite.empty()) SetRenderState(device_, RenderState::ZWriteEnable, p.zwrite == "on");
  if (!p.blend.empty()) SetRenderState(device_, RenderState::AlphaBlendEnable, p.blend == "on");
}

// Fails outside Begin, while another pass is open, or for a number the technique lacks. The call
// is recorded before these checks, so refused calls appear in the log too.
bool Effect::BeginPass(uint32_t pass) {
  if (!device_) return false;
  if (device_->Recording()) device_->Record("Effect.BeginPass " + std::to_string(pass));
  const EffectPassDesc* p = FindPass(pass);
  if (!begun_ || pass_ >= 0 || !p) return false;
  pass_ = int32_t(pass);
  ApplyPassStates(*p);
  if (device_->backend() != Backend::OpenGL) return true;
  // Flat index over all techniques: if they have 2, 1 and 3 passes, the second pass of the third
  // is 2 + 1 + 1 = 4.
  size_t index = 0;
  for (int32_t t = 0; t < technique_; ++t) index += desc_.techniques[size_t(t)].passes.size();
  index += size_t(p - desc_.techniques[size_t(technique_)].passes.data());
  // The build is chosen here, so SetOneWeight called inside a pass counts from the next one.
  // Passes without a one-weight build use the ordinary program.
  GlProgram* prog = oneWeight_ && oneWeightPrograms_[index] ? oneWeightPrograms_[index] : programs_[index];
  glUseProgram(prog->program);
  for (size_t i = 0; i < params_.size(); ++i) {
    GLint loc = prog->locations[i];
    if (loc < 0) continue;
    const Param& q = params_[i];
    // Texture bindings belong to the units, not the program: always bound.
    if (q.desc.type != ParamType::Texture && prog->uploaded[i] == q.version) continue;
    // Versions are noted per program: when two builds take turns, each catches up on changes at
    // its own next use.
    prog->uploaded[i] = q.version;
    const GLsizei n = GLsizei(q.desc.count);
    switch (q.desc.type) {
      case ParamType::Float: glUniform1fv(loc, n, q.values.data()); break;
      case ParamType::Float4: glUniform4fv(loc, n, q.values.data()); break;
      // Row-vector matrices uploaded as they are: GLSL then writes M * v.
      case ParamType::Matrix: glUniformMatrix4fv(loc, n, GL_FALSE, q.values.data()); break;
      case ParamType::Texture: {
        GLuint id = q.texture && q.texture->GlId() ? q.texture->GlId() : nullTexture_;
        glActiveTexture(GLenum(GL_TEXTURE0 + q.desc.sampler));
        glBindTexture(GL_TEXTURE_2D, id);
        glUniform1i(loc, q.desc.sampler);
        // Code such as gl::KeepFirstDraw binds textures without choosing a unit, so unit 0 is made
        // active again.
        glActiveTexture(GL_TEXTURE0);
        break;
      }
    }
  }
  // While only clears went before, what this pass reads is part of the
  // first draw's signature.
  GlState* gs = device_->gl();
  gs->passSigValid = gs->fresh;
  if (gs->fresh) {
    gs->passSig.clear();
    gl::AddSig(&gs->passSig, serial_);
    gl::AddSig(&gs->passSig, uint64_t(index));
    gl::AddSig(&gs->passSig, uint64_t(prog != programs_[index]));  // the one-weight build
    for (size_t i = 0; i < params_.size(); ++i) {
      if (prog->locations[i] < 0) continue;
      const Param& q = params_[i];
      if (q.desc.type == ParamType::Texture) {
        gl::AddSig(&gs->passSig, q.texture && q.texture->GlId() ? q.texture->ContentId() : uint64_t(0));
      } else {
        size_t n = q.values.size();
        // Only the entries last given count. With a lastCount of 3, 3 * 16 = 48 floats of a
        // 16-matrix array's 256 go in, and older matrices behind them cannot spoil a match. The
        // count itself goes first, so different lengths never look alike.
        if (q.tailUnread) {
          gl::AddSig(&gs->passSig, q.lastCount);
          n = std::min(n, size_t(q.lastCount) * 16);
        }
        const auto* b = reinterpret_cast<const uint8_t*>(q.values.data());
        gs->passSig.insert(gs->passSig.end(), b, b + n * sizeof(float));
      }
    }
  }
  return true;
}

// Closes the pass but leaves its render states in force; End restores them. The signature is
// dropped because it describes only draws made inside this pass.
bool Effect::EndPass() {
  if (!device_) return false;
  if (device_->Recording()) device_->Record("Effect.EndPass");
  if (pass_ < 0) return false;
  pass_ = -1;
  if (device_->backend() == Backend::OpenGL) {
    glUseProgram(0);
    device_->gl()->passSigValid = false;
  }
  return true;
}

bool Effect::End() {
  if (!device_) return false;
  if (device_->Recording()) device_->Record("Effect.End");
  if (!begun_) return false;
  // A pass left open is closed first, and EndPass would refuse once pass_ is back at -1.
  if (pass_ >= 0) EndPass();
  begun_ = false;
  // Only states that differ are written back, which spares needless SetRenderState calls.
  for (int i = 0; i < 4; ++i)
    if (GetRenderState(device_, kPassStates[i]) != saved_[i])
      SetRenderState(device_, kPassStates[i], saved_[i]);
  return true;
}

namespace {
// Text for the call log. "%g" keeps six significant digits, so nearly equal values can print the
// same.
std::string FloatsText(const float* f, size_t n) {
  std::string s;
  char buf[32];
  for (size_t i = 0; i < n; ++i) {
    std::snprintf(buf, sizeof buf, i ? " %g" : "%g", double(f[i]));
    s += buf;
  }
  return s;
}
}  // namespace

// On an array parameter this replaces entry 0 only, and lastCount becomes 1.
bool Effect::SetMatrix(EffectHandle h, const plat::Matrix* m) { return SetMatrixArray(h, m, 1); }

bool Effect::SetMatrixArray(EffectHandle h, const plat::Matrix* m, uint32_t count) {
  if (!device_) return false;
  if (h == 0 || h > params_.size() || !m) return false;
  Param& q = params_[h - 1];
  if (device_->Recording()) device_->Record("Effect.SetMatrixArray " + q.desc.name + " " + std::to_string(count));
  // Too many entries are refused outright, not cut to fit. With fewer, the rest keep their older
  // values, and BeginPass still uploads the whole array.
  if (q.desc.type != ParamType::Matrix || count > q.desc.count) return false;
  std::memcpy(q.values.data(), m, sizeof(plat::Matrix) * count);
  q.lastCount = count;
  ++q.version;
  return true;
}

// The mark stays for the effect's life, as nothing here clears it. Bad handles and other parameter
// types are ignored.
void Effect::SetTailUnread(EffectHandle h) {
  if (h != 0 && h <= params_.size() && params_[h - 1].desc.type == ParamType::Matrix) params_[h - 1].tailUnread = true;
}

bool Effect::SetVector(EffectHandle h, const plat::Vec4* v) {
  if (!device_) return false;
  if (h == 0 || h > params_.size() || !v) return false;
  Param& q = params_[h - 1];
  const float f[4] = {v->x, v->y, v->z, v->w};
  if (device_->Recording()) device_->Record("Effect.SetVector " + q.desc.name + " " + FloatsText(f, 4));
  if (q.desc.type != ParamType::Float4) return false;
  // Fills the first entry only, also when the parameter is an array.
  std::memcpy(q.values.data(), f, sizeof f);
  ++q.version;
  return true;
}

bool Effect::SetFloat(EffectHandle h, float f) {
  if (!device_) return false;
  if (h == 0 || h > params_.size()) return false;
  Param& q = params_[h - 1];
  if (device_->Recording()) device_->Record("Effect.SetFloat " + q.desc.name + " " + FloatsText(&f, 1));
  if (q.desc.type != ParamType::Float) return false;
  q.values[0] = f;
  ++q.version;
  return true;
}

bool Effect::SetTexture(EffectHandle h, Texture* t) {
  if (!device_) return false;
  if (h == 0 || h > params_.size()) return false;
  Param& q = params_[h - 1];
  if (device_->Recording()) device_->Record("Effect.SetTexture " + q.desc.name + (t ? " tex" : " null"));
  if (q.desc.type != ParamType::Texture) return false;
  // The effect keeps the bare pointer without owning it, and BeginPass calls through it, so the
  // texture must live until it is replaced here. No version moves on, because BeginPass binds
  // textures each time.
  q.texture = t;
  return true;
}

// The vector keeps its size after construction, so the reference stays valid for the effect's life
// and later setters show through it.
const std::vector<float>& Effect::Values(EffectHandle h) const {
  if (h == 0 || h > params_.size()) return kNoValues;
  return params_[h - 1].values;
}

// Null can mean a bad handle, a parameter of another type or no texture set.
Texture* Effect::TextureOf(EffectHandle h) const {
  if (h == 0 || h > params_.size()) return nullptr;
  return params_[h - 1].texture;
}

}  // namespace gpu
