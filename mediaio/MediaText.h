// Paths handed to the graphs, as the wide text they open.
#pragma once

#include "dshow/dshow.h"

namespace mediaio {

// UTF-8 to UTF-16 into a MAX_PATH buffer. A path that does not fit (or is not valid text) is
// refused rather than cut, which would name another file.
bool ToWidePath(const char* path, WCHAR (&wide)[MAX_PATH]);

}  // namespace mediaio
