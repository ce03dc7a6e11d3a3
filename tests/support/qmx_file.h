// Small Qmx models written by the model layer tests: a box of six faces, each face its own
// quad, split into attribute ranges, with or without the cull flag.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "d3dx/d3dx8.h"
#include "win/types.h"

namespace modeltest {

struct QmxVertex {
  float p[3], n[3], u, v;
};

struct QmxModel {
  std::vector<D3DXATTRIBUTERANGE> ranges;
  std::vector<QmxVertex> vertices;
  std::vector<WORD> indices;
  bool cull = true;

  // The file as the model manager reads it: ranges, one material per range, vertices, indices,
  // an empty icon and the cull byte.
  bool Write(const std::string& path) const {
    std::vector<BYTE> b;
    auto u32 = [&](uint32_t x) { b.insert(b.end(), reinterpret_cast<BYTE*>(&x), reinterpret_cast<BYTE*>(&x) + 4); };
    auto raw = [&](const void* p, std::size_t s) {
      b.insert(b.end(), static_cast<const BYTE*>(p), static_cast<const BYTE*>(p) + s);
    };
    u32(static_cast<uint32_t>(ranges.size()));
    raw(ranges.data(), ranges.size() * sizeof(D3DXATTRIBUTERANGE));
    const D3DMATERIAL8 material{};
    u32(static_cast<uint32_t>(ranges.size()));
    for (std::size_t i = 0; i < ranges.size(); ++i) raw(&material, sizeof material);
    u32(static_cast<uint32_t>(vertices.size()));
    u32(static_cast<uint32_t>(indices.size()));
    raw(vertices.data(), vertices.size() * sizeof(QmxVertex));
    raw(indices.data(), indices.size() * sizeof(WORD));
    u32(0);
    b.push_back(cull ? 1 : 0);
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool written = std::fwrite(b.data(), 1, b.size(), f) == b.size();
    return std::fclose(f) == 0 && written;
  }
};

// A cube of half-size 1 about the origin: 24 vertices, 12 triangles, faces [0, split) in the
// first attribute range and the rest in a second (split 0 or 6: no ranges).
inline QmxModel Box(int split, bool cull) {
  static const float normals[6][3] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
  QmxModel m;
  m.cull = cull;
  for (int f = 0; f < 6; ++f) {
    const D3DXVECTOR3 n(normals[f][0], normals[f][1], normals[f][2]);
    const D3DXVECTOR3 a = std::abs(n.y) > 0.5f ? D3DXVECTOR3(1, 0, 0) : D3DXVECTOR3(0, 1, 0);
    D3DXVECTOR3 b;
    D3DXVec3Cross(&b, &n, &a);
    const WORD base = static_cast<WORD>(m.vertices.size());
    const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    for (const auto& c : corners) {
      const D3DXVECTOR3 p = n + a * c[0] + b * c[1];
      m.vertices.push_back({{p.x, p.y, p.z}, {n.x, n.y, n.z}, (c[0] + 1) / 2, (c[1] + 1) / 2});
    }
    for (WORD i : {0, 1, 2, 0, 2, 3}) m.indices.push_back(static_cast<WORD>(base + i));
  }
  if (split > 0 && split < 6) {
    const DWORD v = static_cast<DWORD>(split) * 4;
    m.ranges.push_back({0, 0, static_cast<DWORD>(split) * 2, 0, v});
    m.ranges.push_back({1, static_cast<DWORD>(split) * 2, static_cast<DWORD>(6 - split) * 2, v, 24 - v});
  }
  return m;
}

}  // namespace modeltest
