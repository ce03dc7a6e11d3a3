/*
 * Copies an uncompressed movie from the input file to the output file. The 8-byte header goes
 * across first, then the frame rectangle is re-encoded with the fewest bits it needs, and the rate
 * and count words are copied. After that, tags are offered one by one to OnTag and copied as they
 * stand when it declines them. Last, the end tag is written and the total size is patched into the
 * header. Open must succeed before Rewrite, and the bit reader state must be reset before each
 * bit-packed field that follows byte reads.
 */
#include "QelSWFRewriter.h"

#include <algorithm>
#include <cstdlib>

namespace {

constexpr int kCopyBuffer = 4096;
// This is the longest length the 6-bit short tag header can carry, because the value 63 (0x3F)
// marks a long header with a 32-bit length after it.
constexpr DWORD kShortTagMax = 62;

constexpr int kMaxFieldBits = 31;

// Counts bits up to the highest set one: 5 (binary 101) gives 3, and 0 gives 0.
int SignificantBits(DWORD v) {
  int n = 0;
  while (v) {
    ++n;
    v >>= 1;
  }
  return n;
}

// Short reads raise the same exception type as the file calls, so Rewrite's single catch ends the
// copy for both.
[[noreturn]] void ThrowEnd(const CString& path) { throw CFileException(CFileException::endOfFile, -1, path); }

}  // namespace

CQelSWFRewriter::CQelSWFRewriter(const char* inPath, const char* outPath) : m_strInPath(inPath), m_strOutPath(outPath) {}

CQelSWFRewriter::~CQelSWFRewriter() { Close(); }

// Files already open are closed first, and the output is created or truncated.
bool CQelSWFRewriter::Open() {
  Close();
  m_pInFile = new CFile;
  m_pOutFile = new CFile;
  if (!m_pInFile->Open(m_strInPath, CFile::modeRead | CFile::shareDenyNone) ||
      !m_pOutFile->Open(m_strOutPath, CFile::modeCreate | CFile::modeWrite | CFile::shareDenyNone)) {
    Close();
    return false;
  }
  return true;
}

// Abort closes a file without throwing, so Close can run from the destructor and from failure
// paths.
void CQelSWFRewriter::Close() {
  for (CFile** file : {&m_pInFile, &m_pOutFile}) {
    if (*file) {
      (*file)->Abort();
      delete *file;
      *file = nullptr;
    }
  }
}

bool CQelSWFRewriter::OnTag() { return false; }

// Drops any half-used byte so the next ReadBits starts at a byte boundary.
void CQelSWFRewriter::ResetBitReader() {
  m_iReadByte = 0;
  m_iReadLeft = 0;
}

void CQelSWFRewriter::ReadBytes(void* buffer, UINT count) {
  if (m_pInFile->Read(buffer, count) != count) ThrowEnd(m_strInPath);
}

BYTE CQelSWFRewriter::ReadU8() {
  BYTE b;
  ReadBytes(&b, 1);
  return b;
}

WORD CQelSWFRewriter::ReadU16() {
  BYTE b[2];
  ReadBytes(b, 2);
  return static_cast<WORD>(b[0] | (b[1] << 8));
}

DWORD CQelSWFRewriter::ReadU32() {
  BYTE b[4];
  ReadBytes(b, 4);
  return static_cast<DWORD>(b[0]) | (static_cast<DWORD>(b[1]) << 8) | (static_cast<DWORD>(b[2]) << 16) |
         (static_cast<DWORD>(b[3]) << 24);
}

void CQelSWFRewriter::WriteU8(BYTE value) { m_pOutFile->Write(&value, 1); }

void CQelSWFRewriter::WriteU16(WORD value) {
  BYTE b[2] = {static_cast<BYTE>(value), static_cast<BYTE>(value >> 8)};
  m_pOutFile->Write(b, 2);
}

void CQelSWFRewriter::WriteU32(DWORD value) {
  BYTE b[4] = {static_cast<BYTE>(value), static_cast<BYTE>(value >> 8), static_cast<BYTE>(value >> 16),
               static_cast<BYTE>(value >> 24)};
  m_pOutFile->Write(b, 4);
}

// Bits are taken most significant first, and a new byte is fetched whenever the current one is
// used up. A count of 0 returns 0 and reads nothing.
DWORD CQelSWFRewriter::ReadBits(int count) {
  DWORD v = 0;
  for (int i = 0; i < count; ++i) {
    if (m_iReadLeft == 0) {
      m_iReadByte = ReadU8();
      m_iReadLeft = 8;
    }
    --m_iReadLeft;
    v = (v << 1) | ((m_iReadByte >> m_iReadLeft) & 1);
  }
  return v;
}

LONG CQelSWFRewriter::ReadSignedBits(int count) {
  DWORD v = ReadBits(count);
  // Sign-extends from the field's top bit: with count 4, the bits 1110 become -2. Counts of 0 and
  // 32 come back as read.
  if (count > 0 && count < 32 && (v & (1u << (count - 1)))) v |= ~0u << count;
  return static_cast<LONG>(v);
}

// Packs bits most significant first into m_iWriteByte and writes each byte as soon as its eighth
// bit arrives.
void CQelSWFRewriter::WriteBits(DWORD value, int count) {
  for (int i = count - 1; i >= 0; --i) {
    m_iWriteByte = (m_iWriteByte << 1) | static_cast<int>((value >> i) & 1);
    if (--m_iWriteFree == 0) {
      WriteU8(static_cast<BYTE>(m_iWriteByte));
      m_iWriteByte = 0;
      m_iWriteFree = 8;
    }
  }
}

void CQelSWFRewriter::FlushBits() {
  if (m_iWriteFree < 8) {
    // Pads the last partial byte with zero bits on the right: after 5 bits, m_iWriteFree is 3, so
    // the byte is shifted left by 3.
    WriteU8(static_cast<BYTE>(m_iWriteByte << m_iWriteFree));
    m_iWriteByte = 0;
    m_iWriteFree = 8;
  }
}

bool CQelSWFRewriter::ReadTagHeader() {
  m_iTagStart = static_cast<int>(m_pInFile->GetPosition());
  // The low 6 bits of the header word are the length and the upper 10 are the code: 0x0083 gives
  // code 2 and length 3.
  WORD head = ReadU16();
  m_iTagCode = head >> 6;
  DWORD length = head & 0x3F;
  if (length == 0x3F) length = ReadU32();
  ULONGLONG after = m_pInFile->GetPosition();
  // A length past the end of the file is a broken movie, not something to copy.
  if (length > m_pInFile->GetLength() - after) return false;
  m_iTagLength = static_cast<int>(length);
  // m_iTagEnd is the file offset just past the body, so m_iTagEnd - m_iTagLength is where the body
  // starts.
  m_iTagEnd = static_cast<int>(after + length);
  return true;
}

void CQelSWFRewriter::CopyTag() {
  DWORD length = static_cast<DWORD>(m_iTagLength);
  // The header form is chosen by length alone, so a long header with a small length comes out
  // short and the output size can differ from the input's. Rewrite writes the real total at the
  // end.
  if (length <= kShortTagMax) {
    WriteU16(static_cast<WORD>((m_iTagCode << 6) | length));
  } else {
    WriteU16(static_cast<WORD>((m_iTagCode << 6) | 0x3F));
    WriteU32(length);
  }
  BYTE buffer[kCopyBuffer];
  while (length > 0) {
    UINT piece = std::min<DWORD>(length, kCopyBuffer);
    ReadBytes(buffer, piece);
    m_pOutFile->Write(buffer, piece);
    length -= piece;
  }
}

bool CQelSWFRewriter::Rewrite() {
  if (!m_pInFile || !m_pOutFile) return false;
  try {
    BYTE header[8];
    ReadBytes(header, 8);
    // Any other first three bytes end the rewrite with false before anything is written.
    if (header[0] != 0x46 || header[1] != 0x57 || header[2] != 0x53) return false;
    m_pOutFile->Write(header, 8);

    ResetBitReader();
    // The rectangle is rewritten with the bits its largest magnitude needs plus one for the sign:
    // values 0, 11000, 0 and 8000 give 14 + 1 = 15 bits per field.
    int n = static_cast<int>(ReadBits(5));
    LONG rect[4];
    for (LONG& v : rect) v = ReadSignedBits(n);
    DWORD largest = 0;
    for (LONG v : rect) largest = std::max(largest, static_cast<DWORD>(std::labs(v)));
    // A 5-bit count holds no more than 31; every value read from at most 31 bits fits in 31.
    const int bits = std::min(SignificantBits(largest) + 1, kMaxFieldBits);
    WriteBits(static_cast<DWORD>(bits), 5);
    for (LONG v : rect) WriteBits(static_cast<DWORD>(v), bits);
    // Byte-aligns the output before the whole-byte fields that follow.
    FlushBits();

    WriteU16(ReadU16());  // frame rate
    WriteU16(ReadU16());  // frame count

    for (;;) {
      if (!ReadTagHeader()) return false;
      // Code 0 is the end tag; its header is not copied but written fresh after the loop.
      if (m_iTagCode == 0) break;
      if (!OnTag()) {
        // A handler may have read into the tag before declining it: the copy is of the whole tag.
        m_pInFile->Seek(m_iTagEnd - m_iTagLength, CFile::begin);
        ResetBitReader();
        CopyTag();
      }
      // Whatever a handler read of the tag, the next one starts at its end.
      m_pInFile->Seek(m_iTagEnd, CFile::begin);
    }
    WriteU16(0);  // end tag

    // The position after the end tag is the output's total size. It is stored little-endian at
    // offset 4, over the length copied with the header, and the seek back leaves the file
    // positioned at its end.
    DWORD length = static_cast<DWORD>(m_pOutFile->GetPosition());
    m_pOutFile->Seek(4, CFile::begin);
    WriteU32(length);
    m_pOutFile->Seek(0, CFile::end);
    return true;
  } catch (const CFileException&) {
    return false;
  }
}
