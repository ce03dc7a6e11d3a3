// Bounds shared by the generators: parameters come from stored scenes and layer settings, and a
// generator must never index past what 16-bit indices can reach or loop without end.
#pragma once

#include <cstdint>

#include "win/types.h"

namespace dx8prim {

// Vertices a 16-bit index can address.
constexpr std::uint64_t kMaxIndexedVertices = 65536;

// True when count vertices (counted without overflow) can be addressed by 16-bit indices.
constexpr bool FitsWordIndices(std::int64_t count) {
  return count >= 0 && static_cast<std::uint64_t>(count) <= kMaxIndexedVertices;
}

// Bytes the vertex writers put into one vertex of a kind (0 for the kinds that write nothing).
constexpr int BytesOfKind(int kind) {
  switch (kind) {
    case 0: case 4: return 32;
    case 1: return 20;
    case 5: return 24;
    case 6: return 12;
    default: return 0;
  }
}

// A stride too short for what its kind writes would run each vertex into the next and the last
// one past the buffer.
constexpr bool StrideHoldsKind(int stride, int kind) { return stride >= BytesOfKind(kind) && stride > 0; }

}  // namespace dx8prim
