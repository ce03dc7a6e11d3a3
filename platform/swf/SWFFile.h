// Reading an SWF file into memory: the plain (FWS) and the zlib-compressed (CWS) forms.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace swf {

// Largest movie we take into memory; the header's own length bounds it further.
constexpr uint32_t kMaxMovieBytes = 64u * 1024u * 1024u;

struct SWFFileData {
  uint8_t version = 0;
  uint32_t fileLength = 0;     // from the header
  std::vector<uint8_t> bytes;  // the whole movie uncompressed, header included (fileLength bytes)
};

// Reads and, for CWS, inflates the movie. On failure returns false with a message in error.
bool ReadSWFFile(const std::string& path, SWFFileData& out, std::string& error);
// The same from bytes already in memory.
bool ReadSWFBytes(const uint8_t* data, size_t size, SWFFileData& out, std::string& error);

// Inflates a zlib stream into exactly expected bytes; false when the stream is broken or holds
// fewer bytes. Bytes beyond expected are not produced.
bool InflateExactly(const uint8_t* data, size_t size, uint8_t* out, size_t expected);

}  // namespace swf
