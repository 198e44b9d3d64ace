// Effects (ID3DXEffect's role) in our own file format, text:
//
//   bwfx 1
//   param World matrix              # matrix | float | float4 | texture
//   param WorldBoneMats matrix 16   # optional array size
//   param MeshTex texture 0         # textures give their sampler unit
//   common                          # GLSL shared by every program, up to "end"
//   ...
//   end
//   technique TechChara
//   pass 0
//   state cull ccw                  # cull none|cw|ccw, zenable on|off,
//   state zwrite on                 # zwrite on|off, blend on|off
//   vertex                          # GLSL vertex code up to "end"
//   ...
//   end
//   fragment
//   ...
//   end
//
// Parameters become uniforms of the same name (arrays "Name[16]"), values
// are cached on the CPU and uploaded at BeginPass. A null texture binds a
// 1x1 texture of (1, 1, 1, 1). Begin saves and End restores the states the
// passes set. Vertex inputs are a_Position, a_Normal, a_TexCoord0..7
// (platform/gpu_vertex.h binds them by semantic); the fragment output is
// out_Color. GLSL is "#version 330 core", prepended by the compiler.
// Where the common or a vertex code names BW_ONE_WEIGHT, each pass is also
// built with it defined, and SetOneWeight chooses that build.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gpu.h"
#include "platform/math.h"

namespace gpu {

class Texture;
class Effect;

enum class ParamType : uint8_t { Float, Float4, Matrix, Texture };

// A parameter or technique; 0 is none.
using EffectHandle = uint32_t;

struct EffectParamDesc {
  std::string name;
  ParamType type = ParamType::Float;
  uint32_t count = 1;     // array size
  int32_t sampler = -1;   // texture unit
};

struct EffectPassDesc {
  int32_t number = 0;
  // Empty = not set by the pass.
  std::string cull, zenable, zwrite, blend;
  std::string vertex, fragment;
};

struct EffectTechniqueDesc {
  std::string name;
  std::vector<EffectPassDesc> passes;
};

struct EffectDesc {
  std::vector<EffectParamDesc> params;
  std::string common;
  std::vector<EffectTechniqueDesc> techniques;
};

// Parses the text; false with a line-numbered message in *error.
bool ParseEffectText(std::string_view text, EffectDesc* out, std::string* error);

// Null when the text does not parse or a program does not compile or link
// (the message in *errors, when given).
Effect* CreateEffect(Device* d, const void* data, size_t size, std::string* errors);
void ReleaseEffect(Effect* e);

// Outliving its device (gpu::Resource), an effect keeps its description
// and values but no programs, and every operation fails.
class Effect final : public Resource {
 public:
  ~Effect() override;

  EffectHandle GetTechniqueByName(std::string_view name) const;
  EffectHandle GetParameterByName(std::string_view name) const;
  bool SetTechnique(EffectHandle technique);
  // Saves the states the passes touch; *passes := the pass count.
  bool Begin(uint32_t* passes, uint32_t flags);
  // Binds the pass's program and states and uploads every cached value.
  bool BeginPass(uint32_t pass);
  bool EndPass();
  bool End();

  bool SetMatrix(EffectHandle h, const plat::Matrix* m);
  bool SetMatrixArray(EffectHandle h, const plat::Matrix* m, uint32_t count);
  bool SetVector(EffectHandle h, const plat::Vec4* v);
  bool SetFloat(EffectHandle h, float f);
  bool SetTexture(EffectHandle h, Texture* t);
  // The caller's promise that the shaders read only the entries of this
  // matrix array that the last SetMatrixArray gave: older entries past them
  // then do not make two draws differ (see gl::ReuseFirstDraw). Not a
  // device call: nothing is recorded.
  void SetTailUnread(EffectHandle h);
  // The coming draws' vertices each follow one bone (every weight after the
  // first is 0): passes run their BW_ONE_WEIGHT build, whose skinning reads
  // one matrix instead of four (software GL shades vertices on the CPU).
  void SetOneWeight(bool on) { oneWeight_ = on; }

  // Cached values (tests): floats of a parameter, the texture bound.
  const std::vector<float>& Values(EffectHandle h) const;
  Texture* TextureOf(EffectHandle h) const;
  const EffectDesc& Desc() const { return desc_; }
  // Pass numbers of the current technique, for Begin's count.
  bool HasPass(uint32_t pass) const;

  struct GlProgram;  // backend internals

 private:
  friend Effect* CreateEffect(Device*, const void*, size_t, std::string*);
  Effect(Device* d, EffectDesc desc);
  bool CompileGl(std::string* errors);
  const EffectPassDesc* FindPass(uint32_t pass) const;
  void ApplyPassStates(const EffectPassDesc& p);
  void FreeGl(bool current) override;

  struct Param {
    EffectParamDesc desc;
    std::vector<float> values;
    Texture* texture = nullptr;
    uint64_t version = 1;  // moves on with every value set
    uint32_t lastCount = 0;  // entries the last SetMatrixArray gave
    bool tailUnread = false;
  };

  EffectDesc desc_;
  // Unique to this effect, so the same pass number of two effects (or of an
  // effect made where a released one was) is never the same program.
  uint64_t serial_;
  std::vector<Param> params_;
  int32_t technique_ = -1;
  bool begun_ = false;
  int32_t pass_ = -1;
  std::vector<GlProgram*> programs_;  // per technique, per pass (GL)
  std::vector<GlProgram*> oneWeightPrograms_;  // the same, BW_ONE_WEIGHT builds or null
  bool oneWeight_ = false;
  uint32_t nullTexture_ = 0;
  uint32_t saved_[4] = {};  // render states touched by passes, saved at Begin
};

}  // namespace gpu
