/*
 * Base behaviour for every render layer: device hooks that do nothing, parameter lerp and
 * versioned serialization over the layer's groups, and engine services that degrade to 0, null or
 * E_FAIL when no engine is set. Visibility lives in the enum value SHOW, index 0 hidden and 1
 * shown. Show fires OnShow or OnHide at once on a real change. PreRenderHide and PreRenderShow
 * consume SHOW's change mark each frame and hand it on to each other when the state has flipped
 * back in between.
 */
#include "QelRenderBase.h"

#include "QelEventManager.h"
#include "QelParameter.h"
#include "QelParameterGroups.h"
#include "QelRenderEngine.h"
#include "QelShaderManager.h"
#include "Qel_EnumValue.h"

// Shared by all layers and written ahead of each layer's groups; a record with any other number
// fails to load.
int CQelRenderBase::m_iVersionID = 1;

CQel_EnumValue* CQelRenderBase::RegisterShowValue(CQelALTShortCutBaseManager* owner) {
  CQelParameter* common = owner->RegisterParameter("Common");
  // Kind 2 makes an enum value; the candidates are added in order, so Hide is index 0 and Show is
  // index 1, which IsVisible relies on.
  auto* show = static_cast<CQel_EnumValue*>(common->NewVariable("SHOW", 2, 0));
  show->AddCandidacy("Hide");
  show->AddCandidacy("Show");
  show->SetBooleanType(true);
  show->SetNotifyWhenSamevalue(true);
  show->SetValue(0, 0);
  show->SetValue(1, 0);
  return show;
}

// Class type 0 marks a layer; the engine treats type 1 as a mixer when it walks a path.
CQelRenderBase::CQelRenderBase() { m_byClassType = 0; }

CQelRenderBase::~CQelRenderBase() { DeleteAllParameters(); }

void CQelRenderBase::SetProperty(CQelMixerBase*) {
  // A layer's own group, registered before SHOW; m_pShow is set only here, so a layer whose
  // SetProperty never reaches this stays invisible and all Show calls are ignored.
  RegisterParameter("PLUGINCOMMON");
  m_pShow = RegisterShowValue(this);
}

HRESULT CQelRenderBase::InitDeviceObjects(IDirect3DDevice8*) { return 0; }
HRESULT CQelRenderBase::RestoreDeviceObjects(IDirect3DDevice8*) { return 0; }

HRESULT CQelRenderBase::InvalidateDeviceObjects(IDirect3DDevice8*) {
  QelInvalidateGroups(m_mapParameter);
  return 0;
}

HRESULT CQelRenderBase::DeleteDeviceObjects(IDirect3DDevice8*) { return 0; }
void CQelRenderBase::OnShow(int) {}
void CQelRenderBase::OnHide(int) {}
void CQelRenderBase::OnMIDINoteOn(BYTE, BYTE) {}
BYTE CQelRenderBase::GetActionStatus() { return 0; }

// Any index other than 0 counts as shown, so a null m_pShow reads as hidden.
bool CQelRenderBase::IsVisible(int pos) const { return m_pShow && m_pShow->GetSelectedIndex(pos) != 0; }

void CQelRenderBase::Show(int pos, bool show) {
  if (!m_pShow) return;
  // Read before SetValue so the callback fires only on a real change: showing an already shown
  // layer sets the value but calls neither OnShow nor OnHide.
  const bool was = IsVisible(pos);
  m_pShow->SetValue(pos, show ? 1 : 0);
  if (was == show) return;
  if (show)
    OnShow(pos);
  else
    OnHide(pos);
}

// The mark is taken before the visibility is read, so a show or hide that lands in between
// leaves its own mark behind for the next step instead of losing it.
void CQelRenderBase::PreRenderHide(int pos) {
  // Example: a layer hidden and then shown again before the frame has its mark taken here, reads
  // as visible, and is re-marked; PreRenderShow then takes it and calls OnShow.
  if (!m_pShow || !m_pShow->TakeChange(pos)) return;
  if (IsVisible(pos))
    m_pShow->MarkChange(pos);  // shown: PreRenderShow acts on it
  else
    OnHide(pos);
}

void CQelRenderBase::PreRenderShow(int pos) {
  if (!m_pShow || !m_pShow->TakeChange(pos)) return;
  if (IsVisible(pos))
    OnShow(pos);
  else
    m_pShow->MarkChange(pos);  // hidden again since: the next PreRenderHide acts on it
}

void CQelRenderBase::PropertyLerp(int pos, float factor) { QelLerpGroups(m_mapParameter, pos, factor); }

bool CQelRenderBase::Serialize(int pos, CArchive& ar) {
  return QelSerializeRecord(m_mapParameter, m_iVersionID, pos, ar);
}

// Without an engine the sound and tempo queries give 0, false or null; GetSoundFFTLevel callers
// must check for null.
int CQelRenderBase::GetBPM() const { return m_pRenderEngine ? m_pRenderEngine->GetBPM() : 0; }
bool CQelRenderBase::IsAccent() const { return m_pRenderEngine && m_pRenderEngine->IsAccent(); }
WORD CQelRenderBase::GetSoundCurrentLevel() const {
  return m_pRenderEngine ? m_pRenderEngine->GetSoundCurrentLevel() : 0;
}
float* CQelRenderBase::GetSoundFFTLevel() const {
  return m_pRenderEngine ? m_pRenderEngine->GetSoundFFTLevel() : nullptr;
}

HRESULT CQelRenderBase::RegisterVertexShaderHandle(const char* name, DWORD handle) {
  return QelRegisterShaderHandle(m_pRenderEngine, name, handle, true);
}

HRESULT CQelRenderBase::RegisterPixelShaderHandle(const char* name, DWORD handle) {
  return QelRegisterShaderHandle(m_pRenderEngine, name, handle, false);
}

HRESULT CQelRenderBase::QueryShaderHandle(const char* name, DWORD* handle) const {
  return QelQueryShaderHandle(m_pRenderEngine, name, handle);
}

CQelEvent* CQelRenderBase::NewEvent(float life) {
  // No engine or no event manager yields a null event rather than a failure code.
  CQelEventManager* events = m_pRenderEngine ? m_pRenderEngine->GetEventManager() : nullptr;
  return events ? events->NewEvent(life) : nullptr;
}

void CQelRenderBase::FreeEvent(CQelEvent* event) {
  CQelEventManager* events = m_pRenderEngine ? m_pRenderEngine->GetEventManager() : nullptr;
  if (events) events->FreeEvent(event);
}
