// The media set file: stored and loaded whole, refused when its signature is wrong or it ends
// early; and, with the program running, a refused load leaving rendering stopped until a good
// one loads.
#include <filesystem>
#include <fstream>

#include "MediaSet.h"
#include "app_fixture.h"
#include "loop_script.h"
#include "mfc/cfile.h"

namespace apptest {
namespace {

namespace fs = std::filesystem;

bool Store(MediaSet& set, const std::string& path) {
  CFile file;
  if (!file.Open(path.c_str(), CFile::modeCreate | CFile::modeWrite)) return false;
  CArchive ar(&file, CArchive::store);
  const bool ok = set.Serialize(ar);
  ar.Close();
  return ok;
}

bool Load(MediaSet& set, const std::string& path) {
  CFile file;
  if (!file.Open(path.c_str(), CFile::modeRead)) return false;
  CArchive ar(&file, CArchive::load);
  return set.Serialize(ar);
}

void Truncate(const std::string& from, const std::string& to, std::uintmax_t size) {
  fs::copy_file(from, to, fs::copy_options::overwrite_existing);
  fs::resize_file(to, size);
}

using MediaSetTest = AppTest;

TEST_F(MediaSetTest, RoundTripsEveryEntryAndRefusesBrokenFiles) {
  MediaSet stored;
  stored.SetEntry(0, 0, "/media/Movie/a.avi");
  stored.SetEntry(4, 23, "NOWTIMETEXTURE");
  stored.SetEntry(7, 24, "/media/Picture/写真.bmp");
  stored.SetEntry(2, 3, std::string(300, 'x').c_str());
  EXPECT_TRUE(stored.IsChanged());
  const std::string good = folder.Path() + "/good.mcf";
  ASSERT_TRUE(Store(stored, good));
  EXPECT_FALSE(stored.IsChanged()) << "storing clears the changed flag";
  {
    std::ifstream in(good, std::ios::binary);
    std::string head(36, '\0');
    in.read(head.data(), 36);
    EXPECT_EQ(MediaSet::kSignature, head);
  }

  MediaSet loaded;
  ASSERT_TRUE(Load(loaded, good));
  for (int c = 0; c < MediaSet::kCategories; ++c)
    for (int s = 0; s < MediaSet::kSlots; ++s) EXPECT_EQ(stored.GetEntry(c, s).str(), loaded.GetEntry(c, s).str());

  const std::string broken = folder.Path() + "/broken.mcf";
  for (std::uintmax_t size : {std::uintmax_t{0}, std::uintmax_t{20}, std::uintmax_t{36}, fs::file_size(good) - 1}) {
    Truncate(good, broken, size);
    MediaSet set;
    set.SetEntry(1, 1, "kept");
    EXPECT_FALSE(Load(set, broken)) << "size " << size;
    EXPECT_EQ("kept", set.GetEntry(1, 1).str()) << "a refused load changes nothing";
  }
  fs::copy_file(good, broken, fs::copy_options::overwrite_existing);
  {
    std::fstream patch(broken, std::ios::in | std::ios::out | std::ios::binary);
    patch.seekp(0);
    patch.put('X');
  }
  MediaSet wrongSignature;
  EXPECT_FALSE(Load(wrongSignature, broken));
}

TEST_F(MediaSetTest, RefusedLoadsLeaveRenderingStoppedUntilAGoodOneLoads) {
  const std::string good = folder.Path() + "/saved.mcf";
  const std::string shortFile = folder.Path() + "/short.mcf";
  HRESULT saved = E_FAIL, loadedGood = E_FAIL, loadedShort = S_OK, loadedMissing = S_OK, loadedAgain = E_FAIL;
  int picturesWhileStopped = -1;
  int mark = 0;
  LoopScript script(
      {
          [&] { return OutputPictures() >= 3; },
          [&] {
            saved = g_pScreenView->SaveMediaSet(good.c_str());
            loadedGood = g_pScreenView->LoadMediaSet(good.c_str());
            mark = OutputPictures();
            return true;
          },
          [&] { return OutputPictures() >= mark + 3; },
          [&] {
            Truncate(good, shortFile, 100);
            loadedShort = g_pScreenView->LoadMediaSet(shortFile.c_str());
            loadedMissing = g_pScreenView->LoadMediaSet((folder.Path() + "/none.mcf").c_str());
            mark = OutputPictures();
            return true;
          },
          WaitFor(std::chrono::milliseconds(400)),
          [&] {
            picturesWhileStopped = OutputPictures() - mark;
            loadedAgain = g_pScreenView->LoadMediaSet(good.c_str());
            mark = OutputPictures();
            return true;
          },
          [&] { return OutputPictures() >= mark + 3; },
      },
      std::chrono::seconds(60));
  CvelmApp app(folder.Path().c_str());
  app.InitInstance();
  EXPECT_TRUE(script.Finished()) << "steps done: " << script.StepsDone();
  EXPECT_EQ(S_OK, saved);
  EXPECT_EQ(fs::file_size(good), 36u + MediaSet::kEntries) << "200 empty strings after the signature";
  EXPECT_EQ(S_OK, loadedGood);
  EXPECT_EQ(E_FAIL, loadedShort);
  EXPECT_EQ(E_FAIL, loadedMissing);
  EXPECT_LE(picturesWhileStopped, 1);
  EXPECT_EQ(S_OK, loadedAgain);
  EXPECT_TRUE(ui.messages.empty());
  app.ExitInstance();
}

}  // namespace
}  // namespace apptest
