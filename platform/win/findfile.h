// Listing the files of a folder that match wildcard patterns, as FindFirstFile does.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace win {

struct FoundFile {
  std::string path;  // folder + "/" + name
  std::string name;
};

// Files (folders are left out) of one folder whose names match one of the patterns: "*.wav", or
// several joined by '|' as in "*.bmp|*.tga|*.dds|*.jpg"; '*' and '?' are the wildcards and names
// compare without case, as on Windows. Each file is listed once, sorted by byte-wise (unsigned)
// comparison of the full paths, as strcmp orders them. A missing or unreadable folder gives an
// empty list.
std::vector<FoundFile> FindFiles(const std::string& folder, std::string_view patterns);

// One pattern against one name, without case; '?' stands for one character, "*.*" for any name.
bool MatchWildcard(std::string_view pattern, std::string_view name);

}  // namespace win
