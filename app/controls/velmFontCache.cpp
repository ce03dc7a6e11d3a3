/*
 * Keeps one font entry per set of arguments in a list, found by linear search and made on a miss.
 * The constructor registers the cache in a file-level pointer, which velmGetFontCache returns.
 */
#include "velmFontCache.h"

#include <QFont>
#include <QWidget>

#include "velmFontEntry.h"

namespace {

velmFontCache* g_pFontCache = nullptr;

}  // namespace

velmFontCache* velmGetFontCache() { return g_pFontCache; }

velmFontCache::velmFontCache() { g_pFontCache = this; }

velmFontCache::~velmFontCache() {
  m_fonts.clear();  // in list order
  // Cleared only while this cache is still the registered one, because a newer cache takes over
  // the pointer in its constructor.
  if (g_pFontCache == this) g_pFontCache = nullptr;
}

QFont* velmFontCache::QueryFont(const char* face, int height, int weight, QWidget* window, BYTE quality,
                                BYTE pitchAndFamily, BYTE charset) {
  velmFontEntry* found = nullptr;
  // Entries stay in the list until the cache is destroyed, so a returned pointer is valid as long
  // as the cache.
  for (const auto& entry : m_fonts) {
    if (entry->Matches(face, height, weight, charset, quality, pitchAndFamily)) {
      found = entry.get();
      break;
    }
  }
  if (!found) {
    m_fonts.push_back(std::make_unique<velmFontEntry>(face, height, weight, charset, quality, pitchAndFamily));
    found = m_fonts.back().get();
  }
  if (window) window->setFont(*found->GetFont());
  return found->GetFont();
}

QFont velmPanelFont(int height) {
  if (velmFontCache* cache = velmGetFontCache())
    if (QFont* font = cache->QueryFont("MS UI Gothic", height, 400, nullptr, 0, 0, 1)) return *font;
  // Without a cache a new font is made on each call.
  QFont font("MS UI Gothic");
  font.setPixelSize(height);
  return font;
}
