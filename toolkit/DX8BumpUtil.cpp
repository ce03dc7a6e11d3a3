/*
 * Builds per-vertex tangent bases for bump mapping and sets up the fixed-function bump stages. The
 * buffer overload locks both buffers, cuts the counts to their sizes and runs the array overload.
 * That overload sums the d position / d u of each triangle into its three vertices, then
 * normalises the sum and crosses the normal with it. The specular map is filled texel by texel
 * through D3DXFillTexture and a callback.
 */
#include "DX8BumpUtil.h"

#include <cmath>

#include "d3dx/texture.h"
#include "win/workstopcheck.h"

HRESULT CDX8BumpUtil::CreateBasisVectors(int nVertices, CDX8w52PrimObjectBumpVertex* pVertices, int nIndices,
                                         const WORD* pIndices) {
  if (nVertices <= 0 || !pVertices) return S_OK;
  // Zeroed first because triangles add into s with +=.
  for (int i = 0; i < nVertices; ++i) pVertices[i].s = D3DXVECTOR3(0.0f, 0.0f, 0.0f);

  if (pIndices) {
    win::WorkStopCheck stop("bump basis faces");
    // k + 2 < nIndices drops a trailing partial triangle: 7 indices give two triangles.
    for (int k = 0; k + 2 < nIndices; k += 3) {
      // Checked once per triangle; returning here leaves s partly summed and t not yet set.
      if (stop.Next()) return E_ABORT;
      const int i0 = pIndices[k], i1 = pIndices[k + 1], i2 = pIndices[k + 2];
      // An index past the vertices would write outside them; such a triangle adds nothing.
      if (i0 >= nVertices || i1 >= nVertices || i2 >= nVertices) continue;
      CDX8w52PrimObjectBumpVertex& P = pVertices[i0];
      CDX8w52PrimObjectBumpVertex& Q = pVertices[i1];
      CDX8w52PrimObjectBumpVertex& R = pVertices[i2];
      const float du1 = Q.tu - P.tu, dv1 = Q.tv - P.tv;
      const float du2 = R.tu - P.tu, dv2 = R.tv - P.tv;
      // d is the determinant of the two UV edges; near zero the UVs are degenerate and dividing by
      // d would blow up.
      const float d = du1 * dv2 - du2 * dv1;
      if (std::fabs(d) <= 1e-12f) continue;
      const float* p = P.p;
      const float* q = Q.p;
      const float* r = R.p;
      D3DXVECTOR3 dPdu;
      float* out = dPdu;
      for (int c = 0; c < 3; ++c) {
        // Solves e1 = du1·S + dv1·T and e2 = du2·S + dv2·T for S = (dv2·e1 - dv1·e2) / d, with the
        // sign folded into -b.
        const float b = dv1 * (r[c] - p[c]) - (q[c] - p[c]) * dv2;
        out[c] = -b / d;
      }
      // A vertex shared by several triangles sums all their directions; normalising later keeps
      // the direction only.
      P.s += dPdu;
      Q.s += dPdu;
      R.s += dPdu;
    }
  }

  for (int i = 0; i < nVertices; ++i) {
    CDX8w52PrimObjectBumpVertex& v = pVertices[i];
    // A vertex no usable triangle touches keeps a zero basis: the shaders then light it by
    // its normal alone.
    D3DXVec3Normalize(&v.s, &v.s);
    // The order N x S fixes which way T points.
    D3DXVec3Cross(&v.t, &v.n, &v.s);
  }
  return S_OK;
}

HRESULT CDX8BumpUtil::CreateBasisVectors(int nVertices, IDirect3DVertexBuffer8* pVB, int nIndices,
                                         IDirect3DIndexBuffer8* pIB) {
  if (!pVB || !pIB) return E_POINTER;
  BYTE* vertices = nullptr;
  HRESULT hr = pVB->Lock(0, 0, &vertices, 0);
  if (FAILED(hr)) return hr;
  BYTE* indices = nullptr;
  hr = pIB->Lock(0, 0, &indices, 0);
  // On failure of the index lock, the vertex buffer is unlocked, so it is not left locked.
  if (FAILED(hr)) {
    pVB->Unlock();
    return hr;
  }

  // The counts come from the caller: never let them reach past the buffers.
  D3DVERTEXBUFFER_DESC vbDesc{};
  D3DINDEXBUFFER_DESC ibDesc{};
  if (SUCCEEDED(pVB->GetDesc(&vbDesc))) {
    // Example: a 5600-byte buffer of 56-byte vertices fits 100, so a count of 120 becomes 100.
    const UINT fit = vbDesc.Size / sizeof(CDX8w52PrimObjectBumpVertex);
    if (nVertices > 0 && static_cast<UINT>(nVertices) > fit) nVertices = static_cast<int>(fit);
  }
  if (SUCCEEDED(pIB->GetDesc(&ibDesc))) {
    const UINT fit = ibDesc.Size / sizeof(WORD);
    if (nIndices > 0 && static_cast<UINT>(nIndices) > fit) nIndices = static_cast<int>(fit);
  }

  CreateBasisVectors(nVertices, reinterpret_cast<CDX8w52PrimObjectBumpVertex*>(vertices), nIndices,
                     reinterpret_cast<const WORD*>(indices));
  // Unlocked in the reverse order of locking.
  pIB->Unlock();
  pVB->Unlock();
  return S_OK;
}

HRESULT CDX8BumpUtil::SetTextureStage_NoEnvCubeMap(IDirect3DDevice8* pDevice, IDirect3DTexture8* pNormalMap,
                                                   IDirect3DTexture8* pBaseTexture) {
  pDevice->SetTexture(0, pNormalMap);
  pDevice->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, 0);
  pDevice->SetTextureStageState(0, D3DTSS_ADDRESSU, D3DTADDRESS_WRAP);
  pDevice->SetTextureStageState(0, D3DTSS_ADDRESSV, D3DTADDRESS_WRAP);
  pDevice->SetRenderState(D3DRS_WRAP0, D3DWRAP_U | D3DWRAP_V);
  pDevice->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  pDevice->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
  // DOTPRODUCT3 takes the dot product of the normal-map texel with the diffuse colour, both as
  // signed vectors.
  pDevice->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_DOTPRODUCT3);
  pDevice->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_DISABLE);

  pDevice->SetTexture(1, pBaseTexture);
  // The base texture reads coordinate set 1, separate from the normal map's set 0.
  pDevice->SetTextureStageState(1, D3DTSS_TEXCOORDINDEX, 1);
  pDevice->SetTextureStageState(1, D3DTSS_ADDRESSU, D3DTADDRESS_WRAP);
  pDevice->SetTextureStageState(1, D3DTSS_ADDRESSV, D3DTADDRESS_WRAP);
  pDevice->SetRenderState(D3DRS_WRAP1, D3DWRAP_U | D3DWRAP_V);
  pDevice->SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  pDevice->SetTextureStageState(1, D3DTSS_COLORARG2, D3DTA_CURRENT);
  pDevice->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_MODULATE);

  // Disabling stage 2 ends the cascade after the two stages.
  pDevice->SetTextureStageState(2, D3DTSS_COLOROP, D3DTOP_DISABLE);
  return S_OK;
}

namespace {
void FillSpecular(D3DXVECTOR4* pOut, const D3DXVECTOR2* pTexCoord, const D3DXVECTOR2*, LPVOID pData) {
  // pData points to fPower on CreateSpecularMap's stack, which lives for the whole fill.
  const float power = *static_cast<const float*>(pData);
  // Example: v = 0.5 and power 8 give x = 0.0039, a tight highlight.
  const float x = std::pow(pTexCoord->y, power);
  *pOut = D3DXVECTOR4(x, x, x, pTexCoord->x);
}
}  // namespace

HRESULT CDX8BumpUtil::CreateSpecularMap(float fPower, IDirect3DTexture8* pTexture) {
  return D3DXFillTexture(pTexture, FillSpecular, &fPower);
}
