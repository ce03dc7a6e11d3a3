// Reader of a WAVE sound track: PCM, 8 or 16 bits, mono or stereo. The file is untrusted: chunk
// sizes are held to the file's real extent and other formats are refused.
#pragma once

#include <cstdio>
#include <memory>

#include "dsound/mmsystem.h"
#include "win/types.h"

#ifndef CO_E_NOTINITIALIZED
#define CO_E_NOTINITIALIZED MakeHResult(0x800401F0u)
#endif

class CQelWaveFile {
 public:
  CQelWaveFile();
  virtual ~CQelWaveFile();

  // E_INVALIDARG for a null path; E_FAIL for anything that is not a readable WAVE file.
  HRESULT Open(const char* path);
  // Reads up to size bytes of sample data (never past the data chunk); read gets the count.
  HRESULT Read(BYTE* buffer, DWORD size, DWORD* read);
  HRESULT Close();

  // Null until a file was opened; kept after Close.
  WAVEFORMATEX* GetFormat() const { return m_pwfx; }
  // Bytes of the data chunk.
  DWORD GetSize() const { return m_dwSize; }

 private:
  struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
  };
  using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

  HRESULT ReadFormat(const MMCKINFO& fmt);

  WAVEFORMATEX* m_pwfx = nullptr;              // points into m_formatBytes
  std::unique_ptr<BYTE[]> m_formatBytes;       // the format and its extra bytes
  FilePtr m_hmmio;
  MMCKINFO m_ckRiff{};
  MMCKINFO m_ck{};  // the data chunk; cksize counts down the bytes not yet read
  DWORD m_dwSize = 0;
};
