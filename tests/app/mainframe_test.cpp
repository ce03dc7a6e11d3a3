// The control panel's tool window: its menus and their texts, the enabling rules of the command
// table, the closing sequence with its prompts, the close band, the take time limit, the panes'
// skin backgrounds, and apply to screen through Ctrl+G while the menu item is disabled.
#include <QMenu>
#include <QMenuBar>
#include <QTest>

#include "DIBImage.h"
#include "MediaManager.h"
#include "MainFrame.h"
#include "QelMixerBase.h"
#include "QelParameter.h"
#include "QelRenderBase.h"
#include "QelRenderEngine.h"
#include "SceneBank.h"
#include "TakeData.h"
#include "app_fixture.h"
#include "loop_script.h"
#include "LayerSelectView.h"
#include "MediaView.h"
#include "PropertyScrollView.h"
#include "SceneControlView.h"
#include "velmSkin.h"
#include "velmCommandIds.h"
#include "velmQtImage.h"
#include "velmScreenView.h"
#include "velmTakePlayerFrm.h"
#include "program_windows.h"

namespace apptest {
namespace {

// The application object and a created tool window, without the output view.
class MainFrameTest : public AppTest {
 protected:
  // Creates the application object before the tool window, so the frame is made while an
  // application exists, and stops the test at once if the window cannot be created.
  void SetUp() override {
    AppTest::SetUp();
    app = std::make_unique<CvelmApp>(folder.Path().c_str());
    frame = new CMainFrame;
    ASSERT_TRUE(frame->Create());
  }
  // Deletes the frame before resetting the application object, the reverse of the order SetUp made
  // them in.
  void TearDown() override {
    delete frame;
    app.reset();
    AppTest::TearDown();
  }

  // Looks up the command's action and returns its text; a command with no action yields "<missing
  // id>", so the comparison fails and shows the id instead of dereferencing null.
  QString Text(UINT id) const {
    QAction* action = frame->FindAction(id);
    return action ? action->text() : QString("<missing %1>").arg(id);
  }

  std::unique_ptr<CvelmApp> app;
  CMainFrame* frame = nullptr;
};

// Lists a menu's command ids in menu order, writing 0 for each separator and reading the id from
// the action's data otherwise, so the layout of separators is checked too.
std::vector<UINT> IdsOf(const QMenu* menu) {
  std::vector<UINT> ids;
  for (QAction* action : menu->actions()) ids.push_back(action->isSeparator() ? 0 : action->data().toUInt());
  return ids;
}

// Checks the texts of every command by id first, then the order of the two pane popups, then that
// the menu bar holds the remaining commands.
TEST_F(MainFrameTest, MenusCarryTheirTextsAndCommandsInOrder) {
  const std::pair<UINT, const char*> texts[] = {
      {32774, "ﾃｲｸを開く..."},
      {32775, "ﾃｲｸの保存"},
      {32785, "ﾃｲｸに名前を付けて保存..."},
      {32788, "ｼｰﾝを開く..."},
      {32848, "ｼｰﾝの保存"},
      {32790, "ｼｰﾝに名前を付けて保存..."},
      {32792, "ﾒﾃﾞｨｱを開く..."},
      {32849, "ﾒﾃﾞｨｱの保存"},
      {32794, "ﾒﾃﾞｨｱに名前を付けて保存..."},
      {32782, "ﾑｰﾋﾞｰ出力..."},
      {32776, "環境設定..."},
      {57665, "ｱﾌﾟﾘｹｰｼｮﾝの終了(&X)"},
      {32772, "ｽｸﾘｰﾝﾋﾞｭｰに反映\tCtrl+G"},
      {32845, "ﾌﾟﾚｲﾓｰﾄﾞの変更\tCtrl+M"},
      {32846, "ﾌﾞﾛｰをｸﾘｱ\tEsc"},
      {32847, "ｼｰﾝﾌﾟﾛﾊﾟﾃｨをｸﾘｱ"},
      {32843, "画面のﾓｰﾄﾞを変更 ...\tCtrl+P"},
      {57664, "Velmora のﾊﾞｰｼﾞｮﾝ情報(&A)..."},
      // the "Media" popup's own commands
      {32803, "置き換え..."},
      {32804, "削除"},
      {32805, "再読み込み"},
      {32842, "初期設定に戻す"},
  };
  // Each text is converted from UTF-8, since the expected strings are written as UTF-8 literals.
  for (const auto& [id, text] : texts) EXPECT_EQ(QString::fromUtf8(text), Text(id)) << id;

  // Menu 130: the popups of the scene-select and media panes.
  ASSERT_NE(nullptr, frame->GetScenePopup());
  // The scene popup holds three commands with no separator, and its texts are checked separately
  // from the menu bar texts of the same ids.
  EXPECT_EQ((std::vector<UINT>{32788, 32848, 32790}), IdsOf(frame->GetScenePopup()));
  const char* sceneTexts[] = {"読み込み...", "保存", "名前を付けて保存..."};
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(QString::fromUtf8(sceneTexts[i]), frame->GetScenePopup()->actions()[i]->text());
  ASSERT_NE(nullptr, frame->GetMediaPopup());
  // In the media popup, 0 marks the two separators; its third item has its own shorter text while
  // sharing the command id with the menu bar.
  EXPECT_EQ((std::vector<UINT>{32792, 32849, 32794, 0, 32803, 32804, 32805, 0, 32842}), IdsOf(frame->GetMediaPopup()));
  EXPECT_EQ(QString::fromUtf8("名前を付けて保存..."), frame->GetMediaPopup()->actions()[2]->text());

  // Menu 128: every command of the table is on the menu bar once.
  std::vector<UINT> barIds;
  for (QAction* top : frame->GetMenuBar()->actions())
    for (UINT id : IdsOf(top->menu()))
      if (id) barIds.push_back(id);
  std::vector<UINT> expected;
  for (const auto& [id, text] : texts)
    if (id < 32803 || id > 32805) expected.push_back(id);
  expected.erase(std::remove(expected.begin(), expected.end(), 32842u), expected.end());
  std::sort(barIds.begin(), barIds.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(expected, barIds);
}

// The frame is given the output view for a test's span, as the application gives it its own.
struct GivenView {
  // Hands the view to the frame on construction and takes it back on destruction; declared after
  // the view, it is destroyed first, so the frame never keeps the view past its lifetime.
  GivenView(CMainFrame* frame, velmScreenView* view) : frame(frame) { frame->SetScreenView(view); }
  ~GivenView() { frame->SetScreenView(nullptr); }
  CMainFrame* frame;
};

TEST_F(MainFrameTest, EnablingRulesFollowTheTakeStateAndWhatChanged) {
  velmScreenView view;  // for the media set only
  const GivenView given(frame, &view);
  // The scan fills the media set, and the modified flag is cleared afterwards so each case starts
  // only from the flags it sets itself.
  view.GetMediaManager()->DefaultScan(folder.Path().c_str());
  view.GetMediaManager()->SetModified(false);

  struct State {
    const char* name;
    bool playMode;
    BYTE takeState;
    bool takeChanged, sceneChanged, mediaChanged;
  };
  struct Case {
    State state;
    std::vector<UINT> enabled;  // every other command of the table is disabled
  };
  // The commands enabled in every idle state; `with` appends them to the ids a case adds, while
  // the running take states list only 32843.
  const std::vector<UINT> idleAlways = {32774, 32785, 32788, 32790, 32792, 32794, 32776,
                                        57665, 32845, 32846, 32847, 32843, 57664};
  auto with = [&](std::vector<UINT> more) {
    more.insert(more.end(), idleAlways.begin(), idleAlways.end());
    return more;
  };
  const Case cases[] = {
      {{"idle, play mode", true, CMainFrame::kTakeIdle, false, false, false}, with({})},
      {{"idle, edit mode", false, CMainFrame::kTakeIdle, false, false, false}, with({32772})},
      {{"take changed", true, CMainFrame::kTakeIdle, true, false, false}, with({32775})},
      {{"scene bank changed", true, CMainFrame::kTakeIdle, false, true, false}, with({32848})},
      {{"media set changed", true, CMainFrame::kTakeIdle, false, false, true}, with({32849})},
      {{"recording, all changed, edit mode", false, CMainFrame::kTakeRecording, true, true, true}, {32843}},
      {{"playing", true, CMainFrame::kTakePlaying, false, false, false}, {32843}},
      {{"exporting", true, CMainFrame::kTakeExporting, true, true, true}, {32843}},
  };
  // All the commands checked in each case: any not in a case's enabled list must be disabled both
  // in the frame's rule and on its menu item.
  const UINT table[] = {32774, 32775, 32785, 32788, 32848, 32790, 32792, 32849, 32794,
                        32782, 32776, 57665, 32772, 32845, 32846, 32847, 32843, 57664};
  QMenu* fileMenu = frame->GetMenuBar()->actions()[0]->menu();
  for (const Case& c : cases) {
    app->SetPlayMode(c.state.playMode);
    frame->SetTakeState(c.state.takeState);
    frame->GetTakeData()->SetChanged(c.state.takeChanged);
    frame->GetSceneBank()->SetChanged(c.state.sceneChanged);
    view.GetMediaManager()->SetModified(c.state.mediaChanged);
    // Emitting the File menu's aboutToShow makes the menus refresh their items, so the menu item
    // states match the state just set.
    emit fileMenu->aboutToShow();  // the menus update their items as they open
    for (UINT id : table) {
      const bool expected = std::find(c.enabled.begin(), c.enabled.end(), id) != c.enabled.end();
      EXPECT_EQ(expected, frame->IsCommandEnabled(id)) << c.state.name << ": " << id;
      EXPECT_EQ(expected, frame->FindAction(id)->isEnabled()) << c.state.name << ": menu item " << id;
    }
    // The popups follow the same rules.
    EXPECT_EQ(c.state.sceneChanged && c.state.takeState == 0, frame->GetScenePopup()->actions()[1]->isEnabled())
        << c.state.name;
  }
  // Leaves the frame idle again before teardown.
  frame->SetTakeState(CMainFrame::kTakeIdle);
}

// Each case sets which documents changed and the answer to every prompt, then posts a close and
// checks whether the window closed and which messages appeared in order.
TEST_F(MainFrameTest, ClosingAsksForEachChangeAndStaysOpenWhenAStoreFailsOrIsCancelled) {
  struct Case {
    const char* name;
    bool takeChanged, sceneChanged;
    int answer;
    bool closed;
    std::vector<UINT> messages;
  };
  const Case cases[] = {
      {"nothing changed", false, false, IDYES, true, {}},
      {"scene bank store fails", false, true, IDYES, false, {IDS_SCENE_CHANGED, IDS_SCENE_STORE_FAILED}},
      {"scene prompt cancelled", false, true, IDCANCEL, false, {IDS_SCENE_CHANGED}},
      {"scene bank not stored", false, true, IDNO, true, {IDS_SCENE_CHANGED}},
      // the take has no file and its save dialog is cancelled: it is not stored, so no close
      {"take store cancelled", true, false, IDYES, false, {IDS_TAKE_CHANGED}},
      {"take not stored", true, false, IDNO, true, {IDS_TAKE_CHANGED}},
  };
  // A new frame is made for each case, since a case may close its frame.
  for (const Case& c : cases) {
    ui.messages.clear();
    ui.messageAnswer = c.answer;
    CMainFrame* closing = new CMainFrame;
    ASSERT_TRUE(closing->Create());
    closing->GetTakeData()->SetChanged(c.takeChanged);
    closing->GetSceneBank()->SetChanged(c.sceneChanged);
    // A path inside a folder that does not exist makes the scene bank store fail when the answer
    // is yes.
    closing->GetSceneBank()->SetPath((folder.Root() / "no-such-folder" / "bank.snf").c_str());
    closing->PostClose();
    // The close is posted, so it only runs once the event queue is processed.
    QCoreApplication::processEvents();
    EXPECT_EQ(c.closed, closing->IsClosed()) << c.name;
    ASSERT_EQ(c.messages.size(), ui.messages.size()) << c.name;
    for (std::size_t i = 0; i < c.messages.size(); ++i)
      EXPECT_EQ(velmLoadString(c.messages[i]).str(), ui.messages[i].text) << c.name;
    if (!ui.messages.empty()) {
      EXPECT_EQ("velmora", ui.messages[0].caption) << c.name;
      // The mask keeps the button, icon and system-modal bits of the style, so other flags do not
      // affect the check.
      EXPECT_EQ(UINT(MB_SYSTEMMODAL | MB_ICONQUESTION | MB_YESNOCANCEL), ui.messages[0].style & 0x10FF) << c.name;
    }
    if (!c.closed) {
      EXPECT_TRUE(closing->GetLayerSelectView() && closing->GetMediaView()) << c.name << ": the panes stay";
      // What was not stored still counts as changed.
      EXPECT_TRUE(closing->GetSceneBank()->IsChanged() || closing->GetTakeData()->IsChanged()) << c.name;
    }
    delete closing;
  }
}

// Each case marks only the document its open command concerns as changed; a cancelled store must
// keep the open dialog from coming up.
TEST_F(MainFrameTest, OpeningOverAChangeOpensNothingWhenTheAskedForStoreDidNotHappen) {
  velmScreenView view;  // for the media set only
  const GivenView given(frame, &view);
  MediaManager* media = view.GetMediaManager();
  media->DefaultScan(folder.Path().c_str());
  struct Case {
    const char* name;
    UINT command;
    int answer;
    bool opens;  // the open dialog comes up
  };
  const Case cases[] = {
      {"take, store cancelled", ID_TAKE_OPEN, IDYES, false},
      {"take, not stored", ID_TAKE_OPEN, IDNO, true},
      {"scene bank, store cancelled", ID_SCENE_OPEN, IDYES, false},
      {"scene bank, not stored", ID_SCENE_OPEN, IDNO, true},
      {"media set, store cancelled", ID_MEDIA_OPEN, IDYES, false},
      {"media set, not stored", ID_MEDIA_OPEN, IDNO, true},
  };
  ui.savePath.clear();  // every save dialog is cancelled
  ui.fileAnswer.clear();
  ui.confirmAnswer = true;
  for (const Case& c : cases) {
    frame->GetTakeData()->SetChanged(c.command == ID_TAKE_OPEN);
    // With no path, storing the take needs a save dialog, and that dialog is cancelled.
    frame->GetTakeData()->SetPath("");
    frame->GetSceneBank()->SetChanged(c.command == ID_SCENE_OPEN);
    media->SetModified(c.command == ID_MEDIA_OPEN);
    ui.messageAnswer = c.answer;
    ui.fileRequests.clear();
    frame->OnCommand(c.command);
    // The open dialog counts as shown when the frame asked for a file name.
    EXPECT_EQ(c.opens, !ui.fileRequests.empty()) << c.name;
    EXPECT_TRUE(frame->GetTakeData()->IsChanged() || frame->GetSceneBank()->IsChanged() || media->IsModified())
        << c.name << ": what was not stored still counts as changed";
  }
  // Clears all three change flags so the teardown does not meet unsaved changes.
  frame->GetTakeData()->SetChanged(false);
  frame->GetSceneBank()->SetChanged(false);
  media->SetModified(false);
}

TEST_F(MainFrameTest, DoubleClickOnTheCloseBandClosesOnlyWhileNoTakeRuns) {
  frame->show();
  QMenuBar* bar = frame->GetMenuBar();
  // A point 4 pixels from the right end of the menu bar, at half its height.
  const QPoint band(bar->width() - 4, bar->height() / 2);
  ASSERT_EQ(nullptr, bar->actionAt(band)) << "the band is the menu bar's free part";

  frame->SetTakeState(CMainFrame::kTakeRecording);
  QTest::mouseDClick(bar, Qt::LeftButton, {}, band);
  QCoreApplication::processEvents();
  EXPECT_FALSE(frame->IsClosed()) << "recording: nothing happens";

  // Once idle, the same double click posts a close, which happens only after events are processed.
  frame->SetTakeState(CMainFrame::kTakeIdle);
  QTest::mouseDClick(bar, Qt::LeftButton, {}, band);
  EXPECT_FALSE(frame->IsClosed()) << "the close is posted, not run at once";
  QCoreApplication::processEvents();
  EXPECT_TRUE(frame->IsClosed());
}

TEST_F(MainFrameTest, TakeStopsOnTheFirstTickAfter900Seconds) {
  auto* player = new CvelmTakePlayerFrm;  // the stop goes through its take manager
  player->Create(QRect(0, 480, 640, 90), frame);
  // Recording starts at 100 s, so the limit falls at 1000 s: the ticks at 999.99 s and 1000.0 s
  // keep recording, and the tick at 1000.01 s stops it.
  float now = 100.0f;
  frame->SetTimeSource([&now] { return now; });
  frame->GetTakeData()->BeginRecording(now);
  frame->SetTakeState(CMainFrame::kTakeRecording);

  for (float t : {100.0f, 500.0f, 999.99f, 1000.0f}) {
    now = t;
    // The idle tick reads the time source and compares it with the recording's start.
    frame->OnIdleTick();
    EXPECT_EQ(CMainFrame::kTakeRecording, frame->GetTakeState()) << "at " << t - 100.0f << " s";
  }
  now = 1000.01f;
  frame->OnIdleTick();
  EXPECT_EQ(CMainFrame::kTakeIdle, frame->GetTakeState());
  delete player;
}

// A layer with the texture group whose first value is the media slot.
class TextureLayer : public CQelALTShortCutBaseManager {
 public:
  // The layer registers a COMMONTEXTURE parameter with a single value named Texture, and deletes
  // its parameters itself when destroyed.
  TextureLayer() {
    SetInstanceID("TestLayer");
    RegisterParameter("COMMONTEXTURE")->NewVariable("Texture", 0, 0);
  }
  ~TextureLayer() override { DeleteAllParameters(); }
};

TEST_F(MainFrameTest, MediaSlotsGoToTheWorkingPosAndTheSameSlotChangesNothing) {
  TextureLayer layer;
  int pos0 = 0, pos1 = 0;
  // GetMediaSlot reports the slot of pos 0 and pos 1 through its out parameters, -1 when there is
  // none.
  frame->GetMediaSlot(4, pos0, pos1);
  EXPECT_EQ(-1, pos0) << "no current layer";
  // Setting a slot fails while no layer is current.
  EXPECT_FALSE(frame->SetMediaSlot(4, 2));
  frame->SetCurrentLayer(&layer);
  EXPECT_EQ(&layer, frame->GetCurrentLayer());
  EXPECT_EQ(nullptr, frame->QueryMediaGroup(0)) << "the layer has no movie group";
  EXPECT_FALSE(frame->SetMediaSlot(0, 2));

  // A recording take and play mode make slot edits go to pos 0 and be recorded as take events.
  frame->GetTakeData()->BeginRecording(5.0);
  frame->SetTakeState(CMainFrame::kTakeRecording);
  const int events = frame->GetTakeData()->GetEventCount();
  app->SetPlayMode(true);
  EXPECT_TRUE(frame->SetMediaSlot(4, 3));
  EXPECT_EQ(events + 1, frame->GetTakeData()->GetEventCount()) << "the edit is recorded";
  // Setting the slot already in use returns false and records nothing.
  EXPECT_FALSE(frame->SetMediaSlot(4, 3)) << "the slot in use";
  EXPECT_EQ(events + 1, frame->GetTakeData()->GetEventCount()) << "nothing more is recorded";
  frame->GetMediaSlot(4, pos0, pos1);
  EXPECT_EQ(3, pos0);
  EXPECT_EQ(-1, pos1) << "play mode shows no preview slot";

  app->SetPlayMode(false);
  // In edit mode the slot goes to pos 1, the preview, and pos 0 keeps 3.
  EXPECT_TRUE(frame->SetMediaSlot(4, 7));
  EXPECT_EQ(events + 1, frame->GetTakeData()->GetEventCount()) << "edits of the preview are not recorded";
  frame->GetMediaSlot(4, pos0, pos1);
  EXPECT_EQ(3, pos0);
  EXPECT_EQ(7, pos1);
  frame->SetTakeState(CMainFrame::kTakeIdle);
  frame->SetCurrentLayer(nullptr);
}

// Each pane of the tool window shows the skin at its place by one rule: its own point (x, y) is
// the skin's (640 + x, pane y + menu-bar offset + y). The media pane follows it too.
TEST_F(MainFrameTest, PanesPaintTheSkinByTheToolWindowRule) {
  // The skin is loaded from the program folder into the application's own skin image, the one the
  // panes paint from.
  const std::string skinPath = (folder.Root() / "Skin" / "Skin.bmp").string();
  ASSERT_TRUE(app->GetSkinImage()->LoadFromFile(skinPath.c_str()));
  const QImage skin = velmToQImage(*app->GetSkinImage());
  const int menuHeight = velmSkin::MenuOffset();
  frame->show();
  struct Pane {
    QWidget* widget;
    int y;
  };
  // The panes are stacked at y 0, 190, 350 and 442; with a menu bar offset m, the layer pane's
  // point (14, 21) must match the skin's (654, m + 21).
  const Pane panes[] = {{frame->GetLayerSelectView(), 0},
                        {frame->GetPropertyScrollView(), 190},
                        {frame->GetSceneControlView(), 350},
                        {frame->GetMediaView(), 442}};
  for (const Pane& pane : panes) {
    EXPECT_EQ(pane.y, pane.widget->y()) << pane.widget->objectName().toStdString();
    EXPECT_EQ(250, pane.widget->width());
    const QImage shown = pane.widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
    int checked = 0, differing = 0;
    // Samples every seventh pixel in both directions instead of the whole pane.
    for (int y = 0; y < shown.height(); y += 7)
      for (int x = 0; x < shown.width(); x += 7) {
        if (pane.widget->childAt(x, y)) continue;  // the preview window
        ++checked;
        if (shown.pixel(x, y) != skin.pixel(640 + x, pane.y + menuHeight + y)) ++differing;
      }
    // More than 100 sampled points must remain after skipping child windows, so the check cannot
    // pass on an almost empty sample.
    EXPECT_GT(checked, 100);
    EXPECT_EQ(0, differing) << pane.widget->objectName().toStdString();
  }
}

// The whole program: in play mode the menu item is disabled and does nothing, but Ctrl+G, which
// goes through the accelerator table, applies the preview to the output.
using ProgramMenuTest = AppTest;

TEST_F(ProgramMenuTest, CtrlGAppliesThePreviewInPlayModeWhileTheMenuItemIsDisabled) {
  bool playMode = false, menuEnabled = true, shownByMenu = true, shownByKey = false;
  // The steps run inside the program's loop; the first waits for three output pictures, and the
  // second does all the work and finishes the script.
  LoopScript script(
      {
          [&] { return OutputPictures() >= 3; },
          [&] {
            CQelRenderEngine* engine = TheScreenView()->GetEngine();
            // Both layers are shown on pos 1 only, under the engine door, so only applying the
            // preview can make them visible on pos 0.
            UnderDoor([&] {
              engine->QueryMixer("SoftBlur")->Show(1, true);
              engine->QueryRender("GWheel")->Show(1, true);
            });
            playMode = velmGetApp()->IsPlayMode();
            // Updates the command states before reading whether the apply item is enabled, since
            // they are not refreshed here by opening a menu.
            TheMainFrame()->UpdateCommandStates();
            QAction* apply = TheMainFrame()->FindAction(ID_APPLY_TO_SCREEN);
            menuEnabled = apply->isEnabled();
            // Triggering the disabled item must leave pos 0 unchanged, which shownByMenu records.
            apply->trigger();
            shownByMenu = UnderDoor([&] { return engine->QueryRender("GWheel")->IsVisible(0); });
            // The key goes through the accelerator table, not the menu item, so it applies even
            // though the item is disabled.
            QTest::keyClick(TheMainFrame(), Qt::Key_G, Qt::ControlModifier);
            shownByKey = UnderDoor(
                [&] { return engine->QueryRender("GWheel")->IsVisible(0) && engine->QueryMixer("SoftBlur")->IsVisible(0); });
            return true;
          },
      });
  CvelmApp app(folder.Path().c_str());
  app.InitInstance();
  // The results are checked only after InitInstance returns, from the flags the script step set.
  EXPECT_TRUE(script.Finished());
  EXPECT_TRUE(playMode);
  EXPECT_FALSE(menuEnabled);
  EXPECT_FALSE(shownByMenu);
  EXPECT_TRUE(shownByKey);
  app.ExitInstance();
}

}  // namespace
}  // namespace apptest
