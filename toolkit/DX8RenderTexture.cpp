/*
 * Renders the scene drawn by the subclass hooks into an environment map through the D3DX
 * render-to-environment-map helper. RestoreDeviceObjects makes the helper and, by m_nMode, the
 * sphere or cube texture. RenderSceneIntoEnvMap then calls RenderScene once per face, and
 * InvalidateDeviceObjects releases all three objects.
 */
#include "DX8RenderTexture.h"

#include "DX8CubeTexture.h"

namespace {
// Zeroes the translation row (_41, _42, _43), so only rotation and scale remain.
D3DXMATRIX WithoutTranslation(const D3DXMATRIX& m) {
  D3DXMATRIX out = m;
  out._41 = out._42 = out._43 = 0.0f;
  return out;
}
}  // namespace

CDX8RenderTexture::CDX8RenderTexture() = default;

// In the destructor this class's own InvalidateDeviceObjects runs, and it ignores the device
// argument.
CDX8RenderTexture::~CDX8RenderTexture() { InvalidateDeviceObjects(nullptr); }

HRESULT CDX8RenderTexture::RenderSkyBox(IDirect3DDevice8*, const D3DXMATRIX&, const D3DXMATRIX&) { return 0; }
HRESULT CDX8RenderTexture::RenderAirplane(IDirect3DDevice8*, const D3DXMATRIX&, const D3DXMATRIX&, BOOL) { return 0; }
HRESULT CDX8RenderTexture::RenderTeapot(IDirect3DDevice8*, const D3DXMATRIX&, const D3DXMATRIX&, const D3DXMATRIX&) {
  return 0;
}

HRESULT CDX8RenderTexture::RestoreDeviceObjects(IDirect3DDevice8* pDevice, D3DFORMAT format) {
  SafeRelease(m_pRenderToEnvMap);
  if (FAILED(D3DXCreateRenderToEnvMap(pDevice, m_nSize, format, TRUE, D3DFMT_D16, &m_pRenderToEnvMap))) {
    m_pRenderToEnvMap = nullptr;
    return E_FAIL;
  }
  if (m_nMode == 1) {
    SafeRelease(m_pSphereMap);
    // A render-target texture is tried first; if that fails, a plain default-pool texture of the
    // same size and format is tried.
    if (FAILED(D3DXCreateTexture(pDevice, m_nSize, m_nSize, 1, D3DUSAGE_RENDERTARGET, format, D3DPOOL_DEFAULT,
                                 &m_pSphereMap)) &&
        FAILED(D3DXCreateTexture(pDevice, m_nSize, m_nSize, 1, 0, format, D3DPOOL_DEFAULT, &m_pSphereMap))) {
      m_pSphereMap = nullptr;
      return E_FAIL;
    }
  } else if (m_nMode == 2) {
    SafeRelease(m_pCubeMap);
    if (FAILED(D3DXCreateCubeTexture(pDevice, m_nSize, 1, D3DUSAGE_RENDERTARGET, format, D3DPOOL_DEFAULT,
                                     &m_pCubeMap)) &&
        FAILED(D3DXCreateCubeTexture(pDevice, m_nSize, 1, 0, format, D3DPOOL_DEFAULT, &m_pCubeMap))) {
      m_pCubeMap = nullptr;
      return E_FAIL;
    }
  } else {
    // Any mode other than 1 or 2 fails, while the helper made above is kept.
    return E_FAIL;
  }
  return S_OK;
}

HRESULT CDX8RenderTexture::InvalidateDeviceObjects(IDirect3DDevice8*) {
  SafeRelease(m_pRenderToEnvMap);
  SafeRelease(m_pCubeMap);
  SafeRelease(m_pSphereMap);
  return S_OK;
}

HRESULT CDX8RenderTexture::RenderScene(IDirect3DDevice8* pDevice, const D3DXMATRIX& view, const D3DXMATRIX& proj,
                                       BOOL flag) {
  // The sky box is drawn with the depth test always passing so it fills the background; the later
  // objects use LESSEQUAL.
  pDevice->SetRenderState(D3DRS_ZFUNC, D3DCMP_ALWAYS);
  RenderSkyBox(pDevice, WithoutTranslation(view), proj);
  pDevice->SetRenderState(D3DRS_ZFUNC, D3DCMP_LESSEQUAL);
  RenderAirplane(pDevice, view, proj, flag);
  // The teapot is drawn only when flag is set; the environment-map pass passes FALSE, so the map
  // leaves it out.
  if (flag) {
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    RenderTeapot(pDevice, identity, view, proj);
  }
  return S_OK;
}

HRESULT CDX8RenderTexture::RenderSceneIntoEnvMap(IDirect3DDevice8* pDevice, const D3DXMATRIX& view) {
  if (!m_pRenderToEnvMap || (!m_pCubeMap && !m_pSphereMap)) return E_FAIL;
  D3DXMATRIX proj;
  // A 90-degree field of view with aspect 1 makes each face cover exactly one side of the cube.
  D3DXMatrixPerspectiveFovLH(&proj, D3DX_PI / 2, 1.0f, 0.1f, 1000.0f);
  // When both maps exist, the cube map is used.
  const HRESULT hr = m_pCubeMap ? m_pRenderToEnvMap->BeginCube(m_pCubeMap) : m_pRenderToEnvMap->BeginSphere(m_pSphereMap);
  if (FAILED(hr)) return hr;
  // Only the view's rotation is combined with each face's view matrix.
  const D3DXMATRIX eye = WithoutTranslation(view);
  for (DWORD face = 0; face < 6; ++face) {
    m_pRenderToEnvMap->Face(static_cast<D3DCUBEMAP_FACES>(face));
    pDevice->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
    const D3DXMATRIX faceView = CDX8CubeTexture::GetCubeMapViewMatrix(face);
    D3DXMATRIX v;
    D3DXMatrixMultiply(&v, &eye, &faceView);
    RenderScene(pDevice, v, proj, FALSE);
  }
  return m_pRenderToEnvMap->End();
}
