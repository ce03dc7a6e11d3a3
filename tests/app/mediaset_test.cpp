// The media set file: stored and loaded whole, refused when its signature is wrong or it ends
// early; and, with the program running, a file or a take's media set that is refused leaving the
// media in use and the show as they were.
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include "MainFrame.h"
#include "MediaSet.h"
#include "QelMixerBase.h"
#include "QelRenderBase.h"
#include "QelRenderEngine.h"
#include "Take.h"
#include "velmFileReport.h"
#include "app_fixture.h"
#include "loop_script.h"
#include "mfc/cfile.h"
#include "program_windows.h"

namespace apptest {
namespace {

namespace fs = std::filesystem;

// Reads a media set file through a load archive. A file that cannot be opened gives false before
// the set is touched; otherwise the result is whatever Serialize reports.
bool Load(MediaSet& set, const std::string& path) {
  CFile file;
  if (!file.Open(path.c_str(), CFile::modeRead)) return false;
  CArchive ar(&file, CArchive::load);
  return set.Serialize(ar);
}

// Makes a shortened copy of a good file. The copy overwrites any earlier one, so the same broken
// path can be reused for each size in turn.
void Truncate(const std::string& from, const std::string& to, std::uintmax_t size) {
  fs::copy_file(from, to, fs::copy_options::overwrite_existing);
  fs::resize_file(to, size);
}

using MediaSetTest = AppTest;

// The stored entries cover the first slot, a name that is no path, a non-ASCII name and one of 300
// characters, so the round trip checks each kind of entry.
TEST_F(MediaSetTest, RoundTripsEveryEntryAndRefusesBrokenFiles) {
  MediaSet stored;
  stored.SetEntry(0, 0, "/media/Movie/a.avi");
  stored.SetEntry(4, 23, "NOWTIMETEXTURE");
  stored.SetEntry(7, 24, "/media/Picture/写真.bmp");
  stored.SetEntry(2, 3, std::string(300, 'x').c_str());
  EXPECT_TRUE(stored.IsChanged());
  const std::string good = folder.Path() + "/good.mcf";
  ASSERT_TRUE(StoreMediaSet(stored, good));
  EXPECT_FALSE(stored.IsChanged()) << "storing clears the changed flag";
  {
    std::ifstream in(good, std::ios::binary);
    // The file begins with the signature: its first 36 bytes must equal MediaSet::kSignature.
    std::string head(36, '\0');
    in.read(head.data(), 36);
    EXPECT_EQ(MediaSet::kSignature, head);
  }

  MediaSet loaded;
  ASSERT_TRUE(Load(loaded, good));
  // Every slot of every category is compared, so the empty entries must come back empty too.
  for (int c = 0; c < MediaSet::kCategories; ++c)
    for (int s = 0; s < MediaSet::kSlots; ++s) EXPECT_EQ(stored.GetEntry(c, s).str(), loaded.GetEntry(c, s).str());

  const std::string broken = folder.Path() + "/broken.mcf";
  // The sizes are chosen to fail in different places. 0 is an empty file, 20 ends inside the
  // signature, and 36 holds the signature and nothing more. The last size lacks only the final
  // byte, so a reader that stops early without noticing would pass it.
  for (std::uintmax_t size : {std::uintmax_t{0}, std::uintmax_t{20}, std::uintmax_t{36}, fs::file_size(good) - 1}) {
    Truncate(good, broken, size);
    MediaSet set;
    set.SetEntry(1, 1, "kept");
    EXPECT_FALSE(Load(set, broken)) << "size " << size;
    // A refused load must leave the set's earlier entry in place, not half-filled.
    EXPECT_EQ("kept", set.GetEntry(1, 1).str()) << "a refused load changes nothing";
  }
  // A whole, good-length file whose first byte is replaced with 'X' fails on the signature alone.
  fs::copy_file(good, broken, fs::copy_options::overwrite_existing);
  {
    std::fstream patch(broken, std::ios::in | std::ios::out | std::ios::binary);
    patch.seekp(0);
    patch.put('X');
  }
  MediaSet wrongSignature;
  EXPECT_FALSE(Load(wrongSignature, broken));
}

// Bytes that look like nothing, the same on every run.
std::string Noise(std::size_t size) {
  // A linear step on an unsigned seed, which wraps modulo 2^32, from a fixed seed of 7. Each byte
  // is bits 16 to 23 of the new state, so every run writes the same 4096 bytes.
  std::string bytes(size, '\0');
  unsigned seed = 7;
  for (char& c : bytes) {
    seed = seed * 1103515245u + 12345u;
    c = static_cast<char>(seed >> 16);
  }
  return bytes;
}

// The whole file as bytes; a file that cannot be opened reads as an empty string.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A layer that moves on every frame, shown at the output.
void ShowWheel() {
  CQelRenderEngine* engine = TheScreenView()->GetEngine();
  // The mixer and the wheel layer are switched on together inside UnderDoor, as the tests' other
  // engine changes are.
  UnderDoor([&] {
    engine->QueryMixer("SoftBlur")->Show(0, true);
    engine->QueryRender("GWheel")->Show(0, true);
  });
}

// The show goes on: new pictures keep coming, lit, and they differ from the one before.
struct Motion {
  // A deep copy of the picture at Begin. QImage shares its data, so copy() keeps it from following
  // later pictures.
  QImage first;
  // The output picture count when Begin succeeded; Check waits from here.
  int mark = 0;
  bool moving = false;
  bool lit = false;
  // Samples every fourth pixel in each direction, and any sample with a non-zero RGB counts as
  // lit. Alpha is masked out, so an opaque black picture reads as dark.
  static bool Lit(const QImage& picture) {
    for (int y = 0; y < picture.height(); y += 4)
      for (int x = 0; x < picture.width(); x += 4)
        if ((picture.pixel(x, y) & 0xFFFFFF) != 0) return true;
    return false;
  }
  // Waits until the output shows the layers (however long a busy machine takes to draw them),
  // and takes that picture to compare with.
  LoopScript::Step Begin() {
    return [this] {
      first = TheScreenView()->GetOutputWindow()->GetPicture().copy();
      if (!Lit(first)) return false;
      mark = OutputPictures();
      return true;
    };
  }
  LoopScript::Step Check() {
    return [this] {
      // Five further pictures must arrive before comparing, so a stalled output shows up as an
      // unchanged picture.
      if (OutputPictures() < mark + 5) return false;
      const QImage now = TheScreenView()->GetOutputWindow()->GetPicture();
      moving = !first.isNull() && now != first;
      lit = Lit(now);
      return true;
    };
  }
};

TEST_F(MediaSetTest, RefusedFilesKeepTheMediaInUseAndTheShowMoving) {
  const std::string good = folder.Path() + "/saved.mcf";
  const struct {
    const char* name;
    std::function<void(const std::string&)> make;
  } bad[] = {
      {"noise.mcf", [](const std::string& p) { std::ofstream(p, std::ios::binary) << Noise(4096); }},
      {"half.mcf", [&](const std::string& p) { Truncate(good, p, fs::file_size(good) / 2); }},
      {"empty.mcf", [](const std::string& p) { std::ofstream(p, std::ios::binary); }},
      {"folder.mcf", [](const std::string& p) { fs::create_directory(p); }},
      {"none.mcf", [](const std::string&) {}},
  };
  const std::string kept = velmLoadString(IDS_MEDIA_LOAD_KEPT).str();
  std::vector<std::string> failures;
  MediaSet* before = nullptr;
  bool sameSet = true;
  std::string shownFile;
  Motion motion;
  LoopScript script(
      {
          [&] { return OutputPictures() >= 3; },
          [&] {
            // a media set with a file, so that the menu's open has one in hand to keep
            TheScreenView()->GetMediaManager()->GetMediaSet()->SetEntry(0, 5, "/elsewhere/kept.avi");
            // If storing or loading fails, the step returns false and does not count as done.
            if (!TheMainFrame()->StoreMediaFile(good.c_str()) || !TheMainFrame()->LoadMediaFile(good.c_str())) return false;
            ShowWheel();
            return true;
          },
          motion.Begin(),
          [&] {
            // The MediaSet object itself is compared by address, so a replacement with equal
            // contents would still fail.
            before = TheScreenView()->GetMediaManager()->GetMediaSet();
            for (const auto& file : bad) {
              const std::string path = folder.Path() + "/" + file.name;
              file.make(path);
              // Each bad file must add exactly one message, and that message must be the one
              // saying the media stay.
              const std::size_t shown = ui.messages.size();
              if (TheMainFrame()->LoadMediaFile(path.c_str())) failures.push_back(std::string(file.name) + " loaded");
              if (ui.messages.size() != shown + 1 || ui.messages.back().text != kept)
                failures.push_back(std::string(file.name) + ": not the message that the media stay");
              sameSet = sameSet && TheScreenView()->GetMediaManager()->GetMediaSet() == before;
            }
            // After all five refusals, the set in use must still name the good file.
            shownFile = TheScreenView()->GetMediaManager()->GetMediaSet()->GetPath().str();
            return true;
          },
          motion.Check(),
      });
  CvelmApp app(folder.Path().c_str());
  app.InitInstance();
  EXPECT_TRUE(script.Finished()) << "steps done: " << script.StepsDone();
  for (const std::string& failure : failures) ADD_FAILURE() << failure;
  EXPECT_TRUE(sameSet) << "the media set in use was let go";
  EXPECT_TRUE(motion.moving) << "the output stopped";
  EXPECT_TRUE(motion.lit) << "the output went dark";
  EXPECT_EQ(good, shownFile);
  // The settings keep the file's name relative to the program folder.
  EXPECT_EQ("saved.mcf", folder.ReadIni("MEDIA", "MCF_PATH")) << "the settings still name the good file";
  app.ExitInstance();
  // Each refusal is in the log with its path and the reason.
  const std::string log = ReadAll(folder.Path() + "/velmora.log");
  for (const auto& file : bad) {
    const std::string path = folder.Path() + "/" + file.name;
    EXPECT_NE(std::string::npos, log.find("[" + path + "]")) << file.name;
  }
  // The missing file is logged with the system's reason for ENOENT; the damaged ones with the
  // reason for 0.
  EXPECT_NE(std::string::npos, log.find(velmFileReason(ENOENT))) << "none.mcf: the system's reason";
  EXPECT_NE(std::string::npos, log.find(velmFileReason(0))) << "damaged contents";
}

TEST_F(MediaSetTest, ATakeWithADamagedMediaSetKeepsTheTakeTheMediaAndTheShow) {
  const std::string take = folder.Path() + "/show.vtk";
  bool stored = false, loaded = true;
  MediaSet* before = nullptr;
  bool sameSet = false;
  std::string message;
  Motion motion;
  LoopScript script(
      {
          [&] { return OutputPictures() >= 3; },
          [&] {
            ShowWheel();
            // With this flag the take file carries the media set, which the next step cuts into.
            TheMainFrame()->GetTakeData()->SetFlags(TakeData::kWithMedia);
            stored = TheMainFrame()->StoreTakeFile(take.c_str());
            // the media set at the take's end, cut short
            fs::resize_file(take, fs::file_size(take) - 40);
            return true;
          },
          motion.Begin(),
          [&] {
            before = TheScreenView()->GetMediaManager()->GetMediaSet();
            const std::size_t shown = ui.messages.size();
            loaded = TheMainFrame()->LoadTakeFile(take.c_str());
            // The message is kept only when exactly one new message came; otherwise it stays empty
            // and the check below fails.
            if (ui.messages.size() == shown + 1) message = ui.messages.back().text;
            sameSet = TheScreenView()->GetMediaManager()->GetMediaSet() == before;
            return true;
          },
          motion.Check(),
      });
  CvelmApp app(folder.Path().c_str());
  app.InitInstance();
  EXPECT_TRUE(script.Finished()) << "steps done: " << script.StepsDone();
  EXPECT_TRUE(stored);
  EXPECT_FALSE(loaded);
  EXPECT_EQ(velmLoadString(IDS_TAKE_MEDIA_KEPT).str(), message);
  EXPECT_TRUE(sameSet);
  EXPECT_TRUE(motion.moving) << "the output stopped";
  EXPECT_TRUE(motion.lit) << "the output went dark";
  app.ExitInstance();
  EXPECT_NE(std::string::npos, ReadAll(folder.Path() + "/velmora.log").find("[" + take + "]"));
}

TEST_F(MediaSetTest, AGoodFileReplacesTheMediaSetAndRenderingGoesOn) {
  const std::string good = folder.Path() + "/saved.mcf";
  HRESULT saved = E_FAIL, loaded = E_FAIL;
  std::string entry;
  int mark = 0;
  LoopScript script(
      {
          [&] { return OutputPictures() >= 3; },
          [&] {
            // The entry is stored, then cleared in memory. Finding it again after loading shows
            // the load really replaced the set's contents.
            TheScreenView()->GetMediaManager()->GetMediaSet()->SetEntry(2, 4, "/elsewhere/a.swf");
            saved = TheScreenView()->SaveMediaSet(good.c_str());
            TheScreenView()->GetMediaManager()->GetMediaSet()->SetEntry(2, 4, "");
            loaded = TheScreenView()->LoadMediaSet(good.c_str());
            entry = TheScreenView()->GetMediaManager()->GetMediaSet()->GetEntry(2, 4).str();
            // Three more pictures after the load show that rendering went on.
            mark = OutputPictures();
            return true;
          },
          [&] { return OutputPictures() >= mark + 3; },
      });
  CvelmApp app(folder.Path().c_str());
  app.InitInstance();
  EXPECT_TRUE(script.Finished()) << "steps done: " << script.StepsDone();
  EXPECT_EQ(S_OK, saved);
  EXPECT_EQ(S_OK, loaded);
  EXPECT_EQ("/elsewhere/a.swf", entry);
  app.ExitInstance();
}

}  // namespace
}  // namespace apptest
