/*
 * Builds one animated vine mesh and draws it many times, with each copy placed by its own rotation
 * matrix around a centre. SetSegmentPoly sizes the list of copy matrices from latitude and
 * longitude counts, and SetAnglePosition fills it. RestoreDeviceObjects must run before Render: it
 * sizes the CPU vertex and index copies, creates the device buffers and uploads the indices once.
 * Each Render then animates the vine into the vertex copy, rebuilds bump basis vectors for the
 * bump layout, uploads the vertices and issues one indexed draw per copy matrix.
 */
#include "DX8w52Shape_Vines.h"

#include <cstring>

#include "DX8BumpUtil.h"
#include "DX8PrimLimits.h"
#include "DX8Shader.h"

namespace {
// More copies than this would be a stored value gone wrong, not a picture.
constexpr long long kMaxCopies = 65536;
}  // namespace

CDX8w52Shape_Vines::CDX8w52Shape_Vines()
    : m_pVine(std::make_unique<CDX8w52PrimObj_Vine>()), m_pVertex(std::make_unique<CDX8Vertex>()) {
  // The defaults of 4 latitudes and 8 longitudes give (4 - 1) x 8 = 24 copies.
  SetSegmentPoly(4, 8);
}

CDX8w52Shape_Vines::~CDX8w52Shape_Vines() = default;

void CDX8w52Shape_Vines::SetVertexKind(int stride, int kind) {
  m_nStride = stride;
  m_nKind = kind;
}

void CDX8w52Shape_Vines::SetSegmentPoly(int latitudes, int longitudes) {
  m_nLatitude = latitudes;
  m_nLongitude = longitudes;
  m_Matrix.clear();
  // Fewer than 2 latitudes or no longitudes gives zero copies. For example, 5 latitudes and 6
  // longitudes give 4 x 6 = 24.
  const long long count = latitudes >= 2 && longitudes >= 1 ? (latitudes - 1LL) * longitudes : 0;
  // The latitude and longitude stay stored, but the matrix list was already cleared, so an
  // oversized request draws no copies at all.
  if (count > kMaxCopies) return;
  m_Matrix.resize(static_cast<std::size_t>(count));
  SetAnglePosition(true);
}

void CDX8w52Shape_Vines::SetAnglePosition(bool order) {
  // This returns when SetSegmentPoly refused the count and left the list empty, so the index below
  // never runs past the list.
  if (m_nLatitude < 2 || m_Matrix.size() != static_cast<std::size_t>((m_nLatitude - 1LL) * m_nLongitude)) return;
  const float pi = 3.1415927f;
  for (int d = 1; d < m_nLatitude; ++d) {
    for (int g = 0; g < m_nLongitude; ++g) {
      D3DXMATRIXA16 x, y;
      // The tilt steps by pi / latitudes and skips both poles. With 4 latitudes, d = 1..3 tilts by
      // 45, 90 and 135 degrees.
      D3DXMatrixRotationX(&x, static_cast<float>(d) * pi / static_cast<float>(m_nLatitude));
      // The turn steps by a full circle over the longitudes. With 8 longitudes that is 45 degrees
      // each.
      D3DXMatrixRotationY(&y, static_cast<float>(g) * 2.0f * pi / static_cast<float>(m_nLongitude));
      // The matrices are stored row by row: tilt index (d - 1) times the longitude count, plus the
      // turn index.
      D3DXMATRIXA16& out = m_Matrix[static_cast<std::size_t>((d - 1) * m_nLongitude + g)];
      // D3DX matrices act on row vectors, so X x Y tilts first and then turns about y. Y x X turns
      // first.
      if (order)
        D3DXMatrixMultiply(&out, &x, &y);
      else
        D3DXMatrixMultiply(&out, &y, &x);
    }
  }
}

HRESULT CDX8w52Shape_Vines::RestoreDeviceObjects(IDirect3DDevice8* pDevice) {
  if (!dx8prim::StrideHoldsKind(m_nStride, m_nKind)) return D3DERR_INVALIDCALL;
  m_nVertexCount = static_cast<int>(m_pVine->GetNumVertices());
  m_nIndexCount = static_cast<int>(m_pVine->GetNumIndices());
  // The vertex copy holds raw bytes of the caller's stride; for example, 100 vertices at a stride
  // of 32 take 3200 bytes.
  const std::size_t bytes = static_cast<std::size_t>(m_nVertexCount) * static_cast<std::size_t>(m_nStride);
  m_VertexCopy.assign(bytes, 0);
  m_IndexCopy.assign(static_cast<std::size_t>(m_nIndexCount), 0);
  HRESULT hr = m_pVertex->CreateVertexBuffer(pDevice, static_cast<DWORD>(bytes), D3DUSAGE_WRITEONLY, D3DPOOL_DEFAULT);
  if (FAILED(hr)) return hr;
  // The indices are 16-bit WORDs, so the buffer takes two bytes per index.
  hr = m_pVertex->CreateIndexBuffer(pDevice, static_cast<DWORD>(m_nIndexCount * 2), D3DUSAGE_WRITEONLY,
                                    D3DPOOL_DEFAULT);
  if (FAILED(hr)) return hr;
  // Generate fills both CPU copies. The indices are uploaded here only once, while the vertices
  // are uploaded every frame by FrameMove.
  m_pVine->Generate(m_VertexCopy.data(), m_IndexCopy.data(), m_nStride, m_nKind);
  BYTE* data = nullptr;
  hr = m_pVertex->IndexLock(0, 0, &data, 0);
  if (SUCCEEDED(hr)) {
    std::memcpy(data, m_IndexCopy.data(), m_IndexCopy.size() * sizeof(WORD));
    m_pVertex->IndexUnlock();
  }
  return hr;
}

HRESULT CDX8w52Shape_Vines::FrameMove(float t, const D3DXMATRIXA16& world) {
  // Before RestoreDeviceObjects there is nothing to animate into; a vine reshaped since then
  // waits for the next restore rather than outgrowing the copies.
  if (m_VertexCopy.empty() || static_cast<int>(m_pVine->GetNumVertices()) != m_nVertexCount) return E_FAIL;
  m_pVine->FrameMove(t, world, m_VertexCopy.data(), m_nStride, m_nKind);
  // The basis vectors are only computed when the stride equals the bump vertex struct, because the
  // cast reads the bytes as that struct.
  if (m_nKind == PRIMVERTEX_BUMP && m_nStride == static_cast<int>(sizeof(CDX8w52PrimObjectBumpVertex)))
    CDX8BumpUtil::CreateBasisVectors(m_nVertexCount, reinterpret_cast<CDX8w52PrimObjectBumpVertex*>(m_VertexCopy.data()),
                                     m_nIndexCount, m_IndexCopy.data());
  BYTE* data = nullptr;
  if (FAILED(m_pVertex->Lock(0, 0, &data, 0))) return E_FAIL;
  // The vertex count was checked above, so the copy's size still equals the buffer created by
  // RestoreDeviceObjects.
  std::memcpy(data, m_VertexCopy.data(), m_VertexCopy.size());
  m_pVertex->Unlock();
  return S_OK;
}

HRESULT CDX8w52Shape_Vines::Render(IDirect3DDevice8* pDevice, float t, D3DXVECTOR3& light,
                                   const D3DXMATRIXA16& world, const D3DXMATRIXA16& view,
                                   const D3DXMATRIXA16& proj) {
  pDevice->SetStreamSource(0, m_pVertex->m_pVB, static_cast<UINT>(m_nStride));
  pDevice->SetIndices(m_pVertex->m_pIB, 0);
  // The stream and indices are bound first. A failed animation returns before any copy is drawn.
  const HRESULT hr = FrameMove(t, world);
  if (FAILED(hr)) return hr;
  for (const D3DXMATRIXA16& place : m_Matrix) {
    D3DXMATRIXA16 w;
    // Each copy's placement is applied before the caller's world matrix, so all copies move with
    // the world.
    D3DXMatrixMultiply(&w, &place, &world);
    CDX8Shader::SetSHADER_CV_WORLDVIEWPROJ(pDevice, w, view, proj);
    CDX8Shader::SetSHADER_CV_LIGHT_DIRECTION(pDevice, w, light);
    // The draw is a triangle list, so the index count over three gives the triangles. Any
    // remainder indices are not drawn.
    pDevice->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, static_cast<UINT>(m_nVertexCount), 0,
                                  static_cast<UINT>(m_nIndexCount / 3));
  }
  return S_OK;
}
