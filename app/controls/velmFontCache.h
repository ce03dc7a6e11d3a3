// The control panel's fonts, made once per set of arguments and kept until the program ends.
// The application object owns the one cache; the panes reach it through velmGetFontCache().
#pragma once

#include <list>
#include <memory>

#include "win/types.h"

class QFont;
class QWidget;
class velmFontEntry;

class velmFontCache {
 public:
  velmFontCache();
  ~velmFontCache();
  velmFontCache(const velmFontCache&) = delete;
  velmFontCache& operator=(const velmFontCache&) = delete;

  // The cached font of these arguments, made on the first request; set on window when given.
  QFont* QueryFont(const char* face, int height, int weight, QWidget* window, BYTE quality, BYTE pitchAndFamily,
                   BYTE charset);
  int GetFontCount() const { return static_cast<int>(m_fonts.size()); }

 private:
  std::list<std::unique_ptr<velmFontEntry>> m_fonts;
};

// The running program's cache (null before the application object is made and after it is gone).
velmFontCache* velmGetFontCache();

// "MS UI Gothic" of the pixel height, from the cache when there is one.
QFont velmPanelFont(int height);
