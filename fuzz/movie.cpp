// Movie files opened by the movie reader: the container and codec probes, the frame index,
// and frames fetched by number in and out of order.
#include <cstdint>

#include "DShowMovieReader.h"
#include "fuzz_support.h"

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
  return 0;
}
