/*
 * Draws one of three scenes per pos, chosen by m_byMode: a super-ellipse solid under an additive
 * rim-lit shell, a textured cube-tentacle figure with additive outlines, or a wobbling
 * sphere-mapped blob. RestoreDeviceObjects builds the three shape objects over the effect's
 * dynamic buffers, and DeleteShapes frees them. Each scene sets its own projection and camera and
 * lets TakeBeat move the look-at point on a beat. It returns before drawing when there is no
 * device, so the camera and beats keep running.
 */
#include "GBlobEffect.h"

#include <cmath>

#include "BlobShape.h"
#include "CubeTentacle.h"
#include "DX8DynamicIB.h"
#include "DX8DynamicVB.h"
#include "DX8Shader.h"
#include "DX8w52PrimObj_Cube.h"
#include "DX8w52PrimObj_WireCube.h"
#include "DX8w52PrimObject.h"
#include "StreamedSuperEllipse.h"
#include "win/crt.h"

namespace {

// The size of one vertex, used for lock sizes, for the stream stride and for turning byte offsets
// into vertex indices.
constexpr DWORD kStride = sizeof(CDX8w52PrimObjectVertex);
constexpr int kSuperEllipseDivisions = 32;
// Passed to CBlobShape::Render, so each vertex's radius ranges from 1 to 2.8 times its rest value.
constexpr float kBlobAmplitude = 0.3f;
const D3DXVECTOR3 kUp(0.0f, 1.0f, 0.0f);

// U and V get the same mode; each scene sets WRAP for drawing and sets CLAMP again before it
// finishes.
void SetAddress(IDirect3DDevice8* device, DWORD mode) {
  device->SetTextureStageState(0, D3DTSS_ADDRESSU, mode);
  device->SetTextureStageState(0, D3DTSS_ADDRESSV, mode);
}

void ModulateTexture(IDirect3DDevice8* device) {
  device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
  device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
}

void SetConstant(IDirect3DDevice8* device, DWORD reg, float x, float y, float z, float w) {
  const D3DXVECTOR4 c(x, y, z, w);
  device->SetVertexShaderConstant(reg, &c, 1);
}

}  // namespace

CGBlobEffect::CGBlobEffect() {
  Reset(0);
  Reset(1);
}

CGBlobEffect::~CGBlobEffect() { DeleteShapes(); }

void CGBlobEffect::Reset(int pos) {
  CLayerEffect::Reset(pos);
  pos &= 1;
  m_fBeatTimer[pos] = 0.0f;
  m_vEye[pos] = D3DXVECTOR3(0.0f, 0.0f, -10.0f);
  m_vLookAt[pos] = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
}

// The beat timer runs on real time so beats keep the tempo, while the base class receives elapsed
// x 2 x Speed. Speed 0.5 leaves elapsed unchanged and Speed 1 doubles it.
HRESULT CGBlobEffect::FrameMove(int pos, IDirect3DDevice8* device, float time, float elapsed) {
  pos &= 1;
  m_fBeatTimer[pos] += elapsed;
  return CLayerEffect::FrameMove(pos, device, time, elapsed * 2.0f * Speed(pos));
}

// Every restore recreates all shapes after deleting the old ones, and the new shapes keep whatever
// buffer pointers the effect holds at this moment. Positive success codes from the tentacle are
// returned as 0.
HRESULT CGBlobEffect::RestoreDeviceObjects(IDirect3DDevice8* device) {
  D3DXMatrixPerspectiveFovLH(&m_matProjection, D3DX_PI / 6.0f, 4.0f / 3.0f, 0.1f, 500.0f);
  DeleteShapes();
  m_pBlobShape = new CBlobShape(m_pDynamicVB, m_pDynamicIB);
  m_pSuperEllipse = new CStreamedSuperEllipse(m_pDynamicVB);
  m_pTentacle = new CCubeTentacle;
  const HRESULT hr = m_pTentacle->RestoreDeviceObjects(device);
  return hr < 0 ? hr : 0;
}

HRESULT CGBlobEffect::InvalidateDeviceObjects(IDirect3DDevice8*) {
  DeleteShapes();
  return 0;
}

// Each pointer is nulled after delete, so a second call, such as the destructor after
// InvalidateDeviceObjects, deletes nothing. The tentacle is invalidated with a null device before
// it is deleted.
void CGBlobEffect::DeleteShapes() {
  delete m_pBlobShape;
  m_pBlobShape = nullptr;
  delete m_pSuperEllipse;
  m_pSuperEllipse = nullptr;
  if (m_pTentacle) m_pTentacle->InvalidateDeviceObjects(nullptr);
  delete m_pTentacle;
  m_pTentacle = nullptr;
}

// Returns true at most once per call, when the timer strictly passes the beat length. The timer
// then restarts at 0 and drops the overshoot: with length 0.5 and timer 0.52 it restarts at 0, not
// 0.02.
bool CGBlobEffect::TakeBeat(int pos) {
  pos &= 1;
  if (!(BeatLength(m_fTempo) < m_fBeatTimer[pos])) return false;
  m_fBeatTimer[pos] = 0.0f;
  return true;
}

// Without a spectrum this returns a dim grey. Otherwise each channel is one spectrum bin times a
// weight plus 0.1, so all three bins at 1 give (0.5, 0.4, 0.5).
D3DXVECTOR3 CGBlobEffect::SpectrumColor() const {
  const float* s = m_pSpectrum;
  if (!s) return D3DXVECTOR3(0.1f, 0.1f, 0.1f);
  return D3DXVECTOR3(s[96] * 0.4f + 0.1f, s[224] * 0.3f + 0.1f, s[384] * 0.4f + 0.1f);
}

// Both exponents stay positive: x lies in [0.1, 3.7] and y in [0.2, 3.0].
D3DXVECTOR2 CGBlobEffect::SolidExponents(float t) {
  return D3DXVECTOR2(1.8f * std::sin(1.9f * t) + 1.9f, 1.4f * std::sin(1.3f * t) + 1.6f);
}

D3DXVECTOR2 CGBlobEffect::ShellExponents(float t) {
  return D3DXVECTOR2(1.4f * std::sin(1.1f * t) + 1.5f, 1.4f * std::sin(0.6f * t) + 1.6f);
}

void CGBlobEffect::LookAt(int pos) { D3DXMatrixLookAtLH(&m_matView, &m_vEye[pos], &m_vLookAt[pos], &kUp); }

// Any mode other than 0, 1 or 2 draws nothing and leaves the camera as it was.
HRESULT CGBlobEffect::Render(int pos, IDirect3DDevice8* device, float time, float elapsed) {
  pos &= 1;
  // without a device or the engine's buffers the camera and the beats still run on
  if (!m_pDynamicVB || !m_pDynamicVB->m_pVB) device = nullptr;
  if (device) device->SetStreamSource(0, m_pDynamicVB->m_pVB, kStride);
  switch (m_byMode[pos]) {
    case 0: RenderSuperEllipse(pos, device); break;
    case 1: RenderTentacles(pos, device, elapsed); break;
    case 2: RenderBlob(pos, device, time); break;
    default: break;
  }
  return 0;
}

void CGBlobEffect::RenderSuperEllipse(int pos, IDirect3DDevice8* device) {
  const float t = m_fTime[pos], level = m_fLevel[pos], b = Brightness(pos);
  // The eye swings in y between -5.2 and 5.2 with the speed-scaled time; on a beat only the
  // look-at x jumps.
  m_vEye[pos] = D3DXVECTOR3(4.2f, 5.2f * std::sin(t), -1.0f);
  if (TakeBeat(pos)) m_vLookAt[pos].x = Jump(win::rand(), level, JumpAmount(pos), kJumpSuperEllipse);
  m_vLookAt[pos].y = m_vLookAt[pos].z = 0.0f;
  D3DXMatrixPerspectiveFovLH(&m_matProjection, D3DX_PI / 6.0f, 4.0f / 3.0f, 0.1f, 1000.0f);
  LookAt(pos);
  if (!device || !m_pSuperEllipse) return;

  const D3DXVECTOR3 s = SpectrumColor() * (4.0f * b);
  IDirect3DTexture8* texture = m_pTexture[pos];

  // solid, scaled by the sound
  device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
  SetAddress(device, D3DTADDRESS_WRAP);
  device->SetVertexShader(m_dwShader[kShaderNoLight]);
  device->SetPixelShader(0);
  ModulateTexture(device);
  SetConstant(device, SHADER_CV_COLOR, s.x, s.y, s.z, 1.0f);
  D3DXMATRIXA16 world, worldView;
  // The solid grows with the sound level: level 0 gives scale 0.5 and level 1 gives 1.5.
  D3DXMatrixScaling(&world, level + 0.5f, level + 0.5f, level + 0.5f);
  CDX8Shader::SetSHADER_CV_WORLDVIEWPROJ(device, world, m_matView, m_matProjection);
  SetConstant(device, 28, 0.0f, 0.0f, 0.0f, 0.0f);
  D3DXMatrixMultiply(&worldView, &world, &m_matView);
  CDX8Shader::SetSHADER_CV_EYE_LOCAL(device, worldView);
  m_vLight[pos] = m_vEye[pos];
  CDX8Shader::SetSHADER_CV_LIGHT_DIRECTION(device, world, m_vLight[pos]);
  device->SetTexture(0, texture);
  D3DXVECTOR2 e = SolidExponents(t);
  m_pSuperEllipse->SetParam(e.x, e.y, kSuperEllipseDivisions);
  m_pSuperEllipse->Draw(device);

  // the additive rim-lit shell
  device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
  device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
  SetConstant(device, SHADER_CV_COLOR, s.x, s.y, s.z, 1.0f);
  // The shell takes its colour only from the texture and its alpha from the diffuse.
  device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
  device->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
  device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG2);
  device->SetVertexShader(m_dwShader[kShaderRimLight]);
  D3DXMatrixIdentity(&world);
  CDX8Shader::SetSHADER_CV_WORLDVIEWPROJ(device, world, m_matView, m_matProjection);
  SetConstant(device, 28, 0.0f, 0.0f, 0.0f, 0.0f);
  CDX8Shader::SetSHADER_CV_EYE_LOCAL(device, m_matView);
  device->SetTexture(1, texture);
  e = ShellExponents(t);
  m_pSuperEllipse->SetParam(e.x, e.y, kSuperEllipseDivisions);
  // Depth is off for the shell, so it is added over the solid wherever it lies; both depth states
  // and stage 1's texture are put back afterwards.
  device->SetRenderState(D3DRS_ZENABLE, FALSE);
  device->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
  m_pSuperEllipse->Draw(device);
  device->SetRenderState(D3DRS_ZENABLE, TRUE);
  device->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
  device->SetTexture(1, nullptr);
  SetAddress(device, D3DTADDRESS_CLAMP);
}

// Generates a solid cube, or an outline cube scaled 1.1 to sit just outside it, into the dynamic
// buffers and records its start for the tentacle. If a lock fails it returns false and the
// tentacle keeps its old starts. It is called only with a device, and Render passes a device only
// when the vertex buffer exists.
bool CGBlobEffect::StreamCube(bool wire) {
  CDX8w52PrimObj_Cube solid;
  CDX8w52PrimObj_WireCube outline;
  outline.SetXYZ(1.1f, 1.1f, 1.1f);
  CDX8w52PrimObject& shape = wire ? static_cast<CDX8w52PrimObject&>(outline) : solid;
  const DWORD vertexCount = shape.GetNumVertices(), indexCount = shape.GetNumIndices();
  DWORD vbOffset = 0, ibStart = 0;
  void* v = m_pDynamicVB->Lock(vertexCount * kStride, vbOffset);
  WORD* idx = v && m_pDynamicIB ? m_pDynamicIB->Lock(indexCount, ibStart) : nullptr;
  if (v && idx) shape.Generate(v, idx, static_cast<int>(kStride), PRIMVERTEX_POSNORMTEX);
  if (v) m_pDynamicVB->Unlock();
  if (idx) m_pDynamicIB->Unlock();
  if (!v || !idx) return false;
  m_pTentacle->m_dwVertexStart = vbOffset / kStride;
  m_pTentacle->m_dwIndexStart = ibStart;
  m_pTentacle->m_bWire = wire;
  return true;
}

void CGBlobEffect::RenderTentacles(int pos, IDirect3DDevice8* device, float elapsed) {
  const float t = m_fTime[pos], level = m_fLevel[pos], b = Brightness(pos);
  if (TakeBeat(pos)) m_vLookAt[pos].x = Jump(win::rand(), level, JumpAmount(pos), kJumpTentacles);
  m_vLookAt[pos].y = -5.0f;
  m_vLookAt[pos].z = -10.0f;
  m_vEye[pos] = D3DXVECTOR3(0.0f, -10.0f, -20.0f);
  D3DXMatrixPerspectiveFovLH(&m_matProjection, 0.4833220f, 4.0f / 3.0f, 0.1f, 500.0f);
  LookAt(pos);
  D3DXMATRIXA16 world;
  D3DXMatrixRotationZ(&world, t);
  if (!m_pTentacle) return;
  m_pTentacle->SetSpeed(2.0f * Speed(pos));
  // FrameMove is called before the device check, so it runs every frame whether or not anything is
  // drawn.
  m_pTentacle->FrameMove(device, elapsed, world, m_matView, m_matProjection);
  if (!device) return;

  // solid cubes
  SetAddress(device, D3DTADDRESS_WRAP);
  ModulateTexture(device);
  device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
  SetConstant(device, SHADER_CV_COLOR, 2.0f * b, 2.0f * b, 2.0f * b, 0.9f * b);
  device->SetVertexShader(m_dwShader[kShaderNoLight]);
  device->SetPixelShader(0);
  device->SetTexture(0, m_pTexture[pos]);
  if (StreamCube(false)) {
    // The cube's first vertex becomes the base vertex, so DrawPrimitive's vertex range starting at
    // 0 maps onto it.
    device->SetIndices(m_pDynamicIB->m_pIB, m_pTentacle->m_dwVertexStart);
    m_pTentacle->DrawFigure(device);
  }

  // additive wire outlines in the sound's colours
  SetAddress(device, D3DTADDRESS_CLAMP);
  device->SetTexture(0, nullptr);
  const bool wire = StreamCube(true);
  device->SetVertexShader(m_dwShader[kShaderNoLight]);
  device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
  device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
  const D3DXVECTOR3 s = SpectrumColor() * (4.0f * b);
  // The outlines add the sound's colours with alpha 3.6 b squared. If their cube could not be
  // streamed, the states are still set but nothing is drawn.
  SetConstant(device, SHADER_CV_COLOR, s.x, s.y, s.z, 3.6f * b * b);
  if (wire) device->SetIndices(m_pDynamicIB->m_pIB, m_pTentacle->m_dwVertexStart);
  device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
  device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
  device->SetRenderState(D3DRS_EDGEANTIALIAS, TRUE);
  if (wire) m_pTentacle->DrawFigure(device);
  device->SetRenderState(D3DRS_EDGEANTIALIAS, FALSE);
}

void CGBlobEffect::RenderBlob(int pos, IDirect3DDevice8* device, float time) {
  const float t = m_fTime[pos], level = m_fLevel[pos], b = Brightness(pos);
  if (TakeBeat(pos)) {
    // A beat brings three new phase multipliers, each a win::rand() value scaled by 10/32767, so
    // 32767 gives 10.
    const float a = static_cast<float>(win::rand()) * 10.0f / 32767.0f;
    const float c = static_cast<float>(win::rand()) * 10.0f / 32767.0f;
    const float d = static_cast<float>(win::rand()) * 10.0f / 32767.0f;
    if (m_pBlobShape) m_pBlobShape->SetPhases(a, c, d);
    m_vLookAt[pos].x = Jump(win::rand(), level, JumpAmount(pos), kJumpBlob);
  }
  m_vLookAt[pos].y = m_vLookAt[pos].z = 0.0f;
  D3DXMatrixPerspectiveFovLH(&m_matProjection, D3DX_PI / 6.0f, 4.0f / 3.0f, 0.1f, 500.0f);
  // The camera follows the unscaled time around (0, 0, -100), with x within ±20, y within ±10 and
  // z from -130 to -70. The wobble and spin use the speed-scaled time instead.
  m_vEye[pos] = D3DXVECTOR3(20.0f * std::sin(time), 10.0f * std::sin(1.3f * time), 30.0f * std::sin(0.9f * time) - 100.0f);
  LookAt(pos);
  if (!device || !m_pBlobShape) return;

  SetAddress(device, D3DTADDRESS_WRAP);
  ModulateTexture(device);
  device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
  SetConstant(device, SHADER_CV_COLOR, 2.0f * b, 2.0f * b, 2.0f * b, b);
  device->SetVertexShader(m_dwShader[kShaderSphereMap]);
  device->SetPixelShader(0);
  D3DXMATRIXA16 world, worldView;
  D3DXMatrixRotationZ(&world, t);
  CDX8Shader::SetSHADER_CV_WORLDVIEWPROJ(device, world, m_matView, m_matProjection);
  // the sphere map reflects the eye: it must be this camera's
  D3DXMatrixMultiply(&worldView, &world, &m_matView);
  CDX8Shader::SetSHADER_CV_EYE_LOCAL(device, worldView);
  m_vLight[pos] = D3DXVECTOR3(0.0f, 0.0f, -1.0f);
  CDX8Shader::SetSHADER_CV_LIGHT_DIRECTION(device, m_vLight[pos]);
  SetConstant(device, SHADER_CV_CONSTANTS, 0.25f, 0.5f, 1.0f, -1.0f);
  device->SetTexture(0, m_pTexture[pos]);
  m_pBlobShape->Render(device, t, kBlobAmplitude);
  SetAddress(device, D3DTADDRESS_CLAMP);
}
