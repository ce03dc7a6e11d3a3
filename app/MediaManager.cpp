#include "MediaManager.h"

#include "QelRenderEngine.h"
#include "velmApp.h"
#include "velmStringTable.h"
#include "velmUIServices.h"

HRESULT MediaManager::InitDeviceObjects(IDirect3DDevice8* device) {
  if (!m_pEngine) return E_FAIL;
  const HRESULT hr = m_pEngine->InitDeviceObjects(device);
  if (hr == QEL_E_SCREENMODE) {
    if (CvelmApp* app = velmGetApp()) app->ShowMessage(IDS_SCREEN_MODE, MB_ICONHAND);
  }
  return hr;
}

HRESULT MediaManager::RestoreDeviceObjects(IDirect3DDevice8* device) {
  if (!m_pEngine) return E_FAIL;
  const HRESULT hr = m_pEngine->RestoreDeviceObjects(device);
  return FAILED(hr) ? hr : 0;
}

HRESULT MediaManager::InvalidateDeviceObjects(IDirect3DDevice8* device) {
  return m_pEngine ? m_pEngine->InvalidateDeviceObjects(device) : 0;
}

HRESULT MediaManager::DeleteDeviceObjects(IDirect3DDevice8* device) {
  return m_pEngine ? m_pEngine->DeleteDeviceObjects(device) : 0;
}

int MediaManager::DefaultScan(const char* programFolder) {
  m_strPath.Format("%s/Sample.mcf", programFolder);
  return 1;
}
