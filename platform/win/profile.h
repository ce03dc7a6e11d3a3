// Private-profile (INI) files with the Win32 behaviour the program relies on. Every call reads
// or writes the file itself (no cache), so a second reader sees a write at once. Files are UTF-8
// (a leading byte-order mark is skipped and kept); lines end in CR LF or LF, and a write keeps
// the style the file has (CR LF for a new file).
//
// Reading: a missing file, section or key gives the default; section and key names compare
// without case; values are trimmed and one pair of matching surrounding quotes is removed. A
// file that is no regular file (a fifo, a device, a folder) or is larger than 16 MiB is not read:
// reads give the default and writes fail, with the reason kept (win/inputfile.h).
// Listing sections or keys (a null section or key) is not supported: nothing is copied.
//
// Writing: creates the file and the section when missing and replaces a key in place, keeping the
// rest of the file; a null value deletes the key, a null key deletes the section. The new file
// replaces the old one in one rename, so a failed write leaves the old file whole. A section,
// key or value that would break the file's lines (a line break anywhere, '=' in a key, ']' in a
// section name, a key that begins with '[') is refused with FALSE and nothing is written.
// On FALSE errno holds the reason (EINVAL for a refused text, win::kNotRegularFile for a file
// that is none), as GetLastError would.
#pragma once

#include <cstddef>
#include <string>

#include "win/types.h"

// Copies at most size - 1 bytes and a terminator, never splitting a UTF-8 character; returns the
// number of bytes copied. The default (null means empty) loses its trailing blanks, as on Windows.
DWORD GetPrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR buffer,
                               DWORD size, LPCSTR fileName);
// Leading digits with an optional sign ("12abc" is 12, "-5" gives -5 as an unsigned value);
// a value without digits gives 0; a missing key gives the default.
UINT GetPrivateProfileIntA(LPCSTR section, LPCSTR key, INT defaultValue, LPCSTR fileName);
BOOL WritePrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR fileName);

inline DWORD GetPrivateProfileString(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR buffer,
                                     DWORD size, LPCSTR fileName) {
  return GetPrivateProfileStringA(section, key, defaultValue, buffer, size, fileName);
}
inline UINT GetPrivateProfileInt(LPCSTR section, LPCSTR key, INT defaultValue, LPCSTR fileName) {
  return GetPrivateProfileIntA(section, key, defaultValue, fileName);
}
inline BOOL WritePrivateProfileString(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR fileName) {
  return WritePrivateProfileStringA(section, key, value, fileName);
}

namespace win {

// The value as read through a Win32 buffer of bufferSize bytes: cut to bufferSize - 1 bytes
// counted in CP932, the code page whose bytes the program's limits count, and never inside a
// character.
std::string ReadProfileString(const std::string& section, const std::string& key,
                              const std::string& defaultValue, const std::string& fileName,
                              std::size_t bufferSize = 256);
int ReadProfileInt(const std::string& section, const std::string& key, int defaultValue,
                   const std::string& fileName);
bool WriteProfileString(const std::string& section, const std::string& key,
                        const std::string& value, const std::string& fileName);

}  // namespace win
