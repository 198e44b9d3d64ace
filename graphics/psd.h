// Layers of Photoshop documents: version 1, 8 bits per channel, RGB, raw or
// PackBits channels. Reads from the memory image of the whole file; the
// merged image, resources, masks and additional layer data are skipped.
// Everything is bounds-checked: a document that fails any check is refused.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class BoundedReader;

struct PsdLayer {
  int32_t width = 0, height = 0;
  int32_t left = 0, top = 0;
  int32_t opacity = 0;
  std::vector<uint32_t> pixels;  // A8R8G8B8, width x height, top row first
  char name[32] = {};
};

// One record of the layer section as the file states it.
struct PsdLayerRecord {
  int32_t top = 0, left = 0, bottom = 0, right = 0;
  struct Channel {
    int16_t id = 0;
    uint32_t length = 0;  // compression word + data
  };
  std::vector<Channel> channels;
  uint8_t opacity = 0;
  char name[32] = {};
};

// Layer count (0 for a layer section that holds none), or -1 when the
// document is refused or has no layer section.
int32_t GetPsdLayerNum(const uint8_t* data, size_t size);
// Layer `index` in record order, or null (refused, no layers, bad index,
// damaged channel data).
std::unique_ptr<PsdLayer> ReadPsdLayer(const uint8_t* data, size_t size, int32_t index);

// Steps of ReadPsdLayer. `at` stands at the layer's first channel; on
// success it has moved past all of the layer's channels.
bool DecodePsdLayer(const PsdLayerRecord& rec, BoundedReader& at, std::vector<uint32_t>& pixels);
// One channel (compression word first) into its byte lane of every pixel.
bool DecodePsdChannel(BoundedReader& ch, int32_t rows, int32_t width, int16_t id, uint32_t* pixels);

// Largest side and area accepted (the format's own side limit; 256 MiB of pixels).
constexpr int32_t kPsdMaxSide = 30000;
constexpr uint64_t kPsdMaxPixels = uint64_t(1) << 26;
