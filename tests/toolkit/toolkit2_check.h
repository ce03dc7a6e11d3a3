// Shared checks of the generator tests: generation into sentinel-guarded memory with the
// invariants every generator keeps, reading vertices back, and a fake device that also records
// non-indexed draws and render states in call order.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "DX8w52PrimObject.h"
#include "recording_device.h"

namespace toolkit2 {

constexpr BYTE kFill = 0xAB;
constexpr std::size_t kGuardBytes = 64;
constexpr std::size_t kGuardIndices = 8;

inline int WrittenBytes(int kind) {
  switch (kind) {
    case PRIMVERTEX_POSNORMTEX:
    case PRIMVERTEX_BUMP: return 32;
    case PRIMVERTEX_POSTEX: return 20;
    case PRIMVERTEX_POSNORM: return 24;
    case PRIMVERTEX_POS: return 12;
    default: return 0;
  }
}

struct Mesh {
  int stride = 32, kind = PRIMVERTEX_POSNORMTEX;
  DWORD vertices = 0, indices = 0;
  std::vector<BYTE> bytes;   // vertices x stride, then the guard
  std::vector<WORD> index;   // indices, then the guard

  float F(DWORD v, int at) const {
    float f;
    std::memcpy(&f, &bytes[v * stride + at], 4);
    return f;
  }
  D3DXVECTOR3 Pos(DWORD v) const { return {F(v, 0), F(v, 4), F(v, 8)}; }
  D3DXVECTOR3 Normal(DWORD v) const { return {F(v, 12), F(v, 16), F(v, 20)}; }
  D3DXVECTOR2 UV(DWORD v) const {
    const int at = kind == PRIMVERTEX_POSTEX ? 12 : 24;
    return {F(v, at), F(v, at + 4)};
  }
};

// Generates with room for exactly the counts the object reports and checks: nothing written
// past either array, nothing between vertices beyond what the kind writes, every vertex
// written, every index below the vertex count.
// written: the bytes each vertex is expected to fill (-1: those of the kind).
inline Mesh GenerateChecked(CDX8w52PrimObject& obj, int stride = 32, int kind = PRIMVERTEX_POSNORMTEX,
                            bool withIndices = true, int written = -1) {
  Mesh m;
  m.stride = stride;
  m.kind = kind;
  m.vertices = obj.GetNumVertices();
  m.indices = obj.GetNumIndices();
  m.bytes.assign(static_cast<std::size_t>(m.vertices) * stride + kGuardBytes, kFill);
  m.index.assign(m.indices + kGuardIndices, 0xABAB);
  obj.Generate(m.bytes.data(), withIndices ? m.index.data() : nullptr, stride, kind);

  const std::size_t end = static_cast<std::size_t>(m.vertices) * stride;
  for (std::size_t b = end; b < m.bytes.size(); ++b)
    if (m.bytes[b] != kFill) {
      ADD_FAILURE() << "byte " << b - end << " past the vertices was written";
      break;
    }
  for (std::size_t i = m.indices; i < m.index.size(); ++i)
    if (m.index[i] != 0xABAB) {
      ADD_FAILURE() << "index " << i - m.indices << " past the indices was written";
      break;
    }
  if (written < 0) written = WrittenBytes(kind);
  for (DWORD v = 0; v < m.vertices; ++v) {
    const BYTE* at = &m.bytes[v * stride];
    bool any = false;
    for (int b = 0; b < written; ++b) any |= at[b] != kFill;
    if (written && !any) {
      ADD_FAILURE() << "vertex " << v << " of " << m.vertices << " was not written";
      break;
    }
    bool gap = false;
    for (int b = written; b < stride; ++b) gap |= at[b] != kFill;
    if (gap) {
      ADD_FAILURE() << "vertex " << v << " was written beyond the " << written << " bytes of kind " << kind;
      break;
    }
  }
  if (withIndices)
    for (DWORD i = 0; i < m.indices; ++i)
      if (m.index[i] >= m.vertices) {
        ADD_FAILURE() << "index " << i << " = " << m.index[i] << " is not below " << m.vertices;
        break;
      }
  return m;
}

// True when the generator wrote nothing at all into either array.
inline bool Untouched(const Mesh& m) {
  for (BYTE b : m.bytes)
    if (b != kFill) return false;
  for (WORD w : m.index)
    if (w != 0xABAB) return false;
  return true;
}

inline void ExpectUnitNormals(const Mesh& m, float tol = 1e-4f) {
  for (DWORD v = 0; v < m.vertices; ++v) {
    const D3DXVECTOR3 n = m.Normal(v);
    const float len = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
    if (std::fabs(len - 1.0f) > tol) {
      ADD_FAILURE() << "normal of vertex " << v << " has length " << len;
      return;
    }
  }
}

inline void ExpectFinite(const Mesh& m) {
  for (DWORD v = 0; v < m.vertices; ++v) {
    const D3DXVECTOR3 p = m.Pos(v);
    if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) {
      ADD_FAILURE() << "vertex " << v << " is not finite";
      return;
    }
  }
}

inline testing::AssertionResult Near3(const D3DXVECTOR3& got, const D3DXVECTOR3& want, float tol = 1e-4f) {
  if (std::fabs(got.x - want.x) <= tol && std::fabs(got.y - want.y) <= tol && std::fabs(got.z - want.z) <= tol)
    return testing::AssertionSuccess();
  return testing::AssertionFailure() << "(" << got.x << ", " << got.y << ", " << got.z << ") is not (" << want.x
                                     << ", " << want.y << ", " << want.z << ")";
}

// The fake device of the toolkit tests, also logging every draw and the calls around it in order.
class SequenceDevice : public testsupport::RecordingDevice {
 public:
  HRESULT DrawPrimitive(D3DPRIMITIVETYPE type, UINT start, UINT count) override {
    log.push_back("draw " + std::to_string(type) + " " + std::to_string(start) + " " + std::to_string(count));
    return D3D_OK;
  }
  HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE type, UINT minIndex, UINT numVertices, UINT startIndex,
                               UINT primCount) override {
    log.push_back("indexed " + std::to_string(type) + " " + std::to_string(minIndex) + " " +
                  std::to_string(numVertices) + " " + std::to_string(startIndex) + " " + std::to_string(primCount));
    return RecordingDevice::DrawIndexedPrimitive(type, minIndex, numVertices, startIndex, primCount);
  }
  HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value) override {
    log.push_back("state " + std::to_string(state) + " " + std::to_string(value));
    return D3D_OK;
  }
  HRESULT SetStreamSource(UINT stream, IDirect3DVertexBuffer8* vb, UINT stride) override {
    log.push_back("stream " + std::to_string(stride));
    return RecordingDevice::SetStreamSource(stream, vb, stride);
  }
  HRESULT SetIndices(IDirect3DIndexBuffer8* ib, UINT base) override {
    log.push_back(ib ? "indices" : "no indices");
    return RecordingDevice::SetIndices(ib, base);
  }
  // Only the draws of the log.
  std::vector<std::string> Draws() const {
    std::vector<std::string> out;
    for (const std::string& s : log)
      if (s.rfind("draw", 0) == 0 || s.rfind("indexed", 0) == 0) out.push_back(s);
    return out;
  }
  std::vector<std::string> log;
};

}  // namespace toolkit2
