// links: w52DX8DLL
// Geometry regenerated every frame: smooth normals of an animated grid (the blob layer recomputes
// them each frame) and a cube written through the per-kind vertex writers.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "DX8w52PrimObj_Cube.h"
#include "DX8w52PrimObject.h"

namespace {

// An n x n grid of vertices as an indexed triangle list.
class Grid : public CDX8w52PrimObject {
 public:
  explicit Grid(int n) : n_(n), positions(n * n) {
    for (int y = 0; y + 1 < n; ++y)
      for (int x = 0; x + 1 < n; ++x) {
        const WORD a = static_cast<WORD>(y * n + x), b = static_cast<WORD>(a + 1), c = static_cast<WORD>(a + n),
                   d = static_cast<WORD>(c + 1);
        indices.insert(indices.end(), {a, c, d, a, d, b});
      }
    for (int i = 0; i < n * n; ++i)
      positions[i] = D3DXVECTOR3(static_cast<float>(i % n), std::sin(i * 0.1f), static_cast<float>(i / n));
  }
  DWORD GetNumVertices() override { return static_cast<DWORD>(n_ * n_); }
  DWORD GetNumIndices() override { return static_cast<DWORD>(indices.size()); }

  int n_;
  std::vector<D3DXVECTOR3> positions;
  std::vector<WORD> indices;
};

void BM_CalcNormalVector(benchmark::State& state) {
  Grid grid(static_cast<int>(state.range(0)));
  const int kind = static_cast<int>(state.range(1));
  std::vector<BYTE> vertices(grid.GetNumVertices() * 32);
  for (auto _ : state) {
    grid.CalcNormalVector(vertices.data(), kind, grid.positions.data(), grid.indices.data());
    benchmark::DoNotOptimize(vertices.data());
  }
  state.SetItemsProcessed(state.iterations() * grid.GetNumIndices() / 3);
}
BENCHMARK(BM_CalcNormalVector)->Args({64, PRIMVERTEX_POSNORMTEX})->Args({64, PRIMVERTEX_POSNORM})->Args({180, 0});

void BM_CubeGenerate(benchmark::State& state) {
  CDX8w52PrimObj_Cube cube;
  std::vector<BYTE> vertices(cube.GetNumVertices() * 56);
  std::vector<WORD> indices(cube.GetNumIndices());
  const int stride = static_cast<int>(state.range(0));
  for (auto _ : state) {
    cube.Generate(vertices.data(), indices.data(), stride, stride == 56 ? PRIMVERTEX_BUMP : PRIMVERTEX_POSNORMTEX);
    benchmark::DoNotOptimize(vertices.data());
  }
}
BENCHMARK(BM_CubeGenerate)->Arg(32)->Arg(56);

}  // namespace
