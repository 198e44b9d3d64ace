/*
 * Builds a Photoshop document as one growing big-endian byte vector. WritePsd writes the header,
 * the layer records and then the channel data in the same order, and fills in the two enclosing
 * lengths once the sizes are known. The FromArgb helpers turn pixels into layer specs for it.
 * Length overrides change only the number stored in the file, not the bytes that follow.
 */
#include "tools/lib/psd_writer.h"

#include <algorithm>
#include <cstring>

namespace tools {
namespace {

void U8(std::vector<uint8_t>& o, uint8_t v) { o.push_back(v); }
void U16(std::vector<uint8_t>& o, uint16_t v) {
  o.push_back(uint8_t(v >> 8));
  o.push_back(uint8_t(v));
}
void U32(std::vector<uint8_t>& o, uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) o.push_back(uint8_t(v >> s));
}
void Bytes(std::vector<uint8_t>& o, const void* p, size_t n) {
  const auto* b = static_cast<const uint8_t*>(p);
  o.insert(o.end(), b, b + n);
}
// Overwrites in place and does not grow the vector, so the four bytes must already have been
// written as a placeholder.
void PutU32At(std::vector<uint8_t>& o, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) o[at + size_t(i)] = uint8_t(v >> (24 - 8 * i));
}

// The result starts with the two-byte compression word, so its size is also the channel length the
// layer record declares: a raw 2 x 2 plane gives 6.
std::vector<uint8_t> EncodeChannel(const PsdChannelSpec& c, int32_t w, int32_t h) {
  std::vector<uint8_t> out;
  U16(out, c.compression);
  if (c.encoded) {
    Bytes(out, c.encoded->data(), c.encoded->size());
    return out;
  }
  const size_t ww = w > 0 ? size_t(w) : 0, hh = h > 0 ? size_t(h) : 0;
  std::vector<uint8_t> plane = c.bytes;
  // A short plane is filled with zeros and a long one cut, so the row loop below can read ww bytes
  // for each of hh rows.
  plane.resize(ww * hh, 0);
  if (c.compression == 1) {
    // Rows are packed before anything is written because the format puts the table of all row
    // lengths ahead of the row data.
    std::vector<std::vector<uint8_t>> rows;
    for (size_t y = 0; y < hh; ++y) rows.push_back(PackBitsRow(plane.data() + y * ww, ww));
    for (auto& r : rows) U16(out, uint16_t(r.size()));
    for (auto& r : rows) Bytes(out, r.data(), r.size());
  } else {
    Bytes(out, plane.data(), plane.size());
  }
  return out;
}

}  // namespace

// A header of 257 - run (129 to 255) repeats the next byte, and one of lit - 1 (0 to 127) copies
// that many plus one; 128 is not produced. The row 5 5 5 7 8 becomes FE 05 01 07 08.
std::vector<uint8_t> PackBitsRow(const uint8_t* row, size_t n) {
  std::vector<uint8_t> out;
  size_t i = 0;
  while (i < n) {
    size_t run = 1;
    while (i + run < n && run < 128 && row[i + run] == row[i]) ++run;
    if (run >= 2) {
      out.push_back(uint8_t(257 - run));
      out.push_back(row[i]);
      i += run;
      continue;
    }
    // A literal ends just before two equal bytes, so that the pair opens a run on the next pass.
    size_t lit = 1;
    while (i + lit < n && lit < 128 && !(i + lit + 1 < n && row[i + lit] == row[i + lit + 1])) ++lit;
    out.push_back(uint8_t(lit - 1));
    out.insert(out.end(), row + i, row + i + lit);
    i += lit;
  }
  return out;
}

std::vector<uint8_t> WritePsd(const PsdDocSpec& doc) {
  std::vector<uint8_t> o;
  Bytes(o, "8BPS", 4);
  U16(o, doc.version);
  for (int i = 0; i < 6; ++i) U8(o, 0);
  // The channel count of the merged image, which must agree with the three planes appended at the
  // end.
  U16(o, 3);
  U32(o, uint32_t(doc.height));
  U32(o, uint32_t(doc.width));
  U16(o, doc.depth);
  U16(o, doc.mode);
  U32(o, 0);  // colour-mode data
  U32(o, 0);  // image resources

  const size_t lmAt = o.size();
  U32(o, 0);
  const size_t liAt = o.size();
  U32(o, 0);
  const size_t liStart = o.size();
  int16_t count = int16_t(doc.layers.size());
  U16(o, uint16_t(doc.negativeCount ? -count : count));

  std::vector<std::vector<std::vector<uint8_t>>> data;
  for (const auto& l : doc.layers) {
    const int32_t w = l.right - l.left, h = l.bottom - l.top;
    // The encoded channels are needed now for their sizes but kept aside, since all the records
    // come before the first channel's data.
    data.emplace_back();
    for (const auto& c : l.channels) data.back().push_back(EncodeChannel(c, w, h));
    U32(o, uint32_t(l.top));
    U32(o, uint32_t(l.left));
    U32(o, uint32_t(l.bottom));
    U32(o, uint32_t(l.right));
    U16(o, uint16_t(l.channels.size()));
    for (size_t i = 0; i < l.channels.size(); ++i) {
      U16(o, uint16_t(l.channels[i].id));
      U32(o, l.channels[i].length ? *l.channels[i].length : uint32_t(data.back()[i].size()));
    }
    Bytes(o, "8BIMnorm", 8);
    U8(o, l.opacity);
    U8(o, 0);
    U8(o, 0);
    U8(o, 0);
    std::vector<uint8_t> extra;
    U32(extra, 0);  // layer mask
    U32(extra, 0);  // blending ranges
    U8(extra, uint8_t(l.name.size()));
    Bytes(extra, l.name.data(), l.name.size());
    // The length byte, the name and the padding together fill a multiple of four: a 3-byte name
    // needs no padding, a 4-byte one needs 3 zeros.
    for (size_t pad = (l.name.size() + 4) / 4 * 4 - 1 - l.name.size(); pad > 0; --pad) U8(extra, 0);
    U32(o, l.extraLength ? *l.extraLength : uint32_t(extra.size()));
    Bytes(o, extra.data(), extra.size());
  }
  for (auto& layer : data)
    for (auto& c : layer) Bytes(o, c.data(), c.size());
  // Padding to an even size comes before the length is taken, so the length includes it.
  if ((o.size() - liStart) % 2) U8(o, 0);
  const uint32_t liLen = uint32_t(o.size() - liStart);
  U32(o, 0);  // global layer mask info
  PutU32At(o, liAt, doc.layerInfoLength ? *doc.layerInfoLength : liLen);
  // Counted from liAt, so this outer length takes in the inner length field and the global mask
  // word, while the inner length starts after its own field.
  PutU32At(o, lmAt, doc.layerAndMaskLength ? *doc.layerAndMaskLength : uint32_t(o.size() - liAt));

  // Merged image: raw, opaque white.
  U16(o, 0);
  const size_t plane = size_t(doc.width > 0 ? doc.width : 0) * size_t(doc.height > 0 ? doc.height : 0);
  o.insert(o.end(), plane * 3, 0xFF);
  return o;
}

PsdLayerSpec PsdLayerFromArgb(const std::string& name, int32_t left, int32_t top, int32_t w, int32_t h,
                              const std::vector<uint32_t>& argb, uint16_t compression, bool alpha) {
  PsdLayerSpec l;
  l.name = name;
  l.left = left;
  l.top = top;
  l.right = left + w;
  l.bottom = top + h;
  const int16_t ids[4] = {-1, 0, 1, 2};
  const int shifts[4] = {24, 16, 8, 0};
  // Starting at 1 skips the alpha entry. With alpha, the pixel 0x80FF0010 gives 80, FF, 00 and 10
  // to channels -1, 0, 1 and 2.
  for (int c = alpha ? 0 : 1; c < 4; ++c) {
    PsdChannelSpec ch;
    ch.id = ids[c];
    ch.compression = compression;
    ch.bytes.resize(size_t(w) * size_t(h));
    for (size_t i = 0; i < ch.bytes.size() && i < argb.size(); ++i) ch.bytes[i] = uint8_t(argb[i] >> shifts[c]);
    l.channels.push_back(std::move(ch));
  }
  return l;
}

PsdLayerSpec PsdLayerCroppedFromArgb(const std::string& name, int32_t left, int32_t top, int32_t w,
                                     int32_t h, const std::vector<uint32_t>& argb,
                                     uint16_t compression, int32_t margin) {
  // The box starts inside out, so the first visible pixel sets all four sides, and x1 stays -1
  // when there is none.
  int32_t x0 = w, y0 = h, x1 = -1, y1 = -1;
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      const size_t i = size_t(y) * size_t(w) + size_t(x);
      if (i >= argb.size() || (argb[i] >> 24) == 0) continue;
      x0 = std::min(x0, x);
      x1 = std::max(x1, x);
      y0 = std::min(y0, y);
      y1 = std::max(y1, y);
    }
  if (x1 < 0) return PsdLayerFromArgb(name, left, top, 1, 1, {0u}, compression);
  margin = std::max(margin, 0);
  // The margin is clamped to the image: at width 100, visible columns 0 to 10 with margin 1 become
  // 0 to 11.
  x0 = std::max(0, x0 - margin);
  y0 = std::max(0, y0 - margin);
  x1 = std::min(w - 1, x1 + margin);
  y1 = std::min(h - 1, y1 + margin);
  const int32_t cw = x1 - x0 + 1, ch = y1 - y0 + 1;
  std::vector<uint32_t> box(size_t(cw) * size_t(ch));
  for (int32_t y = 0; y < ch; ++y)
    for (int32_t x = 0; x < cw; ++x) {
      const size_t i = size_t(y + y0) * size_t(w) + size_t(x + x0);
      box[size_t(y) * size_t(cw) + size_t(x)] = i < argb.size() ? argb[i] : 0u;
    }
  // Adding the box's corner to the layer position keeps each pixel at its former place on the
  // canvas.
  return PsdLayerFromArgb(name, left + x0, top + y0, cw, ch, box, compression);
}

std::vector<uint8_t> WritePsdLayers(int32_t w, int32_t h, const std::vector<PsdLayerSpec>& layers) {
  PsdDocSpec d;
  d.width = w;
  d.height = h;
  d.layers = layers;
  return WritePsd(d);
}

}  // namespace tools
