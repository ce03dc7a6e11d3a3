// A movie exported from a take holds the take and nothing else: whatever the output showed before
// the command, and whatever was played before it, the same take gives the same frames.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "MainFrame.h"
#include "QelEvent.h"
#include "QelRenderEngine.h"
#include "Take.h"
#include "TakeData.h"
#include "loop_script.h"
#include "media_fixture.h"
#include "movie_facts.h"
#include "program_windows.h"

namespace apptest {
namespace {

using movietest::HoldsTheTake;
using movietest::MovieFacts;
using movietest::ReadMovie;

// Mean luma of a decoded RGB frame.
double Luma(const std::vector<uint8_t>& rgb) {
  double sum = 0.0;
  for (std::size_t i = 0; i + 2 < rgb.size(); i += 3) sum += 0.299 * rgb[i] + 0.587 * rgb[i + 1] + 0.114 * rgb[i + 2];
  return rgb.empty() ? 0.0 : sum / static_cast<double>(rgb.size() / 3);
}

// Mean absolute difference of two decoded frames of one size, per channel sample.
double Difference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  if (a.size() != b.size() || a.empty()) return 255.0;
  double sum = 0.0;
  for (std::size_t i = 0; i < a.size(); ++i) sum += a[i] > b[i] ? a[i] - b[i] : b[i] - a[i];
  return sum / static_cast<double>(a.size());
}

// Mean luma of the output window's latest picture, sampled as OutputShare samples it.
double OutputLuma() {
  const QImage& picture = TheScreenView()->GetOutputWindow()->GetPicture();
  double sum = 0.0;
  int count = 0;
  for (int y = 0; y < picture.height(); y += 4)
    for (int x = 0; x < picture.width(); x += 4, ++count) {
      const QColor c(picture.pixel(x, y));
      sum += 0.299 * c.red() + 0.587 * c.green() + 0.114 * c.blue();
    }
  return count ? sum / count : 0.0;
}

class ExportTakeOnlyTest : public SampleBankTest {};

// Two movies of one take of the given length (in hundredths of a second) whose first recall comes
// at 0.5 s: both hold the take, show black until the recall and the same first second frame for
// frame within the codec's noise, and the recall shows by the end of that second.
void ExpectTheSameFirstSecond(const std::string (&paths)[2], const char* const (&after)[2], int length) {
  const MovieFacts movies[2] = {ReadMovie(paths[0], 1000), ReadMovie(paths[1], 1000)};
  for (const MovieFacts& movie : movies) {
    ASSERT_TRUE(movie.opened);
    EXPECT_TRUE(HoldsTheTake(movie, length, 24));
    ASSERT_EQ(movie.frames, static_cast<int>(movie.pictures.size()));
    ASSERT_GE(movie.frames, 24);
  }
  ASSERT_EQ(movies[0].frames, movies[1].frames);
  for (int k = 0; k < 12; ++k)
    for (int m = 0; m < 2; ++m) EXPECT_LT(Luma(movies[m].pictures[k]), 3.0) << after[m] << ", frame " << k;
  for (int k = 0; k < 24; ++k)
    EXPECT_LT(Difference(movies[0].pictures[k], movies[1].pictures[k]), 2.0) << "frame " << k;
  EXPECT_GT(Luma(movies[0].pictures[23]), 5.0);
}

// The sample bank's slots the show below plays.
constexpr int kTunnel = 0;      // F1: tunnel and ribbon, a blend
constexpr int kCube = 1;        // F2: movie cube, whose transition is the turning cube
constexpr int kFlashMirror = 2;  // F3: its recall flashes white
constexpr int kGears = 6;       // F7: gears in smoke
constexpr int kSpikeBall = 8;   // F9: spike ball with the after-image
constexpr int kBlobFeedback = 9;  // F10: stacked panels that show the final output
constexpr int kJellyfish = 10;    // F11: its recall fades in from black
constexpr int kSpiralCubes = 18;  // Shift+F7

// The program's take made anew as recording starts one, on the output's state, with the given
// recalls (at seconds, of slots) and the end at seconds; nothing to save.
void MakeOutputTake(const std::vector<std::pair<double, int>>& recalls, double end) {
  CQelRenderEngine* engine = TheScreenView()->GetEngine();
  TakeData* take = TheMainFrame()->GetTakeData();
  take->Reset();
  take->BeginRecording(0.0);
  {
    CArchive ar(take->AddEngineEvent(0.0), CArchive::store);
    UnderDoor([&] { engine->Serialize(0, ar); });
  }
  for (const auto& [time, slot] : recalls) take->AddSceneEvent(time, slot);
  take->AddEndMarker(end);
  take->SetChanged(false);
}

// A take recorded from a cleared output (the transition left from the cube scene): the tunnel at
// 0.5 s, the spike ball at 1.25 s, the end at 2 s. It is played back to its end, the gears are
// recalled onto the output and the take exported; then the output is cleared and the take exported
// again. Both movies start black, as the take does, and hold the same frames.
TEST_F(ExportTakeOnlyTest, TheSameTakeGivesTheSameMovieWhateverWasLiveOrPlayedBefore) {
  const std::string afterGears = (folder.Root() / "after-gears.avi").string();
  const std::string afterClear = (folder.Root() / "after-clear.avi").string();
  HRESULT begun[2] = {E_FAIL, E_FAIL};
  unsigned drawn = 0;
  bool held = false;
  double litLive = 0.0;
  const auto lit = [] { return OutputShare([](const QColor& c) { return c.value() > 40; }); };
  const auto dark = [] { return OutputShare([](const QColor& c) { return c.value() > 8; }) < 0.002; };
  const auto settled = [&] {
    return OutputShowsFrameAfter(drawn) && !UnderDoor([] { return TheScreenView()->GetEngine()->IsTransitioning(); });
  };
  const auto idle = [] { return TheMainFrame()->GetTakeState() == CMainFrame::kTakeIdle; };
  LoopScript script(
      {
          [&] { return OutputPictures() >= 3 && TheMainFrame()->RecallScene(kCube, false); },
          [&] {
            if (!settled() || lit() < 0.2) return false;
            TheMainFrame()->OnClear();
            drawn = DrawnFrames();
            return true;
          },
          [&] {
            if (!settled() || !dark()) return false;
            MakeOutputTake({{0.5, kTunnel}, {1.25, kSpikeBall}}, 2.0);
            return TheMainFrame()->GetTake()->Play();
          },
          [&] {
            if (!idle()) return false;
            return TheMainFrame()->RecallScene(kGears, false);
          },
          [&] {
            drawn = DrawnFrames();
            return true;
          },
          [&] {
            if (!settled() || lit() < 0.2) return false;
            litLive = lit();
            begun[0] = TheMainFrame()->BeginMovieExport(afterGears.c_str());
            return true;
          },
          [&] {
            if (!idle()) return false;
            TheMainFrame()->OnClear();
            drawn = DrawnFrames();
            return true;
          },
          Until([&] { return settled() && dark(); }, &held),
          [&] {
            begun[1] = TheMainFrame()->BeginMovieExport(afterClear.c_str());
            return true;
          },
          [&] { return idle(); },
      });
  CvelmApp app(folder.Path().c_str());
  EXPECT_EQ(0, app.InitInstance());
  EXPECT_TRUE(script.Finished()) << "steps done: " << script.StepsDone();
  EXPECT_EQ(0, begun[0]);
  EXPECT_EQ(0, begun[1]);
  EXPECT_GT(litLive, 0.2) << "the gears were not on the output before the first export";
  EXPECT_EQ(0, app.ExitInstance());

  ExpectTheSameFirstSecond({afterGears, afterClear}, {"after the gears", "after the clear"}, 200);
}

// A take whose opening shows the output in stacked panels and nothing else, from the live show
// of the blob-feedback scene; the tunnel at 0.5 s, the end at 1 s. It is exported with the gears
// on the output, then with the spiral cubes on the output and the command right behind a frame of
// the longest step (a preview's 4 s). The panels start on the black the program's first frame
// shows, so both movies open black, move by the movie's own step from frame 0 and hold the same
// frames.
TEST_F(ExportTakeOnlyTest, ATakeThatShowsTheOutputExportsTheSameWhateverWasLive) {
  const std::string afterGears = (folder.Root() / "after-gears.avi").string();
  const std::string afterCubes = (folder.Root() / "after-cubes.avi").string();
  HRESULT begun[2] = {E_FAIL, E_FAIL};
  float firstStep = 0.0f, exportStep = 0.0f;
  unsigned drawn = 0;
  double litLive[2] = {0.0, 0.0};
  const auto lit = [] { return OutputShare([](const QColor& c) { return c.value() > 40; }); };
  const auto settled = [&] {
    return OutputShowsFrameAfter(drawn) && !UnderDoor([] { return TheScreenView()->GetEngine()->IsTransitioning(); });
  };
  const auto idle = [] { return TheMainFrame()->GetTakeState() == CMainFrame::kTakeIdle; };
  const auto recall = [&](int slot) {
    if (!TheMainFrame()->RecallScene(slot, false)) return false;
    drawn = DrawnFrames();
    return true;
  };
  LoopScript script(
      {
          [&] { return OutputPictures() >= 3 && recall(kBlobFeedback); },
          [&] {
            if (!settled() || lit() < 0.05) return false;
            CQelRenderEngine* engine = TheScreenView()->GetEngine();
            TakeData* take = TheMainFrame()->GetTakeData();
            take->Reset();
            take->BeginRecording(0.0);
            {
              CArchive ar(take->AddEngineEvent(0.0), CArchive::store);
              UnderDoor([&] {
                for (const char* name : {"Background", "GBlob"}) engine->QueryRender(name)->Show(0, false);
                engine->Serialize(0, ar);
              });
            }
            take->AddSceneEvent(0.5, kTunnel);
            take->AddEndMarker(1.0);
            take->SetChanged(false);
            return recall(kGears);
          },
          [&] {
            if (!settled() || lit() < 0.2) return false;
            litLive[0] = lit();
            begun[0] = TheMainFrame()->BeginMovieExport(afterGears.c_str());
            return true;
          },
          [&] { return idle() && recall(kSpiralCubes); },
          [&] {
            if (!settled() || lit() < 0.05) return false;
            litLive[1] = lit();
            UnderDoor([&] {
              TheScreenView()->m_fElapsedTime = 4.0f;
              begun[1] = TheMainFrame()->BeginMovieExport(afterCubes.c_str());
              // What the export's first frame moves by: no frame can run before it under the hold.
              firstStep = TheScreenView()->m_fElapsedTime;
              exportStep = TheScreenView()->m_fExportStep;
            });
            return true;
          },
          [&] { return idle(); },
      });
  CvelmApp app(folder.Path().c_str());
  EXPECT_EQ(0, app.InitInstance());
  EXPECT_TRUE(script.Finished()) << "steps done: " << script.StepsDone();
  EXPECT_EQ(0, begun[0]);
  EXPECT_EQ(0, begun[1]);
  EXPECT_GT(litLive[0], 0.2) << "the gears were not on the output before the first export";
  EXPECT_GT(litLive[1], 0.05) << "the cubes were not on the output before the second export";
  EXPECT_FLOAT_EQ(1.0f / 24.0f, exportStep);
  EXPECT_FLOAT_EQ(exportStep, firstStep) << "the first frame moves by the step drawn before the export";
  EXPECT_EQ(0, app.ExitInstance());

  ExpectTheSameFirstSecond({afterGears, afterCubes}, {"after the gears", "after the cubes"}, 100);
}

// Takes recorded once a scene's recall was long over, the scene's recall a white flash or a fade
// in from black: each recalls the other scene at 0.5 s, the end at 1 s. A movie opens on the
// scene as the output showed it, its recall not played again, and the take's own recall plays
// its flash or fade as recorded.
TEST_F(ExportTakeOnlyTest, ATakeBegunOnAShownSceneOpensOnItAndPlaysOnlyItsOwnRecalls) {
  struct Case {
    int opening, recalled;
    const char* name;
    bool recallFlashes;  // else it fades in from black
  };
  const Case cases[] = {{kFlashMirror, kJellyfish, "the flash mirror", false},
                        {kJellyfish, kFlashMirror, "the jellyfish rail", true}};
  constexpr int kCases = 2;
  std::string paths[kCases];
  HRESULT begun[kCases] = {E_FAIL, E_FAIL};
  double live[kCases] = {0.0, 0.0};
  unsigned drawn = 0;
  const auto settled = [&] {
    return OutputShowsFrameAfter(drawn) && !UnderDoor([] {
      CQelRenderEngine* engine = TheScreenView()->GetEngine();
      return engine->IsTransitioning() || engine->GetEffectEvent()->IsAlive();
    });
  };
  const auto idle = [] { return TheMainFrame()->GetTakeState() == CMainFrame::kTakeIdle; };
  std::vector<LoopScript::Step> steps = {[] { return OutputPictures() >= 3; }};
  for (int i = 0; i < kCases; ++i) {
    paths[i] = (folder.Root() / ("take-" + std::to_string(i) + ".avi")).string();
    steps.push_back([&, i] {
      if (!idle() || !TheMainFrame()->RecallScene(cases[i].opening, false)) return false;
      drawn = DrawnFrames();
      return true;
    });
    steps.push_back([&, i] {
      if (!settled()) return false;
      live[i] = OutputLuma();
      MakeOutputTake({{0.5, cases[i].recalled}}, 1.0);
      begun[i] = TheMainFrame()->BeginMovieExport(paths[i].c_str());
      return true;
    });
  }
  steps.push_back(idle);
  LoopScript script(std::move(steps));
  CvelmApp app(folder.Path().c_str());
  EXPECT_EQ(0, app.InitInstance());
  EXPECT_TRUE(script.Finished()) << "steps done: " << script.StepsDone();
  EXPECT_EQ(0, app.ExitInstance());

  for (int i = 0; i < kCases; ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.name);
    EXPECT_EQ(0, begun[i]);
    const MovieFacts movie = ReadMovie(paths[i], 1000);
    ASSERT_TRUE(movie.opened);
    EXPECT_TRUE(HoldsTheTake(movie, 100, 24));
    ASSERT_GE(movie.pictures.size(), 20u);
    // The opening as it was live (the scenes' own motion moves it a little), not white, not black.
    EXPECT_GT(live[i], 10.0);
    EXPECT_NEAR(Luma(movie.pictures[0]), live[i], 0.5 * live[i] + 5.0) << "frame 0";
    // The recall at 0.5 s shows from the next frames on.
    double brightest = 0.0, darkest = 255.0;
    for (int k = 12; k < 17; ++k) {
      brightest = std::max(brightest, Luma(movie.pictures[k]));
      darkest = std::min(darkest, Luma(movie.pictures[k]));
    }
    if (c.recallFlashes)
      EXPECT_GT(brightest, 200.0) << "no white flash after the take's recall";
    else
      EXPECT_LT(darkest, 3.0) << "no fade from black after the take's recall";
  }
}

}  // namespace
}  // namespace apptest
