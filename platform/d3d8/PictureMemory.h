// Memory for whole pictures and texture levels. Large blocks are mapped straight from the
// kernel: they arrive zeroed, so nothing clears them again, and in huge pages where the kernel
// allows, so that filling a picture costs a page fault for every 2 MiB instead of every 4 KiB
// (most of the time of a large texture's load otherwise). Small blocks come zeroed from the C
// heap. Containers using PictureAllocator leave new elements as the memory holds them: zero.
#pragma once

#include <cstddef>
#include <new>
#include <vector>

namespace velmora::d3d8 {

void* AllocatePictureMemory(std::size_t bytes);  // zeroed; throws std::bad_alloc when refused
void FreePictureMemory(void* memory, std::size_t bytes);
// Bytes allocated and not yet freed: what a load that was given up must not leave.
std::size_t PictureMemoryInUse();

template <class T>
struct PictureAllocator {
  using value_type = T;
  PictureAllocator() = default;
  template <class U>
  PictureAllocator(const PictureAllocator<U>&) {}
  T* allocate(std::size_t n) { return static_cast<T*>(AllocatePictureMemory(n * sizeof(T))); }
  void deallocate(T* p, std::size_t n) { FreePictureMemory(p, n * sizeof(T)); }
  // Elements added without a value keep the zero the memory came with.
  template <class U>
  void construct(U* p) {
    ::new (static_cast<void*>(p)) U;
  }
  template <class U, class... Args>
  void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(static_cast<Args&&>(args)...);
  }
  template <class U>
  bool operator==(const PictureAllocator<U>&) const { return true; }
};

using PictureBytes = std::vector<unsigned char, PictureAllocator<unsigned char>>;

}  // namespace velmora::d3d8
