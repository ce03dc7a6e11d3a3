// Whole shows, one after another, the way the first minute of a gig goes: the built program
// started from a copy of its folder on a display of its own; scenes recalled with the scene keys
// (F1-F12, Shift and Ctrl rows) from its first seconds while the default media still load, with
// clicks and screen captures between them; a scene stored and recalled at once, and recalled
// again onto a cleared output; a media set of large pictures and movies opened and another opened
// while the media pane still marks the first's as loading; a take recorded and played back onto
// a cleared output; the show ended by the close command or by a polite kill. Every show must end
// with status 0 and every step must see what it claims: a crash, an abort, a hang, a sanitizer
// report or a failed step fails the show. A failed step ends the steps and the show still ends
// as a show ends (its questions answered No), so the failure is that step's; the show's folder
// is kept with the program's log and the stacks of all its threads (from its core file, or from
// a debugger attached to a hung program).
//
// VELMORA_STRESS_SHOWS  shows this run plays (default 2: the short form the suite runs);
// VELMORA_STRESS_SEED   the first show's seed for the order and pace of its keys (default: the time);
// VELMORA_STRESS_OUT    where failed shows are kept and each show's line is added to results.txt
//                       (default /tmp/velmora_stress);
// VELMORA_STRESS_ENV    more of the program's environment, entries separated by spaces (the
//                       checking allocator, huge pages off, a sanitizer's options).
// scripts/stress.sh runs many of these beside a busy loop per core, in every mode.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "MediaManager.h"
#include "bench_media.h"
#include "xvfb_operator.h"
#include "xvfb_program.h"
#include "xvfb_shots.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using xvfbprogram::kOpenTitle;
using xvfbprogram::kToolX;
using xvfbprogram::Operator;

std::string Env(const char* name, const std::string& otherwise) {
  const char* value = std::getenv(name);
  return value && *value ? value : otherwise;
}

std::vector<std::string> Words(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> words;
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

// The pictures of the two media sets, made once for the run; the sets name them by absolute path
// and are copied into each show's folder, where the open dialog starts. The large set's twenty
// textures, most of them 4096 x 4096, keep the loader busy for seconds even on a quiet machine
// (what loads before the second set lets the loads go is all the memory they take); the small
// set's slots from the third on are empty, so the pane tells the sets apart.
struct StressMedia {
  static constexpr int kLargeTextures = 20;
  fs::path folder;
  fs::path large, small;  // the media set files
  bool made = false;

  explicit StressMedia(const fs::path& root) : folder(root) {
    fs::create_directories(folder);
    struct Picture {
      const char* name;
      const char* encoder;
      int width, height;
    };
    const Picture large[] = {{"4096x4096.jpg", "mjpeg", 4096, 4096},  {"2048x2048.png", "png", 2048, 2048},
                             {"1920x1080_0.jpg", "mjpeg", 1920, 1080}, {"1920x1080_1.jpg", "mjpeg", 1920, 1080},
                             {"1920x1080_2.jpg", "mjpeg", 1920, 1080}, {"1920x1080_3.jpg", "mjpeg", 1920, 1080},
                             {"1024x1024.jpg", "mjpeg", 1024, 1024}};
    const Picture small[] = {{"1280x720.jpg", "mjpeg", 1280, 720}, {"512x512.png", "png", 512, 512}};
    MediaSet largeSet, smallSet;
    made = true;
    int slot = 0;
    for (const Picture& p : large)
      made = made && benchmedia::WritePicture(folder / p.name, p.encoder, p.width, p.height);
    // The large picture under a name of its own for every slot it fills: a set names each file
    // once.
    for (; slot < kLargeTextures - 6; ++slot) {
      const fs::path name = folder / ("4096x4096_" + std::to_string(slot) + ".jpg");
      std::error_code error;
      if (!fs::exists(name)) fs::create_hard_link(folder / large[0].name, name, error);
      made = made && !error;
      largeSet.SetEntry(MediaManager::kTexture, slot, name.c_str());
    }
    for (const Picture& p : large)
      if (&p != &large[0]) largeSet.SetEntry(MediaManager::kTexture, slot++, (folder / p.name).c_str());
    slot = 0;
    for (const Picture& p : small) {
      made = made && benchmedia::WritePicture(folder / p.name, p.encoder, p.width, p.height);
      smallSet.SetEntry(MediaManager::kTexture, slot++, (folder / p.name).c_str());
    }
    // Movies: the program's own sample movie twice in the large set (two players of one file)
    // and once in the other.
    const fs::path movie = fs::path(VELMORA_PROGRAM_DIR) / "Movie" / "01_SpinningLogo.avi";
    largeSet.SetEntry(MediaManager::kMovie, 0, movie.c_str());
    largeSet.SetEntry(MediaManager::kMovie, 1, movie.c_str());
    smallSet.SetEntry(MediaManager::kMovie, 0, movie.c_str());
    this->large = folder / "large.mcf";
    this->small = folder / "small.mcf";
    made = made && benchmedia::WriteMediaSet(largeSet, this->large.string()) &&
           benchmedia::WriteMediaSet(smallSet, this->small.string());
  }
  ~StressMedia() {
    std::error_code ignored;
    fs::remove_all(folder, ignored);
  }
};

// How a show ended, as one line of results.txt: its number, seed, end, status and seconds.
struct Ending {
  bool ok = false;
  std::string how;  // "exit 0", "exit 1", "signal 11", "hang", and the step that failed
};

Ending Judge(xvfbprogram::Session& session, bool ended) {
  if (!ended) return {false, "hang"};
  const int status = session.ProgramWaitStatus();
  Ending ending;
  if (WIFEXITED(status)) {
    ending.how = "exit " + std::to_string(WEXITSTATUS(status));
    ending.ok = WEXITSTATUS(status) == 0;
  } else if (WIFSIGNALED(status)) {
    ending.how = "signal " + std::to_string(WTERMSIG(status));
  } else {
    ending.how = "status " + std::to_string(status);
  }
  // A sanitizer's report fails the show whatever its status.
  const std::string log = session.ProgramLog();
  for (const char* report : {"ERROR: AddressSanitizer", "ERROR: LeakSanitizer", "WARNING: ThreadSanitizer",
                             "malloc(): ", "free(): ", "double free or corruption", "corrupted size vs"})
    if (log.find(report) != std::string::npos) {
      ending.ok = false;
      ending.how += std::string(", ") + report;
    }
  return ending;
}

// Keeps what shows why a show failed: the program's and the display's logs, its settings and
// log file, its core file with the stacks of every thread, or the stacks of the hung program.
void KeepFailedShow(xvfbprogram::Session& session, const fs::path& kept, bool hung) {
  fs::create_directories(kept);
  std::error_code ignored;
  for (const char* name : {"program.log", "xvfb.log", "velmora.log", "velmora.ini", "menus.txt"})
    fs::copy_file(session.Root() / name, kept / name, fs::copy_options::overwrite_existing, ignored);
  xvfbprogram::Shot(session, "failed").save(QString::fromStdString((kept / "screen.png").string()));
  const std::string program = (session.Root() / "Velmora").string();
  const std::string gdb = "gdb -batch -nx -ex 'set pagination off' -ex 'info sharedlibrary' "
                          "-ex 'thread apply all bt full' ";
  if (hung) {
    std::system((gdb + "-p " + std::to_string(session.ProgramPid()) + " > '" + (kept / "stacks.txt").string() +
                 "' 2>&1")
                    .c_str());
    return;
  }
  for (const auto& entry : fs::directory_iterator(session.Root(), ignored)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind("core", 0) != 0 || !entry.is_regular_file()) continue;
    fs::copy_file(entry.path(), kept / name, fs::copy_options::overwrite_existing, ignored);
    fs::copy_file(program, kept / "Velmora", fs::copy_options::overwrite_existing, ignored);
    std::system((gdb + "'" + program + "' '" + entry.path().string() + "' > '" + (kept / "stacks.txt").string() +
                 "' 2>&1")
                    .c_str());
  }
}

// The scene grid's cell of a slot (rows of twelve: F1-F12, Shift and Ctrl rows) and its store
// and clear buttons, in the scene-select window at (0, 570).
QPoint SceneCellMiddle(int slot) { return {43 + 50 * (slot % 12) + 22, 570 + 4 + 50 * (slot / 12) + 22}; }
constexpr QPoint kStoreButton{86, 727};
constexpr QPoint kClearButton{179, 727};
// The slot the show stores its own scene on (Ctrl+F1); the random stores keep off it.
constexpr int kShowSlot = 24;

// The scene keys, in a random order and pace.
class Player {
 public:
  Player(xvfbprogram::Session& session, Operator& op, unsigned seed) : m_session(session), m_op(op), m_random(seed) {}

  // A few scene keys on the output window, some with a click or a screen capture between them.
  void Recalls(int count) {
    static const char* const kRows[] = {"", "shift+", "ctrl+"};
    for (int i = 0; i < count && m_session.ProgramRunning(); ++i) {
      const int row = Pick(0, 9) < 6 ? 0 : Pick(1, 2);  // the sample scenes fill the first rows
      m_op.Key(std::string(kRows[row]) + "F" + std::to_string(Pick(1, 12)));
      switch (Pick(0, 7)) {
        case 0: m_op.Click(kToolX + 23, 19 + 23); break;  // the layer selector's mixer
        case 1: xvfbprogram::Shot(m_session, "capture"); break;
        case 2: StoreOnTheThirdRow(Pick(0, 1) == 1); break;
        default: break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(Pick(0, 600)));
    }
  }
  int Pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(m_random); }

  // A slot of the third row (Ctrl+F2-F12) selected and stored, and at once cleared again when
  // asked: the clear's click comes while the store may still wait for its thumbnail.
  void StoreOnTheThirdRow(bool clear) {
    const QPoint cell = SceneCellMiddle(kShowSlot + Pick(1, 11));
    m_op.Click(cell.x(), cell.y());
    m_session.Run("xdotool mousemove " + std::to_string(kStoreButton.x()) + " " + std::to_string(kStoreButton.y()) +
                  " click 1" +
                  (clear ? " mousemove " + std::to_string(kClearButton.x()) + " " +
                               std::to_string(kClearButton.y()) + " click 1"
                         : ""));
  }

 private:
  xvfbprogram::Session& m_session;
  Operator& m_op;
  std::mt19937 m_random;
};

const QRect kOutput(0, 0, 640, 480);

// Whether a cell of the media pane shows the pending mark: the red frame a medium's cell has
// while it loads, 8 pixels inside the cell.
bool Pending(const QImage& shot, const QRect& cell) {
  const int inset = 8, length = MediaManager::kCellSize - 2 * inset;
  int red = 0;
  for (int i = 0; i < length; ++i) {
    const QRgb p = shot.pixel(cell.left() + inset + i, cell.top() + inset);
    if (qRed(p) > 150 && qGreen(p) < 60 && qBlue(p) < 60) ++red;
  }
  return red > length / 2;
}

// One show: its steps in order. The first that fails ends the steps; the show then ends as any
// show does.
class Show {
 public:
  Show(xvfbprogram::Session& session, Operator& op, Player& player, const StressMedia& media)
      : m_session(session), m_op(op), m_player(player), m_media(media) {}

  // Runs the step unless one failed before; a step fails by returning false, by a failure it
  // recorded or by the program's end.
  void Step(const char* name, const std::function<bool()>& step) {
    if (!m_failedStep.empty()) return;
    const int failedBefore = FailedParts();
    const bool done = step();
    if (done && FailedParts() == failedBefore && m_session.ProgramRunning()) return;
    m_failedStep = name;
    if (!done && FailedParts() == failedBefore)
      ADD_FAILURE() << "step \"" << name << "\" failed\n" << m_session.Logs();
  }
  const std::string& FailedStep() const { return m_failedStep; }

  bool Start() {
    if (!xvfbprogram::WaitForPaintedProgramWindows(m_session)) return false;
    // Every layer starts hidden: what the output shows then is dark.
    const QImage start = m_op.Shot("start");
    m_dark = xvfbprogram::Brightness(start, kOutput) + 2.0;
    return !start.isNull();
  }

  // F1 (the sample bank's first scene) on the output, waited for.
  bool LightTheOutput(const std::string& name) {
    m_op.Key("F1");
    return OutputShows(name, true);
  }
  // The output cleared (Esc hides every layer), waited for.
  bool ClearTheOutput(const std::string& name) {
    m_op.Key("Escape");
    return OutputShows(name, false);
  }
  // Waits until the output is lit (or dark).
  bool OutputShows(const std::string& name, bool lit) {
    const auto shows = [&](const QImage& s) { return (xvfbprogram::Brightness(s, kOutput) > m_dark) == lit; };
    return shows(m_op.ShotWhen(name, shows));
  }

  // The lit output stored on the show's slot and recalled right behind the store, while the store
  // may still wait for its thumbnail.
  bool StoreAndRecall() {
    if (!LightTheOutput("before the store")) return false;
    const QPoint cell = SceneCellMiddle(kShowSlot);
    m_op.Click(cell.x(), cell.y());
    m_op.Click(kStoreButton.x(), kStoreButton.y());
    m_op.Key("ctrl+F1");
    return true;
  }
  // The output cleared, then the key's scene or take lights it again.
  bool LightsTheClearedOutput(const std::string& key, const std::string& name) {
    if (!ClearTheOutput("cleared before " + name)) return false;
    m_op.Key(key);
    return OutputShows(name, true);
  }

  // The media pane set to the texture slots: the mixer selected (its layers listed below it),
  // then the tunnel, whose media are textures.
  bool ShowTheTextureSlots() {
    m_op.Click(kToolX + 23, 40);
    const QImage selected = m_op.ShotWhen("mixer selected", [&](const QImage& s) { return m_op.FindMenuHeight(s); });
    if (!m_op.FindMenuHeight(selected)) return false;
    m_op.Click(kToolX + 7 + 2 * 37 + 16, m_op.ToolY(46 + 12));
    return true;
  }
  // Whether a texture cell of the large set still shows its pending mark.
  bool LargeSetLoads(const QImage& shot) const {
    for (int slot = 0; slot < StressMedia::kLargeTextures; ++slot)
      if (Pending(shot, m_op.MediaCell(slot))) return true;
    return false;
  }

  // The large set opened, and the small one while the pane still marks a texture of the large
  // set as loading: the last picture before the second dialog's answer shows a pending mark,
  // and then the pane shows the small set (its slots from the third on bare). Where the large
  // set has loaded whole before (a quiet, fast machine) the second dialog is let go and both are
  // opened again.
  bool OpenTheSetsOneDuringTheOthersLoad() {
    if (!ShowTheTextureSlots()) return false;
    constexpr int kAttempts = 3;
    for (int attempt = 1; attempt <= kAttempts; ++attempt) {
      if (!ChooseOpenMedia() || !m_op.AnswerFileDialog(kOpenTitle, m_media.large.filename())) return false;
      const QImage loading = m_op.ShotWhen("large set loading", [&](const QImage& s) { return LargeSetLoads(s); });
      if (!LargeSetLoads(loading)) return false;
      const QImage emptyCells = loading.copy(EmptyCells());

      // The dialog opens over the pane; moved to the screen's left, it leaves the pane to be
      // painted again (its empty cells as before) while the name is typed.
      if (!ChooseOpenMedia() || !m_op.WaitForDialog(kOpenTitle) || !m_op.MoveWindow(kOpenTitle, 0, 0)) return false;
      m_op.Text(m_media.small.filename().string());
      const auto painted = [&](const QImage& s) {
        return xvfbprogram::ChangedShare(emptyCells, s.copy(EmptyCells())) < 0.02;
      };
      if (!LargeSetLoads(m_op.ShotWhen("the media pane painted again", painted))) {
        if (!m_op.Dismiss(kOpenTitle)) return false;
        continue;
      }
      m_op.Type("Return");
      if (!m_op.WaitForNoWindow(kOpenTitle)) return false;
      const auto smallSet = [&](const QImage& s) {
        for (int slot = 2; slot < StressMedia::kLargeTextures; ++slot)
          if (Pending(s, m_op.MediaCell(slot)) || xvfbprogram::Painted(s, m_op.MediaCell(slot).adjusted(6, 6, -6, -6)))
            return false;
        return true;
      };
      return smallSet(m_op.ShotWhen("small set", smallSet));
    }
    ADD_FAILURE() << "the large media set loaded whole before the second could be opened, " << kAttempts << " times";
    return false;
  }
  // The pane's last row but its two live textures: empty in both sets.
  QRect EmptyCells() const { return m_op.MediaCell(20).united(m_op.MediaCell(22)); }

  // A take recorded from a cleared output: F1 first, then the player's keys; stopped. Played
  // back onto a cleared output, its F1 lights it.
  bool RecordATake() {
    if (!ClearTheOutput("cleared before the take")) return false;
    m_op.Key("ctrl+r");
    if (!LightTheOutput("recording")) return false;
    m_player.Recalls(m_player.Pick(3, 6));
    m_op.Key("ctrl+space");
    return true;
  }

  void EndTheShow(bool closeByMenu) {
    // After a failed step the polite kill: it needs no menu, and closes a dialog left open.
    const bool byMenu = closeByMenu && m_failedStep.empty();
    m_op.EndProgram([&] {
      if (byMenu) {
        m_op.OpenFileMenu();
        m_op.Type("x");
      } else {
        kill(m_session.ProgramPid(), SIGTERM);
      }
    });
  }

 private:
  // Failures this test has recorded so far.
  static int FailedParts() {
    const ::testing::TestResult* result = ::testing::UnitTest::GetInstance()->current_test_info()->result();
    int failed = 0;
    for (int i = 0; i < result->total_part_count(); ++i) failed += result->GetTestPartResult(i).failed() ? 1 : 0;
    return failed;
  }

  // The media pane's menu and its first item, "読み込み..." (open a media set). The question
  // before a media set is loaded is off in the show's settings.
  bool ChooseOpenMedia() {
    m_op.ClickForMenu(kToolX + 8 + 55, m_op.ToolY(442 + 259 + 8));
    m_op.Type("Down Return");
    return m_session.ProgramRunning();
  }

  xvfbprogram::Session& m_session;
  Operator& m_op;
  Player& m_player;
  const StressMedia& m_media;
  double m_dark = 0.0;
  std::string m_failedStep;
};

// One show; its ending.
Ending PlayShow(const StressMedia& media, unsigned seed, bool closeByMenu, const fs::path& kept) {
  std::vector<std::string> environment = Words(Env("VELMORA_STRESS_ENV", ""));
  // glibc's own word on a corrupted heap goes to the log, not to a terminal.
  environment.push_back("LIBC_FATAL_STDERR_=1");
  xvfbprogram::Session session(
      VELMORA_PROGRAM_DIR, "1280x1024x24",
      [&](const fs::path& root) {
        std::ofstream(root / "velmora.ini") << "[SCENE]\nSCF_PATH=Sample.snf\n[WARNING]\nLOAD_MEDIA=No\n";
        for (const fs::path& set : {media.large, media.small}) fs::copy_file(set, root / set.filename());
      },
      environment);
  // scripts/stress.sh keeps the folder of a show still playing at its time limit.
  std::printf("playing seed=%u folder=%s\n", seed, session.Root().c_str());
  std::fflush(stdout);
  if (!session.Ready()) {
    ADD_FAILURE() << session.Logs();
    KeepFailedShow(session, kept, false);
    return {false, "no start"};
  }
  Operator op(session);
  Player player(session, op, seed);
  Show show(session, op, player, media);

  show.Step("start", [&] { return show.Start(); });
  // The first keys as soon as the windows are there: the default media are still loading.
  show.Step("recalls while the default media load", [&] {
    player.Recalls(player.Pick(4, 10));
    return true;
  });
  show.Step("a scene stored and recalled at once", [&] {
    const bool stored = show.StoreAndRecall();
    player.Recalls(player.Pick(2, 5));
    return stored;
  });
  // The stored slot holds its scene.
  show.Step("the stored scene recalled onto a cleared output",
            [&] { return show.LightsTheClearedOutput("ctrl+F1", "the stored scene recalled"); });
  show.Step("the second media set opened while the first loads", [&] {
    const bool opened = show.OpenTheSetsOneDuringTheOthersLoad();
    player.Recalls(player.Pick(2, 6));
    return opened;
  });
  show.Step("a take recorded", [&] { return show.RecordATake(); });
  show.Step("the take played back", [&] {
    const bool played = show.LightsTheClearedOutput("ctrl+space", "the take played back");
    player.Recalls(player.Pick(0, 3));
    // The take player's stop button: the playback, if it has not ended yet, ends here (the file
    // menu's commands wait for the take at rest).
    op.Click(211 + 17, 480 + 16 + 10);
    return played;
  });

  show.EndTheShow(closeByMenu);
  const bool hung = session.ProgramRunning();
  Ending ending = Judge(session, !hung);
  if (!show.FailedStep().empty()) {
    ending.ok = false;
    ending.how += ", step \"" + show.FailedStep() + "\" failed";
    const std::string failure = session.Failure().substr(0, session.Failure().find('\n'));
    if (!failure.empty()) ending.how += ": " + failure;
  }
  if (!ending.ok) {
    ADD_FAILURE() << "show " << seed << " ended with " << ending.how << " (kept in " << kept << ")\n"
                  << session.Logs();
    KeepFailedShow(session, kept, hung);
  }
  return ending;
}

TEST(StressShow, EveryShowEndsWithStatusZero) {
  const std::string missing = xvfbprogram::MissingXTool();
  if (!missing.empty()) GTEST_SKIP() << missing << " is not installed: the program cannot be run on a virtual display";
  const int shows = std::max(1, std::atoi(Env("VELMORA_STRESS_SHOWS", "2").c_str()));
  const unsigned firstSeed = static_cast<unsigned>(
      std::stoul(Env("VELMORA_STRESS_SEED", std::to_string(std::chrono::system_clock::now().time_since_epoch().count() %
                                                           1000000007))));
  const fs::path out = Env("VELMORA_STRESS_OUT", "/tmp/velmora_stress");
  fs::create_directories(out);
  // Core files of a crashed program are kept in its folder (the kernel's usual pattern).
  const rlimit core{RLIM_INFINITY, RLIM_INFINITY};
  setrlimit(RLIMIT_CORE, &core);

  const StressMedia media(fs::temp_directory_path() / ("velmora_stress_media_" + std::to_string(getpid())));
  ASSERT_TRUE(media.made) << "the media sets could not be made in " << media.folder;
  for (int show = 0; show < shows; ++show) {
    const unsigned seed = firstSeed + static_cast<unsigned>(show);
    const bool byMenu = show % 2 == 0;
    const fs::path kept = out / ("show-" + std::to_string(getpid()) + "-" + std::to_string(seed));
    const auto start = Clock::now();
    const Ending ending = PlayShow(media, seed, byMenu, kept);
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(Clock::now() - start).count();
    std::ofstream(out / "results.txt", std::ios::app)
        << (ending.ok ? "ok" : "FAILED") << " seed=" << seed << " end=" << (byMenu ? "menu" : "kill")
        << " status=\"" << ending.how << "\" seconds=" << seconds << " env=\"" << Env("VELMORA_STRESS_ENV", "")
        << "\"" << (ending.ok ? "" : " kept=" + kept.string()) << "\n";
  }
}

}  // namespace
