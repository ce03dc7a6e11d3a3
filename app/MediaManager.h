// The media manager of the output view: the media set, its file, and the device steps, which
// end in the engine's. The default media folders' scan, the loading of each medium and the
// thumbnails join with their own work.
#pragma once

#include <memory>

#include "MediaSet.h"
#include "d3d8/d3d8.h"
#include "mfc/carchive.h"
#include "mfc/cstring.h"

class CQelRenderEngine;

class MediaManager {
 public:
  MediaManager();
  ~MediaManager();

  void SetEngine(CQelRenderEngine* engine) { m_pEngine = engine; }
  CQelRenderEngine* GetEngine() const { return m_pEngine; }

  HRESULT InitDeviceObjects(IDirect3DDevice8* device);
  HRESULT RestoreDeviceObjects(IDirect3DDevice8* device);
  HRESULT InvalidateDeviceObjects(IDirect3DDevice8* device);
  HRESULT DeleteDeviceObjects(IDirect3DDevice8* device);

  // A fresh media set named program folder + "/Sample.mcf".
  int DefaultScan(const char* programFolder);
  // Storing: path (when given) becomes the media set's, then the set is stored. Loading: a new
  // set without a path reads the archive; with reload the device objects are made again
  // around it.
  bool SerializeMediaSet(const char* path, CArchive& ar, bool reload);
  // The device objects made again for the current media set.
  bool Reload();

  MediaSet* GetMediaSet() const { return m_pMediaSet.get(); }
  bool IsModified() const { return m_pMediaSet && m_pMediaSet->IsChanged(); }
  void SetModified(bool modified) {
    if (m_pMediaSet) m_pMediaSet->SetChanged(modified);
  }

 private:
  CQelRenderEngine* m_pEngine = nullptr;
  std::unique_ptr<MediaSet> m_pMediaSet;
};
