// The output view while the program runs: thumbnail grabs (also when nothing can render), the
// keys of table 113 from any window and not past an open menu or dialog, the screen modes, media
// changes that hide every layer, and a device that cannot be restored.
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QTimer>

#include "DIBImage.h"
#include "QelMixerBase.h"
#include "QelRenderBase.h"
#include "QelRenderEngine.h"
#include "app_fixture.h"
#include "loop_script.h"
#include "LayerSelectView.h"
#include "SceneControlView.h"
#include "SkinComboBox.h"
#include "velmAccelerator.h"
#include "velmCommandIds.h"
#include "velmQtUIServices.h"
#include "velmSceneSelectFrm.h"
#include "velmTakePlayerFrm.h"
#include "win/winuser.h"
#include "program_windows.h"

namespace apptest {
namespace {

using ViewTest = AppTest;

TEST(AcceleratorTable, MapsTheKeysOfTable113) {
  struct Case {
    WORD key;
    bool shift, control;
    WORD command;
  };
  const Case cases[] = {
      {VK_F1, false, false, 32806}, {VK_F5, false, false, 32810}, {VK_F12, false, false, 32817},
      {VK_F1, true, false, 32818},  {VK_F12, true, false, 32829}, {VK_F1, false, true, 32830},
      {VK_F12, false, true, 32841}, {'G', false, true, 32772},    {'M', false, true, 32845},
      {'P', false, true, 32843},    {'R', false, true, 32851},    {VK_ESCAPE, false, false, 32846},
      {VK_SPACE, false, true, 32852},
      // not in the table: a letter without Ctrl, Ctrl+Shift+F1, Shift+Esc, a plain space
      {'G', false, false, 0},       {VK_F1, true, true, 0},       {VK_ESCAPE, true, false, 0},
      {VK_SPACE, false, false, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.command, velmTranslateAccelerator(c.key, c.shift, c.control))
        << "key " << c.key << " shift " << c.shift << " ctrl " << c.control;
}

TEST_F(ViewTest, GrabsThumbnailsKeysAndScreenModesWhileRunning) {
  CDIBImage thumbnail;
  HRESULT grabbed = E_FAIL;
  HRESULT grabWhileLost = S_OK;
  std::chrono::milliseconds lostGrabTook{0};
  int recalledByKey = -1;
  bool playModeAfterCtrlM = true;
  bool hiddenInMode1 = false, shownInMode0 = false;
  int buttonInMode1 = -1;
  LoopScript script(
      {
          [&] { return OutputPictures() >= 3; },
          [&] {
            grabbed = TheScreenView()->GrabThumbnail(&thumbnail);
            return true;
          },
          [&] {  // F5 with the control panel focused recalls scene 4; Ctrl+M toggles play mode
            QTest::keyClick(TheMainFrame(), Qt::Key_F5);
            QTest::keyClick(TheMainFrame(), Qt::Key_M, Qt::ControlModifier);
            recalledByKey = TheSceneSelect()->GetLastRecalledScene();
            playModeAfterCtrlM = velmGetApp()->IsPlayMode();
            QTest::keyClick(TheMainFrame(), Qt::Key_M, Qt::ControlModifier);
            return true;
          },
          [&] {
            TheScreenView()->SetScreenMode(2);
            TheScreenView()->SetScreenMode(1);
            hiddenInMode1 = !TheMainFrame()->isVisible() && !TheSceneSelect()->isVisible();
            buttonInMode1 = TheTakePlayer()->GetScreenModeButton();
            TheScreenView()->SetScreenMode(0);
            shownInMode0 = TheMainFrame()->isVisible() && TheSceneSelect()->isVisible() &&
                           TheScreenView()->GetOutputWindow()->size() == QSize(640, 480);
            return true;
          },
          [&] {  // nothing renders while the device is lost: the grab gives up
            D3D8SimulateDeviceLost(TheScreenView()->GetDevice());
            const auto start = LoopScript::Clock::now();
            grabWhileLost = TheScreenView()->GrabThumbnail(&thumbnail);
            lostGrabTook = std::chrono::duration_cast<std::chrono::milliseconds>(LoopScript::Clock::now() - start);
            D3D8SimulateFocusRegained(TheScreenView()->GetDevice());
            return true;
          },
      });

  CvelmApp app(folder.Path().c_str());
  EXPECT_TRUE(app.IsPlayMode()) << "the program starts in play mode";
  app.InitInstance();
  EXPECT_TRUE(script.Finished()) << "steps done: " << script.StepsDone();
  EXPECT_EQ(S_OK, grabbed);
  EXPECT_EQ(64, thumbnail.GetWidth());
  EXPECT_EQ(64, thumbnail.GetHeight());
  EXPECT_EQ(4, recalledByKey);
  EXPECT_FALSE(playModeAfterCtrlM);
  EXPECT_TRUE(hiddenInMode1);
  EXPECT_EQ(1, buttonInMode1);
  EXPECT_TRUE(shownInMode0);
  EXPECT_EQ(E_FAIL, grabWhileLost);
  EXPECT_LT(lostGrabTook, velmTestTime(kHangGuard)) << "the grab waits for a frame that cannot come";
  app.ExitInstance();
}

CQelRenderBase* Wheel() { return TheScreenView()->GetEngine()->QueryRender("GWheel"); }
CQelMixerBase* Blur() { return TheScreenView()->GetEngine()->QueryMixer("SoftBlur"); }
void ShowWheelOnTheOutput() {
  UnderDoor([&] {
    Blur()->Show(0, true);
    Wheel()->Show(0, true);
  });
}
void Press(QWidget* window, Qt::Key key) { QTest::keyClick(window->windowHandle(), key); }

// Runs a modal dialog (its own loop) with whileOpen called on it once it is up, however long a
// busy machine takes to show it; a dialog still open at the hang guard is closed so that a
// failure cannot hang the program. The script's ticks go on inside the dialog's loop, so the step
// keeps them from running it twice. The timers end with the dialog, so none outlives it to
// reach the next one.
LoopScript::Step WithModal(std::function<void()> run, std::function<void(QWidget*)> whileOpen, bool& closedByTest) {
  auto inside = std::make_shared<bool>(false);
  return [=, &closedByTest] {
    if (*inside) return false;
    *inside = true;
    QTimer up;
    up.setInterval(20);
    QObject::connect(&up, &QTimer::timeout, [&up, whileOpen] {
      if (QWidget* modal = QApplication::activeModalWidget()) {
        up.stop();
        whileOpen(modal);
      }
    });
    up.start();
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [&closedByTest] {
      if (QWidget* modal = QApplication::activeModalWidget()) {
        closedByTest = true;
        modal->close();
      }
    });
    guard.start(velmTestTime(kHangGuard));
    run();
    *inside = false;
    return true;
  };
}

// A menu or a modal dialog takes its keys before the program's keys do: Esc closes the menu or
// cancels the dialog and the show on the output stays, and a scene key does nothing behind the
// dialog. A drop-down list closes on Esc before the key is delivered, and the key still is not
// the program's. With nothing open, Esc clears the output as before.
TEST_F(ViewTest, EscClosesAnOpenMenuOrDialogAndLeavesTheShowAlone) {
  bool menuOpened = false, menuClosed = false, shownAfterMenu = false;
  bool listOpened = false, listClosed = false, shownAfterList = false;
  bool aboutUp = false, aboutStuck = false, shownAfterAbout = false;
  int recalledBehindAbout = 0;
  bool boxUp = false, boxStuck = false, shownAfterBox = false;
  int boxAnswer = 0;
  bool clearedWithNothingOpen = false;
  velmQtUIServices qtDialogs;
  LoopScript script(
      {
          [&] { return OutputPictures() >= 3; },
          [&] {  // the first menu of the menu bar, opened by a click
            ShowWheelOnTheOutput();
            QMenuBar* bar = TheMainFrame()->GetMenuBar();
            QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(bar->actions().value(0)).center());
            menuOpened = qobject_cast<QMenu*>(QApplication::activePopupWidget()) != nullptr;
            Press(TheMainFrame(), Qt::Key_Escape);
            menuClosed = QApplication::activePopupWidget() == nullptr;
            shownAfterMenu = UnderDoor([] { return Wheel()->IsVisible(0) && Blur()->IsVisible(0); });
            return true;
          },
          [&] {  // a drop-down list of the control pane
            QComboBox* combo = TheMainFrame()->GetSceneControlView()->GetTransitionCombo();
            combo->showPopup();
            QWidget* popup = QApplication::activePopupWidget();
            listOpened = popup != nullptr;
            if (popup) Press(popup, Qt::Key_Escape);
            listClosed = QApplication::activePopupWidget() == nullptr;
            shownAfterList = UnderDoor([] { return Wheel()->IsVisible(0) && Blur()->IsVisible(0); });
            return true;
          },
          WithModal([] { TheMainFrame()->OnCommand(ID_APP_ABOUT); },
                    [&](QWidget* about) {
                      aboutUp = true;
                      recalledBehindAbout = TheSceneSelect()->GetLastRecalledScene();
                      Press(about, Qt::Key_F5);
                      recalledBehindAbout = TheSceneSelect()->GetLastRecalledScene() - recalledBehindAbout;
                      Press(about, Qt::Key_Escape);
                    },
                    aboutStuck),
          [&] {
            shownAfterAbout = UnderDoor([] { return Wheel()->IsVisible(0) && Blur()->IsVisible(0); });
            return true;
          },
          WithModal([&] { boxAnswer = qtDialogs.MessageBox("?", "Velmora", MB_YESNOCANCEL | MB_ICONEXCLAMATION); },
                    [&](QWidget* box) {
                      boxUp = true;
                      Press(box, Qt::Key_Escape);
                    },
                    boxStuck),
          [&] {
            shownAfterBox = UnderDoor([] { return Wheel()->IsVisible(0) && Blur()->IsVisible(0); });
            Press(TheMainFrame(), Qt::Key_Escape);
            clearedWithNothingOpen = UnderDoor([] { return !Wheel()->IsVisible(0) && !Blur()->IsVisible(0); });
            return true;
          },
      });
  CvelmApp app(folder.Path().c_str());
  app.InitInstance();
  EXPECT_TRUE(script.Finished()) << "steps done: " << script.StepsDone();
  EXPECT_TRUE(menuOpened);
  EXPECT_TRUE(menuClosed);
  EXPECT_TRUE(shownAfterMenu);
  EXPECT_TRUE(listOpened);
  EXPECT_TRUE(listClosed);
  EXPECT_TRUE(shownAfterList) << "Esc that closed the drop-down list also cleared the output";
  EXPECT_TRUE(aboutUp);
  EXPECT_FALSE(aboutStuck) << "Esc did not close the About box";
  EXPECT_EQ(0, recalledBehindAbout);
  EXPECT_TRUE(shownAfterAbout);
  EXPECT_TRUE(boxUp);
  EXPECT_FALSE(boxStuck) << "Esc did not close the message box";
  EXPECT_EQ(IDCANCEL, boxAnswer);
  EXPECT_TRUE(shownAfterBox);
  EXPECT_TRUE(clearedWithNothingOpen);
  app.ExitInstance();
}

// Loading or reloading the media while the show plays hides nothing: the layers on the output
// stay there, and the output goes on while the media come into their slots.
TEST_F(ViewTest, MediaChangesWhilePlayingLeaveEveryLayerShown) {
  struct Outcome {
    const char* what;
    HRESULT result;
    bool shownAtOnce, shownAfterLoading;
  };
  std::vector<Outcome> outcomes;
  const std::string saved = folder.Path() + "/set.mcf";
  LoopScript script(
      {
          [&] { return OutputPictures() >= 3; },
          [&] {
            EXPECT_EQ(0, TheScreenView()->SaveMediaSet(saved.c_str()));
            const std::pair<const char*, std::function<HRESULT()>> changes[] = {
                {"reload", [] { return TheScreenView()->ResetMediaSet(); }},
                {"load", [&] { return TheScreenView()->LoadMediaSet(saved.c_str()); }},
            };
            const auto bothShown = [] { return UnderDoor([] { return Wheel()->IsVisible(0) && Blur()->IsVisible(0); }); };
            for (const auto& [what, change] : changes) {
              ShowWheelOnTheOutput();
              const HRESULT result = change();
              const bool shown = bothShown();
              TheScreenView()->GetMediaManager()->WaitForLoads();
              outcomes.push_back({what, result, shown, bothShown()});
            }
            return true;
          },
      });
  CvelmApp app(folder.Path().c_str());
  app.InitInstance();
  EXPECT_TRUE(script.Finished()) << "steps done: " << script.StepsDone();
  ASSERT_EQ(2u, outcomes.size());
  for (const Outcome& o : outcomes) {
    EXPECT_EQ(0, o.result) << o.what;
    EXPECT_TRUE(o.shownAtOnce) << o.what;
    EXPECT_TRUE(o.shownAfterLoading) << o.what;
  }
  app.ExitInstance();
}

TEST_F(ViewTest, DeviceThatCannotBeRestoredEndsTheProgramThroughItsCloseSequence) {
  LoopScript script(
      {
          [&] { return OutputPictures() >= 3; },
          [&] {
            D3D8SimulateDeviceLost(TheScreenView()->GetDevice());
            sound->failStart = true;  // the restore after the reset fails
            D3D8SimulateFocusRegained(TheScreenView()->GetDevice());
            return true;
          },
          [&] { return false; },  // the program ends by itself
      });
  CvelmApp app(folder.Path().c_str());
  app.InitInstance();
  EXPECT_EQ(2u, script.StepsDone()) << "the program did not end by itself";
  ASSERT_EQ(1u, ui.messages.size());
  EXPECT_EQ(velmLoadString(IDS_MEDIA_FATAL).str(), ui.messages[0].text);
  ASSERT_NE(nullptr, TheMainFrame());
  EXPECT_TRUE(TheMainFrame()->IsClosed());
  EXPECT_FALSE(TheScreenView()->IsRunning());
  EXPECT_EQ(nullptr, TheScreenView()->GetDevice());
  app.ExitInstance();
}

}  // namespace
}  // namespace apptest
