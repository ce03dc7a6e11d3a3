// One font of the application's font cache: the CreateFont arguments that tell fonts apart and
// the font made from them.
#pragma once

#include <QFont>

#include "mfc/cstring.h"
#include "win/types.h"

class velmFontEntry {
 public:
  velmFontEntry(const char* face, int height, int weight, BYTE charset, BYTE quality, BYTE pitchAndFamily);

  bool Matches(const char* face, int height, int weight, BYTE charset, BYTE quality, BYTE pitchAndFamily) const;
  QFont* GetFont() { return &m_font; }

  CString m_strFace;
  int m_iHeight;
  int m_iWeight;
  BYTE m_byCharset;
  BYTE m_byQuality;
  BYTE m_byPitchAndFamily;

 private:
  QFont m_font;
};
