/*
 * Fills a ring of equal-size textures, one sample per call, either from the capture renderer's
 * pixel buffer or, with no camera, by copying the engine's final mixer output. InitDeviceObjects
 * tears down any earlier ring and renderer, connects the camera when a source filter is selected,
 * then creates the textures sized to the camera picture or the engine's offscreen size.
 * DoRenderSample writes the slot at m_iCurrent and advances only after a write, so the newest
 * sample sits one slot behind m_iCurrent, which the getters count back from. DeleteDeviceObjects,
 * also run by the destructor, frees both.
 */
#include "QelCaptureMovieManager.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "DShowCaptureCamera.h"
#include "DShowRenderTexture.h"
#include "QelLogger.h"
#include "QelRenderEngine.h"
#include "QelTextureManager.h"
#include "Qel_PlugInCommValue.h"
#include "d3dx/texture.h"

namespace {

// Logging is skipped without a logger, so every caller may pass null.
void Log(CQelLogger* logger, const char* text) {
  if (logger) logger->WriteMessage(0, text);
}

}  // namespace

CQelCaptureMovieManager::CQelCaptureMovieManager() = default;

CQelCaptureMovieManager::~CQelCaptureMovieManager() { DeleteDeviceObjects(nullptr); }

void CQelCaptureMovieManager::SetRingBufferNum(int n) {
  // At least one slot, so the ring size used in the modulo arithmetic is never zero; the position
  // resets because it only means something for the ring it was counted in.
  m_iRingSize = n < 1 ? 1 : n;
  m_iCurrent = 0;
}

// Builds the renderer on the camera's graph and connects it to the selected source; only on
// success are width and height overwritten with the negotiated picture size.
HRESULT CQelCaptureMovieManager::ConnectCamera(UINT& width, UINT& height, CQelLogger* logger) {
  CDShowCaptureCamera* camera = m_pRenderEngine->GetCaptureCameraManager();
  HRESULT hr = 0;
  m_pRenderTexture = new CDShowRenderTexture(nullptr, &hr);
  if (FAILED(hr)) return hr;
  if (FAILED(hr = m_pRenderTexture->InitDeviceObjects(camera->GetGraphBuilder()))) return hr;
  hr = m_pRenderTexture->Connect(camera->GetGraphBuilder(), camera->GetCurrentSourceFilter());
  // a connection that agreed on no picture size is no connection
  if (SUCCEEDED(hr) && (m_pRenderTexture->m_nWidth <= 0 || m_pRenderTexture->m_nHeight <= 0)) hr = E_FAIL;
  if (FAILED(hr)) {
    Log(logger, "Failed : QelCaptureMovieManager::Connect.");
    return hr;
  }
  width = static_cast<UINT>(m_pRenderTexture->m_nWidth);
  height = static_cast<UINT>(m_pRenderTexture->m_nHeight);
  return 0;
}

HRESULT CQelCaptureMovieManager::InitDeviceObjects(IDirect3DDevice8* device, CQelLogger* logger) {
  // Unavailable returns success with no ring, so every getter then yields null.
  if (!m_bAvailable) return 0;
  if (!m_pRenderEngine || !device) return E_FAIL;
  // Frees any earlier ring and renderer first, so a second call rebuilds from scratch with the
  // current ring size.
  DeleteDeviceObjects(device);
  UINT width = m_pRenderEngine->GetOffscreenSize(), height = width;
  m_fU = m_fV = 1.0f;
  CDShowCaptureCamera* camera = m_pRenderEngine->GetCaptureCameraManager();
  HRESULT hr = 0;
  // Only a selected source filter takes the camera path; its failure returns before any ring is
  // made.
  if (camera && camera->GetCurrentSourceFilter() && FAILED(hr = ConnectCamera(width, height, logger))) return hr;

  // calloc zero-fills, so FreeRing can release a partly created ring by skipping null slots.
  m_ppRing = static_cast<IDirect3DTexture8**>(std::calloc(static_cast<std::size_t>(m_iRingSize), sizeof(IDirect3DTexture8*)));
  if (!m_ppRing) return E_FAIL;
  m_iRingAllocated = m_iRingSize;
  m_iCurrent = 0;
  for (int i = 0; i < m_iRingAllocated; ++i) {
    hr = D3DXCreateTexture(device, width, height, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &m_ppRing[i]);
    if (FAILED(hr)) {
      Log(logger, "Failed : QelCaptureMovieManager::D3DXCreateTexture.");
      FreeRing();  // no half ring: the engine samples nothing
      return hr;
    }
    D3DSURFACE_DESC desc{};
    m_ppRing[i]->GetLevelDesc(0, &desc);
    // The device may substitute a format; only these three are kept, and m_Format later tells
    // SampleCamera's copy which one it writes.
    if (desc.Format != D3DFMT_A8R8G8B8 && desc.Format != D3DFMT_A1R5G5B5 && desc.Format != D3DFMT_R5G6B5) {
      Log(logger,
          "Failed : QelCaptureMovieManager::D3DXCreateTexture( D3DFMT_A8R8G8B8, D3DFMT_A1R5G5B5, D3DFMT_R5G6B5 ).");
      FreeRing();
      return VFW_E_TYPE_NOT_ACCEPTED;
    }
    // Every texture gets the same request, so the last one's size and format stand for the whole
    // ring.
    m_uTextureWidth = desc.Width;
    m_uTextureHeight = desc.Height;
    m_Format = desc.Format;
  }
  if (m_pRenderTexture) {
    // a device that enlarges textures leaves the picture in their top-left part
    m_fU = static_cast<float>(width) / static_cast<float>(m_uTextureWidth);
    m_fV = static_cast<float>(height) / static_cast<float>(m_uTextureHeight);
  }
  return 0;
}

// Leaves m_ppRing null and the count 0, so repeated calls do nothing.
void CQelCaptureMovieManager::FreeRing() {
  if (!m_ppRing) return;
  for (int i = 0; i < m_iRingAllocated; ++i)
    if (m_ppRing[i]) m_ppRing[i]->Release();
  std::free(m_ppRing);
  m_ppRing = nullptr;
  m_iRingAllocated = 0;
}

// The ring goes first, then the renderer is disconnected, loses its device objects and is
// released.
HRESULT CQelCaptureMovieManager::DeleteDeviceObjects(IDirect3DDevice8*) {
  FreeRing();
  if (m_pRenderTexture) {
    m_pRenderTexture->Disconnect();
    m_pRenderTexture->DeleteDeviceObjects();
    m_pRenderTexture->Release();
    m_pRenderTexture = nullptr;
  }
  return 0;
}

// Returns E_FAIL when locking or unlocking the target fails, S_FALSE when the renderer has no
// frame yet.
HRESULT CQelCaptureMovieManager::SampleCamera(IDirect3DTexture8* target) {
  D3DLOCKED_RECT locked{};
  if (FAILED(target->LockRect(0, &locked, nullptr, 0))) return E_FAIL;
  // one whole camera frame: the streaming thread writes frames under the same lock
  m_pRenderTexture->LockPixelBuffer();
  const BYTE* frame = m_pRenderTexture->GetPixelBuffer();
  if (frame) {
    // Only the overlap is copied while the source stride stays the full frame width; e.g. 640x480
    // into 512x512 copies 512x480.
    const int width = std::min(m_pRenderTexture->m_nWidth, static_cast<int>(m_uTextureWidth));
    const int height = std::min(m_pRenderTexture->m_nHeight, static_cast<int>(m_uTextureHeight));
    CQelTextureManager::CopyDIB32ToSurface(static_cast<BYTE*>(locked.pBits), locked.Pitch, m_Format, frame,
                                           static_cast<unsigned long>(m_pRenderTexture->m_nWidth), width, height);
  }
  m_pRenderTexture->UnlockPixelBuffer();
  if (FAILED(target->UnlockRect(0))) return E_FAIL;
  // before the first frame (or after the camera went) there is nothing to keep
  return frame ? 0 : S_FALSE;
}

// Slots that are missing or fail to lock are skipped.
void CQelCaptureMovieManager::ClearRing() {
  m_iCurrent = 0;
  if (!m_ppRing) return;
  for (int i = 0; i < m_iRingAllocated; ++i) {
    D3DLOCKED_RECT locked{};
    if (!m_ppRing[i] || FAILED(m_ppRing[i]->LockRect(0, &locked, nullptr, 0))) continue;
    std::memset(locked.pBits, 0, static_cast<std::size_t>(locked.Pitch) * m_uTextureHeight);
    m_ppRing[i]->UnlockRect(0);
  }
}

HRESULT CQelCaptureMovieManager::DoRenderSample(IDirect3DDevice8* device) {
  if (!m_ppRing || !m_pRenderEngine) return 0;
  IDirect3DTexture8* target = m_ppRing[m_iCurrent];
  if (!target) return 0;
  if (m_pRenderTexture) {
    const HRESULT hr = SampleCamera(target);
    // S_FALSE becomes success without advancing, so an unwritten slot never becomes the newest.
    if (hr != 0) return FAILED(hr) ? hr : 0;
  } else {
    // When no texture is published under this name, the slot is left and the index stays.
    CQel_PlugInCommValue* final = m_pRenderEngine->QueryPlugInCommunication("FINALMIXEROUT");
    IDirect3DTexture8* source = final ? m_pRenderEngine->CommDataToTexture(final->GetData(0)) : nullptr;
    if (!source) return 0;
    CQelRenderEngine::CopyTexture(device, source, target);
  }
  // Wraps at the size the ring was made with; in a 16 ring slot 15 is followed by 0.
  m_iCurrent = (m_iCurrent + 1) % m_iRingAllocated;
  return 0;
}

int CQelCaptureMovieManager::GetCurrentTextureIndex(int k) const {
  const int count = RingCount();
  // % keeps the dividend's sign, so a negative result is shifted up; e.g. current 0, k 0, count
  // 16: -1 becomes 15.
  int index = (m_iCurrent - k - 1) % count;
  if (index < 0) index += count;
  return index;
}

IDirect3DTexture8* CQelCaptureMovieManager::GetCurrentTexture(int k) const {
  return m_ppRing ? m_ppRing[GetCurrentTextureIndex(k)] : nullptr;
}

int CQelCaptureMovieManager::GetCurrentTextureList(IDirect3DTexture8** out) const {
  if (!m_ppRing || !out) return -1;
  for (int k = 0; k < m_iRingAllocated; ++k) out[k] = GetCurrentTexture(k);
  return m_iRingAllocated;
}

IDirect3DTexture8* CQelCaptureMovieManager::GetFixedIndexTexture(int i) const {
  // Raw slot positions, unrelated to which sample is newest.
  if (!m_ppRing || i < 0 || i >= m_iRingAllocated) return nullptr;
  return m_ppRing[i];
}
