/*
 * Builds a mixer's part of the layer tree and renders it once per pos, 0 or 1. Render recurses
 * into child mixers first so their textures exist, then, unless nothing below is visible, OnRender
 * draws into this mixer's texture 0 the child textures, composited by RenderChildMixerTexture, and
 * the visible layers. Hiding, lerping, serialising and the device steps also recurse through the
 * child mixers in list order. SetOwnerRenderEngine must run first to size the texture pointer
 * arrays, which RestoreDeviceObjects fills from the engine's pool and InvalidateDeviceObjects
 * clears.
 */
#include "QelMixerBase.h"

#include <cmath>

#include "DX8Shader.h"
#include "QelParameter.h"
#include "QelParameterGroups.h"
#include "QelRenderBase.h"
#include "QelRenderEngine.h"
#include "Qel_EnumValue.h"
#include "Qel_FloatValue.h"
#include "d3dx/d3dx8math.h"

int CQelMixerBase::m_iVersionID = 1;

CQelMixerBase::CQelMixerBase() { m_byClassType = 1; }

// The two lists only drop their pointers here; the child mixers and layers themselves are not
// deleted by this destructor.
CQelMixerBase::~CQelMixerBase() {
  DeleteAllParameters();
  FreeRenderTextureArrays();
  m_listChildMixer.RemoveAll();
  m_listRenderBase.RemoveAll();
}

// Only the pointer arrays are freed, not the pooled textures they point at; afterwards
// GetRenderTexture returns null for every index.
void CQelMixerBase::FreeRenderTextureArrays() {
  for (auto& textures : m_ppRenderTexture) {
    delete[] textures;
    textures = nullptr;
  }
  m_iRenderTextureNum = 0;
}

void CQelMixerBase::SetOwnerRenderEngine(CQelRenderEngine* engine, CQelMixerBase* parent) {
  m_pRenderEngine = engine;
  // The old arrays go first, so a second call does not leak them.
  FreeRenderTextureArrays();
  m_iRenderTextureNum = GetRequireRenderTextureNum();
  // A negative count from an override is clamped to 0.
  if (m_iRenderTextureNum < 0) m_iRenderTextureNum = 0;
  // One spare entry, and every pointer null until RestoreDeviceObjects fills them; with a count of
  // 0 the array exists but every index is refused.
  for (auto& textures : m_ppRenderTexture) textures = new IDirect3DTexture8*[m_iRenderTextureNum + 1]();
  // SetProperty is virtual and runs after the engine pointer is set, so overrides can register
  // values that reach the engine.
  SetProperty(parent);
}

void CQelMixerBase::SetProperty(CQelMixerBase*) {
  m_pShow = CQelRenderBase::RegisterShowValue(this);
  CQelParameter* luminance = RegisterParameter("輝度");
  CQel_FloatValue** values[4] = {&m_pBrightness, &m_pRed, &m_pGreen, &m_pBlue};
  const char* names[4] = {"明るさ", "赤", "緑", "青"};
  // The four values start at 1, so the tint is 1 x 1 = 1 per channel and a child texture is
  // composited unchanged until they are edited.
  for (int i = 0; i < 4; ++i) {
    *values[i] = static_cast<CQel_FloatValue*>(luminance->NewVariable(names[i], 1, 0));
    (*values[i])->SetValue(1.0f);
  }
}

int CQelMixerBase::GetRequireRenderTextureNum() const { return 1; }

CQelRenderBase* CQelMixerBase::RegisterRenderBase(CQelRenderBase* layer) {
  if (!layer) return nullptr;
  m_listRenderBase.AddTail(layer);
  // The engine is handed over before SetProperty so the layer's values can reach it; a null layer
  // is not added and gives null.
  layer->SetRenderEngine(m_pRenderEngine);
  layer->SetProperty(this);
  return layer;
}

void CQelMixerBase::AddChildMixer(CQelMixerBase* mixer) {
  if (mixer) m_listChildMixer.AddTail(mixer);
}

CQelMixerBase* CQelMixerBase::QueryMixer(const char* name) {
  if (!name) return nullptr;
  // Depth-first: this mixer, then each child subtree in list order; the first match wins, so a
  // duplicate name deeper or later is never returned.
  if (m_strInstanceID == name) return this;
  for (void* child : m_listChildMixer)
    if (CQelMixerBase* found = static_cast<CQelMixerBase*>(child)->QueryMixer(name)) return found;
  return nullptr;
}

CQelMixerBase* CQelMixerBase::GetChildMixer(int index) const {
  if (index < 0 || index >= m_listChildMixer.GetCount()) return nullptr;
  return static_cast<CQelMixerBase*>(m_listChildMixer.GetAt(m_listChildMixer.FindIndex(index)));
}

CQelRenderBase* CQelMixerBase::GetRenderBase(int index) const {
  if (index < 0 || index >= m_listRenderBase.GetCount()) return nullptr;
  return static_cast<CQelRenderBase*>(m_listRenderBase.GetAt(m_listRenderBase.FindIndex(index)));
}

IDirect3DTexture8* CQelMixerBase::GetRenderTexture(int pos, int index) const {
  // pos & 1 folds any pos into 0 or 1, so pos 3 reads the pos-1 array; entries are null between
  // invalidate and restore.
  IDirect3DTexture8* const* textures = m_ppRenderTexture[pos & 1];
  if (!textures || index < 0 || index >= m_iRenderTextureNum) return nullptr;
  return textures[index];
}

IDirect3DTexture8* CQelMixerBase::GetFinalRenderTexture(int pos) const { return GetRenderTexture(pos, 0); }

bool CQelMixerBase::IsVisible(int pos) const { return m_pShow && m_pShow->GetSelectedIndex(pos) != 0; }

void CQelMixerBase::Show(int pos, bool show) {
  if (m_pShow) m_pShow->SetValue(pos, show ? 1 : 0);
}

void CQelMixerBase::AllHide(int pos) {
  Show(pos, false);
  for (void* child : m_listChildMixer) static_cast<CQelMixerBase*>(child)->AllHide(pos);
}

BYTE CQelMixerBase::GetActionStatus() {
  // Only pos 0 counts: a hidden mixer reports 0 whatever its children hold; otherwise statuses are
  // ORed, e.g. 0x01 from a layer and 0x04 from a child give 0x05.
  if (!IsVisible(0)) return 0;
  BYTE status = 0;
  for (void* item : m_listRenderBase) {
    auto* layer = static_cast<CQelRenderBase*>(item);
    if (layer->IsVisible(0)) status |= layer->GetActionStatus();
  }
  for (void* item : m_listChildMixer) {
    auto* mixer = static_cast<CQelMixerBase*>(item);
    if (mixer->IsVisible(0)) status |= mixer->GetActionStatus();
  }
  return status;
}

void CQelMixerBase::PropertyLerp(int pos, float factor) {
  QelLerpGroups(m_mapParameter, pos, factor);
  for (void* child : m_listChildMixer) static_cast<CQelMixerBase*>(child)->PropertyLerp(pos, factor);
}

bool CQelMixerBase::Serialize(int pos, CArchive& ar) {
  // Loading walks the same order as storing, own record then children in list order, so a record
  // only loads into a tree with the same child order; the first failure returns false.
  if (!QelSerializeRecord(m_mapParameter, m_iVersionID, pos, ar)) return false;
  for (void* child : m_listChildMixer)
    if (!static_cast<CQelMixerBase*>(child)->Serialize(pos, ar)) return false;
  return true;
}

void CQelMixerBase::MakePluginsLayerList(int level, CQelALTShortCutBaseManager** path, CPtrList* lists) {
  // path[level] is the selection at this depth; path must reach a null entry, and lists must have
  // an entry for every level reached.
  if (!path || !lists || level < 0) return;
  CQelALTShortCutBaseManager* selected = path[level];
  // The selection ends here, so that level's list is rebuilt: layers first, then child mixers.
  if (!selected) {
    lists[level].RemoveAll();
    for (void* layer : m_listRenderBase) lists[level].AddTail(layer);
    for (void* mixer : m_listChildMixer) lists[level].AddTail(mixer);
    return;
  }
  // A selected layer is a leaf, and an entry in neither list leaves every list unchanged; a
  // selected child mixer continues one level down.
  if (m_listRenderBase.Find(selected)) return;
  if (m_listChildMixer.Find(selected))
    static_cast<CQelMixerBase*>(selected)->MakePluginsLayerList(level + 1, path, lists);
}

void CQelMixerBase::PreRenderFrameWork(int pos) {
  for (void* child : m_listChildMixer) static_cast<CQelMixerBase*>(child)->PreRenderFrameWork(pos);
  for (void* layer : m_listRenderBase) static_cast<CQelRenderBase*>(layer)->PreRenderHide(pos);
}

HRESULT CQelMixerBase::Render(int pos, IDirect3DDevice8* device, float time, float elapsed) {
  pos &= 1;
  // Assume nothing to draw; a hidden mixer returns with the flag set, so its parent skips
  // compositing it.
  m_byNoNeedRender[pos] = 1;
  if (!IsVisible(pos)) return 0;
  // Children draw into their own textures first because OnRender composites them; the first child
  // failure ends the pass.
  for (void* item : m_listChildMixer) {
    auto* child = static_cast<CQelMixerBase*>(item);
    const HRESULT hr = child->Render(pos, device, time, elapsed);
    if (FAILED(hr)) return hr;
    if (!child->IsNoNeedRender(pos)) m_byNoNeedRender[pos] = 0;
  }
  // When no child drew and no layer is visible, the clear and the scene are skipped and the flag
  // stays set.
  if (m_byNoNeedRender[pos]) {
    for (void* layer : m_listRenderBase)
      if (static_cast<CQelRenderBase*>(layer)->IsVisible(pos)) m_byNoNeedRender[pos] = 0;
    if (m_byNoNeedRender[pos]) return 0;
  }
  HRESULT hr = OnBeforeRender(pos, device, time, elapsed);
  if (FAILED(hr)) return hr;

  IDirect3DTexture8* target = GetRenderTexture(pos, 0);
  if (!target) return E_FAIL;  // device objects not restored
  IDirect3DSurface8* surface = nullptr;
  // GetSurfaceLevel adds a reference, released only after the back buffer for pos is bound again.
  hr = target->GetSurfaceLevel(0, &surface);
  if (FAILED(hr)) return hr;
  IDirect3DSurface8* depth = m_pRenderEngine->GetScreenZBuffer(0);
  device->SetRenderTarget(surface, depth);
  device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0x00000000, 1.0f, 0);
  OnRender(pos, device, time, elapsed);
  device->SetRenderTarget(m_pRenderEngine->GetScreenBackbuffer(pos), depth);
  surface->Release();
  return OnAfterRender(pos, device, time, elapsed);
}

HRESULT CQelMixerBase::OnBeforeRender(int, IDirect3DDevice8*, float, float) { return 0; }
HRESULT CQelMixerBase::OnAfterRender(int, IDirect3DDevice8*, float, float) { return 0; }

HRESULT CQelMixerBase::OnRender(int pos, IDirect3DDevice8* device, float time, float elapsed) {
  if (FAILED(device->BeginScene())) return E_FAIL;
  for (void* item : m_listChildMixer) {
    auto* child = static_cast<CQelMixerBase*>(item);
    // Only children that are visible and drew in this pass are composited, in list order.
    if (child->IsVisible(pos) && !child->IsNoNeedRender(pos)) child->RenderChildMixerTexture(pos, device, time, elapsed);
  }
  // Every layer is hidden before each is shown again, one at a time in list order, just before its
  // turn.
  for (void* layer : m_listRenderBase) static_cast<CQelRenderBase*>(layer)->PreRenderHide(pos);
  HRESULT result = 0;
  for (void* item : m_listRenderBase) {
    auto* layer = static_cast<CQelRenderBase*>(item);
    layer->PreRenderShow(pos);
    if (!layer->IsVisible(pos)) continue;
    const HRESULT hr = layer->Render(pos, device, this, time, elapsed);
    // The first failing layer stops the rest; its code is returned after EndScene.
    if (FAILED(hr)) {
      result = hr;
      break;
    }
  }
  // A failing layer still closes the scene, so the next mixer can begin its own.
  device->EndScene();
  return result;
}

HRESULT CQelMixerBase::RenderChildMixerTexture(int pos, IDirect3DDevice8* device, float time, float) {
  if (!IsVisible(pos)) return 0;
  // Tint = brightness times each colour, alpha 0: brightness 0.5 with red 1, green 0.5 and blue 0
  // gives 0.5, 0.25, 0.
  const float brightness = m_pBrightness->GetValue(pos, false);
  const float color[4] = {brightness * m_pRed->GetValue(pos, false), brightness * m_pGreen->GetValue(pos, false),
                          brightness * m_pBlue->GetValue(pos, false), 0.0f};
  CDX8Shader::SetSHADER_CV_WORLDVIEWPROJ(device);
  device->SetTexture(0, GetFinalRenderTexture(pos));
  device->SetRenderState(D3DRS_ZENABLE, FALSE);
  // ONE/ONE with ADD sums the texture onto the target; with m_bReplacesTarget set, blending is off
  // and the texture overwrites it.
  device->SetRenderState(D3DRS_ALPHABLENDENABLE, m_bReplacesTarget ? FALSE : TRUE);
  device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
  device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
  device->SetRenderState(D3DRS_BLENDOP, D3DBLENDOP_ADD);
  device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
  device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
  device->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_LINEAR);
  device->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_LINEAR);
  device->SetTextureStageState(0, D3DTSS_ADDRESSU, D3DTADDRESS_CLAMP);
  device->SetTextureStageState(0, D3DTSS_ADDRESSV, D3DTADDRESS_CLAMP);
  device->SetVertexShader(m_pRenderEngine->GetCommon_FlatBillboardVS());
  device->SetPixelShader(0);
  device->SetVertexShaderConstant(SHADER_CV_COLOR, color, 1);
  const HRESULT hr = RenderChildMixerTexture_BillBoard(pos, device, time);
  // Blending off, depth test on and stage 0 empty again, whatever the billboard step returned.
  device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
  device->SetRenderState(D3DRS_ZENABLE, TRUE);
  device->SetTexture(0, nullptr);
  return hr;
}

namespace {

void SetWorldViewProj(IDirect3DDevice8* device, const D3DXMATRIXA16& world) {
  D3DXMATRIXA16 identity;
  D3DXMatrixIdentity(&identity);
  CDX8Shader::SetSHADER_CV_WORLDVIEWPROJ(device, world, identity, identity);
}

}  // namespace

HRESULT CQelMixerBase::RenderChildMixerTexture_BillBoard(int pos, IDirect3DDevice8* device, float time) {
  CQelRenderEngine* engine = m_pRenderEngine;
  // Modes: 1 or less one full billboard, 2 to 4 an n x n grid, 5 and 6 mosaic, 7 to 9 mirror, 10 a
  // sound shake; above 10 nothing is drawn and 0 is returned.
  const int mode = m_iBillBoardMode[pos & 1];
  if (mode <= 1) return engine->RenderBillboard(device);
  if (mode <= 4) {
    const int start = engine->SetBillboardStream(device);
    if (start < 0) return E_FAIL;
    const float n = static_cast<float>(mode);
    for (int i = 0; i < mode; ++i)
      for (int j = 0; j < mode; ++j) {
        D3DXMATRIXA16 move, scale, world;
        // Tile centres before scaling sit at 2j+1-n across and n-1-2i down: with n = 2, j = 0
        // gives -1 and j = 1 gives 1, scaled by 1/2 to -0.5 and 0.5, so row 0 is the top.
        D3DXMatrixTranslation(&move, 2.0f * j + 1.0f - n, n - 1.0f - 2.0f * i, 1.0f);
        D3DXMatrixScaling(&scale, 1.0f / n, 1.0f / n, 1.0f);
        D3DXMatrixMultiply(&world, &move, &scale);
        SetWorldViewProj(device, world);
        device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 4, static_cast<UINT>(start), 2);
      }
    return 0;
  }
  if (mode <= 9) {
    CDX8Shader::SetSHADER_CV_WORLDVIEWPROJ(device);
    if (mode == 5) return engine->GenerateMosaic(device, 64, 48, 0.75f);
    if (mode == 6) return engine->GenerateMosaic(device, 32, 24, 1.0f);
    // Modes 7, 8 and 9 become mirror kinds 0, 1 and 2.
    return engine->GenerateMirror(device, mode - 7);
  }
  if (mode == 10) {
    // The offset grows with the sound level: a level of 65535 gives about 0.05, and the two close
    // frequencies keep the x and y shakes out of step.
    const float a = engine->GetSoundCurrentLevel() * 7.6293946e-7f;
    D3DXMATRIXA16 world;
    D3DXMatrixTranslation(&world, a * std::sin(time * 22.3f), a * std::cos(time * 22.32f), 1.0f);
    SetWorldViewProj(device, world);
    return engine->RenderBillboard(device);
  }
  return 0;
}

HRESULT CQelMixerBase::InitDeviceObjects(IDirect3DDevice8* device) {
  for (void* child : m_listChildMixer) {
    const HRESULT hr = static_cast<CQelMixerBase*>(child)->InitDeviceObjects(device);
    if (FAILED(hr)) return hr;
  }
  return 0;
}

HRESULT CQelMixerBase::RestoreDeviceObjects(IDirect3DDevice8* device) {
  // Both pos are marked free and take one pooled texture per entry; a failure returns with the
  // later entries still null.
  for (int pos = 0; pos < 2; ++pos) {
    m_byListRenderBusy[pos] = 0;
    for (int i = 0; i < m_iRenderTextureNum; ++i) {
      const HRESULT hr = m_pRenderEngine->QueryRenderTexture(pos, &m_ppRenderTexture[pos][i]);
      if (FAILED(hr)) return hr;
    }
  }
  for (void* child : m_listChildMixer) {
    const HRESULT hr = static_cast<CQelMixerBase*>(child)->RestoreDeviceObjects(device);
    if (FAILED(hr)) return hr;
  }
  // Neither pos counts as skippable until Render has run for it again.
  m_byNoNeedRender[0] = m_byNoNeedRender[1] = 0;
  return 0;
}

HRESULT CQelMixerBase::InvalidateDeviceObjects(IDirect3DDevice8* device) {
  QelInvalidateGroups(m_mapParameter);
  // the engine releases the pool; the pointers would dangle
  for (int pos = 0; pos < 2; ++pos)
    for (int i = 0; i < m_iRenderTextureNum; ++i) m_ppRenderTexture[pos][i] = nullptr;
  for (void* child : m_listChildMixer) {
    const HRESULT hr = static_cast<CQelMixerBase*>(child)->InvalidateDeviceObjects(device);
    if (FAILED(hr)) return hr;
  }
  return 0;
}

HRESULT CQelMixerBase::DeleteDeviceObjects(IDirect3DDevice8* device) {
  for (void* child : m_listChildMixer) {
    const HRESULT hr = static_cast<CQelMixerBase*>(child)->DeleteDeviceObjects(device);
    if (FAILED(hr)) return hr;
  }
  return 0;
}

// Without an engine these queries give 0 or null.
int CQelMixerBase::GetBPM() const { return m_pRenderEngine ? m_pRenderEngine->GetBPM() : 0; }
WORD CQelMixerBase::GetSoundCurrentLevel() const {
  return m_pRenderEngine ? m_pRenderEngine->GetSoundCurrentLevel() : 0;
}
float* CQelMixerBase::GetSoundFFTLevel() const {
  return m_pRenderEngine ? m_pRenderEngine->GetSoundFFTLevel() : nullptr;
}

HRESULT CQelMixerBase::RegisterVertexShaderHandle(const char* name, DWORD handle) {
  return QelRegisterShaderHandle(m_pRenderEngine, name, handle, true);
}

HRESULT CQelMixerBase::RegisterPixelShaderHandle(const char* name, DWORD handle) {
  return QelRegisterShaderHandle(m_pRenderEngine, name, handle, false);
}

HRESULT CQelMixerBase::QueryShaderHandle(const char* name, DWORD* handle) const {
  return QelQueryShaderHandle(m_pRenderEngine, name, handle);
}

HRESULT CQelMixerBase::Render_UseRenderList(int pos, IDirect3DDevice8* device, const RECT& rect, float time,
                                            int layerIndex, CQelRenderBase* skip) {
  // pos 0 only, and not re-entrant: a call made while a layer is already being drawn through this
  // one is refused.
  if (pos != 0 || m_byListRenderBusy[0]) return E_FAIL;
  CQelRenderBase* layer = GetRenderBase(layerIndex);
  if (!layer) return E_FAIL;
  m_byListRenderBusy[0] = 1;
  // The viewport covers rect: (10, 20, 110, 70) gives x 10, y 20, width 100, height 50, depth 0 to
  // 1.
  D3DVIEWPORT8 view{static_cast<DWORD>(rect.left), static_cast<DWORD>(rect.top),
                    static_cast<DWORD>(rect.right - rect.left), static_cast<DWORD>(rect.bottom - rect.top), 0.0f, 1.0f};
  device->SetViewport(&view);
  // The skip layer draws nothing but the call still returns 0; elapsed is fixed at 0.1.
  if (layer != skip) layer->Render(0, device, this, time, 0.1f);
  // The engine's pos-0 offscreen viewport is restored before the busy flag is cleared.
  device->SetViewport(&m_pRenderEngine->GetOffscreenViewport(0));
  m_byListRenderBusy[0] = 0;
  return 0;
}
