// A device that only keeps vertex and index buffers in memory and records draws, so the
// mesh container can be checked without a GL context.
#pragma once

#include "d3d8/d3d8.h"
#include "recording_device.h"

#include <atomic>
#include <vector>

namespace meshtest {

// Reference counting for any COM interface Base: the count starts at 1, so whoever calls new owns
// the first reference, and the object deletes itself when Release brings the count to zero. Tests
// read refs directly to check that the mesh took or gave back its references.
template <typename Base>
class FakeUnknown : public Base {
 public:
  // Refuses every interface id, so these fakes offer no way to reach another interface.
  HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
  ULONG AddRef() override { return ++refs; }
  // The new count is kept in a local before delete this, so nothing reads refs after the object is
  // gone; a call that takes the count from 1 to 0 frees the object and returns 0.
  ULONG Release() override {
    const ULONG left = --refs;
    if (left == 0) delete this;
    return left;
  }
  // Starts at 1 for the creator's reference; a buffer the mesh holds and a test has also fetched
  // with GetVertexBuffer reads 2.
  std::atomic<ULONG> refs{1};
};

// A vertex or index buffer whose contents live in a std::vector of the requested length, with Base
// the buffer interface and Desc its description struct. The constructor records format, usage,
// pool and size so tests can read back what the mesh asked the device for.
template <typename Base, typename Desc>
class FakeBuffer : public FakeUnknown<testsupport::FakeResource<Base>> {
 public:
  // The vector is value-initialised, so a new buffer reads as zeros; its length is the byte length
  // passed to the device, e.g. 4 vertices of 32 bytes give 128, and desc.Size records the same
  // number.
  FakeBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool) : bytes(length) {
    desc.Format = format;
    desc.Usage = usage;
    desc.Pool = pool;
    desc.Size = length;
  }
  // Permits one outstanding lock: a second Lock before Unlock, or an offset past the end, fails
  // with D3DERR_INVALIDCALL. The size and flags are ignored and the pointer covers everything from
  // offset to the end; an offset equal to the length is accepted and yields the end pointer.
  HRESULT Lock(UINT offset, UINT size, BYTE** data, DWORD) override {
    if (locks > 0 || offset > bytes.size()) return D3DERR_INVALIDCALL;
    ++locks;
    *data = bytes.data() + offset;
    return S_OK;
  }
  // Fails with D3DERR_INVALIDCALL when nothing is locked, so an unbalanced Unlock shows up as an
  // error return instead of driving locks negative.
  HRESULT Unlock() override {
    if (locks == 0) return D3DERR_INVALIDCALL;
    --locks;
    return S_OK;
  }
  // Copies the description recorded at creation, including the FVF a vertex buffer gets from
  // CreateVertexBuffer.
  HRESULT GetDesc(Desc* d) override {
    *d = desc;
    return S_OK;
  }
  D3DRESOURCETYPE GetType() override { return D3DRTYPE_VERTEXBUFFER; }

  // Public so tests can cast a buffer the mesh returns to this type and check its size and
  // contents.
  std::vector<BYTE> bytes;
  Desc desc{};
  // Either 0 or 1, since Lock refuses while it is positive.
  int locks = 0;
};

using FakeVertexBuffer = FakeBuffer<IDirect3DVertexBuffer8, D3DVERTEXBUFFER_DESC>;
using FakeIndexBuffer = FakeBuffer<IDirect3DIndexBuffer8, D3DINDEXBUFFER_DESC>;

// The arguments of one DrawIndexedPrimitive call, in the order they were passed.
struct Draw {
  D3DPRIMITIVETYPE type;
  UINT minIndex, numVertices, startIndex, primCount;
};

// A device that implements only buffer creation, stream and index binding and indexed drawing; the
// rest of the interface answers E_NOTIMPL, 0 or FALSE, or does nothing. Draws are recorded, not
// rendered, so tests inspect exactly which index ranges the mesh asked for.
class FakeDevice : public FakeUnknown<IDirect3DDevice8> {
 public:
  // While failCreate is set, fails with E_OUTOFMEMORY before allocating anything; otherwise hands
  // back a new buffer whose single reference belongs to the caller, with format D3DFMT_VERTEXDATA
  // and the FVF stored in its description.
  HRESULT CreateVertexBuffer(UINT Length, DWORD Usage, DWORD FVF, D3DPOOL Pool,
                             IDirect3DVertexBuffer8** ppVertexBuffer) override {
    if (failCreate) return E_OUTOFMEMORY;
    auto* vb = new FakeVertexBuffer(Length, Usage, D3DFMT_VERTEXDATA, Pool);
    vb->desc.FVF = FVF;
    *ppVertexBuffer = vb;
    return S_OK;
  }
  // Same failure switch as CreateVertexBuffer; the index format is kept so tests can tell 16-bit
  // from 32-bit index buffers.
  HRESULT CreateIndexBuffer(UINT Length, DWORD Usage, D3DFORMAT Format, D3DPOOL Pool,
                            IDirect3DIndexBuffer8** ppIndexBuffer) override {
    if (failCreate) return E_OUTOFMEMORY;
    *ppIndexBuffer = new FakeIndexBuffer(Length, Usage, Format, Pool);
    return S_OK;
  }
  // Keeps the last buffer and stride without taking a reference; the stream number is ignored, so
  // a call for any stream overwrites the same two fields.
  HRESULT SetStreamSource(UINT, IDirect3DVertexBuffer8* vb, UINT s) override {
    stream = vb;
    stride = s;
    return S_OK;
  }
  // Keeps the last index buffer without taking a reference and ignores the base vertex index.
  HRESULT SetIndices(IDirect3DIndexBuffer8* ib, UINT) override {
    indices = ib;
    return S_OK;
  }
  // Appends the call and returns S_OK whatever the arguments are; nothing checks them against the
  // bound buffers.
  HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE type, UINT minIndex, UINT numVertices, UINT startIndex,
                               UINT primCount) override {
    draws.push_back({type, minIndex, numVertices, startIndex, primCount});
    return S_OK;
  }

  // Set by a test to make both buffer-creation methods fail until it is cleared again.
  bool failCreate = false;
  IDirect3DVertexBuffer8* stream = nullptr;
  // The stride of the last SetStreamSource, e.g. 32 for a position, a normal and one 2D texture
  // coordinate.
  UINT stride = 0;
  IDirect3DIndexBuffer8* indices = nullptr;
  // Grows for the life of the device and is never cleared, so a test that draws twice sees both
  // calls and a draw that issues nothing leaves the size unchanged.
  std::vector<Draw> draws;

  // Everything else the mesh never calls.
  HRESULT TestCooperativeLevel() override { return E_NOTIMPL; }
  // Returns 0 because the result is a count, not an HRESULT; the void and BOOL methods below
  // likewise just do nothing or answer FALSE.
  UINT GetAvailableTextureMem() override { return 0; }
  HRESULT ResourceManagerDiscardBytes(DWORD Bytes) override { return E_NOTIMPL; }
  HRESULT GetDirect3D(IDirect3D8** ppD3D8) override { return E_NOTIMPL; }
  HRESULT GetDeviceCaps(D3DCAPS8* pCaps) override { return E_NOTIMPL; }
  HRESULT GetDisplayMode(D3DDISPLAYMODE* pMode) override { return E_NOTIMPL; }
  HRESULT GetCreationParameters(D3DDEVICE_CREATION_PARAMETERS* pParameters) override { return E_NOTIMPL; }
  HRESULT SetCursorProperties(UINT XHotSpot, UINT YHotSpot, IDirect3DSurface8* pCursorBitmap) override { return E_NOTIMPL; }
  void SetCursorPosition(int X, int Y, DWORD Flags) override {}
  BOOL ShowCursor(BOOL bShow) override { return FALSE; }
  HRESULT CreateAdditionalSwapChain(D3DPRESENT_PARAMETERS* pPresentationParameters, IDirect3DSwapChain8** pSwapChain) override { return E_NOTIMPL; }
  HRESULT Reset(D3DPRESENT_PARAMETERS* pPresentationParameters) override { return E_NOTIMPL; }
  HRESULT Present(const RECT* pSourceRect, const RECT* pDestRect, HWND hDestWindowOverride, const RGNDATA* pDirtyRegion) override { return E_NOTIMPL; }
  HRESULT GetBackBuffer(UINT BackBuffer, D3DBACKBUFFER_TYPE Type, IDirect3DSurface8** ppBackBuffer) override { return E_NOTIMPL; }
  HRESULT GetRasterStatus(D3DRASTER_STATUS* pRasterStatus) override { return E_NOTIMPL; }
  void SetGammaRamp(DWORD Flags, const D3DGAMMARAMP* pRamp) override {}
  void GetGammaRamp(D3DGAMMARAMP* pRamp) override {}
  HRESULT CreateTexture(UINT Width, UINT Height, UINT Levels, DWORD Usage, D3DFORMAT Format, D3DPOOL Pool, IDirect3DTexture8** ppTexture) override { return E_NOTIMPL; }
  HRESULT CreateVolumeTexture(UINT Width, UINT Height, UINT Depth, UINT Levels, DWORD Usage, D3DFORMAT Format, D3DPOOL Pool, IDirect3DVolumeTexture8** ppVolumeTexture) override { return E_NOTIMPL; }
  HRESULT CreateCubeTexture(UINT EdgeLength, UINT Levels, DWORD Usage, D3DFORMAT Format, D3DPOOL Pool, IDirect3DCubeTexture8** ppCubeTexture) override { return E_NOTIMPL; }
  HRESULT CreateRenderTarget(UINT Width, UINT Height, D3DFORMAT Format, D3DMULTISAMPLE_TYPE MultiSample, BOOL Lockable, IDirect3DSurface8** ppSurface) override { return E_NOTIMPL; }
  HRESULT CreateDepthStencilSurface(UINT Width, UINT Height, D3DFORMAT Format, D3DMULTISAMPLE_TYPE MultiSample, IDirect3DSurface8** ppSurface) override { return E_NOTIMPL; }
  HRESULT CreateImageSurface(UINT Width, UINT Height, D3DFORMAT Format, IDirect3DSurface8** ppSurface) override { return E_NOTIMPL; }
  HRESULT CopyRects(IDirect3DSurface8* pSourceSurface, const RECT* pSourceRectsArray, UINT cRects, IDirect3DSurface8* pDestinationSurface, const POINT* pDestPointsArray) override { return E_NOTIMPL; }
  HRESULT UpdateTexture(IDirect3DBaseTexture8* pSourceTexture, IDirect3DBaseTexture8* pDestinationTexture) override { return E_NOTIMPL; }
  HRESULT GetFrontBuffer(IDirect3DSurface8* pDestSurface) override { return E_NOTIMPL; }
  HRESULT SetRenderTarget(IDirect3DSurface8* pRenderTarget, IDirect3DSurface8* pNewZStencil) override { return E_NOTIMPL; }
  HRESULT GetRenderTarget(IDirect3DSurface8** ppRenderTarget) override { return E_NOTIMPL; }
  HRESULT GetDepthStencilSurface(IDirect3DSurface8** ppZStencilSurface) override { return E_NOTIMPL; }
  HRESULT BeginScene() override { return E_NOTIMPL; }
  HRESULT EndScene() override { return E_NOTIMPL; }
  HRESULT Clear(DWORD Count, const D3DRECT* pRects, DWORD Flags, D3DCOLOR Color, float Z, DWORD Stencil) override { return E_NOTIMPL; }
  HRESULT SetTransform(D3DTRANSFORMSTATETYPE State, const D3DMATRIX* pMatrix) override { return E_NOTIMPL; }
  HRESULT GetTransform(D3DTRANSFORMSTATETYPE State, D3DMATRIX* pMatrix) override { return E_NOTIMPL; }
  HRESULT MultiplyTransform(D3DTRANSFORMSTATETYPE State, const D3DMATRIX* pMatrix) override { return E_NOTIMPL; }
  HRESULT SetViewport(const D3DVIEWPORT8* pViewport) override { return E_NOTIMPL; }
  HRESULT GetViewport(D3DVIEWPORT8* pViewport) override { return E_NOTIMPL; }
  HRESULT SetMaterial(const D3DMATERIAL8* pMaterial) override { return E_NOTIMPL; }
  HRESULT GetMaterial(D3DMATERIAL8* pMaterial) override { return E_NOTIMPL; }
  HRESULT SetLight(DWORD Index, const D3DLIGHT8* pLight) override { return E_NOTIMPL; }
  HRESULT GetLight(DWORD Index, D3DLIGHT8* pLight) override { return E_NOTIMPL; }
  HRESULT LightEnable(DWORD Index, BOOL Enable) override { return E_NOTIMPL; }
  HRESULT GetLightEnable(DWORD Index, BOOL* pEnable) override { return E_NOTIMPL; }
  HRESULT SetClipPlane(DWORD Index, const float* pPlane) override { return E_NOTIMPL; }
  HRESULT GetClipPlane(DWORD Index, float* pPlane) override { return E_NOTIMPL; }
  HRESULT SetRenderState(D3DRENDERSTATETYPE State, DWORD Value) override { return E_NOTIMPL; }
  HRESULT GetRenderState(D3DRENDERSTATETYPE State, DWORD* pValue) override { return E_NOTIMPL; }
  HRESULT BeginStateBlock() override { return E_NOTIMPL; }
  HRESULT EndStateBlock(DWORD* pToken) override { return E_NOTIMPL; }
  HRESULT ApplyStateBlock(DWORD Token) override { return E_NOTIMPL; }
  HRESULT CaptureStateBlock(DWORD Token) override { return E_NOTIMPL; }
  HRESULT DeleteStateBlock(DWORD Token) override { return E_NOTIMPL; }
  HRESULT CreateStateBlock(D3DSTATEBLOCKTYPE Type, DWORD* pToken) override { return E_NOTIMPL; }
  HRESULT SetClipStatus(const D3DCLIPSTATUS8* pClipStatus) override { return E_NOTIMPL; }
  HRESULT GetClipStatus(D3DCLIPSTATUS8* pClipStatus) override { return E_NOTIMPL; }
  HRESULT GetTexture(DWORD Stage, IDirect3DBaseTexture8** ppTexture) override { return E_NOTIMPL; }
  HRESULT SetTexture(DWORD Stage, IDirect3DBaseTexture8* pTexture) override { return E_NOTIMPL; }
  HRESULT GetTextureStageState(DWORD Stage, D3DTEXTURESTAGESTATETYPE Type, DWORD* pValue) override { return E_NOTIMPL; }
  HRESULT SetTextureStageState(DWORD Stage, D3DTEXTURESTAGESTATETYPE Type, DWORD Value) override { return E_NOTIMPL; }
  HRESULT ValidateDevice(DWORD* pNumPasses) override { return E_NOTIMPL; }
  HRESULT GetInfo(DWORD DevInfoID, void* pDevInfoStruct, DWORD DevInfoStructSize) override { return E_NOTIMPL; }
  HRESULT SetPaletteEntries(UINT PaletteNumber, const PALETTEENTRY* pEntries) override { return E_NOTIMPL; }
  HRESULT GetPaletteEntries(UINT PaletteNumber, PALETTEENTRY* pEntries) override { return E_NOTIMPL; }
  HRESULT SetCurrentTexturePalette(UINT PaletteNumber) override { return E_NOTIMPL; }
  HRESULT GetCurrentTexturePalette(UINT* PaletteNumber) override { return E_NOTIMPL; }
  HRESULT DrawPrimitive(D3DPRIMITIVETYPE PrimitiveType, UINT StartVertex, UINT PrimitiveCount) override { return E_NOTIMPL; }
  HRESULT DrawPrimitiveUP(D3DPRIMITIVETYPE PrimitiveType, UINT PrimitiveCount, const void* pVertexStreamZeroData, UINT VertexStreamZeroStride) override { return E_NOTIMPL; }
  HRESULT DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE PrimitiveType, UINT MinVertexIndex, UINT NumVertexIndices, UINT PrimitiveCount, const void* pIndexData, D3DFORMAT IndexDataFormat, const void* pVertexStreamZeroData, UINT VertexStreamZeroStride) override { return E_NOTIMPL; }
  HRESULT ProcessVertices(UINT SrcStartIndex, UINT DestIndex, UINT VertexCount, IDirect3DVertexBuffer8* pDestBuffer, DWORD Flags) override { return E_NOTIMPL; }
  HRESULT CreateVertexShader(const DWORD* pDeclaration, const DWORD* pFunction, DWORD* pHandle, DWORD Usage) override { return E_NOTIMPL; }
  HRESULT SetVertexShader(DWORD Handle) override { return E_NOTIMPL; }
  HRESULT GetVertexShader(DWORD* pHandle) override { return E_NOTIMPL; }
  HRESULT DeleteVertexShader(DWORD Handle) override { return E_NOTIMPL; }
  HRESULT SetVertexShaderConstant(DWORD Register, const void* pConstantData, DWORD ConstantCount) override { return E_NOTIMPL; }
  HRESULT GetVertexShaderConstant(DWORD Register, void* pConstantData, DWORD ConstantCount) override { return E_NOTIMPL; }
  HRESULT GetVertexShaderDeclaration(DWORD Handle, void* pData, DWORD* pSizeOfData) override { return E_NOTIMPL; }
  HRESULT GetVertexShaderFunction(DWORD Handle, void* pData, DWORD* pSizeOfData) override { return E_NOTIMPL; }
  HRESULT GetStreamSource(UINT StreamNumber, IDirect3DVertexBuffer8** ppStreamData, UINT* pStride) override { return E_NOTIMPL; }
  HRESULT GetIndices(IDirect3DIndexBuffer8** ppIndexData, UINT* pBaseVertexIndex) override { return E_NOTIMPL; }
  HRESULT CreatePixelShader(const DWORD* pFunction, DWORD* pHandle) override { return E_NOTIMPL; }
  HRESULT SetPixelShader(DWORD Handle) override { return E_NOTIMPL; }
  HRESULT GetPixelShader(DWORD* pHandle) override { return E_NOTIMPL; }
  HRESULT DeletePixelShader(DWORD Handle) override { return E_NOTIMPL; }
  HRESULT SetPixelShaderConstant(DWORD Register, const void* pConstantData, DWORD ConstantCount) override { return E_NOTIMPL; }
  HRESULT GetPixelShaderConstant(DWORD Register, void* pConstantData, DWORD ConstantCount) override { return E_NOTIMPL; }
  HRESULT GetPixelShaderFunction(DWORD Handle, void* pData, DWORD* pSizeOfData) override { return E_NOTIMPL; }
  HRESULT DrawRectPatch(UINT Handle, const float* pNumSegs, const D3DRECTPATCH_INFO* pRectPatchInfo) override { return E_NOTIMPL; }
  HRESULT DrawTriPatch(UINT Handle, const float* pNumSegs, const D3DTRIPATCH_INFO* pTriPatchInfo) override { return E_NOTIMPL; }
  HRESULT DeletePatch(UINT Handle) override { return E_NOTIMPL; }
};

}  // namespace meshtest
