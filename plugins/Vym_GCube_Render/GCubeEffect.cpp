/*
 * Draws the GCube picture for one pos. Each frame the cube and its wire outline are generated into
 * the engine's dynamic vertex and index buffers, and the solid cube is drawn textured at the
 * current turn. While the follower level is at least kSilence, fading additive wire copies trail
 * it at slightly smaller angles. TakeBeat runs from Render and picks the axis and the camera
 * target; the angle grows by elapsed time times the level. FrameMove rebuilds the projection, and
 * a head-up line names the axis and prints the beat clock.
 */
#include "GCubeEffect.h"

#include <algorithm>
#include <cstdio>

#include "DX8DynamicIB.h"
#include "DX8DynamicVB.h"
#include "DX8Shader.h"
#include "DX8w52PrimObj_Cube.h"
#include "DX8w52PrimObject.h"
#include "HeadUpText.h"
#include "win/crt.h"

namespace {

constexpr DWORD kStride = sizeof(CDX8w52PrimObjectVertex);

void SetColor(IDirect3DDevice8* device, const D3DXCOLOR& c) {
  // One constant register: the RGBA colour.
  device->SetVertexShaderConstant(SHADER_CV_COLOR, static_cast<const FLOAT*>(c), 1);
}

void SetTransform(IDirect3DDevice8* device, const D3DXMATRIXA16& world, const D3DXMATRIXA16& view,
                  const D3DXMATRIXA16& projection) {
  D3DXMATRIXA16 wvp;
  // The combined matrix fills four constant registers from SHADER_CV_WORLDVIEWPROJ.
  CDX8Shader::Make_WORLDVIEWPROJ(wvp, world, view, projection);
  device->SetVertexShaderConstant(SHADER_CV_WORLDVIEWPROJ, &wvp, 4);
}

}  // namespace

CGCubeEffect::CGCubeEffect() {
  // Both positions start from the same camera and axis.
  Reset(0);
  Reset(1);
}

CGCubeEffect::~CGCubeEffect() = default;

void CGCubeEffect::Reset(int pos) {
  CLayerEffect::Reset(pos);
  pos &= 1;
  m_vEye[pos] = D3DXVECTOR3(0.0f, 0.0f, -10.0f);
  m_vLookAt[pos] = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
  m_byAxis[pos] = 0;
  m_fAngle[pos] = 0.0f;
}

HRESULT CGCubeEffect::FrameMove(int pos, IDirect3DDevice8* device, float time, float elapsed) {
  CLayerEffect::FrameMove(pos, device, time, elapsed);
  // Rebuilt every frame from m_fAspect, so a change of aspect shows on the next frame; the field
  // of view is 30 degrees.
  D3DXMatrixPerspectiveFovLH(&m_matProjection, D3DX_PI / 6.0f, m_fAspect, 0.1f, 500.0f);
  return 0;
}

HRESULT CGCubeEffect::RestoreDeviceObjects(IDirect3DDevice8*) {
  const D3DXVECTOR3 eye(0.0f, 0.0f, -10.0f), origin(0.0f, 0.0f, 0.0f), up(0.0f, 1.0f, 0.0f);
  D3DXMatrixLookAtLH(&m_matView, &eye, &origin, &up);
  return 0;
}

bool CGCubeEffect::BuildSolidCube(float sx, float sy, float sz, float su, float sv) {
  CDX8w52PrimObj_Cube cube;
  cube.SetXYZ(sx, sy, sz);
  cube.SetUVSize(su, sv);
  return BuildShape(cube);
}

D3DXMATRIXA16 CGCubeEffect::AxisRotation(BYTE axis, float angle) {
  D3DXMATRIXA16 m;
  // Odd axes turn the other way, and axis >> 1 picks the axle: 0 is y, 1 is x, 2 is z. Axis 3
  // gives x with the angle negated; 6 and 7 fall to the default, y.
  const float a = (axis & 1) ? -angle : angle;
  switch (axis >> 1) {
    case 1:
      D3DXMatrixRotationX(&m, a);
      break;
    case 2:
      D3DXMatrixRotationZ(&m, a);
      break;
    default:
      D3DXMatrixRotationY(&m, a);
      break;
  }
  return m;
}

std::string CGCubeEffect::HeadUpLine(BYTE axis, float value, D3DXVECTOR3& position) {
  // Axes 0 and 1 are y, placed at the left; the branches match AxisRotation's axles. A value of
  // 3.2 prints as "ROTATION-Y: 003.2".
  const char* format = "ROTATION-Y: %05.1f";
  position = D3DXVECTOR3(-12.0f, -1.0f, 10.0f);
  if (axis == 2 || axis == 3) {
    format = "ROTATION-X: %05.1f";
    position = D3DXVECTOR3(-6.0f, -8.0f, 10.0f);
  } else if (axis == 4 || axis == 5) {
    format = "ROTATION-Z: %05.1f";
    position = D3DXVECTOR3(8.0f, 8.0f, 10.0f);
  }
  char text[64];
  // snprintf cuts the text to fit the 64 bytes.
  std::snprintf(text, sizeof text, format, static_cast<double>(value));
  return text;
}

bool CGCubeEffect::TakeBeat(int pos) {
  pos &= 1;
  // A beat lasts 60 / tempo seconds: at 120 beats per minute, a beat passes once the clock exceeds
  // 0.5. A tempo of 0 gives infinity, so no beat is taken.
  if (!(60.0f / m_fTempo < m_fTime[pos])) return false;
  m_fTime[pos] = 0.0f;
  m_byAxis[pos] = static_cast<BYTE>(win::rand() % kAxisCount);
  // A random value of 0..32767 maps to -1..1 for the x of the look-at point.
  m_vLookAt[pos].x = (static_cast<float>(win::rand()) / 32767.0f - 0.5f) * 2.0f;
  return true;
}

HRESULT CGCubeEffect::Render(int pos, IDirect3DDevice8* device, float, float elapsed) {
  pos &= 1;
  // without a device or the engine's buffers the beat and the turn still run
  const bool drawing = device && m_pDynamicVB && m_pDynamicVB->m_pVB && m_pDynamicIB && m_pDynamicIB->m_pIB;
  const float b = m_fPair[pos][0];
  const D3DXCOLOR bright(b, b, b, b);
  bool solid = false;
  DWORD solidIndex = 0;
  if (drawing) {
    device->SetStreamSource(0, m_pDynamicVB->m_pVB, kStride);
    // The solid cube is built first and its index offset is saved, because building the wire cube
    // later overwrites the offset words.
    solid = BuildSolidCube(1.0f, 1.0f, 1.0f, 1.0f, 1.0f);
    solidIndex = m_dwIBOffset;
    // The base vertex index is the byte offset divided by the stride.
    device->SetIndices(m_pDynamicIB->m_pIB, m_dwVBOffset / kStride);
    device->SetVertexShader(m_dwShader[1]);
    device->SetPixelShader(0);
    device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    SetColor(device, bright);
  }

  TakeBeat(pos);
  // At level 0.5 and 1/60 s per frame, the angle grows by 0.05 radians.
  m_fAngle[pos] += elapsed * m_fLevel[pos] * 6.0f;

  // The eye is set to z -15 each frame, replacing Reset's -10.
  m_vEye[pos] = D3DXVECTOR3(0.0f, 0.0f, -15.0f);
  const D3DXVECTOR3 up(0.0f, 1.0f, 0.0f);
  D3DXMatrixLookAtLH(&m_matView, &m_vEye[pos], &m_vLookAt[pos], &up);
  if (!drawing) return 0;

  SetColor(device, bright);
  SetTransform(device, AxisRotation(m_byAxis[pos], m_fAngle[pos]), m_matView, m_matProjection);
  device->SetTexture(0, m_pTexture[pos]);
  // 24 vertices and 12 triangles: four corners and two triangles for each face.
  if (solid) device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 24, solidIndex, 12);

  // The outline grows with the sound: level 0.5 gives a wire cube of side 1.3.
  const bool wire = BuildWireCube(1.0f + 0.6f * m_fLevel[pos]);
  // Bound again because the wire cube's vertices may start at a different offset.
  device->SetIndices(m_pDynamicIB->m_pIB, m_dwVBOffset / kStride);
  // Additive blending, so the afterimages brighten what lies beneath them.
  device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
  device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
  device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
  device->SetTexture(0, nullptr);

  if (m_fLevel[pos] >= kSilence && wire) {
    device->SetRenderState(D3DRS_EDGEANTIALIAS, TRUE);
    // The output (pos 0) draws 40 copies; the preview draws 10.
    const int n = pos == 0 ? kOutputAfterimages : kPreviewAfterimages;
    // Each copy lags the previous one by at most 0.02 radians, and any level of 0.2 or above
    // reaches that cap.
    const float step = std::min(0.1f * m_fLevel[pos], 0.02f);
    float a = m_fAngle[pos];
    for (int i = 0; i < n; ++i) {
      // Fades from 1 toward 1/n: with n = 10, the last copy is drawn at 0.1 of the brightness.
      const float f = 1.0f - static_cast<float>(i) / static_cast<float>(n);
      SetColor(device, m_Color[pos] * (f * b));
      a -= step;
      SetTransform(device, AxisRotation(m_byAxis[pos], a), m_matView, m_matProjection);
      device->DrawIndexedPrimitive(D3DPT_LINELIST, 0, 8, m_dwIBOffset, 16);
    }
    device->SetRenderState(D3DRS_EDGEANTIALIAS, FALSE);
  }

  D3DXVECTOR3 where;
  // The beat clock is scaled by 999 before printing.
  const std::string line = HeadUpLine(m_byAxis[pos], m_fTime[pos] * 999.0f, where);
  headup::Draw(device, headup::TargetOf(*this), where, line.c_str());
  return 0;
}
