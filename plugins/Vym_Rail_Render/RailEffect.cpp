/*
 * Grows a rail network for each pos and views it. FrameMove drops the network once it is older
 * than kLife and builds a new root at the origin, forked once. It then grows the network and moves
 * the followed rail on to its fork's straight child when it finishes. Render aims the camera at
 * that rail's tip through CameraOf and draws the network additively with the faded colour. It
 * draws the network a second time, moved to the echo at a fraction of that colour, and for pos 0
 * adds the head-up line; the view and projection are one matrix each, rebuilt in every Render.
 */
#include "RailEffect.h"

#include <cmath>
#include <cstdio>

#include "DX8DynamicVB.h"
#include "DX8Shader.h"
#include "HeadUpText.h"
#include "RailBranch.h"
#include "RailTrack.h"

namespace {
constexpr DWORD kStride = 32;
}

CRailEffect::CRailEffect() {
  Reset(0);
  Reset(1);
}

CRailEffect::~CRailEffect() {
  DropNetwork(0);
  DropNetwork(1);
}

void CRailEffect::DropNetwork(int pos) {
  delete m_pRoot[pos];
  m_pRoot[pos] = nullptr;
  m_pFollowed[pos] = nullptr;
}

// Only x and y of the eye are set here, since AimCamera rewrites the whole eye before it is drawn.
void CRailEffect::Reset(int pos) {
  CLayerEffect::Reset(pos);
  pos &= 1;
  m_fClock[pos] = 0.0f;
  m_vEye[pos].x = 0.0f;
  m_vEye[pos].y = 10.0f;
}

HRESULT CRailEffect::RestoreDeviceObjects(IDirect3DDevice8*) {
  D3DXMatrixPerspectiveFovLH(&m_matProjection, D3DX_PI / 6.0f, 4.0f / 3.0f, 0.1f, 500.0f);
  const D3DXVECTOR3 eye(0.0f, 0.0f, -10.0f), origin(0.0f, 0.0f, 0.0f), up(0.0f, 1.0f, 0.0f);
  D3DXMatrixLookAtLH(&m_matView, &eye, &origin, &up);
  return 0;
}

HRESULT CRailEffect::FrameMove(int pos, IDirect3DDevice8* device, float time, float elapsed) {
  pos &= 1;
  CLayerEffect::FrameMove(pos, device, time, elapsed);
  m_fClock[pos] += elapsed;
  // m_fTime, inherited from the base effect, is the network's age; past kLife the old network goes
  // and a new one is built just below, in the same call.
  if (m_fTime[pos] > kLife) {
    m_fTime[pos] = 0.0f;
    DropNetwork(pos);
  }
  if (!m_pRoot[pos]) {
    m_pRoot[pos] = new CRailBranch(D3DXVECTOR3(0.0f, 0.0f, 0.0f));
    m_pRoot[pos]->Fork();
    m_pFollowed[pos] = m_pRoot[pos]->LastChild();
  }
  m_pRoot[pos]->Update(elapsed);
  CRailTrack* followed = m_pFollowed[pos];
  // The camera moves on only when the chased rail has finished and forked, and then to the fork's
  // straight rail, which LastChild prefers.
  if (followed && followed->IsFinished() && followed->m_pFork) m_pFollowed[pos] = followed->m_pFork->LastChild();
  return 0;
}

// Example: t = 2 gives 0.5, t = 10 gives 1, t = 18 gives 0.5 and t = 20 gives 0.
float CRailEffect::Fade(float t) {
  if (t < 4.0f) return t / 4.0f;
  if (t > 16.0f) return 1.0f - (t - 16.0f) / 4.0f;
  return 1.0f;
}

CRailEffect::Camera CRailEffect::CameraOf(int index, float t, float clock) {
  const float o = 30.0f * std::sin(0.7f * t);
  const float w = 5.0f * std::sin(t);
  const D3DXVECTOR3 none(0.0f, 0.0f, 0.0f), behind(0.0f, 0.0f, -25.0f), below(0.0f, -1.0f, 0.0f);
  switch (index) {
    case 1:  // "頭上"
      // The overhead echo's z is the pos clock, so the echo slides along z as time passes.
      return {behind, D3DXVECTOR3(0.0f, 50.0f, w - 6.0f), D3DXVECTOR3(1.0f, -10.0f, clock), 0.7f};
    case 2:  // "パン"
      return {behind, D3DXVECTOR3(o, w + 12.0f, 25.0f * std::sin(t)), below, 0.7f};
    case 3:  // "前方 + Dark Rail"
      return {none, D3DXVECTOR3(o, w + 12.0f, -100.0f),
              D3DXVECTOR3(10.0f * std::sin(t), 0.5f, 20.0f * std::sin(1.3f * t)), 0.4f};
    // Example at t = 0: o and w are 0, so a tip at (0, 0, 30) gives a look-at of (0, 0, 30) and an
    // eye at (0, 12, -70).
    default:  // "前方"
      return {none, D3DXVECTOR3(o, w + 12.0f, -100.0f), below, 0.7f};
  }
}

void CRailEffect::AimCamera(int pos, float time) {
  pos &= 1;
  const Camera camera = CameraOf(m_iSelection[pos], time, m_fClock[pos]);
  m_vLookAt[pos] = m_pFollowed[pos] ? m_pFollowed[pos]->Tip() : D3DXVECTOR3(0.0f, 0.0f, 0.0f);
  m_vLookAt[pos] += camera.target;
  m_vEye[pos] = m_vLookAt[pos] + camera.eye;
  const D3DXVECTOR3 up(0.0f, 1.0f, 0.0f);
  D3DXMatrixLookAtLH(&m_matView, &m_vEye[pos], &m_vLookAt[pos], &up);
}

// "%06.1f" pads to six characters with zeros: 12.5 gives 0012.5 and -3 gives -003.0.
std::string CRailEffect::HeadUpLine(const D3DXVECTOR3& eye) {
  char text[96];
  std::snprintf(text, sizeof text, "X:%06.1f Y:%06.1f Z:%06.1f", static_cast<double>(eye.x),
                static_cast<double>(eye.y), static_cast<double>(eye.z));
  return text;
}

HRESULT CRailEffect::Render(int pos, IDirect3DDevice8* device, float time, float) {
  pos &= 1;
  // without a device or the engine's buffers there is nothing to draw into
  if (!device || !m_pDynamicVB || !m_pDynamicVB->m_pVB) return 0;
  device->SetStreamSource(0, m_pDynamicVB->m_pVB, kStride);
  device->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_LINEAR);
  device->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_LINEAR);

  // The colour is scaled by the fade, so a colour of 0.5 at t = 2 draws at 0.25.
  const D3DXCOLOR c = m_Color[pos] * Fade(m_fTime[pos]);
  device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
  device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
  // ONE/ONE adds each pass onto the frame, and without depth both passes and all overlapping rails
  // show.
  device->SetRenderState(D3DRS_ZENABLE, FALSE);
  device->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
  device->SetVertexShader(m_dwShader[1]);
  device->SetPixelShader(0);
  // The far plane of 1000 here replaces the 500 from RestoreDeviceObjects, so distant rails stay
  // in view.
  D3DXMatrixPerspectiveFovLH(&m_matProjection, D3DX_PI / 6.0f, 4.0f / 3.0f, 0.1f, 1000.0f);

  AimCamera(pos, time);
  // CameraOf is asked again only for the echo's offset and brightness; AimCamera has already used
  // its eye and target.
  const Camera camera = CameraOf(m_iSelection[pos], time, m_fClock[pos]);

  D3DXMATRIXA16 world, wvp;
  D3DXMatrixIdentity(&world);
  CDX8Shader::Make_WORLDVIEWPROJ(wvp, world, m_matView, m_matProjection);
  device->SetVertexShaderConstant(SHADER_CV_WORLDVIEWPROJ, &wvp, 4);
  // Rails are drawn as non-indexed strips, so no index buffer is bound.
  device->SetIndices(nullptr, 0);
  device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
  device->SetVertexShaderConstant(SHADER_CV_COLOR, static_cast<const FLOAT*>(c), 1);
  device->SetTexture(0, m_pTexture[pos]);
  if (m_pRoot[pos]) m_pRoot[pos]->Draw(device, m_pDynamicVB);

  // the echo
  D3DXMatrixTranslation(&world, camera.echo.x, camera.echo.y, camera.echo.z);
  CDX8Shader::Make_WORLDVIEWPROJ(wvp, world, m_matView, m_matProjection);
  device->SetVertexShaderConstant(SHADER_CV_WORLDVIEWPROJ, &wvp, 4);
  const D3DXCOLOR echo = c * camera.echoFactor;
  device->SetVertexShaderConstant(SHADER_CV_COLOR, static_cast<const FLOAT*>(echo), 1);
  if (m_pRoot[pos]) m_pRoot[pos]->Draw(device, m_pDynamicVB);

  // Only pos 0 gets the head-up line, which shows the eye that AimCamera just set.
  if (pos == 0) {
    const std::string line = HeadUpLine(m_vEye[0]);
    headup::Draw(device, headup::TargetOf(*this), D3DXVECTOR3(-12.5f, -12.5f, 20.0f), line.c_str());
  }

  device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
  device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
  device->SetRenderState(D3DRS_ZENABLE, TRUE);
  device->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
  return 0;
}
