// A picture for swscale to read. Its vector code reads whole blocks, so the last row is read a
// few bytes past its last pixel; a caller's picture may end exactly where its memory ends (a
// large block the allocator maps on its own). The picture is copied in front of FFmpeg's
// input padding before swscale sees it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
}

namespace dshow {

class SwsSource {
 public:
  // The copy of size bytes at data, valid until the next call.
  const uint8_t* Hold(const void* data, std::size_t size) {
    if (m_bytes.size() != size + AV_INPUT_BUFFER_PADDING_SIZE) m_bytes.assign(size + AV_INPUT_BUFFER_PADDING_SIZE, 0);
    std::memcpy(m_bytes.data(), data, size);
    return m_bytes.data();
  }

 private:
  std::vector<uint8_t> m_bytes;
};

}  // namespace dshow
