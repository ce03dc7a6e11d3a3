/*
 * Holds the steps the landscape scenes share, called in order by each scene's Render. FillGrid
 * writes a 2D morpher grid into the dynamic buffers and binds them with the brightness colour.
 * SetRayConstants loads constants 60 and 61. DrawGrid draws the grid textured with wrapping.
 * FillGrid must succeed first, since DrawGrid uses the vertex count and offsets it stores.
 */
#include "LandscapeScene.h"

#include <cmath>

#include "DX8DynamicIB.h"
#include "DX8DynamicVB.h"
#include "DX8Shader.h"
#include "DX8w52PrimObj_2DMorfer.h"
#include "DynamicShape.h"
#include "d3dx/d3dx8.h"

namespace {
// This is the 32-byte size of a PRIMVERTEX_POSNORMTEX vertex. It is used both for the stream
// stride and to turn byte offsets into vertex indices.
constexpr DWORD kStride = 32;
}

HRESULT CLandscapeScene::InvalidateDeviceObjects(IDirect3DDevice8*) {
  // the engine frees its dynamic buffers with the device objects
  m_pDynamicVB = nullptr;
  m_pDynamicIB = nullptr;
  return 0;
}

bool CLandscapeScene::FillGrid(int pos, IDirect3DDevice8* device, DWORD& indexCount) {
  // The count is zeroed first so that a failed fill never leaves a stale count for the caller.
  indexCount = 0;
  if (!m_pDynamicVB || !m_pDynamicIB) return false;
  CDX8w52PrimObj_2DMorfer grid;
  if (!GenerateIntoDynamicBuffers(grid, m_pDynamicVB, m_pDynamicIB, kStride, PRIMVERTEX_POSNORMTEX, m_dwVBOffset,
                                  m_dwIBOffset))
    return false;
  indexCount = grid.GetNumIndices();
  m_dwVertexCount = grid.GetNumVertices();

  device->SetStreamSource(0, m_pDynamicVB->m_pVB, kStride);
  // The base vertex index lets the grid's zero-based indices reach its vertices at m_dwVBOffset.
  device->SetIndices(m_pDynamicIB->m_pIB, m_dwVBOffset / kStride);
  const float b = m_fBrightness[pos & 1];
  // The colour is grey at the brightness level with zero alpha.
  const float color[4] = {b, b, b, 0.0f};
  device->SetVertexShaderConstant(SHADER_CV_COLOR, color, 1);
  return true;
}

void CLandscapeScene::SetRayConstants(IDirect3DDevice8* device, int pos, float time, float c60z, float c60w) {
  pos &= 1;
  // The angle swings between minus and plus the first pan value. Its sine and cosine are loaded,
  // the second of each pair scaled by the distance, together with the scene's two values and the
  // time.
  const float a = std::sin(time) * m_fPan1[pos];
  const float d = m_fDistance[pos];
  const float c60[4] = {std::cos(a), d * std::sin(a), c60z, c60w};
  const float c61[4] = {-std::sin(a), d * std::cos(a), time, 0.0f};
  device->SetVertexShaderConstant(60, c60, 1);
  device->SetVertexShaderConstant(61, c61, 1);
}

void CLandscapeScene::DrawGrid(int pos, IDirect3DDevice8* device, DWORD shader, DWORD indexCount) {
  // no view or projection: the grid slightly overfills the target
  D3DXMATRIX scale;
  // Scaling x and y by 1.1 places the grid's edges just outside the target.
  D3DXMatrixScaling(&scale, 1.1f, 1.1f, 1.0f);
  device->SetVertexShaderConstant(SHADER_CV_WORLDVIEWPROJ, static_cast<const FLOAT*>(scale), 4);

  device->SetTexture(0, m_pTexture[pos & 1]);
  device->SetVertexShader(shader);
  device->SetPixelShader(0);
  device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
  device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
  // Wrapping makes texture coordinates beyond 0..1 repeat. Clamping is set back after the draw.
  device->SetTextureStageState(0, D3DTSS_ADDRESSU, D3DTADDRESS_WRAP);
  device->SetTextureStageState(0, D3DTSS_ADDRESSV, D3DTADDRESS_WRAP);
  // Each triangle takes three indices, hence the index count over 3.
  device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, m_dwVertexCount, m_dwIBOffset, indexCount / 3);
  device->SetTextureStageState(0, D3DTSS_ADDRESSU, D3DTADDRESS_CLAMP);
  device->SetTextureStageState(0, D3DTSS_ADDRESSV, D3DTADDRESS_CLAMP);
}
