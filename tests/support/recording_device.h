// A Direct3D 8 device without GL, for tests of what code asks of a device: it keeps vertex and
// index buffers in memory and records every lock with its flags, the vertex-shader constants,
// created and deleted shaders (with their blobs), stream bindings, draws and patch calls. Calls
// the tests do not need answer E_NOTIMPL. Beside it, a texture in memory.
#pragma once

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "d3d8/d3d8.h"

namespace testsupport {

// One entry per lock that succeeded, with the offset, size and flags the caller passed; a refused
// lock adds none.
struct LockRecord {
  UINT offset;
  UINT size;
  DWORD flags;
};

// The calls of a resource that the code under test never makes.
template <typename Base>
class FakeResource : public Base {
 public:
  // Resource calls that hold no state: the interface query answers E_NOINTERFACE, the private data
  // calls E_NOTIMPL, priority always 0 and PreLoad nothing.
  HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
  HRESULT GetDevice(IDirect3DDevice8**) override { return E_NOTIMPL; }
  HRESULT SetPrivateData(REFGUID, const void*, DWORD, DWORD) override { return E_NOTIMPL; }
  HRESULT GetPrivateData(REFGUID, void*, DWORD*) override { return E_NOTIMPL; }
  HRESULT FreePrivateData(REFGUID) override { return E_NOTIMPL; }
  DWORD SetPriority(DWORD) override { return 0; }
  DWORD GetPriority() override { return 0; }
  void PreLoad() override {}
};

// One body for both buffer kinds: Base is the interface it stands for and Desc the description
// struct that GetDesc hands back.
template <typename Base, typename Desc>
class FakeBuffer : public FakeResource<Base> {
 public:
  // Every byte starts as 0xCD, so a test can tell bytes the code wrote, zeros included, from bytes
  // it never touched.
  FakeBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool, DWORD fvf) : bytes(length, 0xCD) {
    desc.Format = format;
    desc.Usage = usage;
    desc.Pool = pool;
    desc.Size = length;
    // Only the vertex buffer description has an FVF member; for an index buffer this assignment is
    // compiled out and the fvf argument is dropped.
    if constexpr (requires { desc.FVF; }) desc.FVF = fvf;
  }

  // The count starts at 1 and the buffer deletes itself when Release brings it to 0; a buffer the
  // device makes is given a second reference at once, so it lives until both its holder and the
  // device have released it.
  ULONG AddRef() override { return ++refs; }
  ULONG Release() override {
    const ULONG left = --refs;
    if (left == 0) delete this;
    return left;
  }

  // Refused with no record when failLocks is set, when the buffer is already locked, or when the
  // span leaves the buffer. The offset is checked first so that bytes.size() - offset cannot wrap:
  // on a 100-byte buffer, offset 60 and size 50 gives 50 > 40 and is refused. A size of 0 passes,
  // is recorded as 0, and the pointer still goes to the offset.
  HRESULT Lock(UINT offset, UINT size, BYTE** data, DWORD flags) override {
    if (failLocks || locked || offset > bytes.size() || size > bytes.size() - offset) return D3DERR_INVALIDCALL;
    locks.push_back({offset, size, flags});
    locked = true;
    *data = bytes.data() + offset;
    return D3D_OK;
  }
  // An unlock without a lock is refused and not counted, so unlocks counts matched pairs only and
  // can be compared with locks.size().
  HRESULT Unlock() override {
    if (!locked) return D3DERR_INVALIDCALL;
    locked = false;
    ++unlocks;
    return D3D_OK;
  }
  HRESULT GetDesc(Desc* d) override {
    *d = desc;
    return D3D_OK;
  }
  D3DRESOURCETYPE GetType() override { return D3DRTYPE_VERTEXBUFFER; }

  // The contents, written by the code under test through the pointer Lock hands out.
  std::vector<BYTE> bytes;
  Desc desc{};
  std::vector<LockRecord> locks;
  int unlocks = 0;
  // True from a successful Lock to the Unlock that follows; while it is set, every further Lock is
  // refused.
  bool locked = false;
  bool failLocks = false;
  ULONG refs = 1;
};

using FakeVB = FakeBuffer<IDirect3DVertexBuffer8, D3DVERTEXBUFFER_DESC>;
using FakeIB = FakeBuffer<IDirect3DIndexBuffer8, D3DINDEXBUFFER_DESC>;

// A texture in memory: 32-bit texels in a chain of levels, each half the size of the one
// before. A lock gives the level at its full pitch, from the rectangle's corner when one is
// given, and notes the rectangle; failLock makes locks fail. A texture the device makes is
// freed with its last reference; one a test makes is the test's.
class MemoryTexture : public FakeResource<IDirect3DTexture8> {
 public:
  // Level 0 has width x height texels of fill; each further level halves both sides, floored at 1,
  // so 5 x 3 with three levels gives 5 x 3, 2 x 1 and 1 x 1. Texels are always 32-bit whatever
  // format the description names.
  MemoryTexture(UINT width, UINT height, D3DFORMAT format = D3DFMT_A8R8G8B8, UINT levels = 1, DWORD fill = 0)
      : pixels(static_cast<std::size_t>(width) * height, fill) {
    desc.Width = width;
    desc.Height = height;
    desc.Format = format;
    desc.Type = D3DRTYPE_TEXTURE;
    desc.Pool = D3DPOOL_MANAGED;
    for (UINT l = 1; l < levels; ++l) {
      width = std::max(1u, width / 2);
      height = std::max(1u, height / 2);
      mips.push_back({width, height, std::vector<DWORD>(static_cast<std::size_t>(width) * height, fill)});
    }
  }

  ULONG AddRef() override { return ++refs; }
  // Deletes itself at 0 only when owned is set; otherwise the count may reach 0 and the object
  // stays with whoever made it.
  ULONG Release() override {
    const ULONG left = --refs;
    if (left == 0 && owned) delete this;
    return left;
  }
  D3DRESOURCETYPE GetType() override { return D3DRTYPE_TEXTURE; }
  DWORD SetLOD(DWORD) override { return 0; }
  DWORD GetLOD() override { return 0; }
  // Level 0 plus one per entry in mips.
  DWORD GetLevelCount() override { return static_cast<DWORD>(1 + mips.size()); }
  // Levels run from 0 to mips.size(); the level 0 description is copied and its size fields
  // replaced, with Size always 4 bytes a texel, so level 1 of a 256 x 128 texture reports 128 x 64
  // and 32768.
  HRESULT GetLevelDesc(UINT level, D3DSURFACE_DESC* out) override {
    if (level > mips.size()) return D3DERR_INVALIDCALL;
    *out = desc;
    out->Width = Width(level);
    out->Height = Height(level);
    out->Size = out->Width * out->Height * 4;
    return D3D_OK;
  }
  HRESULT GetSurfaceLevel(UINT, IDirect3DSurface8**) override { return E_NOTIMPL; }
  // Flags are ignored and nothing marks the texture locked, so UnlockRect always succeeds. With a
  // rectangle the pointer moves top * width + left texels in, while the pitch stays the full level
  // width: on an 8-wide level, left 2 and top 3 start 26 texels in with a pitch of 32. lockedRect
  // changes only when a rectangle is given.
  HRESULT LockRect(UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD) override {
    if (failLock || level > mips.size()) return D3DERR_INVALIDCALL;
    DWORD* bits = Texels(level).data();
    if (rect) {
      lockedRect = *rect;
      bits += static_cast<std::size_t>(rect->top) * Width(level) + rect->left;
    }
    locked->pBits = bits;
    locked->Pitch = static_cast<INT>(Width(level) * 4);
    return D3D_OK;
  }
  HRESULT UnlockRect(UINT) override { return D3D_OK; }
  HRESULT AddDirtyRect(const RECT*) override { return D3D_OK; }

  // Level 0 answers from the description and pixels, higher levels from mips[level - 1]; level
  // must be below GetLevelCount().
  UINT Width(UINT level) const { return level == 0 ? desc.Width : mips[level - 1].width; }
  UINT Height(UINT level) const { return level == 0 ? desc.Height : mips[level - 1].height; }
  std::vector<DWORD>& Texels(UINT level) { return level == 0 ? pixels : mips[level - 1].texels; }
  // Row-major, top row first: on a 4-wide level, x 1 and y 2 is index 9.
  DWORD Texel(UINT level, UINT x, UINT y) { return Texels(level)[static_cast<std::size_t>(y) * Width(level) + x]; }

  struct Mip {
    UINT width, height;
    std::vector<DWORD> texels;
  };
  std::vector<DWORD> pixels;  // level 0, top row first
  std::vector<Mip> mips;      // levels 1 and on
  D3DSURFACE_DESC desc{};     // of level 0
  RECT lockedRect{};
  bool failLock = false;
  ULONG refs = 1;
  bool owned = false;  // made by a device: freed with its last reference
};

// One per shader created; pixel shaders carry no declaration.
struct ShaderRecord {
  DWORD handle;
  bool pixel;
  std::vector<DWORD> declaration;  // up to and with D3DVSD_END
  std::string body;                // the blob after its version token, up to the first NUL
  DWORD version;
  DWORD usage;
};

// The arguments of one indexed draw exactly as passed; no bindings or states are kept with it.
struct DrawRecord {
  D3DPRIMITIVETYPE type;
  UINT minIndex, numVertices, startIndex, primCount;
};

class RecordingDevice : public IDirect3DDevice8 {
 public:
  // Every register starts at -777 so a register never written can be told from one written with
  // zero.
  RecordingDevice() { constants.fill(-777.0f); }

  HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
  ULONG AddRef() override { return ++refs; }
  // Only counts down and never deletes; the device belongs to whoever made it.
  ULONG Release() override { return --refs; }

  // Buffers stay owned by the device too, so tests can look at them after their holder is gone.
  HRESULT CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool, IDirect3DVertexBuffer8** out) override {
    vbCalls.push_back({length, usage, fvf, pool});
    if (failCreateBuffers) return D3DERR_OUTOFVIDEOMEMORY;
    auto* vb = new FakeVB(length, usage, D3DFMT_VERTEXDATA, pool, fvf);
    vb->AddRef();
    vertexBuffers.push_back(vb);
    *out = vb;
    return D3D_OK;
  }
  // As for vertex buffers; the index format is stored in fvfOrFormat and the buffer gets no FVF.
  HRESULT CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool, IDirect3DIndexBuffer8** out) override {
    ibCalls.push_back({length, usage, static_cast<DWORD>(format), pool});
    if (failCreateBuffers) return D3DERR_OUTOFVIDEOMEMORY;
    auto* ib = new FakeIB(length, usage, format, pool, 0);
    ib->AddRef();
    indexBuffers.push_back(ib);
    *out = ib;
    return D3D_OK;
  }
  // Drops the device's reference to each buffer: one its holder has already released is deleted
  // here, one still held is left with a single reference.
  ~RecordingDevice() override {
    for (auto* vb : vertexBuffers) vb->Release();
    for (auto* ib : indexBuffers) ib->Release();
  }

  // There are 256 registers of four floats, 16 bytes each; a write that would run past the last
  // register is refused with nothing copied or recorded, so register 254 takes a count of 2 but
  // not 3.
  HRESULT SetVertexShaderConstant(DWORD reg, const void* data, DWORD count) override {
    if (reg + count > constants.size() / 4) return D3DERR_INVALIDCALL;
    std::memcpy(&constants[reg * 4], data, count * 16);
    constantWrites.push_back({reg, count});
    return D3D_OK;
  }
  HRESULT GetVertexShaderConstant(DWORD reg, void* data, DWORD count) override {
    if (reg + count > constants.size() / 4) return D3DERR_INVALIDCALL;
    std::memcpy(data, &constants[reg * 4], count * 16);
    return D3D_OK;
  }
  // The four floats of register reg, read without a range check; reg must be below 256.
  const float* C(DWORD reg) const { return &constants[reg * 4]; }

  // Both kinds go through Create, which records the shader and hands out its handle.
  HRESULT CreateVertexShader(const DWORD* decl, const DWORD* function, DWORD* handle, DWORD usage) override {
    return Create(decl, function, handle, usage, false);
  }
  HRESULT CreatePixelShader(const DWORD* function, DWORD* handle) override {
    return Create(nullptr, function, handle, 0, true);
  }
  // Deletion is only recorded; the shader stays in shaders, so handles are never handed out twice.
  HRESULT DeleteVertexShader(DWORD handle) override {
    deleted.push_back({handle, false});
    return D3D_OK;
  }
  HRESULT DeletePixelShader(DWORD handle) override {
    deleted.push_back({handle, true});
    return D3D_OK;
  }

  // Only the latest binding is kept; the stream number is ignored.
  HRESULT SetStreamSource(UINT stream, IDirect3DVertexBuffer8* vb, UINT stride) override {
    streamVB = vb;
    streamStride = stride;
    return D3D_OK;
  }
  // Only the latest index buffer and base vertex are kept.
  HRESULT SetIndices(IDirect3DIndexBuffer8* ib, UINT base) override {
    indices = ib;
    baseVertex = base;
    return D3D_OK;
  }
  HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE type, UINT minIndex, UINT numVertices, UINT startIndex,
                               UINT primCount) override {
    draws.push_back({type, minIndex, numVertices, startIndex, primCount});
    return D3D_OK;
  }
  // Drawing and deleting a patch both count into the one counter.
  HRESULT DrawRectPatch(UINT handle, const float* segs, const D3DRECTPATCH_INFO* info) override {
    ++patchCalls;
    return D3D_OK;
  }
  HRESULT DeletePatch(UINT handle) override {
    ++patchCalls;
    return D3D_OK;
  }

  HRESULT TestCooperativeLevel() override { return E_NOTIMPL; }
  UINT GetAvailableTextureMem() override { return 0; }
  HRESULT ResourceManagerDiscardBytes(DWORD) override { return E_NOTIMPL; }
  HRESULT GetDirect3D(IDirect3D8**) override { return E_NOTIMPL; }
  HRESULT GetDeviceCaps(D3DCAPS8*) override { return E_NOTIMPL; }
  HRESULT GetDisplayMode(D3DDISPLAYMODE*) override { return E_NOTIMPL; }
  HRESULT GetCreationParameters(D3DDEVICE_CREATION_PARAMETERS*) override { return E_NOTIMPL; }
  HRESULT SetCursorProperties(UINT, UINT, IDirect3DSurface8*) override { return E_NOTIMPL; }
  void SetCursorPosition(int, int, DWORD) override {}
  BOOL ShowCursor(BOOL) override { return 0; }
  HRESULT CreateAdditionalSwapChain(D3DPRESENT_PARAMETERS*, IDirect3DSwapChain8**) override { return E_NOTIMPL; }
  HRESULT Reset(D3DPRESENT_PARAMETERS*) override { return E_NOTIMPL; }
  HRESULT Present(const RECT*, const RECT*, HWND, const RGNDATA*) override { return E_NOTIMPL; }
  HRESULT GetBackBuffer(UINT, D3DBACKBUFFER_TYPE, IDirect3DSurface8**) override { return E_NOTIMPL; }
  HRESULT GetRasterStatus(D3DRASTER_STATUS*) override { return E_NOTIMPL; }
  void SetGammaRamp(DWORD, const D3DGAMMARAMP*) override {}
  void GetGammaRamp(D3DGAMMARAMP*) override {}
  HRESULT CreateTexture(UINT, UINT, UINT, DWORD, D3DFORMAT, D3DPOOL, IDirect3DTexture8**) override { return E_NOTIMPL; }
  HRESULT CreateVolumeTexture(UINT, UINT, UINT, UINT, DWORD, D3DFORMAT, D3DPOOL, IDirect3DVolumeTexture8**) override { return E_NOTIMPL; }
  HRESULT CreateCubeTexture(UINT, UINT, DWORD, D3DFORMAT, D3DPOOL, IDirect3DCubeTexture8**) override { return E_NOTIMPL; }
  HRESULT CreateRenderTarget(UINT, UINT, D3DFORMAT, D3DMULTISAMPLE_TYPE, BOOL, IDirect3DSurface8**) override { return E_NOTIMPL; }
  HRESULT CreateDepthStencilSurface(UINT, UINT, D3DFORMAT, D3DMULTISAMPLE_TYPE, IDirect3DSurface8**) override { return E_NOTIMPL; }
  HRESULT CreateImageSurface(UINT, UINT, D3DFORMAT, IDirect3DSurface8**) override { return E_NOTIMPL; }
  HRESULT CopyRects(IDirect3DSurface8*, const RECT*, UINT, IDirect3DSurface8*, const POINT*) override { return E_NOTIMPL; }
  HRESULT UpdateTexture(IDirect3DBaseTexture8*, IDirect3DBaseTexture8*) override { return E_NOTIMPL; }
  HRESULT GetFrontBuffer(IDirect3DSurface8*) override { return E_NOTIMPL; }
  HRESULT SetRenderTarget(IDirect3DSurface8*, IDirect3DSurface8*) override { return E_NOTIMPL; }
  HRESULT GetRenderTarget(IDirect3DSurface8**) override { return E_NOTIMPL; }
  HRESULT GetDepthStencilSurface(IDirect3DSurface8**) override { return E_NOTIMPL; }
  HRESULT BeginScene() override { return E_NOTIMPL; }
  HRESULT EndScene() override { return E_NOTIMPL; }
  HRESULT Clear(DWORD, const D3DRECT*, DWORD, D3DCOLOR, float, DWORD) override { return E_NOTIMPL; }
  HRESULT SetTransform(D3DTRANSFORMSTATETYPE, const D3DMATRIX*) override { return E_NOTIMPL; }
  HRESULT GetTransform(D3DTRANSFORMSTATETYPE, D3DMATRIX*) override { return E_NOTIMPL; }
  HRESULT MultiplyTransform(D3DTRANSFORMSTATETYPE, const D3DMATRIX*) override { return E_NOTIMPL; }
  HRESULT SetViewport(const D3DVIEWPORT8*) override { return E_NOTIMPL; }
  HRESULT GetViewport(D3DVIEWPORT8*) override { return E_NOTIMPL; }
  HRESULT SetMaterial(const D3DMATERIAL8*) override { return E_NOTIMPL; }
  HRESULT GetMaterial(D3DMATERIAL8*) override { return E_NOTIMPL; }
  HRESULT SetLight(DWORD, const D3DLIGHT8*) override { return E_NOTIMPL; }
  HRESULT GetLight(DWORD, D3DLIGHT8*) override { return E_NOTIMPL; }
  HRESULT LightEnable(DWORD, BOOL) override { return E_NOTIMPL; }
  HRESULT GetLightEnable(DWORD, BOOL*) override { return E_NOTIMPL; }
  HRESULT SetClipPlane(DWORD, const float*) override { return E_NOTIMPL; }
  HRESULT GetClipPlane(DWORD, float*) override { return E_NOTIMPL; }
  HRESULT SetRenderState(D3DRENDERSTATETYPE, DWORD) override { return E_NOTIMPL; }
  HRESULT GetRenderState(D3DRENDERSTATETYPE, DWORD*) override { return E_NOTIMPL; }
  HRESULT BeginStateBlock() override { return E_NOTIMPL; }
  HRESULT EndStateBlock(DWORD*) override { return E_NOTIMPL; }
  HRESULT ApplyStateBlock(DWORD) override { return E_NOTIMPL; }
  HRESULT CaptureStateBlock(DWORD) override { return E_NOTIMPL; }
  HRESULT DeleteStateBlock(DWORD) override { return E_NOTIMPL; }
  HRESULT CreateStateBlock(D3DSTATEBLOCKTYPE, DWORD*) override { return E_NOTIMPL; }
  HRESULT SetClipStatus(const D3DCLIPSTATUS8*) override { return E_NOTIMPL; }
  HRESULT GetClipStatus(D3DCLIPSTATUS8*) override { return E_NOTIMPL; }
  HRESULT GetTexture(DWORD, IDirect3DBaseTexture8**) override { return E_NOTIMPL; }
  HRESULT SetTexture(DWORD, IDirect3DBaseTexture8*) override { return E_NOTIMPL; }
  HRESULT GetTextureStageState(DWORD, D3DTEXTURESTAGESTATETYPE, DWORD*) override { return E_NOTIMPL; }
  HRESULT SetTextureStageState(DWORD, D3DTEXTURESTAGESTATETYPE, DWORD) override { return E_NOTIMPL; }
  HRESULT ValidateDevice(DWORD*) override { return E_NOTIMPL; }
  HRESULT GetInfo(DWORD, void*, DWORD) override { return E_NOTIMPL; }
  HRESULT SetPaletteEntries(UINT, const PALETTEENTRY*) override { return E_NOTIMPL; }
  HRESULT GetPaletteEntries(UINT, PALETTEENTRY*) override { return E_NOTIMPL; }
  HRESULT SetCurrentTexturePalette(UINT) override { return E_NOTIMPL; }
  HRESULT GetCurrentTexturePalette(UINT*) override { return E_NOTIMPL; }
  HRESULT DrawPrimitive(D3DPRIMITIVETYPE, UINT, UINT) override { return E_NOTIMPL; }
  HRESULT DrawPrimitiveUP(D3DPRIMITIVETYPE, UINT, const void*, UINT) override { return E_NOTIMPL; }
  HRESULT DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE, UINT, UINT, UINT, const void*, D3DFORMAT, const void*, UINT) override { return E_NOTIMPL; }
  HRESULT ProcessVertices(UINT, UINT, UINT, IDirect3DVertexBuffer8*, DWORD) override { return E_NOTIMPL; }
  HRESULT SetVertexShader(DWORD) override { return E_NOTIMPL; }
  HRESULT GetVertexShader(DWORD*) override { return E_NOTIMPL; }
  HRESULT GetVertexShaderDeclaration(DWORD, void*, DWORD*) override { return E_NOTIMPL; }
  HRESULT GetVertexShaderFunction(DWORD, void*, DWORD*) override { return E_NOTIMPL; }
  HRESULT GetStreamSource(UINT, IDirect3DVertexBuffer8**, UINT*) override { return E_NOTIMPL; }
  HRESULT GetIndices(IDirect3DIndexBuffer8**, UINT*) override { return E_NOTIMPL; }
  HRESULT SetPixelShader(DWORD) override { return E_NOTIMPL; }
  HRESULT GetPixelShader(DWORD*) override { return E_NOTIMPL; }
  HRESULT SetPixelShaderConstant(DWORD, const void*, DWORD) override { return E_NOTIMPL; }
  HRESULT GetPixelShaderConstant(DWORD, void*, DWORD) override { return E_NOTIMPL; }
  HRESULT GetPixelShaderFunction(DWORD, void*, DWORD*) override { return E_NOTIMPL; }
  HRESULT DrawTriPatch(UINT, const float*, const D3DTRIPATCH_INFO*) override { return E_NOTIMPL; }

  // One per buffer creation call, failed ones included; fvfOrFormat holds the FVF for a vertex
  // buffer and the D3DFORMAT for an index buffer.
  struct BufferCall {
    UINT length;
    DWORD usage;
    DWORD fvfOrFormat;
    D3DPOOL pool;
  };
  // One per accepted constant write: the first register and how many were written.
  struct ConstantWrite {
    DWORD reg, count;
  };
  struct Deleted {
    DWORD handle;
    bool pixel;
  };

  // 256 registers of four floats.
  std::array<float, 256 * 4> constants;
  std::vector<ConstantWrite> constantWrites;
  // The device's own reference to each buffer it made, in order of creation.
  std::vector<FakeVB*> vertexBuffers;
  std::vector<FakeIB*> indexBuffers;
  std::vector<BufferCall> vbCalls, ibCalls;
  std::vector<ShaderRecord> shaders;
  std::vector<Deleted> deleted;
  std::vector<DrawRecord> draws;
  IDirect3DVertexBuffer8* streamVB = nullptr;
  UINT streamStride = 0;
  IDirect3DIndexBuffer8* indices = nullptr;
  UINT baseVertex = 0;
  int patchCalls = 0;
  // Makes each later buffer creation fail after it has been recorded.
  bool failCreateBuffers = false;
  HRESULT shaderResult = D3D_OK;  // what shader creation answers
  ULONG refs = 1;

 private:
  // When shaderResult is a failure it is returned with nothing recorded and *handle untouched. The
  // declaration is copied token by token, the D3DVSD_END token included, since the do-while stores
  // each token before testing it. function must not be null: token 0 is taken as the version and
  // the bytes after it as text up to the first NUL.
  HRESULT Create(const DWORD* decl, const DWORD* function, DWORD* handle, DWORD usage, bool pixel) {
    if (FAILED(shaderResult)) return shaderResult;
    ShaderRecord r{};
    r.pixel = pixel;
    r.usage = usage;
    if (decl) {
      do r.declaration.push_back(*decl); while (*decl++ != D3DVSD_END());
    }
    r.version = function[0];
    r.body = reinterpret_cast<const char*>(function + 1);
    // Handles are 16 times the shader's place in creation order: the first gets 16, the third (2 +
    // 1) x 16 = 48.
    r.handle = static_cast<DWORD>(shaders.size() + 1) * 16;
    shaders.push_back(r);
    *handle = r.handle;
    return D3D_OK;
  }
};

}  // namespace testsupport
