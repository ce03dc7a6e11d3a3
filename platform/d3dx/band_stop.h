// Long picture work (a decode, a normal map, a thumbnail) looks at the stop of the work its
// thread does (win/workstop.h) once a band: about 1 MiB of 32-bit texels, a millisecond or two of
// work, so that a load nobody wants any more ends soon and looking costs nothing worth counting.
#pragma once

#include <cstdint>

namespace d3dx {

class BandStop {
 public:
  static constexpr std::uint64_t kBandTexels = std::uint64_t(1) << 18;

  // `piece` names the work's stop points.
  explicit BandStop(const char* piece) : piece_(piece) {}

  // `texels` more are done, and more work follows: true once they fill a band and the work is
  // no longer wanted.
  bool Stopped(std::uint64_t texels);

 private:
  const char* piece_;
  std::uint64_t done_ = 0;
};

}  // namespace d3dx
