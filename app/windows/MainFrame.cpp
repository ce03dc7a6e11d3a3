#include "MainFrame.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPalette>
#include <QSignalBlocker>
#include <cerrno>
#include <cstdlib>
#include <fstream>

#include "DIBImage.h"
#include "DShowMakeMovieByVFW32.h"
#include "DShowRenderSound.h"
#include "QelLogger.h"
#include "QelMixerBase.h"
#include "QelParameter.h"
#include "QelRenderBase.h"
#include "SkinLayout.h"
#include "QelRenderEngine.h"
#include "Qel_PlugInCommValue.h"
#include "SceneBank.h"
#include "Take.h"
#include "mfc/carchive.h"
#include "mfc/cexception.h"
#include "mfc/cfile.h"
#include "mfc/cmemfile.h"
#include "mfc/cstorefile.h"
#include "LayerSelectView.h"
#include "MediaView.h"
#include "PropertyScrollView.h"
#include "SceneControlView.h"
#include "velmCommandIds.h"
#include "velmDialogs.h"
#include "velmFileReport.h"
#include "velmFontCache.h"
#include "velmMenu.h"
#include "velmMovieExport.h"
#include "velmPictureWidget.h"
#include "velmSceneSelectFrm.h"
#include "velmScreenView.h"
#include "velmSettings.h"
#include "velmStringTable.h"
#include "velmTakePlayerFrm.h"
#include "velmUIServices.h"
#include "velmUiCall.h"

CMainFrame* g_pMainFrame = nullptr;

namespace {

// Level 0 is written whatever the trace level; 1 only when tracing.
void Log(velmScreenView* view, int level, const char* text) {
  if (view && view->GetEngine() && view->GetEngine()->GetLogger()) view->GetEngine()->GetLogger()->WriteMessage(level, text);
}

void Trace(velmScreenView* view, const char* text) { Log(view, 1, text); }

CQelRenderEngine* Engine(velmScreenView* view) { return view ? view->GetEngine() : nullptr; }
velmEngineDoor* Door(velmScreenView* view) { return view ? view->GetEngineDoor() : nullptr; }

bool IsPlayMode() { return g_pMainFrame ? g_pMainFrame->GetShow()->IsPlayMode() : true; }

// Drops the clicks and keys that reach the program's windows once its close is under way: a
// store, recall or edit then would act on panes being let go, or wait for frames that no longer
// come, and hold the close up. The close's own questions, and the dialogs they open, are modal
// and still take their answers; each press dropped is logged.
class ClosingInputDrop : public QObject {
 public:
  explicit ClosingInputDrop(std::function<void(const char*)> log) : m_log(std::move(log)) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    // A call posted from the render thread is seen whole before even its type is read.
    velmUiCall::TakeOver(event);
    const char* press = nullptr;
    switch (event->type()) {
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonDblClick:
      case QEvent::TouchBegin:
      case QEvent::TabletPress:
        press = "Close : a click dropped";
        break;
      case QEvent::KeyPress:
        press = "Close : a key dropped";
        break;
      case QEvent::MouseButtonRelease:
      case QEvent::MouseMove:
      case QEvent::Wheel:
      case QEvent::KeyRelease:
      case QEvent::ShortcutOverride:
      case QEvent::Shortcut:
      case QEvent::ContextMenu:
      case QEvent::TouchUpdate:
      case QEvent::TouchEnd:
      case QEvent::TabletMove:
      case QEvent::TabletRelease:
        break;
      default:
        return QObject::eventFilter(watched, event);
    }
    if (QApplication::activeModalWidget()) return QObject::eventFilter(watched, event);
    // Input from the display comes to the window first and is dropped there, before any widget.
    if (press && m_log && watched->isWindowType()) m_log(press);
    // Claimed, so that no shortcut takes the key either.
    event->accept();
    return true;
  }

 private:
  std::function<void(const char*)> m_log;
};

// The commands' save prompts and the closing sequence's are captioned differently.
constexpr const char* kCommandCaption = "VELMORA";
constexpr const char* kCloseCaption = "velmora";

// When a menu command may run, besides the take state being idle.
enum class Rule { Idle, TakeChanged, SceneChanged, MediaChanged, TakeHasEvents, EditMode, Always, MediaPane };

struct MenuCommand {
  WORD id;
  const char* text;
  Rule rule;
};

// Menu 128, in menu order; 0 is a separator.
constexpr MenuCommand kFileMenu[] = {
    {ID_TAKE_OPEN, "ﾃｲｸを開く...", Rule::Idle},
    {ID_TAKE_SAVE, "ﾃｲｸの保存", Rule::TakeChanged},
    {ID_TAKE_SAVE_AS, "ﾃｲｸに名前を付けて保存...", Rule::Idle},
    {0, nullptr, Rule::Idle},
    {ID_SCENE_OPEN, "ｼｰﾝを開く...", Rule::Idle},
    {ID_SCENE_SAVE, "ｼｰﾝの保存", Rule::SceneChanged},
    {ID_SCENE_SAVE_AS, "ｼｰﾝに名前を付けて保存...", Rule::Idle},
    {0, nullptr, Rule::Idle},
    {ID_MEDIA_OPEN, "ﾒﾃﾞｨｱを開く...", Rule::Idle},
    {ID_MEDIA_SAVE, "ﾒﾃﾞｨｱの保存", Rule::MediaChanged},
    {ID_MEDIA_SAVE_AS, "ﾒﾃﾞｨｱに名前を付けて保存...", Rule::Idle},
    {0, nullptr, Rule::Idle},
    {ID_MOVIE_EXPORT, "ﾑｰﾋﾞｰ出力...", Rule::TakeHasEvents},
    {0, nullptr, Rule::Idle},
    {ID_SETTINGS, "環境設定...", Rule::Idle},
    {0, nullptr, Rule::Idle},
    {ID_APP_EXIT, "ｱﾌﾟﾘｹｰｼｮﾝの終了(&X)", Rule::Idle},
};
constexpr MenuCommand kControlMenu[] = {
    {ID_APPLY_TO_SCREEN, "ｽｸﾘｰﾝﾋﾞｭｰに反映\tCtrl+G", Rule::EditMode},
    {ID_PLAY_MODE, "ﾌﾟﾚｲﾓｰﾄﾞの変更\tCtrl+M", Rule::Idle},
    {0, nullptr, Rule::Idle},
    {ID_CLEAR, "ﾌﾞﾛｰをｸﾘｱ\tEsc", Rule::Idle},
    {ID_CLEAR_SCENE_PROPERTIES, "ｼｰﾝﾌﾟﾛﾊﾟﾃｨをｸﾘｱ", Rule::Idle},
    {0, nullptr, Rule::Idle},
    {ID_SCREEN_MODE, "画面のﾓｰﾄﾞを変更 ...\tCtrl+P", Rule::Always},
};
constexpr MenuCommand kHelpMenu[] = {
    {ID_APP_ABOUT, "Velmora のﾊﾞｰｼﾞｮﾝ情報(&A)...", Rule::Idle},
};
// Menu 130.
constexpr MenuCommand kScenePopup[] = {
    {ID_SCENE_OPEN, "読み込み...", Rule::Idle},
    {ID_SCENE_SAVE, "保存", Rule::SceneChanged},
    {ID_SCENE_SAVE_AS, "名前を付けて保存...", Rule::Idle},
};
constexpr MenuCommand kMediaPopup[] = {
    {ID_MEDIA_OPEN, "読み込み...", Rule::Idle},
    {ID_MEDIA_SAVE, "保存", Rule::MediaChanged},
    {ID_MEDIA_SAVE_AS, "名前を付けて保存...", Rule::Idle},
    {0, nullptr, Rule::Idle},
    {ID_MEDIA_REPLACE, "置き換え...", Rule::MediaPane},
    {ID_MEDIA_DELETE, "削除", Rule::MediaPane},
    {ID_MEDIA_RELOAD, "再読み込み", Rule::MediaPane},
    {0, nullptr, Rule::Idle},
    {ID_MEDIA_DEFAULT, "初期設定に戻す", Rule::MediaPane},
};

struct MenuTable {
  const MenuCommand* begin;
  const MenuCommand* end;
};

constexpr MenuTable kMenuTables[] = {
    {std::begin(kFileMenu), std::end(kFileMenu)},       {std::begin(kControlMenu), std::end(kControlMenu)},
    {std::begin(kHelpMenu), std::end(kHelpMenu)},       {std::begin(kScenePopup), std::end(kScenePopup)},
    {std::begin(kMediaPopup), std::end(kMediaPopup)},
};

const MenuCommand* FindCommand(UINT id) {
  for (const MenuTable& table : kMenuTables)
    for (const MenuCommand* c = table.begin; c != table.end; ++c)
      if (id != 0 && c->id == id) return c;
  return nullptr;
}

// File dialog filters: the Qt form of "ﾃｲｸﾌｧｲﾙ (*.tcf)|*.tcf||" and its kin, with the default
// extension added when the name has none.
struct FileKind {
  const char* filter;
  const char* extension;
};

FileKind FileKindOf(UINT id) {
  switch (id) {
    case ID_TAKE_OPEN:
    case ID_TAKE_SAVE_AS: return {"ﾃｲｸﾌｧｲﾙ (*.tcf)", "tcf"};
    case ID_SCENE_OPEN:
    case ID_SCENE_SAVE_AS: return {"ｼｰﾝﾌｧｲﾙ (*.snf)", "snf"};
    case ID_MEDIA_OPEN:
    case ID_MEDIA_SAVE_AS: return {"ﾒﾃﾞｨｱﾌｧｲﾙ (*.mcf)", "mcf"};
    default: return {"AVI (*.avi);;All Files (*.*)", "avi"};
  }
}

std::string WithExtension(std::string path, const char* extension) {
  if (path.empty()) return path;
  const std::size_t slash = path.rfind('/');
  const std::size_t dot = path.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) path += std::string(".") + extension;
  return path;
}

// The menu bar: a double-click on its free part, the band above the client area, closes.
class CloseBandMenuBar : public QMenuBar {
 public:
  CloseBandMenuBar(CMainFrame* frame) : QMenuBar(frame), m_pFrame(frame) {}

 protected:
  void mouseDoubleClickEvent(QMouseEvent* event) override {
    if (event->button() == Qt::LeftButton && !actionAt(event->position().toPoint())) {
      m_pFrame->OnCloseBandDoubleClick();
      return;
    }
    QMenuBar::mouseDoubleClickEvent(event);
  }

 private:
  CMainFrame* m_pFrame;
};

void LogMenu(const QMenu* menu, const std::string& path) {
  std::ofstream out(path, std::ios::app);
  out << menu->title().toStdString() << '\n';
  for (const QAction* action : menu->actions())
    if (!action->isSeparator()) out << '\t' << action->text().toStdString() << '\n';
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Creation and layout

CMainFrame::CMainFrame(velmShow* show)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint),
      m_pShow(show ? show : velmGetShow()),
      m_pSoundTrack(std::make_unique<CDShowRenderSound>()) {
  g_pMainFrame = this;
  if (!m_pShow) {
    m_pOwnShow = std::make_unique<velmShow>();
    m_pShow = m_pOwnShow.get();
  }
  if (velmFontCache* fonts = velmGetFontCache()) fonts->QueryFont("MS UI Gothic", 12, 400, this, 0, 0, 1);
  // The show outlives a frame: what it is given reaches the frame of the moment, if any.
  m_pShow->SetTimeSource([] { return g_pMainFrame ? g_pMainFrame->GetTime() : 0.0; });
  m_pShow->SetThumbnailGrabber(
      [this](CDIBImage* thumbnail) { return m_pScreenView && SUCCEEDED(m_pScreenView->GrabThumbnail(thumbnail)); });
  connect(m_pShow, &velmShow::currentLayerChanged, this, [this](CQelALTShortCutBaseManager* layer) {
    if (m_pPropertyScrollView) m_pPropertyScrollView->SetLayer(layer);
    if (m_pMediaView) m_pMediaView->Refresh();
  });
  // Store and clear are offered only at rest; the take manager's buttons follow the state.
  connect(m_pShow, &velmShow::takeStateChanged, this, [this](int state) {
    if (m_pSceneSelect) m_pSceneSelect->Refresh();
    if (m_pTakePlayer) m_pTakePlayer->OnTakeStateChanged(state);
  });
  // What the take played, or cleared at a recording's start, shows in the panes.
  connect(GetTake(), &Take::outputChanged, this, [this] { ShowPlayedEvents(); });
  // A recalled scene brings its blend and its values, layers and slots.
  connect(m_pShow, &velmShow::transitionChanged, this, [this](int type, float time) {
    if (m_pSceneControlView) m_pSceneControlView->SetTransition(type, time);
  });
  connect(m_pShow, &velmShow::sceneRecalled, this, [this] { ShowPlayedEvents(); });
  GetTake()->SetSoundTrackPlayer(m_pSoundTrack.get());
}

CMainFrame::~CMainFrame() {
  if (g_pMainFrame == this) g_pMainFrame = nullptr;
}

bool CMainFrame::Create(int menuHeight) {
  setWindowTitle("Vym");
  setObjectName("mainframe");
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, QColor(20, 22, 28));
  setPalette(palette);
  setAutoFillBackground(true);
  CreateMenus(menuHeight);
  CreatePanes();
  setGeometry(640, 0, 250, 740);
  LayoutPanes();
  return true;
}

void CMainFrame::CreateMenus(int menuHeight) {
  m_pMenuBar = new CloseBandMenuBar(this);
  m_pMenuBar->setObjectName("menubar");
  m_pMenuBar->setNativeMenuBar(false);
  m_pMenuBar->setFixedHeight(menuHeight);
  velmStyleMenuBar(m_pMenuBar);

  auto fill = [this](QMenu* menu, const MenuCommand* begin, const MenuCommand* end) {
    for (const MenuCommand* c = begin; c != end; ++c) {
      if (c->id == 0) {
        menu->addSeparator();
        continue;
      }
      QAction* action = menu->addAction(QString::fromUtf8(c->text));
      const UINT id = c->id;
      action->setData(id);
      connect(action, &QAction::triggered, this, [this, id] {
        if (IsCommandEnabled(id)) OnCommand(id);
      });
    }
    connect(menu, &QMenu::aboutToShow, this, [this] { UpdateCommandStates(); });
    // Tests that drive the running program from outside read the menus it opened from here.
    if (const char* log = std::getenv("VELMORA_MENU_LOG"))
      connect(menu, &QMenu::aboutToShow, this, [menu, path = std::string(log)] { LogMenu(menu, path); });
  };
  auto add = [&](const char* title, const MenuCommand* begin, const MenuCommand* end) {
    QMenu* menu = new velmMenu(QString::fromUtf8(title), this);
    fill(menu, begin, end);
    m_pMenuBar->addMenu(menu);
  };
  add("ﾌｧｲﾙ(&F)", std::begin(kFileMenu), std::end(kFileMenu));
  add("ｺﾝﾄﾛｰﾙ(&C)", std::begin(kControlMenu), std::end(kControlMenu));
  add("ﾍﾙﾌﾟ(&H)", std::begin(kHelpMenu), std::end(kHelpMenu));

  m_pScenePopup = new velmMenu("Scene", this);
  fill(m_pScenePopup, std::begin(kScenePopup), std::end(kScenePopup));
  m_pMediaPopup = new velmMenu("Media", this);
  fill(m_pMediaPopup, std::begin(kMediaPopup), std::end(kMediaPopup));
}

void CMainFrame::CreatePanes() {
  m_pClient = new QWidget(this);
  m_pClient->setObjectName("client");
  m_pLayerSelectView = new CLayerSelectView(m_pClient, this);
  m_pPropertyScrollView = new CPropertyScrollView(m_pClient, this);
  m_pPropertyScrollView->resize(skin::kToolWidth, skin::kPropertyPaneH);
  m_pSceneControlView = new CSceneControlView(m_pClient, this);
  m_pMediaView = new CMediaView(m_pClient, this);
}

void CMainFrame::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  LayoutPanes();
}

void CMainFrame::LayoutPanes() {
  if (!m_pMenuBar || !m_pClient) return;
  const int menuHeight = m_pMenuBar->height();
  m_pMenuBar->setGeometry(0, 0, width(), menuHeight);
  m_pClient->setGeometry(0, menuHeight, width(), height() - menuHeight);
  const int w = m_pClient->width();
  // The panes stand where the skin's tool-window picture has them.
  if (m_pLayerSelectView) m_pLayerSelectView->setGeometry(0, skin::kLayerPaneY, w, skin::kLayerPaneH);
  if (m_pPropertyScrollView) m_pPropertyScrollView->setGeometry(0, skin::kPropertyPaneY, w, skin::kPropertyPaneH);
  if (m_pSceneControlView) m_pSceneControlView->setGeometry(0, skin::kScenePaneY, w, skin::kScenePaneH);
  if (m_pMediaView) m_pMediaView->setGeometry(0, skin::kMediaPaneY - skin::kMenuOffset, w, skin::kMediaPaneH);
}

QAction* CMainFrame::FindAction(UINT id) const {
  if (!m_pMenuBar) return nullptr;
  for (QAction* top : m_pMenuBar->actions())
    if (QMenu* menu = top->menu())
      for (QAction* action : menu->actions())
        if (!action->isSeparator() && action->data().toUInt() == id) return action;
  for (QMenu* menu : {m_pScenePopup, m_pMediaPopup})
    for (QAction* action : menu->actions())
      if (!action->isSeparator() && action->data().toUInt() == id) return action;
  return nullptr;
}

// ---------------------------------------------------------------------------------------------
// Services for the panes

CQelValueBase* CMainFrame::GetSelectedValue() const {
  return m_pPropertyScrollView ? m_pPropertyScrollView->GetSelectedValue() : nullptr;
}

velmPictureWidget* CMainFrame::GetPreviewWindow() const {
  return m_pSceneControlView ? m_pSceneControlView->GetPreviewWindow() : nullptr;
}

CQelParameter* CMainFrame::QueryMediaGroup(int category) const {
  static constexpr const char* kGroups[] = {"COMMONMOVIE",   "COMMON3DMODEL", "COMMONQUICKTIME", "COMMONTEXT",
                                            "COMMONTEXTURE", "COMMONCUBEMAP", "COMMONBUMP",      "COMMONPICTURE"};
  if (!GetCurrentLayer() || category < 0 || category >= 8) return nullptr;
  return GetCurrentLayer()->QueryParameter(kGroups[category]);
}

namespace {

CQel_PlugInCommValue* MediaValueOf(CQelParameter* group) {
  CQelValueBase* value = group ? group->GetVariable(0) : nullptr;
  return value && value->GetVariableType() == 0 ? static_cast<CQel_PlugInCommValue*>(value) : nullptr;
}

}  // namespace

bool CMainFrame::SetMediaSlot(int category, int slot) {
  CQel_PlugInCommValue* value = MediaValueOf(QueryMediaGroup(category));
  if (!value) return false;
  const int pos = IsPlayMode() ? 0 : 1;
  {
    velmEngineDoor::Hold hold(Door(m_pScreenView), "media slot chosen");
    if (value->GetData(pos) == slot) return false;
    value->SetData(pos, slot);
  }
  OnValueChanged(value);
  return true;
}

void CMainFrame::GetMediaSlot(int category, int& slotPos0, int& slotPos1) const {
  slotPos0 = slotPos1 = -1;
  const CQel_PlugInCommValue* value = MediaValueOf(QueryMediaGroup(category));
  if (!value) return;
  // A take played into an export chooses slots in its frames.
  velmEngineDoor::Hold hold(Door(m_pScreenView), "read a media slot");
  slotPos0 = value->GetData(0);
  slotPos1 = IsPlayMode() ? -1 : value->GetData(1);
}

void CMainFrame::OnValueChanged(CQelValueBase* value) {
  if (value && IsPlayMode()) {
    if (GetTakeState() == kTakeRecording) AddTakeValueEvent(value);
    if (value->GetVariableType() == 2 && m_pTakePlayer) m_pTakePlayer->UpdateLamps();
  }
  if (m_pPropertyScrollView) m_pPropertyScrollView->RefreshValue(value);
  if (m_pTakePlayer) m_pTakePlayer->RefreshPublicValue(value);
}

void CMainFrame::AddTakeValueEvent(CQelValueBase* value) { GetTake()->RecordValue(value, GetCurrentLayer()); }

void CMainFrame::OnLayerChanged(CQelALTShortCutBaseManager* layer) {
  if (!layer || !IsPlayMode()) return;
  if (m_pTakePlayer) m_pTakePlayer->UpdateLamps();
  if (GetTakeState() == kTakeRecording) AddTakeLayerEvent(layer);
}

void CMainFrame::AddTakeLayerEvent(CQelALTShortCutBaseManager* layer) { GetTake()->RecordLayer(layer); }

void CMainFrame::ShowMediaFileName(const char* path, bool saved) {
  if (m_pMediaView) m_pMediaView->SetFileName(path, saved);
  if (m_pSceneSelect) m_pSceneSelect->Refresh();
}

void CMainFrame::RefreshLayerPanes() {
  if (m_pLayerSelectView) m_pLayerSelectView->Refresh();
  if (m_pMediaView) m_pMediaView->Refresh();
}

void CMainFrame::ShowPlayedEvents() {
  if (m_pLayerSelectView) m_pLayerSelectView->update();
  if (m_pPropertyScrollView) m_pPropertyScrollView->RefreshValue(nullptr);
  if (m_pTakePlayer) {
    m_pTakePlayer->RefreshPublicValue(nullptr);
    m_pTakePlayer->UpdateLamps();
  }
}

double CMainFrame::GetTime() const {
  if (m_timeSource) return m_timeSource();
  return m_pScreenView ? m_pScreenView->m_dTime.load() : 0.0;
}

bool CMainFrame::IsTakeChanged() const { return GetTakeData()->IsChanged(); }

bool CMainFrame::IsSceneBankChanged() const { return GetSceneBank()->IsChanged(); }

bool CMainFrame::IsMediaSetChanged() const {
  return m_pScreenView && m_pScreenView->GetMediaManager() && m_pScreenView->GetMediaManager()->IsModified();
}

CString CMainFrame::GetMediaSetPath() const {
  MediaManager* media = m_pScreenView ? m_pScreenView->GetMediaManager() : nullptr;
  return media && media->GetMediaSet() ? media->GetMediaSet()->GetPath() : CString();
}

// ---------------------------------------------------------------------------------------------
// Commands

bool CMainFrame::IsCommandEnabled(UINT id) const {
  const MenuCommand* command = FindCommand(id);
  if (!command) return false;
  if (command->rule == Rule::Always) return true;
  if (command->rule == Rule::MediaPane) return m_pMediaView && m_pMediaView->IsCommandEnabled(id);
  if (GetTakeState() != kTakeIdle) return false;
  switch (command->rule) {
    case Rule::TakeChanged: return IsTakeChanged();
    case Rule::SceneChanged: return IsSceneBankChanged();
    case Rule::MediaChanged: return IsMediaSetChanged();
    case Rule::TakeHasEvents: return GetTakeData()->GetEventCount() > 0;
    case Rule::EditMode: return !IsPlayMode();
    default: return true;
  }
}

void CMainFrame::UpdateCommandStates() {
  if (!m_pMenuBar) return;
  auto update = [this](QMenu* menu) {
    for (QAction* action : menu->actions())
      if (!action->isSeparator()) action->setEnabled(IsCommandEnabled(action->data().toUInt()));
  };
  for (QAction* top : m_pMenuBar->actions())
    if (top->menu()) update(top->menu());
  update(m_pScenePopup);
  update(m_pMediaPopup);
}

void CMainFrame::OnCommand(UINT id) {
  switch (id) {
    case ID_TAKE_OPEN: OnTakeOpen(); break;
    case ID_TAKE_SAVE: OnTakeSave(); break;
    case ID_TAKE_SAVE_AS: OnTakeSaveAs(); break;
    case ID_SCENE_OPEN: OnSceneOpen(); break;
    case ID_SCENE_SAVE: OnSceneSave(); break;
    case ID_SCENE_SAVE_AS: OnSceneSaveAs(); break;
    case ID_MEDIA_OPEN: OnMediaOpen(); break;
    case ID_MEDIA_SAVE: OnMediaSave(); break;
    case ID_MEDIA_SAVE_AS: OnMediaSaveAs(); break;
    case ID_MOVIE_EXPORT: OnMovieExport(); break;
    case ID_SETTINGS: OnSettings(); break;
    case ID_APP_EXIT: PostClose(); break;
    case ID_APPLY_TO_SCREEN: OnApplyToScreen(); break;
    case ID_PLAY_MODE: OnPlayMode(); break;
    case ID_CLEAR: OnClear(); break;
    case ID_CLEAR_SCENE_PROPERTIES:
      m_pShow->ClearPublicSlots();
      break;
    case ID_SCREEN_MODE: OnScreenModeDialog(); break;
    case ID_APP_ABOUT: OnAbout(); break;
    case ID_MEDIA_REPLACE:
    case ID_MEDIA_DELETE:
    case ID_MEDIA_RELOAD:
    case ID_MEDIA_DEFAULT:
      if (m_pMediaView) m_pMediaView->OnCommand(id);
      break;
    default: break;
  }
}

bool CMainFrame::StoredOrLetGo(bool changed, UINT textId, const char* caption, bool (CMainFrame::*store)()) {
  if (!changed) return true;
  BeginModalState();
  const int answer = velmUIServices().MessageBox(velmLoadString(textId).str(), caption,
                                                 MB_SYSTEMMODAL | MB_ICONQUESTION | MB_YESNOCANCEL);
  EndModalState();
  if (answer == IDCANCEL) return false;
  return answer != IDYES || (this->*store)();
}

// A take that carries scenes or a media set replaces the ones in hand: changed ones are asked
// about as the scene and media open commands ask, stored where they came from (or where the
// operator says, when they have no file).
bool CMainFrame::StoredBeforeTheTakeReplaces(bool scenes, bool media) {
  return (!scenes || StoredOrLetGo(IsSceneBankChanged(), IDS_SCENE_CHANGED, kCommandCaption, &CMainFrame::OnSceneSave)) &&
         (!media || StoredOrLetGo(IsMediaSetChanged(), IDS_MEDIA_CHANGED, kCommandCaption, &CMainFrame::OnMediaSave));
}

std::string CMainFrame::AskOpenPath(UINT id, const char* initial) {
  const FileKind kind = FileKindOf(id);
  return velmUIServices().OpenFileName("", initial ? initial : "", kind.filter);
}

std::string CMainFrame::AskSavePath(UINT id, const char* initial) {
  const FileKind kind = FileKindOf(id);
  return WithExtension(velmUIServices().SaveFileName("", initial ? initial : "", kind.filter), kind.extension);
}

void CMainFrame::OnTakeOpen() {
  if (!StoredOrLetGo(IsTakeChanged(), IDS_TAKE_CHANGED, kCommandCaption, &CMainFrame::OnTakeSave)) return;
  const std::string path = AskOpenPath(ID_TAKE_OPEN, nullptr);
  if (path.empty()) return;
  if (!LoadTakeFile(path.c_str())) return;
  GetTakeData()->SetPath(path.c_str());
  if (m_pTakePlayer) m_pTakePlayer->OnTakeLoaded();
}

bool CMainFrame::OnTakeSave() {
  const CString path = GetTakeData()->GetPath();
  if (path.IsEmpty()) return OnTakeSaveAs();
  return StoreTakeFile(path);
}

bool CMainFrame::OnTakeSaveAs() {
  const std::string path = AskSavePath(ID_TAKE_SAVE_AS, nullptr);
  if (path.empty()) return false;
  BYTE flags = GetTakeData()->GetFlags();
  if (!velmRunTakeInfoDialog(this, flags)) return false;
  TakeData* take = GetTakeData();
  const bool changed = take->IsChanged() || flags != take->GetFlags();
  take->SetFlags(flags);
  take->SetChanged(true);
  if (StoreTakeFile(path.c_str())) return true;
  // A store that did not happen leaves the take as changed as it was: one already stored
  // elsewhere does not ask to be stored again at the close.
  take->SetChanged(changed);
  return false;
}

void CMainFrame::OnSceneOpen() {
  if (!StoredOrLetGo(IsSceneBankChanged(), IDS_SCENE_CHANGED, kCommandCaption, &CMainFrame::OnSceneSaveAs)) return;
  const std::string path = AskOpenPath(ID_SCENE_OPEN, GetSceneBank()->GetPath());
  if (!path.empty()) LoadSceneFile(path.c_str());
}

// A bank without a file (loaded from a take) asks where it goes.
bool CMainFrame::OnSceneSave() {
  const CString path = GetSceneBank()->GetPath();
  return path.IsEmpty() ? OnSceneSaveAs() : StoreSceneFile(path);
}

bool CMainFrame::OnSceneSaveAs() {
  const std::string path = AskSavePath(ID_SCENE_SAVE_AS, nullptr);
  return !path.empty() && StoreSceneFile(path.c_str());
}

void CMainFrame::OnMediaOpen() {
  if (!StoredOrLetGo(IsMediaSetChanged(), IDS_MEDIA_CHANGED, kCommandCaption, &CMainFrame::OnMediaSaveAs)) return;
  if (!velmConfirm("LOAD_MEDIA", IDS_MEDIA_LOAD_CONFIRM, false)) return;
  const std::string path = AskOpenPath(ID_MEDIA_OPEN, nullptr);
  if (!path.empty()) LoadMediaFile(path.c_str());
}

// A media set without a file (loaded from a take) asks where it goes.
bool CMainFrame::OnMediaSave() {
  const CString path = GetMediaSetPath();
  return path.IsEmpty() ? OnMediaSaveAs() : StoreMediaFile(path);
}

bool CMainFrame::OnMediaSaveAs() {
  const std::string path = AskSavePath(ID_MEDIA_SAVE_AS, GetMediaSetPath());
  return !path.empty() && StoreMediaFile(path.c_str());
}

void CMainFrame::OnSettings() {
  QWidget* parent = m_pScreenView ? m_pScreenView->GetOutputWindow() : nullptr;
  if (velmRunSettingsSheet(parent, m_pScreenView ? m_pScreenView->GetEngine() : nullptr)) velmConfirm("MODIFIED_CONFIG", IDS_SETTINGS_CHANGED, true);
}

void CMainFrame::OnAbout() { velmRunAboutBox(this, m_pScreenView); }

void CMainFrame::OnScreenModeDialog() {
  int mode = m_pScreenView ? m_pScreenView->GetScreenMode() : 0;
  if (velmRunScreenSizeDialog(this, mode) && m_pScreenView) m_pScreenView->SetScreenMode(mode);
}

void CMainFrame::OnApplyToScreen() { ApplyToScreen(); }

void CMainFrame::ApplyToScreen() {
  CQelRenderEngine* engine = Engine(m_pScreenView);
  if (!engine) return;
  CMemFile own(1024);
  CMemFile* file = &own;
  if (GetTakeState() == kTakeRecording)
    if (CMemFile* body = GetTakeData()->AddEngineEvent(GetTime())) file = body;
  {
    velmEngineDoor::Hold hold(Door(m_pScreenView), "apply to screen");
    engine->SetTransitionType(GetTransitionType(), GetTransitionTime());
    try {
      {
        CArchive store(file, CArchive::store);
        engine->Serialize(1, store);
        store.Close();
      }
      file->SeekToBegin();
      CArchive load(file, CArchive::load);
      engine->Serialize(0, load);
    } catch (const CException&) {
      Trace(m_pScreenView, "apply to screen: the preview could not be copied");
    }
  }
  if (m_pLayerSelectView) m_pLayerSelectView->update();
  if (m_pMediaView) m_pMediaView->update();
  if (m_pTakePlayer) m_pTakePlayer->UpdateLamps();
}

void CMainFrame::OnPlayMode() {
  m_pShow->SetPlayMode(!m_pShow->IsPlayMode());
  if (m_pShow->IsPlayMode() && m_pMediaView) m_pMediaView->update();
  if (m_pLayerSelectView) m_pLayerSelectView->Reset();
  if (m_pMediaView) m_pMediaView->Refresh();
  if (m_pSceneControlView) m_pSceneControlView->UpdatePlayMode();
}

void CMainFrame::OnClear() {
  if (CQelRenderEngine* engine = Engine(m_pScreenView)) {
    velmEngineDoor::Hold hold(Door(m_pScreenView), "clear");
    engine->AllHide(0);
    engine->AllHide(1);
    // The take gets the cleared output too, so its playback shows what was on screen: as a cut,
    // like the key's, not with the scene's transition.
    if (GetTakeState() == kTakeRecording) {
      if (CMemFile* body = GetTakeData()->AddEngineEvent(GetTime())) {
        int type = 0;
        float bars = 0.0f;
        engine->GetTransitionInformation(type, bars);
        engine->SetTransitionType(type, 0.0f);
        try {
          CArchive ar(body, CArchive::store);
          engine->Serialize(0, ar);
          ar.Close();
        } catch (const CException&) {
          Trace(m_pScreenView, "clear: the output could not be recorded");
        }
        engine->SetTransitionType(type, bars);
      }
    }
  }
  if (m_pLayerSelectView) m_pLayerSelectView->update();
}

void CMainFrame::OnTakeRecord() {
  if (GetTakeState() == kTakeIdle) StartRecording();
}

void CMainFrame::OnTakeStopOrPlay() {
  // At rest the take plays as from the play button, play mode's panes included.
  if (GetTakeState() == kTakeIdle && GetTakeData()->GetEventCount() > 0)
    PlayTake();
  else
    GetTake()->OnStopOrPlayKey();
}

// ---------------------------------------------------------------------------------------------
// Scene and media set files

bool CMainFrame::LoadSceneFile(const char* path) {
  // Read into a bank of its own: a file that fails leaves the scenes in hand as they were.
  auto loaded = std::make_unique<SceneBank>();
  bool ok = false;
  int osError = ENOENT;
  if (path && *path) {
    try {
      CFile file;
      CFileException failure;
      if (file.Open(path, CFile::modeRead | CFile::shareDenyNone, &failure)) {
        osError = 0;
        CArchive ar(&file, CArchive::load);
        // Bytes behind the 36 slots are no part of a bank the program wrote.
        ok = loaded->Serialize(ar) && ar.GetBytesLeft() == 0;
      } else if (failure.m_lOsError > 0) {
        osError = static_cast<int>(failure.m_lOsError);
      }
    } catch (const CFileException& error) {
      ok = false;
      if (error.m_lOsError > 0) osError = static_cast<int>(error.m_lOsError);
    } catch (const CException&) {
      ok = false;
    }
  }
  velmSettings* settings = velmGetSettings();
  if (ok) {
    loaded->SetPath(path);
    loaded->SetChanged(false);
    m_pShow->ReplaceSceneBank(*loaded);
    if (settings) settings->SetSettingPath("SCENE", "SCF_PATH", path);
  } else {
    // The key keeps what it named: a bank missing at start opens again once it is back.
    velmReportFileFailure(IDS_SCENE_LOAD_FAILED, "Can not load the scene file", path, osError);
  }
  if (m_pSceneSelect) {
    const CString shown = GetSceneBank()->GetPath();
    m_pSceneSelect->ShowFileName(shown.IsEmpty() ? nullptr : static_cast<const char*>(shown), false);
    // Every slot may have changed: the grid shows the bank now in hand.
    if (ok) m_pSceneSelect->Refresh();
  }
  return ok;
}

bool CMainFrame::StoreSceneFile(const char* path) {
  bool stored = false;
  int osError = ENOENT;
  if (path && *path) {
    // Stored whole: a store that fails anywhere leaves the file that was there as it was.
    CStoreFile file;
    CFileException failure;
    if (file.Open(path, CFile::modeCreate | CFile::modeWrite | CFile::shareDenyNone, &failure)) {
      try {
        CArchive ar(&file, CArchive::store);
        stored = GetSceneBank()->Serialize(ar);
        ar.Close();
        if (stored) file.Close();
      } catch (const CException&) {
        stored = false;
      }
      osError = file.GetOsError();
    } else {
      osError = failure.m_lOsError > 0 ? static_cast<int>(failure.m_lOsError) : 0;
    }
  }
  velmSettings* settings = velmGetSettings();
  if (stored) {
    if (settings) settings->SetSettingPath("SCENE", "SCF_PATH", path);
    GetSceneBank()->SetPath(path);
    GetSceneBank()->SetChanged(false);
  } else {
    // SCF_PATH keeps naming the bank file, which the failed store left whole. The bank keeps
    // its changes: they have not been stored anywhere.
    GetSceneBank()->SetChanged(true);
    velmReportFileFailure(IDS_SCENE_STORE_FAILED, "Can not store the scene file", path, osError);
  }
  // A failed store leaves the bank named by its file, which is whole.
  if (m_pSceneSelect) m_pSceneSelect->ShowFileName(stored ? path : static_cast<const char*>(GetSceneBank()->GetPath()), true);
  return stored;
}

bool CMainFrame::LoadMediaFile(const char* path) {
  velmSettings* settings = velmGetSettings();
  int osError = 0;
  const HRESULT hr = m_pScreenView ? m_pScreenView->LoadMediaSet(path, &osError) : E_FAIL;
  if (hr == velmScreenView::kMediaSetRefused) {
    // Nothing was let go: the media set, its file and the show stay as they were.
    velmReportFileFailure(IDS_MEDIA_LOAD_KEPT, "Can not load the media set", path, osError);
    return false;
  }
  if (FAILED(hr)) {
    if (settings) settings->SetSettingString("MEDIA", "MCF_PATH", "");
    velmReportFileFailure(IDS_MEDIA_LOAD_FAILED, "Can not load the media of the media set", path,
                          "the media could not be made ready");
    if (m_pMediaView) m_pMediaView->SetFileName(nullptr, false);
    return false;
  }
  if (settings) settings->SetSettingPath("MEDIA", "MCF_PATH", path);
  if (m_pMediaView) m_pMediaView->SetFileName(path, false);
  return true;
}

bool CMainFrame::StoreMediaFile(const char* path) {
  velmSettings* settings = velmGetSettings();
  int osError = ENOENT;
  const bool stored = m_pScreenView && path && *path && SUCCEEDED(m_pScreenView->SaveMediaSet(path, &osError));
  if (!stored) {
    velmReportFileFailure(IDS_MEDIA_STORE_FAILED, "Can not store the media set file", path, osError);
    // The media set keeps the file it had, whole, and shows its name.
    if (m_pMediaView) m_pMediaView->SetFileName(GetMediaSetPath(), true);
    return false;
  }
  if (settings) settings->SetSettingPath("MEDIA", "MCF_PATH", path);
  if (m_pMediaView) m_pMediaView->SetFileName(path, true);
  return true;
}

// ---------------------------------------------------------------------------------------------
// The message loop's calls: idle tick, closing, modal state

void CMainFrame::OnIdleTick() {
  const float elapsed = GetTake()->Tick();
  if (m_pTakePlayer) m_pTakePlayer->UpdateTakeDisplay(Engine(m_pScreenView), elapsed);
}

void CMainFrame::OnClose() {
  if (m_bClosed || m_pClosingInput) return;
  Trace(m_pScreenView, "OnClose start");
  // From here the operator answers the close's questions and nothing else: a click or key
  // behind the last answer, or while the render thread stops, is dropped as it comes up. One
  // that the answer's own turn delivers too goes to no window once its question has gone.
  m_pClosingInput = std::make_unique<ClosingInputDrop>([this](const char* what) { Log(m_pScreenView, 0, what); });
  if (QCoreApplication* application = QCoreApplication::instance()) application->installEventFilter(m_pClosingInput.get());
  // Whatever is not stored when asked to be keeps the program open: nothing is lost on the way out.
  if (!StoredOrLetGo(IsTakeChanged(), IDS_TAKE_CHANGED, kCloseCaption, &CMainFrame::OnTakeSave) ||
      !StoredOrLetGo(IsSceneBankChanged(), IDS_SCENE_CHANGED, kCloseCaption, &CMainFrame::OnSceneSave) ||
      !StoredOrLetGo(IsMediaSetChanged(), IDS_MEDIA_CHANGED, kCloseCaption, &CMainFrame::OnMediaSave)) {
    m_pClosingInput.reset();  // the show goes on
    return;
  }
  m_bClosed = true;
  // An export still running ends between two frames, its movie so far stored; the writer and
  // the export image go only once the render thread, which wrote into them, has stopped.
  if (m_pMovieExport) m_pMovieExport->Stop();
  GetTake()->SetSoundTrackPlayer(nullptr);
  m_pSoundTrack.reset();
  {
    // The panes go next: none needs to follow.
    const QSignalBlocker quiet(m_pShow);
    m_pShow->SetCurrentLayer(nullptr);
  }
  delete m_pLayerSelectView;
  m_pLayerSelectView = nullptr;
  delete m_pPropertyScrollView;
  m_pPropertyScrollView = nullptr;
  delete m_pMediaView;
  m_pMediaView = nullptr;
  if (m_pScreenView) m_pScreenView->StopRenderThread();
  m_pMovieExport.reset();
  delete m_pSceneControlView;
  m_pSceneControlView = nullptr;
  hide();
  Trace(m_pScreenView, "OnClose quit");
}

void CMainFrame::PostClose() {
  QMetaObject::invokeMethod(this, [this] { OnClose(); }, Qt::QueuedConnection);
}

void CMainFrame::OnCloseBandDoubleClick() {
  if (GetTakeState() == kTakeIdle) PostClose();
}

void CMainFrame::closeEvent(QCloseEvent* event) {
  event->ignore();
  PostClose();
}

void CMainFrame::BeginModalState() {
  if (m_iModalDepth++ == 0) setEnabled(false);
}

void CMainFrame::EndModalState() {
  if (m_iModalDepth > 0 && --m_iModalDepth == 0) setEnabled(true);
}
