/*
 * Reads only a movie's frame rate. It opens the file itself and lends it to the rewriter's byte
 * and bit readers as the input for the length of the call.
 */
#include "QelSWFHeaderReader.h"

bool CQelSWFHeaderReader::ReadFrameTime(const char* path, float& frameTime) {
  CFile file;
  if (!file.Open(path, CFile::modeRead | CFile::shareDenyNone)) return false;
  CFile* previous = m_pInFile;
  m_pInFile = &file;
  bool ok = false;
  try {
    BYTE header[8];  // signature, version, length: the signature is not examined
    ReadBytes(header, 8);
    ResetBitReader();
    int n = static_cast<int>(ReadBits(5));
    for (int i = 0; i < 4; ++i) ReadSignedBits(n);
    WORD rate = ReadU16();
    // The high byte of the rate word is the whole number of frames a second: 0x1E00 gives 30 and a
    // frame time of 1/30.
    int whole = rate >> 8;
    if (whole != 0) {
      frameTime = 1.0f / static_cast<float>(whole);
      ok = true;
    }
  } catch (const CFileException&) {
    ok = false;  // the header ends early
  }
  m_pInFile = previous;
  file.Abort();
  return ok;
}
