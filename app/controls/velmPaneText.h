// What the panes write with: the font cache's faces and the title shown for a file.
#pragma once

#include <QFont>
#include <QString>

#include "velmFontCache.h"

// The name of a file without its folder.
inline QString velmFileTitle(const char* path) {
  if (!path || !*path) return QString();
  const QString whole = QString::fromUtf8(path);
  return whole.mid(whole.lastIndexOf('/') + 1);
}
