// The device's shaders and draws: the Direct3D rules and checks; the GL back end draws.
#include <algorithm>
#include <cstring>

#include "d3d8/Buffer8.h"
#include "d3d8/Device8.h"
#include "d3d8/StateBlock8.h"

namespace velmora::d3d8 {
namespace {

// Upper bound handed to ParseShaderBlob for both vertex and pixel shader functions; the
// declaration token cap below keeps a declaration that has no END from being scanned past 4096
// tokens.
constexpr std::size_t kMaxShaderBlobBytes = 1u << 20;
constexpr DWORD kMaxDeclarationTokens = 4096;

// Reinterprets the bits of a declaration constant token as a float; memcpy does this within
// defined behaviour, where a pointer cast would not.
float AsFloat(DWORD d) {
  float f;
  std::memcpy(&f, &d, 4);
  return f;
}

// Bytes an element of a declaration data type takes in a vertex: 4 per float component, 8 for
// SHORT4, and any other type counts as 4. Used both to advance offsets and in the end-of-buffer
// checks.
UINT ElementBytes(DWORD type) {
  switch (type) {
    case D3DVSDT_FLOAT1: return 4;
    case D3DVSDT_FLOAT2: return 8;
    case D3DVSDT_FLOAT3: return 12;
    case D3DVSDT_FLOAT4: return 16;
    case D3DVSDT_SHORT4: return 8;
    default: return 4;
  }
}

// Vertices (or indices) that prims primitives use. For example, 10 triangles take 30 as a list and
// 12 as a strip or fan, and 10 line-strip segments take 11. Unknown types give 0; DrawCommon
// refuses those types before the count matters.
UINT VertexCount(D3DPRIMITIVETYPE type, UINT prims) {
  switch (type) {
    case D3DPT_POINTLIST: return prims;
    case D3DPT_LINELIST: return prims * 2;
    case D3DPT_LINESTRIP: return prims + 1;
    case D3DPT_TRIANGLELIST: return prims * 3;
    case D3DPT_TRIANGLESTRIP:
    case D3DPT_TRIANGLEFAN: return prims + 2;
    default: return 0;
  }
}

// The elements a flexible vertex format stands for, on the fixed-function input registers.
std::vector<VertexElement> FvfElements(DWORD fvf) {
  std::vector<VertexElement> e;
  // Offsets are packed in FVF order: position, blend weights, normal, point size, diffuse,
  // specular, then texture coordinates. For example, XYZ | DIFFUSE | TEX1 puts position at 0,
  // diffuse at 12 and texture coordinate 0 at 16, making 24 bytes per vertex.
  DWORD offset = 0;
  const DWORD pos = fvf & D3DFVF_POSITION_MASK;
  // A pretransformed position carries a fourth float, so it takes 16 bytes.
  if (pos == D3DFVF_XYZRHW) {
    e.push_back({D3DVSDE_POSITION, 0, D3DVSDT_FLOAT4, offset});
    offset += 16;
  } else if (pos != 0) {
    e.push_back({D3DVSDE_POSITION, 0, D3DVSDT_FLOAT3, offset});
    offset += 12;
    if (pos >= D3DFVF_XYZB1) offset += 4 * ((pos - D3DFVF_XYZ) / 2);  // blend weights are skipped
  }
  if (fvf & D3DFVF_NORMAL) {
    e.push_back({D3DVSDE_NORMAL, 0, D3DVSDT_FLOAT3, offset});
    offset += 12;
  }
  if (fvf & D3DFVF_PSIZE) {
    e.push_back({D3DVSDE_PSIZE, 0, D3DVSDT_FLOAT1, offset});
    offset += 4;
  }
  if (fvf & D3DFVF_DIFFUSE) {
    e.push_back({D3DVSDE_DIFFUSE, 0, D3DVSDT_D3DCOLOR, offset});
    offset += 4;
  }
  if (fvf & D3DFVF_SPECULAR) {
    e.push_back({D3DVSDE_SPECULAR, 0, D3DVSDT_D3DCOLOR, offset});
    offset += 4;
  }
  // The number of texture coordinate sets has its own bit field; at most 8 sets are described.
  const DWORD count = std::min<DWORD>((fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT, 8);
  for (DWORD i = 0; i < count; ++i) {
    // Each set's size is a 2-bit field starting at bit 16: 0 means two floats, 1 three, 2 four and
    // 3 one.
    const DWORD f = (fvf >> (16 + 2 * i)) & 3;
    const DWORD size = f == 0 ? 2 : f == 1 ? 3 : f == 2 ? 4 : 1;
    // Relies on FLOAT1 to FLOAT4 being consecutive type codes, so that a size of 3 gives FLOAT3.
    e.push_back({D3DVSDE_TEXCOORD0 + i, 0, D3DVSDT_FLOAT1 + (size - 1), offset});
    offset += 4 * size;
  }
  return e;
}

}  // namespace

// ---- shaders

HRESULT Device8::CreateVertexShader(const DWORD* decl, const DWORD* function, DWORD* handle, DWORD) {
  // Only the declaration is required; with a null function the shader has vertex inputs but no
  // programmable body.
  if (!decl || !handle) return D3DERR_INVALIDCALL;
  *handle = 0;
  auto shader = std::make_unique<VertexShader8>();
  // stream and offset track where the next register load lands. A stream token switches the stream
  // and restarts the offset at 0, and each load advances the offset by its type's size.
  DWORD stream = 0, offset = 0;
  bool ended = false;
  for (DWORD i = 0; i < kMaxDeclarationTokens; ++i) {
    const DWORD t = decl[i];
    // Every token read, END included, is kept so that GetVertexShaderDeclaration can return the
    // declaration as it was given.
    shader->declaration.push_back(t);
    if (t == D3DVSD_END()) {
      ended = true;
      break;
    }
    const DWORD kind = (t & D3DVSD_TOKENTYPEMASK) >> D3DVSD_TOKENTYPESHIFT;
    if (kind == D3DVSD_TOKEN_STREAM) {
      // A stream token with the tessellation bit set leaves the current stream and offset alone.
      if (!(t & D3DVSD_STREAMTESSMASK)) {
        stream = t & D3DVSD_STREAMNUMBERMASK;
        offset = 0;
      }
    } else if (kind == D3DVSD_TOKEN_STREAMDATA) {
      // A skip token advances the offset by 4 bytes per skipped DWORD without making an element.
      if (t & D3DVSD_DATALOADTYPEMASK) {
        offset += 4 * ((t & D3DVSD_SKIPCOUNTMASK) >> D3DVSD_SKIPCOUNTSHIFT);
      } else {
        const DWORD reg = t & D3DVSD_VERTEXREGMASK;
        const DWORD type = (t & D3DVSD_DATATYPEMASK) >> D3DVSD_DATATYPESHIFT;
        // Registers 0 to 15 and types up to SHORT4 are accepted; anything else fails the whole
        // creation.
        if (reg >= 16 || type > D3DVSDT_SHORT4) return D3DERR_INVALIDCALL;
        shader->elements.push_back({reg, stream, type, offset});
        offset += ElementBytes(type);
      }
    } else if (kind == D3DVSD_TOKEN_CONSTMEM) {
      // Each constant takes the next four tokens as floats. They are always copied into the
      // declaration, but they are kept for loading by SetVertexShader only when their register is
      // below kVertexConstants.
      const DWORD count = (t & D3DVSD_CONSTCOUNTMASK) >> D3DVSD_CONSTCOUNTSHIFT;
      const DWORD address = t & D3DVSD_CONSTADDRESSMASK;
      for (DWORD c = 0; c < count; ++c) {
        std::array<float, 4> v;
        for (int k = 0; k < 4; ++k) {
          const DWORD bits = decl[i + 1 + 4 * c + k];
          shader->declaration.push_back(bits);
          v[k] = AsFloat(bits);
        }
        if (address + c < kVertexConstants) shader->constants.push_back({address + c, v});
      }
      // Steps past the constant data so that the loop's increment lands on the next token; a count
      // of 2 skips 8 DWORDs.
      i += 4 * count;
    } else if (kind == D3DVSD_TOKEN_EXT) {
      const DWORD count = (t & D3DVSD_EXTCOUNTMASK) >> D3DVSD_EXTCOUNTSHIFT;
      for (DWORD c = 0; c < count; ++c) shader->declaration.push_back(decl[i + 1 + c]);
      // The payload of an extension token is copied into the declaration and otherwise ignored.
      i += count;
    }
  }
  // A declaration with no END within kMaxDeclarationTokens tokens is refused.
  if (!ended) return D3DERR_INVALIDCALL;
  if (function) {
    DWORD version = 0;
    std::size_t bytes = 0;
    // ParseShaderBlob reports the blob's length in bytes; function keeps bytes / 4 tokens of it
    // for GetVertexShaderFunction.
    if (!ParseShaderBlob(function, kMaxShaderBlobBytes, false, &version, &shader->body, &bytes))
      return D3DERR_INVALIDCALL;
    shader->function.assign(function, function + bytes / 4);
    if (shader->body.empty()) return D3DERR_INVALIDCALL;
    // The body is test-compiled under the GL lock, so a shader that GL refuses fails here rather
    // than at a draw.
    DeviceGlLock lock(this);
    if (!lock.ok()) return D3DERR_INVALIDCALL;
    if (!backEnd_.Compiles(GL_VERTEX_SHADER, BuildProgrammableVertexShader(shader->body), "vertex shader"))
      return D3DERR_INVALIDCALL;
  }
  std::lock_guard<DeviceMutex> guard(mutex_);
  // Ids come from one counter shared with pixel shaders. Id 3 gives handle 7, and 7 >> 1 finds the
  // shader again.
  shader->id = nextShaderId_++;
  *handle = (shader->id << 1) | 1;  // bit 0 tells a handle from an FVF code
  vertexShaders_[shader->id] = std::move(shader);
  return D3D_OK;
}

HRESULT Device8::SetVertexShader(DWORD handle) {
  std::lock_guard<DeviceMutex> guard(mutex_);
  // While a state block records, the handle is only recorded; it is neither checked nor applied.
  if (recording_) return recording_->VertexShader(handle), D3D_OK;
  if (handle & 1) {
    auto it = vertexShaders_.find(handle >> 1);
    if (it == vertexShaders_.end()) return D3DERR_INVALIDCALL;
    // The constants from the shader's declaration are loaded on every set, overwriting whatever
    // the application had put in those registers.
    for (const auto& [reg, v] : it->second->constants) state_.SetVertexConstants(reg, v.data(), 1);
  }
  // An even handle is an FVF code and is stored as it is; BuildVertexInputs turns it into elements
  // at the draw.
  state_.SetVertexShader(handle);
  return D3D_OK;
}

HRESULT Device8::GetVertexShader(DWORD* handle) {
  if (!handle) return D3DERR_INVALIDCALL;
  std::lock_guard<DeviceMutex> guard(mutex_);
  *handle = state_.vertexShader;
  return D3D_OK;
}

HRESULT Device8::DeleteVertexShader(DWORD handle) {
  // An FVF code cannot be deleted.
  if (!(handle & 1)) return D3DERR_INVALIDCALL;
  // The GL lock is held because the back end's programs built with this shader are dropped along
  // with it.
  DeviceGlLock lock(this);
  auto it = vertexShaders_.find(handle >> 1);
  if (it == vertexShaders_.end()) return D3DERR_INVALIDCALL;
  const std::uint32_t id = it->first;
  vertexShaders_.erase(it);
  // Programs made with it go too; their GL objects are not needed again.
  backEnd_.ForgetVertexShader(id);
  // If the shader was current, the device falls back to handle 0, an FVF with no elements, so
  // draws fail until another shader or format is set.
  if (state_.vertexShader == handle) state_.SetVertexShader(0);
  return D3D_OK;
}

HRESULT Device8::SetVertexShaderConstant(DWORD reg, const void* data, DWORD count) {
  // count is compared with kVertexConstants - reg rather than reg + count, so a huge count cannot
  // wrap round past the check.
  if (!data || reg >= kVertexConstants || count > kVertexConstants - reg) return D3DERR_INVALIDCALL;
  std::lock_guard<DeviceMutex> guard(mutex_);
  if (recording_) return recording_->VertexConstants(reg, static_cast<const float*>(data), count), D3D_OK;
  state_.SetVertexConstants(reg, static_cast<const float*>(data), count);
  return D3D_OK;
}

HRESULT Device8::GetVertexShaderConstant(DWORD reg, void* data, DWORD count) {
  if (!data || reg >= kVertexConstants || count > kVertexConstants - reg) return D3DERR_INVALIDCALL;
  std::lock_guard<DeviceMutex> guard(mutex_);
  // Each register is four floats, hence 16 bytes per register counted.
  std::memcpy(data, state_.vsConst[reg], count * 16);
  return D3D_OK;
}

namespace {
// Answers a size query: null data reports the bytes needed, and a buffer that is too short gets
// D3DERR_MOREDATA along with the needed size. Otherwise the tokens are copied and size is set to
// their byte count.
HRESULT CopyOut(const std::vector<DWORD>& v, void* data, DWORD* size) {
  if (!size) return D3DERR_INVALIDCALL;
  const DWORD need = static_cast<DWORD>(v.size() * 4);
  if (!data) {
    *size = need;
    return D3D_OK;
  }
  if (*size < need) {
    *size = need;
    return D3DERR_MOREDATA;
  }
  std::memcpy(data, v.data(), need);
  *size = need;
  return D3D_OK;
}
}  // namespace

HRESULT Device8::GetVertexShaderDeclaration(DWORD handle, void* data, DWORD* size) {
  std::lock_guard<DeviceMutex> guard(mutex_);
  // The lookup runs before the odd-bit test, but an even handle is still refused.
  auto it = vertexShaders_.find(handle >> 1);
  if (!(handle & 1) || it == vertexShaders_.end()) return D3DERR_INVALIDCALL;
  return CopyOut(it->second->declaration, data, size);
}

HRESULT Device8::GetVertexShaderFunction(DWORD handle, void* data, DWORD* size) {
  std::lock_guard<DeviceMutex> guard(mutex_);
  auto it = vertexShaders_.find(handle >> 1);
  if (!(handle & 1) || it == vertexShaders_.end()) return D3DERR_INVALIDCALL;
  return CopyOut(it->second->function, data, size);
}

HRESULT Device8::CreatePixelShader(const DWORD* function, DWORD* handle) {
  if (!function || !handle) return D3DERR_INVALIDCALL;
  *handle = 0;
  auto shader = std::make_unique<PixelShader8>();
  DWORD version = 0;
  std::size_t bytes = 0;
  if (!ParseShaderBlob(function, kMaxShaderBlobBytes, true, &version, &shader->body, &bytes) || shader->body.empty())
    return D3DERR_INVALIDCALL;
  shader->function.assign(function, function + bytes / 4);
  DeviceGlLock lock(this);
  if (!lock.ok()) return D3DERR_INVALIDCALL;
  // The test compile uses a key with every stage's texType set to 1.
  FragmentKey key;
  for (auto& s : key.stages) s.texType = 1;
  if (!backEnd_.Compiles(GL_FRAGMENT_SHADER, BuildFragmentShader(key, &shader->body), "pixel shader"))
    return D3DERR_INVALIDCALL;
  shader->id = nextShaderId_++;
  *handle = shader->id;
  pixelShaders_[shader->id] = std::move(shader);
  return D3D_OK;
}

HRESULT Device8::SetPixelShader(DWORD handle) {
  std::lock_guard<DeviceMutex> guard(mutex_);
  // 0 unbinds; any other handle must name an existing shader, and this is checked even while
  // recording.
  if (handle && !pixelShaders_.count(handle)) return D3DERR_INVALIDCALL;
  if (recording_) return recording_->PixelShader(handle), D3D_OK;
  state_.SetPixelShader(handle);
  return D3D_OK;
}

HRESULT Device8::GetPixelShader(DWORD* handle) {
  if (!handle) return D3DERR_INVALIDCALL;
  std::lock_guard<DeviceMutex> guard(mutex_);
  *handle = state_.pixelShader;
  return D3D_OK;
}

HRESULT Device8::DeletePixelShader(DWORD handle) {
  DeviceGlLock lock(this);
  auto it = pixelShaders_.find(handle);
  if (it == pixelShaders_.end()) return D3DERR_INVALIDCALL;
  pixelShaders_.erase(it);
  backEnd_.ForgetPixelShader(handle);
  // Deleting the current pixel shader unbinds it.
  if (state_.pixelShader == handle) state_.SetPixelShader(0);
  return D3D_OK;
}

HRESULT Device8::SetPixelShaderConstant(DWORD reg, const void* data, DWORD count) {
  if (!data || reg >= kPixelConstants || count > kPixelConstants - reg) return D3DERR_INVALIDCALL;
  std::lock_guard<DeviceMutex> guard(mutex_);
  if (recording_) return recording_->PixelConstants(reg, static_cast<const float*>(data), count), D3D_OK;
  state_.SetPixelConstants(reg, static_cast<const float*>(data), count);
  return D3D_OK;
}

HRESULT Device8::GetPixelShaderConstant(DWORD reg, void* data, DWORD count) {
  if (!data || reg >= kPixelConstants || count > kPixelConstants - reg) return D3DERR_INVALIDCALL;
  std::lock_guard<DeviceMutex> guard(mutex_);
  std::memcpy(data, state_.psConst[reg], count * 16);
  return D3D_OK;
}

HRESULT Device8::GetPixelShaderFunction(DWORD handle, void* data, DWORD* size) {
  std::lock_guard<DeviceMutex> guard(mutex_);
  auto it = pixelShaders_.find(handle);
  if (it == pixelShaders_.end()) return D3DERR_INVALIDCALL;
  return CopyOut(it->second->function, data, size);
}

// ---- clears and draws

HRESULT Device8::Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR colour, float z, DWORD stencil) {
  DeviceGlLock lock(this);
  // Any clear needs a render target, and a Z or stencil clear also needs a depth surface.
  if (!lock.ok() || !state_.renderTarget) return D3DERR_INVALIDCALL;
  if ((flags & (D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)) && !state_.depthStencil) return D3DERR_INVALIDCALL;
  backEnd_.Clear(count, rects, flags, colour, z, stencil);
  return D3D_OK;
}

const std::vector<VertexElement>* Device8::BuildVertexInputs() {
  const std::vector<VertexElement>* elements = nullptr;
  // An odd value names a created vertex shader; an even one is an FVF code.
  if (state_.vertexShader & 1) {
    auto it = vertexShaders_.find(state_.vertexShader >> 1);
    if (it == vertexShaders_.end()) return nullptr;
    elements = &it->second->elements;
  } else {
    // Worked out once per vertex format.
    auto it = fvfElements_.find(state_.vertexShader);
    // Elements are cached per FVF code; the returned pointer stays valid because std::map nodes do
    // not move when other codes are added.
    if (it == fvfElements_.end()) it = fvfElements_.emplace(state_.vertexShader, FvfElements(state_.vertexShader)).first;
    elements = &it->second;
  }
  // No elements, as with FVF 0, gives null, so DrawCommon refuses the draw.
  return elements->empty() ? nullptr : elements;
}

bool Device8::IndicesInRange(const std::vector<VertexElement>& elements, UINT start, UINT count,
                             const void* upIndices, D3DFORMAT upIndexFormat, UINT upVertexCount) const {
  // The largest index drawn must name a vertex inside every stream, or the GL would read past
  // the buffers' ends; the CPU copies of the index buffers let this be checked before drawing.
  const BYTE* data = nullptr;
  bool wide = false;
  // Indices come from user memory for a UP draw, or else from the bound index buffer's CPU copy,
  // beginning at start. DrawCommon has already checked that the buffer is set and large enough.
  if (upIndices) {
    data = static_cast<const BYTE*>(upIndices);
    wide = upIndexFormat == D3DFMT_INDEX32;
  } else {
    wide = state_.indices->desc().Format == D3DFMT_INDEX32;
    data = state_.indices->storage().data() + static_cast<std::size_t>(start) * (wide ? 4 : 2);
  }
  std::uint64_t top = 0;
  for (UINT i = 0; i < count; ++i) {
    DWORD v;
    if (wide) {
      // memcpy reads each index without needing alignment.
      std::memcpy(&v, data + 4 * i, 4);
    } else {
      WORD w;
      std::memcpy(&w, data + 2 * i, 2);
      v = w;
    }
    top = std::max<std::uint64_t>(top, v);
  }
  // For a user-memory draw, the largest index must be below the vertex count the caller gave.
  if (upIndices) return top < upVertexCount;
  // The base vertex index is added, then each element's last byte must fit. For example, top 99,
  // stride 32, offset 12 and FLOAT3 give 99*32+12+12 = 3192, so Size must be at least 3192.
  top += state_.baseVertexIndex;
  for (const auto& e : elements) {
    const StreamBinding& st = state_.streams[e.stream & 15];
    if (top * st.stride + e.offset + ElementBytes(e.type) > st.buffer->desc().Size) return false;
  }
  return true;
}

HRESULT Device8::DrawCommon(D3DPRIMITIVETYPE type, UINT primitives, bool indexed, UINT start, const void* upVertices,
                            UINT upStride, UINT upVertexCount, const void* upIndices, D3DFORMAT upIndexFormat) {
  // The type is checked before the lock, so unknown types never reach VertexCount's zero case.
  if (type < D3DPT_POINTLIST || type > D3DPT_TRIANGLEFAN) return D3DERR_INVALIDCALL;
  DeviceGlLock lock(this);
  if (!lock.ok()) return D3DERR_INVALIDCALL;
  // A draw of zero primitives succeeds without drawing anything, even when no render target is
  // set.
  if (primitives == 0) return D3D_OK;
  if (!state_.renderTarget) return D3DERR_INVALIDCALL;
  const std::vector<VertexElement>* inputs = BuildVertexInputs();
  if (!inputs) return D3DERR_INVALIDCALL;
  const std::vector<VertexElement>& elements = *inputs;
  // Every input must come from a bound stream (stream 0 alone for a draw from user memory).
  for (const auto& e : elements)
    if (upVertices ? e.stream != 0 : !state_.streams[e.stream & 15].buffer) return D3DERR_INVALIDCALL;

  DrawCall call;
  call.type = type;
  call.count = VertexCount(type, primitives);
  call.start = start;
  call.indexed = indexed;
  call.elements = &elements;
  call.upVertices = upVertices;
  call.upStride = upStride;
  call.upVertexCount = upVertexCount;
  call.upIndices = upIndices;
  call.upIndexFormat = upIndexFormat;
  const UINT count = call.count;
  // For example, start 10 and one triangle give count 3; with stride 24 and FLOAT3 at offset 0,
  // (10+3-1)*24+0+12 = 300, which must not exceed the buffer's Size. The 64-bit cast keeps start +
  // count from wrapping.
  if (!indexed && !upVertices) {
    // The vertices drawn must lie inside every stream they come from: the GL would read past
    // the buffer's end.
    for (const auto& e : elements) {
      const StreamBinding& st = state_.streams[e.stream & 15];
      const std::uint64_t end = (static_cast<std::uint64_t>(start) + count - 1) * st.stride + e.offset + ElementBytes(e.type);
      if (end > st.buffer->desc().Size) return D3DERR_INVALIDCALL;
    }
  }
  // Indexed user-memory draws check their indices against the vertex count. Non-indexed
  // user-memory draws need no check, because their count comes from the primitives.
  if (indexed && upIndices) {
    if (!IndicesInRange(elements, 0, count, upIndices, upIndexFormat, upVertexCount)) return D3DERR_INVALIDCALL;
  } else if (indexed) {
    if (!state_.indices) return D3DERR_INVALIDCALL;
    // Index width comes from the buffer format: 4 bytes for INDEX32, 2 for anything else.
    const UINT indexSize = state_.indices->desc().Format == D3DFMT_INDEX32 ? 4 : 2;
    // Indices past the end of the buffer would read foreign memory in the driver; the sum is
    // taken in 64 bits so that a huge start cannot wrap round below the buffer's size.
    if ((static_cast<std::uint64_t>(start) + count) * indexSize > state_.indices->desc().Size) return D3DERR_INVALIDCALL;
    if (!IndicesInRange(elements, start, count, nullptr, D3DFMT_UNKNOWN, 0)) return D3DERR_INVALIDCALL;
  }
  // The back end may still refuse the draw, which is reported as D3DERR_INVALIDCALL.
  return backEnd_.Draw(call) ? D3D_OK : D3DERR_INVALIDCALL;
}

HRESULT Device8::DrawPrimitive(D3DPRIMITIVETYPE type, UINT startVertex, UINT primitives) {
  return DrawCommon(type, primitives, false, startVertex, nullptr, 0, 0, nullptr, D3DFMT_UNKNOWN);
}

// The minimum index and vertex count are ignored; IndicesInRange finds the range from the indices
// themselves.
HRESULT Device8::DrawIndexedPrimitive(D3DPRIMITIVETYPE type, UINT, UINT, UINT startIndex, UINT primitives) {
  return DrawCommon(type, primitives, true, startIndex, nullptr, 0, 0, nullptr, D3DFMT_UNKNOWN);
}

HRESULT Device8::DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT primitives, const void* data, UINT stride) {
  // The vertex count passed on is what the primitives use, so 4 triangles as a list read 12
  // vertices, stride bytes apart.
  if (!data || stride == 0) return D3DERR_INVALIDCALL;
  const HRESULT hr =
      DrawCommon(type, primitives, false, 0, data, stride, VertexCount(type, primitives), nullptr, D3DFMT_UNKNOWN);
  // As on Direct3D, a draw from user memory leaves stream 0 unset.
  std::lock_guard<DeviceMutex> guard(mutex_);
  // Stream 0 is unset whatever the draw returned.
  SetStreamSource(0, nullptr, 0);
  return hr;
}

HRESULT Device8::DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE type, UINT minIndex, UINT vertexCount, UINT primitives,
                                        const void* indices, D3DFORMAT indexFormat, const void* data, UINT stride) {
  if (!data || !indices || stride == 0) return D3DERR_INVALIDCALL;
  if (indexFormat != D3DFMT_INDEX16 && indexFormat != D3DFMT_INDEX32) return D3DERR_INVALIDCALL;
  // minIndex + vertexCount bounds the indices, so minIndex 4 with 10 vertices accepts indices up
  // to 13.
  const HRESULT hr = DrawCommon(type, primitives, true, 0, data, stride, minIndex + vertexCount, indices, indexFormat);
  std::lock_guard<DeviceMutex> guard(mutex_);
  SetStreamSource(0, nullptr, 0);
  // The index binding is cleared as well, like stream 0.
  SetIndices(nullptr, 0);
  return hr;
}

}  // namespace velmora::d3d8
