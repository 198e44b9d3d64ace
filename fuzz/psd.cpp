// Photoshop layer reader: any bytes must be refused or read without leaving
// the file image or the pixel buffer.
#include <cstddef>
#include <cstdint>

#include "graphics/psd.h"
#include "tools/lib/fuzz_seeds.h"
#include "tools/lib/psd_writer.h"

// Seeds an empty corpus with two-layer documents, one for each comp value, then tries up to eight
// layers of every input. GetPsdLayerNum bounds the loop, and a layer that ReadPsdLayer refuses is
// passed over.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  tools::WriteSeedsIfEmpty(argc, argv, [] {
    tools::SeedList seeds;
    std::vector<uint32_t> px(12 * 5);
    // Every third pixel keeps the product's top byte as alpha, so pixel 3 is 0x03090F15, while
    // pixel 4 is forced to alpha 0xFF.
    for (size_t i = 0; i < px.size(); ++i) px[i] = uint32_t(i * 0x01030507u) | (i % 3 ? 0xFF000000u : 0);
    for (uint16_t comp : {0, 1}) {
      tools::PsdDocSpec d;
      d.width = 32;
      d.height = 16;
      d.layers.push_back(tools::PsdLayerFromArgb("one", 3, 2, 12, 5, px, comp));
      d.layers.push_back(tools::PsdLayerFromArgb("two", -4, 0, 6, 2, px, comp, false));
      d.negativeCount = comp == 1;
      seeds.push_back(tools::WritePsd(d));
    }
    return seeds;
  });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  int32_t n = GetPsdLayerNum(data, size);
  for (int32_t i = 0; i < n && i < 8; ++i) {
    auto layer = ReadPsdLayer(data, size, i);
    if (layer && layer->pixels.size() != size_t(layer->width) * size_t(layer->height)) __builtin_trap();
  }
  return 0;
}
