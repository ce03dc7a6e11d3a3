// Reading the flow file: the plug-ins of the layer tree are loaded, their mixers and render
// layers created, named, numbered and registered depth-first in file order.
#include <exception>
#include <string>

#include "QelFlowFileFormat.h"
#include "QelLogger.h"
#include "QelMixerBase.h"
#include "QelPlugInManager.h"
#include "QelRenderBase.h"
#include "QelRenderEngine.h"
#include "QelWorkFlow.h"
#include "mfc/carchive.h"
#include "mfc/cfile.h"

namespace {

// Logged whenever a count read from the file reaches its limit, or when the root level names
// layers.
constexpr const char* kIllegalParameter = "Illegal Parameter in flow.dll.";

// One entry of the file. ReadEntry reads it as plug-in name, then instance ID, then display
// number.
struct FlowEntryRecord {
  CString plugIn;
  CString instance;
  int displayNo = 0;
};

// What the readers of one load share.
struct FlowLoad {
  CQelRenderEngine* engine;
  CQelPlugInManager* plugIns;
  CQelLogger* logger;
  CString applicationFolder;

  // With no logger, messages are dropped.
  void Log(int level, const char* text, const char* detail) const {
    if (logger) logger->WriteMessage(level, text, detail);
  }
};

// A read that throws here is not caught locally; it goes up to the catch in LoadFlowFile.
FlowEntryRecord ReadEntry(CArchive& ar) {
  FlowEntryRecord entry;
  ar >> entry.plugIn >> entry.instance >> entry.displayNo;
  return entry;
}

// The loaded plug-in the entry names, of the kind its position asks for. logMissing: the tree's
// entries log a library that cannot be loaded, the engine-global ones do not.
HRESULT ResolvePlugIn(const FlowLoad& load, const CString& name, CQelPlugInBase::PlugInType kind, bool logMissing,
                      CQelPlugInBase*& plugIn) {
  // Cleared first, so every failing return leaves plugIn null.
  plugIn = nullptr;
  CString why;
  // The name is checked before it goes into a path; why receives the reason for the log.
  if (!CQelPlugInManager::IsValidPlugInName(name, &why)) {
    load.Log(0, "illegal PlugIn name in flow.dll.", CString(name) + " : " + why);
    return E_INVALIDARG;
  }
  // A plug-in that is already loaded is reused. Otherwise it is loaded from
  // <applicationFolder>/DLLs/<name>.so and looked up again, so a name "Blur" loads
  // ".../DLLs/Blur.so".
  plugIn = load.plugIns->QueryPlugIn(name);
  if (!plugIn) {
    const CString path = load.applicationFolder + "/DLLs/" + name + ".so";
    const HRESULT hr = load.plugIns->LoadPlugIn(path);
    if (FAILED(hr)) {
      if (logMissing) load.Log(0, "not found PlugIn DLL.", path);
      // The manager's own error text is logged at level 1 whether or not logMissing is set.
      load.Log(1, load.plugIns->GetLastErrorText(), nullptr);
      return hr;
    }
    // The library loaded but registered no plug-in under this name.
    plugIn = load.plugIns->QueryPlugIn(name);
    if (!plugIn) return E_FAIL;
  }
  // On a wrong kind the pointer is nulled, so a caller never receives a plug-in of the other kind.
  if (plugIn->GetPlugInType() != kind) {
    load.Log(0, kind == CQelPlugInBase::PLUGIN_MIXER ? "PlugIn DLL is not a mixer." : "PlugIn DLL is not a render layer.",
             name);
    plugIn = nullptr;
    return E_FAIL;
  }
  return S_OK;
}

// Resolves a render plug-in, makes an instance and gives it the entry's ID and display number.
// layer is null on every failing return.
HRESULT NewRenderInstance(const FlowLoad& load, const FlowEntryRecord& entry, bool logMissing, CQelRenderBase*& layer) {
  layer = nullptr;
  CQelPlugInBase* plugIn = nullptr;
  const HRESULT hr = ResolvePlugIn(load, entry.plugIn, CQelPlugInBase::PLUGIN_RENDER, logMissing, plugIn);
  if (FAILED(hr)) return hr;
  // The cast relies on the kind check in ResolvePlugIn.
  layer = static_cast<CQelRenderPlugInBase*>(plugIn)->NewInstance();
  if (!layer) return E_FAIL;
  load.Log(1, "Loading PlugIn DLL.", entry.plugIn);
  layer->SetInstanceID(entry.instance);
  layer->SetDisplayNo(entry.displayNo);
  return S_OK;
}

// One mixer's layer block (mixer null: the root's, which holds none).
HRESULT Load_PrimitiveRenderBaseWorkFlow(const FlowLoad& load, CArchive& ar, CQelWorkFlow* flow, CQelMixerBase* mixer) {
  int count = 0;
  ar >> count;
  // Both limits are exclusive: a count equal to kLayerLimit is rejected. The root's block (mixer
  // null) must hold zero layers.
  if (count >= qelflow::kLayerLimit || (!mixer && count > 0)) {
    load.Log(0, kIllegalParameter, "");
    return E_FAIL;
  }
  for (int i = 0; i < count; ++i) {
    const FlowEntryRecord entry = ReadEntry(ar);
    CQelRenderBase* layer = nullptr;
    const HRESULT hr = NewRenderInstance(load, entry, true, layer);
    // The first failure stops the block; layers registered before it stay registered.
    if (FAILED(hr)) return hr;
    flow->RegisterRenderBase(mixer, layer);
  }
  return S_OK;
}

// One Level: its mixers, each followed by its own Level, then its layers.
HRESULT Load_PrimitiveWorkFlow(const FlowLoad& load, CArchive& ar, CQelWorkFlow* flow, CQelMixerBase* parent,
                               int depth) {
  int count = 0;
  ar >> count;
  // Only a level that holds mixers is depth-checked. The root is read at depth 0, so a level at
  // depth d may hold mixers only while d+1 <= kMaxDepth; an empty level passes at any depth.
  if (count >= qelflow::kMixerLimit || (count > 0 && depth + 1 > qelflow::kMaxDepth)) {
    load.Log(0, kIllegalParameter, "");
    return E_FAIL;
  }
  for (int i = 0; i < count; ++i) {
    const FlowEntryRecord entry = ReadEntry(ar);
    CQelPlugInBase* plugIn = nullptr;
    HRESULT hr = ResolvePlugIn(load, entry.plugIn, CQelPlugInBase::PLUGIN_MIXER, true, plugIn);
    if (FAILED(hr)) return hr;
    CQelMixerBase* mixer = static_cast<CQelMixerPlugInBase*>(plugIn)->NewInstance();
    if (!mixer) return E_FAIL;
    load.Log(1, "Loading PlugIn DLL.", entry.plugIn);
    mixer->SetInstanceID(entry.instance);
    mixer->SetDisplayNo(entry.displayNo);
    // The mixer is registered under its parent (null at the root) before its own level is read, so
    // its children find it registered.
    flow->RegisterMixer(parent, mixer, entry.instance);
    // The mixer's own level follows its entry directly in the file: the tree is read depth-first.
    hr = Load_PrimitiveWorkFlow(load, ar, flow, mixer, depth + 1);
    if (FAILED(hr)) return hr;
  }
  // A level's layer block comes after all its mixers and their subtrees, and it belongs to the
  // parent.
  return Load_PrimitiveRenderBaseWorkFlow(load, ar, flow, parent);
}

}  // namespace

HRESULT CQelRenderEngine::LoadFlowFile(IDirect3DDevice8* device, const char* path) {
  CheckEngineChange("the layer tree changed");
  // A failed reset returns before any plug-in is freed.
  HRESULT hr = ResetWorkFlow(device);
  if (FAILED(hr)) return hr;
  // Every plug-in is freed, so each one the new tree names is loaded afresh by ResolvePlugIn.
  if (m_pPlugInManager) m_pPlugInManager->FreeAllPlugIn();
  m_strIdentifyGUID.Empty();
  m_bLayersWarmed = false;  // the new tree's classes are warmed by the next restore
  if (!m_pPlugInManager) {
    if (m_pLogger) m_pLogger->WriteMessage(0, "PlugIn manager is not ready.", path);
    return E_FAIL;
  }

  CFile file;
  // A null path and a file that will not open get the same message; a null path is logged as "".
  if (!path || !file.Open(path, CFile::modeRead | CFile::shareDenyWrite)) {
    if (m_pLogger) m_pLogger->WriteMessage(0, "not found flow file.", path ? path : "");
    return E_FAIL;
  }
  const FlowLoad load{this, m_pPlugInManager, m_pLogger, m_strApplicationFolder};
  try {
    // The archive lives inside the try, so it is destroyed before the handler runs.
    CArchive ar(&file, CArchive::load);
    CString signature;
    ar >> signature;
    if (signature != qelflow::kSignature) {
      load.Log(0, "this file is not flow file.", path);
      return E_FAIL;
    }
    // The identifier follows the signature directly.
    ar >> m_strIdentifyGUID;
    CQelWorkFlow* flow = NewWorkFlow();

    // The root level: parent null, depth 0.
    hr = Load_PrimitiveWorkFlow(load, ar, flow, nullptr, 0);
    if (FAILED(hr)) return hr;

    // The engine-global layer block follows the whole tree. Its limit is exclusive too.
    int count = 0;
    ar >> count;
    if (count >= qelflow::kGlobalLimit) {
      load.Log(0, kIllegalParameter, "");
      return E_FAIL;
    }
    for (int i = 0; i < count; ++i) {
      const FlowEntryRecord entry = ReadEntry(ar);
      CQelRenderBase* layer = nullptr;
      // logMissing false: a missing library here logs only the manager's error text.
      hr = NewRenderInstance(load, entry, false, layer);
      if (FAILED(hr)) return hr;
      RegisterRenderBase(layer);
    }
  } catch (const std::exception& e) {
    // A cut or damaged file: what was created so far stays registered, as after any failure.
    load.Log(0, "flow file is broken.", CString(path) + " : " + e.what());
    return E_FAIL;
  }

  CString reason;
  // Runs only after the whole file has been read without failure; the manager's reason is logged
  // if it refuses.
  if (FAILED(m_pPlugInManager->LoadPlugInFinised(reason))) {
    load.Log(0, reason, nullptr);
    return E_FAIL;
  }
  return S_OK;
}
