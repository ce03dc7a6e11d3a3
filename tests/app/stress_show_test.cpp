// Whole shows, one after another, the way the first minute of a gig goes: the built program
// started from a copy of its folder on a display of its own; scenes recalled with the scene keys
// (F1-F12, Shift and Ctrl rows) from its first seconds while the default media still load, with
// clicks and screen captures between them; a scene stored and recalled at once; a media set of
// large pictures and movies opened and another opened while it loads; a take recorded and played
// back; the show ended by the close command or by a polite kill. Every show must end with status
// 0: a crash, an abort, a hang or a sanitizer report fails it, and the show's folder is kept with
// the program's log and the stacks of all its threads (from its core file, or from a debugger
// attached to a hung program).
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
#include <cstdlib>
#include <filesystem>
#include <fstream>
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

// The pictures of the two media sets, made once for the run; the sets name them by absolute path.
struct StressMedia {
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
    const Picture large[] = {{"4096x4096_a.jpg", "mjpeg", 4096, 4096}, {"4096x4096_b.jpg", "mjpeg", 4096, 4096},
                             {"2048x2048.png", "png", 2048, 2048},      {"1920x1080_0.jpg", "mjpeg", 1920, 1080},
                             {"1920x1080_1.jpg", "mjpeg", 1920, 1080},  {"1920x1080_2.jpg", "mjpeg", 1920, 1080},
                             {"1920x1080_3.jpg", "mjpeg", 1920, 1080},  {"1024x1024.jpg", "mjpeg", 1024, 1024}};
    const Picture small[] = {{"1280x720.jpg", "mjpeg", 1280, 720}, {"512x512.png", "png", 512, 512}};
    MediaSet largeSet, smallSet;
    made = true;
    int slot = 0;
    for (const Picture& p : large) {
      made = made && benchmedia::WritePicture(folder / p.name, p.encoder, p.width, p.height);
      largeSet.SetEntry(MediaManager::kTexture, slot++, (folder / p.name).c_str());
    }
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
  std::string how;  // "exit 0", "exit 1", "signal 11", "hang"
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

  // A slot of the third row (Ctrl+F1-F12) selected and stored, and at once cleared again when
  // asked: the clear's click comes while the store may still wait for its thumbnail.
  void StoreOnTheThirdRow(bool clear) {
    m_op.Click(43 + 50 * Pick(0, 11) + 22, 570 + 4 + 100 + 22);
    m_session.Run(std::string("xdotool mousemove 86 727 click 1") + (clear ? " mousemove 179 727 click 1" : ""));
  }

 private:
  xvfbprogram::Session& m_session;
  Operator& m_op;
  std::mt19937 m_random;
};

// The file menu's fourth item from its end, "ﾒﾃﾞｨｱを開く...", while no take is recorded and the
// media set is as loaded (the movie export and the media store are passed over, disabled); the
// open dialog answered with the set. The question before a media set is loaded is off in the
// show's settings.
bool OpenMediaSet(xvfbprogram::Session& session, Operator& op, const fs::path& set) {
  op.OpenFileMenu();
  op.Type("Up Up Up Up Return");
  return session.ProgramRunning() && op.AnswerFileDialog(kOpenTitle, set);
}

// Waits for the program's end, answering its questions at the close (store the take, the
// scenes, the media?) with No.
bool WaitForTheEnd(xvfbprogram::Session& session, Operator& op, const std::string& after) {
  return session.WaitUntil(
      "end of the program after " + after,
      [&] {
        if (session.HasWindow("velmora")) op.Type("alt+n");
        return !session.ProgramRunning();
      },
      kHangGuard, true);
}

bool CloseFromTheMenu(xvfbprogram::Session& session, Operator& op) {
  op.OpenFileMenu();
  op.Type("x");
  return WaitForTheEnd(session, op, "the close command");
}

bool PoliteKill(xvfbprogram::Session& session, Operator& op) {
  kill(session.ProgramPid(), SIGTERM);
  return WaitForTheEnd(session, op, "SIGTERM");
}

// Failures this test has recorded so far: a show whose steps failed (a menu or dialog that never
// came) is counted as failed even when the program ended well.
int FailedParts() {
  const ::testing::TestResult* result = ::testing::UnitTest::GetInstance()->current_test_info()->result();
  int failed = 0;
  for (int i = 0; i < result->total_part_count(); ++i) failed += result->GetTestPartResult(i).failed() ? 1 : 0;
  return failed;
}

// One show; its ending.
Ending PlayShow(const StressMedia& media, unsigned seed, bool closeByMenu, const fs::path& kept) {
  // glibc's own word on a corrupted heap goes to the log, not to a terminal.
  const int failedBefore = FailedParts();
  std::vector<std::string> environment = Words(Env("VELMORA_STRESS_ENV", ""));
  environment.push_back("LIBC_FATAL_STDERR_=1");
  xvfbprogram::Session session(
      VELMORA_PROGRAM_DIR, "1280x1024x24",
      [](const fs::path& root) {
        std::ofstream(root / "velmora.ini") << "[SCENE]\nSCF_PATH=Sample.snf\n[WARNING]\nLOAD_MEDIA=No\n";
      },
      environment);
  if (!session.Ready()) {
    ADD_FAILURE() << session.Logs();
    KeepFailedShow(session, kept, false);
    return {false, "no start"};
  }
  Operator op(session);
  Player player(session, op, seed);
  // The first keys as soon as the windows are there: the default media are still loading.
  session.WaitForProgramWindows();
  player.Recalls(player.Pick(4, 10));

  // A scene stored on the third row and recalled at once.
  op.Click(43 + 22, 570 + 4 + 100 + 22);  // slot 24 (Ctrl+F1)
  op.Click(86, 727);                       // the store button
  op.Key("ctrl+F1");
  player.Recalls(player.Pick(2, 5));

  // The large set, and the other while the first still loads.
  EXPECT_TRUE(OpenMediaSet(session, op, media.large)) << "the large media set was not opened\n" << session.Logs();
  player.Recalls(player.Pick(0, 3));
  EXPECT_TRUE(OpenMediaSet(session, op, media.small)) << "the second media set was not opened\n" << session.Logs();
  player.Recalls(player.Pick(2, 6));

  // A take: recorded over a few recalls, stopped, played back.
  op.Key("ctrl+r");
  player.Recalls(player.Pick(3, 6));
  op.Key("ctrl+space");
  op.Key("ctrl+space");
  player.Recalls(player.Pick(0, 3));
  // The take player's stop button: the playback, if it has not ended yet, ends here (the file
  // menu's commands wait for the take at rest).
  op.Click(211 + 17, 480 + 16 + 10);

  const bool ended = session.ProgramRunning() && (closeByMenu ? CloseFromTheMenu(session, op) : PoliteKill(session, op));
  const bool hung = session.ProgramRunning();
  Ending ending = Judge(session, !hung);
  if (ending.ok && FailedParts() != failedBefore) {
    ending.ok = false;
    ending.how += ", a step failed";
  }
  if (!ending.ok) {
    ADD_FAILURE() << "show " << seed << " ended with " << ending.how << " (kept in " << kept << ")\n"
                  << session.Logs();
    KeepFailedShow(session, kept, hung);
  } else {
    EXPECT_TRUE(ended);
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
