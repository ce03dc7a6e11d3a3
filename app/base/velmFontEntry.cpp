#include "velmFontEntry.h"

#include <cstdlib>
#include <cstring>

velmFontEntry::velmFontEntry(const char* face, int height, int weight, BYTE charset, BYTE quality,
                             BYTE pitchAndFamily)
    : m_strFace(face),
      m_iHeight(height),
      m_iWeight(weight),
      m_byCharset(charset),
      m_byQuality(quality),
      m_byPitchAndFamily(pitchAndFamily) {
  // The face is matched through fontconfig to an installed font (a Japanese one for the
  // Japanese faces). A GDI height is the cell height in pixels; a negative one the glyph height.
  m_font.setFamily(QString::fromUtf8(face ? face : ""));
  if (height != 0) m_font.setPixelSize(std::abs(height));
  // GDI weights run 100..900 as Qt's do.
  if (weight > 0) m_font.setWeight(static_cast<QFont::Weight>(weight < 100 ? 100 : (weight > 900 ? 900 : weight)));
  m_font.setItalic(false);
  m_font.setUnderline(false);
  m_font.setStrikeOut(false);
}

bool velmFontEntry::Matches(const char* face, int height, int weight, BYTE charset, BYTE quality,
                            BYTE pitchAndFamily) const {
  return std::strcmp(m_strFace, face ? face : "") == 0 && m_iHeight == height && m_iWeight == weight &&
         m_byCharset == charset && m_byQuality == quality && m_byPitchAndFamily == pitchAndFamily;
}
