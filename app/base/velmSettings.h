// The settings file velmora.ini in the program folder, and the program folder every path of the
// program is built from. The application object owns the one instance; code of every floor
// reaches it through velmGetSettings().
#pragma once

#include "mfc/cstring.h"

class velmSettings {
 public:
  // The folder is the working folder until SetProgramFolder names another.
  velmSettings();
  ~velmSettings();
  velmSettings(const velmSettings&) = delete;
  velmSettings& operator=(const velmSettings&) = delete;

  // The program folder (no trailing separator); the settings path follows it.
  void SetProgramFolder(const char* folder);
  const CString& GetProgramFolder() const { return m_strProgramFolder; }
  const CString& GetSettingsPath() const { return m_strSettingsPath; }

  // Read through a buffer of 256 bytes, so a value is cut at 255 characters.
  CString GetSettingString(const char* section, const char* key, const char* defaultValue) const;
  // False when the setting could not be stored (the file is then as it was, and the failure
  // is logged with the reason).
  bool SetSettingString(const char* section, const char* key, const char* text);
  int GetSettingInt(const char* section, const char* key, int defaultValue) const;
  bool SetSettingInt(const char* section, const char* key, int value);
  // The system's reason for the last setting that could not be stored.
  int GetSettingsError() const { return m_iSettingsError; }
  // A file's path, of any length: stored relative to the program folder when it lies inside it,
  // so a copied program folder uses its own files; a relative text is read from the program
  // folder, an absolute one (outside the folder, or from an older settings file) as it stands.
  CString GetSettingPath(const char* section, const char* key) const;
  void SetSettingPath(const char* section, const char* key, const char* path);

 private:
  CString m_strProgramFolder;
  CString m_strSettingsPath;
  int m_iSettingsError = 0;
};

// The settings of the running program (null before the application object is made and after
// it is gone).
velmSettings* velmGetSettings();
