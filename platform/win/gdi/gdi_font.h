// A GDI font made real: the font file fontconfig picks for a LOGFONT, sized as GDI sizes
// fonts, with glyphs rendered by FreeType. Callers hold the GDI lock around every use.
#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "win/gdi/gdi.h"

namespace win::gdi {

struct Glyph {
  int left = 0;     // from the pen position to the first column
  int top = 0;      // from the baseline up to the first row
  int width = 0;
  int rows = 0;
  int advance = 0;  // whole pixels
  std::vector<BYTE> coverage;  // width x rows, 0..255
};

class FontFace {
 public:
  // Null when fontconfig finds no font file at all.
  static std::unique_ptr<FontFace> Create(const LOGFONTA& font, const std::string& faceUtf8);
  ~FontFace();
  FontFace(const FontFace&) = delete;
  FontFace& operator=(const FontFace&) = delete;

  int Ascent() const { return m_ascent; }
  int Descent() const { return m_descent; }
  int EmPixels() const { return m_em; }
  const std::string& Path() const { return m_path; }
  int Advance(char32_t c);
  // False for a character no installed font has (it then takes no space).
  bool Render(char32_t c, Glyph& out);
  // The character's glyph, rendered once and kept; null where Render is false.
  const Glyph* Find(char32_t c);

 private:
  struct Face;
  FontFace() = default;
  Face* FaceFor(char32_t c, unsigned* index);
  bool RenderNew(char32_t c, Glyph& out);

  // Rendered glyphs by character; null for a character no font has.
  std::unordered_map<char32_t, std::unique_ptr<Glyph>> m_glyphs;

  std::vector<std::unique_ptr<Face>> m_faces;  // [0] the matched font, then fallbacks by character
  std::string m_path;
  int m_em = 0, m_ascent = 0, m_descent = 0;
  bool m_bold = false, m_italic = false, m_mono = false;
};

// The installed font that stands in for a Japanese Windows face (UTF-8 name, ASCII case ignored),
// or null for a face that has none.
const char* InstalledFaceFor(const std::string& windowsFace);

// Text as code points: UTF-8, or CP932 bytes where the text is not UTF-8.
std::u32string DecodeText(const char* text, std::size_t length);

}  // namespace win::gdi
