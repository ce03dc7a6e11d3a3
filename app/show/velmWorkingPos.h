// The pos the control panel's edits go to and its panes read: 0 (the output) in play mode,
// else 1 (the preview).
#pragma once

#include "velmApp.h"

inline int velmWorkingPos() {
  const CvelmApp* app = velmGetApp();
  return app && !app->IsPlayMode() ? 1 : 0;
}
