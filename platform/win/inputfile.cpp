/*
 * Opens regular files for reading without blocking and reads them whole, recording each failure in
 * a per-thread slot. Fail is the only way open and read errors reach t_lastFailure, and a
 * successful Open clears that slot, so LastOpenFailure reflects this thread's latest attempt.
 * InputFile owns one descriptor, which Close, the destructor or a move-assignment over it closes.
 * ReadWholeFile and OpenInputStream build on a temporary InputFile; OpenInputStream hands its
 * descriptor over to a stdio stream.
 */
#include "win/inputfile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace win {

namespace {

// Kept per thread, so one thread's open never overwrites the reason another thread is about to
// log.
thread_local OpenFailure t_lastFailure;

// Records the failure and hands the same error back, so callers can end with return Fail(...).
int Fail(const std::string& path, int error) {
  t_lastFailure = OpenFailure{path, error};
  return error;
}

}  // namespace

std::string FileErrorText(int error) {
  if (error == kNotRegularFile) return "not a regular file";
  if (error == 0) return "no error";
  char buffer[256] = {};
  // The GNU strerror_r returns its text, which need not be in the buffer.
  const char* text = strerror_r(error, buffer, sizeof buffer);
  return text ? text : "unknown error";
}

OpenFailure LastOpenFailure() { return t_lastFailure; }

OpenFailure TakeOpenFailure() { return std::exchange(t_lastFailure, OpenFailure{}); }

void KeepOpenFailure(const OpenFailure& failure) { t_lastFailure = failure; }

// The source is left holding -1, so its destructor closes nothing.
InputFile::InputFile(InputFile&& other) noexcept
    : m_fd(std::exchange(other.m_fd, -1)), m_path(std::move(other.m_path)), m_status(other.m_status) {}

InputFile& InputFile::operator=(InputFile&& other) noexcept {
  if (this != &other) {
    // The descriptor held before is closed first. A self-move is skipped because it would close
    // the descriptor it is about to keep.
    Close();
    m_fd = std::exchange(other.m_fd, -1);
    m_path = std::move(other.m_path);
    m_status = other.m_status;
  }
  return *this;
}

// The earlier descriptor is closed and the status zeroed before anything can fail. A failed open
// therefore leaves the object closed, with only the new path set.
int InputFile::Open(const std::string& path) {
  Close();
  m_path = path;
  m_status = {};
  if (path.empty()) return Fail(path, ENOENT);
  // Without O_NONBLOCK a fifo's open waits for a writer; the flag is cleared once the descriptor
  // is known to be a regular file, whose reads it would not change anyway.
  int fd;
  do {
    fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return Fail(path, errno);
  // The kind of file is judged by fstat on the descriptor just opened, not by the path.
  struct stat status {};
  int error = 0;
  if (::fstat(fd, &status) != 0) error = errno;
  else if (S_ISDIR(status.st_mode)) error = EISDIR;
  else if (!S_ISREG(status.st_mode)) error = kNotRegularFile;
  if (!error) {
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) error = errno;
  }
  if (error) {
    ::close(fd);
    return Fail(path, error);
  }
  m_fd = fd;
  m_status = status;
  // Success clears the thread's last failure.
  t_lastFailure = OpenFailure{};
  return 0;
}

int InputFile::Release() { return std::exchange(m_fd, -1); }

void InputFile::Close() {
  if (m_fd >= 0) ::close(m_fd);
  m_fd = -1;
}

template <typename Buffer>
int InputFile::ReadInto(Buffer* out, std::size_t maxBytes) {
  // The buffer is emptied first and again on every failure, so a caller never sees part of a file.
  out->clear();
  if (m_fd < 0) return Fail(m_path, EBADF);
  // The size the open found is only a hint: the file may grow or shrink while it is read.
  if (Size() > maxBytes) return Fail(m_path, EFBIG);
  out->reserve(static_cast<std::size_t>(Size()));
  char chunk[65536];
  for (;;) {
    const ssize_t n = ::read(m_fd, chunk, sizeof chunk);
    if (n < 0) {
      if (errno == EINTR) continue;
      const int error = errno;
      out->clear();
      return Fail(m_path, error);
    }
    if (n == 0) return 0;
    // Each chunk is checked against the room still left. With maxBytes 100 and 90 bytes already
    // read, a 20-byte chunk fails with EFBIG.
    if (static_cast<std::size_t>(n) > maxBytes - out->size()) {
      out->clear();
      return Fail(m_path, EFBIG);
    }
    out->insert(out->end(), chunk, chunk + n);
  }
}

int InputFile::ReadAll(std::vector<std::uint8_t>* out, std::size_t maxBytes) { return ReadInto(out, maxBytes); }

int InputFile::ReadAll(std::string* out, std::size_t maxBytes) { return ReadInto(out, maxBytes); }

namespace {

template <typename Buffer>
int ReadWhole(const std::string& path, Buffer* out, std::size_t maxBytes) {
  // Cleared before the open, so a failed open also leaves the buffer empty.
  out->clear();
  InputFile file;
  if (const int error = file.Open(path)) return error;
  return file.ReadAll(out, maxBytes);
}

}  // namespace

int ReadWholeFile(const std::string& path, std::vector<std::uint8_t>* out, std::size_t maxBytes) {
  return ReadWhole(path, out, maxBytes);
}

int ReadWholeFile(const std::string& path, std::string* out, std::size_t maxBytes) {
  return ReadWhole(path, out, maxBytes);
}

std::FILE* OpenInputStream(const std::string& path, int* error) {
  InputFile file;
  int failure = file.Open(path);
  std::FILE* stream = nullptr;
  if (!failure) {
    stream = ::fdopen(file.Handle(), "rb");
    // The stream now owns the descriptor; without Release, the InputFile's destructor would close
    // it under the stream. When fdopen fails, the destructor closes it instead.
    if (stream) file.Release();
    else failure = Fail(path, errno);
  }
  if (error) *error = failure;
  return stream;
}

}  // namespace win
