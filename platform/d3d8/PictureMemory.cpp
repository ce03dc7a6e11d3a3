/*
 * Hands out zeroed blocks. Requests under 2 MiB come from calloc; larger ones are anonymous
 * mappings, rounded up to whole 2 MiB and aligned to 2 MiB. FreePictureMemory must get the same
 * byte count that was allocated, because that count picks the release path and the length to
 * unmap. g_inUse counts requested bytes, not mapped ones.
 */
#include "d3d8/PictureMemory.h"

#include <sys/mman.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>

namespace velmora::d3d8 {
namespace {

constexpr std::size_t kHugePage = std::size_t(2) << 20;

std::atomic<std::size_t> g_inUse{0};

bool Mapped(std::size_t bytes) { return bytes >= kHugePage; }
std::size_t MappedLength(std::size_t bytes) { return (bytes + kHugePage - 1) / kHugePage * kHugePage; }

}  // namespace

void* AllocatePictureMemory(std::size_t bytes) {
  if (!Mapped(bytes)) {
    // A zero-byte request still gets one byte, so a non-null pointer comes back while the in-use
    // count grows by nothing.
    void* p = std::calloc(bytes ? bytes : 1, 1);
    if (!p) throw std::bad_alloc();
    g_inUse += bytes;
    return p;
  }
  // Huge pages need a 2 MiB aligned range: map one more, then give back what lies outside.
  const std::size_t length = MappedLength(bytes);
  void* raw = ::mmap(nullptr, length + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (raw == MAP_FAILED) throw std::bad_alloc();
  const auto start = reinterpret_cast<std::uintptr_t>(raw);
  // Example: for 3 MiB, length is 4 MiB and 6 MiB are mapped. If the mapping starts 1 MiB past a 2
  // MiB boundary, 1 MiB is unmapped in front and 1 MiB behind.
  const std::uintptr_t aligned = (start + kHugePage - 1) / kHugePage * kHugePage;
  if (aligned > start) ::munmap(raw, aligned - start);
  const std::uintptr_t end = start + length + kHugePage;
  if (end > aligned + length) ::munmap(reinterpret_cast<void*>(aligned + length), end - (aligned + length));
  ::madvise(reinterpret_cast<void*>(aligned), length, MADV_HUGEPAGE);  // a hint: refused, it is 4 KiB pages
  g_inUse += bytes;
  return reinterpret_cast<void*>(aligned);
}

void FreePictureMemory(void* memory, std::size_t bytes) {
  if (!memory) return;
  g_inUse -= bytes;
  if (Mapped(bytes))
    ::munmap(memory, MappedLength(bytes));
  else
    std::free(memory);
}

std::size_t PictureMemoryInUse() { return g_inUse.load(); }

}  // namespace velmora::d3d8
