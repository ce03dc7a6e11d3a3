/*
 * Implements an in-memory D3DX mesh over Direct3D 8 vertex and index buffers, plus the free
 * functions that create buffers and meshes, size flexible vertex formats and compute normals.
 * FvfLayout turns a vertex format into byte offsets. ConvertVertex uses those offsets when
 * CloneMeshFVF copies vertices between formats, and D3DXComputeNormals uses them to find the
 * normal slot. Mesh keeps the device buffers, a per-face attribute array held in memory and an
 * optional attribute table. DrawSubset draws by the table when it has ranges and otherwise by runs
 * in the attribute array. OptimizeInplace, GenerateAdjacency and CloneMeshFVF read indices through
 * ReadIndices, widened to 32 bits, and write them back through WriteIndices.
 */
#include "d3dx/mesh.h"

#include "d3dx/com_object.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <new>
#include <numeric>
#include <tuple>
#include <utility>
#include <vector>

namespace {

using d3dx::ComObject;
using d3dx::Ref;

// Backs ID3DXBuffer with a byte vector; the vector value-initialises its bytes, so a new buffer
// starts zeroed, and a zero-size buffer reports a null pointer.
class Buffer final : public ComObject<ID3DXBuffer> {
 public:
  explicit Buffer(DWORD size) : bytes_(size) {}
  LPVOID GetBufferPointer() override { return bytes_.empty() ? nullptr : bytes_.data(); }
  DWORD GetBufferSize() override { return static_cast<DWORD>(bytes_.size()); }

 private:
  std::vector<BYTE> bytes_;
};

// Where each component of a flexible vertex format lies in the vertex.
struct FvfLayout {
  UINT position = 0;  // bytes of the position block (xyz, rhw or blend weights)
  // Byte offset of each optional component, or -1 when the format lacks it; CopyPart skips a
  // destination at -1 and zero-fills from a source at -1.
  int normal = -1;
  int psize = -1;
  int diffuse = -1;
  int specular = -1;
  // Capped at 8 so texOffset and texFloats cannot be indexed past their end.
  UINT texCount = 0;
  int texOffset[8] = {};
  UINT texFloats[8] = {};
  // Total bytes per vertex; stays 0 for a format without a recognised position, which
  // D3DXGetFVFVertexSize and Mesh::Create use to refuse it.
  UINT size = 0;

  // Lays components out in a fixed order: position, normal, point size, diffuse, specular, then
  // texture sets. Example: XYZ|NORMAL|TEX1 with the default texture format gives normal at 12, set
  // 0 at 24 with 2 floats, and size 32.
  explicit FvfLayout(DWORD fvf) {
    switch (fvf & D3DFVF_POSITION_MASK) {
      case D3DFVF_XYZ: position = 12; break;
      case D3DFVF_XYZRHW: position = 16; break;
      case D3DFVF_XYZB1: position = 16; break;
      case D3DFVF_XYZB2: position = 20; break;
      case D3DFVF_XYZB3: position = 24; break;
      case D3DFVF_XYZB4: position = 28; break;
      case D3DFVF_XYZB5: position = 32; break;
      default: return;  // no position: not a mesh format
    }
    UINT at = position;
    if (fvf & D3DFVF_NORMAL) { normal = int(at); at += 12; }
    if (fvf & D3DFVF_PSIZE) { psize = int(at); at += 4; }
    if (fvf & D3DFVF_DIFFUSE) { diffuse = int(at); at += 4; }
    if (fvf & D3DFVF_SPECULAR) { specular = int(at); at += 4; }
    texCount = std::min<UINT>((fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT, 8);
    for (UINT i = 0; i < texCount; ++i) {
      static constexpr UINT kFloats[4] = {2, 3, 4, 1};  // by D3DFVF_TEXTUREFORMATn
      texOffset[i] = int(at);
      // The two format bits of set i sit at bit 16+2i and index kFloats; bits of 0, the default,
      // give 2 floats.
      texFloats[i] = kFloats[(fvf >> (16 + 2 * i)) & 3];
      at += 4 * texFloats[i];
    }
    size = at;
  }
};

// Copies one component when both formats have it, zeroes it when only the destination has it, and
// does nothing when the destination lacks it.
void CopyPart(BYTE* dst, int dstAt, const BYTE* src, int srcAt, UINT bytes) {
  if (dstAt < 0) return;
  if (srcAt >= 0)
    std::memcpy(dst + dstAt, src + srcAt, bytes);
  else
    std::memset(dst + dstAt, 0, bytes);
}

// One vertex from one format into another; what the source lacks becomes zero.
void ConvertVertex(const FvfLayout& from, DWORD fromFvf, const BYTE* src, const FvfLayout& to, DWORD toFvf,
                   BYTE* dst) {
  // Clearing first leaves every component the source lacks at zero, including texture floats
  // beyond the source's count.
  std::memset(dst, 0, to.size);
  const bool samePosition = (fromFvf & D3DFVF_POSITION_MASK) == (toFvf & D3DFVF_POSITION_MASK);
  // Matching position types copy the whole position block; otherwise only the 12 bytes of xyz
  // carry over, so the target's rhw or blend weights stay zero.
  std::memcpy(dst, src, samePosition ? to.position : 12);
  CopyPart(dst, to.normal, src, from.normal, 12);
  CopyPart(dst, to.psize, src, from.psize, 4);
  CopyPart(dst, to.diffuse, src, from.diffuse, 4);
  CopyPart(dst, to.specular, src, from.specular, 4);
  for (UINT i = 0; i < to.texCount; ++i) {
    // Texture sets the source lacks stay zero; of a set both have, the smaller float count is
    // copied, so a 2-float source into a 3-float target leaves the third float zero.
    if (i >= from.texCount) continue;
    std::memcpy(dst + to.texOffset[i], src + from.texOffset[i], 4 * std::min(from.texFloats[i], to.texFloats[i]));
  }
}

// The usage bits of one buffer from its own mesh options (the VB_ or the IB_ ones).
DWORD BufferUsage(DWORD options, DWORD writeOnly, DWORD dynamic, DWORD softwareProcessing) {
  DWORD usage = 0;
  if (options & writeOnly) usage |= D3DUSAGE_WRITEONLY;
  if (options & dynamic) usage |= D3DUSAGE_DYNAMIC;
  if (options & softwareProcessing) usage |= D3DUSAGE_SOFTWAREPROCESSING;
  return usage;
}

// Usage bits that apply to both buffers alike, taken from the shared mesh options.
DWORD SharedUsage(DWORD options) {
  DWORD usage = 0;
  if (options & D3DXMESH_DONOTCLIP) usage |= D3DUSAGE_DONOTCLIP;
  if (options & D3DXMESH_POINTS) usage |= D3DUSAGE_POINTS;
  if (options & D3DXMESH_RTPATCHES) usage |= D3DUSAGE_RTPATCHES;
  if (options & D3DXMESH_NPATCHES) usage |= D3DUSAGE_NPATCHES;
  return usage;
}

// System memory wins when both flags are set; neither flag gives the default pool.
D3DPOOL PoolOf(DWORD options, DWORD systemFlag, DWORD managedFlag) {
  if (options & systemFlag) return D3DPOOL_SYSTEMMEM;
  if (options & managedFlag) return D3DPOOL_MANAGED;
  return D3DPOOL_DEFAULT;
}

// Locks a buffer for the lifetime of the object.
template <typename Buf>
class Locked {
 public:
  // A failed lock leaves data() null, which every caller tests before touching memory; the
  // destructor unlocks only a lock that succeeded.
  Locked(Buf* buffer, DWORD flags) : buffer_(buffer) {
    if (buffer_ && FAILED(buffer_->Lock(0, 0, &data_, flags))) data_ = nullptr;
  }
  // Not copyable, so exactly one object unlocks each lock.
  Locked(const Locked&) = delete;
  Locked& operator=(const Locked&) = delete;
  ~Locked() {
    if (data_) buffer_->Unlock();
  }
  BYTE* data() const { return data_; }

 private:
  Buf* buffer_;
  BYTE* data_ = nullptr;
};

// The ID3DXMesh implementation; the constructor is private, so Create is the only way to build
// one. numFaces_, numVertices_ and stride_ describe the buffers and must change together with
// them, as OptimizeInplace does when it swaps in a new vertex buffer.
class Mesh final : public ComObject<ID3DXMesh> {
 public:
  static HRESULT Create(DWORD numFaces, DWORD numVertices, DWORD options, DWORD fvf, IDirect3DDevice8* device,
                        Mesh** out);

  HRESULT DrawSubset(DWORD attribId) override;
  DWORD GetNumFaces() override { return numFaces_; }
  DWORD GetNumVertices() override { return numVertices_; }
  DWORD GetFVF() override { return fvf_; }
  DWORD GetOptions() override { return options_; }
  HRESULT GetDevice(IDirect3DDevice8** ppDevice) override {
    if (!ppDevice) return D3DERR_INVALIDCALL;
    device_.CopyTo(ppDevice);
    return S_OK;
  }
  HRESULT CloneMeshFVF(DWORD options, DWORD fvf, IDirect3DDevice8* device, LPD3DXMESH* ppCloneMesh) override;
  HRESULT GetVertexBuffer(IDirect3DVertexBuffer8** ppVB) override {
    if (!ppVB) return D3DERR_INVALIDCALL;
    vb_.CopyTo(ppVB);
    return S_OK;
  }
  HRESULT GetIndexBuffer(IDirect3DIndexBuffer8** ppIB) override {
    if (!ppIB) return D3DERR_INVALIDCALL;
    ib_.CopyTo(ppIB);
    return S_OK;
  }
  HRESULT LockVertexBuffer(DWORD flags, BYTE** ppData) override {
    if (!ppData) return D3DERR_INVALIDCALL;
    return vb_->Lock(0, 0, ppData, flags);
  }
  HRESULT UnlockVertexBuffer() override { return vb_->Unlock(); }
  HRESULT LockIndexBuffer(DWORD flags, BYTE** ppData) override {
    if (!ppData) return D3DERR_INVALIDCALL;
    return ib_->Lock(0, 0, ppData, flags);
  }
  HRESULT UnlockIndexBuffer() override { return ib_->Unlock(); }
  HRESULT GetAttributeTable(D3DXATTRIBUTERANGE* pAttribTable, DWORD* pAttribTableSize) override;
  HRESULT GenerateAdjacency(FLOAT epsilon, DWORD* pAdjacency) override;

  // The attribute buffer is a plain vector, so locking hands out its pointer and unlocking does
  // nothing; the pointer stops being valid once OptimizeInplace replaces the vector.
  HRESULT LockAttributeBuffer(DWORD flags, DWORD** ppData) override {
    if (!ppData) return D3DERR_INVALIDCALL;
    *ppData = attributes_.data();
    return S_OK;
  }
  HRESULT UnlockAttributeBuffer() override { return S_OK; }
  HRESULT SetAttributeTable(const D3DXATTRIBUTERANGE* pAttribTable, DWORD cAttribTableSize) override;
  HRESULT OptimizeInplace(DWORD flags, const DWORD* pAdjacencyIn, DWORD* pAdjacencyOut, DWORD* pFaceRemap,
                          LPD3DXBUFFER* ppVertexRemap) override;

 private:
  Mesh() = default;
  ~Mesh() override = default;

  // ReadIndices and WriteIndices use this to pick 2 or 4 bytes per index.
  bool Index32() const { return (options_ & D3DXMESH_32BIT) != 0; }
  HRESULT CreateVertexBuffer(DWORD numVertices, Ref<IDirect3DVertexBuffer8>* out);
  // All face corners, widened to 32 bits; false when the buffer cannot be read.
  bool ReadIndices(std::vector<DWORD>* out);
  bool WriteIndices(const std::vector<DWORD>& indices);

  Ref<IDirect3DDevice8> device_;
  Ref<IDirect3DVertexBuffer8> vb_;
  Ref<IDirect3DIndexBuffer8> ib_;
  DWORD options_ = 0;
  DWORD fvf_ = 0;
  // Bytes per vertex of fvf_, set at creation.
  UINT stride_ = 0;
  DWORD numFaces_ = 0;
  DWORD numVertices_ = 0;
  // One attribute id per face, numFaces_ entries.
  std::vector<DWORD> attributes_;
  // Set by SetAttributeTable or rebuilt by OptimizeInplace; when empty, DrawSubset scans
  // attributes_ instead.
  std::vector<D3DXATTRIBUTERANGE> table_;
};

// Uses the mesh's own format, usage and pool; called at creation and again by OptimizeInplace for
// the reordered vertices.
HRESULT Mesh::CreateVertexBuffer(DWORD numVertices, Ref<IDirect3DVertexBuffer8>* out) {
  return device_->CreateVertexBuffer(numVertices * stride_, BufferUsage(options_, D3DXMESH_VB_WRITEONLY, D3DXMESH_VB_DYNAMIC, D3DXMESH_VB_SOFTWAREPROCESSING) |
                                         SharedUsage(options_), fvf_,
                                     PoolOf(options_, D3DXMESH_VB_SYSTEMMEM, D3DXMESH_VB_MANAGED), out->Out());
}

// The Ref holds the new object during setup so any early return releases it; the AddRef before
// handing it out leaves the caller one reference once the Ref goes.
HRESULT Mesh::Create(DWORD numFaces, DWORD numVertices, DWORD options, DWORD fvf, IDirect3DDevice8* device,
                     Mesh** out) {
  *out = nullptr;
  // A stride of 0 marks a format without a position, which is refused below.
  const UINT stride = D3DXGetFVFVertexSize(fvf);
  const bool index32 = (options & D3DXMESH_32BIT) != 0;
  // 16-bit indices address at most 65535 vertices (0xFFFF stays free as in D3DX).
  const DWORD maxVertices = index32 ? std::numeric_limits<DWORD>::max() : 0xFFFFu;
  if (!device || numFaces == 0 || numVertices == 0 || stride == 0 || numVertices > maxVertices)
    return D3DERR_INVALIDCALL;
  const UINT indexSize = index32 ? 4 : 2;
  // Refuses counts whose buffer byte sizes would overflow UINT; with a 32-byte stride that is more
  // than 134217727 vertices.
  if (numVertices > std::numeric_limits<UINT>::max() / stride ||
      numFaces > std::numeric_limits<UINT>::max() / (3 * indexSize))
    return D3DERR_INVALIDCALL;

  Mesh* mesh = new (std::nothrow) Mesh();
  if (!mesh) return E_OUTOFMEMORY;
  Ref<Mesh> hold(mesh);
  mesh->device_ = Ref<IDirect3DDevice8>::Share(device);
  mesh->options_ = options;
  mesh->fvf_ = fvf;
  mesh->stride_ = stride;
  mesh->numFaces_ = numFaces;
  mesh->numVertices_ = numVertices;
  try {
    // Every face starts in subset 0.
    mesh->attributes_.assign(numFaces, 0);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  // CreateVertexBuffer reads options_, fvf_ and stride_, so those fields must be set first.
  HRESULT hr = mesh->CreateVertexBuffer(numVertices, &mesh->vb_);
  if (FAILED(hr)) return hr;
  hr = device->CreateIndexBuffer(numFaces * 3 * indexSize, BufferUsage(options, D3DXMESH_IB_WRITEONLY, D3DXMESH_IB_DYNAMIC, D3DXMESH_IB_SOFTWAREPROCESSING) |
                                     SharedUsage(options),
                                 index32 ? D3DFMT_INDEX32 : D3DFMT_INDEX16,
                                 PoolOf(options, D3DXMESH_IB_SYSTEMMEM, D3DXMESH_IB_MANAGED), mesh->ib_.Out());
  if (FAILED(hr)) return hr;
  mesh->AddRef();
  *out = mesh;
  return S_OK;
}

// Binds stream 0 and the indices, then draws either each table range with that id or each
// contiguous run of faces with that id in attributes_.
HRESULT Mesh::DrawSubset(DWORD attribId) {
  HRESULT hr = device_->SetStreamSource(0, vb_.get(), stride_);
  if (SUCCEEDED(hr)) hr = device_->SetIndices(ib_.get(), 0);
  if (FAILED(hr)) return hr;
  if (!table_.empty()) {
    for (const auto& r : table_) {
      if (r.AttribId != attribId || r.FaceCount == 0) continue;
      // A table range limits the vertex range to VertexStart and VertexCount; FaceStart*3 is the
      // first index of its faces.
      hr = device_->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, r.VertexStart, r.VertexCount, r.FaceStart * 3,
                                         r.FaceCount);
      if (FAILED(hr)) return hr;
    }
    return S_OK;
  }
  // Without a table the attribute buffer says which runs of faces belong to the subset.
  for (DWORD f = 0; f < numFaces_;) {
    if (attributes_[f] != attribId) {
      ++f;
      continue;
    }
    DWORD end = f;
    while (end < numFaces_ && attributes_[end] == attribId) ++end;
    // Without a table the whole vertex range is passed. Example: attributes 1,1,0,1 and id 1 draw
    // faces 0-1 (start index 0, 2 faces), then face 3 (start index 9, 1 face).
    hr = device_->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, numVertices_, f * 3, end - f);
    if (FAILED(hr)) return hr;
    f = end;
  }
  return S_OK;
}

// Locks read-only and widens 16-bit indices; the Locked object unlocks on every return.
bool Mesh::ReadIndices(std::vector<DWORD>* out) {
  Locked<IDirect3DIndexBuffer8> lock(ib_.get(), D3DLOCK_READONLY);
  if (!lock.data()) return false;
  const size_t n = size_t(numFaces_) * 3;
  out->resize(n);
  if (Index32()) {
    std::memcpy(out->data(), lock.data(), n * 4);
  } else {
    const auto* src = reinterpret_cast<const WORD*>(lock.data());
    for (size_t i = 0; i < n; ++i) (*out)[i] = src[i];
  }
  return true;
}

// Writes indices.size() entries, narrowing to 16 bits when the mesh uses them; both callers pass
// numFaces_*3 entries.
bool Mesh::WriteIndices(const std::vector<DWORD>& indices) {
  Locked<IDirect3DIndexBuffer8> lock(ib_.get(), 0);
  if (!lock.data()) return false;
  if (Index32()) {
    std::memcpy(lock.data(), indices.data(), indices.size() * 4);
  } else {
    auto* dst = reinterpret_cast<WORD*>(lock.data());
    for (size_t i = 0; i < indices.size(); ++i) dst[i] = static_cast<WORD>(indices[i]);
  }
  return true;
}

// Creates a mesh with the same counts under the new options and format, copies the indices,
// converts each vertex through FvfLayout, then copies attributes and table. Every failure returns
// before the clone is handed out, and the Ref releases it.
HRESULT Mesh::CloneMeshFVF(DWORD options, DWORD fvf, IDirect3DDevice8* device, LPD3DXMESH* ppCloneMesh) {
  if (!ppCloneMesh) return D3DERR_INVALIDCALL;
  *ppCloneMesh = nullptr;
  Mesh* raw = nullptr;
  HRESULT hr = Create(numFaces_, numVertices_, options, fvf, device, &raw);
  if (FAILED(hr)) return hr;
  Ref<Mesh> clone(raw);

  std::vector<DWORD> indices;
  // Reading widens and writing narrows, so 16-bit and 32-bit meshes clone into each other; Create
  // has already refused a 16-bit clone with more than 65535 vertices.
  if (!ReadIndices(&indices) || !clone->WriteIndices(indices)) return D3DERR_INVALIDCALL;
  {
    // The scope releases both locks before the clone is handed out.
    Locked<IDirect3DVertexBuffer8> src(vb_.get(), D3DLOCK_READONLY);
    Locked<IDirect3DVertexBuffer8> dst(clone->vb_.get(), 0);
    if (!src.data() || !dst.data()) return D3DERR_INVALIDCALL;
    const FvfLayout from(fvf_), to(fvf);
    for (DWORD v = 0; v < numVertices_; ++v)
      ConvertVertex(from, fvf_, src.data() + size_t(v) * stride_, to, fvf, dst.data() + size_t(v) * clone->stride_);
  }
  clone->attributes_ = attributes_;
  clone->table_ = table_;
  *ppCloneMesh = clone.get();
  clone->AddRef();
  return S_OK;
}

HRESULT Mesh::GetAttributeTable(D3DXATTRIBUTERANGE* pAttribTable, DWORD* pAttribTableSize) {
  if (!pAttribTableSize) return D3DERR_INVALIDCALL;
  if (!pAttribTable) {
    *pAttribTableSize = static_cast<DWORD>(table_.size());
    return S_OK;
  }
  const DWORD n = std::min<DWORD>(*pAttribTableSize, static_cast<DWORD>(table_.size()));
  std::copy_n(table_.begin(), n, pAttribTable);
  *pAttribTableSize = n;
  return S_OK;
}

HRESULT Mesh::SetAttributeTable(const D3DXATTRIBUTERANGE* pAttribTable, DWORD cAttribTableSize) {
  // A null table with a count of 0 clears the table.
  if (!pAttribTable && cAttribTableSize) return D3DERR_INVALIDCALL;
  for (DWORD i = 0; i < cAttribTableSize; ++i) {
    const auto& r = pAttribTable[i];
    // Each range is checked without overflow: FaceStart 10 with FaceCount 0xFFFFFFFF is compared
    // against numFaces_ - 10 and refused. The table stays unchanged when any range fails.
    if (r.FaceStart > numFaces_ || r.FaceCount > numFaces_ - r.FaceStart || r.VertexStart > numVertices_ ||
        r.VertexCount > numVertices_ - r.VertexStart)
      return D3DERR_INVALIDCALL;
  }
  table_.assign(pAttribTable, pAttribTable + cAttribTableSize);
  return S_OK;
}

// Maps each vertex to a representative so that corners at equal or near positions compare equal,
// records every directed edge of every face, then looks up, for each face edge (a,b), a face that
// holds (b,a).
HRESULT Mesh::GenerateAdjacency(FLOAT epsilon, DWORD* pAdjacency) {
  if (!pAdjacency) return D3DERR_INVALIDCALL;
  std::vector<DWORD> indices;
  if (!ReadIndices(&indices)) return D3DERR_INVALIDCALL;
  // Each vertex stands for the first vertex whose position lies within epsilon of it.
  std::vector<DWORD> rep(numVertices_);
  {
    Locked<IDirect3DVertexBuffer8> lock(vb_.get(), D3DLOCK_READONLY);
    if (!lock.data()) return D3DERR_INVALIDCALL;
    // The position is the first 12 bytes of each vertex.
    auto pos = [&](DWORD v) {
      D3DXVECTOR3 p;
      std::memcpy(&p, lock.data() + size_t(v) * stride_, sizeof p);
      return p;
    };
    std::vector<DWORD> sorted(numVertices_);
    std::iota(sorted.begin(), sorted.end(), 0u);
    std::iota(rep.begin(), rep.end(), 0u);
    // Zero, negative and NaN epsilons all take the exact path.
    if (!(epsilon > 0.0f)) {
      // Exact matches: equal positions sort next to each other.
      auto key = [&](DWORD v) {
        const D3DXVECTOR3 p = pos(v);
        return std::make_tuple(p.x, p.y, p.z);
      };
      std::stable_sort(sorted.begin(), sorted.end(), [&](DWORD a, DWORD b) { return key(a) < key(b); });
      // Equal neighbours chain, each copying the earlier one's representative; the stable sort
      // keeps the lowest index first in each run, so that index represents the run.
      for (size_t i = 1; i < sorted.size(); ++i)
        if (key(sorted[i]) == key(sorted[i - 1])) rep[sorted[i]] = rep[sorted[i - 1]];
    } else {
      // Within epsilon: look back along x only as far as epsilon reaches.
      std::stable_sort(sorted.begin(), sorted.end(), [&](DWORD a, DWORD b) { return pos(a).x < pos(b).x; });
      for (size_t i = 0; i < sorted.size(); ++i) {
        const DWORD a = sorted[i];
        const D3DXVECTOR3 pa = pos(a);
        // Walks back while the x gap is within epsilon; each match within epsilon in y and z
        // lowers rep[a] to the smaller representative. Example with epsilon 0.01 and equal y, z: x
        // 1.000 (v0), 1.005 (v1), 1.020 (v2); v1 takes rep 0, while v2 stops at v1 because 0.015
        // exceeds 0.01.
        for (size_t j = i; j-- > 0;) {
          const DWORD b = sorted[j];
          const D3DXVECTOR3 pb = pos(b);
          if (pa.x - pb.x > epsilon) break;
          if (std::abs(pa.y - pb.y) <= epsilon && std::abs(pa.z - pb.z) <= epsilon && rep[b] < rep[a])
            rep[a] = rep[b];
        }
      }
    }
  }
  // Each index must be below numVertices_ before rep is indexed with it; on failure pAdjacency is
  // left unwritten.
  for (DWORD i : indices)
    if (i >= numVertices_) return D3DERR_INVALIDCALL;
  // Edge (a, b) of one face meets edge (b, a) of its neighbour.
  std::map<std::pair<DWORD, DWORD>, DWORD> edges;
  // emplace keeps the first face that has a given directed edge, so when more than two faces share
  // an edge, lookups find only that first one.
  for (DWORD f = 0; f < numFaces_; ++f)
    for (int k = 0; k < 3; ++k)
      edges.emplace(std::make_pair(rep[indices[3 * f + k]], rep[indices[3 * f + (k + 1) % 3]]), f);
  for (DWORD f = 0; f < numFaces_; ++f) {
    for (int k = 0; k < 3; ++k) {
      const DWORD a = rep[indices[3 * f + k]], b = rep[indices[3 * f + (k + 1) % 3]];
      auto it = edges.find({b, a});
      // An edge whose ends share a representative gets no neighbour, nor does one whose only match
      // is the face itself. Example: faces (0,1,2) and (2,1,3); face 0's edge k=1 is (1,2), face 1
      // holds (2,1), so that entry is 1.
      pAdjacency[3 * f + k] = (a != b && it != edges.end() && it->second != f) ? it->second : D3DX_UNUSED_FACE;
    }
  }
  return S_OK;
}

// Computes a new face order and vertex order, copies vertices into a new buffer in that order,
// rewrites indices and attributes, then rebuilds the table and remaps adjacency. Every failure
// return comes before vb_, numVertices_ and attributes_ change, so a failed call leaves the mesh
// as it was.
HRESULT Mesh::OptimizeInplace(DWORD flags, const DWORD* pAdjacencyIn, DWORD* pAdjacencyOut, DWORD* pFaceRemap,
                              LPD3DXBUFFER* ppVertexRemap) {
  if (ppVertexRemap) *ppVertexRemap = nullptr;
  // Output adjacency can only be remapped from an input array.
  if (pAdjacencyOut && !pAdjacencyIn) return D3DERR_INVALIDCALL;
  const bool sort = (flags & D3DXMESHOPT_ATTRSORT) != 0;
  const bool keepVertices = (flags & D3DXMESHOPT_IGNOREVERTS) != 0;
  // IGNOREVERTS keeps the vertex order and count, overriding COMPACT.
  const bool compact = (flags & D3DXMESHOPT_COMPACT) != 0 && !keepVertices;

  std::vector<DWORD> indices;
  if (!ReadIndices(&indices)) return D3DERR_INVALIDCALL;
  for (DWORD i : indices)
    if (i >= numVertices_) return D3DERR_INVALIDCALL;  // nothing is changed then

  // New face f is old face faceOrder[f].
  std::vector<DWORD> faceOrder(numFaces_);
  std::iota(faceOrder.begin(), faceOrder.end(), 0u);
  // The stable sort keeps faces with equal attributes in their old order.
  if (sort)
    std::stable_sort(faceOrder.begin(), faceOrder.end(),
                     [&](DWORD a, DWORD b) { return attributes_[a] < attributes_[b]; });

  // New vertex v is old vertex vertexOrder[v]: first use by the new face order.
  std::vector<DWORD> vertexOrder;
  // D3DX_UNUSED_FACE marks a vertex not yet numbered.
  std::vector<DWORD> newIndexOf(numVertices_, D3DX_UNUSED_FACE);
  // Numbers vertices by first use in the new face order; without COMPACT the unused ones follow in
  // their old order. Example: faces (2,0,1),(1,3,2) with 5 vertices give vertexOrder 2,0,1,3,4, so
  // old 2 becomes 0; COMPACT drops vertex 4.
  if ((sort || compact) && !keepVertices) {
    vertexOrder.reserve(numVertices_);
    for (DWORD f : faceOrder)
      for (int k = 0; k < 3; ++k) {
        const DWORD old = indices[3 * f + k];
        if (newIndexOf[old] == D3DX_UNUSED_FACE) {
          newIndexOf[old] = static_cast<DWORD>(vertexOrder.size());
          vertexOrder.push_back(old);
        }
      }
    if (!compact)
      for (DWORD v = 0; v < numVertices_; ++v)
        if (newIndexOf[v] == D3DX_UNUSED_FACE) {
          newIndexOf[v] = static_cast<DWORD>(vertexOrder.size());
          vertexOrder.push_back(v);
        }
  } else {
    vertexOrder.resize(numVertices_);
    std::iota(vertexOrder.begin(), vertexOrder.end(), 0u);
    newIndexOf = vertexOrder;
  }
  const DWORD newVertexCount = static_cast<DWORD>(vertexOrder.size());
  if (newVertexCount == 0) return D3DERR_INVALIDCALL;

  Ref<ID3DXBuffer> remap;
  // The remap buffer is made before any change, so a failure here leaves the mesh untouched.
  if (ppVertexRemap && FAILED(D3DXCreateBuffer(newVertexCount * 4, remap.Out()))) return E_OUTOFMEMORY;

  // The vertices go into a new buffer (smaller when compacted), then replace the old one.
  Ref<IDirect3DVertexBuffer8> newVb;
  HRESULT hr = CreateVertexBuffer(newVertexCount, &newVb);
  if (FAILED(hr)) return hr;
  {
    Locked<IDirect3DVertexBuffer8> src(vb_.get(), D3DLOCK_READONLY);
    Locked<IDirect3DVertexBuffer8> dst(newVb.get(), 0);
    if (!src.data() || !dst.data()) return D3DERR_INVALIDCALL;
    // New vertex v copies old vertex vertexOrder[v]; the stride is unchanged because the format
    // is.
    for (DWORD v = 0; v < newVertexCount; ++v)
      std::memcpy(dst.data() + size_t(v) * stride_, src.data() + size_t(vertexOrder[v]) * stride_, stride_);
  }
  std::vector<DWORD> newIndices(indices.size());
  std::vector<DWORD> newAttributes(numFaces_);
  for (DWORD f = 0; f < numFaces_; ++f) {
    const DWORD old = faceOrder[f];
    newAttributes[f] = attributes_[old];
    // Each corner is renumbered through newIndexOf.
    for (int k = 0; k < 3; ++k) newIndices[3 * f + k] = newIndexOf[indices[3 * old + k]];
  }
  if (!WriteIndices(newIndices)) return D3DERR_INVALIDCALL;

  vb_ = std::move(newVb);
  numVertices_ = newVertexCount;
  attributes_ = std::move(newAttributes);
  // COMPACT renumbers vertices, so an existing table's vertex ranges must be rebuilt too. One
  // range per run of equal attributes, each spanning the lowest to highest index it uses: a run
  // using indices 3, 4 and 7 gets VertexStart 3 and VertexCount 5.
  if (sort || (compact && !table_.empty())) {
    table_.clear();
    for (DWORD f = 0; f < numFaces_;) {
      DWORD end = f;
      DWORD lo = std::numeric_limits<DWORD>::max(), hi = 0;
      while (end < numFaces_ && attributes_[end] == attributes_[f]) {
        for (int k = 0; k < 3; ++k) {
          lo = std::min(lo, newIndices[3 * end + k]);
          hi = std::max(hi, newIndices[3 * end + k]);
        }
        ++end;
      }
      table_.push_back({attributes_[f], f, end - f, lo, hi - lo + 1});
      f = end;
    }
  }

  if (pAdjacencyOut) {
    std::vector<DWORD> oldToNew(numFaces_);
    for (DWORD f = 0; f < numFaces_; ++f) oldToNew[faceOrder[f]] = f;
    const std::vector<DWORD> adjIn(pAdjacencyIn, pAdjacencyIn + size_t(numFaces_) * 3);  // may alias the output
    for (DWORD f = 0; f < numFaces_; ++f)
      for (int k = 0; k < 3; ++k) {
        // Entry k of new face f comes from its old face; a neighbour at or above numFaces_, such
        // as D3DX_UNUSED_FACE, stays unused, and any other is renumbered to its new face.
        const DWORD n = adjIn[3 * faceOrder[f] + k];
        pAdjacencyOut[3 * f + k] = n < numFaces_ ? oldToNew[n] : D3DX_UNUSED_FACE;
      }
  }
  // pFaceRemap must hold numFaces_ entries.
  if (pFaceRemap) std::copy(faceOrder.begin(), faceOrder.end(), pFaceRemap);
  if (remap) {
    // Per new vertex, its old index; the buffer was sized newVertexCount*4 bytes.
    std::memcpy(remap->GetBufferPointer(), vertexOrder.data(), size_t(newVertexCount) * 4);
    remap.CopyTo(ppVertexRemap);
  }
  return S_OK;
}

}  // namespace

// Allocation failure of the object or its byte vector throws bad_alloc, which becomes
// E_OUTOFMEMORY.
HRESULT D3DXCreateBuffer(DWORD NumBytes, LPD3DXBUFFER* ppBuffer) {
  if (!ppBuffer) return D3DERR_INVALIDCALL;
  *ppBuffer = nullptr;
  try {
    *ppBuffer = new Buffer(NumBytes);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  return S_OK;
}

// 0 for a format without a position, since FvfLayout then leaves size at 0.
UINT D3DXGetFVFVertexSize(DWORD FVF) { return FvfLayout(FVF).size; }

// *ppMesh gets null on every failure because Create clears its out pointer first.
HRESULT D3DXCreateMeshFVF(DWORD NumFaces, DWORD NumVertices, DWORD Options, DWORD FVF, IDirect3DDevice8* pDevice,
                          LPD3DXMESH* ppMesh) {
  if (!ppMesh) return D3DERR_INVALIDCALL;
  Mesh* mesh = nullptr;
  const HRESULT hr = Mesh::Create(NumFaces, NumVertices, Options, FVF, pDevice, &mesh);
  *ppMesh = mesh;
  return hr;
}

// Sums each face's unit normal into its three corners and writes each normalized sum into the
// vertex's normal slot; the vertex buffer stays locked from reading positions to writing normals.
HRESULT D3DXComputeNormals(LPD3DXBASEMESH pMesh, const DWORD* pAdjacency) {
  if (!pMesh) return D3DERR_INVALIDCALL;
  const DWORD fvf = pMesh->GetFVF();
  const FvfLayout layout(fvf);
  if (layout.normal < 0) return D3DERR_INVALIDCALL;
  const DWORD numVertices = pMesh->GetNumVertices(), numFaces = pMesh->GetNumFaces();
  // Index width comes from the options, the same bit Mesh uses.
  const bool index32 = (pMesh->GetOptions() & D3DXMESH_32BIT) != 0;

  std::vector<DWORD> indices(size_t(numFaces) * 3);
  BYTE* ib = nullptr;
  HRESULT hr = pMesh->LockIndexBuffer(D3DLOCK_READONLY, &ib);
  if (FAILED(hr)) return hr;
  for (size_t i = 0; i < indices.size(); ++i)
    indices[i] = index32 ? reinterpret_cast<const DWORD*>(ib)[i] : reinterpret_cast<const WORD*>(ib)[i];
  pMesh->UnlockIndexBuffer();

  BYTE* vb = nullptr;
  hr = pMesh->LockVertexBuffer(0, &vb);
  if (FAILED(hr)) return hr;
  auto pos = [&](DWORD v) {
    D3DXVECTOR3 p;
    // layout.size is the stride; the position is the first 12 bytes.
    std::memcpy(&p, vb + size_t(v) * layout.size, sizeof p);
    return p;
  };
  std::vector<D3DXVECTOR3> sums(numVertices, D3DXVECTOR3(0, 0, 0));
  for (DWORD f = 0; f < numFaces; ++f) {
    const DWORD a = indices[3 * f], b = indices[3 * f + 1], c = indices[3 * f + 2];
    if (a >= numVertices || b >= numVertices || c >= numVertices) continue;  // a stray index draws nothing either
    // The normal is e1 x e2 with e1 = b-a and e2 = c-a; a=(0,0,0), b=(0,1,0), c=(1,0,0) gives
    // (0,0,-1).
    const D3DXVECTOR3 e1 = pos(b) - pos(a), e2 = pos(c) - pos(a);
    D3DXVECTOR3 n;
    D3DXVec3Cross(&n, &e1, &e2);
    // Normalizing each face normal first makes every face weigh the same in the average, whatever
    // its area.
    D3DXVec3Normalize(&n, &n);
    sums[a] += n;
    sums[b] += n;
    sums[c] += n;
  }
  for (DWORD v = 0; v < numVertices; ++v) {
    D3DXVec3Normalize(&sums[v], &sums[v]);
    std::memcpy(vb + size_t(v) * layout.size + layout.normal, &sums[v], sizeof(D3DXVECTOR3));
  }
  pMesh->UnlockVertexBuffer();
  return S_OK;
}
