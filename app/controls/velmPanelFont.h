// The control panel's font "MS UI Gothic" at a pixel height, from the application's font cache.
#pragma once

#include <QFont>

#include "velmApp.h"

inline QFont velmPanelFont(int height) {
  if (CvelmApp* app = velmGetApp())
    if (QFont* font = app->QueryFont("MS UI Gothic", height, 400, nullptr, 0, 0, 1)) return *font;
  QFont font("MS UI Gothic");
  font.setPixelSize(height);
  return font;
}
