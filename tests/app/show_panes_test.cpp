// The panes the operator plays the show with, on the running program: the transition controls
// and the apply and play-mode buttons, scenes stored, cleared and recalled through the grid,
// and the take manager's buttons, time display, level meter and lamps.
#include <QPaintEvent>
#include <QTest>
#include <algorithm>
#include <cstdlib>
#include <string>

#include "MainFrame.h"
#include "QelMixerBase.h"
#include "QelRenderBase.h"
#include "QelRenderEngine.h"
#include "SceneBank.h"
#include "TakeData.h"
#include "app_fixture.h"
#include "loop_script.h"
#include "media_fixture.h"
#include "mfc/cmemfile.h"
#include "MediaManager.h"
#include "MediaSet.h"
#include "MediaGridView.h"
#include "MediaView.h"
#include "SceneControlView.h"
#include "SceneGridView.h"
#include "SceneSelectView.h"
#include "SkinButton.h"
#include "SkinComboBox.h"
#include "SkinSlider.h"
#include "TakeManagerView.h"
#include "velmCommandIds.h"
#include "velmSceneSelectFrm.h"
#include "velmStringTable.h"
#include "velmSkin.h"
#include "velmTakePlayerFrm.h"
#include "program_windows.h"

namespace apptest {
namespace {

using namespace std::chrono_literals;
using Bytes = std::vector<BYTE>;

CQelRenderEngine* Engine() { return TheScreenView()->GetEngine(); }
CQelRenderBase* Wheel() { return Engine()->QueryRender("GWheel"); }
CQelMixerBase* Blur() { return Engine()->QueryMixer("SoftBlur"); }
bool PlayMode() { return velmGetApp()->IsPlayMode(); }
CSceneControlView* Control() { return TheMainFrame()->GetSceneControlView(); }
CSceneSelectView* Select() { return TheSceneSelect()->GetSceneSelect(); }
CTakeManagerView* Manager() { return TheTakePlayer()->GetTakeManager(); }

LoopScript::Step Do(std::function<void()> action) {
  return [action] {
    action();
    return true;
  };
}

void ClickAt(QWidget* w, QPoint at) { QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, at); }
void DoubleClickAt(QWidget* w, QPoint at) {
  QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, at);
  QTest::mouseDClick(w, Qt::LeftButton, Qt::NoModifier, at);
}
void ClickButton(QWidget* b) { ClickAt(b, QPoint(b->width() / 2, b->height() / 2)); }

// The pane as drawn, and whether a piece of it equals a piece of the skin.
QImage Shot(QWidget* w) { return w->grab().toImage().convertToFormat(QImage::Format_RGB32); }
bool ShowsSkin(const QImage& shot, QRect at, QPoint skin) {
  const QImage& picture = velmSkin::Image();
  for (int y = 0; y < at.height(); ++y)
    for (int x = 0; x < at.width(); ++x)
      if ((shot.pixel(at.x() + x, at.y() + y) & 0xFFFFFF) != (picture.pixel(skin.x() + x, skin.y() + y) & 0xFFFFFF))
        return false;
  return true;
}
bool IsBlack(const QImage& shot, QRect at) {
  for (int y = at.top(); y <= at.bottom(); ++y)
    for (int x = at.left(); x <= at.right(); ++x)
      if ((shot.pixel(x, y) & 0xFFFFFF) != 0) return false;
  return true;
}

TEST(SceneGridHitTest, SlotsOwnTheirGapsAndTheMarginsBeforeThem) {
  struct Case {
    QPoint at;
    int slot;
  } cases[] = {{{45, 50}, 0},  {{45, 54}, 12}, {{20, 20}, 0},  {{0, 0}, 0},   {{643, 20}, -1}, {{92, 10}, 0},
               {{93, 10}, 1},  {{642, 147}, 35}, {{45, 154}, -1}, {{-7, 10}, -1}, {{-6, 10}, 0}};
  for (const Case& c : cases) EXPECT_EQ(c.slot, CSceneGridView::HitTest(c.at.x(), c.at.y())) << c.at.x() << "," << c.at.y();
  EXPECT_EQ(QRect(43 + 50 * 11, 4 + 50 * 2, 44, 44), CSceneGridView::SlotRect(35));
  EXPECT_EQ("F1", std::string(SceneBank::GetCaption(12).str()));
  EXPECT_EQ("F12", std::string(SceneBank::GetCaption(35).str()));
}

using ShowPanesTest = AppTest;

TEST_F(ShowPanesTest, TransitionControlsApplyAndPlayMode) {
  bool blending = false;
  LoopScript script(
      {
          [&] { return OutputPictures() >= 3; },
          Do([&] {
            CSkinComboBox* combo = Control()->GetTransitionCombo();
            ASSERT_EQ(11, combo->count());
            for (int i = 0; i < 11; ++i)
              EXPECT_EQ(QString::fromUtf8(CSceneControlView::kTransitionNames[i]), combo->itemText(i));
            EXPECT_EQ("フェードアウトイン", combo->itemText(2).toStdString());
            EXPECT_EQ("ブラックアウト", combo->itemText(10).toStdString());
            EXPECT_EQ(0, combo->currentIndex());
            combo->setCurrentIndex(7);
            emit combo->activated(7);
            EXPECT_EQ(7, TheMainFrame()->GetTransitionType());

            // time = 4 x the slider's position; a click past either end of the track.
            CSkinSlider* slider = Control()->GetTimeSlider();
            EXPECT_EQ(QRect(42, 72, 105, 14), slider->geometry());
            EXPECT_FLOAT_EQ(1.0f, TheMainFrame()->GetTransitionTime());
            EXPECT_EQ(22, slider->GetThumbOffset()) << "the slider shows the main frame's 1 second";
            ClickAt(slider, QPoint(104, 7));
            EXPECT_FLOAT_EQ(4.0f, TheMainFrame()->GetTransitionTime());
            ClickAt(slider, QPoint(0, 7));
            EXPECT_FLOAT_EQ(0.0f, TheMainFrame()->GetTransitionTime());
            ClickAt(slider, QPoint(8 + 44, 7));
            EXPECT_FLOAT_EQ(2.0f, TheMainFrame()->GetTransitionTime());
            EXPECT_EQ(7, TheMainFrame()->GetTransitionType());

            // A recalled scene's transition is shown.
            Control()->SetTransition(9, 3.0f);
            EXPECT_EQ(9, combo->currentIndex());
            EXPECT_EQ(66, slider->GetThumbOffset());

            // Play mode on at start: apply disabled, the play-mode picture of play mode.
            CSkinButton* apply = Control()->GetApplyButton();
            CSkinButton* mode = Control()->GetPlayModeButton();
            ASSERT_TRUE(PlayMode());
            EXPECT_FALSE(apply->isEnabled());
            EXPECT_EQ(QPoint(150, 315), mode->GetSkinOrigin());
            ClickButton(mode);
            EXPECT_FALSE(PlayMode());
            EXPECT_TRUE(apply->isEnabled());
            EXPECT_EQ(QPoint(150, 335), mode->GetSkinOrigin());

            // Apply in edit mode: the preview goes to the output with the chosen transition.
            TheMainFrame()->SetTransition(1, 0.5f);
            UnderDoor([&] {
              Blur()->Show(1, true);
              Wheel()->Show(1, true);
            });
            ASSERT_FALSE(UnderDoor([] { return Wheel()->IsVisible(0); }));
            ClickButton(apply);
            EXPECT_TRUE(UnderDoor([] { return Wheel()->IsVisible(0); }));
            EXPECT_TRUE(UnderDoor([] { return Blur()->IsVisible(0); }));

            ClickButton(mode);
            EXPECT_TRUE(PlayMode());
            EXPECT_FALSE(apply->isEnabled());
            EXPECT_EQ(QPoint(150, 315), mode->GetSkinOrigin());
          }),
          Until([] { return Engine()->IsTransitioning(); }, &blending),
          Do([&] { EXPECT_TRUE(blending) << "the applied preview blends in"; }),
      });
  CvelmApp app(folder.Path().c_str());
  app.InitInstance();
  EXPECT_TRUE(script.Finished()) << "steps done: " << script.StepsDone();
  app.ExitInstance();
}

// What a widget was repainted with, from the paint events it got.
struct PaintWatch : QObject {
  QRegion painted;
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) painted += static_cast<QPaintEvent*>(event)->region();
    return false;
  }
};

TEST_F(ShowPanesTest, ScenesStoreClearAndRecallThroughTheGrid) {
  Bytes stored;
  PaintWatch paints;
  bool blending = false, repainted = false;
  const std::string sceneFile = folder.Path() + "/grid.snf";
  LoopScript script(
      {
          [&] { return OutputPictures() >= 3; },
          Do([&] {
            CSceneGridView* grid = Select()->GetGrid();
            SceneBank* bank = TheMainFrame()->GetSceneBank();
            CSkinButton* store = Select()->GetStoreButton();
            CSkinButton* clear = Select()->GetClearButton();
            EXPECT_EQ(-1, grid->GetSelected());
            EXPECT_FALSE(store->isEnabled());
            EXPECT_FALSE(clear->isEnabled());

            // A click selects (framed in green) without recalling.
            ClickAt(grid, QPoint(43 + 50 * 2 + 10, 10));
            EXPECT_EQ(2, grid->GetSelected());
            EXPECT_TRUE(store->isEnabled());
            EXPECT_TRUE(clear->isEnabled());
            const QImage framed = Shot(grid);
            EXPECT_EQ(qRgb(0, 220, 0), framed.pixel(143, 4) | 0xFF000000u);
            EXPECT_EQ(qRgb(0, 220, 0), framed.pixel(186, 47) | 0xFF000000u);
            ClickAt(grid, QPoint(643, 20));
            EXPECT_EQ(2, grid->GetSelected()) << "a click beside the slots changes nothing";

            // Store the output (play mode) with a blend of half a second.
            TheMainFrame()->SetTransition(1, 0.5f);
            UnderDoor([&] {
              Blur()->Show(0, true);
              Wheel()->Show(0, true);
            });
            stored = EngineRecord(0);
            const QImage before = Shot(grid);
            ClickButton(store);
            EXPECT_TRUE(bank->IsUsed(2));
            EXPECT_TRUE(bank->IsChanged());
            EXPECT_NE(before.copy(CSceneGridView::SlotRect(2)), Shot(grid).copy(CSceneGridView::SlotRect(2)))
                << "the stored scene's thumbnail shows";

            // A double click on an empty slot selects it and changes nothing else.
            const Bytes output = EngineRecord(0);
            DoubleClickAt(grid, QPoint(43 + 50 * 5 + 5, 4 + 50 + 5));
            EXPECT_EQ(17, grid->GetSelected());
            EXPECT_EQ(output, EngineRecord(0));
            EXPECT_FALSE(bank->IsUsed(17));

            // Hide the scene, then double click its slot: recalled into the output with its blend.
            UnderDoor([&] { Engine()->AllHide(0); });
            TheMainFrame()->SetTransition(0, 1.0f);
            DoubleClickAt(grid, QPoint(43 + 50 * 2 + 10, 10));
            EXPECT_EQ(2, grid->GetSelected());
            EXPECT_TRUE(UnderDoor([] { return Wheel()->IsVisible(0); }));
            EXPECT_EQ(1, TheMainFrame()->GetTransitionType());
            EXPECT_EQ(1, Control()->GetTransitionCombo()->currentIndex()) << "the pane shows the scene's blend";

            // The scene keys select through the grid with recall.
            UnderDoor([&] { Engine()->AllHide(0); });
            TheSceneSelect()->RecallScene(2);
            EXPECT_TRUE(UnderDoor([] { return Wheel()->IsVisible(0); }));
          }),
          Until([] { return Engine()->IsTransitioning(); }, &blending),
          Do([&] {
            EXPECT_TRUE(blending) << "the recalled scene blends in";
            CSceneGridView* grid = Select()->GetGrid();
            SceneBank* bank = TheMainFrame()->GetSceneBank();
            // While recording, store and clear are off (as soon as the recording starts) and do nothing.
            ASSERT_TRUE(Select()->GetStoreButton()->isEnabled());
            TheMainFrame()->StartRecording();
            EXPECT_FALSE(Select()->GetStoreButton()->isEnabled());
            EXPECT_FALSE(Select()->GetClearButton()->isEnabled());
            Select()->OnClear();
            EXPECT_TRUE(bank->IsUsed(2));
            ClickAt(grid, QPoint(43 + 50 * 3 + 10, 10));
            Select()->OnStore();
            EXPECT_FALSE(bank->IsUsed(3));
            Manager()->OnStop();
            EXPECT_TRUE(Select()->GetStoreButton()->isEnabled());

            // Clear: the slot empties, the selection goes, store and clear are off.
            ClickAt(grid, QPoint(43 + 50 * 2 + 10, 10));
            bank->SetChanged(false);
            ClickButton(Select()->GetClearButton());
            EXPECT_FALSE(bank->IsUsed(2));
            EXPECT_TRUE(bank->IsChanged());
            EXPECT_EQ(-1, grid->GetSelected());
            EXPECT_FALSE(Select()->GetStoreButton()->isEnabled());
            EXPECT_FALSE(Select()->GetClearButton()->isEnabled());

            // A scene file's title; a new file clears the selection, a kept one does not.
            ClickAt(grid, QPoint(50, 10));
            Select()->SetFileName("/shows/night/opening.snf", true);
            EXPECT_EQ("opening.snf", Select()->GetTitle().toStdString());
            EXPECT_EQ(0, grid->GetSelected());
            Select()->SetFileName(nullptr, false);
            EXPECT_TRUE(Select()->GetTitle().isEmpty());
            EXPECT_EQ(-1, grid->GetSelected());
            bank->SetChanged(false);
            TheMainFrame()->GetTakeData()->SetChanged(false);

            // A scene file opened: every slot shows the opened bank, not only the one selected.
            ClickAt(grid, QPoint(43 + 50 * 4 + 10, 10));
            ClickButton(Select()->GetStoreButton());
            ASSERT_TRUE(TheMainFrame()->StoreSceneFile(sceneFile.c_str()));
            bank->ClearSlot(4);
            ClickAt(grid, QPoint(50, 10));
          }),
          WaitFor(200ms),
          Do([&] {
            // Watched from here, once the repaints the steps above asked for are done.
            Select()->GetGrid()->installEventFilter(&paints);
            ASSERT_TRUE(TheMainFrame()->LoadSceneFile(sceneFile.c_str()));
            EXPECT_TRUE(TheMainFrame()->GetSceneBank()->IsUsed(4));
          }),
          Until([&] {
            return paints.painted.contains(CSceneGridView::SlotRect(4)) && paints.painted.contains(CSceneGridView::SlotRect(35));
          }, &repainted),
          Do([&] {
            Select()->GetGrid()->removeEventFilter(&paints);
            EXPECT_TRUE(paints.painted.contains(CSceneGridView::SlotRect(4))) << "the opened scene's thumbnail shows";
            EXPECT_TRUE(paints.painted.contains(CSceneGridView::SlotRect(35)));
            TheMainFrame()->GetTakeData()->SetChanged(false);
          }),
      });
  CvelmApp app(folder.Path().c_str());
  app.InitInstance();
  EXPECT_TRUE(script.Finished()) << "steps done: " << script.StepsDone();
  app.ExitInstance();
}

// Whether each of the 36 cells of the drawn grid shows what the bank holds: an empty slot the
// skin's empty cell (within the 16-bit grid's rounding), a used one something else (its
// thumbnail and caption). Names the first cell that does not.
std::string GridMismatch(CSceneGridView* grid, SceneBank* bank) {
  const QImage shot = Shot(grid);
  const QImage& skin = velmSkin::Image();
  for (int slot = 0; slot < SceneBank::kSlots; ++slot) {
    const QRect cell = CSceneGridView::SlotRect(slot).adjusted(1, 1, -1, -1);  // inside a selection frame
    int farthest = 0;
    for (int y = cell.top(); y <= cell.bottom(); ++y)
      for (int x = cell.left(); x <= cell.right(); ++x) {
        const QRgb a = shot.pixel(x, y), b = skin.pixel(x, y + 570);
        farthest = std::max({farthest, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                             std::abs(qBlue(a) - qBlue(b))});
      }
    const bool showsEmpty = farthest <= 8;
    if (showsEmpty == bank->IsUsed(slot))
      return "slot " + std::to_string(slot) + (showsEmpty ? " is used but shows an empty cell" : " is empty but shows a scene");
  }
  return "";
}

TEST_F(ShowPanesTest, TheGridShowsWhatTheBankHoldsAfterEveryChange) {
  const std::string sceneFile = folder.Path() + "/cells.snf";
  const std::string takeFile = folder.Path() + "/cells.qtk";
  auto storeInto = [](int slot) {
    ClickAt(Select()->GetGrid(), CSceneGridView::SlotRect(slot).center());
    ClickButton(Select()->GetStoreButton());
  };
  LoopScript script(
      {
          [&] { return OutputPictures() >= 3; },
          Do([&] {
            CSceneGridView* grid = Select()->GetGrid();
            SceneBank* bank = TheMainFrame()->GetSceneBank();
            UnderDoor([&] {
              Blur()->Show(0, true);
              Wheel()->Show(0, true);
            });
            EXPECT_EQ("", GridMismatch(grid, bank)) << "at start";

            // Stored, then cleared at once: the cell is the skin's empty cell again, caption and all.
            storeInto(2);
            ASSERT_TRUE(bank->IsUsed(2));
            EXPECT_EQ("", GridMismatch(grid, bank)) << "after a store";
            ClickAt(grid, CSceneGridView::SlotRect(2).center());
            ClickButton(Select()->GetClearButton());
            ASSERT_FALSE(bank->IsUsed(2));
            EXPECT_EQ("", GridMismatch(grid, bank)) << "after a clear";

            // A scene file opened over other slots.
            storeInto(3);
            storeInto(14);
            ASSERT_TRUE(TheMainFrame()->StoreSceneFile(sceneFile.c_str()));
            ClickAt(grid, CSceneGridView::SlotRect(3).center());
            ClickButton(Select()->GetClearButton());
            storeInto(30);
            ASSERT_TRUE(TheMainFrame()->LoadSceneFile(sceneFile.c_str()));
            ASSERT_TRUE(bank->IsUsed(3) && bank->IsUsed(14) && !bank->IsUsed(30));
            EXPECT_EQ("", GridMismatch(grid, bank)) << "after a scene file was opened";

            // A take opened with its scenes.
            TheMainFrame()->GetTakeData()->SetFlags(TakeData::kWithScenes);
            ASSERT_TRUE(TheMainFrame()->StoreTakeFile(takeFile.c_str()));
            ClickAt(grid, CSceneGridView::SlotRect(14).center());
            ClickButton(Select()->GetClearButton());
            storeInto(35);
            ASSERT_TRUE(TheMainFrame()->LoadTakeFile(takeFile.c_str()));
            ASSERT_TRUE(bank->IsUsed(14) && !bank->IsUsed(35));
            EXPECT_EQ("", GridMismatch(grid, bank)) << "after a take with scenes was opened";

            // The scene properties cleared: the public slots go, the scenes stay.
            TheMainFrame()->OnCommand(ID_CLEAR_SCENE_PROPERTIES);
            EXPECT_EQ("", GridMismatch(grid, bank)) << "after the scene properties were cleared";

            // A store whose thumbnail cannot be made leaves the slot, and its cell, as they were.
            velmShow* show = TheMainFrame()->GetShow();
            show->SetThumbnailGrabber([](CDIBImage*) { return false; });
            storeInto(7);
            storeInto(3);
            EXPECT_FALSE(bank->IsUsed(7));
            EXPECT_TRUE(bank->IsUsed(3));
            EXPECT_EQ("", GridMismatch(grid, bank)) << "after stores that failed";
            bank->SetChanged(false);
            TheMainFrame()->GetTakeData()->SetChanged(false);
          }),
      });
  CvelmApp app(folder.Path().c_str());
  app.InitInstance();
  EXPECT_TRUE(script.Finished()) << "steps done: " << script.StepsDone();
  app.ExitInstance();
}

TEST_F(ShowPanesTest, TakeManagerButtonsTimeMeterAndLamps) {
  LoopScript script(
      {
          [&] { return OutputPictures() >= 3; },
          Do([&] {
            CTakeManagerView* tm = Manager();
            auto enabled = [tm](int id) { return tm->GetButton(id)->isEnabled(); };
            using V = CTakeManagerView;
            struct Expect {
              const char* state;
              bool record, stop, play, open, sound;
            };
            auto check = [&](const Expect& e) {
              EXPECT_EQ(e.record, enabled(V::kRecordId)) << e.state << ": record";
              EXPECT_EQ(e.stop, enabled(V::kStopId)) << e.state << ": stop";
              EXPECT_EQ(e.play, enabled(V::kPlayId)) << e.state << ": play";
              EXPECT_EQ(e.open, enabled(V::kOpenTakeId)) << e.state << ": open take";
              EXPECT_EQ(e.sound, enabled(V::kSoundTrackId)) << e.state << ": sound track";
            };
            check({"idle, empty take", true, false, false, true, true});
            tm->OnPlay();
            EXPECT_EQ(CMainFrame::kTakeIdle, TheMainFrame()->GetTakeState()) << "an empty take does not play";

            ClickButton(tm->GetButton(V::kRecordId));
            EXPECT_EQ(CMainFrame::kTakeRecording, TheMainFrame()->GetTakeState());
            check({"recording", false, true, false, false, false});
            ClickButton(tm->GetButton(V::kStopId));
            EXPECT_EQ(CMainFrame::kTakeIdle, TheMainFrame()->GetTakeState());
            EXPECT_EQ(0, tm->GetShownTime());
            check({"idle, recorded take", true, false, true, true, true});

            ClickButton(tm->GetButton(V::kPlayId));
            EXPECT_EQ(CMainFrame::kTakePlaying, TheMainFrame()->GetTakeState());
            check({"playing", false, true, false, false, false});
            tm->OnRecord();
            EXPECT_EQ(CMainFrame::kTakePlaying, TheMainFrame()->GetTakeState()) << "no recording over a playing take";
            tm->OnOpenTake();
            EXPECT_TRUE(ui.messages.empty()) << "no take file is opened while playing";
            ClickButton(tm->GetButton(V::kStopId));
            check({"idle after playing", true, false, true, true, true});

            // Loop: the take's flag and the button's picture follow the check.
            CSkinButton* loop = tm->GetButton(V::kLoopId);
            EXPECT_EQ(QPoint(350, 58), loop->GetSkinOrigin());
            ClickButton(loop);
            EXPECT_TRUE(TheMainFrame()->GetTakeData()->IsLoop());
            EXPECT_EQ(QPoint(245, 58), loop->GetSkinOrigin());
            ClickButton(loop);
            EXPECT_FALSE(TheMainFrame()->GetTakeData()->IsLoop());
            EXPECT_EQ(QPoint(350, 58), loop->GetSkinOrigin());

            // 61.234 s reads 01:01:23 in the skin's digits; a negative time leaves it.
            tm->SetTime(61.234f);
            tm->SetTime(-1.0f);
            EXPECT_EQ(6123, tm->GetShownTime());
            const QImage shot = Shot(tm);
            const int digits[6] = {0, 1, 0, 1, 2, 3};
            const int xs[6] = {114, 121, 135, 142, 156, 163};
            for (int i = 0; i < 6; ++i)
              EXPECT_TRUE(ShowsSkin(shot, QRect(xs[i], 50, 5, 9), QPoint(315 + 5 * digits[i], 44))) << "digit " << i;

            // The meter: one segment per 6553 of the level, at most nine of the ten.
            const struct {
              WORD level;
              int lit;
            } levels[] = {{0, 0}, {6552, 0}, {6553, 1}, {39318, 6}, {45871, 7}, {65535, 9}};
            for (const auto& l : levels) {
              tm->ShowMeters(l.level, false, false);
              EXPECT_EQ(l.lit, tm->GetShownSegments()) << l.level;
            }
            tm->ShowMeters(45871, true, false);
            tm->ShowActionStatus(2);
            QImage meter = Shot(tm);
            for (int i = 0; i < 10; ++i) {
              const QRect seg(113 + 6 * i, 72, 5, 6);
              if (i < 7)
                EXPECT_TRUE(ShowsSkin(meter, seg, QPoint(315, i < 6 ? 0 : 6))) << "segment " << i + 1 << " lit";
              else
                // (the lamps above the meter share its top row)
                EXPECT_TRUE(IsBlack(meter, seg.adjusted(0, 1, 0, 0))) << "segment " << i + 1 << " dark";
            }
            EXPECT_TRUE(ShowsSkin(meter, QRect(160, 67, 5, 6), QPoint(315, 0))) << "transition lamp lit";
            EXPECT_TRUE(IsBlack(meter, QRect(167, 67, 5, 6))) << "accent lamp dark";
            EXPECT_TRUE(tm->IsSoundLit());
            EXPECT_FALSE(tm->IsMouseLit());
            tm->ShowMeters(0, false, true);
            tm->ShowActionStatus(1);
            const QImage other = Shot(tm);
            EXPECT_TRUE(IsBlack(other, QRect(160, 67, 5, 6)));
            EXPECT_TRUE(ShowsSkin(other, QRect(167, 67, 5, 6), QPoint(315, 6))) << "accent lamp lit";
            EXPECT_TRUE(tm->IsMouseLit());
            // A dark lamp shows the pane's picture; a lit one its sprite over it.
            const QRect soundLamp(122, 24, 17, 15), mouseLamp(147, 22, 15, 17);
            EXPECT_TRUE(ShowsSkin(other, soundLamp, QPoint(122, 480 + 24)));
            EXPECT_TRUE(ShowsSkin(meter, mouseLamp, QPoint(147, 480 + 22)));
            EXPECT_NE(meter.copy(soundLamp), other.copy(soundLamp));
            EXPECT_NE(meter.copy(mouseLamp), other.copy(mouseLamp));

            // A loaded take shows its file's title and starts at 0.
            TheMainFrame()->GetTakeData()->SetPath("/shows/night/encore.tcf");
            TheTakePlayer()->OnTakeLoaded();
            EXPECT_EQ("encore.tcf", tm->GetTakeTitle().toStdString());
            EXPECT_EQ(0, tm->GetShownTime());
            TheMainFrame()->GetTakeData()->SetChanged(false);
          }),
      });
  CvelmApp app(folder.Path().c_str());
  app.InitInstance();
  EXPECT_TRUE(script.Finished()) << "steps done: " << script.StepsDone();
  app.ExitInstance();
}

// The replace dialog answers with the path a test gives it.
class ReplaceUI : public ScriptedUIServices {
 public:
  std::string ChooseFile(const UIFileRequest& request) override {
    if (request.save) return ScriptedUIServices::ChooseFile(request);
    filters.push_back(request.filter);
    return next;
  }
  std::string next;
  std::vector<std::string> filters;
};

TEST_F(ShowPanesTest, MediaReplacedAndDeletedThroughTheScriptedDialog) {
  ReplaceUI dialogs;
  LoopScript script(
      {
          [&] { return OutputPictures() >= 3; },
          Do([&] {
            velmSetUIServices(&dialogs);
            CMediaView* pane = TheMainFrame()->GetMediaView();
            MediaSet* set = TheScreenView()->GetMediaManager()->GetMediaSet();
            ASSERT_NE(nullptr, set);
            pane->SelectCategory(7);
            pane->GetGrid()->Click(47 * 2 + 5, 5);
            // A replaced slot loads its file, and takes it once loaded, so the picture must be a
            // real one.
            const std::string picture = folder.Path() + "/night/one.bmp";
            std::filesystem::create_directories(folder.Path() + "/night");
            WriteSolidBmp(picture, 200, 40, 40);
            dialogs.next = picture;
            TheMainFrame()->OnCommand(ID_MEDIA_REPLACE);
            TheScreenView()->GetMediaManager()->WaitForLoads();
            ASSERT_EQ(1u, dialogs.filters.size());
            EXPECT_EQ("ﾒﾃﾞｨｱﾌｧｲﾙ (*.bmp);;全ての形式(*.*)", dialogs.filters[0]);
            EXPECT_EQ(picture, std::string(set->GetEntry(7, 2).str()));
            EXPECT_TRUE(pane->IsModified());
            EXPECT_TRUE(TheMainFrame()->IsCommandEnabled(ID_MEDIA_RELOAD));

            // The same file again (in another case) is refused with its message; the slot stays.
            const std::string before = set->GetEntry(7, 3).str();
            pane->GetGrid()->Click(47 * 3 + 5, 5);
            dialogs.next = folder.Path() + "/NIGHT/ONE.BMP";
            TheMainFrame()->OnCommand(ID_MEDIA_REPLACE);
            ASSERT_EQ(1u, dialogs.messages.size());
            EXPECT_EQ(std::string(velmLoadString(IDS_MEDIA_DUPLICATE).str()), dialogs.messages[0].text);
            EXPECT_EQ(UINT(MB_ICONINFORMATION), dialogs.messages[0].style & 0xF0);
            EXPECT_EQ(before, std::string(set->GetEntry(7, 3).str()));

            // Delete empties the slot without asking.
            pane->GetGrid()->Click(47 * 2 + 5, 5);
            TheMainFrame()->OnCommand(ID_MEDIA_DELETE);
            EXPECT_TRUE(set->GetEntry(7, 2).IsEmpty());
            EXPECT_EQ(1u, dialogs.messages.size());

            // A refused reload leaves the set as it is and still changed.
            dialogs.confirmAnswer = false;
            TheMainFrame()->OnCommand(ID_MEDIA_RELOAD);
            EXPECT_TRUE(pane->IsModified());
            set->SetChanged(false);
            velmSetUIServices(&ui);
          }),
      });
  CvelmApp app(folder.Path().c_str());
  app.InitInstance();
  EXPECT_TRUE(script.Finished()) << "steps done: " << script.StepsDone();
  app.ExitInstance();
}

}  // namespace
}  // namespace apptest
