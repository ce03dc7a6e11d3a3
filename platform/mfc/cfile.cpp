/*
 * Backs CFile with a POSIX file descriptor held in m_fd, where -1 means closed. Open sends plain
 * reads through win::InputFile and anything that writes or creates through open(2), and it sets
 * m_fd only when the open succeeds. Read and Write loop until the whole count is moved or the file
 * ends, retrying on EINTR and throwing through ThrowOsError on other failures. Every other
 * operation first checks m_fd and throws invalidFile when the file is not open.
 */
#include "mfc/cfile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "win/inputfile.h"

namespace {

// The open(2) flags for the MFC open modes.
int OsFlags(UINT openFlags) {
  // Every descriptor gets O_CLOEXEC, so it is not inherited by a program started with exec.
  int flags = O_CLOEXEC;
  // Only the low two bits pick the access mode, and the unused value 3 falls to read-only; for
  // example modeReadWrite|modeCreate is 0x1002, which masks to 0x2 and gives O_RDWR.
  switch (openFlags & 0x3) {
    case CFile::modeWrite: flags |= O_WRONLY; break;
    case CFile::modeReadWrite: flags |= O_RDWR; break;
    default: flags |= O_RDONLY; break;
  }
  if (openFlags & CFile::modeCreate) {
    flags |= O_CREAT;
    // modeCreate alone empties an existing file, while modeCreate with modeNoTruncate keeps its
    // contents.
    if (!(openFlags & CFile::modeNoTruncate)) flags |= O_TRUNC;
  }
  return flags;
}

}  // namespace

CFile::CFile() = default;

CFile::CFile(const char* path, UINT openFlags) {
  CFileException error;
  if (!Open(path, openFlags, &error)) throw error;
}

CFile::~CFile() {
  if (m_fd >= 0) ::close(m_fd);
}

BOOL CFile::Open(const char* path, UINT openFlags, CFileException* error) {
  // Reopening an open CFile first closes the old descriptor quietly, so it is neither leaked nor
  // able to throw here.
  if (m_fd >= 0) Abort();
  // The name is recorded even when the open fails, so later exceptions can still name the path.
  m_strFileName = path;
  // A null or empty path is reported as badPath with no system error (-1), without calling the
  // system.
  if (!path || !*path) {
    if (error) *error = CFileException(CFileException::badPath, -1, path);
    return FALSE;
  }
  int fd = -1;
  int failure = 0;
  // Only pure reading without modeCreate takes the InputFile path; modeRead|modeCreate goes
  // through open(2).
  if ((openFlags & 0x3) == modeRead && !(openFlags & modeCreate)) {
    // A file read from outside: a regular file only, and the open never waits (a fifo would).
    win::InputFile file;
    failure = file.Open(path);
    fd = file.Release();
  } else {
    do {
      // The 0666 mode is narrowed by the process umask and matters only when O_CREAT actually
      // creates the file.
      fd = ::open(path, OsFlags(openFlags), 0666);
    } while (fd < 0 && errno == EINTR);
    // errno is captured at once, before fstat or close can overwrite it.
    failure = fd < 0 ? errno : 0;
    struct stat info;
    // A folder opens for reading on Linux, but is no file to the program.
    if (fd >= 0 && ::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
      ::close(fd);
      fd = -1;
      // A directory is reported as EISDIR, which OsErrorToException turns into accessDenied.
      failure = EISDIR;
    }
  }
  if (fd < 0) {
    // The errno becomes m_lOsError, and its translation becomes the cause.
    if (error) *error = CFileException(CFileException::OsErrorToException(failure), failure, path);
    return FALSE;
  }
  // m_fd is set only here, so a failed Open leaves the object closed.
  m_fd = fd;
  return TRUE;
}

// Every system failure on an open file goes through here, carrying the recorded file name.
void CFile::ThrowOsError(int error) const {
  throw CFileException(CFileException::OsErrorToException(error), error, m_strFileName);
}

UINT CFile::Read(void* buffer, UINT count) {
  if (m_fd < 0) throw CFileException(CFileException::invalidFile, -1, m_strFileName);
  auto* out = static_cast<char*>(buffer);
  UINT done = 0;
  // Short reads keep looping; for example, with count 100, a read of 60 followed by a read of 0
  // returns 60.
  while (done < count) {
    const ssize_t n = ::read(m_fd, out + done, count - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      ThrowOsError(errno);
    }
    // A read of 0 bytes is the end of the file and ends the loop early.
    if (n == 0) break;
    done += static_cast<UINT>(n);
  }
  return done;
}

void CFile::Write(const void* buffer, UINT count) {
  if (m_fd < 0) throw CFileException(CFileException::invalidFile, -1, m_strFileName);
  const auto* in = static_cast<const char*>(buffer);
  UINT done = 0;
  while (done < count) {
    const ssize_t n = ::write(m_fd, in + done, count - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      ThrowOsError(errno);
    }
    // A write that moves no bytes is reported as a full disk rather than retried forever.
    if (n == 0) ThrowOsError(ENOSPC);
    done += static_cast<UINT>(n);
  }
}

ULONGLONG CFile::Seek(LONGLONG offset, UINT from) {
  if (m_fd < 0) throw CFileException(CFileException::invalidFile, -1, m_strFileName);
  // Any from value other than current or end counts as begin.
  const int whence = from == current ? SEEK_CUR : from == end ? SEEK_END : SEEK_SET;
  const off_t at = ::lseek(m_fd, static_cast<off_t>(offset), whence);
  if (at < 0) ThrowOsError(errno);
  return static_cast<ULONGLONG>(at);
}

ULONGLONG CFile::GetLength() const {
  if (m_fd < 0) throw CFileException(CFileException::invalidFile, -1, m_strFileName);
  struct stat info;
  // The size comes from fstat, so the file position does not move.
  if (::fstat(m_fd, &info) != 0) ThrowOsError(errno);
  return static_cast<ULONGLONG>(info.st_size);
}

ULONGLONG CFile::GetPosition() const {
  if (m_fd < 0) throw CFileException(CFileException::invalidFile, -1, m_strFileName);
  // Seeking by 0 from the current position reports where the file is without moving it.
  const off_t at = ::lseek(m_fd, 0, SEEK_CUR);
  if (at < 0) ThrowOsError(errno);
  return static_cast<ULONGLONG>(at);
}

void CFile::SetLength(ULONGLONG length) {
  if (m_fd < 0) throw CFileException(CFileException::invalidFile, -1, m_strFileName);
  // ftruncate cuts the file or extends it with zeros, and the position stays where it was.
  if (::ftruncate(m_fd, static_cast<off_t>(length)) != 0) ThrowOsError(errno);
}

void CFile::Flush() {
  // Writes go straight to the system; nothing is held back here.
}

void CFile::Close() {
  if (m_fd < 0) return;
  const int fd = m_fd;
  // m_fd is cleared before close, so even if close fails the object is closed and the destructor
  // will not close the descriptor a second time.
  m_fd = -1;
  // An EINTR from close is not reported as a failure.
  if (::close(fd) != 0 && errno != EINTR) ThrowOsError(errno);
}

void CFile::Abort() {
  // Abort ignores whatever close returns.
  if (m_fd >= 0) ::close(m_fd);
  m_fd = -1;
}

CString CFile::GetFileName() const {
  // With MFC's ReverseFind, no slash gives -1 and Mid(0) returns the whole name; "dir/a.txt" gives
  // 3 and returns "a.txt".
  const int slash = m_strFileName.ReverseFind('/');
  return m_strFileName.Mid(slash + 1);
}
