// The Direct3D 8 device's front end: the IDirect3DDevice8 calls with Direct3D's rules, checks
// and results, the state (DeviceState) its state blocks capture and apply, the shaders and
// resources it hands out, and the lock that lets one thread keep the GL context between
// BeginScene and EndScene. The GL back end (GlBackEnd) turns the state into GL at each draw.
#pragma once

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "d3d8/DeviceMutex.h"
#include "d3d8/DeviceState.h"
#include "d3d8/EglContext.h"
#include "d3d8/GlBackEnd.h"
#include "d3d8/GlObjects.h"
#include "d3d8/Shader8.h"
#include "d3d8/d3d8.h"

namespace velmora::d3d8 {

class Direct3D8;
class Surface8;
class SwapChain8;
class VertexBuffer8;
class IndexBuffer8;
class TextureBase;
class StateBlock8;

class Device8 final : public IDirect3DDevice8 {
 public:
  Device8(Direct3D8* parent, UINT adapter, D3DDEVTYPE type, HWND focus, DWORD behavior);
  ~Device8() override;

  // Makes the context and the implicit swap chain; false with a message when impossible.
  HRESULT Initialize(D3DPRESENT_PARAMETERS* pp, std::string* error);

  // IUnknown
  HRESULT QueryInterface(REFIID riid, void** object) override;
  ULONG AddRef() override;
  ULONG Release() override;

  // IDirect3DDevice8
  HRESULT TestCooperativeLevel() override;
  UINT GetAvailableTextureMem() override;
  HRESULT ResourceManagerDiscardBytes(DWORD Bytes) override;
  HRESULT GetDirect3D(IDirect3D8** ppD3D8) override;
  HRESULT GetDeviceCaps(D3DCAPS8* pCaps) override;
  HRESULT GetDisplayMode(D3DDISPLAYMODE* pMode) override;
  HRESULT GetCreationParameters(D3DDEVICE_CREATION_PARAMETERS* pParameters) override;
  HRESULT SetCursorProperties(UINT XHotSpot, UINT YHotSpot, IDirect3DSurface8* pCursorBitmap) override;
  void SetCursorPosition(int X, int Y, DWORD Flags) override;
  BOOL ShowCursor(BOOL bShow) override;
  HRESULT CreateAdditionalSwapChain(D3DPRESENT_PARAMETERS* pp, IDirect3DSwapChain8** pSwapChain) override;
  HRESULT Reset(D3DPRESENT_PARAMETERS* pp) override;
  HRESULT Present(const RECT* src, const RECT* dst, HWND window, const RGNDATA* dirty) override;
  HRESULT GetBackBuffer(UINT BackBuffer, D3DBACKBUFFER_TYPE Type, IDirect3DSurface8** ppBackBuffer) override;
  HRESULT GetRasterStatus(D3DRASTER_STATUS* pRasterStatus) override;
  void SetGammaRamp(DWORD Flags, const D3DGAMMARAMP* pRamp) override;
  void GetGammaRamp(D3DGAMMARAMP* pRamp) override;
  HRESULT CreateTexture(UINT Width, UINT Height, UINT Levels, DWORD Usage, D3DFORMAT Format, D3DPOOL Pool,
                        IDirect3DTexture8** ppTexture) override;
  HRESULT CreateVolumeTexture(UINT, UINT, UINT, UINT, DWORD, D3DFORMAT, D3DPOOL,
                              IDirect3DVolumeTexture8** ppVolumeTexture) override;
  HRESULT CreateCubeTexture(UINT EdgeLength, UINT Levels, DWORD Usage, D3DFORMAT Format, D3DPOOL Pool,
                            IDirect3DCubeTexture8** ppCubeTexture) override;
  HRESULT CreateVertexBuffer(UINT Length, DWORD Usage, DWORD FVF, D3DPOOL Pool,
                             IDirect3DVertexBuffer8** ppVertexBuffer) override;
  HRESULT CreateIndexBuffer(UINT Length, DWORD Usage, D3DFORMAT Format, D3DPOOL Pool,
                            IDirect3DIndexBuffer8** ppIndexBuffer) override;
  HRESULT CreateRenderTarget(UINT Width, UINT Height, D3DFORMAT Format, D3DMULTISAMPLE_TYPE MultiSample,
                             BOOL Lockable, IDirect3DSurface8** ppSurface) override;
  HRESULT CreateDepthStencilSurface(UINT Width, UINT Height, D3DFORMAT Format, D3DMULTISAMPLE_TYPE MultiSample,
                                    IDirect3DSurface8** ppSurface) override;
  HRESULT CreateImageSurface(UINT Width, UINT Height, D3DFORMAT Format, IDirect3DSurface8** ppSurface) override;
  HRESULT CopyRects(IDirect3DSurface8* pSourceSurface, const RECT* pSourceRectsArray, UINT cRects,
                    IDirect3DSurface8* pDestinationSurface, const POINT* pDestPointsArray) override;
  HRESULT UpdateTexture(IDirect3DBaseTexture8* pSourceTexture, IDirect3DBaseTexture8* pDestinationTexture) override;
  HRESULT GetFrontBuffer(IDirect3DSurface8* pDestSurface) override;
  HRESULT SetRenderTarget(IDirect3DSurface8* pRenderTarget, IDirect3DSurface8* pNewZStencil) override;
  HRESULT GetRenderTarget(IDirect3DSurface8** ppRenderTarget) override;
  HRESULT GetDepthStencilSurface(IDirect3DSurface8** ppZStencilSurface) override;
  HRESULT BeginScene() override;
  HRESULT EndScene() override;
  HRESULT Clear(DWORD Count, const D3DRECT* pRects, DWORD Flags, D3DCOLOR Color, float Z, DWORD Stencil) override;
  HRESULT SetTransform(D3DTRANSFORMSTATETYPE State, const D3DMATRIX* pMatrix) override;
  HRESULT GetTransform(D3DTRANSFORMSTATETYPE State, D3DMATRIX* pMatrix) override;
  HRESULT MultiplyTransform(D3DTRANSFORMSTATETYPE State, const D3DMATRIX* pMatrix) override;
  HRESULT SetViewport(const D3DVIEWPORT8* pViewport) override;
  HRESULT GetViewport(D3DVIEWPORT8* pViewport) override;
  HRESULT SetMaterial(const D3DMATERIAL8* pMaterial) override;
  HRESULT GetMaterial(D3DMATERIAL8* pMaterial) override;
  HRESULT SetLight(DWORD Index, const D3DLIGHT8* pLight) override;
  HRESULT GetLight(DWORD Index, D3DLIGHT8* pLight) override;
  HRESULT LightEnable(DWORD Index, BOOL Enable) override;
  HRESULT GetLightEnable(DWORD Index, BOOL* pEnable) override;
  HRESULT SetClipPlane(DWORD Index, const float* pPlane) override;
  HRESULT GetClipPlane(DWORD Index, float* pPlane) override;
  HRESULT SetRenderState(D3DRENDERSTATETYPE State, DWORD Value) override;
  HRESULT GetRenderState(D3DRENDERSTATETYPE State, DWORD* pValue) override;
  HRESULT BeginStateBlock() override;
  HRESULT EndStateBlock(DWORD* pToken) override;
  HRESULT ApplyStateBlock(DWORD Token) override;
  HRESULT CaptureStateBlock(DWORD Token) override;
  HRESULT DeleteStateBlock(DWORD Token) override;
  HRESULT CreateStateBlock(D3DSTATEBLOCKTYPE Type, DWORD* pToken) override;
  HRESULT SetClipStatus(const D3DCLIPSTATUS8* pClipStatus) override;
  HRESULT GetClipStatus(D3DCLIPSTATUS8* pClipStatus) override;
  HRESULT GetTexture(DWORD Stage, IDirect3DBaseTexture8** ppTexture) override;
  HRESULT SetTexture(DWORD Stage, IDirect3DBaseTexture8* pTexture) override;
  HRESULT GetTextureStageState(DWORD Stage, D3DTEXTURESTAGESTATETYPE Type, DWORD* pValue) override;
  HRESULT SetTextureStageState(DWORD Stage, D3DTEXTURESTAGESTATETYPE Type, DWORD Value) override;
  HRESULT ValidateDevice(DWORD* pNumPasses) override;
  HRESULT GetInfo(DWORD DevInfoID, void* pDevInfoStruct, DWORD DevInfoStructSize) override;
  HRESULT SetPaletteEntries(UINT PaletteNumber, const PALETTEENTRY* pEntries) override;
  HRESULT GetPaletteEntries(UINT PaletteNumber, PALETTEENTRY* pEntries) override;
  HRESULT SetCurrentTexturePalette(UINT PaletteNumber) override;
  HRESULT GetCurrentTexturePalette(UINT* PaletteNumber) override;
  HRESULT DrawPrimitive(D3DPRIMITIVETYPE PrimitiveType, UINT StartVertex, UINT PrimitiveCount) override;
  HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE PrimitiveType, UINT minIndex, UINT NumVertices, UINT startIndex,
                               UINT primCount) override;
  HRESULT DrawPrimitiveUP(D3DPRIMITIVETYPE PrimitiveType, UINT PrimitiveCount, const void* pVertexStreamZeroData,
                          UINT VertexStreamZeroStride) override;
  HRESULT DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE PrimitiveType, UINT MinVertexIndex, UINT NumVertexIndices,
                                 UINT PrimitiveCount, const void* pIndexData, D3DFORMAT IndexDataFormat,
                                 const void* pVertexStreamZeroData, UINT VertexStreamZeroStride) override;
  HRESULT ProcessVertices(UINT SrcStartIndex, UINT DestIndex, UINT VertexCount, IDirect3DVertexBuffer8* pDestBuffer,
                          DWORD Flags) override;
  HRESULT CreateVertexShader(const DWORD* pDeclaration, const DWORD* pFunction, DWORD* pHandle, DWORD Usage) override;
  HRESULT SetVertexShader(DWORD Handle) override;
  HRESULT GetVertexShader(DWORD* pHandle) override;
  HRESULT DeleteVertexShader(DWORD Handle) override;
  HRESULT SetVertexShaderConstant(DWORD Register, const void* pConstantData, DWORD ConstantCount) override;
  HRESULT GetVertexShaderConstant(DWORD Register, void* pConstantData, DWORD ConstantCount) override;
  HRESULT GetVertexShaderDeclaration(DWORD Handle, void* pData, DWORD* pSizeOfData) override;
  HRESULT GetVertexShaderFunction(DWORD Handle, void* pData, DWORD* pSizeOfData) override;
  HRESULT SetStreamSource(UINT StreamNumber, IDirect3DVertexBuffer8* pStreamData, UINT Stride) override;
  HRESULT GetStreamSource(UINT StreamNumber, IDirect3DVertexBuffer8** ppStreamData, UINT* pStride) override;
  HRESULT SetIndices(IDirect3DIndexBuffer8* pIndexData, UINT BaseVertexIndex) override;
  HRESULT GetIndices(IDirect3DIndexBuffer8** ppIndexData, UINT* pBaseVertexIndex) override;
  HRESULT CreatePixelShader(const DWORD* pFunction, DWORD* pHandle) override;
  HRESULT SetPixelShader(DWORD Handle) override;
  HRESULT GetPixelShader(DWORD* pHandle) override;
  HRESULT DeletePixelShader(DWORD Handle) override;
  HRESULT SetPixelShaderConstant(DWORD Register, const void* pConstantData, DWORD ConstantCount) override;
  HRESULT GetPixelShaderConstant(DWORD Register, void* pConstantData, DWORD ConstantCount) override;
  HRESULT GetPixelShaderFunction(DWORD Handle, void* pData, DWORD* pSizeOfData) override;
  HRESULT DrawRectPatch(UINT Handle, const float* pNumSegs, const D3DRECTPATCH_INFO* pRectPatchInfo) override;
  HRESULT DrawTriPatch(UINT Handle, const float* pNumSegs, const D3DTRIPATCH_INFO* pTriPatchInfo) override;
  HRESULT DeletePatch(UINT Handle) override;

  // ---- for resources, swap chains and the hooks
  void AddChild(D3DPOOL pool, bool counted, bool holds);
  void RemoveChild(D3DPOOL pool, bool counted);
  void ReleaseHold();
  bool LockGl();    // takes the lock and the context; false when the context cannot be had
  void UnlockGl();  // gives them back (the context is kept by a thread inside a scene)
  GlCounter* glCounter() { return &glCounter_; }
  // Binds a texture on the device's scratch unit, for uploads.
  void BindScratchTexture(GLenum bindTarget, GLuint texture) { backEnd_.BindScratchTexture(bindTarget, texture); }
  // Reads a rectangle of a colour surface as top-down BGRA rows of w * 4 bytes.
  void ReadColour(GLuint texture, GLenum imageTarget, GLint level, const RECT& r, BYTE* bgra) {
    backEnd_.ReadColour(texture, imageTarget, level, r, bgra);
  }
  // Forgets framebuffer attachments of a GL object about to be deleted.
  void ForgetGlObject(GLuint texture, GLuint renderbuffer) { backEnd_.ForgetGlObject(texture, renderbuffer); }
  void Present(SwapChain8* chain, const RECT* src, HWND window);
  HRESULT PresentChain(SwapChain8* chain, const RECT* src, HWND window);
  void PresentLate(SwapChain8* chain, const RECT& r, HWND window);
  // Frames are counted by the presents of the device's own swap chain: the number of the frame
  // being drawn, and whether the GL has finished everything drawn in an earlier one (its
  // picture was read back).
  std::uint64_t FrameNumber() const { return frames_; }
  bool FrameIsDone(std::uint64_t frame) const { return frame < framesDone_; }
  void SetPresentSink(ID3D8PresentSink* sink);
  void SimulateLost();
  void SimulateFocus();
  const D3DCAPS8& caps() const { return caps_; }
  HRESULT QueryVideoMemory(ULONGLONG* total, ULONGLONG* freeBytes);
  DeviceMutex& deviceMutex() { return mutex_; }

 private:
  // Render targets and depth surfaces (kind is a Surface8::Kind).
  HRESULT CreateStandaloneSurface(int kind, UINT width, UINT height, D3DFORMAT format, IDirect3DSurface8** out);
  void SetDefaultState();
  void ReleaseBindings();
  HRESULT CreateImplicitSurfaces(const D3DPRESENT_PARAMETERS& pp);
  void FillCaps();
  void ResetViewportToTarget();
  // The vertex inputs of the current vertex shader or format; null when there are none.
  const std::vector<VertexElement>* BuildVertexInputs();
  bool IndicesInRange(const std::vector<VertexElement>& elements, UINT start, UINT count, const void* upIndices,
                      D3DFORMAT upIndexFormat, UINT upVertexCount) const;
  // Checks a draw against Direct3D's rules and hands it to the GL back end.
  HRESULT DrawCommon(D3DPRIMITIVETYPE type, UINT primitives, bool indexed, UINT start, const void* upVertices,
                     UINT upStride, UINT upVertexCount, const void* upIndices, D3DFORMAT upIndexFormat);

  std::atomic<ULONG> refs_{1};
  std::atomic<ULONG> holds_{0};
  Direct3D8* parent_;
  UINT adapter_;
  D3DDEVTYPE type_;
  HWND focus_;
  DWORD behavior_;

  // Lock and context ownership.
  DeviceMutex mutex_;
  std::condition_variable_any contextFree_;
  std::thread::id contextOwner_{};
  bool releaseWanted_ = false;
  int lockDepth_ = 0;
  std::thread::id sceneThread_{};
  EglContext context_;

  GlCounter glCounter_;
  D3DCAPS8 caps_{};
  D3DPRESENT_PARAMETERS params_{};
  SwapChain8* implicitChain_ = nullptr;
  Surface8* autoDepth_ = nullptr;
  ID3D8PresentSink* sink_ = nullptr;
  std::uint64_t sinkSerial_ = 0;  // moves on whenever the sink changes

  std::atomic<int> defaultPoolObjects_{0};
  std::atomic<bool> lost_{false};
  std::atomic<bool> focusBack_{false};
  bool inScene_ = false;

  // Direct3D state, shared with the state blocks and read by the GL side.
  DeviceState state_;
  D3DCLIPSTATUS8 clipStatus_{};
  std::map<UINT, std::unique_ptr<VertexShader8>> vertexShaders_;
  std::map<UINT, std::unique_ptr<PixelShader8>> pixelShaders_;
  UINT nextShaderId_ = 1;
  std::unique_ptr<StateBlock8> recording_;  // between BeginStateBlock and EndStateBlock
  std::map<DWORD, std::unique_ptr<StateBlock8>> stateBlocks_;
  DWORD nextStateBlock_ = 1;

  std::vector<BYTE> presentPixels_;
  std::map<DWORD, std::vector<VertexElement>> fvfElements_;
  std::uint64_t frames_ = 0;
  std::uint64_t framesDone_ = 0;

  // The GL side: GL objects, programs and draws, over the state above.
  GlBackEnd backEnd_{state_, vertexShaders_, pixelShaders_, &glCounter_};
};

}  // namespace velmora::d3d8
