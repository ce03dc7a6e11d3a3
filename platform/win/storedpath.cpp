/*
 * Turns paths stored on Windows into paths here and finds them on a file system whose names keep
 * case. MapStoredPath only rewrites the text. FindPathNoCase walks the result one piece at a time
 * and scans a folder for a case-blind match where the exact name is missing. LocateStoredFile
 * joins the two: relative paths are taken under a base folder, and drive paths not found as they
 * stand are retried under that folder by their trailing parts.
 */
#include "win/storedpath.h"

#include <sys/stat.h>

#include <filesystem>
#include <vector>

#include "win/text.h"

namespace win {
namespace {

bool Exists(const std::string& path) {
  struct stat st{};
  return ::stat(path.c_str(), &st) == 0;
}

bool EndsWithNoCase(std::string_view s, std::string_view end) {
  return s.size() >= end.size() && EqualNoCase(s.substr(s.size() - end.size()), end);
}

// The entry of folder named like part without case; the byte-wise first when several are.
std::optional<std::string> MatchInFolder(const std::string& folder, const std::string& part) {
  namespace fs = std::filesystem;
  std::error_code ec;
  // An empty folder means the current one, for the first piece of a relative path.
  fs::directory_iterator it(folder.empty() ? fs::path(".") : fs::path(folder), ec);
  if (ec) return std::nullopt;
  std::optional<std::string> best;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) break;
    std::string name = it->path().filename().string();
    // Entries may differ only in case; the byte-wise smallest wins, so the choice does not depend
    // on listing order.
    if (EqualNoCase(name, part) && (!best || name < *best)) best = std::move(name);
  }
  return best;
}

}  // namespace

bool HasDriveLetter(std::string_view stored) {
  return stored.size() >= 2 && stored[1] == ':' &&
         ((stored[0] >= 'A' && stored[0] <= 'Z') || (stored[0] >= 'a' && stored[0] <= 'z'));
}

std::string MapStoredPath(std::string_view stored) {
  if (HasDriveLetter(stored)) stored.remove_prefix(2);
  std::string path(stored);
  for (char& c : path)
    if (c == '\\') c = '/';
  const std::size_t slash = path.find_last_of('/');
  // Only a file inside a folder is renamed: "DLLs/Fx.DLL" has parent "DLLs" and becomes
  // "DLLs/Fx.so", while "System/flow.dll" and a bare "a.dll" keep their names.
  if (slash != std::string::npos && EndsWithNoCase(path, ".dll")) {
    const std::string_view folder = std::string_view(path).substr(0, slash);
    const std::size_t cut = folder.find_last_of('/');
    const std::string_view parent = cut == std::string_view::npos ? folder : folder.substr(cut + 1);
    if (EqualNoCase(parent, "DLLs")) path.replace(path.size() - 4, 4, ".so");
  }
  return path;
}

std::optional<std::string> FindPathNoCase(const std::string& path) {
  if (path.empty()) return std::nullopt;
  // A path that exists exactly as given is returned without a folder scan.
  if (Exists(path)) return path;
  const bool absolute = path.front() == '/';
  std::string found = absolute ? "/" : "";
  for (std::string_view piece : SplitNonEmpty(path, '/')) {
    const std::string part(piece);
    std::string next = found;
    if (!next.empty() && next.back() != '/') next += '/';
    // "." and ".." are kept as written, and a piece that exists under its exact name is taken
    // without scanning.
    if (part == "." || part == ".." || Exists(next + part)) {
      found = next + part;
      continue;
    }
    const auto real = MatchInFolder(found, part);
    // One piece without any match ends the search.
    if (!real) return std::nullopt;
    found = next + *real;
  }
  return found;
}

std::optional<std::string> LocateStoredFile(std::string_view stored, const std::string& baseFolder) {
  const std::string mapped = MapStoredPath(stored);
  if (mapped.empty()) return std::nullopt;
  const std::string base = baseFolder.empty() || baseFolder.back() == '/' ? baseFolder : baseFolder + "/";
  if (mapped.front() != '/') return FindPathNoCase(base + mapped);
  if (auto found = FindPathNoCase(mapped)) return found;
  if (!HasDriveLetter(stored) || baseFolder.empty()) return std::nullopt;
  const auto parts = SplitNonEmpty(mapped, '/');
  // "C:\Velmora\Movie\a.avi" gives the parts Velmora, Movie, a.avi: first 0 tries base +
  // "Velmora/Movie/a.avi", first 1 tries base + "Movie/a.avi", and the file name alone is never
  // tried.
  for (std::size_t first = 0; first + 2 <= parts.size(); ++first) {
    std::string tail = base;
    for (std::size_t i = first; i < parts.size(); ++i) {
      if (i > first) tail += '/';
      tail += parts[i];
    }
    if (auto found = FindPathNoCase(tail)) return found;
  }
  return std::nullopt;
}

}  // namespace win
