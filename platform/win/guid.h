// GUID texts: the 36-character form the stored files begin with
// ("96358E90-33FA-4074-B14D-755CF9DC3F02") and the braced 38-character form; new random GUIDs.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "win/types.h"

namespace win {

// Upper-case hex digits, as Windows writes GUIDs.
std::string GuidToString(const GUID& guid, bool braces = false);
// Takes either form, hex digits in any case; nullopt for anything else (no surrounding blanks).
std::optional<GUID> GuidFromString(std::string_view text);
// A new random (version 4) GUID.
GUID NewGuid();

}  // namespace win

HRESULT CoCreateGuid(GUID* guid);
