/*
 * Spreads the engine's per-frame and device-lifetime calls over the top mixers and a flat list of
 * every registered layer. A layer is registered both here and with its mixer, while a mixer is
 * linked either under a parent or into the top list. Every fan-out goes over layers first and then
 * mixers, in registration order, and most stop at the first failure. The render path calls
 * PreRenderFrameWork on every top mixer before any is drawn. Serialize reads in that same order,
 * so a load must see the lists as they were when stored.
 */
#include "QelWorkFlow.h"

#include <cstring>

#include "QelLogger.h"
#include "QelMixerBase.h"
#include "QelPlugInName.h"
#include "QelRenderBase.h"
#include "QelRenderEngine.h"

namespace {

// Writes nothing when the engine gives no logger; the plug-in's name tags the message.
void LogNotReady(CQelLogger* logger, const char* instance, const char* plugInName) {
  if (!logger) return;
  CString text;
  text.Format("not ready : %s", instance);
  logger->WriteMessage(0, text, plugInName);
}

}  // namespace

CQelWorkFlow::CQelWorkFlow() { m_byClassType = 2; }

CQelWorkFlow::~CQelWorkFlow() {
  m_listMixer.RemoveAll();
  m_listRenderBase.RemoveAll();
}

// The mixer learns its engine and parent before it is linked; only a parent-less mixer joins the
// top list, and the rest are reached through their parents. Only a null mixer returns null.
CQelMixerBase* CQelWorkFlow::RegisterMixer(CQelMixerBase* parent, CQelMixerBase* mixer, const char*) {
  if (!mixer) return nullptr;
  mixer->SetOwnerRenderEngine(m_pRenderEngine, parent);
  if (parent)
    parent->AddChildMixer(mixer);
  else
    m_listMixer.AddTail(mixer);
  return mixer;
}

CQelRenderBase* CQelWorkFlow::RegisterRenderBase(CQelMixerBase* mixer, CQelRenderBase* layer) {
  if (!mixer || !layer) return nullptr;
  // A layer registered again stays once in the flat list, so every fan-out reaches it once; the
  // mixer's own registration gives the returned pointer.
  if (!m_listRenderBase.Find(layer)) m_listRenderBase.AddTail(layer);
  return mixer->RegisterRenderBase(layer);
}

// Linear search over the flat list; the first exact, case-sensitive instance ID match wins.
CQelRenderBase* CQelWorkFlow::QueryRender(const char* name) const {
  if (!name) return nullptr;
  for (void* item : m_listRenderBase) {
    auto* layer = static_cast<CQelRenderBase*>(item);
    if (std::strcmp(layer->GetInstanceID(), name) == 0) return layer;
  }
  return nullptr;
}

bool CQelWorkFlow::HasVisibleLayer() const {
  for (void* item : m_listRenderBase) {
    auto* layer = static_cast<CQelRenderBase*>(item);
    // Either pos counts: a layer shown only in preview still makes this true.
    if (layer->IsVisible(0) || layer->IsVisible(1)) return true;
  }
  return false;
}

// Each top mixer searches its own tree in list order; the first non-null answer wins, and the name
// is passed on unchecked.
CQelMixerBase* CQelWorkFlow::QueryMixer(const char* name) const {
  for (void* item : m_listMixer)
    if (CQelMixerBase* found = static_cast<CQelMixerBase*>(item)->QueryMixer(name)) return found;
  return nullptr;
}

// FindIndex walks the list, so lookup by index is linear.
CQelMixerBase* CQelWorkFlow::GetMixer(int index) const {
  if (index < 0 || index >= m_listMixer.GetCount()) return nullptr;
  return static_cast<CQelMixerBase*>(m_listMixer.GetAt(m_listMixer.FindIndex(index)));
}

CQelRenderBase* CQelWorkFlow::GetRenderBase(int index) const {
  if (index < 0 || index >= m_listRenderBase.GetCount()) return nullptr;
  return static_cast<CQelRenderBase*>(m_listRenderBase.GetAt(m_listRenderBase.FindIndex(index)));
}

HRESULT CQelWorkFlow::Render(int pos, IDirect3DDevice8* device, float time, float elapsed) {
  // Every top mixer, hidden ones too, gets its pre-render step for pos before any is drawn.
  for (void* item : m_listMixer) static_cast<CQelMixerBase*>(item)->PreRenderFrameWork(pos);
  for (void* item : m_listMixer) {
    auto* mixer = static_cast<CQelMixerBase*>(item);
    if (!mixer->IsVisible(pos)) continue;
    const HRESULT hr = mixer->Render(pos, device, time, elapsed);
    // The first failing mixer stops the frame: later mixers stay undrawn and its HRESULT is
    // returned. 0 is S_OK.
    if (FAILED(hr)) return hr;
  }
  return 0;
}

HRESULT CQelWorkFlow::RenderChildMixerTexture(int pos, IDirect3DDevice8* device, float time, float elapsed) {
  for (void* item : m_listMixer) {
    auto* mixer = static_cast<CQelMixerBase*>(item);
    // Skips exactly what FirstMixerToDraw skips, so that mixer is the first drawn here.
    if (!mixer->IsVisible(pos) || mixer->IsNoNeedRender(pos)) continue;
    const HRESULT hr = mixer->RenderChildMixerTexture(pos, device, time, elapsed);
    if (FAILED(hr)) return hr;
  }
  return 0;
}

CQelMixerBase* CQelWorkFlow::FirstMixerToDraw(int pos) {
  for (void* item : m_listMixer) {
    auto* mixer = static_cast<CQelMixerBase*>(item);
    if (mixer->IsVisible(pos) && !mixer->IsNoNeedRender(pos)) return mixer;
  }
  return nullptr;
}

// A failure leaves every later layer and all mixers uninitialised.
HRESULT CQelWorkFlow::InitDeviceObjects(IDirect3DDevice8* device) {
  for (void* item : m_listRenderBase) {
    const HRESULT hr = static_cast<CQelRenderBase*>(item)->InitDeviceObjects(device);
    if (FAILED(hr)) return hr;
  }
  for (void* item : m_listMixer) {
    const HRESULT hr = static_cast<CQelMixerBase*>(item)->InitDeviceObjects(device);
    if (FAILED(hr)) return hr;
  }
  return 0;
}

HRESULT CQelWorkFlow::RestoreDeviceObjects(IDirect3DDevice8* device) {
  // Without an engine or logger, failures are still returned, only unlogged.
  CQelLogger* logger = m_pRenderEngine ? m_pRenderEngine->GetLogger() : nullptr;
  for (void* item : m_listRenderBase) {
    auto* layer = static_cast<CQelRenderBase*>(item);
    const HRESULT hr = layer->RestoreDeviceObjects(device);
    if (FAILED(hr)) {
      LogNotReady(logger, layer->GetInstanceID(), QelPlugInName(layer->GetOwnerRenderPlugInBase()));
      return hr;
    }
  }
  for (void* item : m_listMixer) {
    auto* mixer = static_cast<CQelMixerBase*>(item);
    const HRESULT hr = mixer->RestoreDeviceObjects(device);
    if (FAILED(hr)) {
      LogNotReady(logger, mixer->GetInstanceID(), QelPlugInName(mixer->GetOwnerMixerPlugInBase()));
      return hr;
    }
  }
  return 0;
}

HRESULT CQelWorkFlow::InvalidateDeviceObjects(IDirect3DDevice8* device) {
  for (void* item : m_listRenderBase) {
    const HRESULT hr = static_cast<CQelRenderBase*>(item)->InvalidateDeviceObjects(device);
    if (FAILED(hr)) return hr;
  }
  for (void* item : m_listMixer) {
    const HRESULT hr = static_cast<CQelMixerBase*>(item)->InvalidateDeviceObjects(device);
    if (FAILED(hr)) return hr;
  }
  return 0;
}

HRESULT CQelWorkFlow::DeleteDeviceObjects(IDirect3DDevice8* device) {
  for (void* item : m_listRenderBase) {
    const HRESULT hr = static_cast<CQelRenderBase*>(item)->DeleteDeviceObjects(device);
    if (FAILED(hr)) return hr;
  }
  for (void* item : m_listMixer) {
    const HRESULT hr = static_cast<CQelMixerBase*>(item)->DeleteDeviceObjects(device);
    if (FAILED(hr)) return hr;
  }
  return 0;
}

BYTE CQelWorkFlow::GetActionStatus() {
  BYTE status = 0;
  for (void* item : m_listRenderBase) {
    auto* layer = static_cast<CQelRenderBase*>(item);
    // Layers add their bits only while shown on pos 0; mixers add theirs regardless, and bits from
    // every source are OR-ed together.
    if (layer->IsVisible(0)) status |= layer->GetActionStatus();
  }
  for (void* item : m_listMixer) status |= static_cast<CQelMixerBase*>(item)->GetActionStatus();
  return status;
}

void CQelWorkFlow::AllHide(int pos) {
  for (void* item : m_listRenderBase) static_cast<CQelRenderBase*>(item)->Show(pos, false);
  // Layers in the flat list are hidden directly; each top mixer hides its own tree.
  for (void* item : m_listMixer) static_cast<CQelMixerBase*>(item)->AllHide(pos);
}

void CQelWorkFlow::PropertyLerp(int pos, float factor) {
  for (void* item : m_listRenderBase) static_cast<CQelRenderBase*>(item)->PropertyLerp(pos, factor);
  for (void* item : m_listMixer) static_cast<CQelMixerBase*>(item)->PropertyLerp(pos, factor);
}

bool CQelWorkFlow::Serialize(int pos, CArchive& ar) {
  // Layers then mixers, in list order, on both store and load; a false stops at once and leaves
  // the archive mid-record.
  for (void* item : m_listRenderBase)
    if (!static_cast<CQelRenderBase*>(item)->Serialize(pos, ar)) return false;
  for (void* item : m_listMixer)
    if (!static_cast<CQelMixerBase*>(item)->Serialize(pos, ar)) return false;
  return true;
}

void CQelWorkFlow::OnMIDINoteOn(BYTE note, BYTE velocity) {
  // Only layers get the note; mixers are not told.
  for (void* item : m_listRenderBase) static_cast<CQelRenderBase*>(item)->OnMIDINoteOn(note, velocity);
}
