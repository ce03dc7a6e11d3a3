/*
 * Turns a LOGFONT into a FreeType face chosen by fontconfig, sized as GDI sizes fonts, and renders
 * glyphs into 8-bit coverage maps. Create matches and opens the first face and fixes the em size,
 * ascent, descent and the synthetic bold, italic and mono flags. Find caches each character's
 * glyph, RenderNew draws it, and FaceFor picks the face holding the character, opening fallback
 * faces by coverage when the matched one lacks it. DecodeText turns the caller's bytes into the
 * code points these take.
 */
#include "win/gdi/gdi_font.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SYNTHESIS_H
#include FT_TRUETYPE_TABLES_H

#include "win/cp932.h"

namespace win::gdi {
namespace {

// Japanese Windows faces and the installed fonts that stand in for them (same proportional or
// fixed pitch). Other names go to fontconfig as they are, whose own aliases map "Arial".
struct Alias {
  const char* windows;
  const char* installed;
};
constexpr Alias kAliases[] = {
    {"MS UI Gothic", "IPAPGothic"}, {"ＭＳ Ｐゴシック", "IPAPGothic"}, {"MS PGothic", "IPAPGothic"},
    {"ＭＳ ゴシック", "IPAGothic"},  {"MS Gothic", "IPAGothic"},      {"ＭＳ 明朝", "IPAMincho"},
    {"MS Mincho", "IPAMincho"},     {"ＭＳ Ｐ明朝", "IPAPMincho"},    {"MS PMincho", "IPAPMincho"},
};

// Only A-Z are folded, so the bytes of multibyte UTF-8 names must match exactly; a length mismatch
// fails at once.
bool SameAsciiNoCase(const std::string& a, const char* b) {
  if (a.size() != std::strlen(b)) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const char x = a[i] >= 'A' && a[i] <= 'Z' ? char(a[i] + 32) : a[i];
    const char y = b[i] >= 'A' && b[i] <= 'Z' ? char(b[i] + 32) : b[i];
    if (x != y) return false;
  }
  return true;
}

}  // namespace

const char* InstalledFaceFor(const std::string& windowsFace) {
  for (const Alias& a : kAliases)
    if (windowsFace == a.windows || SameAsciiNoCase(windowsFace, a.windows)) return a.installed;
  return nullptr;
}

namespace {

// Created once by a static initializer; a failed init stays null for good and makes every Create
// fail.
FT_Library Library() {
  static FT_Library library = [] {
    FT_Library lib = nullptr;
    return FT_Init_FreeType(&lib) == 0 ? lib : nullptr;
  }();
  return library;
}

struct PatternDeleter {
  void operator()(FcPattern* p) const { FcPatternDestroy(p); }
};
using Pattern = std::unique_ptr<FcPattern, PatternDeleter>;

// The best font file for the pattern; `c` (when not 0) must be covered.
bool MatchFile(const LOGFONTA& lf, const std::string& face, char32_t c, std::string& path, int& index) {
  if (!FcInit()) return false;
  Pattern p(FcPatternCreate());
  if (const char* installed = InstalledFaceFor(face))
    FcPatternAddString(p.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(installed));
  if (!face.empty()) FcPatternAddString(p.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(face.c_str()));
  FcPatternAddInteger(p.get(), FC_WEIGHT, FcWeightFromOpenType(lf.lfWeight > 0 ? int(lf.lfWeight) : 400));
  FcPatternAddInteger(p.get(), FC_SLANT, lf.lfItalic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  if (lf.lfCharSet == SHIFTJIS_CHARSET) FcPatternAddString(p.get(), FC_LANG, reinterpret_cast<const FcChar8*>("ja"));
  if (c) {
    FcCharSet* set = FcCharSetCreate();
    FcCharSetAddChar(set, FcChar32(c));
    FcPatternAddCharSet(p.get(), FC_CHARSET, set);
    FcCharSetDestroy(set);
  }
  // Both substitutions must run before matching so that configured aliases and default values take
  // part in it.
  FcConfigSubstitute(nullptr, p.get(), FcMatchPattern);
  FcDefaultSubstitute(p.get());
  FcResult result = FcResultNoMatch;
  Pattern match(FcFontMatch(nullptr, p.get(), &result));
  if (!match) return false;
  FcChar8* file = nullptr;
  if (FcPatternGetString(match.get(), FC_FILE, 0, &file) != FcResultMatch || !file) return false;
  path = reinterpret_cast<const char*>(file);
  index = 0;
  FcPatternGetInteger(match.get(), FC_INDEX, 0, &index);
  return true;
}

}  // namespace

struct FontFace::Face {
  FT_Face face = nullptr;
  std::string path;
  ~Face() {
    if (face) FT_Done_Face(face);
  }
};

// Each early return frees the partly built Face through its unique_ptr.
std::unique_ptr<FontFace> FontFace::Create(const LOGFONTA& lf, const std::string& faceUtf8) {
  FT_Library lib = Library();
  std::string path;
  int index = 0;
  if (!lib || !MatchFile(lf, faceUtf8, 0, path, index)) return nullptr;
  auto face = std::make_unique<Face>();
  face->path = path;
  if (FT_New_Face(lib, path.c_str(), index, &face->face) != 0) return nullptr;
  FT_Face f = face->face;

  std::unique_ptr<FontFace> font(new FontFace);
  font->m_path = path;
  // Windows sizes: a negative height is the character (em) height, a positive one the cell
  // height, ascent plus descent, from the font's Windows metrics.
  const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(f, FT_SFNT_OS2));
  // A units-per-em of 0 is taken as 1000; the cell falls back to FreeType's ascender minus
  // descender when the OS/2 Windows metrics are absent or zero.
  const int upem = f->units_per_EM > 0 ? f->units_per_EM : 1000;
  const int cellUnits = os2 && os2->usWinAscent + os2->usWinDescent > 0 ? os2->usWinAscent + os2->usWinDescent
                                                                         : f->ascender - f->descender;
  int em;
  // With 1000 units per em and a 1200-unit cell, lfHeight 16 gives em = round(16 * 1000 / 1200) =
  // 13; a height of 0 gives 12, and every result is capped at 2048.
  if (lf.lfHeight < 0) em = -lf.lfHeight;
  else if (lf.lfHeight > 0) em = std::max(1, int(std::lround(double(lf.lfHeight) * upem / std::max(1, cellUnits))));
  else em = 12;
  em = std::min(em, 2048);
  if (FT_Set_Pixel_Sizes(f, 0, FT_UInt(em)) != 0) return nullptr;
  font->m_em = em;
  // usWinAscent 900 at em 13 gives round(11.7) = 12 pixels; the FreeType fallback metrics are 26.6
  // fixed point and round up by adding 63 before the shift.
  if (os2 && os2->usWinAscent + os2->usWinDescent > 0) {
    font->m_ascent = int(std::lround(double(os2->usWinAscent) * em / upem));
    font->m_descent = int(std::lround(double(os2->usWinDescent) * em / upem));
  } else {
    font->m_ascent = int((f->size->metrics.ascender + 63) >> 6);
    font->m_descent = int((-f->size->metrics.descender + 63) >> 6);
  }
  // lfHeight 16 with ascent 12 leaves descent 4, so ascent plus descent equals the positive
  // height.
  if (lf.lfHeight > 0) font->m_descent = std::max(0, int(lf.lfHeight) - font->m_ascent);  // the cell as asked
  // Styling is synthesized only when the face lacks it, so a real bold face is not emboldened
  // again.
  font->m_bold = lf.lfWeight >= FW_SEMIBOLD && !(f->style_flags & FT_STYLE_FLAG_BOLD);
  font->m_italic = lf.lfItalic && !(f->style_flags & FT_STYLE_FLAG_ITALIC);
  font->m_mono = lf.lfQuality == NONANTIALIASED_QUALITY;
  font->m_faces.push_back(std::move(face));
  return font;
}

FontFace::~FontFace() = default;

// Faces are tried in order, so the matched font beats the fallbacks; glyph index 0 means the face
// lacks the character.
FontFace::Face* FontFace::FaceFor(char32_t c, unsigned* index) {
  for (auto& face : m_faces) {
    if ((*index = FT_Get_Char_Index(face->face, FT_ULong(c))) != 0) return face.get();
  }
  // A character the font lacks: a font that has it, as Windows links fonts. Bounded, so that
  // text of many scripts cannot open files without end.
  if (m_faces.size() >= 6) return nullptr;
  // Fallback matching asks only for coverage, at normal weight and with no family; RenderNew still
  // applies the synthetic styling.
  LOGFONTA any{};
  any.lfWeight = FW_NORMAL;
  std::string path;
  int faceIndex = 0;
  if (!MatchFile(any, "", c, path, faceIndex)) return nullptr;
  for (auto& face : m_faces)
    if (face->path == path) return nullptr;  // the best match lacks it too
  auto face = std::make_unique<Face>();
  face->path = path;
  if (FT_New_Face(Library(), path.c_str(), faceIndex, &face->face) != 0) return nullptr;
  // Fallbacks take the matched em so mixed text shares one size; a face that fails here is freed,
  // not kept.
  if (FT_Set_Pixel_Sizes(face->face, 0, FT_UInt(m_em)) != 0) return nullptr;
  *index = FT_Get_Char_Index(face->face, FT_ULong(c));
  if (*index == 0) return nullptr;
  m_faces.push_back(std::move(face));
  return m_faces.back().get();
}

int FontFace::Advance(char32_t c) {
  const Glyph* g = Find(c);
  return g ? g->advance : 0;
}

bool FontFace::Render(char32_t c, Glyph& out) {
  const Glyph* g = Find(c);
  if (!g) return false;
  out = *g;
  return true;
}

// Misses are cached as null too, so a character no font has is searched for only once.
const Glyph* FontFace::Find(char32_t c) {
  auto found = m_glyphs.find(c);
  if (found != m_glyphs.end()) return found->second.get();
  // Text of many scripts must not grow the cache without end.
  if (m_glyphs.size() >= 8192) m_glyphs.clear();
  // The clear above destroys every cached Glyph, so a pointer from Find is good only until the
  // next Find.
  auto glyph = std::make_unique<Glyph>();
  if (!RenderNew(c, *glyph)) glyph.reset();
  return m_glyphs.emplace(c, std::move(glyph)).first->second.get();
}

bool FontFace::RenderNew(char32_t c, Glyph& out) {
  unsigned index = 0;
  Face* face = FaceFor(c, &index);
  if (!face) return false;
  FT_Face f = face->face;
  // Embedded bitmaps are skipped so every glyph is an outline that the embolden and oblique steps
  // can change.
  const FT_Int32 load = FT_LOAD_NO_BITMAP | (m_mono ? FT_LOAD_TARGET_MONO : FT_LOAD_TARGET_NORMAL);
  if (FT_Load_Glyph(f, index, load) != 0) return false;
  if (m_bold) FT_GlyphSlot_Embolden(f->glyph);
  if (m_italic) FT_GlyphSlot_Oblique(f->glyph);
  if (FT_Render_Glyph(f->glyph, m_mono ? FT_RENDER_MODE_MONO : FT_RENDER_MODE_NORMAL) != 0) return false;
  const FT_Bitmap& bm = f->glyph->bitmap;
  out.left = f->glyph->bitmap_left;
  out.top = f->glyph->bitmap_top;
  out.width = int(bm.width);
  out.rows = int(bm.rows);
  // The advance is 26.6 fixed point rounded to nearest: 800 (12.5 px) gives (800 + 32) >> 6 = 13.
  out.advance = int((f->glyph->advance.x + 32) >> 6);
  out.coverage.assign(std::size_t(out.width) * out.rows, 0);
  for (int y = 0; y < out.rows; ++y) {
    const unsigned char* row = bm.buffer + std::ptrdiff_t(y) * bm.pitch;
    for (int x = 0; x < out.width; ++x) {
      BYTE v;
      // Mono rows pack 8 pixels per byte, high bit first: x = 10 reads byte 1 under mask 0x20, and
      // a set bit means 255. Gray maps with other than 256 levels are stretched to 0..255.
      if (bm.pixel_mode == FT_PIXEL_MODE_MONO) v = (row[x >> 3] & (0x80 >> (x & 7))) ? 255 : 0;
      else v = bm.num_grays > 1 && bm.num_grays != 256 ? BYTE(row[x] * 255 / (bm.num_grays - 1)) : row[x];
      out.coverage[std::size_t(y) * out.width + x] = v;
    }
  }
  return true;
}

// CP932 is tried only when the bytes are not valid UTF-8; if neither decodes, the result is empty.
std::u32string DecodeText(const char* text, std::size_t length) {
  const std::string_view bytes(text, length);
  std::optional<std::u16string> utf16 = Utf8ToUtf16(bytes);
  if (!utf16) {
    if (std::optional<std::string> utf8 = Cp932ToUtf8(bytes)) utf16 = Utf8ToUtf16(*utf8);
  }
  std::u32string out;
  if (!utf16) return out;
  for (std::size_t i = 0; i < utf16->size(); ++i) {
    char32_t c = (*utf16)[i];
    // A high surrogate followed by a low one is combined: 0xD83D, 0xDE00 gives 0x10000 + (0x3D <<
    // 10) + 0x200 = 0x1F600; an unpaired one passes through as is.
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < utf16->size()) {
      const char32_t lo = (*utf16)[i + 1];
      if (lo >= 0xDC00 && lo < 0xE000) {
        c = 0x10000 + ((c - 0xD800) << 10) + (lo - 0xDC00);
        ++i;
      }
    }
    out.push_back(c);
  }
  return out;
}

}  // namespace win::gdi
