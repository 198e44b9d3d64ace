// Photoshop writer for tests, fuzz seeds, benchmarks and the demo data:
// 8-bit RGB documents whose layers have any rectangle, name and channel
// list, raw or PackBits channels, and lengths that can be overridden to
// make damaged files on purpose.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tools {

struct PsdChannelSpec {
  int16_t id = 0;                // 0 red, 1 green, 2 blue, -1 alpha, others as given
  uint16_t compression = 0;      // 0 raw, 1 PackBits; others are written as stated
  std::vector<uint8_t> bytes;    // width x height plane (encoded by the writer)
  // When set, written after the compression word instead of the encoding of bytes.
  std::optional<std::vector<uint8_t>> encoded;
  std::optional<uint32_t> length;  // declared length in the record
};

struct PsdLayerSpec {
  int32_t top = 0, left = 0, bottom = 0, right = 0;
  std::vector<PsdChannelSpec> channels;
  uint8_t opacity = 255;
  std::string name;  // bytes as stored (CP932)
  std::optional<uint32_t> extraLength;
};

struct PsdDocSpec {
  uint16_t version = 1, depth = 8, mode = 3;
  int32_t width = 0, height = 0;
  std::vector<PsdLayerSpec> layers;
  bool negativeCount = false;
  std::optional<uint32_t> layerAndMaskLength;
  std::optional<uint32_t> layerInfoLength;
};

std::vector<uint8_t> WritePsd(const PsdDocSpec& doc);

// A layer from A8R8G8B8 pixels (w x h, top row first) placed at (left, top):
// channels -1, 0, 1, 2 (or 0, 1, 2 without alpha) with one compression.
PsdLayerSpec PsdLayerFromArgb(const std::string& name, int32_t left, int32_t top, int32_t w, int32_t h,
                              const std::vector<uint32_t>& argb, uint16_t compression, bool alpha = true);
// As PsdLayerFromArgb, but the layer keeps only the bounding box of the
// pixels whose alpha is not 0, widened by `margin` transparent pixels within
// the w x h image, so a filtered draw reads the same zeros at the edges as
// it did from the full image. Drawn with its layer offset at scale 1 and no
// rotation, it shows exactly what the full image showed, and costs the
// blending of its box only. An image without visible pixels gives a 1 x 1
// transparent layer at (left, top).
PsdLayerSpec PsdLayerCroppedFromArgb(const std::string& name, int32_t left, int32_t top, int32_t w,
                                     int32_t h, const std::vector<uint32_t>& argb,
                                     uint16_t compression, int32_t margin = 1);
// A one-layer-per-image document of canvas size (w, h).
std::vector<uint8_t> WritePsdLayers(int32_t w, int32_t h, const std::vector<PsdLayerSpec>& layers);

// PackBits of one row: repeats of 2+ bytes become runs, the rest literals.
std::vector<uint8_t> PackBitsRow(const uint8_t* row, size_t n);

}  // namespace tools
