/*
 * Converts a UTF-8 path to UTF-16 for the graphs; a null path gives nothing.
 */
#include "MediaText.h"

#include "win/cp932.h"

namespace mediaio {

std::optional<std::u16string> ToWidePath(const char* path) {
  if (!path) return std::nullopt;
  return win::Utf8ToUtf16(path);
}

}  // namespace mediaio
