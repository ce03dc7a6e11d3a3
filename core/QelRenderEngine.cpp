/*
 * Owns the engine-global layer list, the root work flow (the mixer tree), the managers for media,
 * shaders, sound, capture, events and transitions, and a pool of offscreen render targets for each
 * of the two pos. Initilization builds the managers once and registers the root effect and three
 * plug-in communication values. Then the device steps run in the usual order, InitDeviceObjects,
 * RestoreDeviceObjects, and on device loss InvalidateDeviceObjects followed by Restore again. Each
 * step works through the engine's own resources, then the layers, then the work flow, and stops at
 * the first failure. Textures pass to plug-ins as 1-based numbers in m_CommTextures, cleared on
 * every invalidate.
 */
#include "QelRenderEngine.h"

#include <cstring>
#include <limits>

#include "DX8ArcBall.h"
#include "DX8DynamicVertexIndexManager.h"
#include "DX8Shader.h"
#include "QelCaptureMovieManager.h"
#include "QelEventManager.h"
#include "QelFontManager.h"
#include "QelLogger.h"
#include "QelMediaManager.h"
#include "QelMixerBase.h"
#include "QelParameter.h"
#include "QelParameterGroups.h"
#include "QelRenderBase.h"
#include "QelShaderManager.h"
#include "QelSoundCaptureManager.h"
#include "QelTransition.h"
#include "QelWorkFlow.h"
#include "Qel_EnumValue.h"
#include "Qel_PlugInCommValue.h"
#include "mfc/carchiveexception.h"
#include "win/resource.h"

#if __has_include("QelEnvelopManager.h")
#include "QelEnvelopManager.h"
// Each optional manager is compiled in only when its header is present; the member pointers exist
// either way and are nulled in the destructor so no stale value is left.
#define QEL_HAS_ENVELOP_MANAGER 1
#else
#define QEL_HAS_ENVELOP_MANAGER 0
#endif

#if __has_include("DShowCaptureCamera.h")
#include "DShowCaptureCamera.h"
#define QEL_HAS_CAPTURE_CAMERA 1
#else
#define QEL_HAS_CAPTURE_CAMERA 0
#endif

#if __has_include("QelPlugInManager.h")
#include "QelPlugInManager.h"
#define QEL_HAS_PLUGIN_MANAGER 1
#else
#define QEL_HAS_PLUGIN_MANAGER 0
#endif

// Static and so shared by every engine; AllocateRenderTextures overwrites them with the counts it
// was given.
int CQelRenderEngine::m_iMaxRenderTargetTextureNum = 8;
int CQelRenderEngine::m_iMaxRenderTargetTextureNum_ForBlur = 3;

namespace {

// The names plug-ins look up; the enum below indexes both this table and m_pCommValue.
const char* const kCommNames[3] = {"NOWTIMETEXTURE", "PREVTIMETEXTURE", "FINALMIXEROUT"};
enum { kNowTime = 0, kPrevTime = 1, kFinalMixerOut = 2 };

struct EngineShader {
  const char* name;
  const char* label;
  DWORD resourceId;
  bool normal;  // the position-normal-texture declaration
};

// Index i here fills m_dwEngineVS[i]; the normal flag picks the declaration used when the shader
// is built from the resource.
const EngineShader kEngineShaders[4] = {
    {"6A0ED57E-E437-43d8-A336-B64E17CDE38B", "GUID_FLATBILLBOARD_VS", 2000, false},
    {"B9DA6C2B-2366-4491-98CA-FC9F820F95CD", "GUID_POSNORMTEXT_VS", 5001, true},
    {"ACBE82B2-561E-42e1-BD3D-43D269643CFE", "GUID_POSNORMTEXT_NO_NL_VS", 2001, true},
    {"ABEA3AF0-503B-4d33-A6A4-ADCB2572150B", "GUID_POSNORMTEXT_SPHEREMAP_VS", 2002, true},
};

// The flat layout has a float3 in register 0 and a float2 in register 1; the normal layout adds a
// float3 in register 1 and moves the float2 to register 2, all in stream 0.
const DWORD kFlatDecl[] = {D3DVSD_STREAM(0), D3DVSD_REG(0, D3DVSDT_FLOAT3), D3DVSD_REG(1, D3DVSDT_FLOAT2),
                           D3DVSD_END()};
const DWORD kNormalDecl[] = {D3DVSD_STREAM(0), D3DVSD_REG(0, D3DVSDT_FLOAT3), D3DVSD_REG(1, D3DVSDT_FLOAT3),
                             D3DVSD_REG(2, D3DVSDT_FLOAT2), D3DVSD_END()};

template <typename T>
void ReleaseAndNull(T*& object) {
  // The pointer is nulled whether or not it was set, so a second call on the same member does not
  // release again.
  if (object) object->Release();
  object = nullptr;
}

}  // namespace

CQelRenderEngine::CQelRenderEngine(const char* applicationFolder, const char* logLevel)
    : m_strApplicationFolder(applicationFolder) {
  // Class type 3 marks the engine; pointing m_pRenderEngine at itself lets the inherited
  // engine-service paths work for the engine's own groups.
  m_byClassType = 3;
  m_pLogger = new CQelLogger(m_strApplicationFolder + "/velmora.log", logLevel);
  m_pRenderEngine = this;
}

CQelRenderEngine::~CQelRenderEngine() {
  // Only the pointer arrays are freed here; the textures in them are released by
  // ReleaseRenderTextures, which InvalidateDeviceObjects runs.
  FreeRenderTextureArrays();
  DeleteAllParameters();
  // With a null device no device hook runs: the layer list is emptied without deleting the layers,
  // and the work flow is deleted.
  ResetWorkFlow(nullptr);
  // The managers exist only after Initilization, while the vertex-index manager and the logger are
  // handled unconditionally after this block.
  if (m_bInitialized) {
    delete m_pArcBall;
    m_pArcBall = nullptr;
    delete m_pShaderManager;
    m_pShaderManager = nullptr;
#if QEL_HAS_PLUGIN_MANAGER
    delete m_pPlugInManager;
#endif
    m_pPlugInManager = nullptr;
    delete m_pCaptureMovieManager;
    m_pCaptureMovieManager = nullptr;
#if QEL_HAS_ENVELOP_MANAGER
    delete m_pEnvelopManager;
#endif
    m_pEnvelopManager = nullptr;
    delete m_pMediaManager;
    m_pMediaManager = nullptr;
    delete m_pEventManager;
    m_pEventManager = nullptr;
    m_pTransitionEvent = m_pEffectEvent = nullptr;
#if QEL_HAS_CAPTURE_CAMERA
    if (m_pCaptureCamera) m_pCaptureCamera->FreeInterfaces();
    delete m_pCaptureCamera;
#endif
    m_pCaptureCamera = nullptr;
    delete m_pSoundCaptureManager;
    m_pSoundCaptureManager = nullptr;
    delete m_pTransition;
    m_pTransition = nullptr;
  }
  delete m_pDynamicVIManager;
  m_pDynamicVIManager = nullptr;
  delete m_pLogger;
  m_pLogger = nullptr;
}

HRESULT CQelRenderEngine::Initilization(HWND mainWindow) {
  if (m_bInitialized) return 0;  // the managers exist once
  m_pRootWorkFlow = nullptr;
  // Every manager is created with new, so a second engine call returns early at the guard above
  // instead of leaking a second set.
  m_pMediaManager = new CQelMediaManager(mainWindow);
#if QEL_HAS_PLUGIN_MANAGER
  m_pPlugInManager = new CQelPlugInManager;
#endif
  m_pShaderManager = new CQelShaderManager;
  m_pSoundCaptureManager = new CQelSoundCaptureManager;
#if QEL_HAS_CAPTURE_CAMERA
  m_pCaptureCamera = new CDShowCaptureCamera;
#endif
  m_pCaptureMovieManager = new CQelCaptureMovieManager;
  m_pCaptureMovieManager->SetRenderEngine(this);
  m_pEventManager = new CQelEventManager;
#if QEL_HAS_ENVELOP_MANAGER
  m_pEnvelopManager = new CQelEnvelopManager;
  m_pEnvelopManager->Initialization();
#endif
  // An arc ball made before Initilization is kept.
  if (!m_pArcBall) m_pArcBall = new CDX8ArcBall;
  m_iTransitionType = -1;
  m_bTransitionPending = false;
  m_pTransition = new CQelTransition;
  m_pTransition->SetRenderEngine(this);
  std::memset(m_dwEngineVS, 0, sizeof(m_dwEngineVS));
  m_fTransitionTime = 1.0f;
  m_iCurrentOffscreen = 0;
  m_dwOffscreenSize = 512;
  m_pScreenBackBuffer[0] = m_pScreenBackBuffer[1] = nullptr;
  m_pScreenZBuffer[0] = m_pScreenZBuffer[1] = nullptr;
  m_iRenderTextureNext[0] = m_iRenderTextureNext[1] = 0;
  m_pWorkTexture = nullptr;
  m_wSoundLevel = 0;
  std::memset(m_fSoundFFT, 0, sizeof(m_fSoundFFT));

  CQelParameter* effect = RegisterParameter("Root Render Effect");
  // Seven candidates in order; index 2 (Auto Flash) is the one IsOutputStill treats as always
  // active. Both pos start at None.
  m_pRootEffect = static_cast<CQel_EnumValue*>(effect->NewVariable("ｴﾌｪｸﾄ", 2, 0));
  for (const char* name : {"None", "Flash", "Auto Flash", "White Out", "White Out Undo", "Black Out", "Black Out Undo"})
    m_pRootEffect->AddCandidacy(name);
  m_pRootEffect->SetNotifyWhenSamevalue(true);
  m_pRootEffect->SetValue(0, 0);
  m_pRootEffect->SetValue(1, 0);

  CQelParameter* common = RegisterParameter("PLUGINCOMMON");
  // The first value was registered under thirteen characters; its lookup name has fourteen.
  const char* registered[3] = {"NOWTIMETEXTUR", "PREVTIMETEXTURE", "FINALMIXEROUT"};
  for (int i = 0; i < 3; ++i) {
    // Kind 0 makes a communication value; excluding them from serialization keeps texture numbers,
    // which are valid only for the current device, out of saved records.
    m_pCommValue[i] = static_cast<CQel_PlugInCommValue*>(common->NewVariable(registered[i], 0, 0));
    m_pCommValue[i]->SetNoSerialize(true);
  }

  // These two events are held for the engine's life; the destructor only drops the pointers and
  // leaves freeing them to the event manager it deletes.
  m_pTransitionEvent = m_pEventManager->NewEvent(1.0f);
  m_pEffectEvent = m_pEventManager->NewEvent(1.0f);
  m_iBPM = 120;
  m_fAccentTime = 0.0f;
  m_bAccent = false;
  m_fLiveInputTime = 0.0f;
  m_fLiveInputStep = 0.041666668f;
  m_byOutputType = 0;
  m_bInitialized = true;
  return 0;
}

// ---------------------------------------------------------------------------------------------
// Layer tree

CQelRenderBase* CQelRenderEngine::RegisterRenderBase(CQelRenderBase* layer) {
  // The change check runs even when the layer is null and nothing is added.
  CheckEngineChange("the layer tree changed");
  if (!layer) return nullptr;
  // The engine is set before SetProperty so the layer's registration can already reach engine
  // services; the null mixer marks it engine-global.
  layer->SetRenderEngine(this);
  layer->SetProperty(nullptr);
  m_listRenderBase.AddTail(layer);
  return layer;
}

CQelRenderBase* CQelRenderEngine::GetRenderBase(int index) const {
  // FindIndex walks the list, so each lookup is linear in the number of layers.
  if (index < 0 || index >= m_listRenderBase.GetCount()) return nullptr;
  return static_cast<CQelRenderBase*>(m_listRenderBase.GetAt(m_listRenderBase.FindIndex(index)));
}

CQelWorkFlow* CQelRenderEngine::NewWorkFlow() {
  CheckEngineChange("the layer tree changed");
  auto* flow = new CQelWorkFlow;
  flow->SetOwnerRenderEngine(this);
  delete m_pRootWorkFlow;  // a second load replaces the tree; its objects stay with the plug-in manager
  m_pRootWorkFlow = flow;
  return flow;
}

CQelRenderBase* CQelRenderEngine::QueryRender(const char* name) const {
  // Engine-global layers are searched first by instance ID, so on a name clash the global layer
  // wins over one in the work flow.
  if (!name) return nullptr;
  for (void* item : m_listRenderBase) {
    auto* layer = static_cast<CQelRenderBase*>(item);
    if (std::strcmp(layer->GetInstanceID(), name) == 0) return layer;
  }
  return m_pRootWorkFlow ? m_pRootWorkFlow->QueryRender(name) : nullptr;
}

CQelMixerBase* CQelRenderEngine::QueryMixer(const char* name) const {
  return m_pRootWorkFlow ? m_pRootWorkFlow->QueryMixer(name) : nullptr;
}

CQel_PlugInCommValue* CQelRenderEngine::QueryPlugInCommunication(const char* name) const {
  if (!name) return nullptr;
  // Matches the lookup names, not the registered ones: "NOWTIMETEXTURE" returns m_pCommValue[0];
  // any other text, or the 13-character registered name, gives null.
  for (int i = 0; i < 3; ++i)
    if (std::strcmp(name, kCommNames[i]) == 0) return m_pCommValue[i];
  return nullptr;
}

void CQelRenderEngine::MakePluginsLayerList(CQelALTShortCutBaseManager** path, CPtrList* lists) {
  if (!path || !lists) return;
  // A null first entry asks for the top level: lists[0] is rebuilt with the global layers first,
  // then the root flow's mixers in index order.
  CQelALTShortCutBaseManager* first = path[0];
  if (!first) {
    lists[0].RemoveAll();
    for (void* layer : m_listRenderBase) lists[0].AddTail(layer);
    if (m_pRootWorkFlow)
      for (int i = 0; i < m_pRootWorkFlow->GetMixerNum(); ++i) lists[0].AddTail(m_pRootWorkFlow->GetMixer(i));
    return;
  }
  // A global layer has nothing beneath it, and a first entry that is neither a global layer nor
  // class type 1 also leaves lists untouched.
  if (m_listRenderBase.Find(first)) return;
  if (first->GetClassType() == 1) static_cast<CQelMixerBase*>(first)->MakePluginsLayerList(1, path, lists);
}

void CQelRenderEngine::AllHide(int pos) {
  // Show(pos, false) calls OnHide at once for each layer that was visible.
  for (void* item : m_listRenderBase) static_cast<CQelRenderBase*>(item)->Show(pos, false);
  if (m_pRootWorkFlow) m_pRootWorkFlow->AllHide(pos);
}

BYTE CQelRenderEngine::GetActionStatus() {
  BYTE status = 0;
  for (void* item : m_listRenderBase) {
    auto* layer = static_cast<CQelRenderBase*>(item);
    // Only layers visible on pos 0 contribute; the bits are ORed, so a layer returning 2 and
    // another returning 1 give 3.
    if (layer->IsVisible(0)) status |= layer->GetActionStatus();
  }
  if (m_pRootWorkFlow) status |= m_pRootWorkFlow->GetActionStatus();
  return status;
}

void CQelRenderEngine::PropertyLerp(int pos, float factor) {
  QelLerpGroups(m_mapParameter, pos, factor);
  for (void* item : m_listRenderBase) static_cast<CQelRenderBase*>(item)->PropertyLerp(pos, factor);
  if (m_pRootWorkFlow) m_pRootWorkFlow->PropertyLerp(pos, factor);
}

void CQelRenderEngine::StartTransition() {
  // With a transition time the lerp is left to the pending flag; with none, pos 0 jumps straight
  // to the target by lerping with factor 1.
  if (m_fTransitionTime > 0.0f)
    m_bTransitionPending = true;
  else
    PropertyLerp(0, 1.0f);
}

void CQelRenderEngine::RestartOutput() {
  m_bTransitionPending = false;
  if (m_pTransitionEvent) m_pTransitionEvent->Stop();
  // The state's root effect, chosen or a transition's flash or fade, stands as its run left the
  // output: a black out black, any other gone. Only a later change runs one again.
  if (m_pRootEffect) m_pRootEffect->ClearChangeFlag(0);
  if (m_pEffectEvent) m_pEffectEvent->Finish();
  if (m_pTransition) m_pTransition->Reset();
  PropertyLerp(0, 1.0f);
  // Behind any time: the next frame is a beat, and takes the sound and the live input.
  m_fAccentTime = -std::numeric_limits<float>::max();
  m_bAccent = false;
  m_fSoundTime = 1.0f;
  m_fLiveInputTime = m_fLiveInputStep;
  // Marks the output pictures as needing a refresh.
  m_bOutputPicturesStale = true;
}

bool CQelRenderEngine::IsOutputStill() const {
  // Any export output type, pending or running transition keeps the output moving.
  if (m_byOutputType != 0 || m_bTransitionPending || IsTransitioning()) return false;
  if (m_pEffectEvent && m_pEffectEvent->IsAlive()) return false;
  if (m_pRootEffect) {
    // a root effect chosen but not yet started, or the one that starts itself on every accent
    if (m_pRootEffect->IsChange(0)) return false;
    if (m_pRootEffect->GetSelectedIndex(0) == 2 || m_pRootEffect->GetSelectedIndex(1) == 2) return false;
  }
  for (void* item : m_listRenderBase) {
    auto* layer = static_cast<CQelRenderBase*>(item);
    // A layer shown on either pos keeps the output live, since pos 1 can be mixed in.
    if (layer->IsVisible(0) || layer->IsVisible(1)) return false;
  }
  return !m_pRootWorkFlow || !m_pRootWorkFlow->HasVisibleLayer();
}

bool CQelRenderEngine::IsTransitioning() const { return m_pTransitionEvent && m_pTransitionEvent->IsAlive(); }

bool CQelRenderEngine::Serialize(int pos, CArchive& ar) {
  // Only a real load is clamped: pos 3 becomes 1, pos 2 becomes 0. A read-through load keeps its
  // marker so the groups can tell it apart.
  const bool readThrough = ar.IsLoading() && pos == CQelValueBase::kReadThrough;
  if (!readThrough) pos &= 1;
  if (ar.IsStoring()) {
    // The transition type and bar count lead the engine record, ahead of any group.
    ar << m_iTransitionType.load() << m_fTransitionTime.load();
  } else {
    try {
      int type = 0;
      float bars = 0.0f;
      ar >> type >> bars;
      // The two values are read even on a read-through load to move past them, but only applied on
      // a real one.
      if (!readThrough) SetTransitionType(type, bars);
    } catch (CArchiveException&) {
      return false;
    }
  }
  // A record cut short ends the load like a record that does not fit, not the program.
  try {
    if (!QelSerializeGroups(m_mapParameter, pos, ar)) return false;
    for (void* item : m_listRenderBase)
      if (!static_cast<CQelRenderBase*>(item)->Serialize(pos, ar)) return false;
    if (m_pRootWorkFlow && !m_pRootWorkFlow->Serialize(pos, ar)) return false;
  } catch (CArchiveException&) {
    // A storing failure is passed on to the caller; only loads turn an archive error into false.
    if (ar.IsStoring()) throw;
    return false;
  }
  // A successful load into pos 0 starts the transition toward the new values.
  if (ar.IsLoading() && pos == 0) StartTransition();
  return true;
}

HRESULT CQelRenderEngine::ResetWorkFlow(IDirect3DDevice8* device) {
  // With a device every layer is invalidated before any is deleted. A failure returns at once and
  // leaves the list and the work flow in place.
  if (device) {
    for (void* item : m_listRenderBase) {
      const HRESULT hr = static_cast<CQelRenderBase*>(item)->InvalidateDeviceObjects(device);
      if (FAILED(hr)) return hr;
    }
    if (m_pRootWorkFlow) {
      const HRESULT hr = m_pRootWorkFlow->InvalidateDeviceObjects(device);
      if (FAILED(hr)) return hr;
    }
    for (void* item : m_listRenderBase) {
      const HRESULT hr = static_cast<CQelRenderBase*>(item)->DeleteDeviceObjects(device);
      if (FAILED(hr)) return hr;
    }
    if (m_pRootWorkFlow) {
      const HRESULT hr = m_pRootWorkFlow->DeleteDeviceObjects(device);
      if (FAILED(hr)) return hr;
    }
  }
  // RemoveAll drops only the pointers; the layer objects are not deleted here.
  m_listRenderBase.RemoveAll();
  delete m_pRootWorkFlow;
  m_pRootWorkFlow = nullptr;
  return 0;
}

// ---------------------------------------------------------------------------------------------
// Plug-ins

CQelPlugInBase* CQelRenderEngine::QueryRenderPlugIn(const char* name) {
#if QEL_HAS_PLUGIN_MANAGER
  // Mixer queries go through the same lookup, so render and mixer plug-ins share one name space.
  return m_pPlugInManager ? m_pPlugInManager->QueryPlugIn(name) : nullptr;
#else
  (void)name;
  return nullptr;
#endif
}

CQelPlugInBase* CQelRenderEngine::QueryMixerPlugIn(const char* name) { return QueryRenderPlugIn(name); }

CQelPlugInBase* CQelRenderEngine::RegisterRenderPlugIn(const char* dllPath, const char* name) {
#if QEL_HAS_PLUGIN_MANAGER
  // A failed DLL load gives null; a successful load still gives null when the name is not found.
  if (!m_pPlugInManager || FAILED(m_pPlugInManager->LoadPlugIn(dllPath))) return nullptr;
  return QueryRenderPlugIn(name);
#else
  (void)dllPath;
  (void)name;
  return nullptr;
#endif
}

CQelPlugInBase* CQelRenderEngine::RegisterMixerPlugIn(const char* dllPath, const char* name) {
  return RegisterRenderPlugIn(dllPath, name);
}

// ---------------------------------------------------------------------------------------------
// Settings and managers

void CQelRenderEngine::SetScreenSize(int width, int height) {
  // Keeps the arc ball's window size in step with the screen so mouse drags map to it.
  if (m_pArcBall) m_pArcBall->SetWindow(width, height, 1.0f);
}

LRESULT CQelRenderEngine::MsgProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return m_pArcBall ? m_pArcBall->HandleMouseMessages(window, message, wParam, lParam) : 0;
}

void CQelRenderEngine::OnIdle() {
  if (m_pMediaManager) m_pMediaManager->OnIdle();
}

void CQelRenderEngine::SetOutputType(BYTE type, const char* soundTrackPath) {
  m_byOutputType = type;
  if (!m_pSoundCaptureManager) return;
  m_pSoundCaptureManager->SetSoundTrackPath(soundTrackPath);
  // The capture rests while the output is exported: without a sound track the export hears
  // silence, not the last live block over and over.
  if (type == 1 && (!soundTrackPath || !*soundTrackPath)) m_pSoundCaptureManager->ClearSampleBuffer();
}

HRESULT CQelRenderEngine::QueryFont(IDirect3DDevice8* device, const char* face, int height, int weight,
                                    ID3DXFont*& font) {
  // Cleared first; the result is the font manager's, or 0 with a null font when there is none, so
  // callers must check font as well as the HRESULT.
  font = nullptr;
  if (!m_pMediaManager || !m_pMediaManager->m_pFontManager) return 0;
  return m_pMediaManager->m_pFontManager->QueryFont(device, face, height, weight, font);
}

HRESULT CQelRenderEngine::QueryAdvancedFont(IDirect3DDevice8* device, const char* face, int height,
                                            unsigned long textureWidth, unsigned long textureHeight,
                                            CDX8AdvancedFont*& font) {
  font = nullptr;
  if (m_pMediaManager && m_pMediaManager->m_pFontManager)
    m_pMediaManager->m_pFontManager->QueryAdvancedFont(device, face, height, textureWidth, textureHeight, font);
  // Success is judged by the font alone; the manager's own HRESULT is not returned.
  return font ? 0 : E_FAIL;
}

CQelTextureManager* CQelRenderEngine::GetTextureManager() const {
  return m_pMediaManager ? m_pMediaManager->m_pTextureManager : nullptr;
}
CQelMovieManager* CQelRenderEngine::GetMovieManager() const {
  return m_pMediaManager ? m_pMediaManager->m_pMovieManager : nullptr;
}
CQelFlashManager* CQelRenderEngine::GetFlashManager() const {
  return m_pMediaManager ? m_pMediaManager->m_pFlashManager : nullptr;
}
CQel3DModelManager* CQelRenderEngine::Get3DModelManager() const {
  return m_pMediaManager ? m_pMediaManager->m_p3DModelManager : nullptr;
}

float CQelRenderEngine::GetScreenAspect(int pos) const {
  const D3DVIEWPORT8& view = m_ScreenViewport[pos & 1];
  // pos is masked to 0 or 1; a zero height gives 1.0 instead of dividing by zero. Example: 640 by
  // 480 gives 1.333.
  return view.Height ? static_cast<float>(view.Width) / static_cast<float>(view.Height) : 1.0f;
}

int CQelRenderEngine::TextureToCommData(IDirect3DTexture8* texture) {
  // 0 means no texture, and the numbers are 1-based. A first texture gets 1, a second distinct one
  // 2, and the first again gets 1 back. The list only grows until InvalidateDeviceObjects clears
  // it.
  if (!texture) return 0;
  for (std::size_t i = 0; i < m_CommTextures.size(); ++i)
    if (m_CommTextures[i] == texture) return static_cast<int>(i) + 1;
  m_CommTextures.push_back(texture);
  return static_cast<int>(m_CommTextures.size());
}

IDirect3DTexture8* CQelRenderEngine::CommDataToTexture(int data) const {
  // Reverses TextureToCommData; 0, negative or too-large numbers give null.
  if (data <= 0 || static_cast<std::size_t>(data) > m_CommTextures.size()) return nullptr;
  return m_CommTextures[data - 1];
}

HRESULT CQelRenderEngine::RegisterVertexShaderHandle(const char* name, DWORD handle) {
  return m_pShaderManager ? m_pShaderManager->RegisterVertexShaderHandle(name, handle) : E_FAIL;
}

HRESULT CQelRenderEngine::RegisterPixelShaderHandle(const char* name, DWORD handle) {
  return m_pShaderManager ? m_pShaderManager->RegisterPixelShaderHandle(name, handle) : E_FAIL;
}

HRESULT CQelRenderEngine::QueryShaderHandle(const char* name, DWORD* handle) const {
  // Without a shader manager the handle is zeroed and E_FAIL returned, like QelQueryShaderHandle.
  if (m_pShaderManager) return m_pShaderManager->QueryShaderHandle(name, handle);
  if (handle) *handle = 0;
  return E_FAIL;
}

HRESULT CQelRenderEngine::CreateFromResource(IDirect3DDevice8* device, const char* module, DWORD resourceId,
                                             const DWORD* declaration, DWORD usage, bool vertexShader,
                                             DWORD* handle) {
  if (!device || !module) return E_INVALIDARG;
  const win::ResourceData res = win::FindResourceData(module, "RT_SHADER", static_cast<int>(resourceId));
  // Anything under 4 bytes cannot hold a shader token and is refused before the device sees it.
  if (!res || res.size < 4) return E_INVALIDARG;
  // The device reads the blob as DWORDs: give it an aligned, padded copy.
  std::vector<DWORD> blob((res.size + 3) / 4 + 1, 0);
  std::memcpy(blob.data(), res.data, res.size);
  // The declaration and usage are used only for vertex shaders; a pixel shader is built from the
  // blob alone.
  if (vertexShader) return device->CreateVertexShader(declaration, blob.data(), handle, usage);
  return device->CreatePixelShader(blob.data(), handle);
}

HRESULT CQelRenderEngine::CreateEngineShaders(IDirect3DDevice8* device) {
  if (m_pLogger) m_pLogger->WriteMessage(1, "Registering shader information.");
  for (int i = 0; i < 4; ++i) {
    const EngineShader& shader = kEngineShaders[i];
    DWORD handle = 0;
    // A handle already registered under the name is reused, so only missing shaders are built from
    // QelCore.dll.
    if (SUCCEEDED(QueryShaderHandle(shader.name, &handle))) {
      m_dwEngineVS[i] = handle;
      continue;
    }
    const HRESULT hr = CreateFromResource(device, "QelCore.dll", shader.resourceId,
                                          shader.normal ? kNormalDecl : kFlatDecl, 0, true, &handle);
    if (FAILED(hr)) {
      if (m_pLogger) {
        CString text;
        text.Format("Can not use shader[%s]", shader.label);
        // The last shader's failure is logged without the DirectX error line.
        if (i == 3) {
          m_pLogger->WriteMessage(0, text);
        } else {
          CString detail;
          detail.Format("DirectX Error : %x", static_cast<unsigned>(hr));
          m_pLogger->WriteMessage(0, text, detail);
        }
      }
      // The first failure ends the loop, so later shaders are neither built nor registered, and
      // earlier entries of m_dwEngineVS keep their handles.
      return hr;
    }
    m_dwEngineVS[i] = handle;
    RegisterVertexShaderHandle(shader.name, handle);
  }
  return 0;
}

// ---------------------------------------------------------------------------------------------
// Device steps

HRESULT CQelRenderEngine::ConfirmDevice(D3DCAPS8* caps, DWORD behavior, D3DFORMAT backBufferFormat) {
  if (!caps) return E_FAIL;
  // The point-size check applies only to hardware or mixed vertex processing; a
  // software-processing device skips it.
  if ((behavior & (D3DCREATE_HARDWARE_VERTEXPROCESSING | D3DCREATE_MIXED_VERTEXPROCESSING)) &&
      !(caps->MaxPointSize > 1.0f)) {
    if (m_pLogger) m_pLogger->WriteMessage(0, "Reject. MaxPointSize <= 1");
    return E_FAIL;
  }
  const DWORD src = D3DPBLENDCAPS_ONE | D3DPBLENDCAPS_SRCALPHA;
  const DWORD dst = D3DPBLENDCAPS_ONE | D3DPBLENDCAPS_INVSRCALPHA;
  // Every listed blend factor must be present: ONE and SRCALPHA as source, ONE and INVSRCALPHA as
  // destination.
  if ((caps->SrcBlendCaps & src) != src || (caps->DestBlendCaps & dst) != dst) {
    if (m_pLogger) m_pLogger->WriteMessage(0, "Reject. BLENDCAPS");
    return E_FAIL;
  }
  // A device without alpha textures is refused without a log line.
  if (!(caps->TextureCaps & D3DPTEXTURECAPS_ALPHA)) return E_FAIL;
  if (m_pLogger) m_pLogger->WriteMessage(1, "OK. QelRenderEngine::ConfirmDevice");
#if QEL_HAS_PLUGIN_MANAGER
  if (m_pPlugInManager) {
    CString reason;
    const HRESULT hr = m_pPlugInManager->ConfirmDevice(reason, caps, behavior, backBufferFormat);
    // Any non-zero result counts as a rejection, so a plug-in success code other than 0 also
    // refuses the device.
    if (hr != 0) {
      if (m_pLogger) m_pLogger->WriteMessage(0, CString("Reject.") + reason);
      return hr;
    }
  }
#else
  (void)backBufferFormat;
#endif
  // Logged whether or not a plug-in manager took part.
  if (m_pLogger) m_pLogger->WriteMessage(1, "OK. PlugInManager::ConfirmDevice");
  return 0;
}

HRESULT CQelRenderEngine::CaptureCameraInitialization() {
#if QEL_HAS_CAPTURE_CAMERA
  // A missing camera and a failed interface creation end the same way: logged and E_FAIL.
  if (m_pCaptureCamera && SUCCEEDED(m_pCaptureCamera->CreateInterfaces())) return 0;
#endif
  if (m_pLogger) m_pLogger->WriteMessage(0, "not found VIDEO Capture Device.");
  return E_FAIL;
}

bool CQelRenderEngine::HasCaptureSource() const {
#if QEL_HAS_CAPTURE_CAMERA
  return m_pCaptureCamera && m_pCaptureCamera->GetCurrentSourceFilter();
#else
  return false;
#endif
}

void CQelRenderEngine::RunCaptureGraph(bool run) {
#if QEL_HAS_CAPTURE_CAMERA
  // With no source filter both starting and stopping do nothing, and nothing is logged.
  if (!HasCaptureSource()) return;
  m_pCaptureCamera->ChangeMediaControlState(run ? Running : Stopped);
  if (m_pLogger) m_pLogger->WriteMessage(1, run ? "Movie Capture Start" : "Movie Capture Stoped");
#else
  (void)run;
#endif
}

namespace {

int ColourDepth(D3DFORMAT format) {
  // Only the two 8-bit-per-channel formats count as 32; every other format counts as 16.
  return (format == D3DFMT_A8R8G8B8 || format == D3DFMT_X8R8G8B8) ? 32 : 16;
}

}  // namespace

HRESULT CQelRenderEngine::InitDeviceObjects(IDirect3DDevice8* device) {
  if (!device) return E_FAIL;
  if (m_pArcBall) m_pArcBall->SetRadius(1.1f);
  if (m_pCaptureMovieManager) {
    const HRESULT hr = m_pCaptureMovieManager->InitDeviceObjects(device, m_pLogger);
    if (FAILED(hr)) return hr;
  }
  D3DFORMAT probeFormat = D3DFMT_A8R8G8B8;
  IDirect3DTexture8* probe = nullptr;
  // A render target is created only to learn which format the device really gives for A8R8G8B8; if
  // creation fails, A8R8G8B8 is assumed.
  if (SUCCEEDED(device->CreateTexture(m_dwOffscreenSize, m_dwOffscreenSize, 1, D3DUSAGE_RENDERTARGET,
                                      D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &probe))) {
    D3DSURFACE_DESC desc{};
    if (SUCCEEDED(probe->GetLevelDesc(0, &desc))) probeFormat = desc.Format;
    probe->Release();
  }
  if (m_pScreenBackBuffer[0]) {
    D3DSURFACE_DESC back{};
    m_pScreenBackBuffer[0]->GetDesc(&back);
    // A back buffer whose depth differs from the render targets refuses the screen mode; with no
    // back buffer yet the check is skipped.
    if (ColourDepth(back.Format) != ColourDepth(probeFormat)) {
      if (m_pLogger) m_pLogger->WriteMessage(0, "can not accepted ScreenMode");
      return QEL_E_SCREENMODE;
    }
  }
  // The work texture is at least 720 by 480: with the default size of 512 it becomes 720 wide and
  // 512 high.
  const UINT width = m_dwOffscreenSize <= 720 ? 720 : m_dwOffscreenSize;
  const UINT height = m_dwOffscreenSize <= 480 ? 480 : m_dwOffscreenSize;
  ReleaseAndNull(m_pWorkTexture);
  HRESULT hr = device->CreateTexture(width, height, 1, 0, probeFormat, D3DPOOL_MANAGED, &m_pWorkTexture);
  if (FAILED(hr)) return hr;
  m_pWorkTexture->GetLevelDesc(0, &m_WorkTextureDesc);
  // The managed work texture must end up in one of these two formats, whatever the probe chose.
  if (m_WorkTextureDesc.Format != D3DFMT_A8R8G8B8 && m_WorkTextureDesc.Format != D3DFMT_R5G6B5) {
    if (m_pLogger) m_pLogger->WriteMessage(0, "can not accepted TextureFormat( must D3DFMT_A8R8G8B8 or D3DFMT_R5G6B5 )");
    return E_FAIL;
  }
  if (m_pMediaManager && FAILED(hr = m_pMediaManager->InitDeviceObjects(device))) return hr;
  for (void* item : m_listRenderBase)
    if (FAILED(hr = static_cast<CQelRenderBase*>(item)->InitDeviceObjects(device))) return hr;
  if (m_pRootWorkFlow && FAILED(hr = m_pRootWorkFlow->InitDeviceObjects(device))) return hr;
  if (m_pLogger) m_pLogger->WriteMessage(1, "Finished: RenderEngine InitDeviceObjects");
  return 0;
}

void CQelRenderEngine::FreeRenderTextureArrays() {
  // Only the arrays are freed and the cursors reset; the textures in them must already be
  // released.
  for (int pos = 0; pos < 2; ++pos) {
    delete[] m_ppRenderTexture[pos];
    m_ppRenderTexture[pos] = nullptr;
    delete[] m_ppBlurTexture[pos];
    m_ppBlurTexture[pos] = nullptr;
    delete[] m_ppBlurSurface[pos];
    m_ppBlurSurface[pos] = nullptr;
    m_iRenderTextureNext[pos] = 0;
  }
}

void CQelRenderEngine::ReleaseRenderTextures() {
  for (int pos = 0; pos < 2; ++pos) {
    if (m_ppRenderTexture[pos])
      for (int i = 0; i < m_iMaxRenderTargetTextureNum; ++i) ReleaseAndNull(m_ppRenderTexture[pos][i]);
    if (m_ppBlurSurface[pos])
      for (int i = 0; i < m_iMaxRenderTargetTextureNum_ForBlur; ++i) ReleaseAndNull(m_ppBlurSurface[pos][i]);
    if (m_ppBlurTexture[pos])
      for (int i = 0; i < m_iMaxRenderTargetTextureNum_ForBlur; ++i) ReleaseAndNull(m_ppBlurTexture[pos][i]);
    m_iRenderTextureNext[pos] = 0;
    // The offscreen pointers are taken from the pool, so they are only cleared here, never
    // released twice.
    m_pOffscreenTexture[pos][0] = m_pOffscreenTexture[pos][1] = nullptr;
  }
}

HRESULT CQelRenderEngine::AllocateRenderTextures(int count, int blurCount) {
  ReleaseRenderTextures();
  FreeRenderTextureArrays();
  // Negative counts become 0; each array gets one more zeroed slot than its count.
  m_iMaxRenderTargetTextureNum = count < 0 ? 0 : count;
  m_iMaxRenderTargetTextureNum_ForBlur = blurCount < 0 ? 0 : blurCount;
  for (int pos = 0; pos < 2; ++pos) {
    m_ppRenderTexture[pos] = new IDirect3DTexture8*[m_iMaxRenderTargetTextureNum + 1]();
    m_ppBlurTexture[pos] = new IDirect3DTexture8*[m_iMaxRenderTargetTextureNum_ForBlur + 1]();
    m_ppBlurSurface[pos] = new IDirect3DSurface8*[m_iMaxRenderTargetTextureNum_ForBlur + 1]();
    m_iRenderTextureNext[pos] = 0;
  }
  return 0;
}

HRESULT CQelRenderEngine::QueryRenderTexture(int pos, IDirect3DTexture8** texture) {
  pos &= 1;
  if (!texture) return E_FAIL;
  // Hands out the pool in order with no way to return a texture until the next release resets the
  // cursor. Example: with 8 per pos, RestoreDeviceObjects takes two per pos for the offscreen
  // pair, leaving 6 for layers.
  if (!m_ppRenderTexture[pos] || m_iRenderTextureNext[pos] >= m_iMaxRenderTargetTextureNum) {
    if (m_pLogger) m_pLogger->WriteMessage(0, "Not enough Render-Target-Texture");
    *texture = nullptr;
    return E_FAIL;
  }
  *texture = m_ppRenderTexture[pos][m_iRenderTextureNext[pos]++];
  return 0;
}

namespace {

// A render target of exactly that size, or a failure.
HRESULT CreateTarget(IDirect3DDevice8* device, UINT width, UINT height, IDirect3DTexture8** texture) {
  HRESULT hr = device->CreateTexture(width, height, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT,
                                     texture);
  if (FAILED(hr)) return hr;
  D3DSURFACE_DESC desc{};
  // A texture the device created at another size is refused; it stays in the array slot, where
  // ReleaseRenderTextures releases it.
  if (FAILED((*texture)->GetLevelDesc(0, &desc)) || desc.Width != width || desc.Height != height) return E_FAIL;
  return 0;
}

}  // namespace

HRESULT CQelRenderEngine::RestoreDeviceObjects(IDirect3DDevice8* device) {
  if (!device) return E_FAIL;
  CDX8Shader::Initialization(device);
  // Handles from the previous device are cleared before anything can read them.
  for (auto* value : m_pCommValue)
    if (value) value->SetData(0);
  HRESULT hr = 0;
  if (m_pMediaManager && FAILED(hr = m_pMediaManager->RestoreDeviceObjects(device))) return hr;

  delete m_pDynamicVIManager;
  m_pDynamicVIManager = new CDX8DynamicVertexIndexManager;
  m_pDynamicVIManager->SetVertexInfoSize(3);
  m_pDynamicVIManager->RegisterComponentSize(32);
  m_pDynamicVIManager->RegisterComponentSize(20);
  m_pDynamicVIManager->RegisterComponentSize(56);
  m_pDynamicVIManager->VBInitialization(device, 0, 50000);
  m_pDynamicVIManager->IBInitialization(device, 90000);

  // pos 0 renders at the offscreen size and pos 1 at a fixed 64 by 64.
  m_OffscreenViewport[0] = {0, 0, m_dwOffscreenSize, m_dwOffscreenSize, 0.0f, 1.0f};
  m_OffscreenViewport[1] = {0, 0, 64, 64, 0.0f, 1.0f};
  // Rebuilds the arrays at the current counts, releasing any textures left from before.
  AllocateRenderTextures(m_iMaxRenderTargetTextureNum, m_iMaxRenderTargetTextureNum_ForBlur);
  for (int pos = 0; pos < 2; ++pos) {
    const D3DVIEWPORT8& view = m_OffscreenViewport[pos];
    for (int i = 0; i < m_iMaxRenderTargetTextureNum; ++i) {
      hr = CreateTarget(device, view.Width, view.Height, &m_ppRenderTexture[pos][i]);
      if (FAILED(hr)) {
        if (m_pLogger) m_pLogger->WriteMessage(0, "can not create offscreen rendertarget-texture.");
        return E_FAIL;
      }
    }
  }
  for (int pos = 0; pos < 2; ++pos)
    for (auto& texture : m_pOffscreenTexture[pos])
      if (FAILED(hr = QueryRenderTexture(pos, &texture))) return hr;
  for (int pos = 0; pos < 2; ++pos) {
    UINT width = m_OffscreenViewport[pos].Width, height = m_OffscreenViewport[pos].Height;
    // Each blur level halves the size, never below 1. At 512 with 3 levels: 512, 256 and 128; at
    // 64: 64, 32 and 16.
    for (int i = 0; i < m_iMaxRenderTargetTextureNum_ForBlur; ++i, width /= 2, height /= 2) {
      hr = CreateTarget(device, width ? width : 1, height ? height : 1, &m_ppBlurTexture[pos][i]);
      if (FAILED(hr)) {
        if (m_pLogger) m_pLogger->WriteMessage(0, "can not create offscreen rendertarget-texture.");
        return E_FAIL;
      }
      m_ppBlurTexture[pos][i]->GetSurfaceLevel(0, &m_ppBlurSurface[pos][i]);
    }
  }
  // Engine shaders come after the targets and before the layers, so layers can query them by name
  // while restoring.
  if (FAILED(hr = CreateEngineShaders(device))) return hr;

  if (m_pLogger) m_pLogger->WriteMessage(1, "RenderBase RestoreDeviceObjects.");
  const int count = m_listRenderBase.GetCount();
  int index = 0;
  for (void* item : m_listRenderBase) {
    auto* layer = static_cast<CQelRenderBase*>(item);
    ++index;
    CString text;
    if (FAILED(hr = layer->RestoreDeviceObjects(device))) {
      text.Format("Failed restoreDeviceObjects (%s)", layer->GetInstanceID());
      if (m_pLogger) m_pLogger->WriteMessage(0, text);
      return hr;
    }
    text.Format("RestoreDeviceObjects (%d/%d)", index, count);
    if (m_pLogger) m_pLogger->WriteMessage(1, text);
  }
  if (m_pLogger) m_pLogger->WriteMessage(1, "RootWorkFlow RestoreDeviceObjects.");
  if (m_pRootWorkFlow && FAILED(hr = m_pRootWorkFlow->RestoreDeviceObjects(device))) return hr;
  // The capture graph is restarted only once every layer and the work flow have restored.
  RunCaptureGraph(true);
  if (m_pTransition) m_pTransition->RestoreDeviceObjects(device);

  device->SetRenderState(D3DRS_DITHERENABLE, FALSE);
  // A restore always returns to output type 0, so an export in progress must set its type again.
  m_byOutputType = 0;
  m_iCurrentOffscreen = 0;
  // Each pos publishes its first offscreen texture as the final mix, numbered through
  // TextureToCommData.
  m_pCommValue[kFinalMixerOut]->SetData(0, TextureToCommData(m_pOffscreenTexture[0][0]));
  m_pCommValue[kFinalMixerOut]->SetData(1, TextureToCommData(m_pOffscreenTexture[1][0]));
  device->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_LINEAR);
  device->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_LINEAR);
  device->SetTextureStageState(0, D3DTSS_MIPFILTER, D3DTEXF_LINEAR);
  // Once, at start-up, with the engine's values in place (the final mix some layers read): after
  // a lost device the programs are made anew when first drawn, as a warm-up at every recovery
  // would rebuild them all each time and lengthen the recovery.
  if (m_bLayerWarmUp && !m_bLayersWarmed) m_bLayersWarmed = WarmUpLayerClasses(device) > 0;
  if (m_pLogger) m_pLogger->WriteMessage(1, "Finished: RenderEngine RestoreDeviceObjects");
  return 0;
}

HRESULT CQelRenderEngine::InvalidateDeviceObjects(IDirect3DDevice8* device) {
  // The transition and the texture pool go first; the sound capture is stopped before layers drop
  // their objects.
  if (m_pTransition) m_pTransition->InvalidateDeviceObjects(device);
  ReleaseRenderTextures();
  RunCaptureGraph(false);
  if (m_pLogger) m_pLogger->WriteMessage(1, "Sound Capture Stopping");
  if (m_pSoundCaptureManager) m_pSoundCaptureManager->CaptureStop();
  if (m_pLogger) m_pLogger->WriteMessage(1, "Sound Capture Stoped");
  HRESULT hr = 0;
  for (void* item : m_listRenderBase)
    if (FAILED(hr = static_cast<CQelRenderBase*>(item)->InvalidateDeviceObjects(device))) return hr;
  // A failing layer or work flow returns before the media, shaders, vertex manager and texture
  // numbers are reset.
  if (m_pRootWorkFlow && FAILED(hr = m_pRootWorkFlow->InvalidateDeviceObjects(device))) return hr;
  if (m_pMediaManager && FAILED(hr = m_pMediaManager->InvalidateDeviceObjects(device))) return hr;
  if (m_pShaderManager && FAILED(hr = m_pShaderManager->InvalidateDeviceObjects(device))) return hr;
  // Clearing the engine handles makes CreateEngineShaders look them up or build them again on
  // restore.
  std::memset(m_dwEngineVS, 0, sizeof(m_dwEngineVS));
  delete m_pDynamicVIManager;
  m_pDynamicVIManager = nullptr;
  // the handles name textures that are gone or will be handed out again
  for (auto* value : m_pCommValue)
    if (value) value->SetData(0);
  m_CommTextures.clear();
  return 0;
}

HRESULT CQelRenderEngine::DeleteDeviceObjects(IDirect3DDevice8* device) {
  HRESULT hr = 0;
  // The capture movie manager is torn down first; the work texture is released last, after every
  // layer and the media.
  if (m_pCaptureMovieManager && FAILED(hr = m_pCaptureMovieManager->DeleteDeviceObjects(device))) return hr;
  for (void* item : m_listRenderBase)
    if (FAILED(hr = static_cast<CQelRenderBase*>(item)->DeleteDeviceObjects(device))) return hr;
  if (m_pRootWorkFlow && FAILED(hr = m_pRootWorkFlow->DeleteDeviceObjects(device))) return hr;
  if (m_pMediaManager && FAILED(hr = m_pMediaManager->DeleteDeviceObjects(device))) return hr;
  ReleaseAndNull(m_pWorkTexture);
  return 0;
}

IDirect3DSurface8* CQelRenderEngine::GetZBuffer(int pos) const {
  // Only pos 0 in multisample mode uses the second z-buffer; pos 1 always uses the first.
  return (pos == 0 && m_bMultiSampleMode) ? m_pScreenZBuffer[1] : m_pScreenZBuffer[0];
}
