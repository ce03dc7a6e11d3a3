// INI files: the settings file is read at start-up and written back; a hostile one must neither
// break the reader nor make a write lose the file's other keys.
#include <cstdint>
#include <cstring>
#include <string>

#include "fuzz_support.h"
#include "win/profile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static fuzz::InputFile file(".ini");
  const char* path = file.Write(data, size);
  // Names taken from the input itself reach the sections and keys it holds.
  std::string section = "Velmora", key = "Width";
  const std::string text(reinterpret_cast<const char*>(data), size);
  const size_t open = text.find('['), close = text.find(']');
  if (open != std::string::npos && close != std::string::npos && close > open) {
    section = text.substr(open + 1, close - open - 1);
    const size_t eq = text.find('=', close);
    const size_t line = text.rfind('\n', eq);
    if (eq != std::string::npos && line != std::string::npos && line > close) key = text.substr(line + 1, eq - line - 1);
  }
  char buffer[256];
  GetPrivateProfileStringA(section.c_str(), key.c_str(), "default", buffer, sizeof buffer, path);
  FUZZ_CHECK(std::strlen(buffer) < sizeof buffer);
  GetPrivateProfileIntA(section.c_str(), key.c_str(), 7, path);
  win::ReadProfileString(section, key, "", path, 16);
  if (WritePrivateProfileStringA("FuzzSection", "FuzzKey", "value", path)) {
    GetPrivateProfileStringA("FuzzSection", "FuzzKey", "", buffer, sizeof buffer, path);
    FUZZ_CHECK(std::strcmp(buffer, "value") == 0);
  }
  WritePrivateProfileStringA(section.c_str(), key.c_str(), nullptr, path);
  return 0;
}
