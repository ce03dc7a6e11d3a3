// CFile: a binary file on disk. Open reports failure by its return value; Read, Write and Seek
// throw CFileException on an I/O error, so that a failed write is never taken for a success.
// Sharing flags are accepted and ignored (Linux has no mandatory sharing modes).
#pragma once

#include "mfc/cfileexception.h"
#include "mfc/cstring.h"
#include "win/types.h"

class CFile {
 public:
  enum OpenFlags : UINT {
    modeRead = 0x0000,
    modeWrite = 0x0001,
    modeReadWrite = 0x0002,
    shareCompat = 0x0000,
    shareExclusive = 0x0010,
    shareDenyWrite = 0x0020,
    shareDenyRead = 0x0030,
    shareDenyNone = 0x0040,
    modeNoInherit = 0x0080,
    modeCreate = 0x1000,
    modeNoTruncate = 0x2000,
    typeText = 0x4000,
    typeBinary = 0x8000,
  };
  enum SeekPosition : UINT { begin = 0x0, current = 0x1, end = 0x2 };

  CFile();
  // Opens at once; throws CFileException when the file cannot be opened.
  CFile(const char* path, UINT openFlags);
  virtual ~CFile();
  CFile(const CFile&) = delete;
  CFile& operator=(const CFile&) = delete;

  // FALSE (and the cause in *error, when given) when the file cannot be opened. A file opened
  // for reading alone must be a regular file: a fifo, a device or a folder is refused at once
  // (win::kNotRegularFile, EISDIR), and the reason is the thread's last open failure.
  virtual BOOL Open(const char* path, UINT openFlags, CFileException* error = nullptr);
  bool IsOpen() const { return m_fd >= 0; }

  // Bytes read; fewer than asked at the end of the file.
  virtual UINT Read(void* buffer, UINT count);
  virtual void Write(const void* buffer, UINT count);
  // The new position from the start of the file.
  virtual ULONGLONG Seek(LONGLONG offset, UINT from);
  void SeekToBegin() { Seek(0, begin); }
  ULONGLONG SeekToEnd() { return Seek(0, end); }
  virtual ULONGLONG GetLength() const;
  virtual ULONGLONG GetPosition() const;
  virtual void SetLength(ULONGLONG length);
  virtual void Flush();
  // Close throws when the system reports a failure; Abort closes quietly.
  virtual void Close();
  virtual void Abort();

  CString GetFilePath() const { return m_strFileName; }
  CString GetFileName() const;

 protected:
  [[noreturn]] void ThrowOsError(int error) const;
  // A subclass that owns its descriptor lends it here for reading, seeking and sizing, and takes
  // it back (-1) before it closes it.
  void LendHandle(int fd) { m_fd = fd; }

  CString m_strFileName;

 private:
  int m_fd = -1;
};
