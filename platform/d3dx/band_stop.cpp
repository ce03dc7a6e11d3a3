/*
 * Counts finished texels; only a full band resets the count and asks win::WorkStopped.
 */
#include "d3dx/band_stop.h"

#include "win/workstop.h"

namespace d3dx {

bool BandStop::Stopped(std::uint64_t texels) {
  done_ += texels;
  if (done_ < kBandTexels) return false;
  done_ = 0;
  return win::WorkStopped(piece_);
}

}  // namespace d3dx
