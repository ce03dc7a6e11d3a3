/*
 * Checks the byte-string class. Out-of-range arguments to extraction and search give empty
 * strings, -1 or '\0' rather than failing. Lengths and offsets count bytes, so multibyte text
 * counts each of its bytes. Case changes and case-free comparison touch only ASCII letters, and
 * plain comparison is byte-wise with unsigned bytes. Later tests cover trimming, replacing,
 * formatting of any length, the GetBuffer/ReleaseBuffer steps, the operators and use as a std::map
 * key.
 */
#include "mfc/cstring.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

TEST(CString, ExtractionClampsLikeMfc) {
  const CString s("abcdef");
  struct Case {
    CString got;
    const char* want;
  } cases[] = {
      {s.Left(2), "ab"},      {s.Left(-1), ""},      {s.Left(99), "abcdef"}, {s.Right(2), "ef"},
      {s.Right(99), "abcdef"}, {s.Mid(4), "ef"},     {s.Mid(-3, 2), "ab"},   {s.Mid(2, 99), "cdef"},
      {s.Mid(9), ""},          {s.Mid(1, -1), ""},
  };
  // A negative count gives an empty string, a count past the end takes what there is, and Mid(-3,
  // 2) starts from 0 keeping the count 2, giving "ab".
  for (const auto& c : cases) EXPECT_EQ(c.got, c.want);
  // GetAt past the end returns '\0' rather than throwing.
  EXPECT_EQ(s.GetAt(9), '\0');
  EXPECT_EQ(s[1], 'b');
}

TEST(CString, FindCountsBytesAndHonoursStart) {
  const CString s("輝度/a/b");  // 6 bytes of Japanese first
  EXPECT_EQ(s.GetLength(), 10);
  // Offsets count bytes: the first slash follows the six leading bytes, and starting at 7 skips it
  // and finds the one at 8.
  EXPECT_EQ(s.Find('/'), 6);
  EXPECT_EQ(s.Find('/', 7), 8);
  EXPECT_EQ(s.Find("a/"), 7);
  // The search starts at 8, after the "a/" at 7.
  EXPECT_EQ(s.Find("a/", 8), -1);
  EXPECT_EQ(s.Find('x'), -1);
  // A start past the end gives -1.
  EXPECT_EQ(s.Find('/', 99), -1);
  EXPECT_EQ(s.ReverseFind('/'), 8);
  EXPECT_EQ(s.ReverseFind('x'), -1);
}

TEST(CString, CaseChangesTouchAsciiOnly) {
  CString s("abc輝度Ｘz");
  // Only a-z change; the multibyte characters, including the full-width letter, keep their bytes.
  EXPECT_EQ(s.MakeUpper(), "ABC輝度ＸZ");
  EXPECT_EQ(s.MakeLower(), "abc輝度Ｘz");
  EXPECT_EQ(CString("Velmora").CompareNoCase("VELMORA"), 0);
  EXPECT_LT(CString("abc").CompareNoCase("ABD"), 0);
  EXPECT_LT(CString("Abc").Compare("abc"), 0);  // byte-wise, case matters
  EXPECT_GT(CString("\xE8\xBC\x9D").Compare("z"), 0);  // bytes compare unsigned
  // A null argument compares below any string, so Compare returns 1.
  EXPECT_EQ(CString("abc").Compare(nullptr), 1);
}

TEST(CString, TrimReplaceRemove) {
  CString s(" \t value \r\n");
  // TrimLeft strips spaces and tabs from the front and returns the string itself, which the
  // chained trims below rely on.
  EXPECT_EQ(s.TrimLeft(), "value \r\n");
  EXPECT_EQ(s.TrimRight(), "value");
  CString t("xxaxx");
  EXPECT_EQ(t.TrimLeft('x').TrimRight('x'), "a");
  CString u("--a-b--");
  // A string argument is a set of characters to strip from the end, so both trailing dashes go and
  // the inner ones stay.
  EXPECT_EQ(u.TrimRight("-"), "--a-b");
  CString all("   ");
  // A string of only whitespace trims to empty.
  EXPECT_EQ(all.TrimRight(), "");

  CString path("C:\\Movie\\a.avi");
  // Replace returns how many characters it changed.
  EXPECT_EQ(path.Replace('\\', '/'), 2);
  EXPECT_EQ(path, "C:/Movie/a.avi");
  CString r("aaa");
  EXPECT_EQ(r.Replace("a", "aa"), 3);  // replacement text is not searched again
  EXPECT_EQ(r, "aaaaaa");
  // An empty search text changes nothing and returns 0.
  EXPECT_EQ(r.Replace("", "x"), 0);
  // Remove returns the count removed, all six a's.
  EXPECT_EQ(r.Remove('a'), 6);
  EXPECT_TRUE(r.IsEmpty());
}

TEST(CString, FormatHasNoLengthLimit) {
  CString s;
  s.Format("%04d/%02d/%02d %s", 2026, 1, 2, "輝度");
  EXPECT_EQ(s, "2026/01/02 輝度");
  const std::string big(5000, 'q');
  s.Format("[%s]%d", big.c_str(), 7);
  // 5000 q's plus '[', ']' and '7' make 5003 bytes.
  EXPECT_EQ(s.GetLength(), 5003);
  EXPECT_EQ(s.Right(3), "q]7");
  s.Format("%s", "");
  EXPECT_TRUE(s.IsEmpty());
}

TEST(CString, BufferAccess) {
  CString s("abc");
  // GetBuffer(16) gives room for 16 characters and a terminator, hence 17 in snprintf;
  // ReleaseBuffer() then takes the length from the terminator.
  char* p = s.GetBuffer(16);
  std::snprintf(p, 17, "%s", "written here");
  s.ReleaseBuffer();
  EXPECT_EQ(s, "written here");
  p = s.GetBuffer(0);
  p[0] = 'W';
  // GetBuffer(0) still exposes the current text, and ReleaseBuffer(3) cuts the length to 3.
  s.ReleaseBuffer(3);
  EXPECT_EQ(s, "Wri");
  // GetBufferSetLength fixes the length at 2 and returns room for 2 bytes plus a terminator.
  std::snprintf(s.GetBufferSetLength(2), 3, "%s", "ok");
  EXPECT_EQ(s, "ok");
  EXPECT_EQ(s.GetLength(), 2);
}

TEST(CString, OperatorsAndOrdering) {
  CString a("ab");
  a += 'c';
  a += "de";
  a += CString("f");
  EXPECT_EQ(a, "abcdef");
  EXPECT_EQ("x" + a + 'y', "xabcdefy");
  // A char on the left also concatenates.
  EXPECT_EQ('<' + CString("t") + CString(">"), "<t>");
  EXPECT_TRUE(a == CString("abcdef"));
  EXPECT_TRUE("abcdef" == a);
  EXPECT_TRUE(a != "abc");
  EXPECT_TRUE(CString("a") < CString("b"));
  EXPECT_TRUE(CString("a") < "b");
  EXPECT_TRUE("a" < CString("b"));
  // A null pointer constructs an empty string; (ch, n) repeats ch, and (text, n) takes the first n
  // bytes.
  EXPECT_EQ(CString(nullptr), "");
  EXPECT_EQ(CString('-', 3), "---");
  EXPECT_EQ(CString("abcdef", 2), "ab");
  EXPECT_STREQ(static_cast<const char*>(a), "abcdef");

  // std::map orders keys through operator<, so "a" comes first.
  std::map<CString, int> sorted{{"b", 2}, {"a", 1}};
  EXPECT_EQ(sorted.begin()->first, "a");
}
