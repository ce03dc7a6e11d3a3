// CArchive: MFC's binary record format over a CFile or CMemFile. Numbers are little-endian;
// strings are CP932 bytes with MFC's length prefix, or UTF-16LE behind the wide marker when
// CP932 cannot hold the text; loaded strings are UTF-8. The archive does not buffer, so the
// file's position is always the archive's.
//
// Loading past the end, or a string length the file cannot hold, throws CArchiveException.
#pragma once

#include "mfc/carchiveexception.h"
#include "mfc/cfile.h"
#include "mfc/cstring.h"
#include "win/types.h"

class CArchive {
 public:
  enum Mode : UINT { store = 0, load = 1, bNoFlushOnDelete = 2, bNoByteSwap = 4 };

  // The buffer arguments are accepted for the original's signature and not used.
  CArchive(CFile* file, UINT mode, int bufferSize = 4096, void* buffer = nullptr);
  // Flushes a storing archive that was not closed (unless bNoFlushOnDelete).
  ~CArchive();
  CArchive(const CArchive&) = delete;
  CArchive& operator=(const CArchive&) = delete;

  BOOL IsLoading() const { return (m_nMode & load) != 0; }
  BOOL IsStoring() const { return (m_nMode & load) == 0; }
  CFile* GetFile() const { return m_pFile; }
  // Bytes between the archive's position and the end of its file.
  ULONGLONG GetBytesLeft() const;

  // Raw bytes: Read returns fewer than asked at the end of the file.
  UINT Read(void* buffer, UINT count);
  void Write(const void* buffer, UINT count);

  void Flush();
  // Flushes and lets go of the file (the file itself stays open).
  void Close();
  void Abort();

  CArchive& operator<<(BYTE v);
  CArchive& operator<<(char v);
  CArchive& operator<<(WORD v);
  CArchive& operator<<(SHORT v);
  CArchive& operator<<(DWORD v);
  CArchive& operator<<(int v);  // also LONG
  CArchive& operator<<(float v);
  CArchive& operator<<(double v);
  CArchive& operator<<(const CString& text);
  CArchive& operator<<(const char* text);  // as an archive string
  // No implicit width: say which one is meant.
  CArchive& operator<<(bool) = delete;
  CArchive& operator<<(long) = delete;
  CArchive& operator<<(unsigned long) = delete;

  CArchive& operator>>(BYTE& v);
  CArchive& operator>>(char& v);
  CArchive& operator>>(WORD& v);
  CArchive& operator>>(SHORT& v);
  CArchive& operator>>(DWORD& v);
  CArchive& operator>>(int& v);
  CArchive& operator>>(float& v);
  CArchive& operator>>(double& v);
  CArchive& operator>>(CString& text);
  CArchive& operator>>(bool&) = delete;
  CArchive& operator>>(long&) = delete;
  CArchive& operator>>(unsigned long&) = delete;

  // Archive strings: UTF-8 in memory, MFC's forms on the wire.
  void WriteArchiveString(const CString& text);
  CString ReadArchiveString();

 private:
  void CheckOpen() const;
  void ReadExact(void* buffer, UINT count);
  template <typename T>
  CArchive& Put(T v);
  template <typename T>
  CArchive& Get(T& v);
  void WriteLength(ULONGLONG length);

  CFile* m_pFile;
  UINT m_nMode;
};
