// Scenes and takes with the program running on the real plug-ins: scenes stored and recalled in
// edit and play mode; a show recorded through the main frame's operations, stored as a take
// file with its scenes and media set, loaded by a fresh program and played back (also looped)
// to the same output; broken take and scene files refused with nothing in hand lost.
#include <QCoreApplication>
#include <QTest>
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

#include "DIBImage.h"
#include "MainFrame.h"
#include "MediaManager.h"
#include "MediaSet.h"
#include "PropertyScrollView.h"
#include "PropertyView.h"
#include "QelMixerBase.h"
#include "QelParameter.h"
#include "QelRenderBase.h"
#include "QelRenderEngine.h"
#include "Qel_FloatValue.h"
#include "SceneBank.h"
#include "SkinSlider.h"
#include "TakeData.h"
#include "app_fixture.h"
#include "loop_script.h"
#include "mfc/cfile.h"
#include "mfc/cmemfile.h"
#include "velmArcBall.h"
#include "velmCommandIds.h"
#include "velmScreenView.h"
#include "velmStringTable.h"
#include "win/winuser.h"
#include "program_windows.h"

namespace apptest {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<BYTE>;
using namespace std::chrono_literals;

CQelRenderEngine* Engine() { return TheScreenView()->GetEngine(); }
CQelRenderBase* Wheel() { return Engine()->QueryRender("GWheel"); }
CQelMixerBase* Blur() { return Engine()->QueryMixer("SoftBlur"); }
CQel_FloatValue* WheelValue(int index) {
  return static_cast<CQel_FloatValue*>(Wheel()->QueryParameter("Action")->GetVariable(index));
}

// The engine state record of pos.
Bytes ArcBallState() {
  CMemFile file;
  static_cast<velmArcBall*>(Engine()->GetArcBall())->SaveState(file);
  return Bytes(file.GetData(), file.GetData() + file.GetLength());
}

void Mouse(UINT message, WPARAM buttons, int x, int y) {
  TheScreenView()->MsgProc(nullptr, message, buttons, static_cast<LPARAM>(MAKELONG(x, y)));
}

bool IsPlayMode() { return velmGetApp()->IsPlayMode(); }
void SetPlayMode(bool on) {
  if (IsPlayMode() != on) TheMainFrame()->OnPlayMode();
}

TakeData* Take() { return TheMainFrame()->GetTakeData(); }

// The blur mixer and the wheel on the output, in play mode.
void ShowWheelInPlayMode() {
  SetPlayMode(true);
  UnderDoor([&] {
    Blur()->Show(0, true);
    Wheel()->Show(0, true);
  });
}

// A step that does its work at once.
LoopScript::Step Do(std::function<void()> action) {
  return [action] {
    action();
    return true;
  };
}

// Starts the program in folder, runs the steps inside its message loop and ends it.
void RunProgram(const ProgramFolder& folder, std::vector<LoopScript::Step> steps) {
  LoopScript script(std::move(steps));
  CvelmApp app(folder.Path().c_str());
  app.InitInstance();
  EXPECT_TRUE(script.Finished()) << "steps done: " << script.StepsDone();
  app.ExitInstance();
}

using TakeSessionTest = AppTest;

TEST_F(TakeSessionTest, ScenesStoreAndRecallInEditAndPlayMode) {
  bool editStored = false, editRecalled = false, playStored = false, playRecalled = false;
  bool outputKeptInEdit = false, previewLoadedInEdit = false, outputLoadedInPlay = false;
  bool transitionStarted = false, transitionShown = false, emptyRecall = true;
  LONG thumbnailWidth = 0;
  Bytes outputBefore;
  RunProgram(
      folder,
      {
          [&] { return OutputPictures() >= 3; },
          [&] {  // edit mode: the preview is stored and recalled into the preview only
            SetPlayMode(false);
            UnderDoor([&] {
              Blur()->Show(1, true);
              Wheel()->Show(1, true);
              WheelValue(1)->SetValue(1, 0.9f);
            });
            editStored = TheMainFrame()->StoreScene(0);
            thumbnailWidth = TheMainFrame()->GetSceneBank()->GetSlot(0).GetThumbnail(false)->GetWidth();
            UnderDoor([&] {
              Wheel()->Show(1, false);
              WheelValue(1)->SetValue(1, 0.1f);
            });
            outputBefore = EngineRecord(0);
            editRecalled = TheMainFrame()->RecallScene(0, false);
            previewLoadedInEdit = UnderDoor([] { return Wheel()->IsVisible(1) && WheelValue(1)->GetValue(1) == 0.9f; });
            outputKeptInEdit = EngineRecord(0) == outputBefore && !Engine()->IsTransitioning();
            return true;
          },
          [&] {  // play mode: the output is stored, and its recall starts the stored transition
            SetPlayMode(true);
            TheMainFrame()->SetTransition(2, 0.5f);
            UnderDoor([&] {
              Blur()->Show(0, true);
              Wheel()->Show(0, true);
              WheelValue(1)->SetValue(0, 0.25f);
            });
            playStored = TheMainFrame()->StoreScene(1);
            TheMainFrame()->SetTransition(0, 1.0f);
            UnderDoor([&] {
              Wheel()->Show(0, false);
              WheelValue(1)->SetValue(0, 0.75f);
            });
            playRecalled = TheMainFrame()->RecallScene(1, false);
            outputLoadedInPlay = UnderDoor([] { return Wheel()->IsVisible(0) && WheelValue(1)->GetValue(0) == 0.25f; });
            transitionShown =
                TheMainFrame()->GetTransitionType() == 2 && TheMainFrame()->GetTransitionTime() == 0.5f;
            emptyRecall = TheMainFrame()->RecallScene(35, false);
            return true;
          },
          // the transition runs from the next frame on
          Until([] { return Engine()->IsTransitioning(); }, &transitionStarted),
      });
  EXPECT_TRUE(editStored);
  EXPECT_EQ(64, thumbnailWidth);
  EXPECT_TRUE(editRecalled);
  EXPECT_TRUE(previewLoadedInEdit);
  EXPECT_TRUE(outputKeptInEdit) << "an edit-mode recall leaves the output alone";
  EXPECT_TRUE(playStored);
  EXPECT_TRUE(playRecalled);
  EXPECT_TRUE(outputLoadedInPlay);
  EXPECT_TRUE(transitionStarted);
  EXPECT_TRUE(transitionShown) << "the main frame takes the recalled scene's transition";
  EXPECT_FALSE(emptyRecall);
}

// The UI goes on taking clicks while a store waits for its thumbnail: a layer hidden in that
// wait is not part of the scene, which is the show as it was when the store was asked for.
TEST_F(TakeSessionTest, AStoreKeepsTheShowAsItWasAskedForWhileItsThumbnailIsDrawn) {
  int hiddenDuringStore = 0, recalledShown = 0;
  RunProgram(
      folder,
      {
          [&] { return OutputPictures() >= 3; },
          Do([&] {
            for (int attempt = 0; attempt < 5; ++attempt) {
              ShowWheelInPlayMode();
              const auto storing = std::make_shared<bool>(true);
              QMetaObject::invokeMethod(
                  qApp,
                  [storing, &hiddenDuringStore] {
                    if (!*storing) return;
                    ++hiddenDuringStore;
                    UnderDoor([] { Wheel()->Show(0, false); });
                  },
                  Qt::QueuedConnection);
              ASSERT_TRUE(TheMainFrame()->StoreScene(4));
              const bool inside = !UnderDoor([] { return Wheel()->IsVisible(0); });
              *storing = false;
              QCoreApplication::processEvents();  // the hide, when the grab did not take it
              if (!inside) continue;
              ASSERT_TRUE(TheMainFrame()->RecallScene(4, false));
              recalledShown += UnderDoor([] { return Wheel()->IsVisible(0); });
            }
          }),
      });
  ASSERT_GT(hiddenDuringStore, 0) << "no hide came while a thumbnail was drawn";
  EXPECT_EQ(hiddenDuringStore, recalledShown) << "a store took a change made after it was asked for";
}

TEST_F(TakeSessionTest, RecordedShowPlaysBackInAFreshProgramAndLoops) {
  const std::string takePath = folder.Path() + "/show.tcf";
  Bytes recordAtStop, arcBallAtStop;
  std::set<int> recordedTypes;
  int firstType = -1, lastType = -1, eventCount = 0;
  bool stored = false, changedAfterStore = true, recordWhilePlayingIgnored = false;
  RunProgram(
      folder,
      {
          [&] { return OutputPictures() >= 3; },
          Do([&] {
            SetPlayMode(true);
            TheMainFrame()->SetTransition(1, 0.25f);
            UnderDoor([&] {
              Blur()->Show(0, true);
              Wheel()->Show(0, true);
            });
            TheMainFrame()->StoreScene(3);
            UnderDoor([&] { Wheel()->Show(0, false); });
            TheMainFrame()->StartRecording();
          }),
          WaitFor(150ms),
          Do([&] { TheMainFrame()->RecallScene(3, false); }),
          WaitFor(150ms),
          Do([&] {  // Ctrl+G applies the preview to the output, recorded
            UnderDoor([&] {
              Blur()->Show(1, true);
              Wheel()->Show(1, true);
              WheelValue(2)->SetValue(1, 0.8f);
            });
            QTest::keyClick(TheMainFrame(), Qt::Key_G, Qt::ControlModifier);
          }),
          WaitFor(150ms),
          Do([&] {  // value edits and layers shown and hidden
            TheMainFrame()->SetCurrentLayer(Wheel());
            UnderDoor([&] { WheelValue(1)->SetValue(0, 0.6f); });
            TheMainFrame()->OnValueChanged(WheelValue(1));
            UnderDoor([&] { Wheel()->Show(0, false); });
            TheMainFrame()->OnLayerChanged(Wheel());
          }),
          WaitFor(150ms),
          Do([&] {
            UnderDoor([&] { Wheel()->Show(0, true); });
            TheMainFrame()->OnLayerChanged(Wheel());
            Mouse(WM_LBUTTONDOWN, MK_LBUTTON, 320, 240);
            Mouse(WM_MOUSEMOVE, MK_LBUTTON, 360, 220);
          }),
          WaitFor(100ms),
          Do([&] {
            Mouse(WM_MOUSEMOVE, MK_LBUTTON, 420, 200);
            Mouse(WM_LBUTTONUP, 0, 420, 200);
            Mouse(WM_RBUTTONDOWN, MK_RBUTTON, 100, 100);
            Mouse(WM_MOUSEMOVE, MK_RBUTTON, 130, 80);
            UnderDoor([&] { WheelValue(1)->SetValue(0, 0.35f); });
            TheMainFrame()->OnValueChanged(WheelValue(1));
          }),
          WaitFor(200ms),
          Do([&] {
            TheMainFrame()->StopTake();
            recordAtStop = EngineRecord(0);
            arcBallAtStop = ArcBallState();
            eventCount = Take()->GetEventCount();
            for (int i = 0; i < eventCount; ++i) recordedTypes.insert(Take()->GetEvent(i)->m_byType);
            firstType = Take()->GetEvent(0)->m_byType;
            lastType = Take()->GetEvent(eventCount - 1)->m_byType;
            Take()->SetFlags(TakeData::kWithScenes | TakeData::kWithMedia);
            stored = TheMainFrame()->StoreTakeFile(takePath.c_str());
            changedAfterStore = Take()->IsChanged() || TheMainFrame()->GetSceneBank()->IsChanged();
          }),
      });
  EXPECT_TRUE(stored);
  EXPECT_FALSE(changedAfterStore);
  EXPECT_EQ(TakeEvent::kEngine, firstType) << "a take starts with the output's state";
  EXPECT_EQ(TakeEvent::kEnd, lastType);
  EXPECT_EQ((std::set<int>{0, 1, 2, 3, 4, 255}), recordedTypes);
  ASSERT_FALSE(recordAtStop.empty());

  // A fresh program: no settings, the take file only.
  fs::remove(folder.Ini());
  bool loaded = false, bankCameWith = false, looped = false, ended = false;
  int loadedEvents = 0;
  Bytes recordAfterPlayback, arcBallAfterPlayback;
  double firstStart = 0.0;
  const auto deadline = std::make_shared<LoopScript::Clock::time_point>();
  RunProgram(
      folder,
      {
          [&] { return OutputPictures() >= 3; },
          Do([&] {
            loaded = TheMainFrame()->LoadTakeFile(takePath.c_str());
            loadedEvents = Take()->GetEventCount();
            bankCameWith = TheMainFrame()->GetSceneBank()->IsUsed(3) && TheMainFrame()->GetSceneBank()->GetPath().IsEmpty();
            SetPlayMode(false);  // playback turns play mode on
            Take()->SetLoop(true);
            TheMainFrame()->PlayTake();
            firstStart = Take()->GetStartTime();
            TheMainFrame()->StartRecording();  // never over a take that plays
            recordWhilePlayingIgnored = TheMainFrame()->GetTakeState() == CMainFrame::kTakePlaying && IsPlayMode();
            *deadline = LoopScript::Clock::now() + velmTestTime(kHangGuard);
          }),
          [&] {  // the end marker starts the take again
            looped = Take()->GetStartTime() > firstStart &&
                     TheMainFrame()->GetTakeState() == CMainFrame::kTakePlaying;
            if (looped) Take()->SetLoop(false);
            return looped || LoopScript::Clock::now() > *deadline;
          },
          [&] {
            ended = TheMainFrame()->GetTakeState() == CMainFrame::kTakeIdle;
            return ended || LoopScript::Clock::now() > *deadline;
          },
          Do([&] {
            recordAfterPlayback = EngineRecord(0);
            arcBallAfterPlayback = ArcBallState();
          }),
      });
  EXPECT_TRUE(loaded);
  EXPECT_EQ(eventCount, loadedEvents);
  EXPECT_TRUE(bankCameWith) << "the scenes come with the take, without a scene file of their own";
  EXPECT_TRUE(recordWhilePlayingIgnored);
  EXPECT_TRUE(looped);
  EXPECT_TRUE(ended);
  EXPECT_TRUE(recordAfterPlayback == recordAtStop) << "the output after playback is the output at the stop";
  EXPECT_TRUE(arcBallAfterPlayback == arcBallAtStop);
}

TEST_F(TakeSessionTest, PlaybackShowsThePlayedValuesInTheWindows) {
  float shownAtStop = -1.0f, shownBeforePlay = -1.0f, shownAfterPlay = -1.0f, valueAfterPlay = -1.0f;
  const auto deadline = std::make_shared<LoopScript::Clock::time_point>();
  // The property editor's slider of the wheel's speed: its position is 1 - the value.
  auto shown = [] {
    const CPropertyView* view = TheMainFrame()->GetPropertyScrollView()->GetPropertyView();
    for (int i = 0; i < view->GetRowCount(); ++i)
      if (view->GetRow(i).value == WheelValue(1)) return 1.0f - static_cast<CSkinSlider*>(view->GetRow(i).control)->GetPos();
    return -1.0f;
  };
  RunProgram(
      folder,
      {
          [&] { return OutputPictures() >= 3; },
          Do([&] {
            ShowWheelInPlayMode();
            TheMainFrame()->SetCurrentLayer(Wheel());
            UnderDoor([&] { WheelValue(1)->SetValue(0, 0.5f); });
            TheMainFrame()->OnValueChanged(WheelValue(1));
            TheMainFrame()->StartRecording();
          }),
          WaitFor(100ms),
          Do([&] {
            UnderDoor([&] { WheelValue(1)->SetValue(0, 0.75f); });
            TheMainFrame()->OnValueChanged(WheelValue(1));
          }),
          WaitFor(100ms),
          Do([&] {
            TheMainFrame()->StopTake();
            shownAtStop = shown();
            // Back to the start, shown so: the playback alone brings the edit back.
            UnderDoor([&] { WheelValue(1)->SetValue(0, 0.5f); });
            TheMainFrame()->OnValueChanged(WheelValue(1));
            shownBeforePlay = shown();
            TheMainFrame()->PlayTake();
            *deadline = LoopScript::Clock::now() + velmTestTime(kHangGuard);
          }),
          [&] {
            return TheMainFrame()->GetTakeState() == CMainFrame::kTakeIdle || LoopScript::Clock::now() > *deadline;
          },
          Do([&] {
            shownAfterPlay = shown();
            valueAfterPlay = UnderDoor([] { return WheelValue(1)->GetValue(0); });
          }),
      });
  EXPECT_FLOAT_EQ(0.75f, valueAfterPlay);
  EXPECT_FLOAT_EQ(0.75f, shownAtStop);
  EXPECT_FLOAT_EQ(0.5f, shownBeforePlay);
  EXPECT_NEAR(0.75f, shownAfterPlay, 0.01f) << "the property editor still shows the value before the playback";
}

Bytes ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

void WriteFile(const std::string& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

template <typename Part>
std::size_t StoredSize(Part& part) {
  CMemFile file;
  CArchive ar(&file, CArchive::store);
  part.Serialize(ar);
  ar.Close();
  return static_cast<std::size_t>(file.GetLength());
}

TEST_F(TakeSessionTest, EscIsRecordedAndBrokenFilesAreRefusedWithNothingInHandLost) {
  const std::string good = folder.Path() + "/good.tcf", broken = folder.Path() + "/broken.tcf";
  const std::string scenes = folder.Path() + "/good.snf", brokenScenes = folder.Path() + "/broken.snf";
  bool shownAfterStart = false, clearedAtEnd = false, escRecorded = false;
  struct Refusal {
    std::string what;
    bool loaded;
    std::size_t messages;
  };
  std::vector<Refusal> refusals;
  bool takeKept = true, scenesKept = true, mediaKept = true, renderingKept = true, goodLoads = false;
  const auto deadline = std::make_shared<LoopScript::Clock::time_point>();
  RunProgram(
      folder,
      {
          [&] { return OutputPictures() >= 3; },
          Do([&] {
            ShowWheelInPlayMode();
            TheMainFrame()->StartRecording();
          }),
          WaitFor(400ms),
          Do([&] {
            const int before = Take()->GetEventCount();
            QTest::keyClick(TheMainFrame(), Qt::Key_Escape);
            escRecorded = Take()->GetEventCount() == before + 1 &&
                          Take()->GetEvent(before)->m_byType == TakeEvent::kEngine &&
                          !UnderDoor([] { return Wheel()->IsVisible(0); });
          }),
          WaitFor(200ms),
          Do([&] {
            TheMainFrame()->StopTake();
            TheMainFrame()->PlayTake();
            // The take's opening state is played as it starts, before any event is due.
            shownAfterStart = UnderDoor([] { return Wheel()->IsVisible(0); });
            *deadline = LoopScript::Clock::now() + velmTestTime(kHangGuard);
          }),
          [&] {
            clearedAtEnd = TheMainFrame()->GetTakeState() == CMainFrame::kTakeIdle &&
                           !UnderDoor([] { return Wheel()->IsVisible(0); });
            return TheMainFrame()->GetTakeState() == CMainFrame::kTakeIdle || LoopScript::Clock::now() > *deadline;
          },
          Do([&] {  // good files, then each broken one refused
            UnderDoor([&] { Wheel()->Show(0, true); });
            TheMainFrame()->StoreScene(5);
            TheScreenView()->GetMediaManager()->GetMediaSet()->SetEntry(7, 3, "/pictures/kept.bmp");
            Take()->SetFlags(TakeData::kWithScenes | TakeData::kWithMedia);
            ASSERT_TRUE(TheMainFrame()->StoreTakeFile(good.c_str()));
            ASSERT_TRUE(TheMainFrame()->StoreSceneFile(scenes.c_str()));
            Take()->SetPath(good.c_str());
            const Bytes bytes = ReadFile(good);
            const std::size_t takeSize = StoredSize(*Take());
            const std::size_t bankSize = StoredSize(*TheMainFrame()->GetSceneBank());
            const int events = Take()->GetEventCount();
            struct Case {
              const char* what;
              std::function<Bytes()> make;
              UINT message;
            };
            const Case cases[] = {
                {"take part cut", [&] { return Bytes(bytes.begin(), bytes.begin() + 60); }, IDS_TAKE_LOAD_FAILED},
                {"event count beyond the file",
                 [&] {
                   Bytes b = bytes;
                   const int lie = 0x7FFFFFFF;
                   std::memcpy(&b[41], &lie, 4);  // flags 0x03: no sound reference, count at 41
                   return b;
                 },
                 IDS_TAKE_LOAD_FAILED},
                {"scene part cut",
                 [&] { return Bytes(bytes.begin(), bytes.begin() + static_cast<long>(takeSize + bankSize / 2)); },
                 IDS_TAKE_SCENES_BAD},
                {"media part cut", [&] { return Bytes(bytes.begin(), bytes.end() - 3); }, IDS_TAKE_MEDIA_KEPT},
            };
            for (const Case& c : cases) {
              WriteFile(broken, c.make());
              const std::size_t shown = ui.messages.size();
              const bool loaded = TheMainFrame()->LoadTakeFile(broken.c_str());
              refusals.push_back({c.what, loaded, ui.messages.size() - shown});
              if (ui.messages.size() == shown + 1) {
                EXPECT_EQ(velmLoadString(c.message).str(), ui.messages.back().text) << c.what;
              }
              takeKept = takeKept && Take()->GetEventCount() == events && Take()->GetPath() == good.c_str();
              scenesKept = scenesKept && TheMainFrame()->GetSceneBank()->IsUsed(5);
              mediaKept = mediaKept && TheScreenView()->GetMediaManager()->GetMediaSet()->GetEntry(7, 3) == "/pictures/kept.bmp";
              renderingKept = renderingKept && TheScreenView()->m_bReady != 0;
            }
            const Bytes scenesBytes = ReadFile(scenes);
            WriteFile(brokenScenes, Bytes(scenesBytes.begin(), scenesBytes.end() - 100));
            const std::size_t shown = ui.messages.size();
            refusals.push_back({"scene file cut", TheMainFrame()->LoadSceneFile(brokenScenes.c_str()), ui.messages.size() - shown});
            if (ui.messages.size() == shown + 1) {
              EXPECT_EQ(velmLoadString(IDS_SCENE_LOAD_FAILED).str(), ui.messages.back().text);
            }
            scenesKept = scenesKept && TheMainFrame()->GetSceneBank()->IsUsed(5) &&
                         TheMainFrame()->GetSceneBank()->GetPath() == scenes.c_str();
            goodLoads = TheMainFrame()->LoadTakeFile(good.c_str());
          }),
      });
  EXPECT_TRUE(escRecorded);
  EXPECT_TRUE(shownAfterStart);
  EXPECT_TRUE(clearedAtEnd) << "playback shows the cleared output";
  ASSERT_EQ(5u, refusals.size());
  for (const Refusal& r : refusals) {
    EXPECT_FALSE(r.loaded) << r.what;
    EXPECT_EQ(1u, r.messages) << r.what;
  }
  EXPECT_TRUE(takeKept);
  EXPECT_TRUE(scenesKept);
  EXPECT_TRUE(mediaKept);
  EXPECT_TRUE(renderingKept);
  EXPECT_TRUE(goodLoads);
}

// A take that carries scenes or a media set, opened over ones changed since they were last
// stored, asks about them once the file is read, as the scene and media open commands ask: No
// lets them go, Cancel (or a store asked for that does not happen) keeps the take, the scenes and
// the media set in hand, and Yes stores them first, where they came from or where the operator
// says. The question is only about what the take replaces.
TEST_F(TakeSessionTest, OpeningATakeAsksFirstAboutChangedScenesAndMediaItReplaces) {
  const std::string root = folder.Path();
  const std::string withScenes = root + "/scenes.tcf", withMedia = root + "/media.tcf", withBoth = root + "/both.tcf",
                    plain = root + "/plain.tcf", bankFile = root + "/bank.snf", mediaFile = root + "/media.mcf",
                    chosen = root + "/chosen";
  enum Answer { kNo = IDNO, kCancel = IDCANCEL, kYes = IDYES };
  struct Case {
    const char* name;
    const std::string& take;
    int answer;
    bool hasFiles;         // the bank and the media set have files of their own (else Yes asks)
    const char* savePath;  // the save dialog's answer when one is asked ("" cancels)
    std::vector<UINT> questions;
    bool opened, banksReplaced, mediaReplaced;
    const char* bankStoredTo;   // "" when the changed bank may not be stored anywhere
    const char* mediaStoredTo;  // likewise for the media set
  };
  const std::string snf = chosen + ".snf", mcf = chosen + ".mcf";
  const Case cases[] = {
      {"scenes, No", withScenes, kNo, true, "", {IDS_SCENE_CHANGED}, true, true, false, "", ""},
      {"scenes, Cancel", withScenes, kCancel, true, "", {IDS_SCENE_CHANGED}, false, false, false, "", ""},
      {"scenes, Yes", withScenes, kYes, true, "", {IDS_SCENE_CHANGED}, true, true, false, bankFile.c_str(), ""},
      {"scenes without a file, Yes", withScenes, kYes, false, snf.c_str(), {IDS_SCENE_CHANGED}, true, true, false,
       snf.c_str(), ""},
      {"scenes without a file, Yes, no file chosen", withScenes, kYes, false, "", {IDS_SCENE_CHANGED}, false, false,
       false, "", ""},
      {"media, No", withMedia, kNo, true, "", {IDS_MEDIA_CHANGED}, true, false, true, "", ""},
      {"media, Cancel", withMedia, kCancel, true, "", {IDS_MEDIA_CHANGED}, false, false, false, "", ""},
      {"media, Yes", withMedia, kYes, true, "", {IDS_MEDIA_CHANGED}, true, false, true, "", mediaFile.c_str()},
      {"media without a file, Yes", withMedia, kYes, false, mcf.c_str(), {IDS_MEDIA_CHANGED}, true, false, true, "",
       mcf.c_str()},
      {"both, No", withBoth, kNo, true, "", {IDS_SCENE_CHANGED, IDS_MEDIA_CHANGED}, true, true, true, "", ""},
      {"both, Yes", withBoth, kYes, true, "", {IDS_SCENE_CHANGED, IDS_MEDIA_CHANGED}, true, true, true,
       bankFile.c_str(), mediaFile.c_str()},
      {"neither", plain, kYes, true, "", {}, true, false, false, "", ""},
  };
  struct Outcome {
    std::vector<std::string> questions, captions;
    bool opened = false, bankIsTakes = false, bankChanged = false, mediaIsTakes = false, mediaChanged = false;
    bool bankFileChanged = false, mediaFileChanged = false, bankStored = false, mediaStored = false;
  };
  std::vector<Outcome> outcomes;
  // What a file holds: the take's scenes hold slot 3, the changed bank slot 5; the take's media
  // set names one picture, the changed one another.
  const auto bankIn = [](const std::string& path) {
    SceneBank bank;
    CFile file;
    if (!file.Open(path.c_str(), CFile::modeRead)) return -1;
    CArchive ar(&file, CArchive::load);
    if (!bank.Serialize(ar)) return -1;
    return bank.IsUsed(5) && !bank.IsUsed(3) ? 5 : bank.IsUsed(3) && !bank.IsUsed(5) ? 3 : 0;
  };
  const auto holds = [](const std::string& path, const std::string& text) {
    const Bytes bytes = ReadFile(path);
    return std::search(bytes.begin(), bytes.end(), text.begin(), text.end()) != bytes.end();
  };
  RunProgram(
      folder,
      {
          [&] { return OutputPictures() >= 3; },
          Do([&] {
            MediaManager* media = TheScreenView()->GetMediaManager();
            ShowWheelInPlayMode();
            ASSERT_TRUE(TheMainFrame()->StoreScene(3));
            media->GetMediaSet()->SetEntry(7, 3, "/pictures/take.bmp");
            TheMainFrame()->StartRecording();
            TheMainFrame()->StopTake();
            const std::pair<const std::string*, BYTE> takes[] = {
                {&withScenes, TakeData::kWithScenes},
                {&withMedia, TakeData::kWithMedia},
                {&withBoth, TakeData::kWithScenes | TakeData::kWithMedia},
                {&plain, 0}};
            for (const auto& [path, flags] : takes) {
              Take()->SetFlags(flags);
              ASSERT_TRUE(TheMainFrame()->StoreTakeFile(path->c_str())) << *path;
            }
            ui.fileAnswer.clear();
            for (const Case& c : cases) {
              // The take in hand is a new one; the scenes and the media set changed since the take.
              Take()->Reset();
              TheMainFrame()->GetShow()->ClearSceneSlot(3);
              ASSERT_TRUE(TheMainFrame()->StoreScene(5));
              TheMainFrame()->GetSceneBank()->SetPath(c.hasFiles ? bankFile.c_str() : "");
              media->GetMediaSet()->SetEntry(7, 3, "/pictures/changed.bmp");
              media->GetMediaSet()->SetPath(c.hasFiles ? mediaFile.c_str() : "");
              media->SetModified(true);
              for (const std::string& path : {bankFile, mediaFile, snf, mcf}) fs::remove(path);
              ui.messages.clear();
              ui.messageAnswer = c.answer;
              ui.savePath = c.savePath;
              ui.fileAnswer = c.take;
              TheMainFrame()->OnCommand(ID_TAKE_OPEN);
              Outcome o;
              for (const ShownMessage& m : ui.messages) {
                o.questions.push_back(m.text);
                o.captions.push_back(m.caption);
              }
              o.opened = Take()->GetPath() == c.take.c_str() && Take()->GetEventCount() > 0;
              o.bankIsTakes = TheMainFrame()->GetSceneBank()->IsUsed(3) && !TheMainFrame()->GetSceneBank()->IsUsed(5);
              o.bankChanged = TheMainFrame()->GetSceneBank()->IsChanged();
              o.mediaIsTakes = media->GetMediaSet()->GetEntry(7, 3) == "/pictures/take.bmp";
              o.mediaChanged = media->IsModified();
              o.bankStored = *c.bankStoredTo && bankIn(c.bankStoredTo) == 5;
              o.mediaStored = *c.mediaStoredTo && holds(c.mediaStoredTo, "changed.bmp");
              o.bankFileChanged = !*c.bankStoredTo && (fs::exists(bankFile) || fs::exists(snf));
              o.mediaFileChanged = !*c.mediaStoredTo && (fs::exists(mediaFile) || fs::exists(mcf));
              outcomes.push_back(o);
            }
          }),
      });
  ASSERT_EQ(std::size(cases), outcomes.size());
  for (std::size_t i = 0; i < outcomes.size(); ++i) {
    const Case& c = cases[i];
    const Outcome& o = outcomes[i];
    std::vector<std::string> asked;
    for (UINT id : c.questions) asked.push_back(velmLoadString(id).str());
    EXPECT_EQ(asked, o.questions) << c.name;
    for (const std::string& caption : o.captions) EXPECT_EQ("VELMORA", caption) << c.name;
    EXPECT_EQ(c.opened, o.opened) << c.name << ": the take opened";
    EXPECT_EQ(c.banksReplaced, o.bankIsTakes) << c.name << ": the scenes are the take's";
    EXPECT_EQ(c.mediaReplaced, o.mediaIsTakes) << c.name << ": the media set is the take's";
    // What stays in hand unstored still counts as changed; what the take brought does not.
    EXPECT_EQ(!c.banksReplaced && !*c.bankStoredTo, o.bankChanged) << c.name << ": the scenes count as changed";
    if (!c.mediaReplaced) {
      EXPECT_TRUE(o.mediaChanged) << c.name << ": the media set counts as changed";
    }
    if (*c.bankStoredTo) {
      EXPECT_TRUE(o.bankStored) << c.name << ": the changed scenes were not stored to " << c.bankStoredTo;
    }
    if (*c.mediaStoredTo) {
      EXPECT_TRUE(o.mediaStored) << c.name << ": the changed media set was not stored to " << c.mediaStoredTo;
    }
    EXPECT_FALSE(o.bankFileChanged) << c.name << ": a scene file was written";
    EXPECT_FALSE(o.mediaFileChanged) << c.name << ": a media file was written";
  }
}

}  // namespace
}  // namespace apptest
