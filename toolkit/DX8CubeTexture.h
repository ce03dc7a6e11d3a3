// A cube texture: from a file, empty, or the normalisation cube map that turns a direction into
// a colour.
#pragma once

#include "DX8BaseTexture.h"
#include "d3dx/d3dx8math.h"

class CDX8CubeTexture : public CDX8BaseTexture {
 public:
  CDX8CubeTexture();
  ~CDX8CubeTexture() override;
  CDX8CubeTexture(const CDX8CubeTexture&) = delete;
  CDX8CubeTexture& operator=(const CDX8CubeTexture&) = delete;

  virtual HRESULT CreateFromFile(IDirect3DDevice8* pDevice, const char* path, D3DFORMAT format);
  virtual HRESULT CreateCubeTexture(IDirect3DDevice8* pDevice, UINT size, UINT mipLevels, D3DFORMAT format);
  // X8R8G8B8, managed: every texel holds (d + 1) x 127 of the unit direction d towards it.
  virtual HRESULT CreateNormalizationCubeMap(IDirect3DDevice8* pDevice, UINT size, UINT mipLevels);

  // The left-handed look-at from the origin through a face (D3DCUBEMAP_FACES order).
  static D3DXMATRIX GetCubeMapViewMatrix(DWORD face);

  IDirect3DCubeTexture8* GetCubeTexture() const { return m_pCubeTexture; }

  IDirect3DCubeTexture8* m_pCubeTexture = nullptr;

 private:
  void ReadCubeLevel0();
};
