// CMemFile: a file in memory that grows in steps of nGrowBytes (1024 by default). An attached
// buffer with a growth of 0 is a fixed-size file; writing past its end throws CFileException.
#pragma once

#include "mfc/cfile.h"

class CMemFile : public CFile {
 public:
  explicit CMemFile(UINT nGrowBytes = 1024);
  CMemFile(BYTE* buffer, UINT bufferSize, UINT nGrowBytes = 0);
  ~CMemFile() override;

  // Takes over a caller's buffer as the file's contents (its whole size when nGrowBytes is 0,
  // else empty with the buffer as room). The caller keeps ownership of that buffer: when the file
  // must grow beyond it, the contents move to memory of the file's own.
  void Attach(BYTE* buffer, UINT bufferSize, UINT nGrowBytes = 0);
  // Hands the buffer to the caller and leaves the file empty. Memory the file allocated itself
  // comes from malloc and is the caller's to free().
  BYTE* Detach();

  BOOL Open(const char* path, UINT openFlags, CFileException* error = nullptr) override;
  UINT Read(void* buffer, UINT count) override;
  void Write(const void* buffer, UINT count) override;
  ULONGLONG Seek(LONGLONG offset, UINT from) override;
  ULONGLONG GetLength() const override { return m_nFileSize; }
  ULONGLONG GetPosition() const override { return m_nPosition; }
  void SetLength(ULONGLONG length) override;
  void Flush() override {}
  // Frees the contents; the file stays usable and empty.
  void Close() override;
  void Abort() override { Close(); }

  // The file's bytes (GetLength() of them).
  const BYTE* GetData() const { return m_lpBuffer; }

 protected:
  void GrowFile(std::size_t newLength);
  void FreeBuffer();

  UINT m_nGrowBytes;
  std::size_t m_nPosition = 0;
  std::size_t m_nBufferSize = 0;
  std::size_t m_nFileSize = 0;
  BYTE* m_lpBuffer = nullptr;
  bool m_bOwnsBuffer = false;
};
