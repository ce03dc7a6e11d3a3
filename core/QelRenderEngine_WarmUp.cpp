// The first drawn frame of a layer class makes the device's programs for its states and the
// rasterizer's variants for its targets: tens of milliseconds, which would fall mid-show the
// first time the operator shows the layer. Restoring the device objects is out of the show, so
// each layer class draws there once, through a spare instance of its own that never joins the
// tree, into a spare target of the engine's offscreen size and formats. The tree's layers are
// not touched at all: their values, effects and resources stay exactly as they were.
#include <cstring>
#include <vector>

#include "DX8DynamicVertexIndexManager.h"
#include "DX8Shader.h"
#include "QelMixerBase.h"
#include "QelRenderBase.h"
#include "QelRenderEngine.h"
#include "QelWorkFlow.h"
#include "win/crt.h"

#if __has_include("QelPlugInManager.h")
#include "QelPlugInManager.h"
#define QEL_HAS_PLUGIN_MANAGER 1
#else
#define QEL_HAS_PLUGIN_MANAGER 0
#endif

namespace {

template <typename T>
void ReleaseAndNull(T*& object) {
  if (object) object->Release();
  object = nullptr;
}

struct LayerInTree {
  CQelRenderBase* layer;
  CQelMixerBase* mixer;  // null for the engine's own layers
};

void CollectLayers(CQelMixerBase* mixer, std::vector<LayerInTree>& out) {
  if (!mixer) return;
  for (int i = 0; i < mixer->GetRenderBaseNum(); ++i) out.push_back({mixer->GetRenderBase(i), mixer});
  for (int i = 0; i < mixer->GetChildMixerNum(); ++i) CollectLayers(mixer->GetChildMixer(i), out);
}

// What the spare draws go to, and what is put back after them: the device's states, target and
// depth surface, and the process-wide random sequence (layers' constructors seed it and their
// draws take from it; the tree's layers rely on where it stands).
class WarmUpScope {
 public:
  WarmUpScope(IDirect3DDevice8* device, UINT size, IDirect3DSurface8* depthLike) : m_pDevice(device) {
    m_uRandState = win::randstate();
    device->GetRenderTarget(&m_pOldTarget);
    device->GetDepthStencilSurface(&m_pOldDepth);
    device->CreateStateBlock(D3DSBT_ALL, &m_dwStates);
    if (FAILED(device->CreateTexture(size, size, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT,
                                     &m_pTarget)) ||
        FAILED(m_pTarget->GetSurfaceLevel(0, &m_pSurface)))
      return;
    // the same depth format as the offscreen targets get, so the same rasterizer variants
    if (depthLike) {
      D3DSURFACE_DESC desc{};
      if (FAILED(depthLike->GetDesc(&desc)) ||
          FAILED(device->CreateDepthStencilSurface(size, size, desc.Format, D3DMULTISAMPLE_NONE, &m_pDepth)))
        return;
    }
    m_bReady = true;
  }
  ~WarmUpScope() {
    PutBackDevice();
    ReleaseAndNull(m_pSurface);
    ReleaseAndNull(m_pTarget);
    ReleaseAndNull(m_pDepth);
    ReleaseAndNull(m_pOldTarget);
    ReleaseAndNull(m_pOldDepth);
    if (m_dwStates) m_pDevice->DeleteStateBlock(m_dwStates);
    win::srand(m_uRandState);
  }
  WarmUpScope(const WarmUpScope&) = delete;
  WarmUpScope& operator=(const WarmUpScope&) = delete;

  bool Ready() const { return m_bReady; }
  IDirect3DSurface8* Surface() const { return m_pSurface; }
  IDirect3DSurface8* Depth() const { return m_pDepth; }

  // The states, textures, streams and target as they were, so that nothing of a spare layer
  // stays bound (its resources go with it) and the tree's first frame starts where it would have.
  void PutBackDevice() {
    if (m_dwStates) m_pDevice->ApplyStateBlock(m_dwStates);
    m_pDevice->SetRenderTarget(m_pOldTarget, m_pOldDepth);
  }

 private:
  IDirect3DDevice8* m_pDevice;
  unsigned int m_uRandState = 0;
  DWORD m_dwStates = 0;
  IDirect3DSurface8* m_pOldTarget = nullptr;
  IDirect3DSurface8* m_pOldDepth = nullptr;
  IDirect3DTexture8* m_pTarget = nullptr;
  IDirect3DSurface8* m_pSurface = nullptr;
  IDirect3DSurface8* m_pDepth = nullptr;
  bool m_bReady = false;
};

}  // namespace

int CQelRenderEngine::WarmUpLayerClasses(IDirect3DDevice8* device) {
#if QEL_HAS_PLUGIN_MANAGER
  std::vector<LayerInTree> layers;
  if (m_pRootWorkFlow)
    for (int i = 0; i < m_pRootWorkFlow->GetMixerNum(); ++i) CollectLayers(m_pRootWorkFlow->GetMixer(i), layers);
  for (void* item : m_listRenderBase) layers.push_back({static_cast<CQelRenderBase*>(item), nullptr});
  // one spare per plug-in: its programs and variants serve every instance of the class
  std::vector<LayerInTree> classes;
  for (const LayerInTree& entry : layers) {
    if (!entry.layer || !entry.layer->GetOwnerRenderPlugInBase()) continue;
    bool seen = false;
    for (const LayerInTree& c : classes)
      seen = seen || c.layer->GetOwnerRenderPlugInBase() == entry.layer->GetOwnerRenderPlugInBase();
    if (!seen) classes.push_back(entry);
  }
  if (classes.empty()) return 0;

  const D3DVIEWPORT8 view = m_OffscreenViewport[0];
  WarmUpScope scope(device, view.Width, m_pScreenZBuffer[0]);
  if (!scope.Ready()) return 0;  // no warm-up: each layer makes its things when first shown, as ever
  int warmed = 0;
  for (const LayerInTree& entry : classes) {
    CQelRenderPlugInBase* plugIn = entry.layer->GetOwnerRenderPlugInBase();
    CQelRenderBase* spare = plugIn->NewInstance();
    if (!spare) continue;
    spare->SetInstanceID(entry.layer->GetInstanceID());
    spare->SetDisplayNo(entry.layer->GetDisplayNo());
    spare->SetRenderEngine(this);
    spare->SetProperty(entry.mixer);
    const bool initialised = SUCCEEDED(spare->InitDeviceObjects(device));
    if (initialised && SUCCEEDED(spare->RestoreDeviceObjects(device))) {
      spare->Show(0, true);
      // twice: a layer's first frame often sets its figure up, the next draws it as it runs
      bool drew = true;
      for (int frame = 0; frame < 2 && drew; ++frame) {
        if (m_pDynamicVIManager) m_pDynamicVIManager->FrameMove();
        device->SetRenderTarget(scope.Surface(), scope.Depth());
        device->SetViewport(&view);
        device->Clear(0, nullptr, D3DCLEAR_TARGET | (scope.Depth() ? D3DCLEAR_ZBUFFER : 0), 0x00000000, 1.0f, 0);
        if (FAILED(device->BeginScene())) {
          drew = false;
          break;
        }
        CDX8Shader::SetSHADER_CV_WORLDVIEWPROJ(device);
        spare->PreRenderShow(0);
        drew = SUCCEEDED(spare->Render(0, device, entry.mixer, 0.025f * static_cast<float>(frame + 1), 0.025f));
        device->EndScene();
      }
      if (drew) ++warmed;
      scope.PutBackDevice();  // unbinds whatever of the spare is still set
      spare->Show(0, false);
    }
    if (initialised) spare->InvalidateDeviceObjects(device);
    spare->DeleteDeviceObjects(device);
    plugIn->FreeInstance(spare);
  }
  // the tree's next lock starts a fresh frame of the dynamic buffers
  if (m_pDynamicVIManager) m_pDynamicVIManager->FrameMove();
  return warmed;
#else
  (void)device;
  return 0;
#endif
}
