#include "QelWaveFile.h"

#include <cstring>

#include "win/inputfile.h"

namespace {

const FOURCC kRiff = mmioFOURCC('R', 'I', 'F', 'F');
const FOURCC kWave = mmioFOURCC('W', 'A', 'V', 'E');
const FOURCC kFmt = mmioFOURCC('f', 'm', 't', ' ');
const FOURCC kData = mmioFOURCC('d', 'a', 't', 'a');

// The sub-format GUID of PCM samples in an extensible format: {00000001-0000-0010-8000-00AA00389B71}.
const BYTE kPcmSubFormat[16] = {0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00,
                                0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

DWORD Le32(const BYTE* p) {
  return static_cast<DWORD>(p[0]) | (static_cast<DWORD>(p[1]) << 8) |
         (static_cast<DWORD>(p[2]) << 16) | (static_cast<DWORD>(p[3]) << 24);
}

bool ReadAt(std::FILE* f, std::uint64_t offset, void* out, size_t bytes) {
  return fseeko(f, static_cast<off_t>(offset), SEEK_SET) == 0 && std::fread(out, 1, bytes, f) == bytes;
}

// Finds a chunk among the RIFF form's sub-chunks. A chunk that claims to run past the form ends
// the search, as nothing after it can be located; the caller checks the found chunk's size.
bool FindChunk(std::FILE* f, std::uint64_t begin, std::uint64_t end, FOURCC id, MMCKINFO& ck,
               std::uint64_t& payload) {
  std::uint64_t p = begin;
  while (p + 8 <= end) {
    BYTE header[8];
    if (!ReadAt(f, p, header, 8)) return false;
    const DWORD size = Le32(header + 4);
    if (Le32(header) == id) {
      ck.ckid = id;
      ck.cksize = size;
      ck.fccType = 0;
      ck.dwFlags = 0;
      payload = p + 8;
      ck.dwDataOffset = static_cast<DWORD>(payload);
      return true;
    }
    p += 8 + static_cast<std::uint64_t>(size) + (size & 1);  // odd chunks carry a pad byte
  }
  return false;
}

bool IsSupported(const WAVEFORMATEX& f, const BYTE* extra) {
  if (f.wFormatTag == WAVE_FORMAT_EXTENSIBLE) {
    // valid bits (2), channel mask (4), then the sub-format GUID
    if (f.cbSize < 22 || std::memcmp(extra + 6, kPcmSubFormat, 16) != 0) return false;
  } else if (f.wFormatTag != WAVE_FORMAT_PCM) {
    return false;
  }
  return (f.nChannels == 1 || f.nChannels == 2) && (f.wBitsPerSample == 8 || f.wBitsPerSample == 16) &&
         f.nSamplesPerSec > 0 && f.nBlockAlign == f.nChannels * f.wBitsPerSample / 8;
}

}  // namespace

CQelWaveFile::CQelWaveFile() = default;

CQelWaveFile::~CQelWaveFile() = default;

HRESULT CQelWaveFile::Open(const char* path) {
  if (!path) return E_INVALIDARG;
  Close();
  m_pwfx = nullptr;
  m_formatBytes.reset();
  m_dwSize = 0;
  m_ck = MMCKINFO{};

  FilePtr file(win::OpenInputStream(path));
  if (!file) return E_FAIL;
  std::FILE* f = file.get();
  if (fseeko(f, 0, SEEK_END) != 0) return E_FAIL;
  const off_t fileEnd = ftello(f);
  if (fileEnd < 12) return E_FAIL;
  const std::uint64_t fileSize = static_cast<std::uint64_t>(fileEnd);

  BYTE head[12];
  if (!ReadAt(f, 0, head, 12) || Le32(head) != kRiff || Le32(head + 8) != kWave) return E_FAIL;
  m_ckRiff = MMCKINFO{kRiff, Le32(head + 4), kWave, 8, 0};
  // A form that claims more than the file holds ends with the file.
  std::uint64_t riffEnd = 8 + static_cast<std::uint64_t>(m_ckRiff.cksize);
  if (riffEnd > fileSize) riffEnd = fileSize;

  MMCKINFO fmt{};
  std::uint64_t fmtPayload = 0;
  if (!FindChunk(f, 12, riffEnd, kFmt, fmt, fmtPayload)) return E_FAIL;
  if (fmt.cksize < 16 || fmtPayload + fmt.cksize > riffEnd) return E_FAIL;
  m_hmmio = std::move(file);
  if (FAILED(ReadFormat(fmt))) {
    Close();
    return E_FAIL;
  }

  std::uint64_t dataPayload = 0;
  if (!FindChunk(f, 12, riffEnd, kData, m_ck, dataPayload) || fseeko(f, static_cast<off_t>(dataPayload), SEEK_SET) != 0) {
    Close();
    return E_FAIL;
  }
  // A data chunk cut short by the end of the file holds what is there.
  if (dataPayload + m_ck.cksize > riffEnd) m_ck.cksize = static_cast<DWORD>(riffEnd - dataPayload);
  m_dwSize = m_ck.cksize;
  return S_OK;
}

HRESULT CQelWaveFile::ReadFormat(const MMCKINFO& fmt) {
  std::FILE* f = m_hmmio.get();
  BYTE base[18] = {};
  if (!ReadAt(f, fmt.dwDataOffset, base, 16)) return E_FAIL;
  WAVEFORMATEX pcm;
  std::memcpy(&pcm, base, 16);
  WORD extra = 0;
  if (pcm.wFormatTag != WAVE_FORMAT_PCM) {
    if (fmt.cksize < 18 || std::fread(base + 16, 1, 2, f) != 2) return E_FAIL;
    extra = static_cast<WORD>(base[16] | (base[17] << 8));
    if (18u + extra > fmt.cksize) return E_FAIL;
  }
  auto bytes = std::make_unique<BYTE[]>(sizeof(WAVEFORMATEX) + extra);
  std::memcpy(bytes.get(), base, 16);
  auto* wfx = reinterpret_cast<WAVEFORMATEX*>(bytes.get());
  wfx->cbSize = extra;
  if (extra && std::fread(bytes.get() + sizeof(WAVEFORMATEX), 1, extra, f) != extra) return E_FAIL;
  if (!IsSupported(*wfx, bytes.get() + sizeof(WAVEFORMATEX))) return E_FAIL;
  m_formatBytes = std::move(bytes);
  m_pwfx = wfx;
  return S_OK;
}

HRESULT CQelWaveFile::Read(BYTE* buffer, DWORD size, DWORD* read) {
  if (!m_hmmio) return CO_E_NOTINITIALIZED;
  if (!buffer || !read) return E_FAIL;
  *read = 0;
  if (size > m_ck.cksize) size = m_ck.cksize;
  const size_t got = std::fread(buffer, 1, size, m_hmmio.get());
  m_ck.cksize -= static_cast<DWORD>(got);
  *read = static_cast<DWORD>(got);
  return got == size ? S_OK : E_FAIL;  // the file shrank or could not be read
}

HRESULT CQelWaveFile::Close() {
  m_hmmio.reset();
  return S_OK;
}
