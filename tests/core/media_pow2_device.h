// A device that takes textures in power-of-two sizes only, as some display cards do: every call
// goes to a real device, whose capabilities it reports with D3DPTEXTURECAPS_POW2 added.
#pragma once

#include "d3d8/d3d8.h"

namespace mediatest {

// Hands every call through to the real device unchanged except GetDeviceCaps. It only changes what
// the device says it can do; it never enforces it. CreateTexture still passes any size through, so
// a caller sees the power-of-two rule only if it reads the caps and rounds its sizes itself.
// Example from the capture test: for a 320 x 240 camera the ring asks for 512 x 256 and reports
// the picture's part as u = 320/512 = 0.625 and v = 240/256 = 0.9375.
class PowerOfTwoDevice final : public IDirect3DDevice8 {
 public:
  // The device is borrowed, not owned. No AddRef is taken here and none is released, so it must be
  // non-null and must outlive this wrapper, which the tests keep on the stack.
  explicit PowerOfTwoDevice(IDirect3DDevice8* device) : m_pDevice(device) {}

  // The real device fills the caps first, and only a successful call is changed. On failure the
  // caller gets the device's error and whatever it left in pCaps.
  HRESULT GetDeviceCaps(D3DCAPS8* pCaps) override {
    const HRESULT hr = m_pDevice->GetDeviceCaps(pCaps);
    // Setting POW2 and clearing NONPOW2CONDITIONAL together is the Direct3D 8 way of saying that
    // no texture may have a side that is not a power of two. If NONPOW2CONDITIONAL stayed set, the
    // same caps would allow such textures under conditions, and the ring would not be pushed to
    // enlarge them.
    if (SUCCEEDED(hr)) pCaps->TextureCaps = (pCaps->TextureCaps | D3DPTEXTURECAPS_POW2) & ~D3DPTEXTURECAPS_NONPOW2CONDITIONAL;
    return hr;
  }

  // ---- the rest as the real device has it
  HRESULT QueryInterface(REFIID riid, void** object) override { return m_pDevice->QueryInterface(riid, object); }
  // No reference count of its own: AddRef and Release move the real device's count. A Release made
  // through this object is therefore a Release of the real device, and the wrapper itself is never
  // freed by it.
  ULONG AddRef() override { return m_pDevice->AddRef(); }
  ULONG Release() override { return m_pDevice->Release(); }
  // Passed through unchanged, so a lost or reset real device shows up here exactly as it does on
  // the device itself.
  HRESULT TestCooperativeLevel() override { return m_pDevice->TestCooperativeLevel(); }
  UINT GetAvailableTextureMem() override { return m_pDevice->GetAvailableTextureMem(); }
  HRESULT ResourceManagerDiscardBytes(DWORD Bytes) override { return m_pDevice->ResourceManagerDiscardBytes(Bytes); }
  // The IDirect3D8 returned is the real one. Its GetDeviceCaps for the adapter reports the caps
  // without the POW2 change, so only caps read from this device object carry it.
  HRESULT GetDirect3D(IDirect3D8** ppD3D8) override { return m_pDevice->GetDirect3D(ppD3D8); }
  HRESULT GetDisplayMode(D3DDISPLAYMODE* pMode) override { return m_pDevice->GetDisplayMode(pMode); }
  HRESULT GetCreationParameters(D3DDEVICE_CREATION_PARAMETERS* pParameters) override { return m_pDevice->GetCreationParameters(pParameters); }
  HRESULT SetCursorProperties(UINT XHotSpot, UINT YHotSpot, IDirect3DSurface8* pCursorBitmap) override { return m_pDevice->SetCursorProperties(XHotSpot, YHotSpot, pCursorBitmap); }
  void SetCursorPosition(int X, int Y, DWORD Flags) override { m_pDevice->SetCursorPosition(X, Y, Flags); }
  BOOL ShowCursor(BOOL bShow) override { return m_pDevice->ShowCursor(bShow); }
  HRESULT CreateAdditionalSwapChain(D3DPRESENT_PARAMETERS* pPresentationParameters, IDirect3DSwapChain8** pSwapChain) override { return m_pDevice->CreateAdditionalSwapChain(pPresentationParameters, pSwapChain); }
  // Reset and Present act on the real device and its swap chain. Resources made through the
  // wrapper are the real device's resources and follow its rules on a reset.
  HRESULT Reset(D3DPRESENT_PARAMETERS* pPresentationParameters) override { return m_pDevice->Reset(pPresentationParameters); }
  HRESULT Present(const RECT* pSourceRect, const RECT* pDestRect, HWND hDestWindowOverride, const RGNDATA* pDirtyRegion) override { return m_pDevice->Present(pSourceRect, pDestRect, hDestWindowOverride, pDirtyRegion); }
  HRESULT GetBackBuffer(UINT BackBuffer, D3DBACKBUFFER_TYPE Type, IDirect3DSurface8** ppBackBuffer) override { return m_pDevice->GetBackBuffer(BackBuffer, Type, ppBackBuffer); }
  HRESULT GetRasterStatus(D3DRASTER_STATUS* pRasterStatus) override { return m_pDevice->GetRasterStatus(pRasterStatus); }
  void SetGammaRamp(DWORD Flags, const D3DGAMMARAMP* pRamp) override { m_pDevice->SetGammaRamp(Flags, pRamp); }
  void GetGammaRamp(D3DGAMMARAMP* pRamp) override { m_pDevice->GetGammaRamp(pRamp); }
  // Sizes reach the real device as given, with no rounding to powers of two. The enlargement the
  // capture test checks, such as 512 x 256, has to come from the caller's reading of
  // GetDeviceCaps.
  HRESULT CreateTexture(UINT Width, UINT Height, UINT Levels, DWORD Usage, D3DFORMAT Format, D3DPOOL Pool, IDirect3DTexture8** ppTexture) override { return m_pDevice->CreateTexture(Width, Height, Levels, Usage, Format, Pool, ppTexture); }
  HRESULT CreateVolumeTexture(UINT Width, UINT Height, UINT Depth, UINT Levels, DWORD Usage, D3DFORMAT Format, D3DPOOL Pool, IDirect3DVolumeTexture8** ppVolumeTexture) override { return m_pDevice->CreateVolumeTexture(Width, Height, Depth, Levels, Usage, Format, Pool, ppVolumeTexture); }
  HRESULT CreateCubeTexture(UINT EdgeLength, UINT Levels, DWORD Usage, D3DFORMAT Format, D3DPOOL Pool, IDirect3DCubeTexture8** ppCubeTexture) override { return m_pDevice->CreateCubeTexture(EdgeLength, Levels, Usage, Format, Pool, ppCubeTexture); }
  HRESULT CreateVertexBuffer(UINT Length, DWORD Usage, DWORD FVF, D3DPOOL Pool, IDirect3DVertexBuffer8** ppVertexBuffer) override { return m_pDevice->CreateVertexBuffer(Length, Usage, FVF, Pool, ppVertexBuffer); }
  HRESULT CreateIndexBuffer(UINT Length, DWORD Usage, D3DFORMAT Format, D3DPOOL Pool, IDirect3DIndexBuffer8** ppIndexBuffer) override { return m_pDevice->CreateIndexBuffer(Length, Usage, Format, Pool, ppIndexBuffer); }
  HRESULT CreateRenderTarget(UINT Width, UINT Height, D3DFORMAT Format, D3DMULTISAMPLE_TYPE MultiSample, BOOL Lockable, IDirect3DSurface8** ppSurface) override { return m_pDevice->CreateRenderTarget(Width, Height, Format, MultiSample, Lockable, ppSurface); }
  HRESULT CreateDepthStencilSurface(UINT Width, UINT Height, D3DFORMAT Format, D3DMULTISAMPLE_TYPE MultiSample, IDirect3DSurface8** ppSurface) override { return m_pDevice->CreateDepthStencilSurface(Width, Height, Format, MultiSample, ppSurface); }
  // Image surfaces and copies go straight to the real device as well, so any upload path through
  // CreateImageSurface and CopyRects sees the real device's size rules, not the reported ones.
  HRESULT CreateImageSurface(UINT Width, UINT Height, D3DFORMAT Format, IDirect3DSurface8** ppSurface) override { return m_pDevice->CreateImageSurface(Width, Height, Format, ppSurface); }
  HRESULT CopyRects(IDirect3DSurface8* pSourceSurface, const RECT* pSourceRectsArray, UINT cRects, IDirect3DSurface8* pDestinationSurface, const POINT* pDestPointsArray) override { return m_pDevice->CopyRects(pSourceSurface, pSourceRectsArray, cRects, pDestinationSurface, pDestPointsArray); }
  HRESULT UpdateTexture(IDirect3DBaseTexture8* pSourceTexture, IDirect3DBaseTexture8* pDestinationTexture) override { return m_pDevice->UpdateTexture(pSourceTexture, pDestinationTexture); }
  HRESULT GetFrontBuffer(IDirect3DSurface8* pDestSurface) override { return m_pDevice->GetFrontBuffer(pDestSurface); }
  HRESULT SetRenderTarget(IDirect3DSurface8* pRenderTarget, IDirect3DSurface8* pNewZStencil) override { return m_pDevice->SetRenderTarget(pRenderTarget, pNewZStencil); }
  // The surfaces handed back are the real device's, with their reference counts raised by the real
  // device. The caller releases them as usual.
  HRESULT GetRenderTarget(IDirect3DSurface8** ppRenderTarget) override { return m_pDevice->GetRenderTarget(ppRenderTarget); }
  HRESULT GetDepthStencilSurface(IDirect3DSurface8** ppZStencilSurface) override { return m_pDevice->GetDepthStencilSurface(ppZStencilSurface); }
  HRESULT BeginScene() override { return m_pDevice->BeginScene(); }
  HRESULT EndScene() override { return m_pDevice->EndScene(); }
  HRESULT Clear(DWORD Count, const D3DRECT* pRects, DWORD Flags, D3DCOLOR Color, float Z, DWORD Stencil) override { return m_pDevice->Clear(Count, pRects, Flags, Color, Z, Stencil); }
  HRESULT SetTransform(D3DTRANSFORMSTATETYPE State, const D3DMATRIX* pMatrix) override { return m_pDevice->SetTransform(State, pMatrix); }
  HRESULT GetTransform(D3DTRANSFORMSTATETYPE State, D3DMATRIX* pMatrix) override { return m_pDevice->GetTransform(State, pMatrix); }
  HRESULT MultiplyTransform(D3DTRANSFORMSTATETYPE State, const D3DMATRIX* pMatrix) override { return m_pDevice->MultiplyTransform(State, pMatrix); }
  HRESULT SetViewport(const D3DVIEWPORT8* pViewport) override { return m_pDevice->SetViewport(pViewport); }
  HRESULT GetViewport(D3DVIEWPORT8* pViewport) override { return m_pDevice->GetViewport(pViewport); }
  HRESULT SetMaterial(const D3DMATERIAL8* pMaterial) override { return m_pDevice->SetMaterial(pMaterial); }
  HRESULT GetMaterial(D3DMATERIAL8* pMaterial) override { return m_pDevice->GetMaterial(pMaterial); }
  HRESULT SetLight(DWORD Index, const D3DLIGHT8* pLight) override { return m_pDevice->SetLight(Index, pLight); }
  HRESULT GetLight(DWORD Index, D3DLIGHT8* pLight) override { return m_pDevice->GetLight(Index, pLight); }
  HRESULT LightEnable(DWORD Index, BOOL Enable) override { return m_pDevice->LightEnable(Index, Enable); }
  HRESULT GetLightEnable(DWORD Index, BOOL* pEnable) override { return m_pDevice->GetLightEnable(Index, pEnable); }
  HRESULT SetClipPlane(DWORD Index, const float* pPlane) override { return m_pDevice->SetClipPlane(Index, pPlane); }
  HRESULT GetClipPlane(DWORD Index, float* pPlane) override { return m_pDevice->GetClipPlane(Index, pPlane); }
  HRESULT SetRenderState(D3DRENDERSTATETYPE State, DWORD Value) override { return m_pDevice->SetRenderState(State, Value); }
  HRESULT GetRenderState(D3DRENDERSTATETYPE State, DWORD* pValue) override { return m_pDevice->GetRenderState(State, pValue); }
  HRESULT BeginStateBlock() override { return m_pDevice->BeginStateBlock(); }
  HRESULT EndStateBlock(DWORD* pToken) override { return m_pDevice->EndStateBlock(pToken); }
  HRESULT ApplyStateBlock(DWORD Token) override { return m_pDevice->ApplyStateBlock(Token); }
  HRESULT CaptureStateBlock(DWORD Token) override { return m_pDevice->CaptureStateBlock(Token); }
  HRESULT DeleteStateBlock(DWORD Token) override { return m_pDevice->DeleteStateBlock(Token); }
  HRESULT CreateStateBlock(D3DSTATEBLOCKTYPE Type, DWORD* pToken) override { return m_pDevice->CreateStateBlock(Type, pToken); }
  HRESULT SetClipStatus(const D3DCLIPSTATUS8* pClipStatus) override { return m_pDevice->SetClipStatus(pClipStatus); }
  HRESULT GetClipStatus(D3DCLIPSTATUS8* pClipStatus) override { return m_pDevice->GetClipStatus(pClipStatus); }
  HRESULT GetTexture(DWORD Stage, IDirect3DBaseTexture8** ppTexture) override { return m_pDevice->GetTexture(Stage, ppTexture); }
  // Textures set here bind to the real device's stages directly. No texture made through the
  // wrapper is wrapped or copied on the way.
  HRESULT SetTexture(DWORD Stage, IDirect3DBaseTexture8* pTexture) override { return m_pDevice->SetTexture(Stage, pTexture); }
  HRESULT GetTextureStageState(DWORD Stage, D3DTEXTURESTAGESTATETYPE Type, DWORD* pValue) override { return m_pDevice->GetTextureStageState(Stage, Type, pValue); }
  HRESULT SetTextureStageState(DWORD Stage, D3DTEXTURESTAGESTATETYPE Type, DWORD Value) override { return m_pDevice->SetTextureStageState(Stage, Type, Value); }
  HRESULT ValidateDevice(DWORD* pNumPasses) override { return m_pDevice->ValidateDevice(pNumPasses); }
  HRESULT GetInfo(DWORD DevInfoID, void* pDevInfoStruct, DWORD DevInfoStructSize) override { return m_pDevice->GetInfo(DevInfoID, pDevInfoStruct, DevInfoStructSize); }
  HRESULT SetPaletteEntries(UINT PaletteNumber, const PALETTEENTRY* pEntries) override { return m_pDevice->SetPaletteEntries(PaletteNumber, pEntries); }
  HRESULT GetPaletteEntries(UINT PaletteNumber, PALETTEENTRY* pEntries) override { return m_pDevice->GetPaletteEntries(PaletteNumber, pEntries); }
  HRESULT SetCurrentTexturePalette(UINT PaletteNumber) override { return m_pDevice->SetCurrentTexturePalette(PaletteNumber); }
  HRESULT GetCurrentTexturePalette(UINT* PaletteNumber) override { return m_pDevice->GetCurrentTexturePalette(PaletteNumber); }
  HRESULT DrawPrimitive(D3DPRIMITIVETYPE PrimitiveType, UINT StartVertex, UINT PrimitiveCount) override { return m_pDevice->DrawPrimitive(PrimitiveType, StartVertex, PrimitiveCount); }
  HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE PrimitiveType, UINT minIndex, UINT NumVertices, UINT startIndex, UINT primCount) override { return m_pDevice->DrawIndexedPrimitive(PrimitiveType, minIndex, NumVertices, startIndex, primCount); }
  HRESULT DrawPrimitiveUP(D3DPRIMITIVETYPE PrimitiveType, UINT PrimitiveCount, const void* pVertexStreamZeroData, UINT VertexStreamZeroStride) override { return m_pDevice->DrawPrimitiveUP(PrimitiveType, PrimitiveCount, pVertexStreamZeroData, VertexStreamZeroStride); }
  HRESULT DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE PrimitiveType, UINT MinVertexIndex, UINT NumVertexIndices, UINT PrimitiveCount, const void* pIndexData, D3DFORMAT IndexDataFormat, const void* pVertexStreamZeroData, UINT VertexStreamZeroStride) override { return m_pDevice->DrawIndexedPrimitiveUP(PrimitiveType, MinVertexIndex, NumVertexIndices, PrimitiveCount, pIndexData, IndexDataFormat, pVertexStreamZeroData, VertexStreamZeroStride); }
  HRESULT ProcessVertices(UINT SrcStartIndex, UINT DestIndex, UINT VertexCount, IDirect3DVertexBuffer8* pDestBuffer, DWORD Flags) override { return m_pDevice->ProcessVertices(SrcStartIndex, DestIndex, VertexCount, pDestBuffer, Flags); }
  HRESULT CreateVertexShader(const DWORD* pDeclaration, const DWORD* pFunction, DWORD* pHandle, DWORD Usage) override { return m_pDevice->CreateVertexShader(pDeclaration, pFunction, pHandle, Usage); }
  HRESULT SetVertexShader(DWORD Handle) override { return m_pDevice->SetVertexShader(Handle); }
  HRESULT GetVertexShader(DWORD* pHandle) override { return m_pDevice->GetVertexShader(pHandle); }
  HRESULT DeleteVertexShader(DWORD Handle) override { return m_pDevice->DeleteVertexShader(Handle); }
  HRESULT SetVertexShaderConstant(DWORD Register, const void* pConstantData, DWORD ConstantCount) override { return m_pDevice->SetVertexShaderConstant(Register, pConstantData, ConstantCount); }
  HRESULT GetVertexShaderConstant(DWORD Register, void* pConstantData, DWORD ConstantCount) override { return m_pDevice->GetVertexShaderConstant(Register, pConstantData, ConstantCount); }
  HRESULT GetVertexShaderDeclaration(DWORD Handle, void* pData, DWORD* pSizeOfData) override { return m_pDevice->GetVertexShaderDeclaration(Handle, pData, pSizeOfData); }
  HRESULT GetVertexShaderFunction(DWORD Handle, void* pData, DWORD* pSizeOfData) override { return m_pDevice->GetVertexShaderFunction(Handle, pData, pSizeOfData); }
  HRESULT SetStreamSource(UINT StreamNumber, IDirect3DVertexBuffer8* pStreamData, UINT Stride) override { return m_pDevice->SetStreamSource(StreamNumber, pStreamData, Stride); }
  HRESULT GetStreamSource(UINT StreamNumber, IDirect3DVertexBuffer8** ppStreamData, UINT* pStride) override { return m_pDevice->GetStreamSource(StreamNumber, ppStreamData, pStride); }
  HRESULT SetIndices(IDirect3DIndexBuffer8* pIndexData, UINT BaseVertexIndex) override { return m_pDevice->SetIndices(pIndexData, BaseVertexIndex); }
  HRESULT GetIndices(IDirect3DIndexBuffer8** ppIndexData, UINT* pBaseVertexIndex) override { return m_pDevice->GetIndices(ppIndexData, pBaseVertexIndex); }
  HRESULT CreatePixelShader(const DWORD* pFunction, DWORD* pHandle) override { return m_pDevice->CreatePixelShader(pFunction, pHandle); }
  HRESULT SetPixelShader(DWORD Handle) override { return m_pDevice->SetPixelShader(Handle); }
  HRESULT GetPixelShader(DWORD* pHandle) override { return m_pDevice->GetPixelShader(pHandle); }
  HRESULT DeletePixelShader(DWORD Handle) override { return m_pDevice->DeletePixelShader(Handle); }
  HRESULT SetPixelShaderConstant(DWORD Register, const void* pConstantData, DWORD ConstantCount) override { return m_pDevice->SetPixelShaderConstant(Register, pConstantData, ConstantCount); }
  HRESULT GetPixelShaderConstant(DWORD Register, void* pConstantData, DWORD ConstantCount) override { return m_pDevice->GetPixelShaderConstant(Register, pConstantData, ConstantCount); }
  HRESULT GetPixelShaderFunction(DWORD Handle, void* pData, DWORD* pSizeOfData) override { return m_pDevice->GetPixelShaderFunction(Handle, pData, pSizeOfData); }
  HRESULT DrawRectPatch(UINT Handle, const float* pNumSegs, const D3DRECTPATCH_INFO* pRectPatchInfo) override { return m_pDevice->DrawRectPatch(Handle, pNumSegs, pRectPatchInfo); }
  HRESULT DrawTriPatch(UINT Handle, const float* pNumSegs, const D3DTRIPATCH_INFO* pTriPatchInfo) override { return m_pDevice->DrawTriPatch(Handle, pNumSegs, pTriPatchInfo); }
  HRESULT DeletePatch(UINT Handle) override { return m_pDevice->DeletePatch(Handle); }

 private:
  // The only state the wrapper holds. Every override except GetDeviceCaps is a single call through
  // this pointer.
  IDirect3DDevice8* m_pDevice;
};

}  // namespace mediatest
