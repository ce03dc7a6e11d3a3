/*
 * Tests CArchive's byte format and failure handling over CMemFile and CFile. Store writes one
 * string through a storing archive and returns the file's bytes, and Load reads one string back
 * from given bytes and expects the archive to have used them all. Strings carry a growing length
 * prefix and use CP932 bytes, or UTF-16 behind a wide marker when CP932 cannot hold the text
 * exactly. Numbers are stored as little-endian images. Short or oversized input raises
 * CArchiveException with cause endOfFile, and an archive refuses to work against its direction.
 */
#include "mfc/carchive.h"

#include <gtest/gtest.h>

#include <string>

#include "mfc/cmemfile.h"
#include "mfc_test_util.h"
#include "win/cp932.h"

using namespace std::string_literals;

namespace {

std::string Store(const CString& text) {
  CMemFile file;
  CArchive ar(&file, CArchive::store);
  ar << text;
  ar.Close();
  return Bytes(file);
}

// Load returns text as UTF-8, so the tests compare it with the text that Store was given.
CString Load(const std::string& bytes) {
  CMemFile file;
  file.Write(bytes.data(), static_cast<UINT>(bytes.size()));
  file.SeekToBegin();
  CArchive ar(&file, CArchive::load);
  CString text;
  ar >> text;
  EXPECT_EQ(ar.GetBytesLeft(), 0u);
  return text;
}

// Text of exactly n CP932 bytes, mostly two-byte characters.
std::string TextOfCp932Bytes(std::size_t n) {
  std::string text;
  // The repeated character takes two CP932 bytes, so n = 255 gives 127 of them plus one 'a'.
  for (std::size_t i = 0; i < n / 2; ++i) text += "輝";
  if (n % 2) text += "a";
  return text;
}

}  // namespace

TEST(CArchive, StringLengthPrefixesAtEveryBoundary) {
  const struct {
    std::size_t length;
    std::string prefix;
  } cases[] = {
      {0, "\x00"s},
      {254, "\xFE"s},
      {255, "\xFF\xFF\x00"s},
      {0xFFFD, "\xFF\xFD\xFF"s},
      {0xFFFE, "\xFF\xFF\xFF\xFE\xFF\x00\x00"s},  // 0xFFFE as a 16-bit length would read as the wide marker
      {0x10000, "\xFF\xFF\xFF\x00\x00\x01\x00"s},
  };
  // The prefix grows in steps: lengths up to 254 take one byte; 255 takes an 0xFF escape plus a
  // 16-bit length; from 0xFFFE a further 0xFFFF escape is followed by a 32-bit length, since a
  // 16-bit 0xFFFE would read as the wide marker.
  for (const auto& c : cases) {
    const std::string text = TextOfCp932Bytes(c.length);
    const std::string bytes = Store(CString(text));
    ASSERT_EQ(bytes.size(), c.prefix.size() + c.length) << c.length;
    EXPECT_EQ(bytes.substr(0, c.prefix.size()), c.prefix) << c.length;
    EXPECT_EQ(bytes.substr(c.prefix.size()), win::Utf8ToCp932(text).value()) << c.length;
    EXPECT_EQ(Load(bytes), text.c_str()) << c.length;
  }
}

TEST(CArchive, JapaneseIsStoredAsCp932Bytes) {
  EXPECT_EQ(Store("輝度"), "\x04\x8B\x50\x93\x78"s);
  EXPECT_EQ(Store("ｴﾌｪｸﾄ"), "\x05\xB4\xCC\xAA\xB8\xC4"s);  // half-width katakana: one byte each
  EXPECT_EQ(Load("\x04\x8B\x50\x93\x78"s), "輝度");
}

TEST(CArchive, TextOutsideCp932UsesTheWideForm) {
  const std::string stored = Store("a😀b");
  // The wide form is 0xFF, the 16-bit marker 0xFFFE, then a length in UTF-16 units: here a, a
  // two-unit surrogate pair and b make 4 units, 8 bytes.
  EXPECT_EQ(stored, "\xFF\xFE\xFF\x04" "a\x00\x3D\xD8\x00\xDE" "b\x00"s);
  EXPECT_EQ(Load(stored), "a😀b");

  // The wide form's length uses the same scheme, counting UTF-16 units.
  std::string many;
  for (int i = 0; i < 200; ++i) many += "😀";
  const std::string longStored = Store(CString(many));
  // 200 emoji are 400 UTF-16 units, which does not fit a one-byte length, so 0xFF follows the
  // marker and then 400 as a 16-bit value; 800 bytes of text follow.
  EXPECT_EQ(longStored.substr(0, 6), "\xFF\xFE\xFF\xFF\x90\x01"s);
  EXPECT_EQ(longStored.size(), 6u + 800u);
  EXPECT_EQ(Load(longStored), many.c_str());

  // Plain text in the wide form (as a Unicode build writes it) reads the same.
  EXPECT_EQ(Load("\xFF\xFE\xFF\x02" "o\x00k\x00"s), "ok");
}

TEST(CArchive, TextWhoseOneByteFormReadsBackOtherwiseUsesTheWideForm) {
  // The converter takes these one way only: the yen sign to a backslash, the em dash and the
  // overline to other characters.
  for (const char* text : {"¥100", "a—b", "‾"}) {
    const std::string stored = Store(text);
    // Each of these stores with the wide marker, because its one-byte form would read back as
    // different text.
    EXPECT_EQ(stored.substr(0, 3), "\xFF\xFE\xFF"s) << text;
    EXPECT_EQ(Load(stored), text);
  }
  EXPECT_EQ(Store("\\100"), "\x04\\100"s);  // the backslash itself stays one byte
}

TEST(CArchive, UndecodableBytesCostOnlyThemselves) {
  // A lone lead byte at the end turns into one U+FFFD in UTF-8, and the bytes before it keep their
  // meaning.
  EXPECT_EQ(Load("\x03" "ab\x81"s), "ab\xEF\xBF\xBD");
  EXPECT_EQ(Load("\xFF\xFE\xFF\x02" "\x00\xD8" "k\x00"s), "\xEF\xBF\xBDk");  // lone surrogate
}

TEST(CArchive, NumbersAreLittleEndianByteImages) {
  CMemFile file;
  {
    CArchive ar(&file, CArchive::store);
    // -2 is an int, read back below as LONG; the string s ends the image as a one-byte length
    // followed by its byte.
    ar << static_cast<BYTE>(0x12) << static_cast<WORD>(0x3456) << static_cast<DWORD>(0x789ABCDEu) << -2
       << static_cast<SHORT>(-3) << 'A' << 1.0f << -2.5 << "s";
  }
  const std::string want = "\x12" "\x56\x34" "\xDE\xBC\x9A\x78" "\xFE\xFF\xFF\xFF" "\xFD\xFF" "A"
                           "\x00\x00\x80\x3F" "\x00\x00\x00\x00\x00\x00\x04\xC0" "\x01s"s;
  EXPECT_EQ(Bytes(file), want);

  file.SeekToBegin();
  CArchive ar(&file, CArchive::load);
  BYTE b;
  WORD w;
  DWORD d;
  LONG l;
  SHORT s;
  char c;
  float f;
  double g;
  CString text;
  ar >> b >> w >> d >> l >> s >> c >> f >> g >> text;
  EXPECT_EQ(b, 0x12);
  EXPECT_EQ(w, 0x3456);
  EXPECT_EQ(d, 0x789ABCDEu);
  EXPECT_EQ(l, -2);
  EXPECT_EQ(s, -3);
  EXPECT_EQ(c, 'A');
  EXPECT_EQ(f, 1.0f);
  EXPECT_EQ(g, -2.5);
  EXPECT_EQ(text, "s");
}

TEST(CArchive, TruncatedDataFailsCleanly) {
  const std::string cases[] = {
      ""s,                              // nothing at all
      "\x0A" "abc"s,                    // 10 bytes promised, 3 there
      "\xFF\x10"s,                      // 16-bit length cut short
      "\xFF\xFF\xFF\x05\x00"s,          // 32-bit length cut short
      "\xFF\xFE\xFF\x03" "a\x00" "b"s,     // wide text cut in a unit
  };
  for (const auto& bytes : cases) {
    CMemFile file;
    file.Write(bytes.data(), static_cast<UINT>(bytes.size()));
    file.SeekToBegin();
    CArchive ar(&file, CArchive::load);
    CString text;
    try {
      ar >> text;
      // Reaching here means the read returned without throwing.
      ADD_FAILURE() << "no exception for " << testing::PrintToString(bytes);
    } catch (const CArchiveException& e) {
      EXPECT_EQ(e.m_cause, CArchiveException::endOfFile);
    }
  }
  CMemFile two;
  two.Write("\x01\x02", 2);
  two.SeekToBegin();
  CArchive ar(&two, CArchive::load);
  int v;
  // An int needs four bytes; only two are there.
  EXPECT_THROW(ar >> v, CArchiveException);
}

TEST(CArchive, LyingLengthInAFileFailsWithoutAllocatingIt) {
  ScratchDir dir;
  const std::string path = dir.File("lying.bin");
  // Both heads claim a length of 0xFFFFFFF0, the second in the wide form, in a file of only 20
  // bytes.
  for (const std::string& head : {"\xFF\xFF\xFF\xF0\xFF\xFF\xFF"s, "\xFF\xFE\xFF\xFF\xFF\xFF\xF0\xFF\xFF\xFF"s}) {
    std::string bytes = head;
    bytes.resize(20, 'x');
    WriteWhole(path, bytes);
    CFile file;
    ASSERT_TRUE(file.Open(path.c_str(), CFile::modeRead | CFile::shareDenyWrite));
    CArchive ar(&file, CArchive::load);
    CString text;
    try {
      ar >> text;
      ADD_FAILURE() << "a length of 0xFFFFFFF0 was accepted";
    } catch (const CArchiveException& e) {
      EXPECT_EQ(e.m_cause, CArchiveException::endOfFile);
      // The exception names the file the archive read from.
      EXPECT_EQ(e.m_strFileName, path.c_str());
    }
  }
}

TEST(CArchive, DirectionIsEnforced) {
  CMemFile file;
  CArchive loading(&file, CArchive::load);
  EXPECT_TRUE(loading.IsLoading());
  EXPECT_FALSE(loading.IsStoring());
  try {
    loading << 1;
    ADD_FAILURE();
  } catch (const CArchiveException& e) {
    EXPECT_EQ(e.m_cause, CArchiveException::readOnly);
  }
  CArchive storing(&file, CArchive::store);
  int v;
  try {
    storing >> v;
    ADD_FAILURE();
  } catch (const CArchiveException& e) {
    EXPECT_EQ(e.m_cause, CArchiveException::writeOnly);
  }
  storing.Close();
  // Close detaches the file, and a later store throws.
  EXPECT_EQ(storing.GetFile(), nullptr);
  EXPECT_THROW(storing << 1, CArchiveException);
}

TEST(CArchive, FileRoundTripKeepsPositionsInStep) {
  ScratchDir dir;
  const std::string path = dir.File("record.bin");
  {
    CFile file(path.c_str(), CFile::modeCreate | CFile::modeWrite);
    CArchive ar(&file, CArchive::store);
    ar << 7 << CString("Common") << 0.5f;
    ar.Close();
    file.Close();
  }
  EXPECT_EQ(ReadWhole(path), "\x07\x00\x00\x00\x06" "Common" "\x00\x00\x00\x3F"s);
  CFile file(path.c_str(), CFile::modeRead);
  CArchive ar(&file, CArchive::load);
  int n;
  CString name;
  ar >> n >> name;
  // 4 bytes of the int plus 1 length byte plus 6 of text make 11.
  EXPECT_EQ(file.GetPosition(), 11u);  // no read-ahead: the file is where the archive is
  EXPECT_EQ(ar.GetBytesLeft(), 4u);
  char raw[8];
  // Only the float's 4 bytes remain, so a read of 8 returns 4.
  EXPECT_EQ(ar.Read(raw, sizeof raw), 4u);  // raw reads stop at the end without throwing
}
