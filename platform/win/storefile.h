// Files stored whole: the bytes go to a new file beside the target (same folder, so the rename
// is atomic), which is flushed to the disk and renamed over the target only when every byte is
// there. A store that fails at any step leaves the old file as it was and removes the new one.
//
// A target that exists but is no regular file (a fifo, a device the operator named) cannot be
// replaced: it is written in place and never removed.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>

namespace win {

// The steps of a store, for the failure seam of the tests.
enum class StoreStep { kCreate, kWrite, kFlush, kRename };

class StoreFile {
 public:
  StoreFile() = default;
  // A store that was not committed is abandoned.
  ~StoreFile();
  StoreFile(const StoreFile&) = delete;
  StoreFile& operator=(const StoreFile&) = delete;

  // Opens the new file for the target; 0, or the errno that stopped it.
  int Begin(const std::string& target);
  // 0 or the errno; after a failure every later write returns that first error.
  int Write(const void* data, std::size_t size);
  // Flushes, closes and renames over the target (keeping the old file's permissions), then
  // flushes the folder. 0 or the errno; on failure the new file is gone.
  int Commit();
  // Closes and removes the new file; the target stays as it was.
  void Abandon();

  bool IsOpen() const { return m_fd >= 0; }
  // The new file's descriptor, for writers that seek or read back what they wrote.
  int Handle() const { return m_fd; }
  // The first error met since Begin (0 while all went well).
  int Error() const { return m_error; }
  const std::string& TargetPath() const { return m_target; }
  // Where the bytes go until the commit (the target itself when it is written in place).
  const std::string& WorkPath() const { return m_work; }
  bool InPlace() const { return m_inPlace; }

 private:
  int Fail(int error);

  std::string m_target;  // the file to replace (a symbolic link's own target)
  std::string m_work;
  int m_fd = -1;
  int m_error = 0;
  bool m_inPlace = false;
};

// Removes the new file of every store under way, for a program that must end at once (its display
// gone): their targets stay as they were, and no half-written file is left beside them.
void AbandonStoresInProgress();

// One buffer stored whole: 0, or the errno of the step that failed.
int StoreWholeFile(const std::string& path, const void* data, std::size_t size);

// Test seam: every store (of the one path, when one is given) fails at the step with the error
// until the injection is cleared. A failed write leaves part of the bytes written, as a full disk
// does.
void InjectStoreFailure(StoreStep step, int error, const std::string& onlyPath = {});
void ClearStoreFailure();

}  // namespace win
