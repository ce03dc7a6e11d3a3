/*
 * Draws the GGear picture: one gear mesh is generated into the engine's dynamic buffers each frame
 * and drawn eighteen times, three gears in each of kTrains trains, each gear with its own world
 * matrix and light direction. FrameMove advances the per-pos turn angle through PulseTurn. Render
 * sets a fixed projection, places the eye from the camera index in m_byMode and the fine
 * adjustment, and draws each gear's six parts with the primitive type the part's index calls for.
 */
#include "GGearEffect.h"

#include "DX8DynamicIB.h"
#include "DX8DynamicVB.h"
#include "DX8Shader.h"
#include "DX8w52PrimObj_Gear.h"

namespace {

// Vertex size in bytes, used for the stream, the lock size and the base vertex index.
constexpr DWORD kStride = 32;

// Part p of the gear's table is drawn as a strip (even parts and the two walls) or as a list.
D3DPRIMITIVETYPE PartType(int p) { return (p == 1 || p == 3) ? D3DPT_TRIANGLELIST : D3DPT_TRIANGLESTRIP; }

// Lists use three indices per triangle; strips use one per triangle after the first two. 14 strip
// indices give 12 triangles, and fewer than 2 give 0, so the part is skipped.
UINT PartPrimitives(int p, int indices) {
  if (PartType(p) == D3DPT_TRIANGLELIST) return static_cast<UINT>(indices / 3);
  return indices >= 2 ? static_cast<UINT>(indices - 2) : 0;
}

}  // namespace

CGGearEffect::CGGearEffect() {
  Reset(0);
  Reset(1);
}

CGGearEffect::~CGGearEffect() = default;

void CGGearEffect::Reset(int pos) {
  CLayerEffect::Reset(pos);
  pos &= 1;
  m_fAngle[pos] = 0.0f;
  m_fPhase[pos] = 0.0f;
  m_vEye[pos] = D3DXVECTOR3(0.0f, 0.0f, -10.0f);
}

const D3DXVECTOR3* CGGearEffect::CameraPositions() {
  static const D3DXVECTOR3 positions[kCameraCount] = {
      D3DXVECTOR3(-2.0f, -1.0f, 1.0f), D3DXVECTOR3(3.0f, 3.0f, -2.0f), D3DXVECTOR3(5.0f, -2.0f, 3.0f)};
  return positions;
}

const D3DXVECTOR3* CGGearEffect::GearCentres() {
  static const D3DXVECTOR3 centres[3] = {D3DXVECTOR3(-2.0f, 0.0f, 0.0f), D3DXVECTOR3(0.0f, 0.0f, 0.0f),
                                         D3DXVECTOR3(1.4f, 1.4f, 0.0f)};
  return centres;
}

bool CGGearEffect::CameraEye(int camera, float adjust, float time, D3DXVECTOR3& eye) {
  if (camera < 0 || camera >= kCameraCount) return false;
  // An adjustment of 0.7 gives d = 2, which moves camera 1 from (3, 3, -2) to (5, 5, 0) before the
  // sway.
  const float d = (adjust - 0.5f) * 10.0f;
  eye = CameraPositions()[camera] + D3DXVECTOR3(d, d, d);
  eye.x += 0.1f * std::sin(time);
  return true;
}

void CGGearEffect::GearWorld(D3DXMATRIXA16& world, int g, int i, float angle) {
  // The outer gears lag by 0.08 radians.
  D3DXMatrixRotationZ(&world, i == 1 ? angle : -angle - 0.08f);
  const D3DXVECTOR3& c = GearCentres()[i];
  const float step = static_cast<float>(g);
  // Each train steps along the diagonal: train 5 is offset by (0.5, -1.5, 4), so its z runs from
  // -6 to 4.
  world._41 = c.x + 0.1f * step;
  world._42 = c.y - 0.3f * step;
  world._43 = c.z + 2.0f * step - 6.0f;
}

HRESULT CGGearEffect::RestoreDeviceObjects(IDirect3DDevice8*) {
  SetDefaultCamera();
  return 0;
}

HRESULT CGGearEffect::FrameMove(int pos, IDirect3DDevice8* device, float time, float elapsed) {
  pos &= 1;
  CLayerEffect::FrameMove(pos, device, time, elapsed);
  // The speed parameter gets 0.1 added before it reaches PulseTurn, so a parameter of 0 still
  // passes 0.1.
  PulseTurn(m_fPhase[pos], m_fAngle[pos], m_fParam[pos][0] + 0.1f, elapsed);
  return 0;
}

HRESULT CGGearEffect::Render(int pos, IDirect3DDevice8* device, float time, float) {
  pos &= 1;
  // without a device or the engine's buffers there is nothing to draw into
  if (!device || !m_pDynamicVB || !m_pDynamicVB->m_pVB || !m_pDynamicIB || !m_pDynamicIB->m_pIB) return 0;
  device->SetStreamSource(0, m_pDynamicVB->m_pVB, kStride);

  device->SetVertexShader(m_dwShader[0]);
  device->SetPixelShader(0);
  // A fixed 4:3 aspect, independent of the layer's aspect.
  D3DXMatrixPerspectiveFovLH(&m_matProjection, D3DX_PI / 6.0f, 4.0f / 3.0f, 0.1f, 1000.0f);
  // an index no camera stands for (a damaged record) draws nothing; the clocks still ran
  if (!CameraEye(m_byMode[pos], m_fParam[pos][3], time, m_vEye[pos])) return 0;
  const D3DXVECTOR3 up(0.0f, 1.0f, 0.0f);
  D3DXMatrixLookAtLH(&m_matView, &m_vEye[pos], &m_vLookAt[pos], &up);

  // The gears are drawn opaque in their diffuse colour only, with no texture.
  device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
  device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
  device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
  device->SetTexture(0, nullptr);
  // Wrap applies only while the gears draw; the end of Render sets clamp again.
  device->SetTextureStageState(0, D3DTSS_ADDRESSU, D3DTADDRESS_WRAP);
  device->SetTextureStageState(0, D3DTSS_ADDRESSV, D3DTADDRESS_WRAP);

  CDX8w52PrimObj_Gear gear;
  // Thickness is offset by 0.1, and tooth height is scaled by 0.3.
  gear.SetGear(0.1f, 1.0f, m_fParam[pos][1] + 0.1f, kTeeth, m_fParam[pos][2] * 0.3f);
  DWORD vbOffset = 0, ibStart = 0;
  void* vertices = m_pDynamicVB->Lock(gear.GetNumVertices() * kStride, vbOffset);
  // The index buffer is locked only after the vertex lock has succeeded.
  WORD* indices = vertices ? m_pDynamicIB->Lock(gear.GetNumIndices(), ibStart) : nullptr;
  if (vertices && indices) gear.Generate(vertices, indices, static_cast<int>(kStride), PRIMVERTEX_POSNORMTEX);
  m_pDynamicIB->Unlock();
  m_pDynamicVB->Unlock();
  // the buffers cannot give the room this frame: the gears are left out, the show goes on
  if (vertices && indices) {
    // The base vertex index is the byte offset divided by the stride, so the gear's own indices
    // start at 0.
    device->SetIndices(m_pDynamicIB->m_pIB, vbOffset / kStride);
    const float angle = m_fAngle[pos];
    for (int g = 0; g < kTrains; ++g)
      for (int i = 0; i < 3; ++i) {
        D3DXMATRIXA16 world, wvp;
        GearWorld(world, g, i, angle);
        // The light direction is set for each world matrix, so every gear is lit consistently as
        // it turns.
        CDX8Shader::SetSHADER_CV_LIGHT_DIRECTION(device, world, m_vLight[pos]);
        CDX8Shader::Make_WORLDVIEWPROJ(wvp, world, m_matView, m_matProjection);
        device->SetVertexShaderConstant(SHADER_CV_WORLDVIEWPROJ, &wvp, 4);
        for (int p = 0; p < 6; ++p) {
          const UINT count = PartPrimitives(p, gear.m_nNumIndex[p]);
          if (count == 0) continue;
          // The part's start index is offset by where its indices landed in the dynamic index
          // buffer.
          device->DrawIndexedPrimitive(PartType(p), static_cast<UINT>(gear.m_nStartVertex[p]),
                                       static_cast<UINT>(gear.m_nNumVertex[p]),
                                       ibStart + static_cast<UINT>(gear.m_nStartIndex[p]), count);
        }
      }
  }

  device->SetTextureStageState(0, D3DTSS_ADDRESSU, D3DTADDRESS_CLAMP);
  device->SetTextureStageState(0, D3DTSS_ADDRESSV, D3DTADDRESS_CLAMP);
  return 0;
}
