/*
 * Finds a Japanese monospace font through fontconfig and renders its glyphs with FreeType. Opening
 * resolves a file path first, then creates a FreeType library and face owned by that one FontFace
 * and sets the pixel height. Rendering loads one glyph at a time into the face's single slot and
 * copies it out as 8-bit coverage.
 */
#include "platform/font.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <mutex>

namespace plat {

struct FontFace::Impl {
  FT_Library lib = nullptr;
  FT_Face face = nullptr;
};

namespace {
std::mutex g_fcMu;  // fontconfig's default configuration is not thread-safe to build

// Returns the font file's path, or empty when nothing suitable matches. The family is filled in
// even when the kana test rejects the match, so success is judged by the path.
std::string Resolve(std::string* family) {
  std::lock_guard<std::mutex> lock(g_fcMu);
  // A configuration of our own, destroyed after the look-up: nothing of
  // fontconfig stays behind (the process-wide one never goes away).
  FcConfig* config = FcInitLoadConfigAndFonts();
  if (!config) return {};
  FcPattern* pat = FcPatternCreate();
  FcPatternAddString(pat, FC_FAMILY, reinterpret_cast<const FcChar8*>("IPAGothic"));
  FcPatternAddString(pat, FC_FAMILY, reinterpret_cast<const FcChar8*>("monospace"));
  FcPatternAddInteger(pat, FC_SPACING, FC_MONO);
  FcLangSet* ls = FcLangSetCreate();
  FcLangSetAdd(ls, reinterpret_cast<const FcChar8*>("ja"));
  FcPatternAddLangSet(pat, FC_LANG, ls);
  FcLangSetDestroy(ls);
  // Both substitution steps come before FcFontMatch, which expects a pattern already completed by
  // the configuration's rules and the defaults.
  FcConfigSubstitute(config, pat, FcMatchPattern);
  FcDefaultSubstitute(pat);
  FcResult res = FcResultNoMatch;
  FcPattern* match = FcFontMatch(config, pat, &res);
  FcPatternDestroy(pat);
  std::string path;
  if (match) {
    FcChar8* file = nullptr;
    FcCharSet* cs = nullptr;
    // Only a face that covers kana is a Japanese face.
    bool japanese = FcPatternGetCharSet(match, FC_CHARSET, 0, &cs) == FcResultMatch && cs &&
                    FcCharSetHasChar(cs, 0x3042) && FcCharSetHasChar(cs, 0xFF71);
    if (japanese && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file)
      path = reinterpret_cast<const char*>(file);
    FcChar8* fam = nullptr;
    if (family && FcPatternGetString(match, FC_FAMILY, 0, &fam) == FcResultMatch && fam)
      *family = reinterpret_cast<const char*>(fam);
    FcPatternDestroy(match);
  }
  FcConfigDestroy(config);
  return path;
}
}  // namespace

FontFace::~FontFace() {
  if (impl_) {
    // The face goes before its library: FT_Done_FreeType discards the faces still open in it, so
    // the reverse order would release this one twice.
    if (impl_->face) FT_Done_Face(impl_->face);
    if (impl_->lib) FT_Done_FreeType(impl_->lib);
    delete impl_;
  }
}

std::unique_ptr<FontFace> FontFace::OpenJapaneseMono(int32_t pixelHeight) {
  if (pixelHeight <= 0) return nullptr;
  std::string family;
  std::string path = Resolve(&family);
  if (path.empty()) return nullptr;
  std::unique_ptr<FontFace> f(new FontFace);
  f->impl_ = new Impl;
  // From here each early return destroys f, whose destructor releases whatever has been created so
  // far.
  if (FT_Init_FreeType(&f->impl_->lib) != 0) return nullptr;
  if (FT_New_Face(f->impl_->lib, path.c_str(), 0, &f->impl_->face) != 0) return nullptr;
  if (FT_Set_Pixel_Sizes(f->impl_->face, 0, FT_UInt(pixelHeight)) != 0) return nullptr;
  f->path_ = path;
  f->family_ = family;
  const FT_Size_Metrics& m = f->impl_->face->size->metrics;
  // FreeType gives these in 26.6 fixed point, 64 units to a pixel: 832 becomes 13.
  f->ascender_ = int32_t(m.ascender >> 6);
  f->lineHeight_ = int32_t(m.height >> 6);
  return f;
}

bool FontFace::Render(uint32_t codepoint, GlyphBitmap* out) const {
  if (!impl_ || !impl_->face || !out) return false;
  FT_UInt index = FT_Get_Char_Index(impl_->face, codepoint);
  if (index == 0) return false;
  if (FT_Load_Glyph(impl_->face, index, FT_LOAD_RENDER | FT_LOAD_TARGET_LIGHT) != 0) return false;
  const FT_GlyphSlot g = impl_->face->glyph;
  const FT_Bitmap& b = g->bitmap;
  out->width = int32_t(b.width);
  out->rows = int32_t(b.rows);
  out->left = g->bitmap_left;
  out->top = g->bitmap_top;
  out->advance = int32_t(g->advance.x >> 6);
  out->coverage.assign(size_t(b.width) * b.rows, 0);
  for (unsigned y = 0; y < b.rows; ++y)
    for (unsigned x = 0; x < b.width; ++x) {
      // Rows lie pitch bytes apart, which can exceed the width, while coverage is packed tightly.
      // In a one-bit bitmap the leftmost pixel is the highest bit: x = 10 reads byte 1, bit 5, and
      // yields 0 or 255.
      const unsigned char* row = b.buffer + ptrdiff_t(y) * b.pitch;
      out->coverage[size_t(y) * b.width + x] =
          b.pixel_mode == FT_PIXEL_MODE_MONO ? ((row[x >> 3] >> (7 - (x & 7))) & 1) * 255 : row[x];
    }
  return true;
}

}  // namespace plat
