// The first drawn frame of a layer class makes the device's programs for its states and the
// rasterizer's variants for its targets: tens of milliseconds, which would fall mid-show the
// first time the operator shows the layer. Restoring the device objects is out of the show, so
// each layer class draws there once, through a spare instance of its own that never joins the
// tree, into a spare target of the engine's offscreen size and formats, as the device stands
// after the restore and after what each other class leaves behind; the engine's final pass is
// warmed after each of them too, into a spare of the output's size and format. The tree's
// layers are not touched at all: their values, effects and resources stay exactly as they were.
#include <cstring>
#include <vector>

#include "DX8DynamicVertexIndexManager.h"
#include "DX8Shader.h"
#include "QelCaptureMovieManager.h"
#include "QelMixerBase.h"
#include "QelRenderBase.h"
#include "QelRenderEngine.h"
#include "QelWorkFlow.h"
#include "Qel_PlugInCommValue.h"
#include "win/crt.h"

#if __has_include("QelPlugInManager.h")
#include "QelPlugInManager.h"
#define QEL_HAS_PLUGIN_MANAGER 1
#else
#define QEL_HAS_PLUGIN_MANAGER 0
#endif

namespace {

struct LayerInTree {
  CQelRenderBase* layer;
  CQelMixerBase* mixer;  // null for the engine's own layers
};

void CollectLayers(CQelMixerBase* mixer, std::vector<LayerInTree>& out) {
  if (!mixer) return;
  for (int i = 0; i < mixer->GetRenderBaseNum(); ++i) out.push_back({mixer->GetRenderBase(i), mixer});
  for (int i = 0; i < mixer->GetChildMixerNum(); ++i) CollectLayers(mixer->GetChildMixer(i), out);
}

// A layer made for the warm-up alone, from the plug-in that made a layer of the tree.
struct Spare {
  CQelRenderPlugInBase* plugIn;
  CQelRenderBase* layer;
  CQelMixerBase* mixer;
  bool initialised = false;
  bool restored = false;
  bool drawn = false;
};

// Texture-stage states a draw may leave behind: the device's programs differ by them, and a
// layer or pass that does not set one draws with what the last draw left. Kind 0 is the first
// stage's alpha operation and arguments, which layers often leave to chance; kind 1 adds its
// colour operation and arguments, its result and whether the second stage is on, which the
// engine's final pass leaves to whatever drew before.
struct StageStates {
  static constexpr DWORD kStage[] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
  static constexpr D3DTEXTURESTAGESTATETYPE kType[] = {D3DTSS_ALPHAOP,   D3DTSS_ALPHAARG0, D3DTSS_ALPHAARG1, D3DTSS_ALPHAARG2,
                                    D3DTSS_COLOROP,   D3DTSS_COLORARG0, D3DTSS_COLORARG1, D3DTSS_COLORARG2,
                                    D3DTSS_RESULTARG, D3DTSS_COLOROP};
  static constexpr int kCount[2] = {4, 10};

  int count = 0;
  DWORD value[10] = {};

  static StageStates Of(IDirect3DDevice8* device, int kind) {
    StageStates a;
    a.count = kCount[kind];
    for (int i = 0; i < a.count; ++i) device->GetTextureStageState(kStage[i], kType[i], &a.value[i]);
    return a;
  }
  void Set(IDirect3DDevice8* device) const {
    for (int i = 0; i < count; ++i) device->SetTextureStageState(kStage[i], kType[i], value[i]);
  }
  bool operator==(const StageStates&) const = default;
  // Adds these to the list unless it holds them already.
  void AddTo(std::vector<StageStates>& list) const {
    for (const StageStates& known : list)
      if (known == *this) return;
    list.push_back(*this);
  }
};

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
  // A spare of the output's size and formats too, for the engine's final pass: the rasterizer
  // makes its variants by target format. Without it the final pass warms on the offscreen spare.
  void MakeOutput(IDirect3DSurface8* backBuffer, IDirect3DSurface8* depthLike) {
    D3DSURFACE_DESC desc{};
    if (!backBuffer || FAILED(backBuffer->GetDesc(&desc)) ||
        FAILED(m_pDevice->CreateRenderTarget(desc.Width, desc.Height, desc.Format, D3DMULTISAMPLE_NONE, FALSE,
                                             &m_pOutput)))
      return;
    D3DSURFACE_DESC depthDesc{};
    if (depthLike && SUCCEEDED(depthLike->GetDesc(&depthDesc)))
      m_pDevice->CreateDepthStencilSurface(desc.Width, desc.Height, depthDesc.Format, D3DMULTISAMPLE_NONE,
                                           &m_pOutputDepth);
  }
  // The output spare and its depth, or the offscreen ones.
  IDirect3DSurface8* Output() const { return m_pOutput ? m_pOutput : m_pSurface; }
  IDirect3DSurface8* OutputDepth() const { return m_pOutput ? m_pOutputDepth : m_pDepth; }
  ~WarmUpScope() {
    PutBackDevice();
    SafeRelease(m_pSurface);
    SafeRelease(m_pTarget);
    SafeRelease(m_pDepth);
    SafeRelease(m_pOutput);
    SafeRelease(m_pOutputDepth);
    SafeRelease(m_pOldTarget);
    SafeRelease(m_pOldDepth);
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
  IDirect3DSurface8* m_pOutput = nullptr;
  IDirect3DSurface8* m_pOutputDepth = nullptr;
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
  auto draw = [&](const Spare& spare, float time) {
    if (m_pDynamicVIManager) m_pDynamicVIManager->FrameMove();
    device->SetRenderTarget(scope.Surface(), scope.Depth());
    device->SetViewport(&view);
    device->Clear(0, nullptr, D3DCLEAR_TARGET | (scope.Depth() ? D3DCLEAR_ZBUFFER : 0), 0x00000000, 1.0f, 0);
    if (FAILED(device->BeginScene())) return false;
    CDX8Shader::SetSHADER_CV_WORLDVIEWPROJ(device);
    spare.layer->PreRenderShow(0);
    const bool drew = SUCCEEDED(spare.layer->Render(0, device, spare.mixer, time, 0.025f));
    device->EndScene();
    return drew;
  };

  // The live input as the first frame will hold it: layers bind its picture, and a program
  // with a texture differs from one without. Put back afterwards.
  int liveData[2][2] = {};
  const bool live = m_pCaptureMovieManager && m_pCaptureMovieManager->IsExistsTextureBuffer();
  for (int v = 0; live && v < 2; ++v) {  // "NOWTIMETEXTURE", "PREVTIMETEXTURE"
    for (int pos = 0; pos < 2; ++pos) liveData[v][pos] = m_pCommValue[v]->GetData(pos);
    m_pCommValue[v]->SetData(TextureToCommData(m_pCaptureMovieManager->GetCurrentTexture(0)));
  }

  // Each class draws twice as the device stands after the restore (a layer's first frame often
  // sets its figure up, the next draws it as it runs); what it leaves on the first stage is
  // kept, since a layer or pass that does not set a state takes it from whatever drew before.
  std::vector<Spare> spares;
  std::vector<StageStates> leftovers, passLeftovers;
  for (const LayerInTree& entry : classes) {
    Spare spare{entry.layer->GetOwnerRenderPlugInBase(), nullptr, entry.mixer};
    spare.layer = spare.plugIn->NewInstance();
    if (!spare.layer) continue;
    spare.layer->SetInstanceID(entry.layer->GetInstanceID());
    spare.layer->SetDisplayNo(entry.layer->GetDisplayNo());
    spare.layer->SetRenderEngine(this);
    spare.layer->SetProperty(entry.mixer);
    spare.initialised = SUCCEEDED(spare.layer->InitDeviceObjects(device));
    spare.restored = spare.initialised && SUCCEEDED(spare.layer->RestoreDeviceObjects(device));
    spares.push_back(spare);
    if (!spare.restored) continue;
    spare.layer->Show(0, true);
    spares.back().drawn = draw(spare, 0.025f) && draw(spare, 0.05f);
    StageStates::Of(device, 0).AddTo(leftovers);
    StageStates::Of(device, 1).AddTo(passLeftovers);
    scope.PutBackDevice();  // unbinds whatever of the spare is still set
  }
  // then once more after each of the others' leftovers
  const StageStates restored = StageStates::Of(device, 0);
  for (const StageStates& left : leftovers) {
    if (left == restored) continue;
    for (const Spare& spare : spares) {
      if (!spare.drawn) continue;
      left.Set(device);
      draw(spare, 0.075f);
      scope.PutBackDevice();
    }
  }
  // and the engine's final pass, which follows every layer's draws, after each of them
  scope.MakeOutput(m_pScreenBackBuffer[0], GetZBuffer(0));
  for (const StageStates& left : passLeftovers) {
    left.Set(device);
    device->SetRenderTarget(scope.Output(), scope.OutputDepth());
    device->SetViewport(scope.Output() == scope.Surface() ? &view : &m_ScreenViewport[0]);
    FinalPass(device, m_pOffscreenTexture[0][0]);  // read only: the picture goes to the spare target
    scope.PutBackDevice();
  }

  int warmed = 0;
  for (const Spare& spare : spares) {
    warmed += spare.drawn;
    if (spare.restored) spare.layer->Show(0, false);
    if (spare.initialised) spare.layer->InvalidateDeviceObjects(device);
    spare.layer->DeleteDeviceObjects(device);
    spare.plugIn->FreeInstance(spare.layer);
  }
  for (int v = 0; live && v < 2; ++v)
    for (int pos = 0; pos < 2; ++pos) m_pCommValue[v]->SetData(pos, liveData[v][pos]);
  // the tree's next lock starts a fresh frame of the dynamic buffers
  if (m_pDynamicVIManager) m_pDynamicVIManager->FrameMove();
  return warmed;
#else
  (void)device;
  return 0;
#endif
}
