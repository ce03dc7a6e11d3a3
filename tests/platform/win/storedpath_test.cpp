/*
 * Tests how Windows paths stored in saved files become paths on this system and are then found on
 * disk. MapStoredPath turns backslashes into slashes and drops a drive letter. It also renames a
 * .dll of any case to .so, except flow.dll. FindPathNoCase matches each part of a path without
 * regard to case. LocateStoredFile puts the two together against the program folder.
 */
#include "win/storedpath.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "temp_folder.h"
#include "win/text.h"

namespace {

TEST(StoredPath, MapsWindowsPathsToPathsHere) {
  struct Case {
    const char* stored;
    const char* mapped;
  };
  const Case cases[] = {
      {"C:\\Velmora\\Movie\\a.avi", "/Velmora/Movie/a.avi"},
      {"d:\\x.swf", "/x.swf"},
      {"..\\Texture\\a.bmp", "../Texture/a.bmp"},
      {"Texture\\A.BMP", "Texture/A.BMP"},
      {"DLLs\\SoftBlur_Mixer.dll", "DLLs/SoftBlur_Mixer.so"},
      {"C:\\Velmora\\dlls\\X.DLL", "/Velmora/dlls/X.so"},
      {"System\\flow.dll", "System/flow.dll"},  // the flow file keeps its name
      {"flow.dll", "flow.dll"},
      {"/home/vj/映像/a.avi", "/home/vj/映像/a.avi"},
      {"", ""},
  };
  // The stored path is streamed with each failure, so a failing case shows which entry broke.
  for (const auto& c : cases) EXPECT_EQ(win::MapStoredPath(c.stored), c.mapped) << c.stored;
  EXPECT_TRUE(win::HasDriveLetter("C:\\x"));
  EXPECT_FALSE(win::HasDriveLetter("/C:/x"));
}

TEST(StoredPath, OpensByTheRealNameWhenOnlyCaseDiffers) {
  TempFolder temp;
  const std::string real = temp.Write("Texture/a.bmp", "x");
  EXPECT_EQ(win::FindPathNoCase(temp / "TEXTURE/A.BMP"), real);
  EXPECT_EQ(win::FindPathNoCase(temp / "Texture/a.bmp"), real);
  // A ".." step is kept as written while the parts around it take their real case, so
  // TEXTURE/A.bmp after it becomes Texture/a.bmp.
  EXPECT_EQ(win::FindPathNoCase(temp / "Texture/../TEXTURE/A.bmp"), temp / "Texture/../Texture/a.bmp");
  EXPECT_FALSE(win::FindPathNoCase(temp / "Texture/b.bmp"));
  EXPECT_FALSE(win::FindPathNoCase(temp / "A.BMP/Texture"));
  // the whole path upper-cased, as the media scan stores texture paths
  EXPECT_EQ(win::FindPathNoCase(win::UpperAscii(real)), real);
}

TEST(StoredPath, ExactNameWinsOverOthersOfOtherCase) {
  TempFolder temp;
  temp.Write("A.bmp", "upper");
  temp.Write("a.bmp", "lower");
  // With both A.bmp and a.bmp present, an exact byte match is taken first; only a name with no
  // exact match falls back to a case-blind choice.
  EXPECT_EQ(win::FindPathNoCase(temp / "a.bmp"), temp / "a.bmp");
  EXPECT_EQ(win::FindPathNoCase(temp / "A.bmp"), temp / "A.bmp");
  EXPECT_EQ(win::FindPathNoCase(temp / "A.BMP"), temp / "A.bmp");  // byte-wise first of the two
}

TEST(StoredPath, LocatesStoredFilesFromTheProgramFolder) {
  TempFolder program;
  const std::string movie = program.Write("Movie/a.avi", "x");
  const std::string texture = program.Write("Texture/Stone.bmp", "x");

  EXPECT_EQ(win::LocateStoredFile("Texture\\STONE.BMP", program.Path()), texture);
  // C:\Velmora\Movie\a.avi is found as program/Movie/a.avi, so the stored folders are matched from
  // the end under the program folder, and a drive-letter path alone opens that search.
  EXPECT_EQ(win::LocateStoredFile("C:\\Velmora\\Movie\\a.avi", program.Path()), movie);
  // A trailing slash on the program folder gives the same result.
  EXPECT_EQ(win::LocateStoredFile("C:\\Velmora\\MOVIE\\A.AVI", program.Path() + "/"), movie);
  EXPECT_EQ(win::LocateStoredFile(movie, "/nowhere"), movie);  // a path here is used as it is
  EXPECT_FALSE(win::LocateStoredFile("C:\\Velmora\\Movie\\b.avi", program.Path()));
  EXPECT_FALSE(win::LocateStoredFile("C:\\a.avi", program.Path()));  // a bare name is too loose
  EXPECT_FALSE(win::LocateStoredFile("/elsewhere/Movie/a.avi", program.Path()));  // no drive: no guess
  EXPECT_FALSE(win::LocateStoredFile("", program.Path()));
}

}  // namespace
