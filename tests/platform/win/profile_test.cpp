/*
 * Checks the INI-file profile emulation against Windows behaviour. Reads cover strings and
 * integers with trimming, quote removal, case-free names and defaults. Long values are cut to the
 * caller's buffer without splitting characters. Writes create, replace or delete keys and sections
 * while keeping line endings, other text, file mode and links. Text that would break the file is
 * refused, and a failed write leaves the old file as it was.
 */
#include "win/profile.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <string>

#include "temp_folder.h"

namespace {

// A CRLF file with a spaced section name, a duplicate key, quotes and malformed numbers, one line
// per case the read tests check.
const char kSettings[] =
    "\xEF\xBB\xBF"  // saved by an editor that writes a byte-order mark
    "; settings\r\n"
    "[SYSTEM]\r\n"
    "LOG = TRC \r\n"
    "\r\n"
    "[ DirectX ]\r\n"
    "Mipmap=1\r\n"
    "OffscreenSize=12abc\r\n"
    "Negative=-5\r\n"
    "Plus=+7\r\n"
    "Empty=\r\n"
    "Words=abc\r\n"
    "Quoted=\" spaced value \"\r\n"
    "Single='x'\r\n"
    "Unmatched=\"abc\r\n"
    "Adapter=first\r\n"
    "Adapter=second\r\n"
    "[MEDIA]\r\n"
    "MCF_PATH=/home/vj/Sample.mcf\r\n";

struct StringCase {
  const char* section;
  const char* key;
  const char* def;
  const char* expected;
};

struct IntCase {
  const char* section;
  const char* key;
  int def;
  int expected;
};

class Profile : public ::testing::Test {
 protected:
  // Fills the buffer with 'Z' first, so a missing terminator makes strlen disagree with the
  // returned count. The size is passed separately to test cutting, and 1024 exceeds every size
  // used.
  std::string Get(const char* section, const char* key, const char* def, DWORD size = 256) {
    char buf[1024];
    std::memset(buf, 'Z', sizeof buf);
    const DWORD n = GetPrivateProfileStringA(section, key, def, buf, size, file.c_str());
    EXPECT_EQ(n, std::strlen(buf));
    return buf;
  }

  TempFolder temp;
  // The path is fixed per test, and the file exists only once a test writes it.
  std::string file = temp / "velmora.ini";
};

TEST_F(Profile, ReadsStringsAsWindowsDoes) {
  temp.Write("velmora.ini", kSettings);
  const StringCase cases[] = {
      {"SYSTEM", "LOG", "MSG", "TRC"},              // trimmed
      {"system", "log", "MSG", "TRC"},              // names without case
      {"DirectX", "Mipmap", "", "1"},               // blanks inside the brackets
      {"DirectX", "Quoted", "", " spaced value "},  // quotes removed, inside kept
      {"DirectX", "Single", "", "x"},
      {"DirectX", "Unmatched", "", "\"abc"},
      {"DirectX", "Empty", "def", ""},              // present but empty is not the default
      {"DirectX", "Adapter", "", "first"},          // the first of two
      {"DirectX", "Missing", "none", "none"},
      {"DirectX", "Missing", "pad  ", "pad"},       // default's trailing blanks go
      {"DirectX", "Missing", nullptr, ""},
      {"Nowhere", "LOG", "MSG", "MSG"},
      {"MEDIA", "MCF_PATH", "", "/home/vj/Sample.mcf"},
      {"MEDIA", "LOG", "d", "d"},                   // keys of one section only
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Get(c.section, c.key, c.def), c.expected) << c.section << "/" << c.key;
  }
  // The std::string form gives the same trimmed value as the buffer call.
  EXPECT_EQ(win::ReadProfileString("SYSTEM", "LOG", "MSG", file), "TRC");
}

TEST_F(Profile, ReadsIntegersAsWindowsDoes) {
  temp.Write("velmora.ini", kSettings);
  const IntCase cases[] = {
      {"DirectX", "Mipmap", 9, 1},
      {"DirectX", "OffscreenSize", 9, 12},  // leading digits only
      {"DirectX", "Negative", 9, -5},
      {"DirectX", "Plus", 9, 7},
      {"DirectX", "Empty", 9, 0},           // the key exists: 0, not the default
      {"DirectX", "Words", 9, 0},
      {"DirectX", "Missing", 50, 50},
      {"Nowhere", "Mipmap", -1, -1},
  };
  for (const auto& c : cases) {
    // GetPrivateProfileIntA returns an unsigned value, so the cast to int is needed to compare
    // results like −5 and −1.
    EXPECT_EQ(static_cast<int>(GetPrivateProfileIntA(c.section, c.key, c.def, file.c_str())), c.expected)
        << c.key;
    EXPECT_EQ(win::ReadProfileInt(c.section, c.key, c.def, file), c.expected) << c.key;
  }
}

TEST_F(Profile, MissingFileGivesDefaults) {
  EXPECT_EQ(Get("Device", "VideoCapture", "none"), "none");
  EXPECT_EQ(win::ReadProfileInt("Device", "SoundLevel", 50, file), 50);
  EXPECT_FALSE(std::filesystem::exists(file));  // reading creates nothing
}

TEST_F(Profile, LongValuesAreCutToTheBufferWithoutSplittingCharacters) {
  const std::string ascii(300, 'a');
  std::string kanji;
  for (int i = 0; i < 100; ++i) kanji += "輝";  // 3 bytes in UTF-8, 2 in CP932
  temp.Write("velmora.ini", "[S]\nascii=" + ascii + "\nkanji=" + kanji + "\n");

  // The default size of 256 holds 255 bytes plus the terminator.
  EXPECT_EQ(Get("S", "ascii", ""), ascii.substr(0, 255));
  // A size of 4 leaves room for 3 characters.
  EXPECT_EQ(Get("S", "ascii", "", 4), "aaa");
  EXPECT_EQ(Get("S", "kanji", ""), kanji.substr(0, 85 * 3));  // 255 bytes hold 85 whole ones
  EXPECT_EQ(Get("S", "kanji", "", 3), "");                     // no room for one
  EXPECT_EQ(Get("Missing", "k", "abcdef", 4), "abc");          // defaults are cut too

  EXPECT_EQ(win::ReadProfileString("S", "ascii", "", file), ascii.substr(0, 255));
  // the string form counts the 255 bytes in CP932, as the program's limits do
  EXPECT_EQ(win::ReadProfileString("S", "kanji", "", file), kanji.substr(0, 127 * 3));
  // A size of 4 leaves room for one two-byte character but not a second.
  EXPECT_EQ(win::ReadProfileString("S", "kanji", "", file, 4), "輝");
}

TEST_F(Profile, WriteCreatesFileAndSectionAndASecondReaderSeesItAtOnce) {
  ASSERT_TRUE(WritePrivateProfileStringA("DirectX", "OffscreenSize", "0", file.c_str()));
  // A new file gets CRLF line ends and the section and key as spelled by the caller.
  EXPECT_EQ(TempFolder::Read(file), "[DirectX]\r\nOffscreenSize=0\r\n");
  EXPECT_EQ(win::ReadProfileInt("DirectX", "OffscreenSize", 9, file), 0);

  ASSERT_TRUE(win::WriteProfileString("MEDIA", "MCF_PATH", "/opt/velmora/Sample.mcf", file));
  ASSERT_TRUE(win::WriteProfileString("DirectX", "Adapter", "Mesa ソフトウェア", file));
  // The new key goes to the end of the existing section, and the new section is added at the end
  // of the file.
  EXPECT_EQ(TempFolder::Read(file),
            "[DirectX]\r\nOffscreenSize=0\r\nAdapter=Mesa ソフトウェア\r\n"
            "[MEDIA]\r\nMCF_PATH=/opt/velmora/Sample.mcf\r\n");
  // The value is found without case on either name.
  EXPECT_EQ(win::ReadProfileString("directx", "adapter", "", file), "Mesa ソフトウェア");
}

TEST_F(Profile, WriteReplacesInPlaceAndKeepsTheRestOfTheFile) {
  temp.Write("velmora.ini",
             "# hand notes\n"
             "[DirectX]\n"
             "Mipmap = 1\n"
             "offscreensize=1\n"
             "\n"
             "[WARNING]\n"
             "TAKE_LOAD=No\n");
  // The section and key match without case, and the line is rewritten with the caller's spelling
  // and no spaces.
  ASSERT_TRUE(WritePrivateProfileStringA("DIRECTX", "OffscreenSize", "2", file.c_str()));
  ASSERT_TRUE(WritePrivateProfileStringA("DirectX", "Adapter", "A", file.c_str()));
  // The key is added after the last entry of the file's last section.
  ASSERT_TRUE(WritePrivateProfileStringA("WARNING", "LOAD_MEDIA", "No", file.c_str()));
  // LF files stay LF; a new key goes after the section's last entry, before the blank line
  EXPECT_EQ(TempFolder::Read(file),
            "# hand notes\n"
            "[DirectX]\n"
            "Mipmap = 1\n"
            "OffscreenSize=2\n"
            "Adapter=A\n"
            "\n"
            "[WARNING]\n"
            "TAKE_LOAD=No\n"
            "LOAD_MEDIA=No\n");
}

TEST_F(Profile, NullValueDeletesKeyAndNullKeyDeletesSection) {
  temp.Write("velmora.ini",
             "\xEF\xBB\xBF[A]\r\nx=1\r\ny=2\r\nX=3\r\n[B]\r\nz=1\r\n[C]\r\nw=1\r\n");
  ASSERT_TRUE(WritePrivateProfileStringA("a", "x", nullptr, file.c_str()));
  // The key matched both x and X, so no copy is left.
  EXPECT_EQ(Get("A", "x", "gone"), "gone");  // both copies went
  ASSERT_TRUE(WritePrivateProfileStringA("b", nullptr, nullptr, file.c_str()));
  EXPECT_EQ(Get("B", "z", "gone"), "gone");
  // Both deletions kept the leading bytes, the CRLF line ends and the other sections.
  EXPECT_EQ(TempFolder::Read(file), "\xEF\xBB\xBF[A]\r\ny=2\r\n[C]\r\nw=1\r\n");

  // deleting what is not there succeeds and creates nothing
  const std::string other = temp / "other.ini";
  EXPECT_TRUE(WritePrivateProfileStringA("A", "x", nullptr, other.c_str()));
  EXPECT_TRUE(WritePrivateProfileStringA("A", nullptr, nullptr, other.c_str()));
  EXPECT_FALSE(std::filesystem::exists(other));
}

TEST_F(Profile, TextThatWouldBreakTheFileIsRefused) {
  temp.Write("velmora.ini", "[MEDIA]\nMCF_PATH=a\n");
  const std::string before = TempFolder::Read(file);
  // a path with a line break would otherwise plant a key or section of its own
  EXPECT_FALSE(WritePrivateProfileStringA("MEDIA", "MCF_PATH", "x\n[SYSTEM]\nLOG=TRC", file.c_str()));
  EXPECT_FALSE(WritePrivateProfileStringA("MEDIA", "MCF_PATH", "x\rLOG=TRC", file.c_str()));
  // A key holding '=' or brackets is refused, as are a section holding ']', a null section and a
  // file in a missing folder.
  EXPECT_FALSE(WritePrivateProfileStringA("MEDIA", "A=B", "1", file.c_str()));
  EXPECT_FALSE(WritePrivateProfileStringA("MEDIA", "[X]", "1", file.c_str()));
  EXPECT_FALSE(WritePrivateProfileStringA("ME]DIA", "A", "1", file.c_str()));
  EXPECT_FALSE(WritePrivateProfileStringA(nullptr, "A", "1", file.c_str()));
  EXPECT_FALSE(WritePrivateProfileStringA("MEDIA", "A", "1", (temp / "no/such/folder.ini").c_str()));
  EXPECT_EQ(TempFolder::Read(file), before);
}

TEST_F(Profile, WriteKeepsModeAndLinks) {
  temp.Write("real.ini", "[S]\nk=1\n");
  ::chmod((temp / "real.ini").c_str(), 0600);
  std::filesystem::create_symlink(temp / "real.ini", file);
  // The write goes through the link to the real file.
  ASSERT_TRUE(WritePrivateProfileStringA("S", "k", "2", file.c_str()));
  EXPECT_TRUE(std::filesystem::is_symlink(file));
  EXPECT_EQ(TempFolder::Read(temp / "real.ini"), "[S]\nk=2\n");
  struct stat st{};
  ASSERT_EQ(::stat((temp / "real.ini").c_str(), &st), 0);
  // Mode 0600 is kept, so the target is not replaced by a file with default permissions.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(Profile, WriteFailingHalfwayLeavesTheOldFileWhole) {
  temp.Write("velmora.ini", "[MEDIA]\nMCF_PATH=a\n");
  const std::string before = TempFolder::Read(file);
  // in a forked child: a file-size limit makes the write stop part of the way through
  GTEST_FLAG_SET(death_test_style, "fast");
  const auto writeTooMuch = [&] {
    // With SIGXFSZ ignored, a write past the limit fails with an error instead of killing the
    // child.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{};
    // The 4096-byte limit is far below the 20000-byte value, so the write must stop part of the
    // way.
    limit.rlim_cur = limit.rlim_max = 4096;
    ::setrlimit(RLIMIT_FSIZE, &limit);
    const std::string value(20000, 'x');
    const BOOL ok = WritePrivateProfileStringA("MEDIA", "MCF_PATH", value.c_str(), file.c_str());
    // The child exits 0 only if the write reported failure and the file still reads as before.
    std::_Exit(!ok && TempFolder::Read(file) == before ? 0 : 1);
  };
  EXPECT_EXIT(writeTooMuch(), ::testing::ExitedWithCode(0), "");
  EXPECT_EQ(TempFolder::Read(file), before);
  int entries = 0;
  for (const auto& e : std::filesystem::directory_iterator(temp.Path())) entries += e.exists() ? 1 : 0;
  // velmora.ini must be the only entry left in the folder.
  EXPECT_EQ(entries, 1);  // no temporary file left behind
}

}  // namespace
