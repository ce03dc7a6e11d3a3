/*
 * Adds text-mode line-end translation and a 4096-byte read-ahead buffer on top of CFile. Reads
 * take bytes from m_ahead through GetByte and PeekByte. Writing, seeking and resizing first call
 * DropReadAhead, which seeks the descriptor back over unread bytes so the file's real position
 * matches what the caller has consumed.
 */
#include "mfc/cstdiofile.h"

#include <cstring>

CStdioFile::CStdioFile(const char* path, UINT openFlags) {
  CFileException error;
  if (!Open(path, openFlags, &error)) throw error;
}

BOOL CStdioFile::Open(const char* path, UINT openFlags, CFileException* error) {
  m_ahead.clear();
  m_aheadPos = 0;
  // A file is in text mode unless typeBinary is given.
  m_text = !(openFlags & typeBinary);
  return CFile::Open(path, openFlags, error);
}

int CStdioFile::PeekByte() {
  if (m_aheadPos >= m_ahead.size()) {
    // The buffer is refilled by resizing it to 4096 and then shrinking it to the bytes actually
    // read; a read of 0 leaves it empty, which means end of file (-1).
    m_ahead.resize(4096);
    m_ahead.resize(CFile::Read(m_ahead.data(), static_cast<UINT>(m_ahead.size())));
    m_aheadPos = 0;
    if (m_ahead.empty()) return -1;
  }
  return static_cast<unsigned char>(m_ahead[m_aheadPos]);
}

int CStdioFile::GetByte() {
  const int c = PeekByte();
  if (c >= 0) ++m_aheadPos;
  return c;
}

void CStdioFile::DropReadAhead() {
  const std::size_t unread = m_ahead.size() - m_aheadPos;
  m_ahead.clear();
  m_aheadPos = 0;
  // For example, with 4096 bytes read ahead and 100 consumed, the file seeks back 3996 bytes.
  if (unread) CFile::Seek(-static_cast<LONGLONG>(unread), current);
}

UINT CStdioFile::Read(void* buffer, UINT count) {
  auto* out = static_cast<char*>(buffer);
  UINT done = 0;
  while (done < count) {
    int c = GetByte();
    if (c < 0) break;
    // Only a CR directly followed by LF collapses to "\n", and a lone CR passes through; the peek
    // may refill the buffer.
    if (m_text && c == '\r' && PeekByte() == '\n') c = GetByte();
    out[done++] = static_cast<char>(c);
  }
  return done;
}

void CStdioFile::Write(const void* buffer, UINT count) {
  DropReadAhead();
  if (!m_text) {
    CFile::Write(buffer, count);
    return;
  }
  const auto* in = static_cast<const char*>(buffer);
  std::string out;
  // The reserve leaves room for about one added CR per 16 bytes.
  out.reserve(count + count / 16 + 2);
  for (UINT i = 0; i < count; ++i) {
    if (in[i] == '\n') out += '\r';
    out += in[i];
  }
  CFile::Write(out.data(), static_cast<UINT>(out.size()));
}

void CStdioFile::WriteString(const char* text) {
  if (text) Write(text, static_cast<UINT>(std::strlen(text)));
}

BOOL CStdioFile::ReadString(CString& line) {
  std::string text;
  int c = GetByte();
  if (c < 0) {
    line.Empty();
    return FALSE;
  }
  // A line ends at LF, at CR LF in text mode, or at the end of the file, and the line end is not
  // stored; in binary mode a CR before LF stays in the line.
  for (; c >= 0 && c != '\n'; c = GetByte()) {
    if (m_text && c == '\r' && PeekByte() == '\n') {
      GetByte();
      break;
    }
    text += static_cast<char>(c);
  }
  line = CString(std::move(text));
  return TRUE;
}

ULONGLONG CStdioFile::Seek(LONGLONG offset, UINT from) {
  DropReadAhead();
  return CFile::Seek(offset, from);
}

// The unread read-ahead is subtracted, so the position counts only the bytes already handed out.
ULONGLONG CStdioFile::GetPosition() const { return CFile::GetPosition() - (m_ahead.size() - m_aheadPos); }

void CStdioFile::SetLength(ULONGLONG length) {
  DropReadAhead();
  CFile::SetLength(length);
}

void CStdioFile::Close() {
  m_ahead.clear();
  m_aheadPos = 0;
  CFile::Close();
}

void CStdioFile::Abort() {
  m_ahead.clear();
  m_aheadPos = 0;
  CFile::Abort();
}
