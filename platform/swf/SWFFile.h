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

// The reason a read or parse gives when it ended because the thread's work was stopped
// (win::WorkStopped): a load nobody wants any longer, not a broken movie.
inline constexpr const char* kLoadStopped = "the load was stopped";

// How a piece of data was read: whole, refused as broken, or given up at the thread's stop.
enum class SWFRead { Whole, Broken, Stopped };

// Reads and, for CWS, inflates the movie. On failure returns false with a message in error
// (kLoadStopped when the thread's stop ended it).
bool ReadSWFFile(const std::string& path, SWFFileData& out, std::string& error);
// The same from bytes already in memory.
bool ReadSWFBytes(const uint8_t* data, size_t size, SWFFileData& out, std::string& error);

// Inflates a zlib stream into exactly expected bytes; Broken when the stream is broken or holds
// fewer bytes. Bytes beyond expected are not produced. The stop is looked at before each piece
// of kInflatePiece bytes.
constexpr size_t kInflatePiece = size_t(1) << 20;
SWFRead InflateExactly(const uint8_t* data, size_t size, uint8_t* out, size_t expected);

}  // namespace swf
