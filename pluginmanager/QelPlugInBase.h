// One loaded plug-in library: its module, the entry points common to both kinds and the
// instances made from it. The library stays loaded as long as this object lives; the kinds
// free their instances in their destructors, before this base closes the library.
#pragma once

#include "QelPlugInEntry.h"
#include "mfc/cstring.h"
#include "win/module.h"
#include "win/types.h"

class CQelPlugInBase {
 public:
  enum PlugInType : BYTE { PLUGIN_RENDER = 0, PLUGIN_MIXER = 1 };

  struct CommonEntries {
    QEL_AUTHERCOMMENT autherComment = nullptr;
    QEL_VERSION version = nullptr;
    QEL_CONFIRMDEVICE confirmDevice = nullptr;
    QEL_ICONBITMAP iconBitmap = nullptr;
  };

  virtual ~CQelPlugInBase();
  CQelPlugInBase(const CQelPlugInBase&) = delete;
  CQelPlugInBase& operator=(const CQelPlugInBase&) = delete;

  PlugInType GetPlugInType() const { return m_type; }
  // The library's base name, as the flow file names it (and as the "not ready" log shows it).
  const char* GetPlugInName() const { return m_strName; }
  const char* GetFilePath() const { return m_strFilePath; }
  HMODULE GetModule() const { return m_module.Get(); }

  // "" when the library does not export AutherComment or returns null.
  CString GetAutherComment() const;
  // -1 when the library does not export Version.
  int GetVersion() const;
  // 0 when the library does not export ConfirmDevice (it accepts every device).
  HRESULT ConfirmDevice(D3DCAPS8* caps, DWORD behavior, D3DFORMAT backBufferFormat) const;

  virtual int GetInstanceCount() const = 0;
  // Frees every instance through the library's release entry.
  virtual void FreeAllInstance() = 0;

  // The library's IconBitmap entry (null when it exports none); the layer selector calls it
  // with 0 and draws the bitmap it returns.
  QEL_ICONBITMAP m_pIconBitmap = nullptr;

 protected:
  CQelPlugInBase(PlugInType type, const char* name, const char* filePath, win::ModuleHolder module,
                 const CommonEntries& entries);

 private:
  PlugInType m_type;
  CString m_strName;
  CString m_strFilePath;
  win::ModuleHolder m_module;
  CommonEntries m_entries;
};
