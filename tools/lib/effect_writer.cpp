/*
 * Reads the effect source from the build's asset folder and, separately, turns an effect
 * description into line-based text: a version line, the parameters, an optional common block, then
 * each technique with its passes.
 */
#include "tools/lib/effect_writer.h"

#include <vector>

#include "platform/files.h"

namespace tools {

std::string FxModelText() {
  // The asset folder of the source tree, given by the build (__FILE__ may be
  // relative under a compiler cache).
  std::vector<uint8_t> bytes;
  if (!plat::ReadWholeFile(std::string(BW_ASSET_DIR) + "/FxModel.fx", bytes)) return "";
  return std::string(bytes.begin(), bytes.end());
}

std::string WriteEffectText(const gpu::EffectDesc& desc) {
  std::string out = "bwfx 1\n";
  for (const auto& p : desc.params) {
    const char* t = p.type == gpu::ParamType::Float    ? "float"
                    : p.type == gpu::ParamType::Float4 ? "float4"
                    : p.type == gpu::ParamType::Matrix ? "matrix"
                                                       : "texture";
    out += "param " + p.name + " " + t;
    // The trailing number depends on the type. A texture carries its sampler index even when that
    // is 0; other types carry a count only above 1, so a single float4 ends after its type.
    if (p.type == gpu::ParamType::Texture)
      out += " " + std::to_string(p.sampler);
    else if (p.count > 1)
      out += " " + std::to_string(p.count);
    out += "\n";
  }
  // The end marker follows the source directly, so shader text needs its own final newline.
  if (!desc.common.empty()) out += "common\n" + desc.common + "end\n";
  for (const auto& t : desc.techniques) {
    out += "technique " + t.name + "\n";
    for (const auto& p : t.passes) {
      out += "pass " + std::to_string(p.number) + "\n";
      if (!p.cull.empty()) out += "state cull " + p.cull + "\n";
      if (!p.zenable.empty()) out += "state zenable " + p.zenable + "\n";
      if (!p.zwrite.empty()) out += "state zwrite " + p.zwrite + "\n";
      if (!p.blend.empty()) out += "state blend " + p.blend + "\n";
      out += "vertex\n" + p.vertex + "end\nfragment\n" + p.fragment + "end\n";
    }
  }
  return out;
}

}  // namespace tools
