// CStdioFile: a text file. In text mode (the default; typeBinary turns it off) every "\n"
// written reaches the disk as CR LF, and CR LF reads back as "\n".
#pragma once

#include <string>

#include "mfc/cfile.h"

class CStdioFile : public CFile {
 public:
  CStdioFile() = default;
  // Opens at once; throws CFileException when the file cannot be opened.
  CStdioFile(const char* path, UINT openFlags);

  BOOL Open(const char* path, UINT openFlags, CFileException* error = nullptr) override;

  void WriteString(const char* text);
  // The next line without its end of line; FALSE at the end of the file with nothing read.
  BOOL ReadString(CString& line);

  UINT Read(void* buffer, UINT count) override;
  void Write(const void* buffer, UINT count) override;
  ULONGLONG Seek(LONGLONG offset, UINT from) override;
  ULONGLONG GetPosition() const override;
  void SetLength(ULONGLONG length) override;
  void Close() override;
  void Abort() override;

 private:
  // Next byte (-1 at the end), through a read-ahead buffer.
  int GetByte();
  int PeekByte();
  // Hands unread read-ahead back to the file before anything but reading.
  void DropReadAhead();

  bool m_text = true;
  std::string m_ahead;
  std::size_t m_aheadPos = 0;
};
