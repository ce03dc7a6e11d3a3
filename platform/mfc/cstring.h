// CString: the text type the system passes around, holding UTF-8 bytes. Lengths and indices
// count bytes, as the original's counted its multibyte bytes; case changes touch ASCII only.
#pragma once

#include <compare>
#include <cstdarg>
#include <iosfwd>
#include <string>
#include <string_view>

class CString {
 public:
  CString() = default;
  CString(const char* text);  // null is the empty text
  CString(const char* text, int length);
  CString(char ch, int repeat = 1);
  CString(const std::string& text) : m_str(text) {}
  CString(std::string&& text) : m_str(std::move(text)) {}
  CString(std::string_view text) : m_str(text) {}

  CString& operator=(const char* text);
  CString& operator=(char ch);

  operator const char*() const { return m_str.c_str(); }
  const std::string& str() const { return m_str; }

  int GetLength() const { return static_cast<int>(m_str.size()); }
  bool IsEmpty() const { return m_str.empty(); }
  void Empty() { m_str.clear(); }

  // Out-of-range indices read as '\0' and write nothing.
  char GetAt(int index) const;
  char operator[](int index) const { return GetAt(index); }
  void SetAt(int index, char ch);

  // Counts are clamped to the text, as MFC clamps them.
  CString Left(int count) const;
  CString Right(int count) const;
  CString Mid(int first) const;
  CString Mid(int first, int count) const;

  // Byte index of the first match at or after start, or -1.
  int Find(char ch, int start = 0) const;
  int Find(const char* sub, int start = 0) const;
  int ReverseFind(char ch) const;

  CString& MakeUpper();
  CString& MakeLower();
  CString& TrimLeft();
  CString& TrimRight();
  CString& TrimLeft(char target);
  CString& TrimRight(char target);
  CString& TrimLeft(const char* targets);
  CString& TrimRight(const char* targets);

  // Byte-wise comparison (<0, 0, >0); CompareNoCase folds ASCII letters only.
  int Compare(const char* other) const;
  int CompareNoCase(const char* other) const;

  // Returns the number of replacements / removals.
  int Replace(char oldCh, char newCh);
  int Replace(const char* oldText, const char* newText);
  int Remove(char ch);

  // printf-style; pass a CString to %s as (LPCTSTR)text.
  void Format(const char* format, ...) __attribute__((format(printf, 2, 3)));
  void FormatV(const char* format, va_list args);

  // A writable buffer of at least minLength bytes (plus the terminator); ReleaseBuffer sets the
  // length to newLength, or to the terminated length when it is -1.
  char* GetBuffer(int minLength);
  char* GetBufferSetLength(int length);
  void ReleaseBuffer(int newLength = -1);

  CString& operator+=(const CString& text);
  CString& operator+=(const char* text);
  CString& operator+=(char ch);

  friend CString operator+(const CString& a, const CString& b);
  friend CString operator+(const CString& a, const char* b);
  friend CString operator+(const char* a, const CString& b);
  friend CString operator+(const CString& a, char b);
  friend CString operator+(char a, const CString& b);

  friend bool operator==(const CString& a, const CString& b) { return a.m_str == b.m_str; }
  friend bool operator==(const CString& a, const char* b) { return a.Compare(b) == 0; }
  friend std::strong_ordering operator<=>(const CString& a, const CString& b) {
    return a.m_str.compare(b.m_str) <=> 0;
  }
  friend std::strong_ordering operator<=>(const CString& a, const char* b) { return a.Compare(b) <=> 0; }

 private:
  std::string m_str;
};

std::ostream& operator<<(std::ostream& out, const CString& text);
