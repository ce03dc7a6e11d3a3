#include "DX8w52PrimObj_Mesh.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "DX8BumpUtil.h"
#include "win/inputfile.h"
#include "win/storedpath.h"
#include "win/storefile.h"
#include "win/workstopcheck.h"

static_assert(std::endian::native == std::endian::little, "Qmx records are copied as little-endian bytes");
static_assert(sizeof(D3DXATTRIBUTERANGE) == 20);
static_assert(sizeof(D3DMATERIAL8) == 68);

namespace {

constexpr size_t kRangeBytes = 20;
constexpr size_t kMaterialBytes = 68;
constexpr size_t kVertexBytes = 32;

// Sequential reads that never pass the end of the bytes: each read says whether it fitted.
class QmxReader {
 public:
  QmxReader(const BYTE* data, size_t size) : data_(data), size_(size) {}
  size_t Left() const { return size_ - pos_; }
  // Whether count records of the given size fit in what is left (no overflow).
  bool Fits(DWORD count, size_t recordBytes) const { return count <= Left() / recordBytes; }
  bool Read(void* out, size_t bytes) {
    if (bytes > Left()) return false;
    std::memcpy(out, data_ + pos_, bytes);
    pos_ += bytes;
    return true;
  }
  bool ReadU32(DWORD& v) { return Read(&v, sizeof v); }

 private:
  const BYTE* data_;
  size_t size_;
  size_t pos_ = 0;
};

class QmxWriter {
 public:
  void Put(const void* p, size_t bytes) {
    const BYTE* b = static_cast<const BYTE*>(p);
    bytes_.insert(bytes_.end(), b, b + bytes);
  }
  void PutU32(DWORD v) { Put(&v, sizeof v); }
  void PutVertex(const void* p32) { Put(p32, kVertexBytes); }
  void PutTail(DWORD iconSize, const BYTE* icon, bool cull) {
    if (!icon) iconSize = 0;
    PutU32(iconSize);
    if (iconSize) Put(icon, iconSize);
    const BYTE c = cull ? 1 : 0;
    Put(&c, 1);
  }
  // Stored whole, so a failed write leaves any earlier file as it was; errno tells why it failed.
  HRESULT Commit(const char* path) const {
    if (!path || !*path) {
      errno = ENOENT;
      return E_FAIL;
    }
    const int error = win::StoreWholeFile(path, bytes_.data(), bytes_.size());
    if (error) errno = error;
    return error ? E_FAIL : S_OK;
  }

 private:
  std::vector<BYTE> bytes_;
};

// Far above any model of 16-bit indices; a larger file is refused before it is read.
constexpr size_t kMaxQmxBytes = size_t(64) << 20;

bool ReadWholeFile(const char* path, std::vector<BYTE>& out) { return win::ReadWholeFile(path, &out, kMaxQmxBytes) == 0; }

// Everything a Qmx file holds, checked, before it replaces what the mesh holds.
struct QmxContents {
  std::vector<D3DXATTRIBUTERANGE> ranges;
  std::vector<D3DMATERIAL8> materials;
  std::vector<CDX8w52PrimObjectBumpVertex> vertices;
  std::vector<WORD> indices;
  std::vector<BYTE> icon;
  bool cull = true;
};

bool RangeFits(DWORD start, DWORD count, DWORD total) { return start <= total && count <= total - start; }

// S_OK, E_FAIL for a broken file, E_ABORT when the thread's work is stopped on the way.
HRESULT ParseQmx(const std::vector<BYTE>& bytes, QmxContents& out) {
  QmxReader in(bytes.data(), bytes.size());

  DWORD n;
  if (!in.ReadU32(n) || n > CDX8w52PrimObj_Mesh::kMaxAttributes || !in.Fits(n, kRangeBytes)) return E_FAIL;
  out.ranges.resize(n);
  if (n && !in.Read(out.ranges.data(), n * kRangeBytes)) return E_FAIL;

  DWORD m;
  if (!in.ReadU32(m) || !in.Fits(m, kMaterialBytes)) return E_FAIL;
  std::vector<D3DMATERIAL8> stored(m);
  if (m && !in.Read(stored.data(), m * kMaterialBytes)) return E_FAIL;

  DWORD v, i;
  if (!in.ReadU32(v) || !in.ReadU32(i)) return E_FAIL;
  if (!in.Fits(v, kVertexBytes)) return E_FAIL;
  if (i % 3 != 0) return E_FAIL;
  win::WorkStopCheck stop("qmx vertices");
  out.vertices.resize(v);
  for (auto& vert : out.vertices) {
    if (stop.Next()) return E_ABORT;
    in.Read(&vert, kVertexBytes);
    vert.s = vert.t = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
  }
  if (!in.Fits(i, sizeof(WORD))) return E_FAIL;
  out.indices.resize(i);
  if (i) in.Read(out.indices.data(), i * sizeof(WORD));
  win::WorkStopCheck indexStop("qmx indices");
  for (WORD idx : out.indices) {
    if (indexStop.Next()) return E_ABORT;
    if (idx >= v) return E_FAIL;
  }

  // The layers draw each range as it stands: it must lie within the faces and vertices.
  const DWORD faces = i / 3;
  for (const auto& r : out.ranges)
    if (!RangeFits(r.FaceStart, r.FaceCount, faces) || !RangeFits(r.VertexStart, r.VertexCount, v)) return E_FAIL;

  // One material per range, as the layers read them. A file with fewer repeats its last one.
  if (m > 0 && n > 0) {
    out.materials.resize(n);
    for (DWORD k = 0; k < n; ++k) out.materials[k] = stored[k < m ? k : m - 1];
  }

  // Optional tail: icon length, icon, cull flag. A file may end before any of it.
  DWORD iconSize;
  if (in.ReadU32(iconSize)) {
    if (!in.Fits(iconSize, 1)) return E_FAIL;
    out.icon.resize(iconSize);
    if (iconSize) in.Read(out.icon.data(), iconSize);
    BYTE cull;
    if (in.Read(&cull, 1)) out.cull = cull != 0;
  }
  return S_OK;
}

// Model positions centred on their mean and divided by the larger length of the corner
// vectors min and max.
void RecentreQmx(std::vector<CDX8w52PrimObjectBumpVertex>& vertices) {
  if (vertices.empty()) return;
  D3DXVECTOR3 sum(0, 0, 0), lo = vertices[0].p, hi = vertices[0].p;
  for (const auto& v : vertices) {
    sum += v.p;
    D3DXVec3Minimize(&lo, &lo, &v.p);
    D3DXVec3Maximize(&hi, &hi, &v.p);
  }
  const D3DXVECTOR3 mean = sum / static_cast<float>(vertices.size());
  const float r = std::max(D3DXVec3Length(&lo), D3DXVec3Length(&hi));
  // Every position at the origin: nothing to scale, and 1/0 would make them NaN.
  const float scale = r > 0.0f ? 1.0f / r : 1.0f;
  for (auto& v : vertices) v.p = (v.p - mean) * scale;
}

template <typename T>
T* CopyOut(const std::vector<T>& v) {
  if (v.empty()) return nullptr;
  T* p = new T[v.size()];
  std::copy(v.begin(), v.end(), p);
  return p;
}

}  // namespace

CDX8w52PrimObj_Mesh::CDX8w52PrimObj_Mesh()
    : m_pMaterials(nullptr),
      m_pVertices(nullptr),
      m_pIndices(nullptr),
      m_dwNumVertices(0),
      m_dwNumIndices(0),
      m_dwIconSize(0),
      m_pIconData(nullptr),
      m_bCull(true),
      m_pAttribTable(nullptr),
      m_dwNumAttrib(0) {}

CDX8w52PrimObj_Mesh::~CDX8w52PrimObj_Mesh() {
  ReleaseGeometry();
  delete[] m_pIconData;
}

void CDX8w52PrimObj_Mesh::ReleaseGeometry() {
  delete[] m_pAttribTable;
  delete[] m_pMaterials;
  delete[] m_pVertices;
  delete[] m_pIndices;
  m_pAttribTable = nullptr;
  m_pMaterials = nullptr;
  m_pVertices = nullptr;
  m_pIndices = nullptr;
  m_dwNumAttrib = 0;
  m_dwNumVertices = 0;
  m_dwNumIndices = 0;
}

HRESULT CDX8w52PrimObj_Mesh::LoadfromFile(const char* pPath) {
  if (!pPath) return E_FAIL;
  std::vector<BYTE> bytes;
  if (!ReadWholeFile(pPath, bytes)) {
    const win::OpenFailure first = win::LastOpenFailure();
    const std::string fallback = win::MapStoredPath(std::string("C:\\Media\\3DModel\\") + pPath);
    if (!ReadWholeFile(fallback.c_str(), bytes)) {
      win::KeepOpenFailure(first);  // the named file's reason, not the fallback's
      return E_FAIL;
    }
  }

  m_bCull = true;
  ReleaseGeometry();
  QmxContents file;
  if (const HRESULT parsed = ParseQmx(bytes, file); FAILED(parsed)) return parsed;

  // Models without texture coordinates (their sums are both 0) are mapped by x and y.
  double su = 0.0, sv = 0.0;
  for (const auto& v : file.vertices) {
    su += v.tu;
    sv += v.tv;
  }
  if (!(std::sqrt(su * su + sv * sv) > 0.0)) {
    for (auto& v : file.vertices) {
      v.tu = v.p.x;
      v.tv = v.p.y;
    }
  }
  RecentreQmx(file.vertices);

  m_dwNumAttrib = static_cast<DWORD>(file.ranges.size());
  m_pAttribTable = CopyOut(file.ranges);
  m_pMaterials = CopyOut(file.materials);
  m_dwNumVertices = static_cast<DWORD>(file.vertices.size());
  m_pVertices = CopyOut(file.vertices);
  m_dwNumIndices = static_cast<DWORD>(file.indices.size());
  m_pIndices = CopyOut(file.indices);
  delete[] m_pIconData;
  m_dwIconSize = static_cast<DWORD>(file.icon.size());
  m_pIconData = CopyOut(file.icon);
  m_bCull = file.cull;
  return S_OK;
}

HRESULT CDX8w52PrimObj_Mesh::LoadfromTxtFile(const char* pPath) {
  if (!pPath) return E_FAIL;
  FILE* f = win::OpenInputStream(pPath);
  if (!f) return E_FAIL;
  std::fseek(f, 0, SEEK_END);
  const long fileSize = std::ftell(f);
  std::fseek(f, 0, SEEK_SET);

  ReleaseGeometry();
  std::vector<CDX8w52PrimObjectBumpVertex> vertices;
  std::vector<WORD> indices;
  const auto refuse = [f] {
    std::fclose(f);
    return E_FAIL;
  };

  int v = 0, i = 0;
  if (std::fscanf(f, "%d, %d", &v, &i) != 2) return refuse();
  // Every vertex line and every index entry takes more than one byte of the file, which
  // bounds the counts before anything is allocated from them.
  if (v < 0 || i < 0 || i % 3 != 0 || v > fileSize || i > fileSize) return refuse();
  vertices.resize(v);
  for (auto& vert : vertices) {
    int ignored;
    if (std::fscanf(f, "%f,%f,%f, %f,%f,%f, %d, %f,%f", &vert.p.x, &vert.p.y, &vert.p.z, &vert.n.x, &vert.n.y,
                    &vert.n.z, &ignored, &vert.tu, &vert.tv) != 9)
      return refuse();
    vert.s = vert.t = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
  }
  if (!vertices.empty()) {
    D3DXVECTOR3 sum(0, 0, 0);
    for (const auto& vert : vertices) sum += vert.p;
    const D3DXVECTOR3 mean = sum / static_cast<float>(vertices.size());
    float r = 0.1f;
    for (auto& vert : vertices) {
      vert.p -= mean;
      r = std::max(r, D3DXVec3Length(&vert.p));
    }
    for (auto& vert : vertices) vert.p *= 4.0f / r;
  }
  indices.resize(i);
  for (int t = 0; t < i / 3; ++t) {
    int a, b, c;
    if (std::fscanf(f, "%d,", &a) != 1 || std::fscanf(f, "%d,", &b) != 1 || std::fscanf(f, "%d,", &c) != 1)
      return refuse();
    for (int idx : {a, b, c})
      if (idx < 0 || idx >= v || idx > 0xFFFF) return refuse();
    // Stored as a, c, b: the text form winds the other way.
    indices[3 * t] = static_cast<WORD>(a);
    indices[3 * t + 1] = static_cast<WORD>(c);
    indices[3 * t + 2] = static_cast<WORD>(b);
  }
  std::fclose(f);

  m_dwNumAttrib = 1;
  m_pAttribTable = new D3DXATTRIBUTERANGE[1];
  m_pAttribTable[0] = {0, 0, static_cast<DWORD>(i / 3), 0, static_cast<DWORD>(v)};
  m_dwNumVertices = static_cast<DWORD>(v);
  m_pVertices = CopyOut(vertices);
  m_dwNumIndices = static_cast<DWORD>(i);
  m_pIndices = CopyOut(indices);
  return S_OK;
}

HRESULT CDX8w52PrimObj_Mesh::SavetoFile(const char* pPath, ID3DXBaseMesh* pMesh, const D3DMATERIAL8* pMaterials,
                                        DWORD dwCount, const bool* pSelect, DWORD dwIconSize, const BYTE* pIconData,
                                        bool bCull) {
  errno = 0;  // a mesh refused before the file is touched has no system reason
  if (!pMesh) return E_FAIL;
  // Only 32-byte vertices (position, normal, one uv pair) and 16-bit indices make a Qmx file.
  if (pMesh->GetFVF() != (D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1) || (pMesh->GetOptions() & D3DXMESH_32BIT))
    return E_FAIL;

  DWORD tableSize = 0;
  if (FAILED(pMesh->GetAttributeTable(nullptr, &tableSize))) return E_FAIL;
  if (!pSelect && tableSize > kMaxAttributes) tableSize = kMaxAttributes;
  std::vector<D3DXATTRIBUTERANGE> table(tableSize);
  if (tableSize) {
    DWORD got = tableSize;
    if (FAILED(pMesh->GetAttributeTable(table.data(), &got))) return E_FAIL;
    table.resize(std::min(got, tableSize));
  }

  // N and M are the number of ranges actually written, whatever count the caller gave, so that
  // the reader finds the records it is told of.
  std::vector<DWORD> selected;
  for (DWORD k = 0; k < table.size(); ++k)
    if (!pSelect || pSelect[k]) selected.push_back(k);
  (void)dwCount;
  if (selected.size() > kMaxAttributes) return E_FAIL;

  const DWORD numVertices = pMesh->GetNumVertices();
  const DWORD numIndices = 3 * pMesh->GetNumFaces();

  QmxWriter out;
  out.PutU32(static_cast<DWORD>(selected.size()));
  for (DWORD k : selected) out.Put(&table[k], kRangeBytes);
  if (pMaterials) {
    out.PutU32(static_cast<DWORD>(selected.size()));
    for (DWORD k : selected) out.Put(&pMaterials[k], kMaterialBytes);
  } else {
    out.PutU32(0);
  }
  out.PutU32(numVertices);
  out.PutU32(numIndices);

  BYTE* vb = nullptr;
  if (FAILED(pMesh->LockVertexBuffer(0, &vb))) return E_FAIL;
  for (DWORD k = 0; k < numVertices; ++k) out.PutVertex(vb + k * kVertexBytes);
  pMesh->UnlockVertexBuffer();
  BYTE* ib = nullptr;
  if (FAILED(pMesh->LockIndexBuffer(0, &ib))) return E_FAIL;
  out.Put(ib, numIndices * sizeof(WORD));
  pMesh->UnlockIndexBuffer();

  out.PutTail(dwIconSize, pIconData, bCull);
  return out.Commit(pPath);
}

HRESULT CDX8w52PrimObj_Mesh::SavetoFile(const char* pPath) {
  QmxWriter out;
  out.PutU32(m_dwNumAttrib);
  if (m_dwNumAttrib) out.Put(m_pAttribTable, m_dwNumAttrib * kRangeBytes);
  if (m_pMaterials) {
    out.PutU32(m_dwNumAttrib);
    if (m_dwNumAttrib) out.Put(m_pMaterials, m_dwNumAttrib * kMaterialBytes);
  } else {
    out.PutU32(0);
  }
  out.PutU32(m_dwNumVertices);
  out.PutU32(m_dwNumIndices);
  for (DWORD k = 0; k < m_dwNumVertices; ++k) out.PutVertex(&m_pVertices[k]);
  if (m_dwNumIndices) out.Put(m_pIndices, m_dwNumIndices * sizeof(WORD));
  out.PutTail(m_dwIconSize, m_pIconData, m_bCull);
  return out.Commit(pPath);
}

void CDX8w52PrimObj_Mesh::SetIconData(DWORD dwSize, const BYTE* pData) {
  // Copy first: the new icon may be the mesh's own.
  BYTE* copy = nullptr;
  if (dwSize && pData) {
    copy = new BYTE[dwSize];
    std::memcpy(copy, pData, dwSize);
  } else {
    dwSize = 0;
  }
  delete[] m_pIconData;
  m_pIconData = copy;
  m_dwIconSize = dwSize;
}

HRESULT CDX8w52PrimObj_Mesh::ComputeTangent() {
  return CDX8BumpUtil::CreateBasisVectors(static_cast<int>(m_dwNumVertices), m_pVertices,
                                          static_cast<int>(m_dwNumIndices), m_pIndices);
}

void CDX8w52PrimObj_Mesh::GenerateBump(void* pVertex, WORD* pIndex) {
  if (pVertex && m_dwNumVertices) std::memcpy(pVertex, m_pVertices, m_dwNumVertices * sizeof *m_pVertices);
  if (pIndex && m_dwNumIndices) std::memcpy(pIndex, m_pIndices, m_dwNumIndices * sizeof(WORD));
}

void CDX8w52PrimObj_Mesh::Generate(void* pVertex, WORD* pIndex, int stride, int kind) {
  BYTE* out = static_cast<BYTE*>(pVertex);
  if (out) {
    for (DWORD k = 0; k < m_dwNumVertices; ++k) {
      const auto& v = m_pVertices[k];
      out = static_cast<BYTE*>(SetVertex(kind, stride, out, v.p, v.n, D3DXVECTOR2(v.tu, v.tv)));
    }
  }
  if (pIndex && m_dwNumIndices) std::memcpy(pIndex, m_pIndices, m_dwNumIndices * sizeof(WORD));
}
