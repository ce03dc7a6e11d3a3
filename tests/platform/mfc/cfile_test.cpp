/*
 * Tests the MFC-style file classes on disk and in memory. CFile::Open reports failure through its
 * return value and an optional CFileException, while the constructors and failed reads, writes and
 * seeks throw. CMemFile grows its buffer in multiples of its growth size, can work over a caller's
 * buffer, and stays usable after Close. CStdioFile in text mode writes LF as CRLF and reads CRLF
 * as LF; typeBinary leaves bytes as they are.
 */
#include "mfc/cfile.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "mfc/cmemfile.h"
#include "mfc/cstdiofile.h"
#include "mfc_test_util.h"

using namespace std::string_literals;

TEST(CFile, OpenFailuresAreReportedNotThrown) {
  ScratchDir dir;
  CFile file;
  CFileException error;
  EXPECT_FALSE(file.Open(dir.File("missing.bin").c_str(), CFile::modeRead, &error));
  EXPECT_EQ(error.m_cause, CFileException::fileNotFound);
  // Opening a folder fails with accessDenied, not fileNotFound.
  EXPECT_FALSE(file.Open(dir.Path().c_str(), CFile::modeRead, &error));  // a folder is no file
  EXPECT_EQ(error.m_cause, CFileException::accessDenied);
  EXPECT_FALSE(file.Open(dir.File("no/such/folder.bin").c_str(), CFile::modeCreate | CFile::modeWrite, &error));
  EXPECT_FALSE(file.Open("", CFile::modeRead));
  EXPECT_FALSE(file.IsOpen());
  EXPECT_THROW(CFile(dir.File("missing.bin").c_str(), CFile::modeRead), CFileException);
}

TEST(CFile, CreateTruncatesUnlessNoTruncate) {
  ScratchDir dir;
  const std::string path = dir.File("a.bin");
  WriteWhole(path, "0123456789");
  {
    CFile keep(path.c_str(), CFile::modeCreate | CFile::modeNoTruncate | CFile::modeReadWrite | CFile::shareDenyWrite);
    EXPECT_EQ(keep.GetLength(), 10u);
    EXPECT_EQ(keep.SeekToEnd(), 10u);
    keep.Write("ab", 2);
    // After SeekToEnd and the two-byte write the position is 12, so going back 4 lands on 8.
    EXPECT_EQ(keep.Seek(-4, CFile::current), 8u);
    char buf[4] = {};
    EXPECT_EQ(keep.Read(buf, 4), 4u);
    EXPECT_EQ(std::string(buf, 4), "89ab");
    EXPECT_EQ(keep.Read(buf, 4), 0u);
    EXPECT_EQ(keep.GetPosition(), 12u);
    // A seek before the start throws instead of clamping.
    EXPECT_THROW(keep.Seek(-1, CFile::begin), CFileException);
  }
  EXPECT_EQ(ReadWhole(path), "0123456789ab");
  {
    CFile fresh(path.c_str(), CFile::modeCreate | CFile::modeWrite);
    EXPECT_EQ(fresh.GetLength(), 0u);
    // GetFileName gives the name without its folder.
    EXPECT_EQ(fresh.GetFileName(), "a.bin");
  }
  CFile readOnly(path.c_str(), CFile::modeRead);
  EXPECT_THROW(readOnly.Write("x", 1), CFileException);  // a failed write is never silent
  readOnly.Close();
  // Even a zero-byte read throws once the file is closed.
  EXPECT_THROW(readOnly.Read(nullptr, 0), CFileException);
}

namespace {

// Shows the allocation MFC keeps protected.
class GrowthProbe : public CMemFile {
 public:
  using CMemFile::CMemFile;
  // Exposes the protected allocated size so that growth can be checked.
  std::size_t BufferSize() const { return m_nBufferSize; }
};

}  // namespace

TEST(CMemFile, GrowsInStepsOfTheGrowth) {
  GrowthProbe file;
  file.Write("x", 1);
  // The default growth is 1024: one byte allocates 1024, and 1025 bytes need 2048.
  EXPECT_EQ(file.BufferSize(), 1024u);
  const std::string block(1024, 'y');
  file.Write(block.data(), 1024);
  EXPECT_EQ(file.BufferSize(), 2048u);
  EXPECT_EQ(file.GetLength(), 1025u);
  EXPECT_EQ(Bytes(file), "x" + block);

  GrowthProbe small(100);
  small.Write(block.data(), 250);
  // With growth 100, 250 bytes round up to 300.
  EXPECT_EQ(small.BufferSize(), 300u);
}

TEST(CMemFile, SeekingAndLength) {
  CMemFile file;
  file.Write("abc", 3);
  EXPECT_EQ(file.Seek(2, CFile::end), 5u);  // past the end is allowed
  file.Write("z", 1);
  EXPECT_EQ(Bytes(file), "abc\0\0z"s);  // the gap reads as zeros
  // From position 6, going back 7 would reach -1.
  EXPECT_THROW(file.Seek(-7, CFile::current), CFileException);
  file.SetLength(2);
  // Shrinking below the position pulls the position back to the new end.
  EXPECT_EQ(file.GetPosition(), 2u);
  file.SetLength(4);
  // Growing again fills the new bytes with zeros.
  EXPECT_EQ(Bytes(file), "ab\0\0"s);
  file.SeekToBegin();
  char buf[8];
  EXPECT_EQ(file.Read(buf, sizeof buf), 4u);
  file.Close();
  EXPECT_EQ(file.GetLength(), 0u);
  file.Write("again", 5);  // still usable after Close
  EXPECT_EQ(Bytes(file), "again");
}

TEST(CMemFile, AttachedBuffers) {
  BYTE fixed[4] = {'w', 'x', 'y', 'z'};
  {
    // The caller's bytes are the file's content, and writes go straight into the caller's array.
    CMemFile file(fixed, sizeof fixed);  // growth 0: the buffer is the whole file
    EXPECT_EQ(file.GetLength(), 4u);
    file.Seek(2, CFile::begin);
    file.Write("YZ", 2);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(fixed), 4), "wxYZ");
    try {
      file.Write("!", 1);
      ADD_FAILURE() << "a fixed buffer grew";
    } catch (const CFileException& e) {
      // A write past a buffer that cannot grow throws diskFull.
      EXPECT_EQ(e.m_cause, CFileException::diskFull);
    }
    EXPECT_EQ(file.Detach(), fixed);
    // Detach returns the caller's pointer and leaves the file empty.
    EXPECT_EQ(file.GetLength(), 0u);
  }

  BYTE room[2] = {0, 0};
  CMemFile file;
  file.Attach(room, sizeof room, 16);  // growable: starts empty, the buffer is room
  file.Write("ab", 2);
  EXPECT_EQ(room[0], 'a');
  file.Write("cd", 2);  // moves to memory of its own; the caller's buffer is not reallocated
  EXPECT_EQ(Bytes(file), "abcd");
  BYTE* own = file.Detach();
  ASSERT_NE(own, room);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(own), 4), "abcd");
  // The detached memory is the file's own, released with std::free.
  std::free(own);
}

TEST(CStdioFile, TextModeWritesCrLfAndReadsLines) {
  ScratchDir dir;
  const std::string path = dir.File("velmora.log");
  for (const char* line : {"first\n", "-------[detail]\n"}) {
    // as the log appends: open or create, keep, seek to the end, write, close
    CStdioFile log;
    ASSERT_TRUE(log.Open(path.c_str(), CFile::modeCreate | CFile::modeNoTruncate | CFile::modeWrite |
                                           CFile::shareDenyWrite));
    log.SeekToEnd();
    log.WriteString(line);
    log.Close();
  }
  // Each appended "\n" reached the disk as "\r\n".
  EXPECT_EQ(ReadWhole(path), "first\r\n-------[detail]\r\n");

  WriteWhole(path, "a\r\nb\rc\nlast");
  CStdioFile in(path.c_str(), CFile::modeRead);
  CString line;
  ASSERT_TRUE(in.ReadString(line));
  EXPECT_EQ(line, "a");
  // "a\r\n" is three bytes, and GetPosition counts only what ReadString consumed.
  EXPECT_EQ(in.GetPosition(), 3u);  // read-ahead is not counted
  ASSERT_TRUE(in.ReadString(line));
  EXPECT_EQ(line, "b\rc");  // a lone CR is text
  ASSERT_TRUE(in.ReadString(line));
  EXPECT_EQ(line, "last");
  EXPECT_FALSE(in.ReadString(line));

  in.SeekToBegin();
  char buf[16];
  EXPECT_EQ(in.Read(buf, sizeof buf), 10u);
  // The 11 file bytes read as 10, since the one CRLF becomes LF.
  EXPECT_EQ(std::string(buf, 10), "a\nb\rc\nlast");
}

TEST(CStdioFile, BinaryModeLeavesBytesAlone) {
  ScratchDir dir;
  const std::string path = dir.File("raw.txt");
  {
    CStdioFile out(path.c_str(), CFile::modeCreate | CFile::modeWrite | CFile::typeBinary);
    out.WriteString("x\ny\r\n");
  }
  EXPECT_EQ(ReadWhole(path), "x\ny\r\n");
  CStdioFile in(path.c_str(), CFile::modeRead | CFile::typeBinary);
  CString line;
  in.ReadString(line);
  in.ReadString(line);
  // Binary mode keeps the CR of the CRLF in the line.
  EXPECT_EQ(line, "y\r");
}

TEST(CStdioFile, WritingAfterReadingLandsWhereReadingStopped) {
  ScratchDir dir;
  const std::string path = dir.File("mixed.txt");
  WriteWhole(path, "one\r\ntwo\r\n");
  CStdioFile file(path.c_str(), CFile::modeReadWrite);
  CString line;
  file.ReadString(line);
  // The write starts at byte 5, right after the first line, and its LF is stored as CRLF,
  // overwriting the second line byte for byte.
  file.WriteString("TWO\n");
  file.Close();
  EXPECT_EQ(ReadWhole(path), "one\r\nTWO\r\n");
}
