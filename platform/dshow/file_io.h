// A movie file handed to FFmpeg as the descriptor the program opened and checked, never by its
// name: what FFmpeg reads is the regular file that was checked, even when the path is changed
// for a fifo a moment later, and no open of FFmpeg's own can wait on the path (internal to the
// layer).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "win/inputfile.h"

struct AVIOContext;

namespace dshow {

class CFileIO {
 public:
  ~CFileIO();
  CFileIO(const CFileIO&) = delete;
  CFileIO& operator=(const CFileIO&) = delete;

  // The file opened for reading; null with the error (an errno value, EISDIR or
  // win::kNotRegularFile, kept as the thread's last open failure) when it cannot be.
  static std::unique_ptr<CFileIO> Open(const std::string& path, int* error);

  // FFmpeg's reader over the descriptor: seekable, its size the file's.
  AVIOContext* Context() const { return m_io; }
  int Handle() const { return m_file.Handle(); }
  const struct stat& Status() const { return m_file.Status(); }

 private:
  CFileIO() = default;
  static int Read(void* opaque, std::uint8_t* buffer, int size);
  static std::int64_t Seek(void* opaque, std::int64_t offset, int whence);

  win::InputFile m_file;
  AVIOContext* m_io = nullptr;
};

}  // namespace dshow
