/*
 * Implements CString on top of one std::string holding raw bytes. A null pointer argument always
 * counts as empty text. Counts and indices that fall outside the text are clamped, or make a
 * method return -1, '\0' or nothing. The ASCII helpers in the anonymous namespace drive the case
 * changes, the trims that take no arguments and the case-blind comparison.
 */
#include "mfc/cstring.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ostream>

namespace {

// Only the ASCII letters change, so bytes of 0x80 and above, which make up every multibyte UTF-8
// sequence, pass through untouched.
char AsciiUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
// The six characters that isspace accepts in the C locale, tested directly so that no locale
// setting can change the result.
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// Reduces any strcmp result to -1, 0 or 1; for example 7 gives 1 and -3 gives -1.
int Sign(int v) { return (v > 0) - (v < 0); }

}  // namespace

CString::CString(const char* text) : m_str(text ? text : "") {}

// A null text or a length of zero or less gives the empty text. Otherwise the caller must supply
// at least length readable bytes, because they are copied without looking for a terminator.
CString::CString(const char* text, int length) {
  if (text && length > 0) m_str.assign(text, static_cast<std::size_t>(length));
}

// A repeat count of zero or less leaves the text empty.
CString::CString(char ch, int repeat) {
  if (repeat > 0) m_str.assign(static_cast<std::size_t>(repeat), ch);
}

CString& CString::operator=(const char* text) {
  m_str = text ? text : "";
  return *this;
}

CString& CString::operator=(char ch) {
  m_str.assign(1, ch);
  return *this;
}

char CString::GetAt(int index) const {
  if (index < 0 || index >= GetLength()) return '\0';
  return m_str[static_cast<std::size_t>(index)];
}

void CString::SetAt(int index, char ch) {
  if (index >= 0 && index < GetLength()) m_str[static_cast<std::size_t>(index)] = ch;
}

// The count is clamped to 0..length, so "hello".Left(-1) gives "" and "hello".Left(99) gives
// "hello".
CString CString::Left(int count) const {
  count = std::clamp(count, 0, GetLength());
  return CString(m_str.substr(0, static_cast<std::size_t>(count)));
}

CString CString::Right(int count) const {
  count = std::clamp(count, 0, GetLength());
  // Because count is at most size(), the subtraction cannot wrap; "hello".Right(2) starts at 3 and
  // gives "lo".
  return CString(m_str.substr(m_str.size() - static_cast<std::size_t>(count)));
}

CString CString::Mid(int first) const { return Mid(first, GetLength()); }

// first is clamped before count, so count is limited by what remains. "hello".Mid(3, 10) gives
// first 3 and count 2, which is "lo". Mid(-2, 2) starts at 0 and gives "he".
CString CString::Mid(int first, int count) const {
  first = std::clamp(first, 0, GetLength());
  count = std::clamp(count, 0, GetLength() - first);
  return CString(m_str.substr(static_cast<std::size_t>(first), static_cast<std::size_t>(count)));
}

int CString::Find(char ch, int start) const {
  if (start < 0) start = 0;
  // A start at or past the end finds nothing, so the search never starts out of range.
  if (start >= GetLength()) return -1;
  const std::size_t at = m_str.find(ch, static_cast<std::size_t>(start));
  return at == std::string::npos ? -1 : static_cast<int>(at);
}

int CString::Find(const char* sub, int start) const {
  if (start < 0) start = 0;
  // Unlike the char search, start may equal the length, so "abc".Find("", 3) returns 3.
  if (start > GetLength() || !sub) return -1;
  const std::size_t at = m_str.find(sub, static_cast<std::size_t>(start));
  return at == std::string::npos ? -1 : static_cast<int>(at);
}

int CString::ReverseFind(char ch) const {
  const std::size_t at = m_str.rfind(ch);
  return at == std::string::npos ? -1 : static_cast<int>(at);
}

CString& CString::MakeUpper() {
  std::transform(m_str.begin(), m_str.end(), m_str.begin(), AsciiUpper);
  return *this;
}

CString& CString::MakeLower() {
  std::transform(m_str.begin(), m_str.end(), m_str.begin(), AsciiLower);
  return *this;
}

CString& CString::TrimLeft() {
  const auto it = std::find_if_not(m_str.begin(), m_str.end(), IsSpace);
  m_str.erase(m_str.begin(), it);
  return *this;
}

CString& CString::TrimRight() {
  const auto it = std::find_if_not(m_str.rbegin(), m_str.rend(), IsSpace);
  // base() of the reverse iterator points just past the last non-space byte, so everything after
  // it is erased. When the text is all spaces the base is begin(), and the whole text goes.
  m_str.erase(it.base(), m_str.end());
  return *this;
}

CString& CString::TrimLeft(char target) {
  // When every byte equals target, find_first_not_of gives npos, and erase(0, npos) empties the
  // text.
  m_str.erase(0, m_str.find_first_not_of(target));
  return *this;
}

CString& CString::TrimRight(char target) {
  const std::size_t last = m_str.find_last_not_of(target);
  // When no byte differs from target, last is npos and the whole text is erased; otherwise the
  // text is kept up to and including last.
  m_str.erase(last == std::string::npos ? 0 : last + 1);
  return *this;
}

CString& CString::TrimLeft(const char* targets) {
  if (targets) m_str.erase(0, m_str.find_first_not_of(targets));
  return *this;
}

CString& CString::TrimRight(const char* targets) {
  if (!targets) return *this;
  const std::size_t last = m_str.find_last_not_of(targets);
  m_str.erase(last == std::string::npos ? 0 : last + 1);
  return *this;
}

// strcmp compares bytes as unsigned char, so bytes of 0x80 and above sort after ASCII; a null
// other compares as "".
int CString::Compare(const char* other) const { return Sign(std::strcmp(m_str.c_str(), other ? other : "")); }

int CString::CompareNoCase(const char* other) const {
  if (!other) other = "";
  const char* a = m_str.c_str();
  // Both pointers advance together until the first differing folded byte. Because the terminator
  // is 0, a text that is a prefix of the other compares smaller, so "ab" against "ABC" gives -1.
  // Equal terminators end the loop with 0.
  for (;; ++a, ++other) {
    const auto ca = static_cast<unsigned char>(AsciiLower(*a));
    const auto cb = static_cast<unsigned char>(AsciiLower(*other));
    if (ca != cb) return ca < cb ? -1 : 1;
    if (ca == 0) return 0;
  }
}

int CString::Replace(char oldCh, char newCh) {
  int count = 0;
  for (char& c : m_str) {
    if (c == oldCh) {
      c = newCh;
      ++count;
    }
  }
  return count;
}

// Matches are found from left to right and never overlap, so "aaa".Replace("aa", "b") gives "ba"
// with a count of 1. An empty or null oldText replaces nothing, and a null newText deletes each
// match.
int CString::Replace(const char* oldText, const char* newText) {
  if (!oldText || !*oldText) return 0;
  const std::string_view from(oldText);
  const std::string_view to(newText ? newText : "");
  std::string out;
  int count = 0;
  std::size_t pos = 0;
  for (std::size_t at; (at = m_str.find(from, pos)) != std::string::npos; pos = at + from.size()) {
    out.append(m_str, pos, at - pos);
    out += to;
    ++count;
  }
  // When nothing matched, the text is left as it was and the partly built copy is thrown away.
  if (count == 0) return 0;
  out.append(m_str, pos);
  m_str = std::move(out);
  return count;
}

int CString::Remove(char ch) {
  const std::size_t before = m_str.size();
  // The number removed is the drop in size; for example "a.b.c" with '.' becomes "abc" and returns
  // 2.
  std::erase(m_str, ch);
  return static_cast<int>(before - m_str.size());
}

void CString::Format(const char* format, ...) {
  va_list args;
  va_start(args, format);
  FormatV(format, args);
  va_end(args);
}

void CString::FormatV(const char* format, va_list args) {
  if (!format) {
    m_str.clear();
    return;
  }
  // The first vsnprintf consumes its va_list, so the length is measured on a copy and args stays
  // fresh for the real write.
  va_list measure;
  va_copy(measure, args);
  const int length = std::vsnprintf(nullptr, 0, format, measure);
  va_end(measure);
  // An empty result and an encoding error, which vsnprintf reports as negative, both leave the
  // text empty.
  if (length <= 0) {
    m_str.clear();
    return;
  }
  std::string out(static_cast<std::size_t>(length), '\0');
  // The size passed is one more than length because vsnprintf writes a terminator, and that lands
  // in the slot std::string keeps after its last byte.
  std::vsnprintf(out.data(), out.size() + 1, format, args);
  m_str = std::move(out);
}

char* CString::GetBuffer(int minLength) {
  // The buffer only grows, and the new bytes are zero. The pointer stays valid until the next
  // change to the text.
  if (minLength > GetLength()) m_str.resize(static_cast<std::size_t>(minLength));
  return m_str.data();
}

char* CString::GetBufferSetLength(int length) {
  // A negative length is treated as 0.
  m_str.resize(static_cast<std::size_t>(std::max(length, 0)));
  return m_str.data();
}

void CString::ReleaseBuffer(int newLength) {
  // With -1 the length becomes the position of the first zero byte. A newLength larger than the
  // current length is ignored, so ReleaseBuffer only ever shortens.
  if (newLength < 0)
    m_str.resize(std::strlen(m_str.c_str()));
  else if (newLength < GetLength())
    m_str.resize(static_cast<std::size_t>(newLength));
}

CString& CString::operator+=(const CString& text) {
  m_str += text.m_str;
  return *this;
}

CString& CString::operator+=(const char* text) {
  if (text) m_str += text;
  return *this;
}

CString& CString::operator+=(char ch) {
  m_str += ch;
  return *this;
}

// Each overload treats a null char pointer as empty text.
CString operator+(const CString& a, const CString& b) { return CString(a.m_str + b.m_str); }
CString operator+(const CString& a, const char* b) { return CString(a.m_str + (b ? b : "")); }
CString operator+(const char* a, const CString& b) { return CString((a ? a : "") + b.m_str); }
CString operator+(const CString& a, char b) { return CString(a.m_str + b); }
CString operator+(char a, const CString& b) { return CString(a + b.m_str); }

std::ostream& operator<<(std::ostream& out, const CString& text) { return out << text.str(); }
