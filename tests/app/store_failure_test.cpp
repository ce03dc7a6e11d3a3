// Storing the scene file, the take file and the media set file while the program runs: a store
// that fails at any step (the file cannot be made, a write fails, the disk is full, the flush or
// the rename fails) leaves the file that was there byte for byte and in place, leaves no new file
// beside it, says so with the file's message, and logs the path with the system's reason.
#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include "MainFrame.h"
#include "MediaManager.h"
#include "SceneBank.h"
#include "TakeData.h"
#include "app_fixture.h"
#include "loop_script.h"
#include "velmCommandIds.h"
#include "velmFileReport.h"
#include "win/storefile.h"
#include "program_windows.h"

namespace apptest {
namespace {

namespace fs = std::filesystem;

ino_t Inode(const std::string& path) {
  struct stat st{};
  return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

// Files the folder holds beside name: a failed store must leave none.
int Leftovers(const std::string& folder, const std::string& name) {
  int n = 0;
  for (const auto& entry : fs::directory_iterator(folder))
    if (entry.path().filename().string().rfind(name + ".", 0) == 0) ++n;
  return n;
}

struct Failure {
  win::StoreStep step;
  int error;
};
const Failure kFailures[] = {
    {win::StoreStep::kCreate, EACCES},  // a folder the program may not write
    {win::StoreStep::kWrite, EIO},      // a write error
    {win::StoreStep::kWrite, ENOSPC},   // a full disk
    {win::StoreStep::kFlush, EIO},
    {win::StoreStep::kRename, EIO},
};

struct Outcome {
  std::string kind;
  std::string path;
  int error = 0;
  bool stored = true;
  std::vector<std::string> messages;
  bool sameBytes = false;
  bool sameFile = false;
  int leftovers = -1;
  bool stillChanged = false;
};

class StoreFailureTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    ui.messageAnswer = IDNO;  // nothing is stored at close
  }
  void TearDown() override {
    win::ClearStoreFailure();
    AppTest::TearDown();
  }
};

TEST_F(StoreFailureTest, EveryStoredFileKindSurvivesAFailureAtEveryStepAndIsReported) {
  struct Kind {
    std::string name;
    std::string file;
    std::function<bool(const std::string&)> store;
    std::function<bool()> changed;
    UINT message;
  };
  std::vector<Kind> kinds = {
      {"scene", "bank.snf", [](const std::string& p) { return TheMainFrame()->StoreSceneFile(p.c_str()); },
       [] { return TheMainFrame()->GetSceneBank()->IsChanged(); }, IDS_SCENE_STORE_FAILED},
      {"take", "show.tcf", [](const std::string& p) { return TheMainFrame()->StoreTakeFile(p.c_str()); },
       [] { return TheMainFrame()->GetTakeData()->IsChanged(); }, IDS_TAKE_STORE_FAILED},
      {"media set", "media.mcf", [](const std::string& p) { return TheMainFrame()->StoreMediaFile(p.c_str()); },
       [] { return TheScreenView()->GetMediaManager()->IsModified(); }, IDS_MEDIA_STORE_FAILED},
  };
  std::vector<Outcome> outcomes;
  bool firstStores = false;
  std::string scfBefore, scfAfter, mediaPathBefore, mediaPathAfter;
  bool elsewhereStored = true;
  bool takeStoredFirst = false;
  bool takeChangedAfterSaveAs = true;
  LoopScript script(
      {
          [&] { return OutputPictures() >= 3; },
          [&] {
            TheMainFrame()->GetTakeData()->SetFlags(TakeData::kWithScenes | TakeData::kWithMedia);
            firstStores = true;
            for (const Kind& k : kinds) firstStores = k.store(folder.Path() + "/" + k.file) && firstStores;
            scfBefore = folder.ReadIni("SCENE", "SCF_PATH");
            mediaPathBefore = TheScreenView()->GetMediaManager()->GetMediaSet()->GetPath().str();
            for (const Kind& k : kinds) {
              const std::string path = folder.Path() + "/" + k.file;
              const std::string bytes = ReadFileBytes(path);
              const ino_t inode = Inode(path);
              for (const Failure f : kFailures) {
                // Unstored changes, so a store that passed for done would clear them.
                TheMainFrame()->GetSceneBank()->SetChanged(true);
                TheMainFrame()->GetTakeData()->SetChanged(true);
                TheScreenView()->GetMediaManager()->SetModified(true);
                Outcome o;
                o.kind = k.name;
                o.path = path;
                o.error = f.error;
                const std::size_t shown = ui.messages.size();
                win::InjectStoreFailure(f.step, f.error, path);
                o.stored = k.store(path);
                win::ClearStoreFailure();
                for (std::size_t i = shown; i < ui.messages.size(); ++i) o.messages.push_back(ui.messages[i].text);
                o.sameBytes = ReadFileBytes(path) == bytes;
                o.sameFile = Inode(path) == inode;
                o.leftovers = Leftovers(folder.Path(), k.file);
                o.stillChanged = k.changed();
                outcomes.push_back(o);
              }
            }
            scfAfter = folder.ReadIni("SCENE", "SCF_PATH");
            // A media set stored under a new name that fails keeps its name.
            const std::string elsewhere = folder.Path() + "/elsewhere.mcf";
            win::InjectStoreFailure(win::StoreStep::kRename, EIO, elsewhere);
            elsewhereStored = TheMainFrame()->StoreMediaFile(elsewhere.c_str()) || fs::exists(elsewhere);
            win::ClearStoreFailure();
            mediaPathAfter = TheScreenView()->GetMediaManager()->GetMediaSet()->GetPath().str();

            // A take already stored, stored again under a new name that fails: it does not
            // become a changed take that asks to be stored at the close.
            // (Alone, as the take-info dialog offers by default, so the flags stay as stored.)
            TheMainFrame()->GetTakeData()->SetFlags(0);
            takeStoredFirst = TheMainFrame()->StoreTakeFile((folder.Path() + "/show.tcf").c_str());
            ui.savePath = folder.Path() + "/again.tcf";
            win::InjectStoreFailure(win::StoreStep::kCreate, EACCES, ui.savePath);
            QTimer::singleShot(0, [] { TheMainFrame()->OnCommand(ID_TAKE_SAVE_AS); });
            return true;
          },
          [&] {  // the take-info dialog asks what goes with the take; keep what it shows
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!dialog) return false;
            dialog->accept();
            return true;
          },
          [&] {
            if (QApplication::activeModalWidget()) return false;
            win::ClearStoreFailure();
            takeChangedAfterSaveAs = TheMainFrame()->GetTakeData()->IsChanged();
            return true;
          },
      });
  CvelmApp app(folder.Path().c_str());
  app.InitInstance();
  EXPECT_TRUE(script.Finished()) << "steps done: " << script.StepsDone();
  app.ExitInstance();

  ASSERT_TRUE(firstStores);
  ASSERT_EQ(outcomes.size(), kinds.size() * std::size(kFailures));
  const std::string log = ReadFileBytes(folder.Path() + "/velmora.log");
  for (std::size_t i = 0; i < outcomes.size(); ++i) {
    const Outcome& o = outcomes[i];
    const Kind& k = kinds[i / std::size(kFailures)];
    SCOPED_TRACE(o.kind + ", failure " + std::to_string(i % std::size(kFailures)));
    EXPECT_FALSE(o.stored);
    EXPECT_EQ(o.messages, std::vector<std::string>{velmLoadString(k.message).str()});
    EXPECT_TRUE(o.sameBytes) << "the old file was changed";
    EXPECT_TRUE(o.sameFile) << "the old file was replaced";
    EXPECT_EQ(o.leftovers, 0);
    EXPECT_TRUE(o.stillChanged) << "unstored changes counted as stored";
    EXPECT_NE(log.find("[" + o.path + "]"), std::string::npos);
    EXPECT_NE(log.find(velmFileReason(o.error)), std::string::npos);
  }
  EXPECT_EQ(scfAfter, scfBefore) << "the settings still name the scene file, which is whole";
  EXPECT_FALSE(elsewhereStored);
  EXPECT_EQ(mediaPathAfter, mediaPathBefore);
  EXPECT_TRUE(takeStoredFirst);
  EXPECT_FALSE(takeChangedAfterSaveAs);
}

}  // namespace
}  // namespace apptest
