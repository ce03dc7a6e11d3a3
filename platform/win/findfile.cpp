/*
 * Lists the regular files of one folder whose names match any of several wildcard patterns joined
 * by '|'. MatchWildcard compares ASCII letters without case and lets '?' take one whole UTF-8
 * character. FindFiles runs it on each directory entry and sorts what matched by full path.
 */
#include "win/findfile.h"

#include <algorithm>
#include <filesystem>

#include "win/text.h"

namespace win {
namespace {

// Length of the UTF-8 character at s[i], so '?' takes a whole character.
std::size_t CharLength(std::string_view s, std::size_t i) {
  std::size_t n = 1;
  while (i + n < s.size() && (static_cast<unsigned char>(s[i + n]) & 0xC0) == 0x80) ++n;
  return n;
}

}  // namespace

bool MatchWildcard(std::string_view pattern, std::string_view name) {
  // "*.*" is turned into "*", so it also matches names without a dot, as Windows does.
  if (pattern == "*.*") pattern = "*";
  std::size_t p = 0, n = 0;
  std::size_t starP = std::string_view::npos, starN = 0;
  // Matching is greedy, with backtracking only to the most recent '*'. On a mismatch that '*'
  // takes one more character and matching starts again after it. For example, "*.txt" against
  // "a.b.txt": the '*' first takes nothing, then grows until ".txt" lines up at index 3.
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      starP = p++;
      starN = n;
    } else if (p < pattern.size() && pattern[p] == '?') {
      ++p;
      n += CharLength(name, n);
    } else if (p < pattern.size() && AsciiLower(pattern[p]) == AsciiLower(name[n])) {
      ++p;
      ++n;
    } else if (starP != std::string_view::npos) {
      // let the last '*' take one more character and try again
      p = starP + 1;
      starN += CharLength(name, starN);
      n = starN;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

std::vector<FoundFile> FindFiles(const std::string& folder, std::string_view patterns) {
  std::vector<FoundFile> found;
  const auto wanted = SplitNonEmpty(patterns, '|');
  // When no pattern is left after splitting, nothing is listed and the folder is not opened.
  if (wanted.empty()) return found;
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::directory_iterator it(folder.empty() ? fs::path(".") : fs::path(folder),
                            fs::directory_options::skip_permission_denied, ec);
  if (ec) return found;
  // The prefix joins folder and name with exactly one '/'. An empty folder lists the current
  // directory and leaves the paths as bare names.
  const std::string prefix = folder.empty() || folder.back() == '/' ? folder : folder + "/";
  // An error while stepping through the folder ends the listing, keeping what was found so far.
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) break;
    std::error_code typeError;
    if (!it->is_regular_file(typeError)) continue;  // folders, broken links, devices
    std::string name = it->path().filename().string();
    const bool match = std::any_of(wanted.begin(), wanted.end(),
                                   [&](std::string_view w) { return MatchWildcard(w, name); });
    if (match) found.push_back(FoundFile{prefix + name, std::move(name)});
  }
  // std::string compares its bytes as unsigned char, which is strcmp's order
  std::sort(found.begin(), found.end(),
            [](const FoundFile& a, const FoundFile& b) { return a.path < b.path; });
  return found;
}

}  // namespace win
