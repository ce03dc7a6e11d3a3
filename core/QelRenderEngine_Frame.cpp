// The engine's frame steps: the clocks of pos 0 and the composition of each pos.
#include <cmath>

#include "DX8DynamicVertexIndexManager.h"
#include "DX8Shader.h"
#include "QelCaptureMovieManager.h"
#include "QelEvent.h"
#include "QelEventManager.h"
#include "QelMixerBase.h"
#include "QelRenderBase.h"
#include "QelRenderEngine.h"
#include "QelSoundCaptureManager.h"
#include "QelTransition.h"
#include "QelWorkFlow.h"
#include "Qel_EnumValue.h"
#include "Qel_PlugInCommValue.h"

namespace {
// Used by the flash effect's sine.
constexpr float kPi = 3.14159265358979f;

// Whether a full-target quad drawn with the states left now replaces every pixel it covers.
bool DrawReplacesTarget(IDirect3DDevice8* device) {
  // The defaults count as "replaces", so a state the device does not report leaves the answer
  // unchanged.
  DWORD blend = FALSE, alphaTest = FALSE, stencil = FALSE, mask = 0xF;
  device->GetRenderState(D3DRS_ALPHABLENDENABLE, &blend);
  device->GetRenderState(D3DRS_ALPHATESTENABLE, &alphaTest);
  device->GetRenderState(D3DRS_STENCILENABLE, &stencil);
  device->GetRenderState(D3DRS_COLORWRITEENABLE, &mask);
  // The low four bits of the write mask are the four colour channels, and all must be written. A
  // mask of 0x7 gives false, so the output is cleared.
  return !blend && !alphaTest && !stencil && (mask & 0xF) == 0xF;
}
}  // namespace

// Samples at most about 24 times a second. The clock is reset to 0, not reduced, so with 0.03 s
// frames it reaches 0.06 on the second frame, samples, and starts again: one sample every second
// frame.
HRESULT CQelRenderEngine::FrameMoveSound(float time, float elapsed) {
  m_fSoundTime += elapsed;
  if (m_fSoundTime > 1.0f / 24.0f) {
    m_fSoundTime = 0.0f;
    if (m_pSoundCaptureManager) {
      // The level goes through a local WORD that the manager updates, then it is stored back.
      WORD level = m_wSoundLevel;
      m_pSoundCaptureManager->GetSoundInformation(time, level, m_fSoundFFT, m_sSoundBuffer);
      m_wSoundLevel = level;
    }
  }
  return S_OK;
}

HRESULT CQelRenderEngine::FrameMove(int pos, IDirect3DDevice8* device, float time, float elapsed) {
  // The dynamic buffers advance for every pos. Everything after this line runs only for pos 0.
  if (m_pDynamicVIManager) m_pDynamicVIManager->FrameMove();
  if (pos != 0) return 0;
  // Before the live input samples the final mix: the first sample of a restart is black too.
  if (m_bOutputPicturesStale.exchange(false)) ClearOutputPictures(device);
  if (m_pEventManager) m_pEventManager->Update(elapsed);

  // live input: at most one sample per frame, the remainder carried over
  m_fLiveInputTime += elapsed;
  // The step is subtracted, not reset, so the remainder carries over. With step 0.04 and 0.05 s
  // frames: 0.05 samples and leaves 0.01, then 0.06 samples and leaves 0.02. A long frame still
  // gives a single sample.
  if (m_fLiveInputTime >= m_fLiveInputStep) {
    m_fLiveInputTime -= m_fLiveInputStep;
    if (m_pCaptureMovieManager && m_pCaptureMovieManager->IsExistsTextureBuffer()) {
      // Value 1 receives the current picture before the sample is taken and value 0 the one after
      // it, so the two hold the previous and the new picture.
      m_pCommValue[1]->SetData(TextureToCommData(m_pCaptureMovieManager->GetCurrentTexture(0)));
      m_pCaptureMovieManager->DoRenderSample(device);
      m_pCommValue[0]->SetData(TextureToCommData(m_pCaptureMovieManager->GetCurrentTexture(0)));
    }
  }

  // beat clock: missed beats are dropped, not caught up; a clock that fell behind restarts with
  // this frame as its beat, so the next frame does not count as a beat again
  const int bpm = m_iBPM > 0 ? m_iBPM.load() : 120;
  // The beat in seconds: 120 bpm gives 0.5. A zero or negative BPM falls back to 120.
  const float beat = 60.0f / static_cast<float>(bpm);
  // With accent 1.0, beat 0.5 and time 1.02 the next accent is 1.5. If time has jumped to 2.3,
  // then 1.5 < 2.3, so the next accent becomes 2.8 and only this frame counts.
  if (time > m_fAccentTime) {
    m_fAccentTime += beat;
    if (m_fAccentTime < time) m_fAccentTime = time + beat;
    m_bAccent = true;
  } else {
    m_bAccent = false;
  }

  // The flag is taken atomically, so one request starts one transition. The life is four beats
  // times m_fTransitionTime: 120 bpm and a time of 1 give 2 s.
  if (m_bTransitionPending.exchange(false) && m_pTransitionEvent) {
    m_pTransitionEvent->SetLife(240.0f / static_cast<float>(bpm) * m_fTransitionTime.load());
    m_pTransitionEvent->Start(time);
    if (m_pTransition) m_pTransition->Start(m_iTransitionType);
    // At the start the transition receives the current offscreen picture through value 2, slot 0.
    m_pCommValue[2]->SetData(0, TextureToCommData(m_pOffscreenTexture[0][m_iCurrentOffscreen]));
  }
  if (m_pTransitionEvent) {
    if (m_pTransitionEvent->IsAlive()) {
      if (m_pTransition) m_pTransition->SetProgress(m_pTransitionEvent->GetValue());
      // While the event lives, the properties follow its value. Once it is dead they are set to 1.
      PropertyLerp(0, m_pTransitionEvent->GetValue());
    } else if (m_pTransitionEvent->IsDead()) {
      PropertyLerp(0, 1.0f);
    }
  }

  FrameMoveRootEffect(time);
  FrameMoveSound(time, elapsed);
  return 0;
}

void CQelRenderEngine::FrameMoveRootEffect(float time) {
  // Acts only on a frame where the root effect reports a change of selection.
  if (!m_pRootEffect || !m_pEffectEvent || !m_pRootEffect->TakeChange(0)) return;
  const float beat = 60.0f / static_cast<float>(m_iBPM > 0 ? m_iBPM.load() : 120);
  // 1: a 0.2 s flash started now. 2: half a beat, not started here; PrimRender starts it on each
  // accent. 3 and 4: m_fTransitionTime beats. 5 and 6: four beats.
  switch (m_pRootEffect->GetSelectedIndex(0)) {
    case 1:
      m_pEffectEvent->SetLife(0.2f);
      m_pEffectEvent->Start(time);
      break;
    case 2:
      m_pEffectEvent->SetLife(beat / 2.0f);
      break;
    case 3:
    case 4:
      m_pEffectEvent->SetLife(m_fTransitionTime.load() * beat);
      m_pEffectEvent->Start(time);
      break;
    case 5:
    case 6:
      m_pEffectEvent->SetLife(4.0f * beat);
      m_pEffectEvent->Start(time);
      break;
    default:
      break;
  }
}

// Both positions draw with the back buffer and Z buffer of their own pos; the clear is to black at
// depth 1.
void CQelRenderEngine::SetOutputTarget(IDirect3DDevice8* device, int pos, bool clear) {
  device->SetRenderTarget(m_pScreenBackBuffer[pos], GetZBuffer(pos));
  device->SetViewport(&m_ScreenViewport[pos]);
  if (clear) device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0x00000000, 1.0f, 0);
}

HRESULT CQelRenderEngine::Render(int pos, IDirect3DDevice8* device, float time, float elapsed) {
  // Only positions 0 and 1 exist: pos 3 becomes 1.
  pos &= 1;
  // Every engine layer is hidden before the tree draws; PrimRender calls PreRenderShow on each one
  // again.
  for (void* item : m_listRenderBase) static_cast<CQelRenderBase*>(item)->PreRenderHide(pos);
  if (m_pRootWorkFlow) {
    // The tree draws its mixers' pictures first; those pictures are then composed into the
    // offscreen target below.
    const HRESULT hr = m_pRootWorkFlow->Render(pos, device, time, elapsed);
    if (FAILED(hr)) return hr;
  }
  IDirect3DTexture8* offscreen = m_pOffscreenTexture[pos][m_iCurrentOffscreen];
  if (!offscreen) return E_FAIL;  // device objects not restored
  IDirect3DSurface8* surface = nullptr;
  if (SUCCEEDED(offscreen->GetSurfaceLevel(0, &surface))) {
    // Both positions use depth surface 0. The local surface reference is dropped once the surface
    // is bound.
    device->SetRenderTarget(surface, m_pScreenZBuffer[0]);
    surface->Release();
  }
  device->SetViewport(&m_OffscreenViewport[pos]);
  PrimRender(pos, device, time, elapsed);

  // Read once per call. 1 renders through the blur surface. 2 makes pos 1 copy its offscreen
  // picture into the work texture, once.
  const BYTE output = m_byOutputType;
  // The final pass, with depth off, replaces every pixel of the back buffer unless a layer left
  // blending on: then there is nothing to clear. A transition draws its own way.
  const bool transition = pos == 0 && m_iTransitionType > 0 && IsTransitioning() && m_pTransition;
  // Taken from the states PrimRender left bound, before the final pass changes them.
  const bool clearOutput = transition || !DrawReplacesTarget(device);
  if (output == 1) {
    // The blur route draws the final pass into blur surface 0 first. That surface is always
    // cleared.
    device->SetRenderTarget(m_ppBlurSurface[0] ? m_ppBlurSurface[0][0] : nullptr, m_pScreenZBuffer[0]);
    device->SetViewport(&m_OffscreenViewport[0]);
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0x00000000, 1.0f, 0);
  } else {
    if (output == 2 && pos == 1) {
      CopyTexture(device, offscreen, m_pWorkTexture);
      // Output 2 is one-shot: after pos 1 copies, the type returns to 0. At pos 0 a value of 2
      // takes the normal path.
      m_byOutputType = 0;
    }
    SetOutputTarget(device, pos, clearOutput);
  }
  // Clamped so the full-target quad does not wrap at its edges.
  device->SetTextureStageState(0, D3DTSS_ADDRESSU, D3DTADDRESS_CLAMP);
  device->SetTextureStageState(0, D3DTSS_ADDRESSV, D3DTADDRESS_CLAMP);

  if (transition) {
    m_pTransition->Render(device);
  } else {
    const HRESULT hr = FinalPass(device, offscreen);
    if (FAILED(hr)) return hr;
  }

  // The blurred picture is copied into the work texture, then drawn to pos 0's output.
  if (output == 1 && m_ppBlurTexture[0]) {
    CopyTexture(device, m_ppBlurTexture[0][0], m_pWorkTexture);
    SetOutputTarget(device, 0, clearOutput);
    const HRESULT hr = FinalPass(device, m_ppBlurTexture[0][0]);
    if (FAILED(hr)) return hr;
  }
  return 0;
}

// Clears every pooled target to black, then puts back the caller's target, depth and viewport.
void CQelRenderEngine::ClearOutputPictures(IDirect3DDevice8* device) {
  if (!device) return;
  IDirect3DSurface8* target = nullptr;
  IDirect3DSurface8* depth = nullptr;
  D3DVIEWPORT8 view{};
  device->GetRenderTarget(&target);
  device->GetDepthStencilSurface(&depth);
  device->GetViewport(&view);
  const auto clear = [device](IDirect3DSurface8* surface) {
    // Bound with no depth surface, so only colour is cleared.
    if (surface && SUCCEEDED(device->SetRenderTarget(surface, nullptr)))
      device->Clear(0, nullptr, D3DCLEAR_TARGET, 0x00000000, 1.0f, 0);
  };
  // The pool holds both offscreen targets (the final mix and the one a transition leaves) and
  // every mixer's targets, an after-image's history among them; the blur chain's scratch too.
  if (m_ppRenderTexture[0])
    for (int i = 0; i < m_iMaxRenderTargetTextureNum; ++i) {
      IDirect3DSurface8* surface = nullptr;
      if (m_ppRenderTexture[0][i] && SUCCEEDED(m_ppRenderTexture[0][i]->GetSurfaceLevel(0, &surface))) {
        clear(surface);
        surface->Release();
      }
    }
  if (m_ppBlurSurface[0])
    for (int i = 0; i < m_iMaxRenderTargetTextureNum_ForBlur; ++i) clear(m_ppBlurSurface[0][i]);
  // The target is put back only if one was obtained; depth is released on its own.
  if (target) {
    device->SetRenderTarget(target, depth);
    device->SetViewport(&view);
    target->Release();
  }
  if (depth) depth->Release();
  // The offscreen index returns to 0, value 2 points at that picture again, and the capture ring
  // is emptied.
  m_iCurrentOffscreen = 0;
  if (m_pCommValue[2]) m_pCommValue[2]->SetData(0, TextureToCommData(m_pOffscreenTexture[0][0]));
  if (m_pCaptureMovieManager) m_pCaptureMovieManager->ClearRing();
}

// Draws the texture over the bound target with depth off, linear filtering and the texture colour
// alone, then turns depth back on. A failing BeginScene returns E_FAIL; EndScene's result is not
// checked.
HRESULT CQelRenderEngine::FinalPass(IDirect3DDevice8* device, IDirect3DTexture8* texture) {
  CDX8Shader::SetSHADER_CV_WORLDVIEWPROJ(device);
  if (FAILED(device->BeginScene())) return E_FAIL;
  device->SetRenderState(D3DRS_ZENABLE, FALSE);
  device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  device->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_LINEAR);
  device->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_LINEAR);
  device->SetTexture(0, texture);
  device->SetVertexShader(m_dwEngineVS[0]);
  device->SetPixelShader(0);
  RenderBillboard(device);
  device->SetTexture(0, nullptr);
  device->SetRenderState(D3DRS_ZENABLE, TRUE);
  device->EndScene();
  return 0;
}

// False when the texture is missing or its description fails; true only when the viewport covers
// all of level 0.
bool CQelRenderEngine::OffscreenViewportIsWhole(int pos) {
  pos &= 1;
  IDirect3DTexture8* offscreen = m_pOffscreenTexture[pos][m_iCurrentOffscreen];
  D3DSURFACE_DESC desc{};
  if (!offscreen || FAILED(offscreen->GetLevelDesc(0, &desc))) return false;
  const D3DVIEWPORT8& view = m_OffscreenViewport[pos];
  return view.X == 0 && view.Y == 0 && view.Width == desc.Width && view.Height == desc.Height;
}

HRESULT CQelRenderEngine::PrimRender(int pos, IDirect3DDevice8* device, float time, float elapsed) {
  // The first top mixer's picture, added across the whole target onto the cleared black, is the
  // same picture written over whatever is there, so the clear is left out: the software
  // rasterizer then neither clears nor reads the target. The engine's own layers draw after it
  // and test depth, so while there are any the target is cleared as before.
  CQelMixerBase* cover = m_pRootWorkFlow ? m_pRootWorkFlow->FirstMixerToDraw(pos) : nullptr;
  // The clear is skipped only if all three hold: the mixer draws the whole target, there are no
  // engine layers, and the viewport is whole.
  if (cover && (!cover->DrawsWholeTarget(pos) || !m_listRenderBase.IsEmpty() || !OffscreenViewportIsWhole(pos)))
    cover = nullptr;
  if (!cover) device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0x00000000, 1.0f, 0);
  if (FAILED(device->BeginScene())) return E_FAIL;
  CDX8Shader::SetSHADER_CV_WORLDVIEWPROJ(device);
  // The flag is set only for the span of the tree's draw.
  if (cover) cover->SetReplacesTarget(true);
  if (m_pRootWorkFlow) m_pRootWorkFlow->RenderChildMixerTexture(pos, device, time, elapsed);
  if (cover) cover->SetReplacesTarget(false);

  // The effect is chosen per pos; with no root effect, none is drawn.
  switch (m_pRootEffect ? m_pRootEffect->GetSelectedIndex(pos) : 0) {
    case 2:
      // On each accent, effect 2 restarts the event with a life of 30/bpm, half a beat: 0.25 s at
      // 120 bpm.
      if (m_bAccent && m_pEffectEvent) {
        m_pEffectEvent->SetLife(30.0f / static_cast<float>(m_iBPM > 0 ? m_iBPM.load() : 120));
        m_pEffectEvent->Start(time);
      }
      MixerEffect_Flash(device);
      break;
    case 1: MixerEffect_Flash(device); break;
    case 3: MixerEffect_WhiteOut(device, false); break;
    case 4: MixerEffect_WhiteOut(device, true); break;
    case 5: MixerEffect_BlackOut(device, false); break;
    case 6: MixerEffect_BlackOut(device, true); break;
    default: break;
  }

  // Each layer is shown again, and invisible ones are skipped. A failing layer stops the rest, but
  // the call still returns 0.
  for (void* item : m_listRenderBase) {
    auto* layer = static_cast<CQelRenderBase*>(item);
    layer->PreRenderShow(pos);
    if (!layer->IsVisible(pos)) continue;
    if (FAILED(layer->Render(pos, device, nullptr, time, elapsed))) break;
  }
  device->EndScene();
  return 0;
}

// Draws an untextured full-target quad whose colour and alpha come from SHADER_CV_COLOR, blended
// with the given factors. It leaves blending off and depth on.
void CQelRenderEngine::DrawEffectQuad(IDirect3DDevice8* device, const float color[4], D3DBLEND source,
                                      D3DBLEND destination) {
  CDX8Shader::SetSHADER_CV_WORLDVIEWPROJ(device);
  device->SetTexture(0, nullptr);
  device->SetVertexShader(m_dwEngineVS[0]);
  device->SetPixelShader(0);
  device->SetRenderState(D3DRS_ZENABLE, FALSE);
  device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  device->SetRenderState(D3DRS_SRCBLEND, source);
  device->SetRenderState(D3DRS_DESTBLEND, destination);
  device->SetRenderState(D3DRS_BLENDOP, D3DBLENDOP_ADD);
  device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
  device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
  // the strength of the black-out is its alpha: the diffuse alpha is selected for every effect
  device->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
  device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG2);
  device->SetVertexShaderConstant(SHADER_CV_COLOR, color, 1);
  RenderBillboard(device);
  device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
  device->SetRenderState(D3DRS_ZENABLE, TRUE);
}

void CQelRenderEngine::MixerEffect_Flash(IDirect3DDevice8* device) {
  if (!m_pEffectEvent || !m_pEffectEvent->IsAlive()) return;
  // sin(pi*v) rises from 0 to 1 and back as v goes from 0 to 1; at v = 0.5, full white is added
  // (ONE/ONE).
  const float s = std::sin(kPi * m_pEffectEvent->GetValue());
  const float color[4] = {s, s, s, 0.0f};
  DrawEffectQuad(device, color, D3DBLEND_ONE, D3DBLEND_ONE);
}

void CQelRenderEngine::MixerEffect_WhiteOut(IDirect3DDevice8* device, bool undo) {
  if (!m_pEffectEvent || !m_pEffectEvent->IsAlive()) return;
  const float v = m_pEffectEvent->GetValue();
  // Undo runs the same ramp backwards; white is added the same way.
  const float w = undo ? 1.0f - v : v;
  const float color[4] = {w, w, w, w};
  DrawEffectQuad(device, color, D3DBLEND_ONE, D3DBLEND_ONE);
}

void CQelRenderEngine::MixerEffect_BlackOut(IDirect3DDevice8* device, bool undo) {
  // Draws even when the event is not alive, with its value. With no event w is 0, or 1 when
  // undoing. With SRCALPHA/INVSRCALPHA the target becomes target*(1-w), so w = 1 is full black.
  const float v = m_pEffectEvent ? m_pEffectEvent->GetValue() : 0.0f;
  const float w = undo ? 1.0f - v : v;
  const float color[4] = {0.0f, 0.0f, 0.0f, w};
  DrawEffectQuad(device, color, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA);
}
