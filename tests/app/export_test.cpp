// Movie export of a take: frame-stepped at 24, 30 and 60 frames a second whatever the machine's
// speed, at the export size, with the take's sound track; Cancel; a disk that is full.
#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <sys/mount.h>
#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>

#include "MainFrame.h"
#include "QelMixerBase.h"
#include "QelRenderBase.h"
#include "QelRenderEngine.h"
#include "TakeData.h"
#include "loop_script.h"
#include "media_fixture.h"
#include "movie_facts.h"
#include "velmCommandIds.h"
#include "velmFileReport.h"
#include "win/profile.h"
#include "win/storefile.h"
#include "program_windows.h"

namespace apptest {
namespace {

namespace fs = std::filesystem;
using movietest::BlockMeans;
using movietest::HoldsTheTake;
using movietest::MeanDifference;
using movietest::MovieFacts;
using movietest::ReadMovie;
using movietest::WriteWave;

// Each export test starts from the AppTest fixture, with the built media copied into the test
// folder before the program opens it.
class ExportTest : public AppTest {
 protected:
  // The base SetUp runs first so the folder exists before CopyBuiltMedia fills it.
  void SetUp() override {
    AppTest::SetUp();
    CopyBuiltMedia(folder);
    ui.messageAnswer = IDNO;  // the media set is not saved at close
  }

  // The take: an engine event at 0 that shows the texture layer (the plasma, a picture that
  // holds still) under the blur mixer, and the end marker at seconds.
  static void MakeTake(double seconds, const std::string& sound) {
    // The sound flag and reference are set only for a non-empty path; a take left without sound
    // makes the export command ask first, as the cancel test checks.
    TakeData* take = MakeTextureTake(seconds);
    if (!sound.empty()) {
      take->SetFlags(TakeData::kSoundFile);
      take->SetSoundReference(sound.c_str());
    }
  }
};

// The profile value written as Export/fps, the frame rate it must give, the size string (empty
// leaves the key unwritten) and the frame size it must give.
struct RateCase {
  int setting;
  int fps;
  const char* size;
  int width, height;
};

class ExportRateTest : public ExportTest, public ::testing::WithParamInterface<RateCase> {};

TEST_P(ExportRateTest, WritesTheTakesFramesAtTheRateAndSizeWithItsSound) {
  const RateCase c = GetParam();
  win::WriteProfileString("Export", "fps", std::to_string(c.setting).c_str(), folder.Ini());
  // With an empty size the key stays unset, so the default size applies: 320x240 in the first
  // case.
  if (*c.size) win::WriteProfileString("Export", "size", c.size, folder.Ini());
  const fs::path wave = folder.Root() / "track.wav";
  // The 4 s wave is longer than the 3 s take, so an audio length near 3 s shows the track was cut
  // to the take.
  WriteWave(wave, 4.0);
  const std::string movie = (folder.Root() / "take.avi").string();

  HRESULT begun = E_FAIL;
  QImage live;
  int before = 0;
  bool idleAfter = false;
  LoopScript script(
      {
          [&] {
            // At least three output pictures means the program is running its show before the take
            // is made.
            if (OutputPictures() < 3) return false;
            MakeTake(3.0, wave.string());
            before = OutputPictures();
            return true;
          },
          [&] {  // the same picture rendered live, for comparison
            // Six more pictures after the take is made; the deep copy keeps the reference fixed
            // while the window goes on drawing.
            if (OutputPictures() < before + 6) return false;
            live = TheScreenView()->GetOutputWindow()->GetPicture().copy();
            begun = TheMainFrame()->BeginMovieExport(movie.c_str());
            return true;
          },
          [&] {
            // The export runs until the take state is idle again; BeginMovieExport's result is
            // checked for 0 after the program exits.
            if (TheMainFrame()->GetTakeState() != CMainFrame::kTakeIdle) return false;
            before = OutputPictures();
            return true;
          },
          [&] {  // live frames again, with a sane clock
            if (OutputPictures() < before + 3) return false;
            // Live frames must leave export mode and step by less than a second, so the export's
            // time does not carry into the show.
            idleAfter = !TheScreenView()->m_bExportMode && TheScreenView()->m_fElapsedTime < 1.0f;
            return true;
          },
      });
  CvelmApp app(folder.Path().c_str());
  EXPECT_EQ(0, app.InitInstance());
  EXPECT_TRUE(script.Finished()) << "steps done: " << script.StepsDone();
  EXPECT_EQ(0, begun);
  EXPECT_TRUE(idleAfter);
  EXPECT_TRUE(OtherMessages(ui).empty()) << OtherMessages(ui).front();
  EXPECT_EQ(0, app.ExitInstance());

  const MovieFacts facts = ReadMovie(movie, 40);
  ASSERT_TRUE(facts.opened);
  EXPECT_TRUE(HoldsTheTake(facts, 300, c.fps)) << "the take's 3 s at the rate";
  EXPECT_NEAR(c.fps, facts.rate, 0.01);
  EXPECT_EQ(c.width, facts.width);
  EXPECT_EQ(c.height, facts.height);
  EXPECT_TRUE(facts.hasAudio);
  EXPECT_EQ(44100, facts.audioRate);
  EXPECT_NEAR(3.0, facts.audioSeconds, 0.05) << "the sound track cut to the take";
  // the frames are the rendered picture (the plasma holds still), not black or garbage
  ASSERT_FALSE(live.isNull());
  // The live QImage's rows are bytesPerLine apart, while the decoded frames are packed three bytes
  // a pixel, so each gets its own stride; block means are compared, allowing a mean difference
  // under 24.
  const auto reference = BlockMeans(live.constBits(), live.width(), live.height(), static_cast<int>(live.bytesPerLine()),
                                    true, 4);
  // Frame 2, the middle and the last are sampled; with no pictures size() - 1 wraps to the largest
  // value, and the ASSERT_LT stops before indexing.
  for (std::size_t k : {std::size_t{2}, facts.pictures.size() / 2, facts.pictures.size() - 1}) {
    ASSERT_LT(k, facts.pictures.size());
    const auto exported = BlockMeans(facts.pictures[k].data(), facts.width, facts.height, facts.width * 3, false, 4);
    EXPECT_LT(MeanDifference(reference, exported), 24.0) << "frame " << k;
  }
}

// Settings 0, 1 and 2 give 24, 30 and 60 frames a second; the name generator turns each case into
// a suffix such as 30fps.
INSTANTIATE_TEST_SUITE_P(Rates, ExportRateTest,
                         ::testing::Values(RateCase{0, 24, "", 320, 240}, RateCase{1, 30, "160x120", 160, 120},
                                           RateCase{2, 60, "640x480", 640, 480}),
                         [](const ::testing::TestParamInfo<RateCase>& info) {
                           return std::to_string(info.param.fps) + "fps";
                         });

TEST_F(ExportTest, CommandAsksWithoutSoundAndCancelLeavesAReadableMovieAndTheShowRunning) {
  const std::string movie = (folder.Root() / "cancelled.avi").string();
  ui.savePath = movie;
  bool cancelled = false;
  int before = 0;
  int statesAfter = -1;
  LoopScript script(
      {
          [&] {
            if (OutputPictures() < 3) return false;
            // The no-sound path leads to a confirmation, which the test counts below.
            MakeTake(600.0, "");  // ten minutes: cancelled long before the end
            // Posting the command lets this step return before the command's modal dialogs take
            // over the event loop.
            QTimer::singleShot(0, [] { TheMainFrame()->OnCommand(ID_MOVIE_EXPORT); });
            return true;
          },
          [&] {  // the progress dialog runs; Cancel after a while
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            // Cancel comes only once the take's time reaches 0.5 s, so some frames have been
            // written; reject() is the dialog's Cancel.
            if (!dialog || TheScreenView()->m_fTime < 0.5f) return false;
            dialog->reject();
            cancelled = true;
            return true;
          },
          [&] {
            // After the cancel the take must go idle and three more live pictures must follow,
            // showing the show runs on.
            if (TheMainFrame()->GetTakeState() != CMainFrame::kTakeIdle) return false;
            before = OutputPictures();
            return true;
          },
          [&] {
            if (OutputPictures() < before + 3) return false;
            statesAfter = TheMainFrame()->GetTakeState();
            return true;
          },
      });
  CvelmApp app(folder.Path().c_str());
  EXPECT_EQ(0, app.InitInstance());
  EXPECT_TRUE(script.Finished()) << "steps done: " << script.StepsDone();
  EXPECT_TRUE(cancelled);
  EXPECT_EQ(CMainFrame::kTakeIdle, statesAfter);
  // ui.savePath answers the save dialog; the only question recorded must be the no-sound one.
  ASSERT_EQ(1u, ui.confirmations.size()) << "a take without sound asks first";
  EXPECT_EQ(velmLoadString(IDS_EXPORT_NO_SOUND).str(), ui.confirmations[0]);
  EXPECT_TRUE(OtherMessages(ui).empty()) << OtherMessages(ui).front();
  EXPECT_EQ(0, app.ExitInstance());
  const MovieFacts facts = ReadMovie(movie, 0);
  ASSERT_TRUE(facts.opened) << "a cancelled export leaves a closed movie";
  EXPECT_GT(facts.frames, 0);
  // 600 s at 24 frames a second is 14400 frames, so fewer proves the export stopped early.
  EXPECT_LT(facts.frames, 600 * 24);
  EXPECT_FALSE(facts.hasAudio);
}

TEST_F(ExportTest, FullDiskIsReportedAndTheShowGoesOn) {
  // a movie file on a device that is always full
  const fs::path full = folder.Root() / "full.avi";
  // Writes to /dev/full fail with ENOSPC, so the movie named by the link can never be written.
  fs::create_symlink("/dev/full", full);
  ui.savePath = full.string();
  // The cancel test leaves this entry unset and gets the no-sound question; here it is set to No.
  win::WriteProfileString("WARNING", "EXPORT_MOVIE", "No", folder.Ini());
  int before = 0;
  bool running = false;
  LoopScript script(
      {
          [&] {
            if (OutputPictures() < 3) return false;
            MakeTake(3.0, "");
            QTimer::singleShot(0, [] { TheMainFrame()->OnCommand(ID_MOVIE_EXPORT); });
            return true;
          },
          [&] {
            // Both a message and the idle state are needed: the message alone does not show the
            // export has stopped.
            if (OtherMessages(ui).empty() || TheMainFrame()->GetTakeState() != CMainFrame::kTakeIdle) return false;
            before = OutputPictures();
            return true;
          },
          [&] {
            if (OutputPictures() < before + 3) return false;
            running = !TheScreenView()->m_bExportMode;
            return true;
          },
      });
  CvelmApp app(folder.Path().c_str());
  EXPECT_EQ(0, app.InitInstance());
  EXPECT_TRUE(script.Finished()) << "steps done: " << script.StepsDone();
  EXPECT_TRUE(running);
  ASSERT_EQ(1u, OtherMessages(ui).size());
  EXPECT_EQ(velmLoadString(IDS_EXPORT_WRITE_FAILED).str(), OtherMessages(ui)[0]);
  EXPECT_EQ(0, app.ExitInstance());
  // The device named as the movie is written in place and never removed.
  struct stat st{};
  // The target must still be the character device: the export wrote through the link in place and
  // did not replace or remove it.
  ASSERT_EQ(0, ::stat("/dev/full", &st));
  EXPECT_TRUE(S_ISCHR(st.st_mode));
}

// An export over a movie kept earlier that fails (the file cannot be made, a write fails, the
// disk is full, the rename fails) keeps the earlier file byte for byte, leaves no partial file,
// says so and logs the path with the system's reason.
TEST_F(ExportTest, AFailedExportKeepsTheEarlierFileAndLeavesNoPartialFile) {
  const fs::path small = folder.Root() / "small";
  fs::create_directory(small);
  // A real full disk where a tmpfs can be mounted (root); otherwise that case is left out.
  const bool mounted = ::mount("tmpfs", small.c_str(), "tmpfs", 0, "size=2m") == 0;
  // The guard's destructor detaches the tmpfs on every way out of the test, including a failed
  // ASSERT and the GTEST_SKIP; MNT_DETACH unmounts even while busy.
  struct Unmount {
    const fs::path& path;
    bool mounted;
    ~Unmount() {
      if (mounted) ::umount2(path.c_str(), MNT_DETACH);
    }
  } unmount{small, mounted};
  struct Case {
    fs::path movie;
    // Where InjectStoreFailure breaks the store: making the file, a write, or the final rename.
    win::StoreStep step;
    int error;  // 0: a real full disk
    double seconds;
  };
  std::vector<Case> cases = {
      {folder.Root() / "kept.avi", win::StoreStep::kCreate, EACCES, 1.0},
      {folder.Root() / "kept.avi", win::StoreStep::kWrite, EIO, 1.0},
      {folder.Root() / "kept.avi", win::StoreStep::kWrite, ENOSPC, 1.0},
      {folder.Root() / "kept.avi", win::StoreStep::kRename, EIO, 1.0},
  };
  // A 20 s take against a 2 MB tmpfs that already holds the earlier file; with error 0 nothing is
  // injected, so only real space runs out.
  if (mounted) cases.push_back({small / "kept.avi", win::StoreStep::kCreate, 0, 20.0});
  // 300 KiB of one letter, written to each case's path before the program starts; the four root
  // cases share one file.
  const std::string earlier(300 * 1024, 'k');
  for (const Case& c : cases) std::ofstream(c.movie, std::ios::binary) << earlier;
  win::WriteProfileString("WARNING", "EXPORT_MOVIE", "No", folder.Ini());

  // The message count each export must reach: one more than when its command was posted.
  std::size_t next = 0;
  std::vector<std::size_t> messagesAfter;
  std::vector<LoopScript::Step> steps = {[] { return OutputPictures() >= 3; }};
  for (std::size_t i = 0; i < cases.size(); ++i) {
    steps.push_back([&, i] {
      const Case& c = cases[i];
      MakeTake(c.seconds, "");
      ui.savePath = c.movie.string();
      // A failure is injected only for a nonzero error and is cleared once that export ends, so
      // the next case starts clean.
      if (c.error) win::InjectStoreFailure(c.step, c.error, c.movie.string());
      QTimer::singleShot(0, [] { TheMainFrame()->OnCommand(ID_MOVIE_EXPORT); });
      next = OtherMessages(ui).size() + 1;
      return true;
    });
    steps.push_back([&] {
      if (OtherMessages(ui).size() < next || TheMainFrame()->GetTakeState() != CMainFrame::kTakeIdle) return false;
      win::ClearStoreFailure();
      messagesAfter.push_back(OtherMessages(ui).size());
      return true;
    });
  }
  LoopScript script(std::move(steps));
  CvelmApp app(folder.Path().c_str());
  EXPECT_EQ(0, app.InitInstance());
  EXPECT_TRUE(script.Finished()) << "steps done: " << script.StepsDone();
  EXPECT_EQ(0, app.ExitInstance());

  const auto messages = OtherMessages(ui);
  // One write-failed message per case and no other message.
  EXPECT_EQ(messages, std::vector<std::string>(cases.size(), velmLoadString(IDS_EXPORT_WRITE_FAILED).str()));
  const std::string log = ReadFileBytes(folder.Path() + "/velmora.log");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.movie.string() + " " + std::to_string(c.error));
    EXPECT_EQ(ReadFileBytes(c.movie.string()), earlier);
    for (const auto& entry : fs::directory_iterator(c.movie.parent_path()))
      EXPECT_NE(0u, entry.path().filename().string().rfind("kept.avi.", 0)) << entry.path();
    EXPECT_NE(std::string::npos, log.find("[" + c.movie.string() + "]"));
    // The real full-disk case has no injected error, so its logged reason is ENOSPC's.
    EXPECT_NE(std::string::npos, log.find(velmFileReason(c.error ? c.error : ENOSPC)));
  }
  // The skip comes after all checks, so the four injected cases still count when no tmpfs can be
  // mounted.
  if (!mounted) GTEST_SKIP() << "the full-disk case needs a tmpfs, which cannot be mounted here";
}

}  // namespace
}  // namespace apptest
