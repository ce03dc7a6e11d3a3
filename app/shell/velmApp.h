// The application object: start-up, and the owner of what the program's floors serve from
// below it: the settings file velmora.ini, the string-table message boxes, the skin image, the
// play-mode flag and the font cache of the control panel.
#pragma once

#include <QPointer>
#include <atomic>
#include <memory>

#include "mfc/cstring.h"
#include "velmFontCache.h"
#include "velmMessage.h"
#include "velmSettings.h"
#include "velmShow.h"
#include "velmSplashFrm.h"
#include "win/types.h"

class CDIBImage;
class CMainFrame;
class CvelmSceneSelectFrm;
class CvelmTakePlayerFrm;
class velmScreenView;
class QFont;
class QWidget;

class CvelmApp : public IvelmMessageHost {
 public:
  // programFolder: where the program folder is when not beside the program file (tests).
  explicit CvelmApp(const char* programFolder = nullptr);
  ~CvelmApp() override;
  CvelmApp(const CvelmApp&) = delete;
  CvelmApp& operator=(const CvelmApp&) = delete;

  // Builds every window, renders and runs the message loop until the program ends; returns 0.
  int InitInstance();
  int ExitInstance();
  // Whether the start-up got as far as the show (its message loop ran): a start that ended with
  // its message did not, and the program's exit status says so.
  bool HasStarted() const { return m_bStarted; }

  CString GetSettingString(const char* section, const char* key, const char* defaultValue) {
    return m_settings.GetSettingString(section, key, defaultValue);
  }
  bool SetSettingString(const char* section, const char* key, const char* text) {
    return m_settings.SetSettingString(section, key, text);
  }
  int GetSettingInt(const char* section, const char* key, int defaultValue) {
    return m_settings.GetSettingInt(section, key, defaultValue);
  }
  bool SetSettingInt(const char* section, const char* key, int value) {
    return m_settings.SetSettingInt(section, key, value);
  }
  int GetSettingsError() const { return m_settings.GetSettingsError(); }
  CString GetSettingPath(const char* section, const char* key) { return m_settings.GetSettingPath(section, key); }
  void SetSettingPath(const char* section, const char* key, const char* path) {
    m_settings.SetSettingPath(section, key, path);
  }
  velmSettings& GetSettings() { return m_settings; }
  // The windows the application made (null before InitInstance and after ExitInstance).
  CMainFrame* GetMainFrame() const;
  velmScreenView* GetScreenView() const;
  CvelmTakePlayerFrm* GetTakePlayer() const;
  CvelmSceneSelectFrm* GetSceneSelect() const;

  // A string-table message captioned "velmora", system-modal; the splash goes first.
  int ShowMessage(UINT id, UINT style) { return velmShowMessage(id, style); }
  bool CheckDirectX81();
  QFont* QueryFont(const char* face, int height, int weight, QWidget* window, BYTE quality,
                   BYTE pitchAndFamily, BYTE charset) {
    return m_fonts.QueryFont(face, height, weight, window, quality, pitchAndFamily, charset);
  }

  const CString& GetProgramFolder() const { return m_settings.GetProgramFolder(); }
  const CString& GetSettingsPath() const { return m_settings.GetSettingsPath(); }
  CDIBImage* GetSkinImage() const { return m_pSkinImage.get(); }
  int GetMenuHeight() const { return m_iMenuHeight; }
  // The show the windows present; the play mode is the show's.
  velmShow* GetShow() const { return m_pShow.get(); }
  bool IsPlayMode() const { return m_pShow->IsPlayMode(); }
  void SetPlayMode(bool on) { m_pShow->SetPlayMode(on); }
  CvelmSplashFrm* GetSplash() const { return m_pSplash; }
  void SetSplash(CvelmSplashFrm* splash) { m_pSplash = splash; }
  void DestroySplash();
  int GetFontCount() const { return m_fonts.GetFontCount(); }

  // The libraries that stand for D3D8.DLL and dpnhpast.dll: the Direct3D and D3DX layers.
  void SetDirectXLibraries(const char* direct3d, const char* extra);

  // Around every string-table message: the splash goes, the main frame is modal.
  void BeginMessage() override;
  void EndMessage() override;

 private:
  void ReadMenuHeight();

  // Made first and gone last: every window and the output view hold it.
  std::unique_ptr<velmShow> m_pShow;
  CString m_strProgramFolderOverride;
  velmSettings m_settings;
  // Cleared when the splash window is destroyed, by whoever destroys it.
  QPointer<CvelmSplashFrm> m_pSplash;
  std::unique_ptr<CDIBImage> m_pSkinImage;
  int m_iMenuHeight = 19;
  bool m_bStarted = false;
  velmFontCache m_fonts;
  CString m_strDirect3DLibrary{"libvelmora_d3d8.so"};
  CString m_strDirectXExtraLibrary{"libvelmora_d3dx.so"};
};

// The one application object (null before it is made and after it is gone).
CvelmApp* velmGetApp();
