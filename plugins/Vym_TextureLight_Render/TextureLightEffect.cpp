/*
 * Runs a light strip shot for each of two pos. StartShot, or the layer, sets a phase of zero.
 * FrameMove advances the phase and turns it into the camera's intensity and depth. Render writes
 * one quad of the picture and hands it to DrawStrip, which draws it once per copy through the
 * camera's motion. A negative phase marks a pos as idle. Both pos share one camera, so its type,
 * position and intensity hold whatever the last FrameMove or StartShot wrote. Render draws nothing
 * until RestoreDeviceObjects has created the matrix stack.
 */
#include "TextureLightEffect.h"

#include <cmath>

#include "DX8DynamicIB.h"
#include "DX8DynamicVB.h"
#include "DX8Shader.h"
#include "DX8w52PrimObj_Plane.h"
#include "LightStripCamera.h"

namespace {
// Bytes per vertex of position, normal and texture coordinates; Render divides the vertex buffer's
// byte offset by it to get the base vertex.
constexpr UINT kStride = 32;
}

CTextureLightEffect::CTextureLightEffect() : m_pCamera(new CLightStripCamera) {
  Reset(0);
  Reset(1);
}

CTextureLightEffect::~CTextureLightEffect() {
  if (m_pMatrixStack) m_pMatrixStack->Release();
  delete m_pCamera;
}

void CTextureLightEffect::Reset(int pos) {
  CLightEffectBase::Reset(pos);
  // pos & 1 folds any pos onto the two slots, so Reset(2) clears slot 0.
  m_fPhase[pos & 1] = -1.0f;
  m_bLoop[pos & 1] = false;
}

void CTextureLightEffect::StartShot(int pos, int type) {
  m_fPhase[pos & 1] = 0.0f;
  // The type goes into the one shared camera, so starting a shot on either pos changes the motion
  // of both.
  m_pCamera->m_iType = type;
}

HRESULT CTextureLightEffect::FrameMove(int pos, IDirect3DDevice8*, float, float elapsed) {
  pos &= 1;
  if (m_fPhase[pos] < 0.0f) return E_FAIL;
  m_fPhase[pos] += elapsed * m_fSpeed[pos];
  // a shot is one bar of four beats; a tempo of 0 holds it at its start
  float c = m_fTempo > 0.0f ? m_fPhase[pos] / (240.0f / m_fTempo) : 0.0f;
  // At a tempo of 120 a bar lasts 2 s; with m_fSpeed 0.25 the phase gains 0.25 per second, so c
  // reaches 1 after 8 s and the shot either restarts (looping) or ends.
  if (c >= 1.0f) {
    m_fPhase[pos] = m_bLoop[pos] ? 0.0f : -1.0f;
    c = 0.0f;
  }
  // d rises from 0 to 1 at mid-shot and falls back, e.g. c 0.5 gives d 1 and the full brightness
  // of pos.
  const float d = std::sin(c * D3DX_PI);
  m_pCamera->m_fIntensity = d * m_fBrightness[pos];
  const int type = m_pCamera->m_iType;
  // Types 0 and 5 travel from z -100 at d 0 to -1.5 at d 1 and back; every other type stays at
  // -1.5.
  m_pCamera->m_vPosition = D3DXVECTOR3(0.0f, 0.0f, type == 0 || type == 5 ? 98.5f * d - 100.0f : -1.5f);
  return 0;
}

HRESULT CTextureLightEffect::Render(int pos, IDirect3DDevice8* device, float, float) {
  pos &= 1;
  if (!device || !m_pMatrixStack || !m_pDynamicVB || !m_pDynamicVB->m_pVB || !m_pDynamicIB) return 0;
  CDX8w52PrimObj_Plane plane;
  plane.SetPlane(2.0f, 2.0f, false);
  plane.m_fUMin = 0.0f;
  plane.m_fVMin = 0.0f;
  plane.m_fUMax = m_fUExtent[pos];
  plane.m_fVMax = m_fVExtent[pos];
  DWORD vertexOffset = 0;
  // Lock reports the byte offset of the written vertices through vertexOffset; a null lock leaves
  // this frame undrawn.
  void* vertices = m_pDynamicVB->Lock(plane.GetNumVertices() * kStride, vertexOffset);
  if (!vertices) return 0;
  WORD* indices = m_pDynamicIB->Lock(plane.GetNumIndices(), m_dwStartIndex);
  // The vertex lock is released before returning so the buffer is not left locked.
  if (!indices) {
    m_pDynamicVB->Unlock();
    return 0;
  }
  plane.Generate(vertices, indices, kStride, PRIMVERTEX_POSNORMTEX);
  m_pDynamicIB->Unlock();
  m_pDynamicVB->Unlock();
  // An offset of 640 bytes gives base vertex 20, which SetIndices adds to every index.
  m_dwBaseVertex = vertexOffset / kStride;
  device->SetStreamSource(0, m_pDynamicVB->m_pVB, kStride);
  device->SetIndices(m_pDynamicIB->m_pIB, m_dwBaseVertex);

  // Additive ONE/ONE blending with the depth test off lets the faint copies add up in brightness
  // whatever their order; culling is off so copies turned away still show.
  device->SetRenderState(D3DRS_ZENABLE, FALSE);
  device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
  device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
  device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
  device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
  device->SetVertexShader(m_dwPosNormTextNoNLVS);
  device->SetPixelShader(0);
  device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);

  // The phase times 5 is the angle in degrees, e.g. 2 s into a shot gives 10 degrees.
  DrawStrip(device, m_pMatrixStack, m_fPhase[pos] * 5.0f);

  // Puts culling, blending and depth back to the states the rest of the frame expects.
  device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
  device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
  device->SetRenderState(D3DRS_ZENABLE, TRUE);
  return 0;
}

void CTextureLightEffect::DrawStrip(IDirect3DDevice8* device, ID3DXMatrixStack* stack, float a) {
  CLightStripCamera& camera = *m_pCamera;
  // Each frame starts from identity, moves to the camera position, then tilts by a about y and by
  // 0.5123 a about x, both converted from degrees to radians.
  stack->LoadIdentity();
  stack->Translate(camera.m_vPosition.x, camera.m_vPosition.y, camera.m_vPosition.z);
  const D3DXVECTOR3 up(0.0f, 1.0f, 0.0f), side(1.0f, 0.0f, 0.0f);
  stack->RotateAxis(&up, a * D3DX_PI / 180.0f);
  stack->RotateAxis(&side, 0.5123f * a * D3DX_PI / 180.0f);
  // One color serves all copies: the base color scaled by the shot's intensity, so at intensity 0
  // every copy adds nothing.
  const D3DXCOLOR color = camera.m_BaseColor * camera.m_fIntensity;
  device->SetVertexShaderConstant(SHADER_CV_COLOR, static_cast<const FLOAT*>(color), 1);
  for (int i = 0; i < kCopies; ++i) {
    // The stack is never popped between copies, so copy i carries the motion i + 1 times on top of
    // the tilt, which fans the copies out.
    camera.ApplyMotion(device, stack, a);
    CDX8Shader::SetSHADER_CV_WORLDVIEWPROJ(device, camera.m_matWorld, camera.m_matView, camera.m_matProjection);
    device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 4, m_dwStartIndex, 2);
  }
}

HRESULT CTextureLightEffect::RestoreDeviceObjects(IDirect3DDevice8*) {
  // The stack survives repeated restores; only InvalidateDeviceObjects releases it.
  if (m_pMatrixStack) return 0;
  return D3DXCreateMatrixStack(0, &m_pMatrixStack);
}

HRESULT CTextureLightEffect::InvalidateDeviceObjects(IDirect3DDevice8*) {
  if (m_pMatrixStack) m_pMatrixStack->Release();
  m_pMatrixStack = nullptr;
  // the engine frees its dynamic buffers with the device objects
  m_pDynamicVB = nullptr;
  m_pDynamicIB = nullptr;
  return 0;
}
