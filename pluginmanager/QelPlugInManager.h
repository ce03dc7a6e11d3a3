// The plug-in manager the engine owns: loads the plug-in libraries of the program folder's
// DLLs/ once each, finds them again by name, answers device queries and frees every instance
// before it closes the library the instance's code lives in.
#pragma once

#include <memory>
#include <vector>

#include "QelMixerPlugInBase.h"
#include "QelPlugInBase.h"
#include "QelRenderPlugInBase.h"
#include "mfc/cstring.h"
#include "win/types.h"

class CQelPlugInManager {
 public:
  // Longest plug-in name, in bytes.
  static constexpr int kMaxPlugInNameLength = 128;

  CQelPlugInManager();
  virtual ~CQelPlugInManager();
  CQelPlugInManager(const CQelPlugInManager&) = delete;
  CQelPlugInManager& operator=(const CQelPlugInManager&) = delete;

  // path is the program folder + "/DLLs/" + name + ".so" (the stored form "\DLLs\NAME.dll" is
  // taken too). The library must lie directly in a DLLs folder and export either NewRender and
  // FreeRender or NewMixer and FreeMixer. A library already loaded is not loaded again. Negative
  // on failure, with the reason in GetLastErrorText().
  HRESULT LoadPlugIn(const char* path);
  // The loaded plug-in of that name (compared without case, as Windows does), or null.
  CQelPlugInBase* QueryPlugIn(const char* name) const;
  // Negative, with a reason, when a loaded library speaks another interface version.
  HRESULT LoadPlugInFinised(CString& reason) const;
  // Every instance of every library first, then the libraries.
  void FreeAllPlugIn();
  // 0 when every plug-in accepts the device; otherwise negative, with the reason.
  HRESULT ConfirmDevice(CString& reason, D3DCAPS8* caps, DWORD behavior, D3DFORMAT backBufferFormat) const;

  int GetPlugInCount() const { return static_cast<int>(m_plugIns.size()); }
  CQelPlugInBase* GetPlugIn(int index) const;
  const CString& GetLastErrorText() const { return m_strLastError; }

  // A plug-in name is a plain file name inside DLLs/: not empty, not too long, no folder
  // separator, no "..", no drive and no control character. When it is not, why says so.
  static bool IsValidPlugInName(const char* name, CString* why = nullptr);

 private:
  HRESULT Fail(HRESULT hr, const CString& why);

  std::vector<std::unique_ptr<CQelPlugInBase>> m_plugIns;  // in load order
  CString m_strLastError;
};
