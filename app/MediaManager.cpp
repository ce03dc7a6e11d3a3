/*
 * Passes the four Direct3D device-object steps on to the engine and owns the current media set.
 * Reload and a reloading load run the steps in the order invalidate, delete, init, restore, and
 * stop at the first failure.
 */
#include "MediaManager.h"

#include "QelRenderEngine.h"
#include "velmApp.h"
#include "velmStringTable.h"
#include "velmScreenView.h"
#include "velmUIServices.h"

MediaManager::MediaManager() = default;
MediaManager::~MediaManager() = default;

HRESULT MediaManager::InitDeviceObjects(IDirect3DDevice8* device) {
  // Without an engine, init and restore fail, while invalidate and delete report success, so a
  // teardown with no engine counts as done.
  if (!m_pEngine) return E_FAIL;
  const HRESULT hr = m_pEngine->InitDeviceObjects(device);
  // Only the screen-mode error shows a message box; the code is still returned.
  if (hr == QEL_E_SCREENMODE) {
    if (CvelmApp* app = velmGetApp()) app->ShowMessage(IDS_SCREEN_MODE, MB_ICONHAND);
  }
  return hr;
}

HRESULT MediaManager::RestoreDeviceObjects(IDirect3DDevice8* device) {
  if (!m_pEngine) return E_FAIL;
  const HRESULT hr = m_pEngine->RestoreDeviceObjects(device);
  // Any success code is collapsed to 0.
  return FAILED(hr) ? hr : 0;
}

HRESULT MediaManager::InvalidateDeviceObjects(IDirect3DDevice8* device) {
  return m_pEngine ? m_pEngine->InvalidateDeviceObjects(device) : 0;
}

HRESULT MediaManager::DeleteDeviceObjects(IDirect3DDevice8* device) {
  return m_pEngine ? m_pEngine->DeleteDeviceObjects(device) : 0;
}

int MediaManager::DefaultScan(const char* programFolder) {
  // Replaces any existing set.
  m_pMediaSet = std::make_unique<MediaSet>();
  CString path;
  path.Format("%s/Sample.mcf", programFolder);
  m_pMediaSet->SetPath(path);
  return 1;
}

bool MediaManager::SerializeMediaSet(const char* path, CArchive& ar, bool reload) {
  if (ar.IsStoring()) {
    // Storing with no set writes an empty, fresh one.
    if (!m_pMediaSet) m_pMediaSet = std::make_unique<MediaSet>();
    if (path) m_pMediaSet->SetPath(path);
    try {
      return m_pMediaSet->Serialize(ar);
    } catch (const CException&) {
      return false;
    }
  }
  velmScreenView* view = g_pScreenView;
  if (reload && view) {
    // The device objects are released before the set they belong to is replaced.
    if (FAILED(view->InvalidateDeviceObjects()) || FAILED(view->DeleteDeviceObjects())) return false;
  }
  // Reading goes into a separate set, so a failed read keeps the old one.
  auto loaded = std::make_unique<MediaSet>();
  if (!loaded->Serialize(ar)) return false;
  m_pMediaSet = std::move(loaded);
  if (reload && view) return SUCCEEDED(view->InitDeviceObjects()) && SUCCEEDED(view->RestoreDeviceObjects());
  return true;
}

bool MediaManager::Reload() {
  velmScreenView* view = g_pScreenView;
  if (!view) return false;
  // The && chain stops at the first failed step.
  return SUCCEEDED(view->InvalidateDeviceObjects()) && SUCCEEDED(view->DeleteDeviceObjects()) &&
         SUCCEEDED(view->InitDeviceObjects()) && SUCCEEDED(view->RestoreDeviceObjects());
}
