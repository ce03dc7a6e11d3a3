// Memory whose last byte lies just before a page nothing may touch: a picture placed at the end
// of it is read or written past its end only at the cost of a crash, as where a large block the
// allocator maps on its own ends.
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>

namespace testsupport {

class GuardedBlock {
 public:
  explicit GuardedBlock(std::size_t bytes) {
    const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    m_mapped = (bytes + page - 1) / page * page + page;
    void* block = mmap(nullptr, m_mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (block == MAP_FAILED) return;
    m_block = static_cast<uint8_t*>(block);
    if (mprotect(m_block + m_mapped - page, page, PROT_NONE) != 0) {
      munmap(m_block, m_mapped);
      m_block = nullptr;
      return;
    }
    m_data = m_block + m_mapped - page - bytes;
  }
  ~GuardedBlock() {
    if (m_block) munmap(m_block, m_mapped);
  }
  GuardedBlock(const GuardedBlock&) = delete;
  GuardedBlock& operator=(const GuardedBlock&) = delete;

  // The first of the bytes asked for; nullptr when the memory could not be had.
  uint8_t* data() const { return m_data; }

 private:
  std::size_t m_mapped = 0;
  uint8_t* m_block = nullptr;
  uint8_t* m_data = nullptr;
};

}  // namespace testsupport
