#include "velmSettings.h"

#include <cerrno>
#include <filesystem>
#include <string>

#include "velmFileReport.h"
#include "win/profile.h"
#include "win/storedpath.h"

namespace {

velmSettings* g_pSettings = nullptr;

}  // namespace

velmSettings* velmGetSettings() { return g_pSettings; }

velmSettings::velmSettings() {
  std::error_code error;
  const std::string folder = std::filesystem::current_path(error).string();  // of any length
  SetProgramFolder(error ? "" : folder.c_str());
  g_pSettings = this;
}

velmSettings::~velmSettings() {
  if (g_pSettings == this) g_pSettings = nullptr;
}

void velmSettings::SetProgramFolder(const char* folder) {
  m_strProgramFolder = folder;
  m_strSettingsPath.Format("%s/velmora.ini", static_cast<const char*>(m_strProgramFolder));
}

CString velmSettings::GetSettingString(const char* section, const char* key, const char* defaultValue) const {
  return CString(win::ReadProfileString(section, key, defaultValue ? defaultValue : "", m_strSettingsPath.str(), 256));
}

bool velmSettings::SetSettingString(const char* section, const char* key, const char* text) {
  if (WritePrivateProfileStringA(section, key, text, m_strSettingsPath)) return true;
  // The settings file stays as it was; the setting that was not stored is logged.
  const int error = errno;
  m_iSettingsError = error;
  CString what;
  what.Format("Can not store the setting [%s] %s", section ? section : "", key ? key : "");
  velmLogFileFailure(what, m_strSettingsPath, error);
  return false;
}

int velmSettings::GetSettingInt(const char* section, const char* key, int defaultValue) const {
  return static_cast<int>(GetPrivateProfileIntA(section, key, defaultValue, m_strSettingsPath));
}

bool velmSettings::SetSettingInt(const char* section, const char* key, int value) {
  CString text;
  text.Format("%d", value);
  return SetSettingString(section, key, text);
}

CString velmSettings::GetSettingPath(const char* section, const char* key) const {
  // Read whole: a path cut to the other settings' 255 characters would name another file.
  const CString stored(win::ReadProfileString(section, key, "", m_strSettingsPath.str(), std::string::npos));
  if (stored.IsEmpty() || stored.str().front() == '/' || win::HasDriveLetter(stored.str())) return stored;
  CString path;
  path.Format("%s/%s", static_cast<const char*>(m_strProgramFolder), static_cast<const char*>(stored));
  return path;
}

void velmSettings::SetSettingPath(const char* section, const char* key, const char* path) {
  namespace fs = std::filesystem;
  std::string given = path ? path : "";
  // A relative path names a file of the working folder; the key's relative form means the
  // program folder, so it is stored by where it leads.
  if (!given.empty() && given.front() != '/' && !win::HasDriveLetter(given)) {
    std::error_code error;
    const fs::path absolute = fs::absolute(given, error);
    if (!error) given = absolute.string();
  }
  std::string stored = given;
  if (!given.empty() && given.front() == '/') {
    // Compared as written first, then with links resolved (the folder may be reached by a link).
    const auto inside = [](const fs::path& file, const fs::path& folder) -> std::string {
      const fs::path relative = file.lexically_relative(folder);
      if (relative.empty() || *relative.begin() == "..") return {};
      return relative.generic_string();
    };
    fs::path folder = fs::path(m_strProgramFolder.str()).lexically_normal();
    if (!folder.has_filename() && folder.has_relative_path()) folder = folder.parent_path();
    stored = inside(fs::path(given).lexically_normal(), folder);
    if (stored.empty()) {
      std::error_code error;
      const fs::path realFile = fs::weakly_canonical(given, error);
      const fs::path realFolder = error ? fs::path() : fs::weakly_canonical(folder, error);
      if (!error) stored = inside(realFile, realFolder);
    }
    if (stored.empty() || stored == ".") stored = given;
  }
  SetSettingString(section, key, stored.c_str());
}
