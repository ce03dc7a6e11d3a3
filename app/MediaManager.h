// The media manager of the output view. For now: the device steps, which end in the engine's,
// and the media set's path and changed flag that start-up keeps. Scanning, the media set file
// and the thumbnails join with their own work.
#pragma once

#include "d3d8/d3d8.h"
#include "mfc/cstring.h"

class CQelRenderEngine;

class MediaManager {
 public:
  void SetEngine(CQelRenderEngine* engine) { m_pEngine = engine; }
  CQelRenderEngine* GetEngine() const { return m_pEngine; }

  HRESULT InitDeviceObjects(IDirect3DDevice8* device);
  HRESULT RestoreDeviceObjects(IDirect3DDevice8* device);
  HRESULT InvalidateDeviceObjects(IDirect3DDevice8* device);
  HRESULT DeleteDeviceObjects(IDirect3DDevice8* device);

  // A fresh media set named program folder + "/Sample.mcf".
  int DefaultScan(const char* programFolder);
  const CString& GetPath() const { return m_strPath; }
  bool IsModified() const { return m_bModified; }
  void SetModified(bool modified) { m_bModified = modified; }

 private:
  CQelRenderEngine* m_pEngine = nullptr;
  CString m_strPath;
  bool m_bModified = false;
};
