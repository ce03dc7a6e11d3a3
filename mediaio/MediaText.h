// Paths handed to the graphs, as the wide text they open.
#pragma once

#include <optional>
#include <string>

namespace mediaio {

// UTF-8 to UTF-16, of any length: the file system sets no limit of its own here. Nothing when the
// path is not valid text, which no wide text could name.
std::optional<std::u16string> ToWidePath(const char* path);

}  // namespace mediaio
