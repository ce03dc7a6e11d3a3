// A whole show played through the built program's windows on a virtual X display, the way an
// operator plays it: real mouse clicks and keys at the windows' places, screenshots of the
// output checked at the moments that matter, the files written read back by a fresh program and
// the exported movie by FFmpeg.
//
// VELMORA_SCREENSHOT_DIR, when set, receives the pictures the README shows (start.png: the
// program as it starts; show.png: two layers on the output).
#include <gtest/gtest.h>

#include <QImage>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "TakeData.h"
#include "mfc/cmemfile.h"
#include "movie_facts.h"
#include "xvfb_operator.h"
#include "xvfb_program.h"
#include "xvfb_shots.h"

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

using xvfbprogram::kOpenTitle;
using xvfbprogram::kSaveTitle;
using xvfbprogram::kToolX;
using xvfbprogram::Operator;
const QRect kOutput(0, 0, 640, 480);
// The tempo display of the public controller, the right half of the take-player window.
const QRect kTempo(320 + 1, 480 + 17, 38, 18);
// The take manager's time display, in the left half: it reads zero while no take runs.
const QRect kTakeTime(114, 480 + 50, 56, 9);
// The scene grid's thumbnail of a slot of its first row, in the scene-select window at (0, 570).
QRect SceneCell(int slot) { return QRect(43 + 50 * slot, 570 + 4, 44, 44); }

// Mean of R + G + B over a region, sampled every 4 pixels.
double Brightness(const QImage& shot, const QRect& region) {
  double sum = 0;
  int n = 0;
  for (int y = region.top(); y <= region.bottom(); y += 4)
    for (int x = region.left(); x <= region.right(); x += 4) {
      const QRgb p = shot.pixel(x, y);
      sum += qRed(p) + qGreen(p) + qBlue(p);
      ++n;
    }
  return n ? sum / n : 0.0;
}

// Share of sampled pixels that differ between two pictures of the same size.
double Changed(const QImage& a, const QImage& b) { return xvfbprogram::ChangedShare(a, b); }

// The kind of picture a region shows, loosely: the mean colour of its four quarters. The output
// moves (the wheel turns), so two shots of one scene agree only this far.
std::vector<double> PictureClass(const QImage& shot, const QRect& region) {
  const QImage part = shot.copy(region).convertToFormat(QImage::Format_RGB32);
  return movietest::BlockMeans(part.constBits(), part.width(), part.height(), static_cast<int>(part.bytesPerLine()),
                               true, 2);
}

// The middle of a thumbnail cell, inside the frames drawn around it.
QRect Inner(const QRect& cell) { return cell.adjusted(6, 6, -6, -6); }

// Cells of the layer selector once the mixer at level 0 is selected: its thirty layers fill
// level 1 in rows of six.
struct Cell {
  int x, y;  // the middle of the cell's upper part, in the pane
};
constexpr Cell kMixer{7 + 16, 7 + 12};
constexpr Cell LevelOneCell(int column) { return {7 + column * 37 + 16, 46 + 12}; }
constexpr Cell kWheel = LevelOneCell(0);   // GWheel: its rows "形状", "回転速度", "明るさ", "色"
constexpr Cell kTunnel = LevelOneCell(2);  // GTunnel: "タイプ", "明るさ", "速さ", "透明"; a texture

void SaveShot(const QImage& shot, const char* name) {
  const char* dir = std::getenv("VELMORA_SCREENSHOT_DIR");
  if (!dir || !*dir) return;
  fs::create_directories(dir);
  shot.copy(0, 0, 890, 740).save(QString::fromStdString((fs::path(dir) / name).string()));
}

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The used slots of a scene file: after the signature, a slot byte (255 empty) and, for a used
// slot, the snapshot's length and bytes and the thumbnail's header and pixels.
int UsedSceneSlots(const std::string& file) {
  const std::string signature = "8BD20334-2D0C-4ad8-A525-8C656EB78776";
  if (file.compare(0, signature.size(), signature) != 0) return -1;
  std::size_t at = signature.size();
  auto u32 = [&](std::size_t offset) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(file[offset + i]);
    return v;
  };
  int used = 0;
  for (int slot = 0; slot < 36; ++slot) {
    if (at >= file.size()) return -1;
    if (static_cast<unsigned char>(file[at++]) == 255) continue;
    ++used;
    if (at + 4 > file.size()) return -1;
    at += 4 + u32(at);
    if (at + 44 > file.size()) return -1;
    at += 44 + u32(at + 20);  // biSizeImage
  }
  return at == file.size() ? used : -1;
}

// The length of a stored take in hundredths of a second, read as the program reads it (the
// scenes and the media stored behind it are not); -1 when it does not load.
int TakeLength(const std::string& file) {
  std::vector<BYTE> bytes(file.begin(), file.end());
  CMemFile memory(bytes.data(), static_cast<UINT>(bytes.size()));
  CArchive ar(&memory, CArchive::load);
  TakeData take;
  return take.Serialize(ar) ? take.GetLength() : -1;
}

// Esc in play mode, waited for: the output black.
QImage Cleared(Operator& op, const char* name) {
  op.Key("Escape");
  return op.ShotWhen(name, [](const QImage& s) { return Brightness(s, kOutput) < 6.0; });
}

// Whether the take plays to its end: once started shows (a sign that the playback began which
// lasts past its end), the time display back at rest, as restTime shows it.
bool PlaysOut(Operator& op, const QImage& restTime, const std::function<bool(const QImage&)>& started) {
  const auto out = [&](const QImage& s) { return started(s) && s.copy(kTakeTime) == restTime; };
  return out(op.ShotWhen("played out", out, kLongHangGuard));
}

// What the first program leaves for the second to compare with.
struct Show {
  fs::path files;
  fs::path take, movie, scenes;
  std::vector<double> scene1, scene2, finalOutput;  // classes of the output's pictures
  QImage scene1Cell, scene2Cell;                     // the scene grid's thumbnails of F1 and F2
  QImage playedPanes;                                // the layer panes after the playback
  QImage tempo;                                      // the tempo display while the take played
};

// A picture closer to the take's last picture than to the first scene's.
auto EndsOnTheRecordedPicture(const Show& show) {
  return [&show](const QImage& s) {
    const std::vector<double> now = PictureClass(s, kOutput);
    return movietest::MeanDifference(show.finalOutput, now) < movietest::MeanDifference(show.scene1, now);
  };
}

class ShowSession : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string missing = xvfbprogram::MissingXTool();
    if (!missing.empty())
      GTEST_SKIP() << missing << " is not installed: the show cannot be played on a virtual display";
    char pattern[] = "/tmp/velmora_show_XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(pattern));
    show.files = pattern;
    show.take = show.files / "show.tcf";
    show.movie = show.files / "show.avi";
    show.scenes = show.files / "more.snf";
  }
  void TearDown() override {
    std::error_code ignored;
    if (!show.files.empty()) fs::remove_all(show.files, ignored);
  }

  void PlayAndStoreTheShow(xvfbprogram::Session& session);
  void ReloadTheShow();

  Show show;
};

// Edit, apply, scenes, tempo, a take recorded and played, the take saved with the scenes and
// the media, the movie exported, and the program quit through its menu.
void ShowSession::PlayAndStoreTheShow(xvfbprogram::Session& session) {
  ASSERT_TRUE(session.Ready()) << session.Logs();
  Operator op(session);
  ASSERT_TRUE(xvfbprogram::WaitForPaintedProgramWindows(session));
  const QImage start = op.Shot("start");
  ASSERT_FALSE(start.isNull());
  SaveShot(start, "start.png");
  // Every layer starts hidden: the output is black.
  EXPECT_LT(Brightness(start, kOutput), 6.0);

  // Edit mode, then the mixer selected: its layers are listed below it.
  op.Key("ctrl+m");
  op.Click(kToolX + kMixer.x, 40);
  const QImage selected = op.ShotWhen("selected", [&](const QImage& s) { return op.FindMenuHeight(s); });
  ASSERT_TRUE(op.FindMenuHeight(selected)) << "no selection frame on the layer selector's first cell";

  // The mixer, the wheel and the tunnel shown on the working pos (the preview in edit mode);
  // the tunnel, clicked last, is the layer the property editor shows.
  for (const Cell& cell : {kMixer, kWheel, kTunnel}) op.DoubleClick(kToolX + cell.x, op.ToolY(cell.y));
  const QImage preview =
      op.ShotWhen("preview", [&](const QImage& s) { return Brightness(s, op.Preview()) > 30.0; });
  EXPECT_GT(Brightness(preview, op.Preview()), 30.0) << "the preview shows no layer";
  // Edit mode: the preview and the output differ, the output still shows nothing.
  EXPECT_LT(Brightness(preview, kOutput), 6.0) << "the output changed before anything was applied";

  // The tunnel's brightness ("明るさ", the second row) pushed to its left end, the maximum.
  const double dim = Brightness(op.Shot("dim"), op.Preview());
  op.Click(kToolX + 4 + 64 + 30, op.ToolY(190 + 23 + 26 * 1 + 13));
  const QImage bright =
      op.ShotWhen("bright", [&](const QImage& s) { return Brightness(s, op.Preview()) > dim * 1.3; });
  EXPECT_GT(Brightness(bright, op.Preview()), dim * 1.3) << "the slider does not brighten the preview";

  // A texture slot deleted in the media pane (the tunnel shows the texture category): a click
  // on the cell (which also gives the tunnel that texture), the media menu's delete; the media
  // set is changed. A click on the first cell gives the tunnel its texture back.
  const QImage full = op.Shot("media");
  op.Click(op.MediaCell(2).center().x(), op.MediaCell(2).center().y());
  op.ClickForMenu(kToolX + 8 + 55, op.ToolY(442 + 259 + 8));  // the media menu
  op.Type("Up Up Return");  // from the end: 初期設定に戻す, then 削除 (再読み込み is disabled)
  const double shown = Brightness(full, Inner(op.MediaCell(2)));
  const QImage deleted = op.ShotWhen(
      "deleted", [&](const QImage& s) { return Brightness(s, Inner(op.MediaCell(2))) < shown / 2; });
  EXPECT_LT(Brightness(deleted, Inner(op.MediaCell(2))), shown / 2) << "the deleted texture is still shown";
  op.Click(op.MediaCell(0).center().x(), op.MediaCell(0).center().y());

  // Applied to the output (the transition: none, at start).
  op.Key("ctrl+g");
  const QImage applied =
      op.ShotWhen("applied", [&](const QImage& s) { return Brightness(s, kOutput) > 20.0; });
  EXPECT_GT(Brightness(applied, kOutput), 20.0) << "the output shows no layer after the apply";
  const QImage moving = op.ShotWhen(
      "moving", [&](const QImage& s) { return Changed(applied.copy(kOutput), s.copy(kOutput)) > 0.05; });
  EXPECT_GT(Changed(applied.copy(kOutput), moving.copy(kOutput)), 0.05) << "the output does not move";
  SaveShot(moving, "show.png");

  // Scenes: the preview stored on F1 (slot 0); then the tunnel hidden and the wheel selected,
  // stored on F2 (slot 1): a scene select window click on the slot, then its store button.
  auto storeScene = [&](int slot, const char* name) {
    const QRect cell = SceneCell(slot);
    const QImage before = op.Shot(name).copy(cell);
    op.Click(cell.center().x(), cell.center().y());
    op.Click(43 + 43, 570 + 149 + 8);
    const QImage after =
        op.ShotWhen(name, [&](const QImage& s) { return Changed(before, s.copy(cell)) > 0.2; });
    EXPECT_GT(Changed(before, after.copy(cell)), 0.2) << "no thumbnail in scene slot " << slot;
  };
  storeScene(0, "scene1");
  op.DoubleClick(kToolX + kTunnel.x, op.ToolY(kTunnel.y));
  op.Click(kToolX + kWheel.x, op.ToolY(kWheel.y));
  storeScene(1, "scene2");
  const QImage scenes = op.Shot("scenes");
  show.scene1Cell = scenes.copy(Inner(SceneCell(0)));
  show.scene2Cell = scenes.copy(Inner(SceneCell(1)));

  // Play mode; the output cleared (Esc); the tempo tapped: six taps 0.4 s apart.
  op.Key("ctrl+m");
  const QImage cleared = Cleared(op, "cleared");
  EXPECT_LT(Brightness(cleared, kOutput), 6.0) << "the clear key leaves the output showing";
  const QImage tempo120 = cleared.copy(kTempo);
  const QImage restTime = cleared.copy(kTakeTime);
  op.Taps(320 + 31, 480 + 41 + 21, 6, 400);
  const QImage tapped =
      op.ShotWhen("tapped", [&](const QImage& s) { return Changed(tempo120, s.copy(kTempo)) > 0.05; });
  EXPECT_GT(Changed(tempo120, tapped.copy(kTempo)), 0.05) << "the tempo display did not change";
  const QImage tempo = tapped.copy(kTempo);

  // The take: F1, F2, then the wheel's brightness (third row) pushed up on the output.
  op.Key("ctrl+r");
  std::this_thread::sleep_for(800ms);
  // A recalled scene is judged once the output has settled on it: a busy machine shows the
  // frames of its fade for long, and one of them taken for the scene made the wheel's edit look
  // like a darkening.
  const auto settled = [&](const char* name, const std::function<bool(const QImage&)>& shows) {
    double last = -1.0;
    return op.ShotWhen(name, [&](const QImage& s) {
      const double level = Brightness(s, kOutput), before = last;
      last = level;
      return shows(s) && before >= 0.0 && std::abs(level - before) <= 0.05 * before;
    });
  };
  op.Key("F1");
  const QImage scene1 = settled("F1", [&](const QImage& s) { return Brightness(s, kOutput) > 20.0; });
  show.scene1 = PictureClass(scene1, kOutput);
  std::this_thread::sleep_for(800ms);
  // F2 has been taken once the layer panes follow it (the tunnel hidden).
  op.Key("F2");
  const QImage scene2 = settled("F2", [&](const QImage& s) {
    return Changed(scene1.copy(op.LayerPanes()), s.copy(op.LayerPanes())) > 0.0 &&
           movietest::MeanDifference(show.scene1, PictureClass(s, kOutput)) > 20.0;
  });
  show.scene2 = PictureClass(scene2, kOutput);
  EXPECT_GT(movietest::MeanDifference(show.scene1, show.scene2), 20.0) << "F2 looks like F1 on the output";
  const double wheel = Brightness(scene2, kOutput);
  op.Click(kToolX + 4 + 64 + 30, op.ToolY(190 + 23 + 26 * 2 + 13));
  const QImage edited =
      op.ShotWhen("edited", [&](const QImage& s) { return Brightness(s, kOutput) > wheel * 1.15; });
  EXPECT_GT(Brightness(edited, kOutput), wheel * 1.15) << "the slider does not brighten the output";
  std::this_thread::sleep_for(800ms);
  op.Key("ctrl+space");  // stop
  // The panes as the stop leaves them: a busy machine may still be painting the last change.
  QImage lastPanes;
  const QImage recorded = op.ShotWhen(
      "recorded",
      [&](const QImage& s) {
        const QImage panes = s.copy(op.LayerPanes());
        const bool settled = !lastPanes.isNull() && Changed(lastPanes, panes) == 0.0;
        lastPanes = panes;
        return settled;
      });
  show.finalOutput = PictureClass(recorded, kOutput);

  // Played back: from the cleared output through both scenes to the edited value, the layer
  // panes end as they were when the take stopped, and the tempo display shows the take's.
  EXPECT_LT(Brightness(Cleared(op, "cleared for the playback"), kOutput), 6.0);
  op.Key("ctrl+space");
  const QImage played = op.ShotWhen(
      "played",
      [&](const QImage& s) { return Changed(recorded.copy(op.LayerPanes()), s.copy(op.LayerPanes())) < 0.01; });
  EXPECT_LT(Changed(recorded.copy(op.LayerPanes()), played.copy(op.LayerPanes())), 0.01)
      << "the layer panes differ after the playback (show_session_recorded.png, show_session_played.png)";
  if (Changed(recorded.copy(op.LayerPanes()), played.copy(op.LayerPanes())) >= 0.01) {
    recorded.save("show_session_recorded.png");
    played.save("show_session_played.png");
  }
  // The file menu's take commands wait for the take at rest. The output was cleared before the
  // playback: a lit one is the playback's.
  EXPECT_TRUE(PlaysOut(op, restTime, [](const QImage& s) { return Brightness(s, kOutput) > 20.0; }))
      << "the take does not play to its end";
  // The output keeps moving after the take's end, so one shot may catch it far from both
  // pictures; wait for a shot that resembles the recorded end.
  const QImage ended = op.ShotWhen("ended", EndsOnTheRecordedPicture(show));
  EXPECT_LT(movietest::MeanDifference(show.finalOutput, PictureClass(ended, kOutput)),
            movietest::MeanDifference(show.scene1, PictureClass(ended, kOutput)))
      << "the playback does not end on the recorded picture";
  show.playedPanes = ended.copy(op.LayerPanes());
  show.tempo = ended.copy(kTempo);
  EXPECT_LT(Changed(tempo, show.tempo), 0.01) << "the playback shows another tempo than the take's";

  // The take stored through the file menu ("ﾃｲｸの保存", the second enabled item: it has no
  // file yet, so it asks for one) with the scene bank and the media set (the take-info dialog's
  // two check boxes, dialog units (13, 15) and (13, 48) at 7 x 13 pixels per 4 x 8 units, the base of
  // the dialogs' font here).
  op.OpenFileMenu();
  op.Type("Down Down Return");
  ASSERT_TRUE(op.AnswerFileDialog(kSaveTitle, show.take)) << "no save dialog for the take";
  const std::string takeInfo = "ﾃｲｸﾌｧｲﾙ情報ﾀﾞｲｱﾛｸﾞ";
  ASSERT_TRUE(op.WaitForDialog(takeInfo));
  EXPECT_TRUE(op.ClickInWindow(takeInfo, 22 + 10, 24 + 13));
  EXPECT_TRUE(op.ClickInWindow(takeInfo, 22 + 10, 78 + 13));
  EXPECT_TRUE(op.ClickInWindow(takeInfo, 12 + 37, 117 + 10));  // OK
  EXPECT_TRUE(op.WaitForNoWindow(takeInfo));
  session.WaitUntil("take file " + show.take.string(), [&] { return fs::exists(show.take); });
  const std::string takeFile = ReadFile(show.take);
  ASSERT_GT(takeFile.size(), 37u) << "the take was not stored";
  EXPECT_EQ(0, takeFile.compare(0, 36, "73E329EB-4AA3-48fb-91E8-394ADA0066B4"));
  EXPECT_EQ(3, takeFile[36] & 3) << "the take was stored without its scenes or media";
  const int takeLength = TakeLength(takeFile);
  EXPECT_GT(takeLength, 0) << "the stored take does not load";

  // The movie: "ﾑｰﾋﾞｰ出力..." is the third item from the menu's end; the take has no sound, so
  // the program asks first; then the file, and the export runs under its progress dialog.
  op.OpenFileMenu();
  op.Type("Up Up Up Return");
  ASSERT_TRUE(op.WaitForDialog("確認ﾀﾞｲｱﾛｸﾞ")) << "no question about the missing sound";
  op.Type("Return");
  ASSERT_TRUE(op.AnswerFileDialog(kSaveTitle, show.movie)) << "no save dialog for the movie";
  // The movie file appears only whole, when the export is done; its progress window closes then
  // (it may come and go between two looks, so it is not waited for on its own).
  EXPECT_TRUE(session.WaitUntil(
      "end of the export (the movie file there and the progress window gone)",
      [&] { return fs::exists(show.movie) && !session.HasWindow("ﾑｰﾋﾞｰ出力"); }, kLongHangGuard))
      << "the export does not end";
  // The take starts on the cleared output: its first pictures are black.
  const movietest::MovieFacts movie = movietest::ReadMovie(show.movie.string(), 24 * 4);
  EXPECT_TRUE(movie.opened) << "FFmpeg cannot read the movie";
  // Judged by the take's own end: the test's clock ran on past it while it waited for pictures.
  EXPECT_TRUE(movietest::HoldsTheTake(movie, takeLength, 24));
  EXPECT_EQ(320, movie.width);  // the export size at start
  EXPECT_EQ(240, movie.height);
  EXPECT_FALSE(movie.hasAudio) << "a take without a sound track exports no sound";
  double brightest = 0.0;
  for (const std::vector<uint8_t>& picture : movie.pictures) {
    double sum = 0.0;
    for (uint8_t v : picture) sum += v;
    brightest = std::max(brightest, sum / static_cast<double>(picture.size()));
  }
  EXPECT_GT(brightest, 10.0) << "the movie's first seconds are black";

  // One more scene (F3), so that the scene bank has changed since the take stored it; quit
  // through the menu, answering the prompt with Yes and a file for the scenes.
  storeScene(2, "scene3");
  op.OpenFileMenu();
  op.Type("x");
  ASSERT_TRUE(op.WaitForDialog("velmora")) << "no prompt for the changed scenes";
  op.Type("alt+y");
  EXPECT_TRUE(op.AnswerFileDialog(kSaveTitle, show.scenes)) << "no save dialog for the scenes";
  EXPECT_TRUE(op.WaitForExit()) << "the program did not end from its menu";
  EXPECT_EQ(3, UsedSceneSlots(ReadFile(show.scenes))) << "the scenes saved at the prompt are not all there";
  // The settings and the log are written in the program's folder.
  EXPECT_TRUE(fs::exists(session.Root() / "velmora.ini"));
  EXPECT_TRUE(fs::exists(session.Root() / "velmora.log"));
}

// A fresh program opens the take: its scenes, its media and its playback are the first's.
void ShowSession::ReloadTheShow() {
  xvfbprogram::Session session(VELMORA_PROGRAM_DIR);
  ASSERT_TRUE(session.Ready()) << session.Logs();
  Operator op(session);
  ASSERT_TRUE(xvfbprogram::WaitForPaintedProgramWindows(session));
  op.Click(kToolX + kMixer.x, 40);
  ASSERT_TRUE(op.FindMenuHeight(op.ShotWhen("fresh", [&](const QImage& s) { return op.FindMenuHeight(s); })));
  // The tunnel selected: the media pane shows the texture slots of the media set at start.
  op.Click(kToolX + kTunnel.x, op.ToolY(kTunnel.y));
  const QImage before =
      op.ShotWhen("media", [&](const QImage& s) { return Brightness(s, Inner(op.MediaCell(2))) > 100.0; });
  EXPECT_GT(Brightness(before, Inner(op.MediaCell(2))), 100.0) << "texture slot 2 is empty at start";

  op.OpenFileMenu();
  op.Type("Down Return");  // "ﾃｲｸを開く..."
  ASSERT_TRUE(op.AnswerFileDialog(kOpenTitle, show.take)) << "no open dialog for the take";
  ASSERT_TRUE(op.WaitForDialog("確認ﾀﾞｲｱﾛｸﾞ")) << "no question before the take is loaded";
  op.Type("Return");
  EXPECT_TRUE(op.WaitForNoWindow("確認ﾀﾞｲｱﾛｸﾞ"));

  // The media set came with the take: the deleted slot is empty, the others as they were. The
  // media load on workers and the cells and thumbnails paint as they come in, so the shot
  // waited for shows all of them.
  const double empty = Brightness(before, Inner(op.MediaCell(7)));  // a slot without a file
  const QImage media = op.ShotWhen("loaded", [&](const QImage& s) {
    return Brightness(s, Inner(op.MediaCell(2))) < empty * 1.5 && Brightness(s, Inner(op.MediaCell(0))) > 100.0 &&
           Changed(show.scene1Cell, s.copy(Inner(SceneCell(0)))) < 0.01 &&
           Changed(show.scene2Cell, s.copy(Inner(SceneCell(1)))) < 0.01;
  });
  EXPECT_LT(Brightness(media, Inner(op.MediaCell(2))), empty * 1.5) << "the deleted texture is back";
  EXPECT_GT(Brightness(media, Inner(op.MediaCell(0))), 100.0) << "a texture of the media set is missing";
  // The scenes came with it: the same thumbnails, and the same pictures on F1 and F2 (play mode
  // at start: a recall shows on the output).
  EXPECT_LT(Changed(show.scene1Cell, media.copy(Inner(SceneCell(0)))), 0.01) << "F1's thumbnail differs";
  EXPECT_LT(Changed(show.scene2Cell, media.copy(Inner(SceneCell(1)))), 0.01) << "F2's thumbnail differs";
  op.Key("F1");
  const QImage scene1 = op.ShotWhen("F1", [&](const QImage& s) { return Brightness(s, kOutput) > 20.0; });
  EXPECT_LT(movietest::MeanDifference(show.scene1, PictureClass(scene1, kOutput)),
            movietest::MeanDifference(show.scene2, PictureClass(scene1, kOutput)))
      << "F1 does not show the first program's F1";
  op.Key("F2");
  const QImage scene2 = op.ShotWhen(
      "F2",
      [&](const QImage& s) {
        return movietest::MeanDifference(show.scene2, PictureClass(s, kOutput)) <
               movietest::MeanDifference(show.scene1, PictureClass(s, kOutput));
      });
  EXPECT_LT(movietest::MeanDifference(show.scene2, PictureClass(scene2, kOutput)),
            movietest::MeanDifference(show.scene1, PictureClass(scene2, kOutput)))
      << "F2 does not show the first program's F2";

  // The take plays to the same end: layer markers, values and tempo as the first program's.
  const QImage restTime = scene2.copy(kTakeTime);
  EXPECT_GT(Changed(show.tempo, scene2.copy(kTempo)), 0.05) << "the take's tempo is shown before it plays";
  op.Key("ctrl+space");
  const QImage replayed = op.ShotWhen(
      "replayed", [&](const QImage& s) { return Changed(show.playedPanes, s.copy(op.LayerPanes())) < 0.01; });
  EXPECT_LT(Changed(show.playedPanes, replayed.copy(op.LayerPanes())), 0.01)
      << "the fresh program's playback ends with other layers or values shown";
  // The playback sets the take's tempo as it starts.
  EXPECT_TRUE(PlaysOut(op, restTime, [&](const QImage& s) { return Changed(show.tempo, s.copy(kTempo)) < 0.01; }))
      << "the take does not play to its end";
  const QImage ended = op.ShotWhen("ended", EndsOnTheRecordedPicture(show));
  EXPECT_LT(movietest::MeanDifference(show.finalOutput, PictureClass(ended, kOutput)),
            movietest::MeanDifference(show.scene1, PictureClass(ended, kOutput)))
      << "the fresh program's playback does not end on the recorded picture";
  EXPECT_LT(Changed(show.tempo, ended.copy(kTempo)), 0.01) << "the take's tempo is not shown";
}

TEST_F(ShowSession, AnOperatorPlaysAShowThroughTheWindowsAndAFreshProgramReloadsIt) {
  // The first program's folder stays while the second runs: the media set stored with the take
  // names the media files by their paths there, as on the machine of a show.
  xvfbprogram::Session first(VELMORA_PROGRAM_DIR);
  PlayAndStoreTheShow(first);
  if (HasFatalFailure() || !fs::exists(show.take)) return;
  ReloadTheShow();
}

}  // namespace
