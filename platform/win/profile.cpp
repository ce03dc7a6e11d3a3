/*
 * Reads and writes INI-style settings files under the Win32 profile names. Each call loads the
 * whole file into lines with Load, then finds the first section of the wanted name with
 * FindSection and the key within it with IsKeyLine. Writes change those lines in memory and store
 * the whole file again with Replace, keeping its byte-order mark and line-end style. WriteLock
 * serialises writers within the process; reads take no lock. The win:: functions wrap the A
 * functions for std::string callers.
 */
#include "win/profile.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <string_view>
#include <vector>

#include "win/cp932.h"
#include "win/inputfile.h"
#include "win/storefile.h"
#include "win/text.h"

namespace {

constexpr std::string_view kBom = "\xEF\xBB\xBF";
// A settings file holds a few hundred lines; a larger one is refused, not read into memory.
constexpr std::size_t kMaxIniBytes = std::size_t(16) << 20;

// Strips blanks at both ends and a trailing carriage return, so a stray '\r' at a line end never
// becomes part of a key or value.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// A file split into lines (line ends removed), with what a rewrite must keep.
struct IniText {
  bool bom = false;
  // A new file, or one with no line end, is written with CRLF line ends.
  bool crlf = true;
  std::vector<std::string> lines;
};

// nullopt when the file exists but cannot be read; an empty text when it does not exist.
std::optional<IniText> Load(const char* path, bool* exists = nullptr) {
  IniText text;
  if (exists) *exists = false;
  std::string bytes;
  win::InputFile file;
  if (const int error = file.Open(path ? path : "")) {
    // A missing file, or a path through something that is not a folder, reads as empty. A lookup
    // then falls back to its default, and a write creates the file.
    if (error == ENOENT || error == ENOTDIR) return text;
    // errno carries the reason out to the caller, as Replace does for writes.
    errno = error;
    return std::nullopt;
  }
  if (const int error = file.ReadAll(&bytes, kMaxIniBytes)) {
    errno = error;
    return std::nullopt;
  }
  if (exists) *exists = true;
  std::string_view rest(bytes);
  if (rest.substr(0, kBom.size()) == kBom) {
    text.bom = true;
    rest.remove_prefix(kBom.size());
  }
  const std::size_t firstEnd = rest.find('\n');
  // Judged by the first line alone: "a\nb\r\n" counts as LF, and a rewrite then ends every line
  // with LF.
  text.crlf = firstEnd == std::string_view::npos || (firstEnd > 0 && rest[firstEnd - 1] == '\r');
  // A final line end adds no empty line, so "a\r\nb\r\n" gives two lines and Replace writes the
  // same bytes back.
  while (!rest.empty()) {
    const std::size_t end = rest.find('\n');
    std::string_view line = rest.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    text.lines.emplace_back(line);
    if (end == std::string_view::npos) break;
    rest.remove_prefix(end + 1);
  }
  return text;
}

// The name of a section header line, or nullopt for other lines.
std::optional<std::string_view> SectionName(std::string_view line) {
  line = Trim(line);
  if (line.empty() || line.front() != '[') return std::nullopt;
  line.remove_prefix(1);
  // Text after the first ']' is ignored, and without a ']' the rest of the line is the name: "[
  // Main ] x" and "[Main" both give "Main".
  return Trim(line.substr(0, line.find(']')));
}

// Lines [first, last) of the body of the first section of that name; nullopt when absent.
struct Range {
  std::size_t header, first, last;
};
std::optional<Range> FindSection(const IniText& text, std::string_view section) {
  for (std::size_t i = 0; i < text.lines.size(); ++i) {
    const auto name = SectionName(text.lines[i]);
    // Names compare with ASCII case folding and surrounding blanks ignored; only the first section
    // of that name is ever used.
    if (!name || !win::EqualNoCase(*name, Trim(section))) continue;
    std::size_t j = i + 1;
    while (j < text.lines.size() && !SectionName(text.lines[j])) ++j;
    // The body runs to the next header or to the end of the file, blank lines included.
    return Range{i, i + 1, j};
  }
  return std::nullopt;
}

bool IsKeyLine(std::string_view line, std::string_view key) {
  const std::size_t eq = line.find('=');
  // Only the text before the first '=' is the key, so "a=b=c" is key a with value b=c.
  return eq != std::string_view::npos && win::EqualNoCase(Trim(line.substr(0, eq)), Trim(key));
}

std::optional<std::string> FindValue(const char* file, const char* section, const char* key) {
  if (!file || !section || !key) return std::nullopt;
  const auto text = Load(file);
  if (!text) return std::nullopt;
  const auto range = FindSection(*text, section);
  if (!range) return std::nullopt;
  for (std::size_t i = range->first; i < range->last; ++i) {
    const std::string_view line = text->lines[i];
    if (!IsKeyLine(line, key)) continue;
    std::string_view value = Trim(line.substr(line.find('=') + 1));
    // One pair of matching quotes around the value is removed: "\"x\"" gives x, while a lone or
    // mismatched quote stays.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front()) {
      value = value.substr(1, value.size() - 2);
    }
    return std::string(value);
  }
  return std::nullopt;
}

std::string DefaultText(const char* defaultValue) {
  std::string_view d = defaultValue ? defaultValue : "";
  while (!d.empty() && d.back() == ' ') d.remove_suffix(1);
  return std::string(d);
}

// Where a cut at byte n leaves only whole UTF-8 characters.
std::size_t Utf8CutPoint(std::string_view s, std::size_t n) {
  if (n >= s.size()) return s.size();
  while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80) --n;
  return n;
}

bool HasLineBreak(std::string_view s) { return s.find_first_of("\r\n") != std::string_view::npos; }

std::mutex& WriteLock() {
  static std::mutex lock;
  return lock;
}

// The whole file is stored anew, so the old file survives any failure on the way; errno holds
// the reason of a failure.
bool Replace(const char* path, const IniText& text) {
  std::string bytes;
  if (text.bom) bytes.append(kBom);
  const char* eol = text.crlf ? "\r\n" : "\n";
  for (const auto& line : text.lines) {
    bytes += line;
    bytes += eol;
  }
  const int error = win::StoreWholeFile(path, bytes.data(), bytes.size());
  if (error) errno = error;
  return error == 0;
}

}  // namespace

DWORD GetPrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR buffer,
                               DWORD size, LPCSTR fileName) {
  if (!buffer || size == 0) return 0;
  if (!section || !key) {
    buffer[0] = '\0';
    return 0;
  }
  const auto found = FindValue(fileName, section, key);
  const std::string value = found ? *found : DefaultText(defaultValue);
  // size - 1 leaves room for the terminator; the returned count does not include it.
  const std::size_t n = Utf8CutPoint(value, size - 1);
  std::memcpy(buffer, value.data(), n);
  buffer[n] = '\0';
  return static_cast<DWORD>(n);
}

UINT GetPrivateProfileIntA(LPCSTR section, LPCSTR key, INT defaultValue, LPCSTR fileName) {
  const auto found = FindValue(fileName, section, key);
  if (!found) return static_cast<UINT>(defaultValue);
  std::string_view s = *found;
  bool negative = false;
  // One sign is accepted, then digits are read up to the first non-digit, so "12abc" gives 12 and
  // "0x10" gives 0.
  if (!s.empty() && (s.front() == '-' || s.front() == '+')) {
    negative = s.front() == '-';
    s.remove_prefix(1);
  }
  // unsigned arithmetic wraps on overflow rather than being undefined
  UINT v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') break;
    v = v * 10u + static_cast<UINT>(c - '0');
  }
  // Negation is done in unsigned arithmetic, so "-12" returns 0u - 12.
  return negative ? 0u - v : v;
}

BOOL WritePrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR fileName) {
  // Anything that would change how the file parses is refused. A line break would start a new
  // line, a ']' in a section name would end its header early, an '=' in a key would move the
  // split, and a key starting with '[' would read as a header.
  const bool refused = !fileName || !*fileName || !section || HasLineBreak(section) || std::strchr(section, ']') ||
                       (key && (HasLineBreak(key) || std::strchr(key, '=') || Trim(key).substr(0, 1) == "[")) ||
                       (value && HasLineBreak(value));
  if (refused) {
    errno = EINVAL;
    return FALSE;
  }

  // Held across load, change and store, so two writers in this process cannot each rewrite from
  // the same old text and lose one change.
  std::lock_guard<std::mutex> hold(WriteLock());
  auto text = Load(fileName);
  // An unreadable file is left untouched, with errno already set by Load.
  if (!text) return FALSE;
  const auto range = FindSection(*text, section);
  auto& lines = text->lines;
  const auto erase = [&lines](std::size_t from, std::size_t to) {
    lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(from),
                lines.begin() + static_cast<std::ptrdiff_t>(to));
  };

  if (!key) {  // delete the section
    if (!range) return TRUE;
    // Removes the header and its whole body, blank lines included, up to the next header.
    erase(range->header, range->last);
    return Replace(fileName, *text) ? TRUE : FALSE;
  }
  if (!value) {  // delete the key (every copy of it, so no older copy shows through)
    if (!range) return TRUE;
    bool changed = false;
    // Walks backwards so that each erase shifts only lines already visited.
    for (std::size_t i = range->last; i-- > range->first;) {
      if (IsKeyLine(lines[i], key)) {
        erase(i, i + 1);
        changed = true;
      }
    }
    // When nothing was removed there is nothing to store, and the call still succeeds.
    return !changed || Replace(fileName, *text) ? TRUE : FALSE;
  }

  const std::string entry = std::string(key) + "=" + value;
  if (!range) {
    // A missing section is appended at the end of the file together with the entry; a missing file
    // gets just these two lines.
    lines.push_back("[" + std::string(section) + "]");
    lines.push_back(entry);
  } else {
    bool replaced = false;
    // Only the first matching line is replaced; later duplicates stay, though lookups only ever
    // see the first.
    for (std::size_t i = range->first; i < range->last && !replaced; ++i) {
      if (IsKeyLine(lines[i], key)) {
        lines[i] = entry;
        replaced = true;
      }
    }
    if (!replaced) {
      // after the section's last non-blank line, so blank lines keep separating sections
      std::size_t at = range->last;
      while (at > range->first && Trim(lines[at - 1]).empty()) --at;
      // For a body of "a=1", "", "" before the next header, at moves back past the two blanks, so
      // "b=2" lands right after "a=1".
      lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(at), entry);
    }
  }
  return Replace(fileName, *text) ? TRUE : FALSE;
}

namespace win {

std::string ReadProfileString(const std::string& section, const std::string& key,
                              const std::string& defaultValue, const std::string& fileName,
                              std::size_t bufferSize) {
  if (bufferSize == 0) return std::string();
  const auto found = FindValue(fileName.c_str(), section.c_str(), key.c_str());
  std::string value = found ? *found : DefaultText(defaultValue.c_str());
  // The limit leaves room for a terminator, as in the A function; a longer value is cut where
  // Cp932FittingPrefix says for that limit.
  const std::size_t limit = bufferSize - 1;
  if (value.size() <= limit) return value;  // a CP932 text is never longer than its UTF-8 form
  value.resize(Cp932FittingPrefix(value, limit));
  return value;
}

int ReadProfileInt(const std::string& section, const std::string& key, int defaultValue,
                   const std::string& fileName) {
  // Goes through the A function, so the same sign and digit rules apply, and the UINT result is
  // cast back to int.
  return static_cast<int>(GetPrivateProfileIntA(section.c_str(), key.c_str(), defaultValue, fileName.c_str()));
}

bool WriteProfileString(const std::string& section, const std::string& key, const std::string& value,
                        const std::string& fileName) {
  // std::string arguments are never null, so this can only set or replace a key, never delete one;
  // an empty value writes "key=".
  return WritePrivateProfileStringA(section.c_str(), key.c_str(), value.c_str(), fileName.c_str()) != FALSE;
}

}  // namespace win
