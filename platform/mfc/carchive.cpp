#include "mfc/carchive.h"

#include <bit>
#include <cstring>
#include <optional>
#include <string>
#include <type_traits>

#include "win/cp932.h"

static_assert(std::endian::native == std::endian::little, "archives are little-endian byte images");

namespace {

// MFC's wide-string marker, read where a 16-bit length would stand.
constexpr WORD kWideMarker = 0xFFFE;

// CP932 bytes to UTF-8, a broken character at a time becoming U+FFFD so that one bad byte
// does not cost the whole text.
std::string DecodeCp932(const std::string& bytes) {
  if (auto whole = win::Cp932ToUtf8(bytes)) return *whole;
  std::string out;
  for (std::size_t i = 0; i < bytes.size();) {
    const auto lead = static_cast<unsigned char>(bytes[i]);
    std::size_t len = ((lead >= 0x81 && lead <= 0x9F) || (lead >= 0xE0 && lead <= 0xFC)) ? 2 : 1;
    if (i + len > bytes.size()) len = 1;
    if (auto part = win::Cp932ToUtf8(std::string_view(bytes).substr(i, len)))
      out += *part;
    else
      out += "\xEF\xBF\xBD";
    i += len;
  }
  return out;
}

}  // namespace

CArchive::CArchive(CFile* file, UINT mode, int, void*) : m_pFile(file), m_nMode(mode) {}

CArchive::~CArchive() {
  if (m_pFile && IsStoring() && !(m_nMode & bNoFlushOnDelete)) {
    try {
      m_pFile->Flush();
    } catch (const CException&) {
      // A destructor cannot report; Close() is where a caller learns of a failed flush.
    }
  }
}

void CArchive::CheckOpen() const {
  if (!m_pFile) throw CArchiveException(CArchiveException::generic);
}

ULONGLONG CArchive::GetBytesLeft() const {
  CheckOpen();
  const ULONGLONG length = m_pFile->GetLength();
  const ULONGLONG position = m_pFile->GetPosition();
  return position < length ? length - position : 0;
}

UINT CArchive::Read(void* buffer, UINT count) {
  CheckOpen();
  if (IsStoring()) throw CArchiveException(CArchiveException::writeOnly, m_pFile->GetFilePath());
  return m_pFile->Read(buffer, count);
}

void CArchive::Write(const void* buffer, UINT count) {
  CheckOpen();
  if (IsLoading()) throw CArchiveException(CArchiveException::readOnly, m_pFile->GetFilePath());
  m_pFile->Write(buffer, count);
}

void CArchive::ReadExact(void* buffer, UINT count) {
  if (Read(buffer, count) != count) throw CArchiveException(CArchiveException::endOfFile, m_pFile->GetFilePath());
}

void CArchive::Flush() {
  CheckOpen();
  if (IsStoring()) m_pFile->Flush();
}

void CArchive::Close() {
  if (!m_pFile) return;
  Flush();
  m_pFile = nullptr;
}

void CArchive::Abort() { m_pFile = nullptr; }

template <typename T>
CArchive& CArchive::Put(T v) {
  static_assert(std::is_trivially_copyable_v<T>);
  Write(&v, sizeof v);
  return *this;
}

template <typename T>
CArchive& CArchive::Get(T& v) {
  static_assert(std::is_trivially_copyable_v<T>);
  ReadExact(&v, sizeof v);
  return *this;
}

CArchive& CArchive::operator<<(BYTE v) { return Put(v); }
CArchive& CArchive::operator<<(char v) { return Put(v); }
CArchive& CArchive::operator<<(WORD v) { return Put(v); }
CArchive& CArchive::operator<<(SHORT v) { return Put(v); }
CArchive& CArchive::operator<<(DWORD v) { return Put(v); }
CArchive& CArchive::operator<<(int v) { return Put(static_cast<std::int32_t>(v)); }
CArchive& CArchive::operator<<(float v) { return Put(v); }
CArchive& CArchive::operator<<(double v) { return Put(v); }
CArchive& CArchive::operator<<(const CString& text) {
  WriteArchiveString(text);
  return *this;
}
CArchive& CArchive::operator<<(const char* text) {
  WriteArchiveString(CString(text));
  return *this;
}

CArchive& CArchive::operator>>(BYTE& v) { return Get(v); }
CArchive& CArchive::operator>>(char& v) { return Get(v); }
CArchive& CArchive::operator>>(WORD& v) { return Get(v); }
CArchive& CArchive::operator>>(SHORT& v) { return Get(v); }
CArchive& CArchive::operator>>(DWORD& v) { return Get(v); }
CArchive& CArchive::operator>>(int& v) { return Get(v); }
CArchive& CArchive::operator>>(float& v) { return Get(v); }
CArchive& CArchive::operator>>(double& v) { return Get(v); }
CArchive& CArchive::operator>>(CString& text) {
  text = ReadArchiveString();
  return *this;
}

// Below 255 in one byte; below 0xFFFE as 0xFF and a 16-bit length (0xFFFE is the wide marker);
// else 0xFF, 0xFFFF and a 32-bit length.
void CArchive::WriteLength(ULONGLONG length) {
  if (length > 0xFFFFFFFEull) throw CArchiveException(CArchiveException::generic, m_pFile->GetFilePath());
  if (length < 0xFF) {
    *this << static_cast<BYTE>(length);
  } else if (length < kWideMarker) {
    *this << static_cast<BYTE>(0xFF) << static_cast<WORD>(length);
  } else {
    *this << static_cast<BYTE>(0xFF) << static_cast<WORD>(0xFFFF) << static_cast<DWORD>(length);
  }
}

void CArchive::WriteArchiveString(const CString& text) {
  CheckOpen();
  if (IsLoading()) throw CArchiveException(CArchiveException::readOnly, m_pFile->GetFilePath());
  std::optional<std::string> narrow = win::Utf8ToCp932(text.str());
  // Some characters convert one way only (the yen sign becomes a backslash, the em dash and the
  // overline other code points): the one-byte form is kept for text that reads back the same.
  if (narrow && win::Cp932ToUtf8(*narrow) != text.str()) narrow.reset();
  std::optional<std::u16string> wide;
  if (!narrow) {
    wide = win::Utf8ToUtf16(text.str());
    // Not even UTF-8: keep what CP932 can of it rather than lose the record.
    if (!wide) narrow = win::Utf8ToCp932Lossy(text.str());
  }
  if (narrow) {
    WriteLength(narrow->size());
    Write(narrow->data(), static_cast<UINT>(narrow->size()));
    return;
  }
  *this << static_cast<BYTE>(0xFF) << kWideMarker;
  WriteLength(wide->size());
  std::string bytes(wide->size() * 2, '\0');
  for (std::size_t i = 0; i < wide->size(); ++i) {
    bytes[2 * i] = static_cast<char>((*wide)[i] & 0xFF);
    bytes[2 * i + 1] = static_cast<char>((*wide)[i] >> 8);
  }
  Write(bytes.data(), static_cast<UINT>(bytes.size()));
}

CString CArchive::ReadArchiveString() {
  CheckOpen();
  bool isWide = false;
  ULONGLONG length = 0;
  BYTE b;
  *this >> b;
  if (b < 0xFF) {
    length = b;
  } else {
    WORD w;
    *this >> w;
    if (w == kWideMarker) {
      isWide = true;
      *this >> b;
      if (b < 0xFF) {
        length = b;
      } else {
        *this >> w;
      }
    }
    if (!isWide || b == 0xFF) {
      if (w < 0xFFFF) {
        length = w;
      } else {
        DWORD d;
        *this >> d;
        length = d;
      }
    }
  }
  const ULONGLONG bytes = isWide ? length * 2 : length;
  // The length comes from the file: check it against what the file holds before allocating.
  if (bytes > GetBytesLeft()) throw CArchiveException(CArchiveException::endOfFile, m_pFile->GetFilePath());
  std::string raw(static_cast<std::size_t>(bytes), '\0');
  ReadExact(raw.data(), static_cast<UINT>(raw.size()));
  if (!isWide) return CString(DecodeCp932(raw));
  std::u16string units(static_cast<std::size_t>(length), u'\0');
  for (std::size_t i = 0; i < units.size(); ++i)
    units[i] = static_cast<char16_t>(static_cast<unsigned char>(raw[2 * i]) |
                                     (static_cast<unsigned char>(raw[2 * i + 1]) << 8));
  if (auto utf8 = win::Utf16ToUtf8(units)) return CString(std::move(*utf8));
  // A lone surrogate: keep the rest of the text.
  std::string out;
  for (char16_t u : units) {
    if (u >= 0xD800 && u <= 0xDFFF) {
      out += "\xEF\xBF\xBD";
    } else if (auto part = win::Utf16ToUtf8(std::u16string_view(&u, 1))) {
      out += *part;
    }
  }
  return CString(std::move(out));
}
