/*
 * Draws one of two tunnels per pos, chosen by m_byMode; any other mode draws nothing. Mode 0
 * rebuilds a straight tunnel on every frame from the clock m_fTime that FrameMove advances. Mode 1
 * moves the camera along the knot curve of pos through m_fU and AdvanceFlight, and draws that
 * knot's tube from the inside. Brightness and speed come from the base fields m_Color and m_fPair,
 * which the layer fills before each frame. The constructor creates one knot per pos, and the
 * destructor deletes them.
 */
#include "GTunnelEffect.h"

#include <cmath>

#include "DX8DynamicIB.h"
#include "DX8DynamicVB.h"
#include "DX8Shader.h"
#include "DX8w52PrimObj_Knot.h"
#include "DX8w52PrimObject.h"

namespace {

// The stride is taken from the vertex struct, so the lock sizes, the base vertex index and the
// stride handed to Generate all follow it.
constexpr DWORD kStride = sizeof(CDX8w52PrimObjectVertex);
// An index into m_dwShader that relies on the order of the layer's shader list.
constexpr int kShaderNoLight = 1;  // GUID_POSNORMTEXT_NO_NL_VS, the second handle queried

const D3DXVECTOR3 kUp(0.0f, 1.0f, 0.0f);

}  // namespace

CGTunnelEffect::CGTunnelEffect() {
  for (int pos = 0; pos < 2; ++pos) {
    // Each pos gets its own knot, with scale 1 and a division of 50 by 16.
    m_pKnot[pos] = new CDX8w52PrimObj_Knot;
    m_pKnot[pos]->SetScale(1.0f);
    m_pKnot[pos]->SetDivision(50, 16);
    Reset(pos);
  }
}

CGTunnelEffect::~CGTunnelEffect() {
  // Each pointer is set back to null after its delete.
  for (CDX8w52PrimObj_Knot*& knot : m_pKnot) {
    delete knot;
    knot = nullptr;
  }
}

void CGTunnelEffect::Reset(int pos) {
  CLayerEffect::Reset(pos);
  // The flight of both pos is cleared, so a type change on one pos also restarts the other pos's
  // flight.
  m_fU[0] = 0.0f;
  m_fU[1] = 0.0f;
}

HRESULT CGTunnelEffect::FrameMove(int pos, IDirect3DDevice8*, float, float elapsed) {
  pos &= 1;
  // For example, speed 0.5 over an elapsed time of 0.02 adds 0.02*0.5*100 = 1.0 to the clock.
  m_fTime[pos] += elapsed * Speed(pos) * 100.0f;
  return 0;
}

HRESULT CGTunnelEffect::RestoreDeviceObjects(IDirect3DDevice8*) {
  SetDefaultCamera();
  return 0;
}

HRESULT CGTunnelEffect::InvalidateDeviceObjects(IDirect3DDevice8*) { return 0; }

D3DXVECTOR2 CGTunnelEffect::StraightUV(int i, int j, float t) {
  const float fi = static_cast<float>(i), fj = static_cast<float>(j);
  // At i = j = t = 0 this gives (0.5, 0). As t grows, u sways by up to 0.5 and v rises by 1/120
  // per clock unit; the fi and fj terms spread the coordinates across the grid.
  return D3DXVECTOR2(0.5f * std::cos((8.0f * fj + t) / 60.0f) + fi / 32.0f, (fj + t) / 120.0f + fj / 32.0f);
}

void CGTunnelEffect::BuildStraightTunnel(CDX8w52PrimObjectVertex* vertices, WORD* indices, float t) {
  // The table is filled first and read as uv[s][r], with the first index giving the position
  // around the ring and the second giving the ring.
  D3DXVECTOR2 uv[kRingCount][kRingCount];
  for (int i = 0; i < kRingCount; ++i)
    for (int j = 0; j < kRingCount; ++j) uv[i][j] = StraightUV(i, j, t);

  CDX8w52PrimObjectVertex* v = vertices;
  for (int r = 0; r < kRingCount; ++r) {
    // The rings narrow from radius 3 at z = 0 to 3-32/12, about 0.33, at z = 96 for ring 32.
    const float radius = 3.0f - static_cast<float>(r) / 12.0f;
    const float z = 3.0f * static_cast<float>(r);
    for (int s = 0; s < kRingCount; ++s, ++v) {
      // s = 32 gives an angle of 2*pi, so the last vertex lies on the first one and closes the
      // seam, with its own texture coordinates.
      const float angle = static_cast<float>(s) * D3DX_PI / 16.0f;
      v->p = D3DXVECTOR3(radius * std::cos(angle), radius * std::sin(angle), z);
      // The normal is a constant, because the shader used with this mesh takes no lighting.
      v->n = D3DXVECTOR3(0.0f, 1.0f, 0.0f);
      v->tu = uv[s][r].x;
      v->tv = uv[s][r].y;
    }
  }

  // The largest index is 33*32+32 = 1088, which fits in a WORD.
  auto n = [](int r, int s) { return static_cast<WORD>(kRingCount * r + s); };
  WORD* out = indices;
  for (int r = 0; r < kRingCount - 1; ++r)
    for (int s = 0; s < kRingCount - 1; ++s) {
      // Each quad between ring r and ring r+1 becomes two triangles, and 32*32 quads times 6 gives
      // kStraightIndices.
      const WORD tri[6] = {n(r, s), n(r + 1, s), n(r, s + 1), n(r + 1, s), n(r + 1, s + 1), n(r, s + 1)};
      for (WORD k : tri) *out++ = k;
    }
}

float CGTunnelEffect::AdvanceFlight(int pos, float elapsed) {
  pos &= 1;
  // For example, speed 0.5 gives a step of 0.041; at an elapsed time of 0.02 the camera moves
  // 0.00082 of the curve.
  const float step = FlightStep(Speed(pos));
  m_fU[pos] += step * elapsed;
  if (m_fU[pos] > 1.0f) m_fU[pos] -= 1.0f;
  return step;
}

HRESULT CGTunnelEffect::Render(int pos, IDirect3DDevice8* device, float, float elapsed) {
  pos &= 1;
  // without a device or the engine's buffers the flight still runs on, with nothing drawn
  if (!device || !m_pDynamicVB || !m_pDynamicVB->m_pVB || !m_pDynamicIB) {
    // Only mode 1 carries a flight, so the camera is still at its right place on the curve when
    // drawing resumes.
    if (m_byMode[pos] == 1) AdvanceFlight(pos, elapsed);
    return 0;
  }
  device->SetStreamSource(0, m_pDynamicVB->m_pVB, kStride);
  // The stream source is already bound before the mode is checked, even when the mode draws
  // nothing.
  if (m_byMode[pos] == 0)
    RenderStraight(pos, device);
  else if (m_byMode[pos] == 1)
    RenderWinding(pos, device, elapsed);
  return 0;
}

void CGTunnelEffect::RenderStraight(int pos, IDirect3DDevice8* device) {
  const float b = Brightness(pos);
  const D3DXVECTOR4 c(b, b, b, 0.0f);
  device->SetTextureStageState(0, D3DTSS_ADDRESSU, D3DTADDRESS_WRAP);
  device->SetTextureStageState(0, D3DTSS_ADDRESSV, D3DTADDRESS_WRAP);
  device->SetVertexShader(m_dwShader[kShaderNoLight]);
  device->SetPixelShader(0);
  device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
  device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
  device->SetVertexShaderConstant(SHADER_CV_COLOR, &c, 1);

  // The camera sits at the wide end on the tunnel's axis and looks along +z; the rings reach z =
  // 96, just inside the far plane at 100.
  m_vEye[pos] = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
  m_vLookAt[pos] = D3DXVECTOR3(0.0f, 0.0f, 100.0f);
  D3DXMatrixLookAtLH(&m_matView, &m_vEye[pos], &m_vLookAt[pos], &kUp);
  D3DXMatrixPerspectiveFovLH(&m_matProjection, D3DX_PI / 6.0f, 4.0f / 3.0f, 0.1f, 100.0f);
  D3DXMATRIXA16 identity, wvp;
  D3DXMatrixIdentity(&identity);
  CDX8Shader::Make_WORLDVIEWPROJ(wvp, identity, m_matView, m_matProjection);
  device->SetVertexShaderConstant(SHADER_CV_WORLDVIEWPROJ, &wvp, 4);
  device->SetTexture(0, m_pTexture[pos]);

  DWORD vbOffset = 0, ibStart = 0;
  auto* v = static_cast<CDX8w52PrimObjectVertex*>(m_pDynamicVB->Lock(kStraightVertices * kStride, vbOffset));
  // The index buffer is locked only after the vertex lock has succeeded.
  WORD* idx = v ? m_pDynamicIB->Lock(kStraightIndices, ibStart) : nullptr;
  if (v && idx) {
    BuildStraightTunnel(v, idx, m_fTime[pos]);
    // The offsets are stored only after a complete build.
    m_dwVBOffset = vbOffset;
    m_dwIBOffset = ibStart;
  }
  // the buffers cannot give the room this frame: the tunnel is left out
  if (v) m_pDynamicVB->Unlock();
  if (idx) m_pDynamicIB->Unlock();
  if (v && idx) {
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);  // the inside faces the camera
    device->SetIndices(m_pDynamicIB->m_pIB, vbOffset / kStride);
    // 1089 vertices and 6144/3 = 2048 triangles.
    device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, kStraightVertices, ibStart, kStraightIndices / 3);
  }
  device->SetTextureStageState(0, D3DTSS_ADDRESSU, D3DTADDRESS_CLAMP);
  device->SetTextureStageState(0, D3DTSS_ADDRESSV, D3DTADDRESS_CLAMP);
}

void CGTunnelEffect::RenderWinding(int pos, IDirect3DDevice8* device, float elapsed) {
  const float b = Brightness(pos);
  const D3DXVECTOR4 c(b, b, b, 0.0f);
  CDX8w52PrimObj_Knot& knot = *m_pKnot[pos];
  // The radius is set before the counts are read and the mesh is built, because the mesh depends
  // on it.
  knot.SetRadius(0.1f);

  const float step = AdvanceFlight(pos, elapsed);
  // The eye trails the look-at point along the curve by a tenth of a second's step, so it always
  // looks ahead along the tube; with a tube radius of 0.1, the near plane drops to 0.01.
  m_vEye[pos] = knot.LineFunction(m_fU[pos] - 0.1f * step);
  m_vLookAt[pos] = knot.LineFunction(m_fU[pos]);
  D3DXMatrixLookAtLH(&m_matView, &m_vEye[pos], &m_vLookAt[pos], &kUp);
  D3DXMatrixPerspectiveFovLH(&m_matProjection, D3DX_PI / 6.0f, 4.0f / 3.0f, 0.01f, 50.0f);
  D3DXMATRIXA16 identity, wvp;
  D3DXMatrixIdentity(&identity);
  CDX8Shader::Make_WORLDVIEWPROJ(wvp, identity, m_matView, m_matProjection);
  device->SetVertexShaderConstant(SHADER_CV_WORLDVIEWPROJ, &wvp, 4);

  device->SetVertexShader(m_dwShader[kShaderNoLight]);
  device->SetPixelShader(0);
  device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
  device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
  device->SetVertexShaderConstant(SHADER_CV_COLOR, &c, 1);
  device->SetTexture(0, m_pTexture[pos]);
  device->SetTextureStageState(0, D3DTSS_ADDRESSU, D3DTADDRESS_WRAP);
  device->SetTextureStageState(0, D3DTSS_ADDRESSV, D3DTADDRESS_WRAP);

  const DWORD vertexCount = knot.GetNumVertices();
  const DWORD indexCount = knot.GetNumIndices();
  DWORD vbOffset = 0, ibStart = 0;
  // With a zero count the lock is skipped and nothing is drawn.
  void* v = vertexCount ? m_pDynamicVB->Lock(vertexCount * kStride, vbOffset) : nullptr;
  WORD* idx = v && indexCount ? m_pDynamicIB->Lock(indexCount, ibStart) : nullptr;
  if (v && idx) {
    knot.Generate(v, idx, static_cast<int>(kStride), PRIMVERTEX_POSNORMTEX);
    m_dwVBOffset = vbOffset;
    m_dwIBOffset = ibStart;
  }
  if (v) m_pDynamicVB->Unlock();
  if (idx) m_pDynamicIB->Unlock();
  if (v && idx) {
    device->SetIndices(m_pDynamicIB->m_pIB, vbOffset / kStride);
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CW);  // the inside of the tube faces the camera
    device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, vertexCount, ibStart, indexCount / 3);
    // The cull mode returns to CCW, the mode the straight tunnel draws with.
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
  }
  device->SetTextureStageState(0, D3DTSS_ADDRESSU, D3DTADDRESS_CLAMP);
  device->SetTextureStageState(0, D3DTSS_ADDRESSV, D3DTADDRESS_CLAMP);
}
