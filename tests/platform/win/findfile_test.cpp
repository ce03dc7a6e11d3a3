/*
 * Checks the folder listing that matches file names against Windows-style wildcard patterns. Only
 * regular files and links to them are listed, and names match without regard to case. Several
 * patterns joined by '|' still list each file once. Results are sorted by the unsigned bytes of
 * the full path, and each carries its folder-joined path.
 */
#include "win/findfile.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "temp_folder.h"

namespace {

// Keeps only the names, in result order, so whole listings compare as vectors.
std::vector<std::string> Names(const std::vector<win::FoundFile>& files) {
  std::vector<std::string> names;
  for (const auto& f : files) names.push_back(f.name);
  return names;
}

TEST(FindFiles, FilesOnlyWithoutCaseInByteOrderOfTheFullPath) {
  TempFolder temp;
  for (const char* name : {"b.wav", "A.WAV", "c.Wav", "B.wav", "あ.wav", "x.txt", "wav", "a.wav.txt"})
    temp.Write(name, "x");
  std::filesystem::create_directory(temp / "folder.wav");
  std::filesystem::create_symlink(temp / "b.wav", temp / "link.wav");
  std::filesystem::create_symlink(temp / "gone", temp / "broken.wav");

  // The folder.wav directory and the dangling broken.wav link are left out, and link.wav, which
  // points to a regular file, is kept. The names "wav" and "a.wav.txt" fail the pattern.
  const auto files = win::FindFiles(temp.Path(), "*.wav");
  // unsigned bytes: upper case before lower, the UTF-8 name last
  EXPECT_EQ(Names(files),
            (std::vector<std::string>{"A.WAV", "B.wav", "b.wav", "c.Wav", "link.wav", "あ.wav"}));
  EXPECT_EQ(files.front().path, temp / "A.WAV");
  // A trailing slash on the folder does not end up doubled in the result paths.
  EXPECT_EQ(win::FindFiles(temp.Path() + "/", "*.wav").front().path, temp / "A.WAV");
}

TEST(FindFiles, SeveralPatternsListEachFileOnce) {
  TempFolder temp;
  for (const char* name : {"t.bmp", "u.TGA", "v.dds", "w.jpg", "x.png", "BUMP_y.dds"}) temp.Write(name, "x");
  EXPECT_EQ(Names(win::FindFiles(temp.Path(), "*.bmp|*.tga|*.dds|*.jpg")),
            (std::vector<std::string>{"BUMP_y.dds", "t.bmp", "u.TGA", "v.dds", "w.jpg"}));
  // The empty pattern after the last '|' adds nothing. *.DDS repeats *.dds without case, so each
  // .dds file appears once.
  EXPECT_EQ(Names(win::FindFiles(temp.Path(), "*.dds|*.DDS|")),
            (std::vector<std::string>{"BUMP_y.dds", "v.dds"}));
}

TEST(FindFiles, MissingFolderOrNoPatternGivesNothing) {
  TempFolder temp;
  temp.Write("a.avi", "x");
  // A folder that does not exist gives an empty list rather than an error.
  EXPECT_TRUE(win::FindFiles(temp / "Movie", "*.avi").empty());
  EXPECT_TRUE(win::FindFiles(temp.Path(), "").empty());
}

TEST(FindFiles, WildcardsMatchLikeWindows) {
  struct Case {
    const char* pattern;
    const char* name;
    bool match;
  };
  // A '*' may match nothing, as ".wav" and "*" against "" show. A '?' matches the whole multibyte
  // character in "あ.bmp", not a single byte.
  const Case cases[] = {
      {"*.wav", "a.wav", true},     {"*.wav", "A.WAV", true},   {"*.wav", "a.wav.txt", false},
      {"*.wav", ".wav", true},      {"*.*", "noext", true},     {"*", "", true},
      {"a?c", "abc", true},         {"a?c", "ac", false},       {"?.bmp", "あ.bmp", true},
      {"*a*b", "xaxab", true},      {"*a*b", "xaxa", false},    {"a*", "b", false},
      {"take*.tcf", "TAKE01.TCF", true},
  };
  for (const auto& c : cases) EXPECT_EQ(win::MatchWildcard(c.pattern, c.name), c.match) << c.pattern << " " << c.name;
}

}  // namespace
