// The one engine object of the application: owns the logger, the managers, the engine
// parameters, the layer tree containers, the render-target pools and the shared vertex shaders,
// and composes each pos (0 output, 1 preview) once per frame. It never deletes a mixer or a
// render layer: the plug-in manager creates and frees them.
#pragma once

#include <algorithm>
#include <atomic>
#include <vector>

#include "QelALTShortCutBaseManager.h"
#include "d3d8/d3d8.h"
#include "mfc/carchive.h"
#include "mfc/cptrlist.h"
#include "mfc/cstring.h"
#include "win/gdi/gdi.h"
#include "win/types.h"

class CQelLogger;
class IQelChangeGuard;
class CQelSoundCaptureManager;
class CQelWorkFlow;
class CQelRenderBase;
class CQelMixerBase;
class CQelPlugInManager;
class CQelPlugInBase;
class CQelCaptureMovieManager;
class CQelMediaManager;
class CQelTextureManager;
class CQelMovieManager;
class CQelFlashManager;
class CQel3DModelManager;
class CDShowCaptureCamera;
class CQelEventManager;
class CQelEvent;
class CDX8DynamicVertexIndexManager;
class CQelShaderManager;
class CQelEnvelopManager;
class CQelTransition;
class CDX8ArcBall;
class CDX8AdvancedFont;
struct ID3DXFont;
class CQel_EnumValue;
class CQel_PlugInCommValue;
struct CQelTileWriter;

// Returned by InitDeviceObjects when the back buffer and the render targets differ in depth.
constexpr HRESULT QEL_E_SCREENMODE = static_cast<HRESULT>(0x82000004);

class CQelRenderEngine : public CQelALTShortCutBaseManager {
  friend class CQelTransition;

 public:
  static constexpr int kSoundSpectrumCount = 512;
  static constexpr int kSoundSampleCount = 1024;
  static int m_iMaxRenderTargetTextureNum;
  static int m_iMaxRenderTargetTextureNum_ForBlur;

  // The log goes to applicationFolder/velmora.log; logLevel "TRC" also logs traces.
  CQelRenderEngine(const char* applicationFolder, const char* logLevel);
  ~CQelRenderEngine() override;

  HRESULT Initilization(HWND mainWindow);

  // ---- device steps
  HRESULT ConfirmDevice(D3DCAPS8* caps, DWORD behavior, D3DFORMAT backBufferFormat);
  HRESULT InitDeviceObjects(IDirect3DDevice8* device);
  HRESULT RestoreDeviceObjects(IDirect3DDevice8* device);
  HRESULT InvalidateDeviceObjects(IDirect3DDevice8* device);
  HRESULT DeleteDeviceObjects(IDirect3DDevice8* device);
  HRESULT CaptureCameraInitialization();

  // ---- frame steps (render thread)
  HRESULT FrameMove(int pos, IDirect3DDevice8* device, float time, float elapsed);
  HRESULT Render(int pos, IDirect3DDevice8* device, float time, float elapsed);
  // The sound step of the pos-0 frame: once more than 1/24 s has gathered, the level, spectrum
  // and samples are refreshed for this time.
  HRESULT FrameMoveSound(float time, float elapsed);

  // ---- layer tree
  HRESULT LoadFlowFile(IDirect3DDevice8* device, const char* path);
  CQelWorkFlow* NewWorkFlow();
  CQelWorkFlow* GetRootWorkFlow() const { return m_pRootWorkFlow; }
  CQelRenderBase* RegisterRenderBase(CQelRenderBase* layer);
  int GetRenderBaseNum() const { return m_listRenderBase.GetCount(); }
  CQelRenderBase* GetRenderBase(int index) const;
  CQelRenderBase* QueryRender(const char* name) const;
  CQelMixerBase* QueryMixer(const char* name) const;
  CQelPlugInBase* QueryRenderPlugIn(const char* name);
  CQelPlugInBase* QueryMixerPlugIn(const char* name);
  CQelPlugInBase* RegisterRenderPlugIn(const char* dllPath, const char* name);
  CQelPlugInBase* RegisterMixerPlugIn(const char* dllPath, const char* name);
  CQel_PlugInCommValue* QueryPlugInCommunication(const char* name) const;
  void MakePluginsLayerList(CQelALTShortCutBaseManager** path, CPtrList* lists);
  void AllHide(int pos);
  BYTE GetActionStatus();
  void PropertyLerp(int pos, float factor);
  // The engine state record of pos; loading into pos 0 starts the transition. Loading with pos
  // CQelValueBase::kReadThrough only reads the record: true when it would load whole.
  bool Serialize(int pos, CArchive& ar);
  const char* getIdentifyGUID() const { return m_strIdentifyGUID; }

  // ---- settings
  void SetScreenSize(int width, int height);
  LRESULT MsgProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  void OnIdle();
  // The media manager's font caches: equal descriptions share one font.
  HRESULT QueryFont(IDirect3DDevice8* device, const char* face, int height, int weight, ID3DXFont*& font);
  // E_FAIL when no font results.
  HRESULT QueryAdvancedFont(IDirect3DDevice8* device, const char* face, int height, unsigned long textureWidth,
                            unsigned long textureHeight, CDX8AdvancedFont*& font);
  void SetBPM(int bpm) { m_iBPM = bpm; }
  int GetBPM() const { return m_iBPM; }
  void SetAccentTime(float time) { m_fAccentTime = time; }
  bool IsAccent() const { return m_bAccent; }
  void SetMultiSampleMode(bool on) { m_bMultiSampleMode = on; }
  bool IsMultiSampleMode() const { return m_bMultiSampleMode; }
  // The longest transition taken, in bars: far beyond the control panel's 4, short of a time
  // that would hold the output in a transition for the rest of the show.
  static constexpr float kMaxTransitionBars = 64.0f;
  // Times come from scene and take files too: a time that is not a number, or below 0, means
  // none, and one beyond the longest is cut to it.
  void SetTransitionType(int type, float bars) {
    m_iTransitionType = type;
    m_fTransitionTime = bars > 0.0f ? std::min(bars, kMaxTransitionBars) : 0.0f;
  }
  void GetTransitionInformation(int& type, float& bars) const {
    type = m_iTransitionType.load();
    bars = m_fTransitionTime.load();
  }
  void StartTransition();
  bool IsTransitioning() const;
  // The output starts afresh on the state the engine holds, as at the first frame of a show: a
  // transition asked for or running ends with its values at their targets, the root effect (the
  // flash or fade a transition selects among them) stands at the end of its run, the transitions'
  // turn of variants starts over, and the beat, the sound and the live input
  // are taken from the next frame on whatever time it has, and the output's pictures that layers
  // read back (the final mix, the mixers' targets, the live-input ring) are black again, as the
  // program's first frame finds them. A movie export starts here, so that its frames follow from
  // the take alone, never from what the output showed or played before.
  void RestartOutput();
  // True when a frame drawn now is the black picture the last one was: no layer shown on
  // either pos, no transition pending or running, no root effect that moves, live output. A
  // mixer with no shown layer draws nothing, and a root effect over black is black once its
  // run has ended. Whatever changes a value is not covered: see CQelValueBase::GetChangeCount.
  bool IsOutputStill() const;
  // 0 live, 1 movie export, 2 thumbnail grab. The path (null for none) is the WAVE sound track
  // that sound is taken from during export.
  void SetOutputType(BYTE type, const char* soundTrackPath);
  BYTE GetOutputType() const { return m_byOutputType; }
  void SetCustomArcBall(CDX8ArcBall* arcBall) { m_pArcBall = arcBall; }
  CDX8ArcBall* GetArcBall() const { return m_pArcBall; }

  // ---- managers
  CQelLogger* GetLogger() const { return m_pLogger; }
  CQelSoundCaptureManager* GetSoundCaptureManager() const { return m_pSoundCaptureManager; }
  CQelCaptureMovieManager* GetCaptureMovieManager() const { return m_pCaptureMovieManager; }
  CQelMediaManager* GetMediaManager() const { return m_pMediaManager; }
  CQelTextureManager* GetTextureManager() const;
  CQelMovieManager* GetMovieManager() const;
  CQelFlashManager* GetFlashManager() const;
  CQel3DModelManager* Get3DModelManager() const;
  CDShowCaptureCamera* GetCaptureCameraManager() const { return m_pCaptureCamera; }
  CQelEventManager* GetEventManager() const { return m_pEventManager; }
  CDX8DynamicVertexIndexManager* GetDynamicVIManager() const { return m_pDynamicVIManager; }
  CQelShaderManager* GetShaderManager() const { return m_pShaderManager; }
  CQelPlugInManager* GetPlugInManager() const { return m_pPlugInManager; }
  CQelTransition* GetTransition() const { return m_pTransition; }

  // ---- shader registry
  HRESULT RegisterVertexShaderHandle(const char* name, DWORD handle);
  HRESULT RegisterPixelShaderHandle(const char* name, DWORD handle);
  HRESULT QueryShaderHandle(const char* name, DWORD* handle) const;
  // Creates a shader from an "RT_SHADER" resource of an already loaded library.
  static HRESULT CreateFromResource(IDirect3DDevice8* device, const char* module, DWORD resourceId,
                                    const DWORD* declaration, DWORD usage, bool vertexShader, DWORD* handle);
  DWORD GetCommon_FlatBillboardVS() const { return m_dwEngineVS[0]; }
  DWORD GetEngineVertexShader(int index) const { return m_dwEngineVS[index & 3]; }

  // ---- surfaces and pools
  HRESULT QueryRenderTexture(int pos, IDirect3DTexture8** texture);
  void SetOffscreenSize(DWORD size) { m_dwOffscreenSize = size; }
  DWORD GetOffscreenSize() const { return m_dwOffscreenSize; }
  void SetScreenBackBuffer(int pos, IDirect3DSurface8* surface) { m_pScreenBackBuffer[pos & 1] = surface; }
  IDirect3DSurface8* GetScreenBackbuffer(int pos) const { return m_pScreenBackBuffer[pos & 1]; }
  void SetScreenZBuffer(int index, IDirect3DSurface8* surface) { m_pScreenZBuffer[index & 1] = surface; }
  IDirect3DSurface8* GetScreenZBuffer(int index) const { return m_pScreenZBuffer[index & 1]; }
  void SetScreenViewport(int pos, const D3DVIEWPORT8& view) { m_ScreenViewport[pos & 1] = view; }
  const D3DVIEWPORT8& GetScreenViewport(int pos) const { return m_ScreenViewport[pos & 1]; }
  float GetScreenAspect(int pos) const;
  const D3DVIEWPORT8& GetOffscreenViewport(int pos) const { return m_OffscreenViewport[pos & 1]; }
  IDirect3DTexture8** GetRenderBlurTexture(int pos) const { return m_ppBlurTexture[pos & 1]; }
  IDirect3DSurface8** GetRenderBlurSurface(int pos) const { return m_ppBlurSurface[pos & 1]; }
  IDirect3DTexture8* GetCanLockWorkTexture() const { return m_pWorkTexture; }
  const D3DSURFACE_DESC& GetCanLockWorkTextureDesc() const { return m_WorkTextureDesc; }
  IDirect3DTexture8* GetOffscreenTexture(int pos, int index) const { return m_pOffscreenTexture[pos & 1][index & 1]; }
  int GetCurrentOffscreenIndex() const { return m_iCurrentOffscreen; }

  // The engine's communication values carry textures as small handles: an int cannot hold a
  // pointer here. 0 is no texture.
  int TextureToCommData(IDirect3DTexture8* texture);
  IDirect3DTexture8* CommDataToTexture(int data) const;

  // ---- sound values
  // True in a frame that refreshed the sound values.
  bool IsStoredLatestSoundInformation() const { return m_fSoundTime == 0.0f; }
  WORD GetSoundCurrentLevel() const { return m_wSoundLevel; }
  float* GetSoundFFTLevel() { return m_fSoundFFT; }
  short* GetSoundLevelBuffer() { return m_sSoundBuffer; }

  // ---- image utilities
  static HRESULT CopyTexture(IDirect3DDevice8* device, IDirect3DTexture8* source, IDirect3DTexture8* destination);
  static void CopyDIB32_to_A8R8G8B8(BYTE* dest, int pitch, const BYTE* dib, int width, int height);
  static void CopyDIB32_to_R5G6B5(BYTE* dest, int pitch, const BYTE* dib, int width, int height);
  static void CopyDIB32_to_A1R5G5B5(BYTE* dest, int pitch, const BYTE* dib, int width, int height);
  static void CopyA8R8G8B8_to_DIB16or24(const BYTE* source, int pitch, BYTE* dib, int width, int height, int bits);
  static void CopyR5G6B5_to_DIB16or24(const BYTE* source, int pitch, BYTE* dib, int width, int height, int bits);
  static void CONV_HsvToRgb(int hue, int saturation, int value, int& red, int& green, int& blue);
  // dib must hold the row size (see the converters) times height bytes.
  HRESULT LockedTextureGrab(int width, int height, int bits, BITMAPINFOHEADER* header, BYTE* dib);
  HRESULT RenderBillboard(IDirect3DDevice8* device);
  // The start index of the quad's indices, or -1 when the buffers cannot take it.
  int SetBillboardStream(IDirect3DDevice8* device);
  HRESULT GenerateMosaic(IDirect3DDevice8* device, int columns, int a, float scale);
  HRESULT GenerateMirror(IDirect3DDevice8* device, int mode);
  // One indexed draw of the quads through the dynamic buffers.
  HRESULT DrawTiles(IDirect3DDevice8* device, const CQelTileWriter& tiles);

  // ---- for tests and the main program's diagnostics
  CQel_EnumValue* GetRootEffect() const { return m_pRootEffect; }
  CQelEvent* GetTransitionEvent() const { return m_pTransitionEvent; }
  CQelEvent* GetEffectEvent() const { return m_pEffectEvent; }
  float GetAccentTime() const { return m_fAccentTime; }
  // Whether the first restore of the device objects after a flow load warms every layer class
  // up (on unless turned off), so that tests and benchmarks can set a restore without it beside
  // one with it.
  void SetLayerWarmUp(bool on) { m_bLayerWarmUp = on; }

  // ---- the owner's check of changes (see QelChangeGuard.h); null removes it
  void SetChangeGuard(const IQelChangeGuard* guard) { m_pChangeGuard.store(guard); }
  const IQelChangeGuard* GetChangeGuard() const { return m_pChangeGuard.load(); }

 private:
  HRESULT AllocateRenderTextures(int count, int blurCount);
  void ReleaseRenderTextures();
  void FreeRenderTextureArrays();
  IDirect3DSurface8* GetZBuffer(int pos) const;
  // The camera's graph runs between the device steps when a camera was selected.
  bool HasCaptureSource() const;
  void RunCaptureGraph(bool run);
  HRESULT ResetWorkFlow(IDirect3DDevice8* device);
  HRESULT CreateEngineShaders(IDirect3DDevice8* device);
  // Draws a spare instance of every layer class of the tree once, out of sight, so that a
  // layer's first shown frame finds the device's programs and variants made. The tree's layers,
  // the device's states and target and the random sequence are left as they were. Returns how
  // many classes drew.
  int WarmUpLayerClasses(IDirect3DDevice8* device);
  HRESULT PrimRender(int pos, IDirect3DDevice8* device, float time, float elapsed);
  // The offscreen viewport of pos covers its whole target.
  bool OffscreenViewportIsWhole(int pos);
  HRESULT FinalPass(IDirect3DDevice8* device, IDirect3DTexture8* texture);
  // Clears every pos-0 picture the engine keeps between frames to black, and the final mix's
  // value back to the first offscreen target; the device's target and viewport are left as they
  // were.
  void ClearOutputPictures(IDirect3DDevice8* device);
  // The back buffer of pos as the target; cleared unless the next draw covers all of it.
  void SetOutputTarget(IDirect3DDevice8* device, int pos, bool clear);
  void MixerEffect_Flash(IDirect3DDevice8* device);
  void MixerEffect_WhiteOut(IDirect3DDevice8* device, bool undo);
  void MixerEffect_BlackOut(IDirect3DDevice8* device, bool undo);
  void DrawEffectQuad(IDirect3DDevice8* device, const float color[4], D3DBLEND source, D3DBLEND destination);
  void FrameMoveRootEffect(float time);
  // Writes the quad of kind 1 into the dynamic buffers; false when they cannot take it.
  bool WriteQuads(IDirect3DDevice8* device, const void* vertices, UINT vertexCount, const WORD* indices,
                  UINT indexCount, DWORD& baseVertex, DWORD& startIndex);

  CString m_strApplicationFolder;
  CString m_strIdentifyGUID;
  bool m_bInitialized = false;
  CQelWorkFlow* m_pRootWorkFlow = nullptr;
  CPtrList m_listRenderBase{10};
  CQelPlugInManager* m_pPlugInManager = nullptr;
  CQelCaptureMovieManager* m_pCaptureMovieManager = nullptr;
  CQelMediaManager* m_pMediaManager = nullptr;
  CQelSoundCaptureManager* m_pSoundCaptureManager = nullptr;
  CDShowCaptureCamera* m_pCaptureCamera = nullptr;
  CQelEventManager* m_pEventManager = nullptr;
  CDX8DynamicVertexIndexManager* m_pDynamicVIManager = nullptr;
  CQelShaderManager* m_pShaderManager = nullptr;
  CQelEnvelopManager* m_pEnvelopManager = nullptr;
  CQelTransition* m_pTransition = nullptr;
  int m_iRenderTextureNext[2] = {0, 0};
  IDirect3DTexture8** m_ppRenderTexture[2] = {nullptr, nullptr};
  IDirect3DTexture8** m_ppBlurTexture[2] = {nullptr, nullptr};
  IDirect3DSurface8** m_ppBlurSurface[2] = {nullptr, nullptr};
  IDirect3DTexture8* m_pWorkTexture = nullptr;
  D3DSURFACE_DESC m_WorkTextureDesc{};
  IDirect3DTexture8* m_pOffscreenTexture[2][2] = {{nullptr, nullptr}, {nullptr, nullptr}};
  int m_iCurrentOffscreen = 0;
  CDX8ArcBall* m_pArcBall = nullptr;
  CQelLogger* m_pLogger = nullptr;
  DWORD m_dwEngineVS[4] = {0, 0, 0, 0};
  DWORD m_dwOffscreenSize = 512;
  IDirect3DSurface8* m_pScreenBackBuffer[2] = {nullptr, nullptr};
  IDirect3DSurface8* m_pScreenZBuffer[2] = {nullptr, nullptr};
  D3DVIEWPORT8 m_ScreenViewport[2] = {};
  D3DVIEWPORT8 m_OffscreenViewport[2] = {};
  float m_fLiveInputTime = 0.0f;
  float m_fLiveInputStep = 0.041666668f;
  CQel_PlugInCommValue* m_pCommValue[3] = {nullptr, nullptr, nullptr};
  float m_fSoundTime = 0.0f;
  // The owner's check of changes, set on the UI thread and read by whoever changes the engine.
  std::atomic<const IQelChangeGuard*> m_pChangeGuard{nullptr};
  // The level, accent and transition are read for the take player's meters on the UI thread.
  std::atomic<WORD> m_wSoundLevel{0};
  float m_fSoundFFT[kSoundSpectrumCount] = {};
  short m_sSoundBuffer[kSoundSampleCount] = {};
  CQel_EnumValue* m_pRootEffect = nullptr;
  CQelEvent* m_pTransitionEvent = nullptr;
  CQelEvent* m_pEffectEvent = nullptr;
  std::atomic<int> m_iBPM{120};
  float m_fAccentTime = 0.0f;
  std::atomic<bool> m_bAccent{false};
  bool m_bMultiSampleMode = false;
  bool m_bLayerWarmUp = true;
  bool m_bLayersWarmed = false;  // by a restore since the tree was loaded
  std::atomic<bool> m_bTransitionPending{false};
  // Asked for by RestartOutput on the UI thread, done by the next pos-0 frame on the render thread.
  std::atomic<bool> m_bOutputPicturesStale{false};
  std::atomic<int> m_iTransitionType{-1};
  std::atomic<float> m_fTransitionTime{1.0f};
  // Written by the main thread while the render thread runs.
  std::atomic<BYTE> m_byOutputType{0};
  std::vector<IDirect3DTexture8*> m_CommTextures;
};
