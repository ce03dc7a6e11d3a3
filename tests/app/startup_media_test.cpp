// Media that fail to load at start: each is logged with its file and the reason, and one message
// follows start-up only when a stored scene shows a layer on such a medium. A first run stores
// the scene banks and the media set; the medium is then deleted and the program started again.
#include <cctype>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "MainFrame.h"
#include "MediaManager.h"
#include "MediaSet.h"
#include "QelRenderEngine.h"
#include "SceneBank.h"
#include "loop_script.h"
#include "media_fixture.h"
#include "velmFileReport.h"
#include "program_windows.h"

namespace apptest {
namespace {

namespace fs = std::filesystem;

std::string Upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// The log line whose detail line names the path ("" when there is none); compared without case,
// since texture entries may be stored upper-cased.
std::string LoggedLineFor(const std::string& log, const std::string& path) {
  const std::string text = Upper(log);
  const std::size_t at = text.find(Upper("\r\n-------[" + path + "]"));
  if (at == std::string::npos) return "";
  const std::size_t start = text.rfind('\n', at - 1);
  return text.substr(start + 1, at - start - 1);
}

// Records, with each message, whether the program's windows were already up.
class WatchingUI : public ScriptedUIServices {
 public:
  int MessageBox(const std::string& text, const std::string& caption, UINT style) override {
    outputShown.push_back(TheScreenView() && TheScreenView()->GetOutputWindow() &&
                          TheScreenView()->GetOutputWindow()->isVisible());
    return ScriptedUIServices::MessageBox(text, caption, style);
  }
  std::vector<bool> outputShown;
};

constexpr int kGoneSlot = 3;
constexpr int kKeptSlot = 4;
constexpr int kNoiseSlot = 6;

class StartupMediaTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    velmSetUIServices(&watching);
    watching.messageAnswer = IDNO;
    // every layer of the program, but no sample media: the media set holds only the files here
    fs::copy_file(fs::path(VELMORA_PROGRAM_DIR) / "System" / "flow.dll", folder.Root() / "System" / "flow.dll",
                  fs::copy_options::overwrite_existing);
    const fs::path mine = folder.Root() / "mine";
    fs::create_directories(mine);
    gone = (mine / "Gone.bmp").string();
    kept = (mine / "Kept.bmp").string();
    noise = (mine / "Noise.bmp").string();
    WriteSolidBmp(gone, 255, 0, 255);
    WriteSolidBmp(kept, 0, 230, 0);
    std::ofstream(noise, std::ios::binary) << "BM but no picture follows";
    usedBank = (folder.Root() / "used.snf").string();
    unusedBank = (folder.Root() / "unused.snf").string();
    PrepareFiles();
  }

  // One run of the program that stores two banks over the same media set: in unused.snf the
  // texture layer is on the doomed slot but hidden, or shown on the kept slot; used.snf adds
  // two scenes that show it on the doomed slot.
  void PrepareFiles() {
    bool stored = false;
    LoopScript script(
        {
            [] { return OutputPictures() >= 3; },
            [&] {
              CQelRenderEngine* engine = TheScreenView()->GetEngine();
              MediaManager* manager = TheScreenView()->GetMediaManager();
              stored = manager->SetMediaEntry(MediaManager::kTexture, kGoneSlot, gone.c_str()) ==
                           MediaManager::EntryChange::kLoading &&
                       manager->SetMediaEntry(MediaManager::kTexture, kKeptSlot, kept.c_str()) ==
                           MediaManager::EntryChange::kLoading;
              // the entries change once their media are in
              manager->WaitForLoads();
              // not usable media, in a slot no scene uses
              manager->GetMediaSet()->SetEntry(MediaManager::kTexture, kNoiseSlot, noise.c_str());
              SetSlot(engine, "Texture", "COMMONTEXTURE", kGoneSlot);
              UnderDoor([&] { engine->AllHide(0); });
              stored = stored && TheMainFrame()->StoreScene(0);
              SetSlot(engine, "Texture", "COMMONTEXTURE", kKeptSlot);
              ShowOnly(engine, "Texture");
              stored = stored && TheMainFrame()->StoreScene(1) && TheMainFrame()->StoreSceneFile(unusedBank.c_str());
              SetSlot(engine, "Texture", "COMMONTEXTURE", kGoneSlot);
              ShowOnly(engine, "Texture");
              stored = stored && TheMainFrame()->StoreScene(13);
              ShowOnly(engine, "Texture");
              stored = stored && TheMainFrame()->StoreScene(20) && TheMainFrame()->StoreSceneFile(usedBank.c_str()) &&
                       TheMainFrame()->StoreMediaFile((folder.Root() / "show.mcf").c_str());
              return true;
            },
        });
    {
      CvelmApp app(folder.Path().c_str());
      app.InitInstance();
      EXPECT_TRUE(script.Finished());
      app.ExitInstance();
    }
    ASSERT_TRUE(stored) << "the banks and the media set were not stored";
    ASSERT_TRUE(OtherMessages(watching).empty()) << OtherMessages(watching).front();
    ASSERT_EQ("show.mcf", folder.ReadIni("MEDIA", "MCF_PATH"));
    watching.messages.clear();
    watching.outputShown.clear();
  }

  // A start over the given bank with the doomed medium deleted; the log of that run.
  std::string StartWithout(const std::string& bank) {
    fs::remove(gone);
    win::WriteProfileString("SCENE", "SCF_PATH", fs::path(bank).filename().c_str(), folder.Ini());
    int usedScenes = 0;
    LoopScript script({[] { return OutputPictures() >= 3; },
                       [&] {
                         for (int slot = 0; slot < 36; ++slot) usedScenes += TheMainFrame()->GetSceneBank()->IsUsed(slot);
                         return true;
                       },
                       // long enough for a late or repeated message to show
                       WaitFor(std::chrono::milliseconds(800))});
    CvelmApp app(folder.Path().c_str());
    EXPECT_EQ(0, app.InitInstance());
    EXPECT_TRUE(script.Finished()) << "steps done: " << script.StepsDone();
    EXPECT_EQ(bank == usedBank ? 4 : 2, usedScenes) << "the bank did not open";
    app.ExitInstance();
    return ReadFileBytes((folder.Root() / "velmora.log").string());
  }

  void ExpectLoggedWithTheirReasons(const std::string& log) {
    const std::string missing = LoggedLineFor(log, gone);
    EXPECT_NE(std::string::npos, missing.find(Upper("Can not regist Texture."))) << "[" << missing << "]";
    EXPECT_NE(std::string::npos, missing.find(Upper(velmFileReason(ENOENT)))) << "[" << missing << "]";
    const std::string unusable = LoggedLineFor(log, noise);
    EXPECT_NE(std::string::npos, unusable.find(Upper(velmFileReason(0)))) << "[" << unusable << "]";
    EXPECT_EQ("", LoggedLineFor(log, kept)) << "a medium that loaded is not reported";
  }

  WatchingUI watching;
  std::string gone, kept, noise, usedBank, unusedBank;
};

TEST_F(StartupMediaTest, AStoredSceneShowingAMissingMediumBringsOneMessageAfterStartUp) {
  const std::string log = StartWithout(usedBank);
  const std::vector<std::string> shown = OtherMessages(watching);
  ASSERT_EQ(1u, shown.size()) << "two scenes show the medium; the message comes once";
  EXPECT_EQ(velmLoadString(IDS_MEDIA_MISSING_AT_START).str(), shown[0]);
  ASSERT_EQ(1u, watching.messages.size());
  EXPECT_EQ(static_cast<UINT>(MB_ICONEXCLAMATION | MB_SYSTEMMODAL), watching.messages[0].style);
  EXPECT_FALSE(watching.messages[0].splashUp);
  EXPECT_TRUE(watching.outputShown[0]) << "shown before the windows were up";
  ExpectLoggedWithTheirReasons(log);
}

TEST_F(StartupMediaTest, AMissingMediumThatNoSceneShowsIsOnlyLogged) {
  const std::string log = StartWithout(unusedBank);
  EXPECT_TRUE(watching.messages.empty()) << watching.messages.front().text;
  ExpectLoggedWithTheirReasons(log);
}

}  // namespace
}  // namespace apptest
