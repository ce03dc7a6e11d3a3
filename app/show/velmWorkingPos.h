// The pos the control panel's edits go to and its panes read: 0 (the output) in play mode,
// else 1 (the preview).
#pragma once

#include "velmShow.h"

inline int velmWorkingPos(const velmShow* show = velmGetShow()) { return show ? show->GetWorkingPos() : 0; }
