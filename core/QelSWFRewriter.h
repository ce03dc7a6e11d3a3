// Reader and writer of the uncompressed SWF file format: the bit-packed frame rectangle, the
// frame rate and the tag stream. Rewrite copies a movie tag by tag into a new file; a subclass
// takes over single tags through OnTag.
#pragma once

#include "mfc/cfile.h"
#include "mfc/cstring.h"
#include "win/types.h"

class CQelSWFRewriter {
 public:
  CQelSWFRewriter(const char* inPath = nullptr, const char* outPath = nullptr);
  virtual ~CQelSWFRewriter();
  CQelSWFRewriter(const CQelSWFRewriter&) = delete;
  CQelSWFRewriter& operator=(const CQelSWFRewriter&) = delete;

  // Opens the input for reading and the output for creating and writing; on failure both are
  // closed and false returned.
  virtual bool Open();
  // Closes and deletes both files.
  virtual void Close();
  // Copies the open input into the open output; false for a compressed or broken movie.
  virtual bool Rewrite();
  // The current tag's header has been read; true when the tag was handled and must not be copied.
  virtual bool OnTag();

 protected:
  // Bit and byte access to the input and output (little-endian for whole bytes). Reading past the
  // end of the input throws CFileException (endOfFile).
  DWORD ReadBits(int count);
  LONG ReadSignedBits(int count);
  void WriteBits(DWORD value, int count);
  void FlushBits();
  BYTE ReadU8();
  WORD ReadU16();
  DWORD ReadU32();
  void ReadBytes(void* buffer, UINT count);
  void WriteU8(BYTE value);
  void WriteU16(WORD value);
  void WriteU32(DWORD value);
  void ResetBitReader();

  CString m_strInPath;
  CString m_strOutPath;
  CFile* m_pInFile = nullptr;
  CFile* m_pOutFile = nullptr;
  int m_iWriteByte = 0;
  int m_iWriteFree = 8;
  int m_iReadByte = 0;
  int m_iReadLeft = 0;
  int m_iTagStart = 0;
  int m_iTagEnd = 0;
  int m_iTagLength = 0;
  int m_iTagCode = 0;

 private:
  bool ReadTagHeader();
  void CopyTag();
};
