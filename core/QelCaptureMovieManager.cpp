#include "QelCaptureMovieManager.h"

#include "QelLogger.h"
#include "QelRenderEngine.h"
#include "Qel_PlugInCommValue.h"
#include "d3dx/texture.h"

CQelCaptureMovieManager::CQelCaptureMovieManager() = default;

CQelCaptureMovieManager::~CQelCaptureMovieManager() { DeleteDeviceObjects(nullptr); }

void CQelCaptureMovieManager::SetRingBufferNum(int n) {
  m_iRingSize = n < 1 ? 1 : n;
  m_iCurrent = 0;
}

HRESULT CQelCaptureMovieManager::InitDeviceObjects(IDirect3DDevice8* device, CQelLogger* logger) {
  if (!m_bAvailable || !m_pRenderEngine) return 0;
  DeleteDeviceObjects(device);
  const UINT size = m_pRenderEngine->GetOffscreenSize();
  m_fU = m_fV = 1.0f;
  m_ppRing = new IDirect3DTexture8*[m_iRingSize]();
  for (int i = 0; i < m_iRingSize; ++i) {
    HRESULT hr = D3DXCreateTexture(device, size, size, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &m_ppRing[i]);
    if (FAILED(hr)) {
      if (logger) logger->WriteMessage(0, "Failed : QelCaptureMovieManager::D3DXCreateTexture.");
      return hr;
    }
    D3DSURFACE_DESC desc{};
    m_ppRing[i]->GetLevelDesc(0, &desc);
    if (desc.Format != D3DFMT_A8R8G8B8 && desc.Format != D3DFMT_A1R5G5B5 && desc.Format != D3DFMT_R5G6B5) {
      if (logger)
        logger->WriteMessage(0,
                             "Failed : QelCaptureMovieManager::D3DXCreateTexture( D3DFMT_A8R8G8B8, "
                             "D3DFMT_A1R5G5B5, D3DFMT_R5G6B5 ).");
      return static_cast<HRESULT>(0x8004022A);
    }
    m_uTextureWidth = desc.Width;
    m_uTextureHeight = desc.Height;
    m_Format = desc.Format;
  }
  m_iCurrent = 0;
  return 0;
}

HRESULT CQelCaptureMovieManager::DeleteDeviceObjects(IDirect3DDevice8*) {
  if (m_ppRing) {
    for (int i = 0; i < m_iRingSize; ++i)
      if (m_ppRing[i]) m_ppRing[i]->Release();
    delete[] m_ppRing;
    m_ppRing = nullptr;
  }
  return 0;
}

HRESULT CQelCaptureMovieManager::DoRenderSample(IDirect3DDevice8* device) {
  if (!m_ppRing || !m_pRenderEngine) return 0;
  CQel_PlugInCommValue* final = m_pRenderEngine->QueryPlugInCommunication("FINALMIXEROUT");
  IDirect3DTexture8* source = final ? m_pRenderEngine->CommDataToTexture(final->GetData(0)) : nullptr;
  if (!source) return 0;
  CQelRenderEngine::CopyTexture(device, source, m_ppRing[m_iCurrent]);
  m_iCurrent = (m_iCurrent + 1) % m_iRingSize;
  return 0;
}

int CQelCaptureMovieManager::GetCurrentTextureIndex(int k) const {
  int index = m_iCurrent - k - 1;
  index %= m_iRingSize;
  if (index < 0) index += m_iRingSize;
  return index;
}

IDirect3DTexture8* CQelCaptureMovieManager::GetCurrentTexture(int k) const {
  return m_ppRing ? m_ppRing[GetCurrentTextureIndex(k)] : nullptr;
}

int CQelCaptureMovieManager::GetCurrentTextureList(IDirect3DTexture8** out) const {
  if (!m_ppRing) return -1;
  for (int k = 0; k < m_iRingSize; ++k) out[k] = GetCurrentTexture(k);
  return m_iRingSize;
}

IDirect3DTexture8* CQelCaptureMovieManager::GetFixedIndexTexture(int i) const {
  if (!m_ppRing || i < 0 || i >= m_iRingSize) return nullptr;
  return m_ppRing[i];
}
