#include "win/storefile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <set>

namespace win {

namespace {

struct Injection {
  std::mutex lock;
  bool active = false;
  StoreStep step = StoreStep::kCreate;
  int error = 0;
  std::string path;
};

Injection& TheInjection() {
  static Injection injection;
  return injection;
}

// The injected error for this step of a store of target, or 0.
int Injected(StoreStep step, const std::string& target) {
  Injection& in = TheInjection();
  std::lock_guard<std::mutex> hold(in.lock);
  if (!in.active || in.step != step) return 0;
  if (!in.path.empty() && in.path != target) return 0;
  return in.error;
}

// The folder of a path, for its own flush after the rename.
std::string FolderOf(const std::string& path) {
  const auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

int WriteAll(int fd, const char* data, std::size_t size) {
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = ::write(fd, data + done, size - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (n == 0) return ENOSPC;
    done += static_cast<std::size_t>(n);
  }
  return 0;
}

std::atomic<unsigned> g_serial{0};

// The new files of the stores under way, for an end that cannot wait for them. Never destroyed:
// a store on another thread may still be under way while the exit handlers run.
struct WorkFiles {
  std::mutex lock;
  std::set<std::string> paths;
};

WorkFiles& TheWorkFiles() {
  static WorkFiles* files = new WorkFiles;
  return *files;
}

void Track(const std::string& work) {
  WorkFiles& files = TheWorkFiles();
  std::lock_guard<std::mutex> hold(files.lock);
  files.paths.insert(work);
}

void Untrack(const std::string& work) {
  WorkFiles& files = TheWorkFiles();
  std::lock_guard<std::mutex> hold(files.lock);
  files.paths.erase(work);
}

}  // namespace

StoreFile::~StoreFile() { Abandon(); }

int StoreFile::Fail(int error) {
  if (!m_error) m_error = error;
  return m_error;
}

int StoreFile::Begin(const std::string& target) {
  Abandon();
  m_error = 0;
  m_inPlace = false;
  m_target = target;
  m_work.clear();
  if (target.empty()) return Fail(ENOENT);

  // A symbolic link stays a link: the file it names is the one replaced.
  struct stat st{};
  if (::lstat(target.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    if (char* real = ::realpath(target.c_str(), nullptr)) {
      m_target = real;
      std::free(real);
    }
  }
  if (const int error = Injected(StoreStep::kCreate, m_target)) return Fail(error);

  const bool existed = ::stat(m_target.c_str(), &st) == 0;
  if (existed && S_ISDIR(st.st_mode)) return Fail(EISDIR);
  if (existed && !S_ISREG(st.st_mode)) {
    // A fifo or a device: there is nothing to keep, and it must never be replaced.
    m_inPlace = true;
    m_work = m_target;
    int fd;
    do {
      fd = ::open(m_target.c_str(), O_WRONLY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return Fail(errno);
    m_fd = fd;
    return 0;
  }

  // The new file gets the mode a fresh file would get (the umask applies), or the old one's.
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string work = m_target + ".~" + std::to_string(::getpid()) + "-" + std::to_string(g_serial++);
    const int fd = ::open(work.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
      if (errno == EEXIST || errno == EINTR) continue;
      return Fail(errno);
    }
    m_fd = fd;
    m_work = work;
    Track(work);
    if (existed) {
      // Owner first: changing it may clear the set-id bits the mode then puts back.
      if (st.st_uid != ::geteuid() || st.st_gid != ::getegid()) (void)::fchown(fd, st.st_uid, st.st_gid);
      if (::fchmod(fd, st.st_mode & 07777) != 0) {
        const int error = errno;
        Abandon();
        return Fail(error);
      }
    }
    return 0;
  }
  return Fail(EEXIST);
}

int StoreFile::Write(const void* data, std::size_t size) {
  if (m_error) return m_error;
  if (m_fd < 0) return Fail(EBADF);
  const char* bytes = static_cast<const char*>(data);
  if (const int error = Injected(StoreStep::kWrite, m_target)) {
    (void)WriteAll(m_fd, bytes, size / 2);
    return Fail(error);
  }
  if (const int error = WriteAll(m_fd, bytes, size)) return Fail(error);
  return 0;
}

int StoreFile::Commit() {
  if (m_fd < 0) return Fail(m_error ? m_error : EBADF);
  if (m_error) {
    Abandon();
    return m_error;
  }
  int error = Injected(StoreStep::kFlush, m_target);
  // A fifo or a terminal cannot be synced; that is no failure of the store.
  if (!error && ::fsync(m_fd) != 0 && !(m_inPlace && (errno == EINVAL || errno == EROFS))) error = errno;
  const int fd = m_fd;
  m_fd = -1;
  if (::close(fd) != 0 && errno != EINTR && !error) error = errno;
  if (!error && !m_inPlace) {
    error = Injected(StoreStep::kRename, m_target);
    if (!error && ::rename(m_work.c_str(), m_target.c_str()) != 0) error = errno;
  }
  if (!m_inPlace) Untrack(m_work);
  if (error) {
    if (!m_inPlace) ::unlink(m_work.c_str());
    m_work.clear();
    return Fail(error);
  }
  if (!m_inPlace) {
    // The rename itself reaches the disk with its folder.
    const int folder = ::open(FolderOf(m_target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
      (void)::fsync(folder);
      ::close(folder);
    }
  }
  m_work.clear();
  return 0;
}

void StoreFile::Abandon() {
  if (m_fd >= 0) {
    ::close(m_fd);
    m_fd = -1;
  }
  if (!m_work.empty() && !m_inPlace) {
    ::unlink(m_work.c_str());
    Untrack(m_work);
  }
  m_work.clear();
}

void AbandonStoresInProgress() {
  WorkFiles& files = TheWorkFiles();
  std::lock_guard<std::mutex> hold(files.lock);
  for (const std::string& work : files.paths) ::unlink(work.c_str());
  files.paths.clear();
}

int StoreWholeFile(const std::string& path, const void* data, std::size_t size) {
  StoreFile file;
  if (const int error = file.Begin(path)) return error;
  if (const int error = file.Write(data, size)) return error;
  return file.Commit();
}

void InjectStoreFailure(StoreStep step, int error, const std::string& onlyPath) {
  Injection& in = TheInjection();
  std::lock_guard<std::mutex> hold(in.lock);
  in.active = error != 0;
  in.step = step;
  in.error = error;
  in.path = onlyPath;
}

void ClearStoreFailure() { InjectStoreFailure(StoreStep::kCreate, 0); }

}  // namespace win
