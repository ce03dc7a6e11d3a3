// The program folder as the build leaves it: the sample scene bank next to the sample media, and
// a first settings file that opens it, written only where no settings file exists yet. Each
// sample scene holds what the maker's table sets and every other value at its default.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "DIBImage.h"
#include "MainFrame.h"
#include "QelRenderEngine.h"
#include "SampleScenes.h"
#include "SceneBank.h"
#include "SceneSlot.h"
#include "loop_script.h"
#include "media_fixture.h"
#include "velmFileReport.h"
#include "program_windows.h"

namespace apptest {
namespace {

namespace fs = std::filesystem;
using Clock = LoopScript::Clock;

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Distinct colours in a thumbnail: a grabbed picture has many, an empty or black one one.
int Colours(CDIBImage* image) {
  std::set<DWORD> colours;
  DIBSurface* dc = image->SelectIntoDC();
  for (int y = 0; y < 64; y += 2)
    for (int x = 0; x < 64; x += 2) colours.insert(dc->GetColor(x, y));
  image->DeselectFromDC();
  return static_cast<int>(colours.size());
}

TEST(SampleSceneSettings, WrittenOnlyWhereNoSettingsFileIsYet) {
  ProgramFolder folder;
  ASSERT_TRUE(SeedSettings(folder.Root()));
  // relative to the program folder, so a copy of the folder opens its own bank
  EXPECT_EQ("[SCENE]\r\nSCF_PATH=Sample.snf\r\n", ReadAll(folder.Ini()));

  // The VJ's own settings, even ones without the key, stay as they are.
  for (const std::string& own : {std::string("[SYSTEM]\r\nLOG=TRC\r\n"), std::string("[SCENE]\nSCF_PATH=\n"),
                                std::string()}) {
    std::ofstream(folder.Ini(), std::ios::binary | std::ios::trunc) << own;
    ASSERT_TRUE(SeedSettings(folder.Root()));
    EXPECT_EQ(own, ReadAll(folder.Ini()));
  }
}

class SampleScenesTest : public SampleBankTest {};

TEST_F(SampleScenesTest, FirstStartHasTwoRowsOfScenesAndF1PlaysOne) {
  int used = 0, drawn = 0, usedBeyond = 0;
  double darkAtStart = 1.0, litAfterF1 = 0.0;
  bool recalled = false;
  Clock::time_point recalledAt;
  LoopScript script(
      {[&] {
         if (OutputPictures() < 3) return false;
         SceneBank* bank = TheMainFrame()->GetSceneBank();
         for (int slot = 0; slot < 36; ++slot) {
           if (!bank->IsUsed(slot)) continue;
           if (slot >= 24) ++usedBeyond;
           if (slot < 24) ++used;
           if (CDIBImage* thumbnail = bank->GetSlot(slot).GetThumbnail(false); thumbnail && Colours(thumbnail) > 8)
             ++drawn;
         }
         darkAtStart = NonBlackShare();
         return true;
       },
       [&] {
         // F1 in play mode: straight to the output, with the scene's own transition.
         if (!recalled) {
           recalled = TheMainFrame()->RecallScene(0, false);
           recalledAt = Clock::now();
           return !recalled;
         }
         litAfterF1 = NonBlackShare();
         return litAfterF1 > 0.3 || Clock::now() - recalledAt > velmTestTime(kHangGuard);
       }});

  CvelmApp app(folder.Path().c_str());
  EXPECT_EQ(0, app.InitInstance());
  EXPECT_TRUE(script.Finished()) << "steps done: " << script.StepsDone();
  EXPECT_EQ(24, used) << "F1-F12 and Shift+F1-F12";
  EXPECT_EQ(24, drawn) << "scenes whose thumbnail is flat";
  EXPECT_EQ(0, usedBeyond);
  EXPECT_LT(darkAtStart, 0.01) << "nothing is shown before a scene is recalled";
  EXPECT_TRUE(recalled);
  EXPECT_GT(litAfterF1, 0.3) << "F1 shows too little of the output";
  EXPECT_TRUE(OtherMessages(ui).empty());
  EXPECT_EQ("Sample.snf", folder.ReadIni("SCENE", "SCF_PATH"));
}

TEST_F(SampleScenesTest, ABankThatHasGoneIsReportedAndRemembered) {
  // A program folder moved after its first start: the key still names the old place.
  fs::remove(folder.Root() / "Sample.snf");
  bool empty = false;
  LoopScript script({[&] {
                       if (OutputPictures() < 3) return false;
                       empty = true;
                       for (int slot = 0; slot < 36; ++slot) empty = empty && !TheMainFrame()->GetSceneBank()->IsUsed(slot);
                       return true;
                     }});
  CvelmApp app(folder.Path().c_str());
  EXPECT_EQ(0, app.InitInstance());
  EXPECT_TRUE(script.Finished()) << "the program did not run on";
  EXPECT_TRUE(empty);
  ASSERT_EQ(1u, OtherMessages(ui).size());
  EXPECT_EQ(velmLoadString(IDS_SCENE_LOAD_FAILED).str(), OtherMessages(ui)[0]);
  // The key still names it, so it opens again once it is back; the log says what and why.
  EXPECT_EQ("Sample.snf", folder.ReadIni("SCENE", "SCF_PATH"));
  const std::string log = ReadAll(folder.Root() / "velmora.log");
  EXPECT_NE(std::string::npos, log.find(velmFileReason(ENOENT)));
  EXPECT_NE(std::string::npos, log.find("[" + folder.Path() + "/Sample.snf]"));
}

TEST_F(SampleScenesTest, ACopiedProgramFolderOpensItsOwnBankAndAQuitAsksNothing) {
  // The folder is copied after its first start, and the original goes away.
  ProgramFolder copy;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder.Root())) {
    if (entry.path().filename() == "Skin" || entry.path().filename() == "System" ||
        entry.path().filename() == "DLLs")
      continue;
    fs::copy(entry.path(), copy.Root() / entry.path().filename(),
             fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  }
  fs::copy_file(folder.Root() / "System" / "flow.dll", copy.Root() / "System" / "flow.dll",
                fs::copy_options::overwrite_existing);
  fs::remove(folder.Root() / "Sample.snf");
  ui.messageAnswer = IDYES;  // a save prompt at close would store: there must be none
  std::string bank;
  bool changed = true;
  LoopScript script({[&] {
                       if (OutputPictures() < 3) return false;
                       bank = TheMainFrame()->GetSceneBank()->GetPath().str();
                       changed = TheScreenView()->GetMediaManager()->IsModified();
                       return true;
                     }});
  CvelmApp app(copy.Path().c_str());
  EXPECT_EQ(0, app.InitInstance());
  EXPECT_TRUE(script.Finished());
  EXPECT_EQ(copy.Path() + "/Sample.snf", bank);
  EXPECT_FALSE(changed) << "the start-up scan alone changed the media set";
  EXPECT_TRUE(ui.messages.empty()) << ui.messages.front().text;
  EXPECT_FALSE(fs::exists(copy.Root() / "Sample.mcf")) << "nothing was saved at close";
  EXPECT_EQ("<missing>", copy.ReadIni("MEDIA", "MCF_PATH"));
}

// Every value of the layer tree on pos, by path.
std::map<std::string, std::string> ValuesOn(CQelRenderEngine* engine, int pos) {
  std::map<std::string, std::string> values;
  // Between frames when the program runs.
  UnderDoor([&] {
    sample_scenes::ForEachValue(engine, [&](const std::string& path, CQelValueBase& value) {
      values[path] = sample_scenes::ValueText(value, pos);
    });
  });
  return values;
}

TEST_F(SampleScenesTest, EachSceneHoldsItsTableAndEveryOtherValueAtItsDefault) {
  const std::vector<sample_scenes::Scene>& scenes = sample_scenes::Scenes();
  std::map<std::string, std::string> defaults;
  std::vector<std::string> faults;
  int recalled = 0;
  LoopScript script(
      {[&] {
         if (OutputPictures() < 3) return false;
         // Nothing is recalled yet: the preview holds every value's default.
         defaults = ValuesOn(TheScreenView()->GetEngine(), 1);
         // In edit mode a recalled scene goes to the preview whole, with no blend.
         if (velmGetApp()->IsPlayMode()) TheMainFrame()->OnPlayMode();
         return true;
       },
       [&] {
         CQelRenderEngine* engine = TheScreenView()->GetEngine();
         for (std::size_t slot = 0; slot < scenes.size(); ++slot) {
           const sample_scenes::Scene& scene = scenes[slot];
           if (!TheMainFrame()->RecallScene(static_cast<int>(slot), false)) {
             faults.push_back(std::string(scene.title) + ": not recalled");
             continue;
           }
           ++recalled;
           velmEngineDoor::Hold hold(TheScreenView()->GetEngineDoor(), "sample scene test");
           const std::map<std::string, std::string> values = ValuesOn(engine, 1);
           // The table's values, set over the recalled scene, change nothing the scene holds.
           sample_scenes::Apply(engine, 1, scene);
           const std::map<std::string, std::string> table = ValuesOn(engine, 1);
           const std::vector<std::string> set = sample_scenes::SetPaths(scene);
           std::string wrong;
           for (const auto& [path, text] : values) {
             const bool bySet = std::find(set.begin(), set.end(), path) != set.end();
             const std::string& wanted = bySet ? table.at(path) : defaults.at(path);
             if (text != wanted)
               wrong += "\n  " + path + " is " + text + ", not " + (bySet ? "the table's " : "its default ") + wanted;
           }
           if (!wrong.empty()) faults.push_back(std::string(scene.title) + ":" + wrong);
         }
         return true;
       }});

  CvelmApp app(folder.Path().c_str());
  EXPECT_EQ(0, app.InitInstance());
  EXPECT_TRUE(script.Finished()) << "steps done: " << script.StepsDone();
  app.ExitInstance();
  EXPECT_EQ(24u, scenes.size());
  EXPECT_EQ(static_cast<int>(scenes.size()), recalled);
  EXPECT_FALSE(defaults.empty());
  for (const std::string& fault : faults) ADD_FAILURE() << fault;
  EXPECT_TRUE(OtherMessages(ui).empty());
}

}  // namespace
}  // namespace apptest
