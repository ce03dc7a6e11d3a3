// Windows code page 932 where the original's bytes are observable (hash keys, archive strings,
// byte limits). Text is UTF-8 everywhere else.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace win {

// UTF-8 to CP932 bytes; nullopt when some character has no CP932 form (or the input is not UTF-8).
std::optional<std::string> Utf8ToCp932(std::string_view utf8);
// CP932 bytes to UTF-8; nullopt for byte sequences CP932 does not define.
std::optional<std::string> Cp932ToUtf8(std::string_view cp932);
// Length in CP932 bytes of a UTF-8 text; characters CP932 cannot hold count as one byte each
// ('?' is what Windows writes in their place).
std::size_t Cp932Length(std::string_view utf8);
// Length in UTF-8 bytes of the longest whole-character start of utf8 whose CP932 form fits in
// limit bytes, so that a cut never splits a character.
std::size_t Cp932FittingPrefix(std::string_view utf8, std::size_t limit);
// CP932 bytes of a UTF-8 text, with '?' for what CP932 cannot hold (as Windows' ANSI APIs do).
std::string Utf8ToCp932Lossy(std::string_view utf8);

// UTF-16LE helpers for MFC's wide archive strings.
std::optional<std::u16string> Utf8ToUtf16(std::string_view utf8);
std::optional<std::string> Utf16ToUtf8(std::u16string_view utf16);

}  // namespace win
