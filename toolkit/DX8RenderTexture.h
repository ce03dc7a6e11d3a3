// Renders a scene of a subclass's hooks into an environment map: a sphere map (mode 1) or a
// cube map (mode 2).
#pragma once

#include "d3d8/d3d8.h"
#include "d3dx/d3dx8math.h"
#include "d3dx/texture.h"

class CDX8RenderTexture {
 public:
  CDX8RenderTexture();
  virtual ~CDX8RenderTexture();
  CDX8RenderTexture(const CDX8RenderTexture&) = delete;
  CDX8RenderTexture& operator=(const CDX8RenderTexture&) = delete;

  // Scene hooks; the base draws nothing.
  virtual HRESULT RenderSkyBox(IDirect3DDevice8* pDevice, const D3DXMATRIX& view, const D3DXMATRIX& proj);
  virtual HRESULT RenderAirplane(IDirect3DDevice8* pDevice, const D3DXMATRIX& view, const D3DXMATRIX& proj,
                                 BOOL flag);
  virtual HRESULT RenderTeapot(IDirect3DDevice8* pDevice, const D3DXMATRIX& world, const D3DXMATRIX& view,
                               const D3DXMATRIX& proj);
  virtual HRESULT RestoreDeviceObjects(IDirect3DDevice8* pDevice, D3DFORMAT format);
  virtual HRESULT InvalidateDeviceObjects(IDirect3DDevice8* pDevice);

  HRESULT RenderScene(IDirect3DDevice8* pDevice, const D3DXMATRIX& view, const D3DXMATRIX& proj, BOOL flag);
  // The six faces, seen from the view's position.
  HRESULT RenderSceneIntoEnvMap(IDirect3DDevice8* pDevice, const D3DXMATRIX& view);

  UINT m_nSize = 256;
  ID3DXRenderToEnvMap* m_pRenderToEnvMap = nullptr;
  IDirect3DCubeTexture8* m_pCubeMap = nullptr;
  IDirect3DTexture8* m_pSphereMap = nullptr;
  int m_nMode = 1;
};
