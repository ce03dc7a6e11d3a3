// links: velmora_swf z jpeg
// Painting one movie frame into the 320 x 240 canvas the Flash layer uploads every frame.
#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <vector>

#include "swf_writer.h"
#include "swf/ShockwaveFlash.h"

using namespace swftest;

namespace {

std::string BusyMovie() {
  Bytes tags;
  ShapeWriter g(1);
  g.Gradient(true, ScaleTranslate(0.4, 0.4, 3200, 2400), {{0, {255, 255, 255}}, {255, {0, 0, 128}}});
  g.Rectangle(0, 0, 6400, 4800, 1);
  tags = Join({tags, DefineShape(1, g), PlaceNew(1, 1)});
  for (uint16_t i = 0; i < 100; ++i) {
    ShapeWriter s(1);
    s.Solid({static_cast<uint8_t>(i * 2), 100, static_cast<uint8_t>(255 - i * 2)});
    s.Line(40, {0, 0, 0});
    int x = (i % 10) * 30 * 20, y = (i / 10) * 22 * 20;
    s.Move(x, y, 0, 1, 1);
    s.CurveTo(x + 400, y - 200, x + 600, y + 200);
    s.LineTo(x + 300, y + 400);
    s.LineTo(x, y);
    tags = Join({tags, DefineShape(static_cast<uint16_t>(10 + i), s), PlaceNew(static_cast<uint16_t>(10 + i), static_cast<uint16_t>(10 + i))});
  }
  return WriteTemp("bench_busy.swf", Movie(Join({tags, ShowFrame()})));
}

void LoadBusyMovie(CShockwaveFlash& f) {
  std::filesystem::path path = BusyMovie();
  f.SetMovie(path.c_str());
  std::error_code ec;
  std::filesystem::remove_all(path.parent_path(), ec);
}

void BM_PaintFrame32(benchmark::State& state) {
  CShockwaveFlash f;
  LoadBusyMovie(f);
  std::vector<uint8_t> canvas(320 * 240 * 4);
  for (auto _ : state) {
    f.Paint(canvas.data(), 320, 240, 320 * 4, 32);
    benchmark::DoNotOptimize(canvas.data());
  }
}
BENCHMARK(BM_PaintFrame32);

void BM_PaintFrame16(benchmark::State& state) {
  CShockwaveFlash f;
  LoadBusyMovie(f);
  std::vector<uint8_t> canvas(320 * 240 * 2);
  for (auto _ : state) {
    f.Paint(canvas.data() + 320 * 2 * 239, 320, 240, -320 * 2, 16, true);
    benchmark::DoNotOptimize(canvas.data());
  }
}
BENCHMARK(BM_PaintFrame16);

// A shape of triangles that all share one corner: loading must stay linear in the edges that
// meet at a point (a movie of 30000 such triangles once took minutes).
std::string SharedCornerMovie(int triangles) {
  ShapeWriter s(1);
  s.Solid({255, 0, 0});
  for (int k = 0; k < triangles; ++k) {
    const double a = 6.283185307 * k / triangles, b = 6.283185307 * (k + 0.5) / triangles;
    const int ax = static_cast<int>(2000 * std::cos(a)) + 3200, ay = static_cast<int>(2000 * std::sin(a)) + 2400;
    const int bx = static_cast<int>(2000 * std::cos(b)) + 3200, by = static_cast<int>(2000 * std::sin(b)) + 2400;
    s.Move(ax, ay, 0, 1);
    s.LineTo(3200, 2400);
    s.LineTo(bx, by);
    s.LineTo(ax, ay);
  }
  return WriteTemp("bench_corner.swf", Movie(Join({DefineShape(1, s), PlaceNew(1, 1), ShowFrame()})));
}

void BM_LoadSharedCornerShape(benchmark::State& state) {
  const std::filesystem::path path = SharedCornerMovie(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    CShockwaveFlash f;
    f.SetMovie(path.c_str());
    benchmark::DoNotOptimize(f.GetTotalFrames());
  }
  std::error_code ec;
  std::filesystem::remove_all(path.parent_path(), ec);
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_LoadSharedCornerShape)->RangeMultiplier(4)->Range(1000, 16000)->Complexity();

}  // namespace
