/*
 * Opens the file through win::InputFile and gives FFmpeg an AVIOContext whose read and seek
 * callbacks work on that descriptor, with the CFileIO itself as their opaque pointer. The
 * destructor frees the context's current buffer and then the context.
 */
#include "dshow/file_io.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

extern "C" {
#include <libavformat/avio.h>
#include <libavutil/error.h>
#include <libavutil/mem.h>
}

namespace dshow {

namespace {

constexpr int kBufferBytes = 64 * 1024;

}  // namespace

CFileIO::~CFileIO() {
  if (m_io) {
    av_freep(&m_io->buffer);
    avio_context_free(&m_io);
  }
}

std::unique_ptr<CFileIO> CFileIO::Open(const std::string& path, int* error) {
  std::unique_ptr<CFileIO> io(new CFileIO);
  *error = io->m_file.Open(path);
  if (*error) return nullptr;
  auto* buffer = static_cast<unsigned char*>(av_malloc(kBufferBytes));
  // A write flag of 0 makes the context read-only. From here the buffer belongs to the context, so
  // it is freed on its own only when the context could not be made.
  if (buffer) io->m_io = avio_alloc_context(buffer, kBufferBytes, 0, io.get(), &CFileIO::Read, nullptr, &CFileIO::Seek);
  if (!io->m_io) {
    av_free(buffer);
    *error = ENOMEM;
    return nullptr;
  }
  return io;
}

int CFileIO::Read(void* opaque, std::uint8_t* buffer, int size) {
  const int fd = static_cast<CFileIO*>(opaque)->Handle();
  for (;;) {
    const ssize_t n = ::read(fd, buffer, static_cast<std::size_t>(size));
    if (n > 0) return static_cast<int>(n);
    // A read of zero bytes is the end of the file and becomes AVERROR_EOF. A read cut short by a
    // signal is tried again.
    if (n == 0) return AVERROR_EOF;
    if (errno != EINTR) return AVERROR(errno);
  }
}

std::int64_t CFileIO::Seek(void* opaque, std::int64_t offset, int whence) {
  const int fd = static_cast<CFileIO*>(opaque)->Handle();
  // AVSEEK_SIZE asks for the file's size, which fstat gives without moving the file offset.
  if (whence & AVSEEK_SIZE) {
    struct stat status {};
    return ::fstat(fd, &status) == 0 ? static_cast<std::int64_t>(status.st_size) : AVERROR(errno);
  }
  const off_t at = ::lseek(fd, static_cast<off_t>(offset), whence & ~AVSEEK_FORCE);
  return at < 0 ? AVERROR(errno) : static_cast<std::int64_t>(at);
}

}  // namespace dshow
