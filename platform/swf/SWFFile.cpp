/*
 * Turns a movie file into uncompressed SWF bytes. ReadSWFFile reads the file with a size cap, and
 * ReadSWFBytes checks the 8-byte header. It then copies or inflates the body through
 * InflateExactly, which fills an exact output size in pieces and checks the stop flag between
 * them.
 */
#include "swf/SWFFile.h"

#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <climits>

#include "win/inputfile.h"
#include "win/workstop.h"

namespace swf {

SWFRead InflateExactly(const uint8_t* data, size_t size, uint8_t* out, size_t expected) {
  // zlib counts input and output in uInt, so sizes above UINT_MAX are refused.
  if (size > UINT_MAX || expected > UINT_MAX) return SWFRead::Broken;
  z_stream zs{};
  if (inflateInit(&zs) != Z_OK) return SWFRead::Broken;
  zs.next_in = const_cast<Bytef*>(data);
  zs.avail_in = static_cast<uInt>(size);
  zs.next_out = out;
  int rc = Z_OK;
  size_t produced = 0;
  bool stopped = false;
  while (produced < expected) {
    if (win::WorkStopped("swf inflate")) {
      stopped = true;
      break;
    }
    // Inflating at most kInflatePiece bytes at a time lets a stop request be noticed between
    // pieces. The amount produced is the size of the piece minus what zlib left unfilled.
    const size_t piece = std::min(expected - produced, kInflatePiece);
    zs.avail_out = static_cast<uInt>(piece);
    rc = inflate(&zs, Z_NO_FLUSH);
    produced += piece - zs.avail_out;
    // Stream end, a zlib error and a buffer error all end the loop, and the final check decides
    // which of them count.
    if (rc != Z_OK) break;
  }
  inflateEnd(&zs);
  if (stopped) return SWFRead::Stopped;
  // Z_OK with a full buffer: the stream has more, which we do not want; what we asked for is there.
  return produced == expected && (rc == Z_OK || rc == Z_STREAM_END || rc == Z_BUF_ERROR) ? SWFRead::Whole
                                                                                         : SWFRead::Broken;
}

bool ReadSWFBytes(const uint8_t* data, size_t size, SWFFileData& out, std::string& error) {
  if (size < 8) {
    error = "file too short for a movie header";
    return false;
  }
  // The header is a signature of 'F' or 'C' (the 'C' form is zlib-compressed), then 'W', 'S', a
  // version byte and the little-endian total uncompressed length, header included; bytes 20 00 00
  // 00 give 32.
  bool compressed = data[0] == 'C';
  if ((data[0] != 'F' && data[0] != 'C') || data[1] != 'W' || data[2] != 'S') {
    error = "not an SWF movie";
    return false;
  }
  uint32_t length = static_cast<uint32_t>(data[4]) | (static_cast<uint32_t>(data[5]) << 8) |
                    (static_cast<uint32_t>(data[6]) << 16) | (static_cast<uint32_t>(data[7]) << 24);
  // The smallest length accepted is the 8-byte header plus 5 more bytes.
  if (length < 8 + 5) {
    error = "movie header states an impossible length";
    return false;
  }
  if (length > kMaxMovieBytes) {
    error = std::to_string(length) + " bytes is larger than the " + std::to_string(kMaxMovieBytes >> 20) +
            " MiB a Flash movie may be";
    return false;
  }
  out.version = data[3];
  out.fileLength = length;
  out.bytes.assign(length, 0);
  std::copy(data, data + 8, out.bytes.begin());
  // The stored signature is always 'F', because the bytes held from here on are uncompressed.
  out.bytes[0] = 'F';
  if (compressed) {
    const SWFRead read = InflateExactly(data + 8, size - 8, out.bytes.data() + 8, length - 8);
    if (read != SWFRead::Whole) {
      error = read == SWFRead::Stopped ? kLoadStopped : "compressed movie is broken or shorter than its header says";
      out.bytes.clear();
      return false;
    }
  } else {
    if (size < length) {
      error = "movie is shorter than its header says (truncated file)";
      out.bytes.clear();
      return false;
    }
    // Bytes beyond the stated length are ignored.
    std::copy(data + 8, data + length, out.bytes.begin() + 8);
  }
  return true;
}

bool ReadSWFFile(const std::string& path, SWFFileData& out, std::string& error) {
  // Read no more than the largest movie we accept can occupy on disk; compressed data is never
  // larger than that in any file worth playing.
  win::InputFile file;
  if (const int failure = file.Open(path)) {
    error = "cannot open " + path + ": " + win::FileErrorText(failure);
    return false;
  }
  std::vector<uint8_t> data;
  // Reading at most kMaxMovieBytes + 8 bytes caps the read, and a larger file is reported through
  // EFBIG as too large rather than as a read failure.
  if (const int failure = file.ReadAll(&data, kMaxMovieBytes + 8)) {
    error = failure == EFBIG ? "the file is larger than the " + std::to_string(kMaxMovieBytes >> 20) +
                                   " MiB a Flash movie may be"
                             : "cannot read " + path + ": " + win::FileErrorText(failure);
    return false;
  }
  return ReadSWFBytes(data.data(), data.size(), out, error);
}

}  // namespace swf
