// The application object: start-up, the settings file velmora.ini, the string-table message
// boxes, the skin image, the play-mode flag and the font cache of the control panel.
#pragma once

#include <atomic>
#include <list>
#include <memory>

#include "mfc/cstring.h"
#include "win/types.h"

class CDIBImage;
class CvelmSplashFrm;
class QFont;
class QWidget;
class velmFontEntry;

class CvelmApp {
 public:
  // programFolder: where the program folder is when not beside the program file (tests).
  explicit CvelmApp(const char* programFolder = nullptr);
  ~CvelmApp();
  CvelmApp(const CvelmApp&) = delete;
  CvelmApp& operator=(const CvelmApp&) = delete;

  // Builds every window, renders and runs the message loop until the program ends; returns 0.
  int InitInstance();
  int ExitInstance();

  CString GetSettingString(const char* section, const char* key, const char* defaultValue);
  // False when the setting could not be stored (the file is then as it was, and the failure
  // is logged with the reason).
  bool SetSettingString(const char* section, const char* key, const char* text);
  int GetSettingInt(const char* section, const char* key, int defaultValue);
  bool SetSettingInt(const char* section, const char* key, int value);
  // The system's reason for the last setting that could not be stored.
  int GetSettingsError() const { return m_iSettingsError; }
  // A file's path: stored relative to the program folder when it lies inside it, so a copied
  // program folder uses its own files; a relative text is read from the program folder, an
  // absolute one (outside the folder, or from an older settings file) as it stands.
  CString GetSettingPath(const char* section, const char* key);
  void SetSettingPath(const char* section, const char* key, const char* path);

  // A string-table message captioned "velmora", system-modal; the splash goes first.
  int ShowMessage(UINT id, UINT style);
  bool CheckDirectX81();
  // The cached font of these arguments, made on the first request; set on window when given.
  QFont* QueryFont(const char* face, int height, int weight, QWidget* window, BYTE quality,
                   BYTE pitchAndFamily, BYTE charset);

  const CString& GetProgramFolder() const { return m_strProgramFolder; }
  const CString& GetSettingsPath() const { return m_strSettingsPath; }
  CDIBImage* GetSkinImage() const { return m_pSkinImage.get(); }
  int GetMenuHeight() const { return m_iMenuHeight; }
  bool IsPlayMode() const { return m_bPlayMode; }
  void SetPlayMode(bool on) { m_bPlayMode = on; }
  CvelmSplashFrm* GetSplash() const { return m_pSplash; }
  void SetSplash(CvelmSplashFrm* splash) { m_pSplash = splash; }
  void DestroySplash();
  int GetFontCount() const { return static_cast<int>(m_fonts.size()); }

  // The libraries that stand for D3D8.DLL and dpnhpast.dll: the Direct3D and D3DX layers.
  void SetDirectXLibraries(const char* direct3d, const char* extra);

 private:
  void ReadMenuHeight();

  CString m_strProgramFolder;
  CString m_strProgramFolderOverride;
  CString m_strSettingsPath;
  int m_iSettingsError = 0;
  CvelmSplashFrm* m_pSplash = nullptr;
  std::unique_ptr<CDIBImage> m_pSkinImage;
  int m_iMenuHeight = 19;
  // Read by the render thread every frame.
  std::atomic<bool> m_bPlayMode{true};
  std::list<std::unique_ptr<velmFontEntry>> m_fonts;
  CString m_strDirect3DLibrary{"libvelmora_d3d8.so"};
  CString m_strDirectXExtraLibrary{"libvelmora_d3dx.so"};
};

// The one application object (null before it is made and after it is gone).
CvelmApp* velmGetApp();
