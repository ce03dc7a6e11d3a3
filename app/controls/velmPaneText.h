// What the panes write with: the font cache's faces and the title shown for a file.
#pragma once

#include <QFont>
#include <QString>

#include "velmApp.h"

// The name of a file without its folder.
inline QString velmFileTitle(const char* path) {
  if (!path || !*path) return QString();
  const QString whole = QString::fromUtf8(path);
  return whole.mid(whole.lastIndexOf('/') + 1);
}

// "MS UI Gothic" of the pixel height, from the application's font cache when there is one.
inline QFont velmGothicFont(int height) {
  if (CvelmApp* app = velmGetApp())
    if (QFont* font = app->QueryFont("MS UI Gothic", height, 400, nullptr, 0, 0, 1)) return *font;
  QFont font("MS UI Gothic");
  font.setPixelSize(height);
  return font;
}
