// File paths in the settings: one inside the program folder is stored relative to it, one outside
// as it stands; a relative key is read from the program folder whatever the working folder, and
// an absolute one (an older settings file) as it stands, at a full start too.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "MainFrame.h"
#include "MediaManager.h"
#include "MediaSet.h"
#include "SceneBank.h"
#include "loop_script.h"
#include "media_fixture.h"
#include "program_windows.h"
#include "velmCommandIds.h"

namespace apptest {
namespace {

namespace fs = std::filesystem;

// A scratch folder that is not the program folder, made the working folder while it lives.
class ElsewhereFolder {
 public:
  ElsewhereFolder() : previous_(fs::current_path()) {
    char pattern[] = "/tmp/velmora_cwd_XXXXXX";
    root_ = mkdtemp(pattern);
    fs::current_path(root_);
  }
  ~ElsewhereFolder() {
    std::error_code ignored;
    fs::current_path(previous_, ignored);
    fs::remove_all(root_, ignored);
  }
  ElsewhereFolder(const ElsewhereFolder&) = delete;
  ElsewhereFolder& operator=(const ElsewhereFolder&) = delete;
  const fs::path& Root() const { return root_; }

 private:
  fs::path previous_;
  fs::path root_;
};

class SettingsPathTest : public AppObjectTest {
 protected:
  ElsewhereFolder elsewhere;
};

TEST_F(SettingsPathTest, StoredRelativeInsideTheFolderAndReadBackAsTheSameFile) {
  const std::string f = folder.Path();
  const std::string o = elsewhere.Root().string();
  // the program folder reached through a link
  const fs::path link = elsewhere.Root() / "program";
  fs::create_directory_symlink(folder.Root(), link);
  fs::create_directories(folder.Root() / "shows");
  const std::string name(100, 'd');
  const std::string deep = name + "/" + name + "/" + name;
  struct Case {
    std::string given, stored, read;
  };
  const Case cases[] = {
      {f + "/Sample.snf", "Sample.snf", f + "/Sample.snf"},
      {f + "/shows/live.snf", "shows/live.snf", f + "/shows/live.snf"},
      {f + "/shows/../Sample.snf", "Sample.snf", f + "/Sample.snf"},
      {f + "//shows/./live.snf", "shows/live.snf", f + "/shows/live.snf"},
      {link.string() + "/live.snf", "live.snf", f + "/live.snf"},
      {o + "/live.snf", o + "/live.snf", o + "/live.snf"},
      // a neighbour whose name begins with the folder's is outside it
      {f + "-old/live.snf", f + "-old/live.snf", f + "-old/live.snf"},
      {f + "/../live.snf", f + "/../live.snf", f + "/../live.snf"},
      // relative to the working folder, which is not the program folder: the file it names there
      {"live.snf", o + "/live.snf", o + "/live.snf"},
      // longer than the 255 characters other settings are read with, inside the folder and out
      {f + "/" + deep + "/live.snf", deep + "/live.snf", f + "/" + deep + "/live.snf"},
      {o + "/" + deep + "/live.snf", o + "/" + deep + "/live.snf", o + "/" + deep + "/live.snf"},
  };
  for (const Case& c : cases) {
    app->SetSettingPath("SCENE", "SCF_PATH", c.given.c_str());
    EXPECT_EQ(c.stored, folder.ReadIni("SCENE", "SCF_PATH")) << c.given;
    EXPECT_EQ(c.read, app->GetSettingPath("SCENE", "SCF_PATH").str()) << c.given;
  }
}

TEST_F(SettingsPathTest, ReadFromTheProgramFolderNotTheWorkingFolder) {
  const std::string f = folder.Path();
  const std::string o = elsewhere.Root().string();
  struct Case {
    std::string ini, read;
  };
  const Case cases[] = {
      {"Sample.snf", f + "/Sample.snf"},
      {"shows/live.snf", f + "/shows/live.snf"},
      {"../shared/live.snf", f + "/../shared/live.snf"},
      // written by an older program: absolute, inside the folder or not
      {f + "/Sample.snf", f + "/Sample.snf"},
      {o + "/live.snf", o + "/live.snf"},
      {"", ""},
  };
  for (const Case& c : cases) {
    win::WriteProfileString("MEDIA", "MCF_PATH", c.ini.c_str(), folder.Ini());
    EXPECT_EQ(c.read, app->GetSettingPath("MEDIA", "MCF_PATH").str()) << c.ini;
  }
}

// A media set file whose one entry tells which file was read.
bool StoreMediaSetOf(const fs::path& path, const char* entry) {
  MediaSet set;
  set.SetEntry(MediaManager::kTexture, 3, entry);
  return StoreMediaSet(set, path.string());
}

// Where the bank and the media set lie and how the settings name them.
struct StartCase {
  const char* name;
  bool outside;   // the files lie outside the program folder
  bool absolute;  // the settings name them by absolute paths
};

class SettingsPathStartTest : public AppTest, public ::testing::WithParamInterface<StartCase> {};

TEST_P(SettingsPathStartTest, OpensTheNamedFilesFromAnotherWorkingFolder) {
  const StartCase& c = GetParam();
  ElsewhereFolder elsewhere;
  ElsewhereFolder outside;
  fs::current_path(elsewhere.Root());
  fs::copy_file(fs::path(VELMORA_PROGRAM_DIR) / "System" / "flow.dll", folder.Root() / "System" / "flow.dll",
                fs::copy_options::overwrite_existing);
  const fs::path home = c.outside ? outside.Root() : folder.Root();
  fs::create_directories(home / "shows");
  const fs::path bank = home / "shows" / "Sample.snf";
  const fs::path media = home / "shows" / "show.mcf";
  const fs::path picture = home / "shows" / "Kept.bmp";
  fs::copy_file(fs::path(VELMORA_PROGRAM_DIR) / "Sample.snf", bank);
  WriteSolidBmp(picture, 0, 230, 0);
  ASSERT_TRUE(StoreMediaSetOf(media, picture.c_str()));
  // The same names under the working folder: a bank that is none and another media set.
  fs::create_directories(elsewhere.Root() / "shows");
  std::ofstream(elsewhere.Root() / "shows" / "Sample.snf", std::ios::binary) << "not a scene bank";
  ASSERT_TRUE(StoreMediaSetOf(elsewhere.Root() / "shows" / "show.mcf", "/elsewhere/decoy.bmp"));
  const auto key = [&](const fs::path& file) {
    return c.absolute ? file.string() : fs::relative(file, folder.Root()).string();
  };
  win::WriteProfileString("SCENE", "SCF_PATH", key(bank).c_str(), folder.Ini());
  win::WriteProfileString("MEDIA", "MCF_PATH", key(media).c_str(), folder.Ini());

  ui.messageAnswer = IDNO;
  std::string openedBank, entry;
  int scenes = 0;
  bool changed = true;
  LoopScript script({[&] {
                      if (OutputPictures() < 3) return false;
                      openedBank = TheMainFrame()->GetSceneBank()->GetPath().str();
                      for (int slot = 0; slot < 36; ++slot) scenes += TheMainFrame()->GetSceneBank()->IsUsed(slot);
                      MediaManager* manager = TheScreenView()->GetMediaManager();
                      entry = manager->GetMediaSet()->GetEntry(MediaManager::kTexture, 3).str();
                      changed = manager->IsModified();
                      return true;
                    }});
  CvelmApp app(folder.Path().c_str());
  EXPECT_EQ(0, app.InitInstance());
  EXPECT_TRUE(script.Finished());
  EXPECT_TRUE(ui.messages.empty()) << ui.messages.front().text;
  EXPECT_TRUE(fs::exists(openedBank) && fs::equivalent(bank, openedBank)) << openedBank;
  EXPECT_EQ(24, scenes);
  EXPECT_EQ(picture.string(), entry) << "another media set was read";
  EXPECT_FALSE(changed);
  app.ExitInstance();
  // The keys of the opened files name them still, inside the folder relative to it.
  const struct {
    const char* section;
    const char* key;
    fs::path file;
  } keys[] = {{"SCENE", "SCF_PATH", bank}, {"MEDIA", "MCF_PATH", media}};
  for (const auto& k : keys) {
    const std::string stored = folder.ReadIni(k.section, k.key);
    if (!c.outside) {
      EXPECT_EQ("shows/" + k.file.filename().string(), stored);
    }
    const fs::path named = !stored.empty() && stored.front() == '/' ? fs::path(stored) : folder.Root() / stored;
    EXPECT_TRUE(fs::exists(named) && fs::equivalent(k.file, named)) << k.key << "=" << stored;
  }
}

// Copies a started program folder as a VJ would: its files, with the built plug-ins and flow file.
void CopyProgramFolder(const ProgramFolder& from, const ProgramFolder& to) {
  for (const fs::directory_entry& entry : fs::directory_iterator(from.Root())) {
    const fs::path name = entry.path().filename();
    if (name == "Skin" || name == "System" || name == "DLLs") continue;
    fs::copy(entry.path(), to.Root() / name, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  }
  fs::copy_file(from.Root() / "System" / "flow.dll", to.Root() / "System" / "flow.dll",
                fs::copy_options::overwrite_existing);
}

TEST_F(AppTest, ACopiedProgramFolderStoresItsMediaSetInTheCopy) {
  fs::copy_file(fs::path(VELMORA_PROGRAM_DIR) / "System" / "flow.dll", folder.Root() / "System" / "flow.dll",
                fs::copy_options::overwrite_existing);
  const fs::path picture = folder.Root() / "Kept.bmp";
  WriteSolidBmp(picture, 0, 230, 0);
  ASSERT_TRUE(StoreMediaSetOf(folder.Root() / "show.mcf", picture.c_str()));
  // written by an older program: the absolute path of a file inside the folder
  win::WriteProfileString("MEDIA", "MCF_PATH", (folder.Root() / "show.mcf").c_str(), folder.Ini());
  ui.messageAnswer = IDNO;
  const auto start = [&](const ProgramFolder& where, const std::function<void()>& work) {
    LoopScript script({[&] {
                        if (OutputPictures() < 3) return false;
                        work();
                        return true;
                      }});
    CvelmApp app(where.Path().c_str());
    EXPECT_EQ(0, app.InitInstance());
    EXPECT_TRUE(script.Finished());
    app.ExitInstance();
  };
  start(folder, [] {});
  EXPECT_EQ("show.mcf", folder.ReadIni("MEDIA", "MCF_PATH"));
  const std::string original = ReadFileBytes((folder.Root() / "show.mcf").string());

  ProgramFolder copy;
  CopyProgramFolder(folder, copy);
  const fs::path added = copy.Root() / "Added.bmp";
  WriteSolidBmp(added, 230, 0, 0);
  bool changed = false;
  start(copy, [&] {
    MediaManager* manager = TheScreenView()->GetMediaManager();
    changed = manager->SetMediaEntry(MediaManager::kTexture, 4, added.c_str()) == MediaManager::EntryChange::kLoading;
    // the entry changes once its medium is in
    manager->WaitForLoads();
    TheMainFrame()->OnCommand(ID_MEDIA_SAVE);
  });
  EXPECT_TRUE(changed);
  EXPECT_TRUE(ui.messages.empty()) << ui.messages.front().text;
  EXPECT_EQ(original, ReadFileBytes((folder.Root() / "show.mcf").string())) << "stored into the original folder";
  CFile file;
  ASSERT_TRUE(file.Open((copy.Root() / "show.mcf").c_str(), CFile::modeRead));
  CArchive ar(&file, CArchive::load);
  MediaSet inCopy;
  ASSERT_TRUE(inCopy.Serialize(ar));
  EXPECT_EQ(added.string(), inCopy.GetEntry(MediaManager::kTexture, 4).str());
  EXPECT_EQ("show.mcf", copy.ReadIni("MEDIA", "MCF_PATH"));
}

INSTANTIATE_TEST_SUITE_P(Keys, SettingsPathStartTest,
                         ::testing::Values(StartCase{"RelativeInsideTheFolder", false, false},
                                           StartCase{"AbsoluteInsideTheFolder", false, true},
                                           StartCase{"AbsoluteOutsideTheFolder", true, true},
                                           StartCase{"RelativeOutsideTheFolder", true, false}),
                         [](const ::testing::TestParamInfo<StartCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace apptest
