/*
 * Converts whole texts between UTF-8, CP932 and UTF-16LE through iconv. The strict conversions
 * return nullopt on any failure. Utf8ToCp932Lossy first tries the whole text and then falls back
 * to one character at a time, putting '?' for each character that fails. The length and prefix
 * helpers measure through the lossy conversion, so their byte counts match what it writes.
 */
#include "win/cp932.h"

#include <cerrno>
#include <iconv.h>

namespace win {
namespace {

// One conversion through iconv; nullopt on any invalid or unconvertible input.
std::optional<std::string> Convert(const char* to, const char* from, const char* in, std::size_t n) {
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
  std::string out;
  // Starts with four output bytes per input byte plus a margin. On E2BIG the loop doubles the
  // buffer and carries on from the bytes already written, because iconv has already advanced src,
  // left, dst and room past the converted part.
  out.resize(n * 4 + 16);
  char* src = const_cast<char*>(in);
  std::size_t left = n;
  char* dst = out.data();
  std::size_t room = out.size();
  bool ok = true;
  while (left > 0) {
    if (iconv(cd, &src, &left, &dst, &room) == static_cast<std::size_t>(-1)) {
      if (errno == E2BIG) {
        const std::size_t used = static_cast<std::size_t>(dst - out.data());
        out.resize(out.size() * 2);
        dst = out.data() + used;
        room = out.size() - used;
        continue;
      }
      // EILSEQ, EINVAL for a sequence cut off at the end, or any other error ends the conversion
      // with nullopt.
      ok = false;
      break;
    }
  }
  iconv_close(cd);
  if (!ok) return std::nullopt;
  out.resize(static_cast<std::size_t>(dst - out.data()));
  return out;
}

// Byte length of the UTF-8 sequence starting with lead byte c (1 for anything malformed).
std::size_t SequenceLength(unsigned char c) {
  if (c >= 0xF0 && c < 0xF8) return 4;
  if (c >= 0xE0) return 3;
  if (c >= 0xC0) return 2;
  return 1;
}

}  // namespace

std::optional<std::string> Utf8ToCp932(std::string_view utf8) {
  return Convert("CP932", "UTF-8", utf8.data(), utf8.size());
}

std::optional<std::string> Cp932ToUtf8(std::string_view cp932) {
  return Convert("UTF-8", "CP932", cp932.data(), cp932.size());
}

std::string Utf8ToCp932Lossy(std::string_view utf8) {
  if (auto whole = Utf8ToCp932(utf8)) return *whole;
  // Character by character, so one unmappable character costs only itself.
  std::string out;
  for (std::size_t i = 0; i < utf8.size();) {
    std::size_t len = SequenceLength(static_cast<unsigned char>(utf8[i]));
    // A lead byte whose sequence would run past the end is taken alone, so it becomes a single
    // '?'.
    if (i + len > utf8.size()) len = 1;
    if (auto part = Utf8ToCp932(utf8.substr(i, len)))
      out += *part;
    else
      out += '?';
    i += len;
  }
  return out;
}

// Counts after the lossy conversion, so each character CP932 cannot hold counts as one byte: "a"
// followed by one unmappable symbol gives 2.
std::size_t Cp932Length(std::string_view utf8) { return Utf8ToCp932Lossy(utf8).size(); }

std::optional<std::u16string> Utf8ToUtf16(std::string_view utf8) {
  auto bytes = Convert("UTF-16LE", "UTF-8", utf8.data(), utf8.size());
  if (!bytes) return std::nullopt;
  // Each pair of bytes becomes one code unit, low byte first, so a character outside the BMP stays
  // as two surrogate units.
  std::u16string out(bytes->size() / 2, u'\0');
  for (std::size_t i = 0; i < out.size(); ++i)
    out[i] = static_cast<char16_t>(static_cast<unsigned char>((*bytes)[2 * i]) |
                                   (static_cast<unsigned char>((*bytes)[2 * i + 1]) << 8));
  return out;
}

std::optional<std::string> Utf16ToUtf8(std::u16string_view utf16) {
  std::string bytes(utf16.size() * 2, '\0');
  for (std::size_t i = 0; i < utf16.size(); ++i) {
    bytes[2 * i] = static_cast<char>(utf16[i] & 0xFF);
    bytes[2 * i + 1] = static_cast<char>(utf16[i] >> 8);
  }
  return Convert("UTF-8", "UTF-16LE", bytes.data(), bytes.size());
}

std::size_t Cp932FittingPrefix(std::string_view utf8, std::size_t limit) {
  std::size_t used = 0;
  std::size_t at = 0;
  while (at < utf8.size()) {
    std::size_t next = at + 1;
    while (next < utf8.size() && (static_cast<unsigned char>(utf8[next]) & 0xC0) == 0x80) ++next;
    used += Cp932Length(utf8.substr(at, next - at));
    if (used > limit) break;
    at = next;
  }
  return at;
}

}  // namespace win
