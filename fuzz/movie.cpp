// Movie files opened by the movie reader: the container and codec probes, the frame index,
// and frames fetched by number in and out of order. Every frame number shows the same picture
// whether the reader steps to it from the one before or seeks to it.
#include <cstdint>
#include <vector>

#include "DShowMovieReader.h"
#include "fuzz_support.h"

namespace {

// Frames compared between stepping and seeking; longer inputs are compared up to here.
constexpr LONGLONG kComparedFrames = 400;

// The picture's bytes, or empty when the reader has none for the frame.
std::vector<BYTE> Picture(const BITMAPINFOHEADER* dib) {
  if (!dib) return {};
  const auto* bytes = reinterpret_cast<const BYTE*>(dib);
  const std::size_t stride = (static_cast<std::size_t>(dib->biWidth) * dib->biBitCount / 8 + 3) & ~std::size_t{3};
  return {bytes, bytes + dib->biSize + stride * static_cast<std::size_t>(dib->biHeight)};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static fuzz::InputFile file(".avi");
  const char* path = file.Write(data, size);
  CDShowMovieReader reader;
  if (!reader.Init(path)) return 0;
  const LONGLONG count = reader.GetVideoFrameCount();
  FUZZ_CHECK(count >= 0);
  FUZZ_CHECK(reader.GetWidth() > 0 && reader.GetHeight() > 0);
  for (const LONGLONG frame : {count - 1, LONGLONG{0}, count / 2, LONGLONG{1}, count}) {
    const BITMAPINFOHEADER* dib = reader.GetVideoFrame(frame);
    if (!dib) continue;
    FUZZ_CHECK(dib->biWidth == reader.GetWidth());
    FUZZ_CHECK(dib->biHeight == reader.GetHeight());
  }
  // Stepping from the first frame on, then seeking backwards from the last one, so that every
  // frame but the last is reached by a seek.
  const LONGLONG compared = count < kComparedFrames ? count : kComparedFrames;
  std::vector<std::vector<BYTE>> stepped;
  CDShowMovieReader stepper;
  FUZZ_CHECK(stepper.Init(path));
  for (LONGLONG f = 0; f < compared; ++f) stepped.push_back(Picture(stepper.GetVideoFrame(f)));
  for (LONGLONG f = compared - 1; f >= 0; --f) {
    if (Picture(reader.GetVideoFrame(f)) != stepped[static_cast<std::size_t>(f)]) {
      std::fprintf(stderr, "frame %lld of %lld: stepping and seeking show different pictures\n",
                   static_cast<long long>(f), static_cast<long long>(count));
      fuzz::Fail("a seek shows the picture stepping shows");
    }
  }
  return 0;
}
