#include "graphics/psd.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "framework/bounded_reader.h"

static_assert(std::endian::native == std::endian::little, "pixels are written byte by byte");

namespace {

struct Doc {
  int32_t count = 0;
  std::vector<PsdLayerRecord> records;
  size_t channelData = 0;  // offset of the first layer's channel data
};

// Header, skipped sections and the layer count. Leaves r at the first record.
bool ReadHead(BoundedReader& r, int32_t& count) {
  const uint8_t* sig = r.Peek(4);
  if (!sig || std::memcmp(sig, "8BPS", 4) != 0) return false;
  r.Skip(4);
  uint16_t version = 0, depth = 0, mode = 0;
  r.ReadU16BE(version);
  r.Skip(6 + 2 + 4 + 4);
  r.ReadU16BE(depth);
  r.ReadU16BE(mode);
  if (r.Failed() || version != 1 || depth != 8 || mode != 3) return false;
  uint32_t len = 0;
  if (!r.ReadU32BE(len) || !r.Skip(len)) return false;  // colour-mode data
  if (!r.ReadU32BE(len) || !r.Skip(len)) return false;  // image resources
  uint32_t layerAndMask = 0, layerInfo = 0;
  if (!r.ReadU32BE(layerAndMask) || layerAndMask == 0) return false;
  if (!r.ReadU32BE(layerInfo) || layerInfo == 0) return false;
  int16_t n = 0;
  if (!r.ReadI16BE(n)) return false;
  count = n < 0 ? -int32_t(n) : int32_t(n);
  return count > 0;
}

bool ReadRecord(BoundedReader& r, PsdLayerRecord& rec) {
  r.ReadI32BE(rec.top);
  r.ReadI32BE(rec.left);
  r.ReadI32BE(rec.bottom);
  r.ReadI32BE(rec.right);
  uint16_t n = 0;
  if (!r.ReadU16BE(n) || !r.CheckCount(n, 6)) return false;
  rec.channels.resize(n);
  for (auto& c : rec.channels) {
    r.ReadI16BE(c.id);
    r.ReadU32BE(c.length);
  }
  uint8_t clip, flags, filler;
  r.Skip(8);  // blend-mode signature and key
  r.ReadU8(rec.opacity);
  r.ReadU8(clip);
  r.ReadU8(flags);
  r.ReadU8(filler);
  uint32_t extra = 0;
  if (!r.ReadU32BE(extra) || extra > r.Remaining()) return false;
  BoundedReader e(r.Data() + r.Pos(), extra);
  r.Skip(extra);
  uint32_t maskLen = 0, blendLen = 0;
  uint8_t k = 0;
  if (!e.ReadU32BE(maskLen) || !e.Skip(maskLen)) return false;
  if (!e.ReadU32BE(blendLen) || !e.Skip(blendLen)) return false;
  if (!e.ReadU8(k)) return false;
  const uint8_t* name = e.Peek(k);
  if (!name) return false;
  size_t keep = k < 31 ? k : 31;
  std::memcpy(rec.name, name, keep);
  rec.name[keep] = 0;
  return !r.Failed();
}

bool ReadDoc(const uint8_t* data, size_t size, Doc& doc) {
  BoundedReader r(data, size);
  if (!ReadHead(r, doc.count)) return false;
  if (!r.CheckCount(uint64_t(doc.count), 34)) return false;  // smallest record
  doc.records.resize(size_t(doc.count));
  for (auto& rec : doc.records)
    if (!ReadRecord(r, rec)) return false;
  doc.channelData = r.Pos();
  return true;
}

bool Sizes(const PsdLayerRecord& rec, int32_t& w, int32_t& h) {
  int64_t w64 = int64_t(rec.right) - rec.left, h64 = int64_t(rec.bottom) - rec.top;
  if (w64 < 0 || h64 < 0 || w64 > kPsdMaxSide || h64 > kPsdMaxSide) return false;
  if (uint64_t(w64) * uint64_t(h64) > kPsdMaxPixels) return false;
  w = int32_t(w64);
  h = int32_t(h64);
  return true;
}

int Lane(int16_t id) {
  switch (id) {
    case 0: return 16;   // red
    case 1: return 8;    // green
    case 2: return 0;    // blue
    case -1: return 24;  // alpha
    default: return -1;
  }
}

}  // namespace

bool DecodePsdChannel(BoundedReader& ch, int32_t rows, int32_t width, int16_t id, uint32_t* pixels) {
  uint16_t comp = 0;
  if (!ch.ReadU16BE(comp)) return false;
  if (rows < 0 || width < 0) return false;
  const int lane = Lane(id);
  // The lane's byte of each pixel: A8R8G8B8 little-endian in memory.
  // An empty layer has no pixel storage at all (pixels may be null).
  uint8_t* bytes = lane >= 0 && pixels ? reinterpret_cast<uint8_t*>(pixels) + lane / 8 : nullptr;
  if (comp == 0) {
    for (int32_t y = 0; y < rows; ++y) {
      const uint8_t* src = ch.Peek(size_t(width));
      if (!src) return false;
      if (bytes) {
        uint8_t* row = bytes + size_t(y) * size_t(width) * 4;
        for (int32_t x = 0; x < width; ++x) row[size_t(x) * 4] = src[x];
      }
      ch.Skip(size_t(width));
    }
    return true;
  }
  if (comp != 1) return false;  // ZIP and anything else
  if (!ch.Skip(size_t(rows) * 2)) return false;  // row byte counts
  for (int32_t y = 0; y < rows; ++y) {
    uint8_t* row = bytes ? bytes + size_t(y) * size_t(width) * 4 : nullptr;
    int32_t x = 0;
    while (x < width) {
      uint8_t h = 0;
      if (!ch.ReadU8(h)) return false;
      if (h == 128) continue;
      if (h < 128) {
        int32_t n = h + 1;
        const uint8_t* src = ch.Peek(size_t(n));
        if (!src || n > width - x) return false;
        if (row)
          for (int32_t i = 0; i < n; ++i) row[size_t(x + i) * 4] = src[i];
        ch.Skip(size_t(n));
        x += n;
      } else {
        int32_t n = 257 - h;
        uint8_t v = 0;
        if (!ch.ReadU8(v) || n > width - x) return false;
        if (row)
          for (int32_t i = 0; i < n; ++i) row[size_t(x + i) * 4] = v;
        x += n;
      }
    }
  }
  return true;
}

bool DecodePsdLayer(const PsdLayerRecord& rec, BoundedReader& at, std::vector<uint32_t>& pixels) {
  int32_t w = 0, h = 0;
  if (!Sizes(rec, w, h)) return false;
  // Each channel must be able to hold what it promises before anything is
  // allocated: raw needs every byte, PackBits at least 2 bytes per 128 pixels.
  const size_t decoded = rec.channels.size() < 4 ? rec.channels.size() : 4;
  uint64_t total = 0;
  for (size_t i = 0; i < rec.channels.size(); ++i) total += rec.channels[i].length;
  if (total > at.Remaining()) return false;
  const uint64_t perRowPacked = 2 + 2 * ((uint64_t(w) + 127) / 128);
  for (size_t i = 0; i < decoded; ++i) {
    const auto& c = rec.channels[i];
    if (Lane(c.id) < 0) continue;
    if (c.length < 2) return false;
    const uint64_t body = c.length - 2;
    const uint64_t need = std::min<uint64_t>(uint64_t(w) * h, uint64_t(h) * perRowPacked);
    if (body < need) return false;
  }
  pixels.assign(size_t(w) * size_t(h), 0xFFFFFFFFu);
  for (size_t i = 0; i < rec.channels.size(); ++i) {
    const auto& c = rec.channels[i];
    if (i < decoded && Lane(c.id) >= 0) {
      BoundedReader ch(at.Data() + at.Pos(), c.length);
      if (!DecodePsdChannel(ch, h, w, c.id, pixels.data())) return false;
    }
    if (!at.Skip(c.length)) return false;
  }
  for (uint32_t& p : pixels)
    if ((p >> 24) == 0) p = 0;
  return true;
}

int32_t GetPsdLayerNum(const uint8_t* data, size_t size) {
  Doc doc;
  if (!ReadDoc(data, size, doc)) return -1;
  return doc.count;
}

std::unique_ptr<PsdLayer> ReadPsdLayer(const uint8_t* data, size_t size, int32_t index) {
  Doc doc;
  if (!ReadDoc(data, size, doc) || index < 0 || index >= doc.count) return nullptr;
  BoundedReader at(data, size);
  at.Seek(doc.channelData);
  for (int32_t i = 0; i < index; ++i)
    for (const auto& c : doc.records[size_t(i)].channels)
      if (!at.Skip(c.length)) return nullptr;
  const PsdLayerRecord& rec = doc.records[size_t(index)];
  auto layer = std::make_unique<PsdLayer>();
  if (!DecodePsdLayer(rec, at, layer->pixels)) return nullptr;
  layer->left = rec.left;
  layer->top = rec.top;
  layer->width = rec.right - rec.left;
  layer->height = rec.bottom - rec.top;
  layer->opacity = rec.opacity;
  std::memcpy(layer->name, rec.name, sizeof layer->name);
  return layer;
}
