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
  return true;  // a count of 0 is a document without layers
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

namespace {

// The compression word and, for PackBits, the row byte-count table.
bool ChannelStart(BoundedReader& ch, int32_t rows, uint16_t* comp) {
  if (!ch.ReadU16BE(*comp)) return false;
  if (*comp == 0) return true;
  if (*comp != 1) return false;  // ZIP and anything else
  return ch.Skip(size_t(rows) * 2);
}

// One row of width bytes into out (null: read past it).
bool DecodeRow(BoundedReader& ch, uint16_t comp, int32_t width, uint8_t* out) {
  if (comp == 0) {
    const uint8_t* src = ch.Peek(size_t(width));
    if (!src) return false;
    if (out) std::memcpy(out, src, size_t(width));
    return ch.Skip(size_t(width));
  }
  int32_t x = 0;
  while (x < width) {
    uint8_t h = 0;
    if (!ch.ReadU8(h)) return false;
    if (h == 128) continue;
    if (h < 128) {
      const int32_t n = h + 1;
      const uint8_t* src = ch.Peek(size_t(n));
      if (!src || n > width - x) return false;
      if (out) std::memcpy(out + x, src, size_t(n));
      ch.Skip(size_t(n));
      x += n;
    } else {
      const int32_t n = 257 - h;
      uint8_t v = 0;
      if (!ch.ReadU8(v) || n > width - x) return false;
      if (out) std::memset(out + x, v, size_t(n));
      x += n;
    }
  }
  return true;
}

}  // namespace

bool DecodePsdChannel(BoundedReader& ch, int32_t rows, int32_t width, int16_t id, uint32_t* pixels) {
  if (rows < 0 || width < 0) return false;
  uint16_t comp = 0;
  if (!ChannelStart(ch, rows, &comp)) return false;
  const int lane = Lane(id);
  // The lane's byte of each pixel: A8R8G8B8 little-endian in memory.
  // An empty layer has no pixel storage at all (pixels may be null).
  uint8_t* bytes = lane >= 0 && pixels ? reinterpret_cast<uint8_t*>(pixels) + lane / 8 : nullptr;
  std::vector<uint8_t> line(static_cast<size_t>(width));
  for (int32_t y = 0; y < rows; ++y) {
    if (!DecodeRow(ch, comp, width, bytes ? line.data() : nullptr)) return false;
    if (bytes) {
      uint8_t* row = bytes + size_t(y) * size_t(width) * 4;
      for (int32_t x = 0; x < width; ++x) row[size_t(x) * 4] = line[size_t(x)];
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
  // The decoded channels side by side, each a row at a time into its plane
  // row (in list order, so a later channel of one lane wins), then the row's
  // pixels made from the four planes in one pass.
  struct Source {
    BoundedReader reader;
    uint16_t comp;
    int plane;  // 0 blue, 1 green, 2 red, 3 alpha
  };
  std::vector<Source> sources;
  size_t offset = 0;
  for (size_t i = 0; i < rec.channels.size(); ++i) {
    const auto& c = rec.channels[i];
    if (i < decoded && Lane(c.id) >= 0) {
      Source src{BoundedReader(at.Data() + at.Pos() + offset, c.length), 0, Lane(c.id) / 8};
      if (!ChannelStart(src.reader, h, &src.comp)) return false;
      sources.push_back(src);
    }
    offset += c.length;
  }
  // Without a colour or alpha channel every lane reads 255: opaque white.
  // One fill, bounded by the area limit however few bytes the file has.
  if (sources.empty()) {
    pixels.assign(size_t(w) * size_t(h), 0xFFFFFFFFu);
    return at.Skip(size_t(total));
  }
  pixels.assign(size_t(w) * size_t(h), 0);
  std::vector<uint8_t> planes(static_cast<size_t>(w) * 4);
  uint8_t* base = w > 0 ? planes.data() : nullptr;  // a zero-width layer reads past its rows
  for (int32_t y = 0; y < h; ++y) {
    // A channel the layer lacks reads 255 (an opaque layer without alpha).
    if (base) std::memset(base, 0xFF, planes.size());
    for (Source& src : sources)
      if (!DecodeRow(src.reader, src.comp, w, base ? base + size_t(src.plane) * size_t(w) : nullptr)) return false;
    if (!base) continue;
    const uint8_t *b = planes.data(), *g = b + w, *r = g + w, *a = r + w;
    uint32_t* out = pixels.data() + size_t(y) * size_t(w);
    for (int32_t x = 0; x < w; ++x) {
      const uint32_t p = uint32_t(b[x]) | uint32_t(g[x]) << 8 | uint32_t(r[x]) << 16 | uint32_t(a[x]) << 24;
      out[x] = a[x] ? p : 0u;  // fully transparent pixels are transparent black
    }
  }
  for (size_t i = 0; i < rec.channels.size(); ++i)
    if (!at.Skip(rec.channels[i].length)) return false;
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
