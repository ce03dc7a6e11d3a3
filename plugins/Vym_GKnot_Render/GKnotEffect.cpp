/*
 * Draws one knot-shaped tube per frame, rebuilding its mesh from the current mode, thickness and
 * winding. FrameMove advances a per-pos beat phase and turning angle through PulseTurn. Render
 * writes the mesh into the engine's dynamic vertex and index buffers and draws it with the shader
 * in kShaderSlot, turned about Z by the angle. The camera sways with time. Textures are cleared on
 * restore, and the layer sets them again before each frame.
 */
#include "GKnotEffect.h"

#include "DX8DynamicIB.h"
#include "DX8DynamicVB.h"
#include "DX8Shader.h"
#include "DX8w52PrimObj_Knot.h"

namespace {
// Bytes per vertex. The same value sets the stream stride, the lock size, the base vertex index
// and the stride handed to Generate, so all four stay in step.
constexpr DWORD kStride = 32;
}  // namespace

CGKnotEffect::CGKnotEffect() {
  // Both pos go through the base Reset and get their starting eye position.
  Reset(0);
  Reset(1);
}

CGKnotEffect::~CGKnotEffect() = default;

void CGKnotEffect::Reset(int pos) {
  CLayerEffect::Reset(pos);
  // The base Reset is given pos before it is folded to 0 or 1; only the arrays here are indexed
  // with the folded value.
  pos &= 1;
  m_fAngle[pos] = 0.0f;
  m_fPhase[pos] = 0.0f;
  m_vEye[pos] = D3DXVECTOR3(0.0f, 0.0f, -10.0f);
}

// Worked numbers: thickness 0.5 gives a radius of 0.5*0.3+0.01 = 0.16, and thickness 0 still gives
// a tube of radius 0.01; winding 0 to 1 maps to a longitude of 0 to 10.
void CGKnotEffect::ShapeKnot(CDX8w52PrimObj_Knot& knot, int type, float thickness, float winding) {
  knot.m_nShape = type;
  knot.m_fMeridian = 6.0f;
  knot.m_fLongitude = winding * 10.0f;
  knot.m_fScale = 0.3f;
  knot.m_fRadius = thickness * 0.3f + 0.01f;
}

HRESULT CGKnotEffect::RestoreDeviceObjects(IDirect3DDevice8*) {
  SetDefaultCamera();
  // Both textures are dropped; the layer's Render assigns the texture of each pos again on every
  // frame.
  m_pTexture[0] = m_pTexture[1] = nullptr;
  return 0;
}

HRESULT CGKnotEffect::FrameMove(int pos, IDirect3DDevice8* device, float time, float elapsed) {
  pos &= 1;
  CLayerEffect::FrameMove(pos, device, time, elapsed);
  // The turning rate runs from 0.5 at speed 0 to 2.5 at speed 1, so the knot keeps moving even at
  // the lowest speed.
  PulseTurn(m_fPhase[pos], m_fAngle[pos], 2.0f * m_fParam[pos][0] + 0.5f, elapsed);
  return 0;
}

HRESULT CGKnotEffect::Render(int pos, IDirect3DDevice8* device, float time, float) {
  pos &= 1;
  // without a device or the engine's buffers there is nothing to draw into
  if (!device || !m_pDynamicVB || !m_pDynamicVB->m_pVB || !m_pDynamicIB || !m_pDynamicIB->m_pIB) return 0;
  device->SetStreamSource(0, m_pDynamicVB->m_pVB, kStride);

  const FLOAT constants[4] = {0.25f, 0.5f, 1.0f, -1.0f};
  device->SetVertexShaderConstant(SHADER_CV_CONSTANTS, constants, 1);
  device->SetVertexShader(m_dwShader[kShaderSlot]);
  device->SetPixelShader(0);
  // A 30-degree field of view at 4:3, with clip planes at 0.1 and 100.
  D3DXMatrixPerspectiveFovLH(&m_matProjection, D3DX_PI / 6.0f, 4.0f / 3.0f, 0.1f, 100.0f);
  // The eye sways across by up to 0.3 and between heights of -1.7 and 2.3 while staying at z = -1;
  // the 0.317 factor keeps the two sways out of step.
  m_vEye[pos] = D3DXVECTOR3(0.3f * std::sin(time), 2.0f * std::cos(0.317f * time + 1.1f) + 0.3f, -1.0f);
  const D3DXVECTOR3 up(0.0f, 1.0f, 0.0f);
  D3DXMatrixLookAtLH(&m_matView, &m_vEye[pos], &m_vLookAt[pos], &up);

  device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
  device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
  device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
  device->SetTexture(0, m_pTexture[pos]);
  device->SetTextureStageState(0, D3DTSS_ADDRESSU, D3DTADDRESS_WRAP);
  device->SetTextureStageState(0, D3DTSS_ADDRESSV, D3DTADDRESS_WRAP);

  CDX8w52PrimObj_Knot knot;
  ShapeKnot(knot, m_byMode[pos], m_fParam[pos][1], m_fParam[pos][2]);
  // The counts are read after ShapeKnot so that the locks match the shape chosen for this frame.
  const DWORD vertexCount = knot.GetNumVertices(), indexCount = knot.GetNumIndices();
  DWORD vbOffset = 0, ibStart = 0;
  void* vertices = m_pDynamicVB->Lock(vertexCount * kStride, vbOffset);
  // The index buffer is locked only when the vertex lock succeeded.
  WORD* indices = vertices ? m_pDynamicIB->Lock(indexCount, ibStart) : nullptr;
  if (vertices && indices) knot.Generate(vertices, indices, static_cast<int>(kStride), PRIMVERTEX_POSNORMTEX);
  m_pDynamicIB->Unlock();
  m_pDynamicVB->Unlock();
  // the buffers cannot give the room this frame: the knot is left out, the show goes on
  if (vertices && indices && indexCount >= 3) {
    // Converts the byte offset of this frame's vertices into a base vertex index, so the 0-based
    // indices from Generate reach them; for example, byte offset 3200 gives base vertex 100.
    device->SetIndices(m_pDynamicIB->m_pIB, vbOffset / kStride);
    D3DXMATRIXA16 world;
    D3DXMatrixRotationZ(&world, 1.5f * m_fAngle[pos]);
    CDX8Shader::SetSHADER_CV_LIGHT_DIRECTION(device, D3DXVECTOR3(0.7f, 0.3f, -1.0f));
    CDX8Shader::SetSHADER_CV_EYE_LOCAL(device, m_matView);
    CDX8Shader::SetSHADER_CV_WORLDVIEWPROJ(device, world, m_matView, m_matProjection);
    device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, vertexCount, ibStart, indexCount / 3);
  }

  // The address modes go back to clamp whether or not the knot was drawn.
  device->SetTextureStageState(0, D3DTSS_ADDRESSU, D3DTADDRESS_CLAMP);
  device->SetTextureStageState(0, D3DTSS_ADDRESSV, D3DTADDRESS_CLAMP);
  return 0;
}
