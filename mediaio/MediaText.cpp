#include "MediaText.h"

#include <cstring>

#include "win/cp932.h"

namespace mediaio {

bool ToWidePath(const char* path, WCHAR (&wide)[MAX_PATH]) {
  wide[0] = 0;
  if (!path) return false;
  const auto text = win::Utf8ToUtf16(path);
  if (!text || text->size() >= MAX_PATH) return false;
  std::memcpy(wide, text->c_str(), (text->size() + 1) * sizeof(WCHAR));
  return true;
}

}  // namespace mediaio
