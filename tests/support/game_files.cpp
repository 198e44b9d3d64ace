/*
 * Creates the three data folders under a root, then fills them with a stage, a one-layer font
 * image and an effect text, stopping at the first step that fails. What was written before a
 * failure stays on disk. The demo variant leaves all the work to the tools library and hands its
 * error text through.
 */
#include "tests/support/game_files.h"

#include <cstdint>
#include <vector>

#include "platform/files.h"
#include "tools/lib/demo_data.h"
#include "tools/lib/effect_writer.h"
#include "tools/lib/psd_writer.h"

namespace bwtest {

bool WriteStartupFiles(const std::string& root) {
  std::string tex = root + "/ArcFiles/STGData/texture";
  std::string sys = root + "/ArcFiles/STGData/system";
  std::string stg = root + "/ArcFiles/STGData/stg";
  if (!plat::CreateDirectories(tex) || !plat::CreateDirectories(sys) || !plat::CreateDirectories(stg)) return false;
  std::vector<uint8_t> stage = tools::MakeMinimalStage();
  if (!plat::WriteWholeFile(stg + "/BrassWren.stg", stage.data(), stage.size())) return false;
  // The debug font: one white layer of 16 x 14 cells of 20 x 20.
  const int w = 320, h = 280;
  std::vector<uint32_t> white(size_t(w) * h, 0xFFFFFFFFu);
  std::vector<uint8_t> psd =
      tools::WritePsdLayers(w, h, {tools::PsdLayerFromArgb("font", 0, 0, w, h, white, 1)});
  std::string fx = tools::FxModelText();
  // Tested before the last two writes, so an empty effect text fails without leaving an empty
  // file.
  if (fx.empty()) return false;
  return plat::WriteWholeFile(tex + "/font.psd", psd.data(), psd.size()) &&
         plat::WriteWholeFile(sys + "/FxModel.fx", fx.data(), fx.size());
}

bool WriteDemoFolder(const std::string& root, std::string* error) {
  return tools::WriteDemo(root, error);
}

}  // namespace bwtest
