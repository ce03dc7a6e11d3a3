// Text crossing into and out of the graphs: paths as wide text, device names as UTF-8.
#pragma once

#include <string>

#include "dshow/dshow.h"

namespace mediaio {

// UTF-8 to UTF-16 into a MAX_PATH buffer. A path that does not fit (or is not valid text) is
// refused rather than cut, which would name another file.
bool ToWidePath(const char* path, WCHAR (&wide)[MAX_PATH]);

// The "FriendlyName" of a device moniker, empty when it has none.
std::string FriendlyName(IMoniker* moniker);

}  // namespace mediaio
