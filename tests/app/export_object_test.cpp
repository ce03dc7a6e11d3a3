// The movie export as an object of its own: the [Export] settings it reads; the show, the take
// and the export telling the windows nothing from the render thread while a take with a scene
// recall and a layer change is exported; and the program closed while an export runs, which
// stops the export before the render thread and the writer go and leaves a readable movie.
#include <QApplication>
#include <QDialog>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>

#include "MainFrame.h"
#include "QelRenderBase.h"
#include "QelRenderEngine.h"
#include "Take.h"
#include "TakeData.h"
#include "loop_script.h"
#include "media_fixture.h"
#include "movie_facts.h"
#include "velmCommandIds.h"
#include "velmEngineDoor.h"
#include "velmLayerSelection.h"
#include "velmMovieExport.h"
#include "velmShow.h"
#include "win/profile.h"
#include "program_windows.h"

namespace apptest {
namespace {

namespace fs = std::filesystem;
using movietest::HoldsTheTake;
using movietest::MovieFacts;
using movietest::ReadMovie;

TEST(MovieExportFormat, ReadsSizeAndRateFromTheSettings) {
  struct Case {
    const char* size;
    int fps;
    int width, height;
    DWORD rate;
  };
  const Case cases[] = {
      {"", 0, 320, 240, 24},          {"640x480", 1, 640, 480, 30}, {"160x120", 2, 160, 120, 60},
      {"wide", 3, 320, 240, 24},      {"0x480", -1, 320, 240, 24},  {"800x-600", 2, 320, 240, 60},
      {nullptr, 1, 320, 240, 30},
  };
  for (const Case& c : cases) {
    const velmMovieExport::Format format = velmMovieExport::FormatOf(c.size, c.fps);
    EXPECT_EQ(c.width, format.width) << (c.size ? c.size : "null") << " " << c.fps;
    EXPECT_EQ(c.height, format.height) << (c.size ? c.size : "null") << " " << c.fps;
    EXPECT_EQ(c.rate, format.fps) << (c.size ? c.size : "null") << " " << c.fps;
  }
}

class ExportObjectTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    CopyBuiltMedia(folder);
    ui.messageAnswer = IDNO;  // nothing is saved at close
  }

  // Every signal the windows follow, of the show, the take and the export: counted when one
  // fires on a thread other than the UI thread, where a window's slot would run with it.
  void WatchSignals(velmShow* show, velmMovieExport* exporter) {
    QThread* ui = QThread::currentThread();
    auto watch = [this, ui] {
      if (QThread::currentThread() != ui) ++offThread;
      ++fired;
    };
    Take* take = show->GetTake();
    const auto direct = Qt::DirectConnection;
    QObject::connect(show, &velmShow::takeStateChanged, show, watch, direct);
    QObject::connect(show, &velmShow::transitionChanged, show, watch, direct);
    QObject::connect(show, &velmShow::playModeChanged, show, watch, direct);
    QObject::connect(show, &velmShow::tempoChanged, show, watch, direct);
    QObject::connect(show, &velmShow::sceneBankChanged, show, watch, direct);
    QObject::connect(show, &velmShow::sceneRecalled, show, watch, direct);
    QObject::connect(show, &velmShow::publicSlotsChanged, show, watch, direct);
    QObject::connect(show, &velmShow::currentLayerChanged, show, watch, direct);
    QObject::connect(show, &velmShow::selectionChanged, show, watch, direct);
    QObject::connect(take, &Take::outputChanged, take, watch, direct);
    QObject::connect(exporter, &velmMovieExport::finished, exporter, [this, ui](bool failed) {
      if (QThread::currentThread() != ui) ++offThread;
      finished += 1;
      finishedFailed = failed;
    }, direct);
  }

  std::atomic<int> offThread{0};
  std::atomic<int> fired{0};
  int finished = 0;
  bool finishedFailed = true;
};

TEST_F(ExportObjectTest, ATakeWithASceneRecallExportsWithoutASignalFromTheRenderThread) {
  win::WriteProfileString("Export", "fps", "1", folder.Ini());
  const std::string movie = (folder.Root() / "scenes.avi").string();
  HRESULT begun = E_FAIL;
  int signalsBefore = 0;
  LoopScript script(
      {
          [&] {
            if (OutputPictures() < 3) return false;
            CQelRenderEngine* engine = TheScreenView()->GetEngine();
            // slot 0 shows the texture layer; the take opens on an empty output, recalls the
            // scene at 0.5 s, hides the layer at 1 s and ends at 1.5 s
            {
              velmEngineDoor::Hold hold(TheScreenView()->GetEngineDoor(), "the test's scene");
              ShowOnly(engine, "Texture");
            }
            if (!TheMainFrame()->StoreScene(0)) return false;
            // The rest changes the engine while the output draws: through its door.
            velmEngineDoor::Hold hold(TheScreenView()->GetEngineDoor(), "the test's take");
            UnderDoor([&] { engine->AllHide(0); });
            TakeData* take = TheMainFrame()->GetTakeData();
            take->Reset();
            take->BeginRecording(0.0);
            CMemFile* opening = take->AddEngineEvent(0.0);
            {
              CArchive ar(opening, CArchive::store);
              engine->Serialize(0, ar);
            }
            take->AddSceneEvent(0.5, 0);
            CQelRenderBase* texture = engine->QueryRender("Texture");
            CMemFile* hidden = take->AddLayerEvent(1.0, 0, "Texture");
            {
              const bool shown = texture->IsVisible(0);
              UnderDoor([&] { texture->Show(0, false); });
              CArchive ar(hidden, CArchive::store);
              texture->Serialize(0, ar);
              ar.Close();
              UnderDoor([&] { texture->Show(0, shown); });
            }
            take->AddEndMarker(1.5);
            take->SetChanged(false);
            take->SetLoop(true);  // an export ends at the end marker all the same
            return true;
          },
          [&] {
            WatchSignals(TheMainFrame()->GetShow(), TheMainFrame()->GetMovieExport());
            signalsBefore = fired;
            begun = TheMainFrame()->BeginMovieExport(movie.c_str());
            return true;
          },
          [&] { return finished > 0 && TheMainFrame()->GetTakeState() == CMainFrame::kTakeIdle; },
      });
  CvelmApp app(folder.Path().c_str());
  EXPECT_EQ(0, app.InitInstance());
  EXPECT_TRUE(script.Finished()) << "steps done: " << script.StepsDone();
  EXPECT_EQ(0, begun);
  EXPECT_GT(fired - signalsBefore, 0) << "the export's start and end are told";
  EXPECT_EQ(0, offThread) << "a window's slot would have run on the render thread";
  EXPECT_EQ(1, finished);
  EXPECT_FALSE(finishedFailed);
  EXPECT_EQ(0, app.ExitInstance());

  const MovieFacts facts = ReadMovie(movie, 0);
  ASSERT_TRUE(facts.opened);
  EXPECT_TRUE(HoldsTheTake(facts, 150, 30)) << "to the end marker, not around the loop";
}

TEST_F(ExportObjectTest, ClosingDuringAnExportStopsItFirstAndKeepsTheMovieSoFar) {
  const std::string movie = (folder.Root() / "closed.avi").string();
  ui.savePath = movie;
  float closedAt = 0.0f;
  LoopScript script(
      {
          [&] {
            if (OutputPictures() < 3) return false;
            {
              velmEngineDoor::Hold hold(TheScreenView()->GetEngineDoor(), "the test's take");
              MakeTextureTake(600.0);  // ten minutes: closed long before the end
            }
            QTimer::singleShot(0, [] { TheMainFrame()->OnCommand(ID_MOVIE_EXPORT); });
            return true;
          },
          [&] {  // the progress dialog runs: the last step, after which the program closes
            if (!QApplication::activeModalWidget() || TheScreenView()->m_fTime < 0.5f) return false;
            closedAt = TheScreenView()->m_fTime;
            return true;
          },
      });
  CvelmApp app(folder.Path().c_str());
  EXPECT_EQ(0, app.InitInstance());
  EXPECT_TRUE(script.Finished()) << "steps done: " << script.StepsDone();
  EXPECT_TRUE(TheMainFrame() == nullptr || TheMainFrame()->IsClosed());
  EXPECT_EQ(0, app.ExitInstance());

  const MovieFacts facts = ReadMovie(movie, 0);
  ASSERT_TRUE(facts.opened) << "the movie so far is stored whole";
  EXPECT_GE(facts.frames, static_cast<int>(closedAt * 24.0f) - 1);
  EXPECT_LT(facts.frames, 600 * 24);
}

}  // namespace
}  // namespace apptest
