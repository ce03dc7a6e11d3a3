// The SWF header reader (frame rate of every movie the Flash manager registers) and the rewriter,
// which copies a movie tag by tag. A copy that reports success must read back with the same
// frame rectangle and the same tags.
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "QelSWFHeaderReader.h"
#include "QelSWFRewriter.h"
#include "fuzz_support.h"

namespace {

struct Header {
  int32_t rect[4] = {};
  std::vector<std::pair<int, std::vector<uint8_t>>> tags;
};

// An independent reading of the same layout; false for a movie that does not parse to its end tag.
bool Parse(const std::vector<uint8_t>& b, Header& h) {
  if (b.size() < 9) return false;
  size_t bit = 8 * 8;
  auto bits = [&](int n, bool sign) -> int64_t {
    uint64_t v = 0;
    for (int i = 0; i < n; ++i, ++bit) {
      if (bit / 8 >= b.size()) throw 0;
      v = (v << 1) | ((b[bit / 8] >> (7 - bit % 8)) & 1);
    }
    if (sign && n > 0 && (v >> (n - 1)) & 1) return static_cast<int64_t>(v) - (int64_t(1) << n);
    return static_cast<int64_t>(v);
  };
  try {
    const int n = static_cast<int>(bits(5, false));
    for (int i = 0; i < 4; ++i) h.rect[i] = static_cast<int32_t>(bits(n, true));
  } catch (int) {
    return false;
  }
  size_t at = (bit + 7) / 8 + 4;
  while (true) {
    if (at + 2 > b.size()) return false;
    const uint16_t head = static_cast<uint16_t>(b[at] | b[at + 1] << 8);
    at += 2;
    size_t length = head & 0x3F;
    if (length == 0x3F) {
      if (at + 4 > b.size()) return false;
      length = uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
      at += 4;
    }
    if (length > b.size() - at) return false;
    const int code = head >> 6;
    if (code == 0) return true;
    h.tags.emplace_back(code, std::vector<uint8_t>(b.begin() + at, b.begin() + at + length));
    at += length;
  }
}

// Looks into some tags and declines them all, as a handler that takes only certain tags does.
class PeekingRewriter : public CQelSWFRewriter {
 public:
  using CQelSWFRewriter::CQelSWFRewriter;
  bool OnTag() override {
    if (m_iTagLength > 0 && (m_iTagCode & 1)) ReadU8();
    if (m_iTagLength > 2 && (m_iTagCode & 2)) ReadBits(11);
    return false;
  }
};

std::vector<uint8_t> ReadAll(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static fuzz::InputFile input(".swf"), output(".out.swf");
  const char* in = input.Write(data, size);
  {
    CQelSWFHeaderReader reader;
    float frameTime = 1.0f / 24;
    if (reader.ReadFrameTime(in, frameTime)) FUZZ_CHECK(frameTime > 0 && frameTime <= 1);
  }
  PeekingRewriter rewriter(in, output.Path());
  if (!rewriter.Open()) return 0;
  const bool ok = rewriter.Rewrite();
  rewriter.Close();
  if (!ok) return 0;
  const std::vector<uint8_t> original(data, data + size), copy = ReadAll(output.Path());
  Header a, b;
  FUZZ_CHECK(Parse(copy, b));
  if (Parse(original, a)) {
    FUZZ_CHECK(std::memcmp(a.rect, b.rect, sizeof a.rect) == 0);
    FUZZ_CHECK(a.tags == b.tags);
  }
  return 0;
}
