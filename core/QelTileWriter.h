// Builds flat quads of 20-byte vertices (position, texture coordinate) for one indexed draw:
// corners bottom-left, bottom-right, top-left, top-right, triangles (0, 2, 3) and (0, 3, 1) so
// that both face the viewer.
#pragma once

#include <vector>

#include "DX8w52PrimObject.h"
#include "win/types.h"

struct CQelTileWriter {
  std::vector<BYTE> vertices;
  std::vector<WORD> indices;

  UINT VertexCount() const { return static_cast<UINT>(vertices.size() / 20); }
  UINT IndexCount() const { return static_cast<UINT>(indices.size()); }

  // One texture rectangle; for a flat tile give the same u and v twice.
  void Add(float x0, float y0, float x1, float y1, float u0, float v0, float u1, float v1) {
    const WORD base = static_cast<WORD>(VertexCount());
    const D3DXVECTOR3 normal(0, 0, -1);
    const float xs[4] = {x0, x1, x0, x1}, ys[4] = {y0, y0, y1, y1};
    const float us[4] = {u0, u1, u0, u1}, vs[4] = {v0, v0, v1, v1};
    vertices.resize(vertices.size() + 4 * 20);
    void* out = vertices.data() + static_cast<std::size_t>(base) * 20;
    for (int k = 0; k < 4; ++k)
      out = CDX8w52PrimObject::SetVertex(PRIMVERTEX_POSTEX, 20, out, D3DXVECTOR3(xs[k], ys[k], 0), normal,
                                         D3DXVECTOR2(us[k], vs[k]));
    for (WORD k : {0, 2, 3, 0, 3, 1}) indices.push_back(static_cast<WORD>(base + k));
  }
  // The mosaic tiles: n columns, (n / 4) * 3 rows spaced over `a` rows of the screen, each tile
  // scale times its cell, each showing the texel at its cell's corner.
  void AddMosaic(int n, int a, float scale) {
    const int m = (n / 4) * 3;
    if (n < 2 || a < 2 || m < 1) return;
    const float sx = 2.0f / static_cast<float>(n - 1), sy = 2.0f / static_cast<float>(a - 1);
    for (int i = 0; i < m; ++i)
      for (int j = 0; j < n; ++j) {
        const float x = static_cast<float>(j - n / 2) * sx, y = static_cast<float>(i - m / 2) * sy;
        const float u = static_cast<float>(j) / n, v = 1.0f - static_cast<float>(i) / m;
        Add(x, y, x + scale * sx, y + scale * sy, u, v, u, v);
      }
  }
};
