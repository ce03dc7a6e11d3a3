// Take and scene files that cannot be read as the program wrote them: files that cannot be
// opened, take events of unknown types and bytes behind the parts are refused with the file's
// message and a log line naming the file; a scene whose snapshot does not read whole is refused
// at recall and the output stays as it was. And a take passes its start and its loop point
// without a black frame, live and in an export.
#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "MainFrame.h"
#include "QelRenderBase.h"
#include "QelRenderEngine.h"
#include "SceneBank.h"
#include "SceneFile.h"
#include "TakeData.h"
#include "loop_script.h"
#include "media_fixture.h"
#include "mfc/cmemfile.h"
#include "movie_facts.h"
#include "velmFileReport.h"
#include "velmScreenView.h"
#include "program_windows.h"

namespace apptest {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<BYTE>;
using namespace std::chrono_literals;

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteBytes(const std::string& path, const Bytes& bytes) {
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                              static_cast<std::streamsize>(bytes.size()));
}

// Starts the program in its folder, runs the steps inside its message loop and ends it.
void RunProgram(const ProgramFolder& folder, std::vector<LoopScript::Step> steps) {
  LoopScript script(std::move(steps));
  CvelmApp app(folder.Path().c_str());
  EXPECT_EQ(0, app.InitInstance());
  EXPECT_TRUE(script.Finished()) << "steps done: " << script.StepsDone();
  EXPECT_EQ(0, app.ExitInstance());
}

// A take of every event kind, flags 0, as the take file's bytes.
Bytes TakeBytes() {
  TakeData take;
  take.BeginRecording(10.0);
  take.AddEngineEvent(10.0)->Write("engine", 6);
  take.AddSceneEvent(10.25, 13);
  take.AddArcballEvent(13.0)->Write(std::string(268, 'a').data(), 268);
  take.AddEndMarker(14.0);
  CMemFile file;
  CArchive ar(&file, CArchive::store);
  take.Serialize(ar);
  ar.Close();
  return Bytes(file.GetData(), file.GetData() + file.GetLength());
}

class TakeSceneReadersTest : public AppTest {};

TEST_F(TakeSceneReadersTest, TakeFilesThatCannotBeReadAsWrittenAreRefusedReportedAndLogged) {
  const Bytes good = TakeBytes();
  const Bytes rotation = {4, 12, 1, 0, 0, 'a'};  // the view rotation's type, body length 268, body
  const auto at = std::search(good.begin(), good.end(), rotation.begin(), rotation.end());
  ASSERT_NE(good.end(), at);
  Bytes unknownType = good;
  unknownType[static_cast<std::size_t>(at - good.begin())] = 5;
  Bytes trailing = good;
  trailing.insert(trailing.end(), {1, 2, 3, 4});

  struct Case {
    std::string what;
    std::string path;
    int error;  // the reason logged: errno, or 0 for damaged contents
  };
  const std::string root = folder.Path();
  const std::vector<Case> cases = {
      {"a file that is not there", root + "/missing.tcf", ENOENT},
      {"a folder", root + "/folder.tcf", EISDIR},
      {"an event of a type the program does not write", root + "/unknown.tcf", 0},
      {"bytes behind the take", root + "/trailing.tcf", 0},
  };
  fs::create_directory(root + "/folder.tcf");
  WriteBytes(root + "/unknown.tcf", unknownType);
  WriteBytes(root + "/trailing.tcf", trailing);
  WriteBytes(root + "/good.tcf", good);

  struct Outcome {
    bool loaded = true;
    std::vector<std::string> shown;
    int eventsAfter = -1;
  };
  std::vector<Outcome> outcomes, sceneOutcomes;
  // Scene files the same way: a folder, and an empty bank with bytes behind its 36 slots.
  const std::vector<Case> sceneCases = {
      {"a folder for a scene file", root + "/folder.snf", EISDIR},
      {"bytes behind the bank", root + "/trailing.snf", 0},
  };
  fs::create_directory(root + "/folder.snf");
  Bytes bank(SceneFile::kSignature, SceneFile::kSignature + SceneFile::kSignatureLength);
  bank.insert(bank.end(), SceneFile::kSlots, 255);
  bank.insert(bank.end(), {255, 255});
  WriteBytes(root + "/trailing.snf", bank);
  bool goodLoads = false;
  int goodEvents = 0;
  RunProgram(folder, {[&] { return OutputPictures() >= 3; },
                     [&] {
                       TakeData* take = TheMainFrame()->GetTakeData();
                       take->BeginRecording(0.0);
                       take->AddEndMarker(1.0);
                       take->SetChanged(false);
                       for (const Case& c : cases) {
                         Outcome o;
                         const std::size_t before = ui.messages.size();
                         o.loaded = TheMainFrame()->LoadTakeFile(c.path.c_str());
                         for (std::size_t i = before; i < ui.messages.size(); ++i) o.shown.push_back(ui.messages[i].text);
                         o.eventsAfter = take->GetEventCount();
                         outcomes.push_back(o);
                       }
                       for (const Case& c : sceneCases) {
                         const std::size_t before = ui.messages.size();
                         Outcome o;
                         o.loaded = TheMainFrame()->LoadSceneFile(c.path.c_str());
                         for (std::size_t i = before; i < ui.messages.size(); ++i) o.shown.push_back(ui.messages[i].text);
                         sceneOutcomes.push_back(o);
                       }
                       goodLoads = TheMainFrame()->LoadTakeFile((root + "/good.tcf").c_str());
                       goodEvents = take->GetEventCount();
                       take->SetChanged(false);
                       return true;
                     }});
  const std::string log = ReadText(folder.Path() + "/velmora.log");
  ASSERT_EQ(cases.size(), outcomes.size());
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    EXPECT_FALSE(outcomes[i].loaded) << c.what;
    EXPECT_EQ(std::vector<std::string>{velmLoadString(IDS_TAKE_LOAD_FAILED).str()}, outcomes[i].shown) << c.what;
    EXPECT_EQ(1, outcomes[i].eventsAfter) << "the take in hand stays: " << c.what;
    EXPECT_NE(std::string::npos, log.find("[" + c.path + "]")) << c.what;
    EXPECT_NE(std::string::npos, log.find(velmFileReason(c.error))) << c.what;
  }
  ASSERT_EQ(sceneCases.size(), sceneOutcomes.size());
  for (std::size_t i = 0; i < sceneCases.size(); ++i) {
    const Case& c = sceneCases[i];
    EXPECT_FALSE(sceneOutcomes[i].loaded) << c.what;
    EXPECT_EQ(std::vector<std::string>{velmLoadString(IDS_SCENE_LOAD_FAILED).str()}, sceneOutcomes[i].shown) << c.what;
    EXPECT_NE(std::string::npos, log.find("[" + c.path + "]")) << c.what;
    EXPECT_NE(std::string::npos, log.find(velmFileReason(c.error))) << c.what;
  }
  EXPECT_TRUE(goodLoads) << "the take as the program writes it loads";
  EXPECT_EQ(4, goodEvents);
}

TEST_F(TakeSceneReadersTest, ASceneThatDoesNotReadWholeIsRefusedAtRecallAndTheOutputStays) {
  struct Outcome {
    std::string what;
    bool recalled = true;
    std::vector<std::string> shown;
    bool outputKept = false;
  };
  std::vector<Outcome> outcomes;
  bool goodRecalled = false, goodApplied = false;
  RunProgram(
      folder,
      {[&] { return OutputPictures() >= 3; },
       [&] {
         if (!velmGetApp()->IsPlayMode()) TheMainFrame()->OnPlayMode();
         CQelRenderEngine* engine = TheScreenView()->GetEngine();
         TheMainFrame()->SetTransition(0, 0.0f);
         UnderDoor([&] {
           engine->QueryMixer("SoftBlur")->Show(0, true);
           engine->QueryRender("GWheel")->Show(0, true);
         });
         if (!TheMainFrame()->StoreScene(4)) {
           ADD_FAILURE() << "the scene could not be stored";
           return true;
         }
         CMemFile* file = TheMainFrame()->GetSceneBank()->GetSlot(4).GetFile(false);
         const Bytes snapshot(file->GetData(), file->GetData() + file->GetLength());
         // The output moves on from the stored scene.
         UnderDoor([&] { engine->QueryRender("GWheel")->Show(0, false); });
         const Bytes output = EngineRecord(0);
         auto put = [&](const Bytes& bytes) {
           CMemFile* slot = TheMainFrame()->GetSceneBank()->GetSlot(4).GetFile(true);
           slot->Write(bytes.data(), static_cast<UINT>(bytes.size()));
           slot->SeekToBegin();
         };
         Bytes longer = snapshot;
         longer.insert(longer.end(), {0, 0, 0, 0});
         const std::vector<std::pair<std::string, Bytes>> damaged = {
             {"cut in its layer selection", Bytes(snapshot.begin(), snapshot.end() - 2)},
             {"cut in its engine record", Bytes(snapshot.begin(), snapshot.begin() + static_cast<long>(snapshot.size() / 2))},
             {"bytes behind its blocks", longer},
         };
         for (const auto& [what, bytes] : damaged) {
           put(bytes);
           Outcome o;
           o.what = what;
           const std::size_t before = ui.messages.size();
           o.recalled = TheMainFrame()->RecallScene(4, false);
           for (std::size_t i = before; i < ui.messages.size(); ++i) o.shown.push_back(ui.messages[i].text);
           o.outputKept = EngineRecord(0) == output;
           outcomes.push_back(o);
         }
         put(snapshot);
         goodRecalled = TheMainFrame()->RecallScene(4, false);
         goodApplied = UnderDoor([&] { return engine->QueryRender("GWheel")->IsVisible(0); });
         TheMainFrame()->GetSceneBank()->SetChanged(false);
         return true;
       }});
  const std::string log = ReadText(folder.Path() + "/velmora.log");
  ASSERT_EQ(3u, outcomes.size());
  for (const Outcome& o : outcomes) {
    EXPECT_FALSE(o.recalled) << o.what;
    EXPECT_EQ(std::vector<std::string>{velmLoadString(IDS_SCENE_RECALL_REFUSED).str()}, o.shown) << o.what;
    EXPECT_TRUE(o.outputKept) << "nothing of the snapshot reached the output: " << o.what;
  }
  EXPECT_NE(std::string::npos, log.find("Can not recall the scene of slot 4 (F5)"));
  EXPECT_TRUE(goodRecalled);
  EXPECT_TRUE(goodApplied);
}

// Share of a picture's sampled pixels that are not black.
double NonBlack(const uint8_t* pixels, int width, int height, int pitch, int bytesPerPixel) {
  int lit = 0, total = 0;
  for (int y = 0; y < height; y += 4)
    for (int x = 0; x < width; x += 4, ++total) {
      const uint8_t* p = pixels + static_cast<std::size_t>(y) * pitch + static_cast<std::size_t>(x) * bytesPerPixel;
      if (p[0] > 8 || p[1] > 8 || p[2] > 8) ++lit;
    }
  return total ? static_cast<double>(lit) / total : 0.0;
}

class LoopTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    CopyBuiltMedia(folder);
    ui.messageAnswer = IDNO;  // the media set is not saved at close
  }
};

TEST_F(LoopTest, ATakeStartsAndLoopsWithoutABlackFrameLiveAndInItsExport) {
  const std::string movie = (folder.Root() / "loop.avi").string();
  HRESULT begun = E_FAIL;
  double firstStart = 0.0;
  int loops = 0;
  std::vector<double> live;  // lit share of every output picture seen while the take plays
  int seen = 0;
  const auto deadline = std::make_shared<LoopScript::Clock::time_point>();
  RunProgram(
      folder,
      {[&] { return OutputPictures() >= 3; },
       [&] {
         // The take: the plasma texture (a still picture) from its first event, 0.3 s long.
         MakeTextureTake(0.3);
         UnderDoor([&] { TheScreenView()->GetEngine()->AllHide(0); });  // the output shows nothing before the export starts
         begun = TheMainFrame()->BeginMovieExport(movie.c_str());
         return true;
       },
       [&] { return TheMainFrame()->GetTakeState() == CMainFrame::kTakeIdle; },
       [&] {
         TheMainFrame()->GetTakeData()->SetLoop(true);
         TheMainFrame()->PlayTake();
         firstStart = TheMainFrame()->GetTakeData()->GetStartTime();
         seen = OutputPictures();
         *deadline = LoopScript::Clock::now() + velmTestTime(kHangGuard);
         return true;
       },
       [&] {
         // Every picture presented from the first start on, through ten loop points (the
         // deadline only guards against a take that never loops).
         if (OutputPictures() != seen) {
           seen = OutputPictures();
           const QImage& picture = TheScreenView()->GetOutputWindow()->GetPicture();
           const QImage rgb = picture.convertToFormat(QImage::Format_RGB888);
           live.push_back(NonBlack(rgb.constBits(), rgb.width(), rgb.height(), static_cast<int>(rgb.bytesPerLine()), 3));
         }
         if (TheMainFrame()->GetTakeData()->GetStartTime() > firstStart) {
           ++loops;
           firstStart = TheMainFrame()->GetTakeData()->GetStartTime();
         }
         return loops >= 10 || LoopScript::Clock::now() > *deadline;
       },
       [&] { return TheMainFrame()->StopTake(), true; }});
  EXPECT_EQ(0, begun);
  EXPECT_GE(loops, 3);
  ASSERT_GE(live.size(), 20u);
  for (std::size_t i = 0; i < live.size(); ++i) EXPECT_GT(live[i], 0.5) << "live picture " << i << " is black";

  const movietest::MovieFacts facts = movietest::ReadMovie(movie, 100);
  ASSERT_TRUE(facts.opened);
  ASSERT_GE(facts.pictures.size(), 5u);
  for (std::size_t i = 0; i < facts.pictures.size(); ++i)
    EXPECT_GT(NonBlack(facts.pictures[i].data(), facts.width, facts.height, facts.width * 3, 3), 0.5)
        << "exported frame " << i << " is black";
}

}  // namespace
}  // namespace apptest
