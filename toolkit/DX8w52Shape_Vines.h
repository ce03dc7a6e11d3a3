// One vine and its buffers, drawn as many rotated copies around a centre.
#pragma once

#include <memory>
#include <vector>

#include "DX8Vertex.h"
#include "DX8w52PrimObj_Vine.h"

class CDX8w52Shape_Vines {
 public:
  CDX8w52Shape_Vines();
  virtual ~CDX8w52Shape_Vines();
  CDX8w52Shape_Vines(const CDX8w52Shape_Vines&) = delete;
  CDX8w52Shape_Vines& operator=(const CDX8w52Shape_Vines&) = delete;

  void SetVertexKind(int stride, int kind);
  CDX8w52PrimObj_Vine* GetVine() { return m_pVine.get(); }
  // (latitudes - 1) x longitudes copies, tilted by latitude and turned about y by longitude.
  void SetSegmentPoly(int latitudes, int longitudes);
  // order true: X x Y, else Y x X.
  void SetAnglePosition(bool order);

  HRESULT RestoreDeviceObjects(IDirect3DDevice8* pDevice);
  // Animates the vine for frame W and draws every copy with the caller's vertex shader.
  HRESULT Render(IDirect3DDevice8* pDevice, float t, D3DXVECTOR3& light, const D3DXMATRIXA16& world,
                 const D3DXMATRIXA16& view, const D3DXMATRIXA16& proj);

  std::vector<D3DXMATRIXA16> m_Matrix;
  int m_nStride = 0;
  int m_nKind = 0;
  int m_nLatitude = 0;
  int m_nLongitude = 0;
  int m_nVertexCount = 0;
  int m_nIndexCount = 0;
  std::unique_ptr<CDX8w52PrimObj_Vine> m_pVine;
  std::unique_ptr<CDX8Vertex> m_pVertex;
  std::vector<BYTE> m_VertexCopy;
  std::vector<WORD> m_IndexCopy;

 private:
  HRESULT FrameMove(float t, const D3DXMATRIXA16& world);
};
