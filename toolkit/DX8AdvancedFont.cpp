#include "DX8AdvancedFont.h"

#include <cstring>

#include "DX8GdiText.h"

CDX8AdvancedFont::CDX8AdvancedFont(const char* faceName, DWORD height) { SetFont(faceName, height); }

CDX8AdvancedFont::~CDX8AdvancedFont() { DeleteDeviceObjects(); }

void CDX8AdvancedFont::SetFont(const char* faceName, DWORD height) {
  std::memset(m_szFace, 0, sizeof m_szFace);
  if (faceName) std::strncpy(m_szFace, faceName, sizeof m_szFace - 1);
  m_dwFontHeight = height;
  m_bDrawn = false;
}

HRESULT CDX8AdvancedFont::InitDeviceObjects(IDirect3DDevice8* pDevice, DWORD textureWidth, DWORD textureHeight,
                                            const char* text) {
  DeleteDeviceObjects();
  m_pDevice = pDevice;
  m_dwTexWidth = textureWidth;
  m_dwTexHeight = textureHeight;
  m_fWidthScale = 1.0f;
  const DWORD maxWidth = dx8text::MaxTextureWidth(pDevice);
  if (maxWidth != 0 && maxWidth < textureWidth) {
    m_fWidthScale = static_cast<float>(maxWidth) / static_cast<float>(textureWidth);
    m_dwTexWidth = maxWidth;
  }
  const HRESULT hr = pDevice->CreateTexture(m_dwTexWidth, m_dwTexHeight, 1, 0, D3DFMT_A4R4G4B4, D3DPOOL_MANAGED,
                                            &m_pTexture);
  if (FAILED(hr)) {
    m_pTexture = nullptr;
    return hr;
  }
  return RenderTexture(text);
}

HRESULT CDX8AdvancedFont::RenderTexture(const char* text) {
  if (!m_pTexture) return E_FAIL;
  if (!text) text = "";
  // Labels are drawn every frame but change seldom.
  if (m_bDrawn && m_strDrawn == text) return S_OK;
  m_bDrawn = false;
  dx8text::GdiCanvas canvas(m_dwTexWidth, m_dwTexHeight);
  if (!canvas.Ready()) return E_FAIL;
  if (!canvas.SelectFont(static_cast<int>(m_dwFontHeight), FW_BOLD, false, m_szFace)) return E_FAIL;
  const int length = static_cast<int>(std::strlen(text));
  SIZE size{};
  GetTextExtentPoint32A(canvas.Dc(), text, length, &size);
  m_TextSize.cx = size.cx + 16;
  m_TextSize.cy = size.cy;
  m_fUsedWidth = static_cast<float>(size.cx + 16) / static_cast<float>(m_dwTexWidth);
  ExtTextOutA(canvas.Dc(), 8, 0, ETO_OPAQUE, nullptr, text, static_cast<UINT>(length), nullptr);
  const HRESULT hr = dx8text::CopyCanvasToTexture(canvas, m_pTexture, m_dwTexWidth, m_dwTexHeight);
  if (SUCCEEDED(hr)) {
    m_strDrawn = text;
    m_bDrawn = true;
  }
  return hr;
}

HRESULT CDX8AdvancedFont::DeleteDeviceObjects() {
  m_bDrawn = false;
  SafeRelease(m_pTexture);
  m_pDevice = nullptr;
  return S_OK;
}
