// links: velmora_swf z jpeg
// Painting one movie frame into the 320 x 240 canvas the Flash layer uploads every frame.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <vector>

#include "../tests/platform/swf/swf_writer.h"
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

}  // namespace
